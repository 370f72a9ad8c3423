/* Resource identifiers of coffer32: icons, bitmaps, menu commands, dialog templates and their
 * controls, and the string table. Menu command ids double as the ids of their status-bar help
 * strings; ids 1001-1065 of the string table belong to the mail codec (mailcodec_ids.h). */
#pragma once

/* Icons */
#define IDI_COFFER              1
// Icons, templates, menu commands and controls are looked up in separate spaces, so this 2 can
// also be IDCANCEL in a dialog. Within the icons the order counts: Explorer shows the program with
// its first icon group, so a new icon should not get a number below IDI_COFFER.
#define IDI_COFFER_WIZARD       2

/* Menu commands (and their help strings) */
#define IDM_NEW_ARCHIVE         3
// A new command needs a number that is free among the IDS_ values as well as the IDM_ ones, since
// its help is loaded from the string of the same number. 51, for example, is unused as a command
// but already holds the text IDS_BROWSER_MENU.
#define IDM_OPEN                4
#define IDM_ABOUT               5
#define IDM_ADD                 7
#define IDM_DELETE              8
#define IDM_EXTRACT             9
#define IDM_HISTORY             12
#define IDM_FONT                19
#define IDM_SAVE_OPTIONS        20
#define IDM_DEFAULT_OPTIONS     21
#define IDM_PASSWORD            22
#define IDM_HELP_ON_HELP        24
#define IDM_HELP_CONTENTS       25
#define IDM_HELP_SEARCH         26
#define IDM_VIEW_LAST_OUTPUT    29
#define IDM_SELECT_ALL          31
#define IDM_INVERT_SELECTION    32
#define IDM_VIEW                34
#define IDM_INSTALL             35
#define IDM_CLOSE_ARCHIVE       43
#define IDM_CONFIGURATION       45
#define IDM_PROGRAM_LOCATIONS   46
#define IDM_EXIT                47
#define IDM_BROWSER_SUPPORT     50
#define IDM_CHECKOUT            63
#define IDM_MAKE_EXE            65
#define IDM_VIRUS_SCAN          66
#define IDM_COMMENT             70
#define IDM_PRINT               71
#define IDM_NEW_INSTANCE        76
#define IDM_HINTS               77
#define IDM_TIP_OF_DAY          78
#define IDM_ARCHIVE_PROPERTIES  83
#define IDM_SAVE_AND_EXIT       84
#define IDM_MOVE_ARCHIVE        85
#define IDM_TEST                86
#define IDM_COPY_ARCHIVE        87
#define IDM_RENAME_ARCHIVE      88
#define IDM_DELETE_ARCHIVE      89
#define IDM_OPEN_ENTRY          90
#define IDM_FOLDERS_PAGE        100
#define IDM_MAIL                101
#define IDM_ALWAYS_ON_TOP       106
#define IDM_SHELL_INTEGRATION   107
#define IDM_TUTORIAL            108
#define IDM_SYSTEM_PAGE         110
#define IDM_WIZARD              111
#define IDM_SHORTCUT            112
#define IDM_DECODE              113
#define IDM_FAVORITES           114
#define IDM_FAQ                 116
#define IDM_WEB_PAGE            117
#define IDM_TEST_NO_CHECK       118
// The list modes are not one run: 121 to 124 are followed by the ten sort commands, and the last
// two modes are 135 and 136. A range test from 121 to 136 would take a sort command for a mode.
#define IDM_LIST_MODE_LIST      121
#define IDM_LIST_MODE_SMALL     122
#define IDM_LIST_MODE_REPORT    123
#define IDM_LIST_MODE_ICON      124
// The key is the command less 125, so 130 sorts by key 5. The ids between first and last have no
// names of their own but are in use.
#define IDM_SORT_FIRST          125   /* sort by key 0 (name) ... */
// Ten keys fill 125 to 134 and the next number is a list mode, so an eleventh key cannot be added
// by moving this limit alone.
#define IDM_SORT_LAST           134   /* ... key 9 (original order) */
#define IDM_LIST_MODE_COMPACT   135
#define IDM_LIST_MODE_TILE      136
#define IDM_LIST_FLAG           139
#define IDM_ENTRY_PROPERTIES    140
#define IDM_SELECT_BUTTONS      143
#define IDM_VIEW_PAGE           144
#define IDM_REBUILD_BARS        149
#define IDM_INSTALL_OR_CHECKOUT 150
#define IDM_TB_LARGE            151
#define IDM_TB_FLAT             152
#define IDM_TB_TEXT             153
#define IDM_TB_TIPS             154
#define IDM_TB_HIGH_COLOR       156
// First of a run of fifteen commands, 158 to 172, of which only the ends are named; 160 is the
// third. The ids between them must not be given to other commands.
#define IDM_RECENT_FIRST        158
// The run cannot grow upwards, because 173 is IDM_RELOAD_ARROWS. A longer one needs a new block,
// free in the string table too.
#define IDM_RECENT_LAST         172
#define IDM_RELOAD_ARROWS       173
// Far from the other commands, yet below 1001, where the mail codec's strings begin. The wizard's
// IDC_WIZ_LINE is 999 as well; that one is a control of a dialog and this a command, so whoever
// handles WM_COMMAND must know which window it came from.
#define IDM_DEBUG_REPORT        999

/* Dialog templates */
#define IDD_WEB_OR_HELP         100
// Template numbers need only differ from one another. They may equal a command or a control:
// template 100 and IDM_FOLDERS_PAGE share a number without touching each other.
#define IDD_TOOLBAR_PAGE        203
#define IDD_MISC_PAGE           2300
#define IDD_WAIT                400
#define IDD_CAUTION             1400
#define IDD_SCAN_DONE           1600
#define IDD_INPUT               1700
#define IDD_DOS_ERROR           2400
#define IDD_PROGRAMS_PAGE       2500
#define IDD_SYSTEM_PAGE         2800
// Kept among the templates so that none of them takes 4000; otherwise the current dialog id could
// not tell that dialog from the font chooser.
#define DLGID_FONT              4000   /* current dialog id while ChooseFont is open (no template) */
#define IDD_FOLDERS_PAGE        4500
#define IDD_VIEW_PAGE           4526
#define IDD_ENTRY_PROPERTIES    4530
#define IDD_INTERNAL_ERROR      4540
#define IDD_PASSWORD            4600
#define IDD_ARCHIVE_INFO        5100

/* Controls of dialog 100 (web page or help) */
#define IDC_WOH_TEXT            101
#define IDC_WOH_WEB             102
#define IDC_WOH_HELP            103
/* Dialog 400 (waiting for a program) */
#define IDC_WAIT_TEXT           401
/* Dialog 1400 (caution) */
#define IDC_CAUTION_ICON        1402
#define IDC_CAUTION_HELP        1405
#define IDC_CAUTION_DONT_SHOW   1406
#define IDC_CAUTION_TEXT        1407
/* Dialog 1600 (virus scan finished) */
#define IDC_SCAN_TEXT           1601
#define IDC_SCAN_HELP           1602
/* Dialog 1700 (input box) */
#define IDC_INPUT_PROMPT        1701
#define IDC_INPUT_TEXT          1702
#define IDC_INPUT_HELP          1703
/* Dialog 2400 (DOS command error) */
#define IDC_DOS_TEXT            2401
#define IDC_DOS_COMMAND         2402
#define IDC_DOS_VIEW            2403
#define IDC_DOS_HELP            2404
/* Dialog 4540 (internal error) */
#define IDC_IE_MESSAGE          4541
#define IDC_IE_EXIT_TEXT        4542
/* Dialog 4600 (password) */
#define IDC_PW_HELP             4601
#define IDC_PW_EDIT             4602
#define IDC_PW_MASK             4603
#define IDC_PW_LABEL            4604
/* Dialogs 5100 and 4530 (archive and entry properties) */
#define IDC_PROP_FOLDER         5101
// Both property dialogs draw on this block, so renumbering a control here means changing each
// template that carries it. 5109 has no name.
#define IDC_PROP_PACKED         5102
#define IDC_PROP_RATIO          5103
#define IDC_PROP_CRC            5104
#define IDC_PROP_ATTRIBUTES     5105
#define IDC_PROP_DATE_ENTRY     5106
#define IDC_PROP_NAME           5107
#define IDC_PROP_SIZE           5108
#define IDC_PROP_ENTRIES        5110
#define IDC_PROP_ARC_RATIO      5111
#define IDC_PROP_DATE           5112
#define IDC_PROP_HELP           5113
#define IDC_PROP_TYPE           5114
// The entry dialog has a help number from its own block, 4530 + 1, apart from IDC_PROP_HELP 5113.
// Code serving both dialogs has to test for the two numbers.
#define IDC_EPROP_HELP          4531
/* View page 4526 */
#define IDC_VIEW_DEFAULT        1024
// The column is the id less 1040, so 1044 is column 4. The run must stay unbroken for this to
// hold, and a tenth column would land on 1049, which is IDC_VIEW_EXPLORER.
#define IDC_VIEW_COLUMN_FIRST   1040   /* nine column check boxes 1040..1048 */
#define IDC_VIEW_COLUMN_LAST    1048
#define IDC_VIEW_EXPLORER       1049
#define IDC_VIEW_ONE_CLICK      1050
#define IDC_VIEW_ALWAYS_ULINE   1056
#define IDC_VIEW_HOT_ULINE      1057
// This and IDC_VIEW_FULL_ROW lie in the 2300 block although they belong to page 4526. A control is
// found by its number within its own dialog window, so the template decides where it belongs, not
// the hundreds.
#define IDC_VIEW_UPPER_CASE     2307
#define IDC_VIEW_FULL_ROW       2349
#define IDC_VIEW_GRID           11010
// The numbers from 11002 to 11025 are spread over several dialogs (toolbar, System, View, About,
// Miscellaneous), each value used once. Look through the whole header before taking another from
// that range.
#define IDC_VIEW_NEVER_ULINE    11024
#define IDC_VIEW_DBL_CLICK      11025
/* Toolbar page 203 */
#define IDC_TB_LARGE            2314
// The toolbar, Miscellaneous and View pages share the 23xx numbers without overlap: 2343 to 2347
// are here, 2338 is on the Miscellaneous page and 2349 on the View page.
#define IDC_TB_HIGH_COLOR       2343
#define IDC_TB_TEXT             2344
#define IDC_TB_TIPS             2345
#define IDC_TB_FLAT             2347
#define IDC_TB_SELECT           11002
#define IDC_TB_NOTE             11003
/* Miscellaneous page 2300 */
#define IDC_MISC_EXTRACT95      2324
#define IDC_MISC_WIZARD         2338
#define IDC_MISC_BEEP           2301
#define IDC_MISC_AUTO_OPEN      2302
#define IDC_MISC_LOG            2303
#define IDC_MISC_RIGHT_POPUP    2304
#define IDC_MISC_RECYCLE        11021
/* Folders page 4500, System page 2800, Program Locations page 2500 */
#define IDC_FOLD_START          4501
#define IDC_FOLD_EXTRACT        4502
#define IDC_FOLD_ADD            4503
#define IDC_FOLD_TEMP           4504
#define IDC_FOLD_CHECKOUT       4505
#define IDC_SYS_ASSOCIATE       2801
#define IDC_SYS_SHELL_EXT       2802
#define IDC_PROG_ARJ            2501
#define IDC_PROG_LZH            2502
#define IDC_PROG_ARC            2503
#define IDC_PROG_SCANNER        2504
#define IDC_PROG_VIEWER         2505

/* Bitmaps (named resources): status lamps "Red", "Green", "DGray", "Gray" and the big
 * "RedBig", "GreenBig", "DGrayBig"; sort arrows "Up", "Dn", "UpSmall", "DnSmall"; toolbar strips
 * "TBSmall" (20 x 16), "TBLarge" (42 x 35, high colour) and "TBLarge16" (42 x 28), one image per
 * button of the toolbar's table. */
#define TOOLBAR_IMAGE_COUNT     21

/* Strings: product word, messages, labels */
#define IDS_COFFER              311
// Strings have one number space for the whole module, shared with the command help and the mail
// codec's 1001 to 1065. A second string with a number already in the table does not compile.
#define IDS_SI                  510
#define IDS_NO                  511
#define IDS_PRECAUCION          551
#define IDS_INTERNAL_ERROR      560
#define IDS_LOW_RESOURCES       931
#define IDS_WIN32_FAILURE       1249
#define IDS_INTERNAL_DETECTED   1250
#define IDS_YEAR_2100           1272
#define IDS_MENU_ESC            421
#define IDS_MENU_NEED_ARCHIVE   422
#define IDS_MENU_RECENT         436
#define IDS_MENU_ADD_FIRST      465
#define IDS_MENU_NO_SETUP       508
#define IDS_MENU_HIGH_COLOR     700
#define IDS_MENU_COMCTL470      701
#define IDS_FAQ_QUESTION        698
#define IDS_FAQ_TOPIC_TEXT      699
#define IDS_FAQ_URL             702
#define IDS_WEB_PAGE_MENU       770
#define IDS_WEB_PAGE_URL        771
// Sits among the command numbers, just after IDM_BROWSER_SUPPORT 50. A command numbered 51 would
// show this text as its help.
#define IDS_BROWSER_MENU        51
#define IDS_MAIL_MENU           537
#define IDS_MAIL_FAILED         21003
#define IDS_SHORTCUT_FAILED     21004
// The text is loaded from 21200 plus the row, so row 5 is 21205. Inserting or moving a row of the
// toolbar's table shifts the texts after it, and the strings must be moved with it.
#define IDS_TB_LABEL_FIRST      21200   /* 21200.. the toolbar buttons' texts, by table row */
#define IDS_WEB_OR_HELP_CAPTION 703
// The two numbers run against the names: 1 is 61754 and 2 is 61753, so the id cannot be computed
// by adding the version to a base.
#define IDS_RICHEDIT1_MISSING   61754
#define IDS_RICHEDIT2_MISSING   61753

/* Start-up's caution about the faulty comctl32 4.71 build */
#define IDS_BAD_COMCTL32        1290

// Archive operations (archiver/ops): extract, overwrite and replace questions, stop question,
// disk prompts, new folder.
#define IDD_STOP_QUESTION       2000
// Neither button is IDOK (1) or IDCANCEL (2). Esc reaches the dialog procedure as IDCANCEL, so a
// test for 2002 alone does not catch it.
#define IDC_STOP_CONTINUE       2001
#define IDC_STOP_STOP           2002
#define IDD_NEW_FOLDER          1300
#define IDC_NF_CURRENT          1301
#define IDC_NF_NAME             1302
#define IDD_NEXT_DISK           3900
#define IDC_DISK_TEXT           3901
#define IDC_DISK_PATH           3902
#define IDC_DISK_WIPE           3903
#define IDD_CONFIRM_OVERWRITE   4400
// The answers have their own numbers, 4401 to 4403, rather than the system's IDYES (6) and IDNO
// (7); a result compared with those would not match.
#define IDC_OW_YES              4401
#define IDC_OW_ALL              4402
#define IDC_OW_NO               4403
#define IDC_OW_HELP             4404
#define IDC_OW_ICON             4405
#define IDC_OW_NAME             4406
#define IDC_OW_OLD              4407
#define IDC_OW_NEW              4408
#define IDC_OW_TEXT             4409
#define IDD_CONFIRM_REPLACE     15500
#define IDD_FIRST_DISK          5600
// The template's number falls inside the range of its controls, between IDC_EX_GO 5015 and
// IDC_EX_SKIP_OLDER 5018. That is no clash, since templates and controls are looked up separately.
#define IDD_EXTRACT             5016
#define IDC_EX_PATTERN_TEXT     5001
#define IDC_EX_PATTERN          5002
#define IDC_EX_ALL              5003
#define IDC_EX_OVERWRITE        5008
#define IDC_EX_SELECTED         5009
#define IDC_EX_USE_FOLDERS      5012
#define IDC_EX_FOLDER           5013
#define IDC_EX_TREE             5014
#define IDC_EX_GO               5015
#define IDC_EX_SKIP_OLDER       5018
#define IDC_EX_HELP             5019
// Numbered after the classic dialog 4100 but also used by the choosers 4900 and 8125, so a change
// reaches all of their templates.
#define IDC_EX_NEW_FOLDER       4101
#define IDD_EXTRACT_CLASSIC     4100
// The two added controls, 5013 and 4101, keep clear of 0x0400 to 0x04FF, the range dlgs.h reserves
// for the common dialogs' own controls. A number inside it could be mistaken for one of the file
// dialog's lists.
#define IDD_FOLDER_CLASSIC      4900   /* the classic chooser: IDC_EX_FOLDER, IDC_EX_NEW_FOLDER beside the file dialog's lists */
#define IDD_FOLDER_TREE         8125   /* the tree chooser: IDC_EX_FOLDER, IDC_EX_GO, IDC_EX_TREE, IDC_EX_NEW_FOLDER */
#define IDD_NEW_ARCHIVE_EXTRA   1353
#define IDC_NEW_ADD_DIALOG      633
#define IDS_NEXT_DISK_TEXT      16900
#define IDS_UNSAFE_NAME_SKIPPED 16901
#define IDS_TYPE_REFUSES_OPERATION 16902
#define IDS_PRINT_NOTHING       16903
#define IDS_UU_SALVAGE          16904
#define IDS_INSTALLER_ISHIELD   16931
#define IDS_INSTALLER_PFTW      16932
#define IDS_INSTALLER_WISE      16933

/* Printing the archive listing (print_dialogs.rc) */
#define IDD_PRINT               9250
#define IDC_PRINT_FONTS         9251
#define IDC_PRINT_NOTE          1091

/* The viewer's choice "Ver" (print_dialogs.rc) */
#define IDD_VIEW_CHOICE         800
#define IDC_VIEW_ASSOCIATED     802
#define IDC_VIEW_INTERNAL       803
#define IDC_VIEW_NAMED          804
#define IDC_VIEW_PROGRAM        805
#define IDC_VIEW_BROWSE         806

/* The text viewer (print_dialogs.rc) */
#define IDD_VIEWER              2700
#define IDC_VIEWER_COPY         2701
#define IDC_VIEWER_NEXT         2702
#define IDC_VIEWER_TEXT         2703
#define IDC_VIEWER_FONT         2705

/* archiver/ui: the Folders, Program Locations and System pages, the association prompt, tips
 * and the About box (templates in ui_dialogs.rc). */
#define IDD_ASSOC_PROMPT        3300
#define IDD_TIPS                9000
#define IDD_ABOUT               700
/* Folders page 4500 */
#define IDC_FLD_START_SYSTEM    4501
// The three groups on this page have the same order, with the folder field three above the first
// choice: 4501 and 4504, 4505 and 4508, 4511 and 4514. The add group does not follow directly on
// the extract group, as 4509 is the work folder.
#define IDC_FLD_START_LAST      4502
#define IDC_FLD_START_OWN       4503
#define IDC_FLD_START_DIR       4504
#define IDC_FLD_EXTRACT_ARCHIVE 4505
#define IDC_FLD_EXTRACT_LAST    4506
#define IDC_FLD_EXTRACT_OWN     4507
#define IDC_FLD_EXTRACT_DIR     4508
#define IDC_FLD_WORK_DIR        4509
#define IDC_FLD_ADD_ARCHIVE     4511
#define IDC_FLD_ADD_LAST        4512
#define IDC_FLD_ADD_OWN         4513
#define IDC_FLD_ADD_DIR         4514
#define IDC_FLD_CHECKOUT_DIR    4515
#define IDC_FLD_MULTIMEDIA      4516
#define IDC_FLD_TEMP_DIR        4517
// The button's field is the id less 4520, so 4523 belongs to field 3. The order of the fields in
// the code and of the buttons in the template must therefore agree.
#define IDC_FLD_BROWSE_FIRST    4520   /* the "..." buttons: 4520 + field index */
/* Program Locations 2500 */
#define IDC_PRG_LABEL           2501
#define IDC_PRG_SCAN            2504
#define IDC_PRG_ARC             2505
#define IDC_PRG_VIEWER          2506
#define IDC_PRG_ZIP2EXE         2507
#define IDC_PRG_LHA             2508
#define IDC_PRG_SCANP           2509
#define IDC_PRG_SCANICON        2510
#define IDC_PRG_ARJ             2511
// Same scheme as on the Folders page: 2523 is the button of row 3. The numbers up to 2511 are the
// page's other controls, so a row must not be negative.
#define IDC_PRG_BROWSE_FIRST    2520   /* "..." buttons: 2520 + row */
/* System page 2800 */
#define IDC_SYS_GENERAL         2801
// This page mixes three number ranges (301 to 306, 2801 to 2806 and 11 to 13), so its controls
// cannot be walked as one run.
#define IDC_SYS_ASSOC           306
#define IDC_SYS_STARTMENU       301
#define IDC_SYS_DESKTOP         2802
#define IDC_SYS_FM_INCLUDE      304
#define IDC_SYS_FM_START        302
#define IDC_SYS_SHLEXT          303
#define IDC_SYS_NO_CASCADE      2803
#define IDC_SYS_MENU_ICONS      2804
#define IDC_SYS_FM_GROUP        2805
#define IDC_SYS_EXPLORER_GROUP  2806
#define IDC_SYS_CAB_FIXED       11
#define IDC_SYS_CAB_REMOVABLE   12
#define IDC_SYS_CAB_OTHER       13
#define IDC_SYS_CAB_HEADING     11009
/* Association prompt 3300 */
#define IDC_ASSOC_TEXT          3301
#define IDC_ASSOC_INFO          3302
#define IDC_ASSOC_HELP          3303
#define IDC_ASSOC_NO_MORE       3308
/* Tips 9000 */
#define IDC_TIP_HEADING         9001
#define IDC_TIP_TEXT            9002
#define IDC_TIP_BAND            9004
#define IDC_TIP_PANEL           9005
#define IDC_TIP_FOOT            9006
#define IDC_TIP_SHOW            9007
/* About 700 */
#define IDC_ABOUT_TEXT          712
#define IDC_ABOUT_BITMAP        713
#define IDC_ABOUT_CAPTION       714
#define IDC_ABOUT_THANKS        715
#define IDC_ABOUT_FAQ           716
#define IDC_ABOUT_WEB           717
#define IDC_ABOUT_SYSTEM        718
#define IDC_ABOUT_SIDE          11019

/* Add, delete and the archive file commands (archiver/ops/add_*.cpp, archive_file_commands.cpp):
 * the add dialogs (Explorer-style 1900, classic 500) with their option panel (also in the drop
 * dialog 3000), delete 600, rename 1500. */
#define IDD_ADD_EXPLORER        1900
#define IDD_ADD_CLASSIC         500
// The panel keeps the same numbers in every dialog that shows it, which lets one piece of code
// read and set it given only the dialog's handle. The 30xx half comes from the drop dialog's
// block.
#define IDC_ADD_ACTION          502
#define IDC_ADD_COMPRESSION     503
#define IDC_ADD_SPAN            504
#define IDC_ADD_RECURSE         506
#define IDC_ADD_SAVE_PATH       507
#define IDC_ADD_SHORT_NAMES     3006
#define IDC_ADD_HIDDEN_SYSTEM   3007
#define IDC_ADD_ARCHIVE_ONLY    3008
#define IDC_ADD_RESET_ARCHIVE   3009
#define IDC_ADD_PASSWORD        3010
#define IDC_ADD_WILDCARDS       3011
#define IDD_DELETE              600
#define IDC_DEL_PATTERN_TEXT    602
#define IDC_DEL_PATTERN         603
#define IDC_DEL_SELECTED        605
#define IDC_DEL_WHOLE           606
#define IDC_DEL_HELP            607
#define IDD_RENAME_ARCHIVE      1500
#define IDC_REN_NAME            1502
#define IDC_REN_NEW_EXT         1505
#define IDC_REN_OLD_EXT         1506
#define IDC_REN_OLD_NAME        1507
#define IDC_REN_HELP            1508
/* Wizard frame 8109 and its pages (named templates) */
#define IDD_WIZARD_FRAME        8109
#define IDC_WIZ_BACK            8101
#define IDC_WIZ_NEXT            8102
#define IDC_WIZ_CLOSE           8103
// GetDlgItem finds only direct children, so a control on a page that is a child dialog must be
// looked up through the page's handle, not the frame's.
#define IDC_WIZ_PAGE_AREA       8104
#define IDC_WIZ_CLASSIC         8105
#define IDC_WIZ_BITMAP          8106
#define IDC_WIZ_HELP            8107
#define IDC_WIZ_LINE            999
#define IDC_WIZ_PAGE_LINE       998
#define IDC_WIZ_WELCOME_HEADING 8201
#define IDC_WIZ_WELCOME_TEXT    8202
#define IDC_WIZ_WELCOME_NEXT    8204
// Equal to the template IDD_WIZ_OPT_MISC, 8141; one is a control and the other a dialog, so both
// may stay.
#define IDC_WIZ_OPTIONS         8141
#define IDC_WIZ_ABOUT           8703
#define IDC_WIZ_PROMPT          8700
#define IDC_WIZ_LIST_CAPTION    8111
#define IDC_WIZ_FOUND_LIST      8110
#define IDC_WIZ_SEARCH          8115
#define IDC_WIZ_CHOOSE_FOLDER   8132
#define IDC_WIZ_TARGET          8133
#define IDC_WIZ_OVERWRITE       8134
#define IDC_WIZ_SHOW_ICON       8135
#define IDC_WIZ_PROGRESS        8130
#define IDC_WIZ_PROGRESS_TEXT   1203
#define IDC_WIZ_EXTRACT_HEADING 8137
#define IDC_WIZ_VIEW_DOC        8126
#define IDC_WIZ_INSTALL_HEADING 8127
#define IDC_WIZ_INSTALL_TEXT    8125
#define IDC_WIZ_GENERIC_HEADING 8701
#define IDC_WIZ_GENERIC_TEXT    8702
#define IDC_WIZ_SEARCH_FULL     10405
#define IDC_WIZ_SEARCH_QUICK    10407
// This and IDC_WIZ_SEARCH_FOLDER are taken from the block of the search dialog 8600, whose own
// list therefore skips 8604 and 8605.
#define IDC_WIZ_SEARCH_COUNT    8604
#define IDC_WIZ_SEARCH_FOLDER   8605
/* Wizard options sheet 9031 and its pages */
#define IDD_WIZ_OPT_FAVOURITES  8138
#define IDD_WIZ_OPT_OTHER       8139
#define IDD_WIZ_OPT_UNZIP       8140
#define IDD_WIZ_OPT_MISC        8141
#define IDC_WIZ_OPT_FAVOURITES  8143
#define IDC_WIZ_OPT_ADD         8144
#define IDC_WIZ_OPT_REMOVE      8145
#define IDC_WIZ_OPT_EXTRACT_TO  8146
#define IDC_WIZ_OPT_CHANGE      8147
// 8502 and 8503 come from the block of the mode-switch question 8500 and fill the gap between its
// 8501 and 8504. They are not free for a new control there.
#define IDC_WIZ_OPT_START_WIZARD  8502
#define IDC_WIZ_OPT_START_CLASSIC 8503
// Listed last but numbered before IDC_WIZ_OPT_FAVOURITES 8143, directly after the page templates
// 8138 to 8141.
#define IDC_WIZ_OPT_MODE_SWITCH 8142
/* Wizard search dialog 8600 */
#define IDD_WIZ_SEARCH          8600
#define IDC_WIZ_FIND_DISKS      8601
#define IDC_WIZ_FIND_BROWSE     8602
#define IDC_WIZ_FIND_FAVOURITES 8603
#define IDC_WIZ_FIND_TEXT       8606
#define IDC_WIZ_FIND_DRIVE      8609
#define IDC_WIZ_FIND_DRIVES     8610
/* Wizard mode-switch question */
#define IDD_WIZ_MODE_SWITCH     8500
#define IDC_WIZ_SWITCH_TEXT     8501
#define IDC_WIZ_SWITCH_NEVER    8504
#define IDD_WIZ_FAVOURITES      11000
/* Wizard search result with many folders 3800 */
#define IDD_WIZ_MANY_FOLDERS    3800
#define IDC_WIZ_MANY_TEXT       3801
#define IDC_WIZ_MANY_LIKELY     3802
#define IDC_WIZ_MANY_ALL        3803
/* Favourite-folder search dialog 5400 (also the filter box of 11000) */
#define IDD_WIZ_FAVOURITE_SEARCH 5400
// Used by two templates, 5400 and 11000, so it has to be changed in both together.
#define IDC_WIZ_FAV_FILTER      5401
#define IDD_WIZ_SEARCH_AGAIN    8800
