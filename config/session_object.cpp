// SessionObject and SessionFolder: see session_object.h.
#include "session_object.h"

IMPLEMENT_SERIAL(SessionObject, CObject, 0)
IMPLEMENT_SERIAL(SessionFolder, SessionObject, 0)
