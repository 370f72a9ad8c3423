// Resource identifiers of Quillon.
#pragma once

#define IDR_MAINFRAME       128
#define ID_APP_EXIT         0xE141
#define ID_APP_ABOUT        0xE140
