// <share.h> of the Windows C runtime: the sharing modes are in crt_compat.h.
#pragma once

#include "crt_compat.h"
