// <io.h> of the Windows C runtime: its calls are in crt_compat.h (see there).
#pragma once

#include "crt_compat.h"
