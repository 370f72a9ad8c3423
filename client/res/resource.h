// Resource identifiers of Quillon.
#pragma once

#define IDR_MAINFRAME       128
#define ID_APP_EXIT         0xE141
#define ID_APP_ABOUT        0xE140
// File menu: the session dialogs
#define ID_FILE_CONNECT         32800
#define ID_FILE_QUICK_CONNECT   32801
#define ID_FILE_OPEN_URL        32802
