// Resource identifiers of Quillon: the one registry of ids for the program's resources, with the
// configuration dialogs' ids (their scripts are included by quillon.rc).
#pragma once

#include "config/options_dialogs/options_dialogs_ids.h"
#include "config/session_dialogs/session_dialogs_ids.h"

// Dialogs, menus, icons, bitmaps and the document string.
#define IDD_ABOUTBOX            100
#define IDR_MAINFRAME           128   // main frame: icon, menu, toolbar bitmap, accelerators
#define IDR_QUILLONTYPE         129   // Explorer windows: menu, document string, accelerators
#define IDR_CONTEXT_MENUS       130   // context and drop menus of the panes
#define IDR_TOOLBAR_POPUP       262   // the toolbar's right-button menu

#define IDD_MANUAL_UPLOAD       182
#define IDD_QUICK_SYNCHRONIZE   263

// Quick Synchronize fields.
#define IDC_QS_SESSION          1371
#define IDC_QS_BROWSE_SESSION   1372
#define IDC_QS_REMOTE_PATH      1373
#define IDC_QS_SUBDIRECTORIES   1374
#define IDC_QS_LOCAL_PATH       1375
#define IDC_QS_BROWSE_LOCAL     1376
#define IDC_QS_DIRECTION        1378

// Manual Upload fields.
#define IDC_MU_LOCAL            1029
#define IDC_MU_REMOTE           1031
#define IDC_MU_BROWSE           1095
#define IDC_MU_TYPE             1098

// About dialog fields.
#define IDC_ABOUT_VERSION       1000
#define IDC_ABOUT_RELEASE       1001
#define IDC_ABOUT_SUPPORT       1002
#define IDC_ABOUT_WEB           1003

// Strings.
#define IDS_SOCKETS_INIT_FAILED 104

// Commands of the application, the frames and the views. The framework's own commands
// (ID_EDIT_COPY, ID_VIEW_DETAILS, ID_WINDOW_CASCADE, ...) come from framework/cmdids.h.
#define ID_FILE_CONNECT             32771
#define ID_FILE_QUICK_CONNECT       32772
#define ID_FILE_DISCONNECT          32773
#define ID_FILE_RECONNECT           32774
#define ID_FILE_OPEN_URL            32776
#define ID_FILE_DELETE              32779
#define ID_FILE_RENAME              32780
#define ID_FILE_CREATE_DIRECTORY    32782
#define ID_VIEW_UP_ONE_LEVEL        32783
#define ID_FILE_DOWNLOAD            32784
#define ID_FILE_MANUAL_DOWNLOAD     32785
#define ID_FILE_RESUME              32786
#define ID_FILE_PROPERTIES          32788
#define ID_EDIT_INVERT_SELECTION    32790
#define ID_EDIT_COPY_URL            32791
#define ID_EDIT_COPY_PATH           32792
#define ID_VIEW_HIDE_DOT_FILES      32802
#define ID_VIEW_STOP                32803
#define ID_VIEW_REFRESH             32804
#define ID_OPTIONS_GLOBAL_CONFIG    32806
#define ID_OPTIONS_DATABASE_LOCATION 32807
#define ID_COMMANDS_QUOTE           32832
#define ID_VIEW_CUSTOMIZE_TOOLBAR   32833
#define ID_TOOLBAR_FLAT             32836
#define ID_TOOLS_QUICK_SYNCHRONIZE  32837
// The log pane's own commands.
#define ID_LOG_COPY                 32812
#define ID_LOG_CLEAR                32827
// Commands the Explorer windows number themselves.
#define ID_VIEW_GO_TO               32840   // Ctrl+G
#define ID_VIEW_LOG                 32841   // Ctrl+L: the log pane on and off
#define ID_FILE_OPEN_ITEM           32842
#define ID_FILE_OPEN_WITH           32843
// Arrange Icons of the Explorer windows ("by Name" is the framework's ID_VIEW_BYNAME).
#define ID_VIEW_BYSIZE              32850
#define ID_VIEW_BYTYPE              32851
#define ID_VIEW_BYDATE              32852
#define ID_VIEW_AUTOARRANGE         32853

// The application's private message: refresh every remote view.
#define WM_REFRESH_REMOTE_VIEWS     (WM_USER + 11)

// --- Transfer window and the remote-items clipboard block (client/transfer, client/clipboard) ---
#define IDD_TRANSFER                186
#define IDI_TRANSFER_FRAME          158
#define IDC_XFER_FILE_PROGRESS      1013
#define IDC_XFER_TOTAL_PROGRESS     1014
#define IDC_XFER_DESTINATION        1017
#define IDC_XFER_SOURCE             1018
#define IDC_XFER_THROUGHPUT         1042
#define IDC_XFER_ELAPSED            1131
#define IDC_XFER_REMAINING          1133
#define IDC_XFER_FILE_BYTES         1134
#define IDC_XFER_FILES              1135
#define IDC_XFER_TOTAL_BYTES        1136
#define IDC_XFER_STATUS             1137
#define IDC_XFER_TYPE               1152
#define IDC_XFER_CANCEL             1176
#define IDC_XFER_EXTERNAL           1329
#define IDC_XFER_ESTIMATE           1330
#define IDS_XFER_INIT_FAILED        4200
#define IDS_XFER_CREATE_FAILED      4201
#define IDS_XFER_NO_MEMORY          4202
#define IDS_XFER_CAPTION            4203
#define IDS_CLIP_OTHER_PROCESS      4204
#define IDS_CLIP_SOURCE_GONE        4205
#define IDS_CLIP_INVALID_DATA       4206
#define IDS_CLIP_UNRESOLVED_LINK    4207
#define IDS_XFER_NOT_A_FOLDER       4208

// Remote window session commands (33000-33099).
#define ID_COMMANDS_ENABLE_LOG_FILE 33000

// Remote window item commands (33100-33149).
#define ID_FILE_SET_INITIAL_DIRECTORY 33100
#define ID_FILE_MANUAL_UPLOAD       33101
// The commands of the remote window's drop menus (their values are those of the menu resource).
#define ID_REMOTE_DROP_COPY_HERE          32860
#define ID_REMOTE_DROP_MOVE_HERE          32861
#define ID_REMOTE_DROP_UPLOAD_HERE        32862
#define ID_REMOTE_DROP_UPLOAD_ASCII       32863
#define ID_REMOTE_DROP_UPLOAD_BINARY      32864
#define ID_REMOTE_DROP_COPY_REMOTE_HERE   32868
#define ID_REMOTE_DROP_COPY_REMOTE_ASCII  32869
#define ID_REMOTE_DROP_COPY_REMOTE_BINARY 32870
// The synchronize window.
#include "sync_window_ids.h"

// Editing remote files through the remote-file cache (4150-4199).
#define IDS_EDIT_INVALID_LOCAL_PATH 4150
#define IDS_EDIT_CACHED_COPY        4151
#define IDS_EDIT_NO_CACHE_NAME      4152

// The remote window: session configuration and opening remote files (23000-23099).
#define ID_FILE_SESSION_CONFIGURATION 23000
