// Resource identifiers of the options and prompt dialogs: the Global Configuration pages, the
// file-type dialogs, the remote properties pages, the transfer prompts and the remote command
// dialogs. Dialog ids and control ids are fixed (tests and callers name them); control ids are
// per dialog, so the same number may stand for a different control in another dialog.
#pragma once

// --- Global Configuration pages ------------------------------------------------------------------
#define IDD_GLOBAL_GENERAL          205
#define IDD_GLOBAL_VIEW             206
#define IDD_GLOBAL_FILE_TYPES       207
#define IDD_GLOBAL_FIREWALL         208
#define IDD_GLOBAL_ADVANCED         209

// General
#define IDC_GEN_TRANSFER_TYPE       1098
#define IDC_GEN_OVERWRITE_ACTION    1328
// 1226 is also IDC_RES_SHOW_AGAIN in the resume prompt. A control is looked up within one dialog
// window, so the two never meet unless both are put on the same template.
#define IDC_GEN_PROMPT_RESUME       1226
#define IDC_GEN_PROMPT_ON_CLOSE     1281
#define IDC_GEN_CLOSE_ON_DISCONNECT 1280
#define IDC_GEN_RESTORE_DIRECTORY   1294
#define IDC_GEN_ANONYMOUS_PASSWORD  1080
#define IDC_GEN_DOWNLOAD_DIRECTORY  1331
#define IDC_GEN_BROWSE_DOWNLOAD     1332
// A field and its spin control lie 2 apart: 1290 goes with 1292 and 1291 with 1293. The log buffer
// on the View page follows the same pattern with 1277 and 1279.
#define IDC_GEN_RETRY_ATTEMPTS      1290
#define IDC_GEN_RETRY_DELAY         1291
#define IDC_GEN_RETRY_ATTEMPTS_SPIN 1292
#define IDC_GEN_RETRY_DELAY_SPIN    1293

// View
#define IDC_VIEW_HIDE_DOT_FILES     1179
#define IDC_VIEW_PATH_IN_TITLE      1177
#define IDC_VIEW_HIDE_HIDDEN        1288
#define IDC_VIEW_EXPLORER_NAMES     1286
#define IDC_VIEW_ATTRIBUTES_COLUMN  1282
#define IDC_VIEW_LOCAL_TIME         1365
#define IDC_VIEW_INITIAL_FOLDER     1314
// 1095 is the browse button on several templates: View, Advanced, the file-type editor, the icon
// dialog and Manual Download. Its click must therefore be handled in the message map of the
// dialog's own class, as ManualDownloadDialog does.
#define IDC_VIEW_BROWSE_FOLDER      1095
#define IDC_VIEW_LOG_BUFFER         1277
#define IDC_VIEW_LOG_BUFFER_SPIN    1279

// File Types
#define IDC_FT_LIST                 1099
#define IDC_FT_SEARCH_TEXT          1366
#define IDC_FT_SEARCH               1367
#define IDC_FT_TYPE_ICON            1113
#define IDC_FT_PROGRAM_ICON         1103
#define IDC_FT_EXTENSIONS           1218
// The transfer type is 1219 on this page but 1098 on the General page, in the file-type editor and
// in Manual Download. A name with the wrong prefix still compiles and then misses the control.
#define IDC_FT_TRANSFER_TYPE        1219
#define IDC_FT_OPEN_WITH            1094
#define IDC_FT_NEW                  1105
#define IDC_FT_DELETE               1106
#define IDC_FT_EDIT                 1107
#define IDC_FT_RESET_ALL            1289

// Firewall
#define IDC_FW_KIND                 1271
#define IDC_FW_ADDRESS              1207
#define IDC_FW_PORT                 1242
#define IDC_FW_USER                 1003
#define IDC_FW_PASSWORD             1004
// FirewallGlobalPage::List() in global_pages.h has this number written out as 1272, so a change
// here must be made there too.
#define IDC_FW_EXCLUSIONS           1272
#define IDC_FW_ADD                  1273
#define IDC_FW_REMOVE               1274
#define IDC_FW_EDIT                 1276

// Advanced
#define IDC_ADV_RECEIVE_DEFAULT     1085
// In both pairs the default radio has the lower id and the sized one the next, the same order as
// the index 0 and 1 held in m_receiveSized.
#define IDC_ADV_RECEIVE_SIZED       1086
#define IDC_ADV_RECEIVE_SIZE        1083
#define IDC_ADV_SEND_DEFAULT        1087
#define IDC_ADV_SEND_SIZED          1088
#define IDC_ADV_SEND_SIZE           1084
#define IDC_ADV_CACHE_DIRECTORY     1130
#define IDC_ADV_BROWSE_CACHE        1095
#define IDC_ADV_NEW_SESSION_WIZARD  1301
#define IDC_ADV_TRANSFER_LOG        1302
#define IDC_ADV_RECYCLE_BIN         1303
#define IDC_ADV_KEEP_ALIVE          1333
#define IDC_ADV_PASV                1225
#define IDC_ADV_NO_SERVER_TO_SERVER 1343
#define IDC_ADV_ENABLE_LOG_FILE     1312
#define IDC_ADV_LOG_FILE            1132
#define IDC_ADV_BROWSE_LOG_FILE     1097

// --- File-type dialogs -------------------------------------------------------------------------
#define IDD_EDIT_FILE_TYPE          201
#define IDD_ADD_EXTENSION           202
#define IDD_CHANGE_ICON             204
// OpenWithDialog takes 172 when the caller passes no transfer type and 173 when it does. The list
// and the Other button are used with both, so they need the same ids on each template; the two
// radios are touched only with 173.
#define IDD_OPEN_WITH               172
#define IDD_OPEN_WITH_TYPE          173

#define IDC_EFT_DESCRIPTION         1096
#define IDC_EFT_OPEN_WITH           1094
#define IDC_EFT_TRANSFER_TYPE       1098
#define IDC_EFT_REMOTE_OPEN         1162
#define IDC_EFT_EXTENSIONS          1110
#define IDC_EFT_ADD                 1111
#define IDC_EFT_REMOVE              1112
#define IDC_EFT_LOAD_DEFAULTS       1108
#define IDC_EFT_BROWSE              1095
#define IDC_EFT_CHANGE_ICON         1119
#define IDC_EFT_ICON                1113
#define IDC_ADDEXT_TEXT             1120
#define IDC_ICON_FILE               1117
#define IDC_ICON_LIST               1116
#define IDC_ICON_BROWSE             1095
// OpenWithDialog::List() has this number written out as 1298; the two must stay equal.
#define IDC_OW_LIST                 1298
// These two are the ends of a range given to CheckRadioButton, so ASCII must stay below Binary,
// with no unrelated button numbered between them. The transfer type prompt uses the same pair.
#define IDC_OW_ASCII                1121
#define IDC_OW_BINARY               1122
#define IDC_OW_OTHER                1297
#define IDC_OW_ALWAYS               1299

// --- Remote properties -------------------------------------------------------------------------
#define IDD_REMOTE_FILE_PROPERTIES   184
#define IDD_REMOTE_FOLDER_PROPERTIES 185

#define IDC_PROP_SETUID             1204
#define IDC_PROP_SETGID             1205
#define IDC_PROP_STICKY             1206
// The nine permission boxes do not follow one sequence: owner is 1195 to 1197, but group execute
// is 1202, and for others write (1200) comes before read (1201). Counting up from the first id
// would reach the wrong boxes, so use the names.
#define IDC_PROP_OWNER_READ         1195
#define IDC_PROP_OWNER_WRITE        1196
#define IDC_PROP_OWNER_EXECUTE      1197
#define IDC_PROP_GROUP_READ         1198
#define IDC_PROP_GROUP_WRITE        1199
#define IDC_PROP_GROUP_EXECUTE      1202
#define IDC_PROP_OTHER_READ         1201
#define IDC_PROP_OTHER_WRITE        1200
#define IDC_PROP_OTHER_EXECUTE      1203
#define IDC_PROP_NAME               1182
#define IDC_PROP_LOCATION           1184
#define IDC_PROP_TYPE               1183
#define IDC_PROP_SIZE               1185
#define IDC_PROP_DATE               1188
#define IDC_PROP_CREATED            1187
#define IDC_PROP_OWNER              1232
#define IDC_PROP_GROUP              1233
#define IDC_PROP_OCTAL              1363
#define IDC_PROP_ICON               1181

// --- Transfer prompts --------------------------------------------------------------------------
#define IDD_CHOOSE_TRANSFER_TYPE    203
#define IDD_CONFIRM_FILE_REPLACE    190
#define IDD_CONFIRM_UNVERIFIED      189
#define IDD_CONFIRM_UPLOAD          265
#define IDD_RESUME_TRANSFER         187

#define IDC_CTT_NAME                1037
#define IDC_CTT_ASCII               1121
#define IDC_CTT_BINARY              1122
#define IDC_CTT_ALWAYS_EXTENSION    1377
#define IDC_CTT_ALL_UNKNOWN         1129

#define IDC_REP_NAME                1182
// New and old fields have no fixed distance: the path goes from 1324 to 1325, the size from 1320
// to 1322, the local time from 1327 back to 1326. One cannot be computed from the other.
#define IDC_REP_NEW_PATH            1324
#define IDC_REP_NEW_SIZE            1320
#define IDC_REP_NEW_TIME            1321
#define IDC_REP_NEW_LOCAL_TIME      1327
#define IDC_REP_OLD_PATH            1325
#define IDC_REP_OLD_SIZE            1322
#define IDC_REP_OLD_TIME            1323
#define IDC_REP_OLD_LOCAL_TIME      1326
#define IDC_REP_YES_TO_ALL          1074
#define IDC_REP_NO_TO_ALL           1075
#define IDC_REP_RESUME              1317
#define IDC_REP_RENAME              1341
#define IDC_REP_DO_NOT_SHOW         1368
#define IDC_UNV_TEXT1               1237
#define IDC_UNV_TEXT2               1238
// 1328 is the overwrite action on the General page, and 1325 is the old path in the replace
// prompt.
#define IDC_UPL_HOST                1328
#define IDC_UPL_PATH                1325
// From has the higher number and To the lower, against the order in which they are read.
#define IDC_RES_FROM                1018
#define IDC_RES_TO                  1017
#define IDC_RES_NOW                 1229
#define IDC_RES_LATER               1230
#define IDC_RES_NEVER               1231
#define IDC_RES_SHOW_AGAIN          1226

// --- Remote command dialogs --------------------------------------------------------------------
#define IDD_DELETE                  177
#define IDD_RENAME                  178
#define IDD_CHANGE_DIRECTORY        179
#define IDD_CREATE_DIRECTORY        180
#define IDD_MANUAL_DOWNLOAD         181
#define IDD_QUOTE_COMMAND           183
#define IDD_OPEN_UNKNOWN_REMOTE     192
#define IDD_OPEN_REMOTE_FILE        193
#define IDD_QUOTE_RESPONSE          194

// CurrentDirectoryDialog fills this control for the delete, rename, change and create dialogs, so
// templates 177 to 180 each need it under this id.
#define IDC_CMD_CURRENT_DIRECTORY   1028
#define IDC_CMD_DIRECTORY_NAME      1026
#define IDC_CMD_NEW_DIRECTORY       1027
#define IDC_CMD_DELETE_LIST         1002
#define IDC_CMD_RENAME_LIST         1032
#define IDC_CMD_RENAME_TO           1031
#define IDC_CMD_QUOTE_TEXT          1248
#define IDC_CMD_QUOTE_REPLY         1252
#define IDC_CMD_FROM                1029
// The same number as IDC_CMD_RENAME_TO: a local path in Manual Download, a new name in Rename.
#define IDC_CMD_TO                  1031
#define IDC_CMD_BROWSE              1095
#define IDC_CMD_TRANSFER_TYPE       1098
#define IDC_CMD_WARNING_ICON        1076
#define IDC_CMD_FILE_TYPE           1170
#define IDC_CMD_PROGRAM             1171
#define IDC_CMD_OPEN_IT             1169
#define IDC_CMD_SAVE_IT             1163
#define IDC_CMD_REMEMBER            1168
#define IDC_CMD_OPEN_WITH           1164
// 1163 is a radio button as IDC_CMD_SAVE_IT, read only on OK, but a push button under this name,
// whose click ends its dialog at once.
#define IDC_CMD_SAVE_AS             1163

// Options menu commands of Quillon's main frame.
#define ID_OPTIONS_GLOBAL           32810
// Menu commands arrive through WM_COMMAND like button clicks. Numbers from 32768 up, MFC's range
// for application commands, keep these two apart from the control ids above.
#define ID_OPTIONS_FILE_TYPES       32811
