// String-table ids of the engine's connection and operation texts (ops_strings.rc). Every
// program and test binary that links the operations includes ops_strings.rc in its resources.
#pragma once

#define IDS_OPS_ZONE_DETERMINED      24001  // "Time zone of server determined to be %s"
#define IDS_OPS_ZONE_UNDETERMINED    24002  // "Time zone of server could not be determined."
#define IDS_OPS_LIST_ITEM_LITERAL    24003  // listing one item again with its blanks as they are

// The local-remote transfer operation (file_transfer_operation.cpp).
#define IDS_OPS_XFER_ESTABLISHING            24100
#define IDS_OPS_XFER_CONNECTED               24101
#define IDS_OPS_XFER_WAITING_RETRY           24102
#define IDS_OPS_XFER_RESOLVING               24103
#define IDS_OPS_XFER_LOGGED_IN               24104
#define IDS_OPS_XFER_SYSTEM_QUERY            24105
#define IDS_OPS_XFER_SYSTEM_KNOWN            24106
#define IDS_OPS_XFER_UMASK_SENT              24107
#define IDS_OPS_XFER_UMASK_DONE              24108
#define IDS_OPS_XFER_CONNECTION_FAILED       24109
#define IDS_OPS_XFER_CONNECT_FAILED          24110
#define IDS_OPS_XFER_INVALID_ITEM            24111
#define IDS_OPS_XFER_UNRESOLVED_LINK         24112
#define IDS_OPS_XFER_NO_SOURCE_INFO          24113
#define IDS_OPS_XFER_DESTINATION_LINK        24114
#define IDS_OPS_XFER_NO_DESTINATION_INFO     24115
#define IDS_OPS_XFER_CHANGING_DIRECTORIES    24116
#define IDS_OPS_XFER_SOURCE_MISSING          24117
#define IDS_OPS_XFER_CHECKING_FILE           24118
#define IDS_OPS_XFER_CHECKING_DIRECTORY      24119
#define IDS_OPS_XFER_SKIP_EXISTS             24120
#define IDS_OPS_XFER_SKIP_NOT_OLDER          24121
#define IDS_OPS_XFER_SKIP_BY_USER            24122
#define IDS_OPS_XFER_SKIP_FILE_BY_USER       24123
#define IDS_OPS_XFER_OPENING_DOWNLOAD        24124
#define IDS_OPS_XFER_OPENING_UPLOAD          24125
#define IDS_OPS_XFER_TRANSFERRING            24126
#define IDS_OPS_XFER_OPEN_SOURCE_FAILED      24127
#define IDS_OPS_XFER_POSITION_SOURCE_FAILED  24128
#define IDS_OPS_XFER_OPEN_TARGET_FAILED      24129
#define IDS_OPS_XFER_OPEN_FAILED             24130
#define IDS_OPS_XFER_OPEN_FAILED_TEXT        24131
#define IDS_OPS_XFER_OPENED_BY_SERVER        24132
#define IDS_OPS_XFER_READ_DENIED             24133
#define IDS_OPS_XFER_WRITE_DENIED            24134
#define IDS_OPS_XFER_DESTINATION_NOT_OPENED  24135
#define IDS_OPS_XFER_REMOTE_NOT_OPENED       24136
#define IDS_OPS_XFER_READ_ERROR              24137
#define IDS_OPS_XFER_READ_FAILED             24138
#define IDS_OPS_XFER_READ_SHUTDOWN           24139
#define IDS_OPS_XFER_READ_CODE               24140
#define IDS_OPS_XFER_DISK_FULL               24141
#define IDS_OPS_XFER_WRITE_ERROR             24142
#define IDS_OPS_XFER_SEND_ERROR              24143
#define IDS_OPS_XFER_SEND_FAILED             24144
#define IDS_OPS_XFER_FILE_COMPLETED          24145
#define IDS_OPS_XFER_REMOTE_CLOSED           24146
#define IDS_OPS_XFER_STATISTICS              24147
#define IDS_OPS_XFER_STATISTICS_PARTIAL      24148
#define IDS_OPS_XFER_CLOSE_FAILED            24149
#define IDS_OPS_XFER_TERMINATED              24150
#define IDS_OPS_XFER_TERMINATED_UNKNOWN      24151
#define IDS_OPS_XFER_RETRIEVING_DIRECTORY    24152
#define IDS_OPS_XFER_READING_LOCAL           24153
#define IDS_OPS_XFER_ENTRIES                 24154
#define IDS_OPS_XFER_LISTING_COMPLETED       24155
#define IDS_OPS_XFER_CREATING_REMOTE         24156
#define IDS_OPS_XFER_CREATING_LOCAL          24157
#define IDS_OPS_XFER_SKIP_DIRECTORY          24158
#define IDS_OPS_XFER_READING_REMOTE          24159
#define IDS_OPS_XFER_MKD_DENIED              24160
#define IDS_OPS_XFER_MKD_FAILED              24161
#define IDS_OPS_XFER_OPEN_DIRECTORY          24162
#define IDS_OPS_XFER_READ_DIRECTORY          24163
#define IDS_OPS_XFER_DIRECTORY_INDEX         24164
#define IDS_OPS_XFER_DIRECTORY_ENTRY         24165
#define IDS_OPS_XFER_CLOSE_DIRECTORY         24166
#define IDS_OPS_XFER_CONNECTION_LOST         24167
#define IDS_OPS_XFER_NO_INFORMATION          24168
#define IDS_OPS_XFER_CLOSED_BY_SERVER        24169
#define IDS_OPS_XFER_ABORTED                 24170
#define IDS_OPS_XFER_GRACEFUL_FAILED         24171
#define IDS_OPS_XFER_FORCEFUL_FAILED         24172
#define IDS_OPS_XFER_LOG_LINE                24173
#define IDS_OPS_XFER_UNSAFE_NAME             24174
