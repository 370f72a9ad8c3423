// Resource identifiers of the synchronize window: its icon, toolbar and item-properties page
// (numbered 264 and 265), its commands (33600-33699) and its own strings and controls
// (4600-4699).
#pragma once

#define IDI_SYNCHRONIZE_FRAME       264   // the window class's icon
#define IDD_SYNCHRONIZE_PROPERTIES  264   // the page "General" of the item properties
#define IDR_SYNCHRONIZE_TOOLBAR     265

// Commands of the list and of the frame.
#define ID_SYNC_ALL                 33600
#define ID_SYNC_SOURCE_ONLY         33601
#define ID_SYNC_SOURCE_NEWER        33602
#define ID_SYNC_TARGET_ONLY         33603
#define ID_SYNC_TARGET_NEWER        33604
#define ID_SYNC_DIFFERENT           33605
#define ID_SYNC_ITEMS               33606   // the context menu's rows
#define ID_SYNC_ITEM_UPLOAD         33607
#define ID_SYNC_ITEM_DOWNLOAD       33608
#define ID_SYNC_ITEM_PROPERTIES     33609
#define ID_SYNC_UPLOAD              33610   // the toolbar's, on the selected rows
#define ID_SYNC_DOWNLOAD            33611
#define ID_SYNC_PROPERTIES          33612
#define ID_SYNC_STOP                33613
#define ID_SYNC_TOGGLE_LOG          33614

// Item-properties page controls.
#define IDC_SYNCPROP_ICON           4600
#define IDC_SYNCPROP_NAME           4601
#define IDC_SYNCPROP_TYPE           4602
#define IDC_SYNCPROP_SOURCE_HOST    4603
#define IDC_SYNCPROP_SOURCE_PATH    4604
#define IDC_SYNCPROP_SOURCE_SIZE    4605
#define IDC_SYNCPROP_SOURCE_DATE    4606
#define IDC_SYNCPROP_TARGET_HOST    4607
#define IDC_SYNCPROP_TARGET_PATH    4608
#define IDC_SYNCPROP_TARGET_SIZE    4609
#define IDC_SYNCPROP_TARGET_DATE    4610
