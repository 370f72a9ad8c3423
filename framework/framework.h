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

// Documents, views, frames, bars and drawing.
#include "cmdids.h"
#include "cmdui.h"
#include "controlbar.h"
#include "ctrlview.h"
#include "dc.h"
#include "doctemplate.h"
#include "document.h"
#include "frame.h"
#include "gdi.h"
#include "geometry.h"
#include "mdi.h"
#include "scrollview.h"
#include "splitter.h"
#include "statusbar.h"
#include "toolbar.h"
#include "view.h"
