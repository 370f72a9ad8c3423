// String-table ids of the engine's connection and operation texts (ops_strings.rc). Every
// program and test binary that links the operations includes ops_strings.rc in its resources.
#pragma once

#define IDS_OPS_ZONE_DETERMINED      24001  // "Time zone of server determined to be %s"
#define IDS_OPS_ZONE_UNDETERMINED    24002  // "Time zone of server could not be determined."
#define IDS_OPS_LIST_ITEM_LITERAL    24003  // listing one item again with its blanks as they are

// Server-to-server transfer operation (server_transfer_operation.cpp).
#define IDS_S2S_LOG_FORMAT                       24100
#define IDS_S2S_ESTABLISHING_DESTINATION         24101
#define IDS_S2S_BEGINNING                        24102
#define IDS_S2S_SOURCE_ESTABLISHED               24103
#define IDS_S2S_DESTINATION_ESTABLISHED          24104
#define IDS_S2S_WAITING_TO_RETRY                 24105
#define IDS_S2S_RESOLVING                        24106
#define IDS_S2S_CONNECTING_TO                    24107
#define IDS_S2S_LOGGED_IN                        24108
#define IDS_S2S_SYSTEM_QUERY                     24109
#define IDS_S2S_SYSTEM_KNOWN                     24110
#define IDS_S2S_UMASK_SENT                       24111
#define IDS_S2S_UMASK_DONE                       24112
#define IDS_S2S_CONNECTION_FAILED                24113
#define IDS_S2S_CONNECT_FAILED                   24114
#define IDS_S2S_SOURCE_INFO_FAILED               24115
#define IDS_S2S_SKIP_UNRESOLVED_LINK             24116
#define IDS_S2S_SKIP_UNSAFE_NAME                 24117
#define IDS_S2S_DESTINATION_LINK                 24118
#define IDS_S2S_DESTINATION_INFO_FAILED          24119
#define IDS_S2S_CHANGING_DIRECTORIES             24120
#define IDS_S2S_CHECKING_SOURCE                  24121
#define IDS_S2S_CHECKING_DESTINATION_DIRECTORY   24122
#define IDS_S2S_CHECKING_DESTINATION_FILE        24123
#define IDS_S2S_SKIP_TARGET_EXISTS               24124
#define IDS_S2S_SKIP_NOT_OLDER                   24125
#define IDS_S2S_SKIP_USER_UNVERIFIED             24126
#define IDS_S2S_SKIP_USER                        24127
#define IDS_S2S_OPENING_FILE                     24128
#define IDS_S2S_TRANSFERRING                     24129
#define IDS_S2S_OPEN_FAILED_REPLY                24130
#define IDS_S2S_OPEN_DENIED                      24131
#define IDS_S2S_OPEN_FAILED                      24132
#define IDS_S2S_OPEN_FAILED_STATUS               24133
#define IDS_S2S_WAIT_SOURCE_CLOSE                24134
#define IDS_S2S_WAIT_DESTINATION_CLOSE           24135
#define IDS_S2S_CONNECTION_CLOSED_TERMINATING    24136
#define IDS_S2S_READ_ERROR                       24137
#define IDS_S2S_READ_FAILED                      24138
#define IDS_S2S_FILE_COMPLETED                   24139
#define IDS_S2S_WRITE_ERROR_CANCEL               24140
#define IDS_S2S_WRITE_ERROR                      24141
#define IDS_S2S_WRITE_FAILED                     24142
#define IDS_S2S_FILES_CLOSED                     24143
#define IDS_S2S_STATISTICS                       24144
#define IDS_S2S_STATISTICS_PARTIAL               24145
#define IDS_S2S_CLOSE_FAILED                     24146
#define IDS_S2S_TERMINATED_ABNORMALLY            24147
#define IDS_S2S_TERMINATED_UNKNOWN               24148
#define IDS_S2S_RETRIEVING_DIRECTORY             24149
#define IDS_S2S_CREATING_DIRECTORY               24150
#define IDS_S2S_READING_DIRECTORY                24151
#define IDS_S2S_MKD_DENIED                       24152
#define IDS_S2S_MKD_FAILED                       24153
#define IDS_S2S_OPEN_DIRECTORY_FAILED            24154
#define IDS_S2S_ENTRIES_RETRIEVED                24155
#define IDS_S2S_ENTRY_ERROR                      24156
#define IDS_S2S_DIRECTORY_INDEX                  24157
#define IDS_S2S_READ_DIRECTORY                   24158
#define IDS_S2S_LISTING_COMPLETED                24159
#define IDS_S2S_CLOSE_DIRECTORY                  24160
#define IDS_S2S_CONNECTION_TERMINATED            24161
#define IDS_S2S_NO_INFORMATION                   24162
#define IDS_S2S_TRANSFER_ABORTED                 24163
#define IDS_S2S_GRACEFUL_FAILED                  24164
#define IDS_S2S_FORCEFUL_FAILED                  24165
