// Everything of the framework in one include.
#pragma once

#include "core.h"

#include "async_socket.h"
#include "cmdtarget.h"
#include "msgmap.h"
#include "ole_init.h"
#include "prompt_hook.h"
#include "pump.h"
#include "socket_init.h"
#include "wait_cursor.h"
#include "winapp.h"
#include "winthread.h"
#include "wnd.h"
