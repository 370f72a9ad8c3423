// Resource ids of the session dialogs: templates, controls, strings, menus and bitmaps.
#pragma once

// Dialog templates
#define IDD_CONNECT                 170
#define IDD_QUICK_CONNECT           171
#define IDD_OPEN_URL                174
#define IDD_ENTER_USERNAME          195
#define IDD_ENTER_PASSWORD          196
#define IDD_ENTER_ACCOUNT           197
#define IDD_VERIFY_USERNAME         198
#define IDD_VERIFY_PASSWORD         199
#define IDD_VERIFY_ACCOUNT          200
// This template and the next two belong to the pages of SessionConfigurationDlg. Each must contain
// the controls its page looks up by id.
#define IDD_SESSION_GENERAL         210
#define IDD_SESSION_SITE            211
#define IDD_SESSION_ADVANCED        212
#define IDD_WIZARD_INTRO            213
#define IDD_WIZARD_LOGIN            214
#define IDD_WIZARD_DIRECTORIES      215
#define IDD_WIZARD_FINISH           216
#define IDD_SHORTCUT_NAME           255

// Controls
#define IDC_HOST                    1000
#define IDC_USER                    1003
#define IDC_PASSWORD                1004
#define IDC_SHOW_DETAILS            1007
#define IDC_ACCOUNT                 1009
#define IDC_SESSION_TREE            1036
#define IDC_CONNECT                 1044
// Has to be a check box that changes its own state, since SitePage reads the new state when the
// click arrives.
#define IDC_ANONYMOUS               1047
#define IDC_BROWSE_LOCAL            1095
#define IDC_INITIAL_DIRECTORY       1130
#define IDC_RESOLVE_LINKS           1141
#define IDC_SESSION_NAME            1147
#define IDC_DESCRIPTION             1150
#define IDC_SHOW_ON_STARTUP         1154
#define IDC_WIZARD_NAME             1216
#define IDC_DEFAULT_DIRECTORY       1220
#define IDC_SPECIFIC_DIRECTORY      1222
#define IDC_REMEMBER_DIRECTORY      1224
// Needs a three-state check box: the Advanced page uses the indeterminate state for "no type of
// its own".
#define IDC_PASV                    1225
#define IDC_PORT                    1242
// This list and the two after it must not be sorted, because the Advanced page turns the selected
// row straight into an index or value.
#define IDC_OPERATING_SYSTEM        1296
#define IDC_TIME_ZONE               1297
#define IDC_FILENAME_CONVERSION     1298
#define IDC_LOCAL_DIRECTORY         1306
#define IDC_ALL_ENTRIES             1308
#define IDC_LONG_FORMAT             1310
#define IDC_DOWNLOAD_DIRECTORY      1331
#define IDC_BROWSE_DOWNLOAD         1332
// The two labels have ids of their own so that SitePage can grey them together with their fields.
#define IDC_PASSWORD_LABEL          1357
#define IDC_ACCOUNT_LABEL           1358
#define IDC_SHORTCUT_LABEL          1360
#define IDC_FILE_CREATION_MASK      1362
#define IDC_SHORTCUT_SESSION        1364
// Our own: the explanatory text of the small prompts.
#define IDC_PROMPT_TEXT             1400

// Bitmaps, menus, accelerators
#define IDR_CONNECT_MENU            131
#define IDR_CONNECT_TOOLBAR         134
#define IDR_CONNECT_ACCELERATORS    136
#define IDB_WIZARD_PICTURE          140
// This id and the next are numbered on from IDC_PROMPT_TEXT, in the range of the controls.
#define IDC_WIZARD_PICTURE          1401
#define IDC_WIZARD_TEST             1402
