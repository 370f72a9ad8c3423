// Protocol: run-time class record of the notification receiver (see protocol.h).
#include "protocol.h"

IMPLEMENT_DYNAMIC(Protocol, CObject)
