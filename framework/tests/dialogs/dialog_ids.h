// Resource ids of the dialogs that the framework's dialog tests drive.
#pragma once

// Templates, controls and tests meet only through these numbers, so a template must use the same
// values: the tests find the fields dialog by IDD_FIELDS and its controls by 1001 to 1012.
#define IDD_FIELDS 100
#define IDC_NAME 1001
#define IDC_COUNT 1002
#define IDC_BYTES 1003
#define IDC_RATIO 1004
#define IDC_KEEP 1005
// DDX_Radio is given this first button alone; member value 1 then means IDC_MODE_SECOND.
#define IDC_MODE_FIRST 1006
#define IDC_MODE_SECOND 1007
#define IDC_MODE_THIRD 1008
#define IDC_KIND 1009
#define IDC_HOST 1010
#define IDC_FRUIT 1011
#define IDC_NOTE 1012

#define IDD_PAGE_GENERAL 110
#define IDC_TITLE 1101
#define IDC_LOUD 1102
#define IDD_PAGE_LIMITS 111
#define IDC_RETRIES 1111
#define IDC_DELAY 1112

#define IDD_WIZ_HOST 120
#define IDC_WIZ_HOST 1201
#define IDD_WIZ_LOGIN 121
#define IDC_WIZ_USER 1211
#define IDD_WIZ_NAME 122
#define IDC_WIZ_NAME 1221

#define IDD_CONTROLS 130
#define IDC_ICONS 1301
#define IDC_ITEMS 1302
#define IDC_FOLDERS 1303

#define IDR_POPUP 200
#define IDM_OPEN 2001
#define IDM_RENAME 2002
#define IDM_DELETE 2003
#define IDM_SORT_NAME 2011
#define IDM_SORT_SIZE 2012

#define IDS_PAGE_LIMITS 300
