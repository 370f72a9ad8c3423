// String-table ids of the engine's connection and operation texts (ops_strings.rc). Every
// program and test binary that links the operations includes ops_strings.rc in its resources.
#pragma once

// The ids are plain macros because the resource compiler takes only preprocessor lines from a
// header, so one file can serve both ops_strings.rc and the C++ sources; an enum would mean
// nothing to the .rc file.
#define IDS_OPS_ZONE_DETERMINED      24001  // "Time zone of server determined to be %s"
// Takes no argument, unlike the text above; a placeholder added to either text needs a matching
// argument wherever the id is formatted.
#define IDS_OPS_ZONE_UNDETERMINED    24002  // "Time zone of server could not be determined."
#define IDS_OPS_LIST_ITEM_LITERAL    24003  // listing one item again with its blanks as they are

// The local-remote transfer operation (file_transfer_operation.cpp).
#define IDS_OPS_XFER_ESTABLISHING            24400
// The transfer ids run without a gap from 24400 to 24474. Windows stores string resources in
// blocks of 16, numbered by the id divided by 16, so 24400 (16 * 1525) opens a new block, well
// apart from that of 24001 to 24003.
#define IDS_OPS_XFER_CONNECTED               24401
#define IDS_OPS_XFER_WAITING_RETRY           24402
#define IDS_OPS_XFER_RESOLVING               24403
#define IDS_OPS_XFER_LOGGED_IN               24404
#define IDS_OPS_XFER_SYSTEM_QUERY            24405
#define IDS_OPS_XFER_SYSTEM_KNOWN            24406
#define IDS_OPS_XFER_UMASK_SENT              24407
#define IDS_OPS_XFER_UMASK_DONE              24408
#define IDS_OPS_XFER_CONNECTION_FAILED       24409
#define IDS_OPS_XFER_CONNECT_FAILED          24410
#define IDS_OPS_XFER_INVALID_ITEM            24411
#define IDS_OPS_XFER_UNRESOLVED_LINK         24412
#define IDS_OPS_XFER_NO_SOURCE_INFO          24413
#define IDS_OPS_XFER_DESTINATION_LINK        24414
#define IDS_OPS_XFER_NO_DESTINATION_INFO     24415
// The preprocessor accepts two names with the same number, and both would then load the same text,
// so keep each number unique within a binary's string table.
#define IDS_OPS_XFER_CHANGING_DIRECTORIES    24416
#define IDS_OPS_XFER_SOURCE_MISSING          24417
#define IDS_OPS_XFER_CHECKING_FILE           24418
#define IDS_OPS_XFER_CHECKING_DIRECTORY      24419
#define IDS_OPS_XFER_SKIP_EXISTS             24420
#define IDS_OPS_XFER_SKIP_NOT_OLDER          24421
#define IDS_OPS_XFER_SKIP_BY_USER            24422
#define IDS_OPS_XFER_SKIP_FILE_BY_USER       24423
#define IDS_OPS_XFER_OPENING_DOWNLOAD        24424
#define IDS_OPS_XFER_OPENING_UPLOAD          24425
#define IDS_OPS_XFER_TRANSFERRING            24426
#define IDS_OPS_XFER_OPEN_SOURCE_FAILED      24427
#define IDS_OPS_XFER_POSITION_SOURCE_FAILED  24428
#define IDS_OPS_XFER_OPEN_TARGET_FAILED      24429
#define IDS_OPS_XFER_OPEN_FAILED             24430
#define IDS_OPS_XFER_OPEN_FAILED_TEXT        24431
#define IDS_OPS_XFER_OPENED_BY_SERVER        24432
#define IDS_OPS_XFER_READ_DENIED             24433
#define IDS_OPS_XFER_WRITE_DENIED            24434
#define IDS_OPS_XFER_DESTINATION_NOT_OPENED  24435
#define IDS_OPS_XFER_REMOTE_NOT_OPENED       24436
// Code and resources share only the number, so changing an id means rebuilding both; an id with no
// entry in the table makes LoadString return 0 and no text.
#define IDS_OPS_XFER_READ_ERROR              24437
#define IDS_OPS_XFER_READ_FAILED             24438
#define IDS_OPS_XFER_READ_SHUTDOWN           24439
#define IDS_OPS_XFER_READ_CODE               24440
#define IDS_OPS_XFER_DISK_FULL               24441
#define IDS_OPS_XFER_WRITE_ERROR             24442
#define IDS_OPS_XFER_SEND_ERROR              24443
#define IDS_OPS_XFER_SEND_FAILED             24444
#define IDS_OPS_XFER_FILE_COMPLETED          24445
#define IDS_OPS_XFER_REMOTE_CLOSED           24446
#define IDS_OPS_XFER_STATISTICS              24447
#define IDS_OPS_XFER_STATISTICS_PARTIAL      24448
#define IDS_OPS_XFER_CLOSE_FAILED            24449
#define IDS_OPS_XFER_TERMINATED              24450
#define IDS_OPS_XFER_TERMINATED_UNKNOWN      24451
#define IDS_OPS_XFER_RETRIEVING_DIRECTORY    24452
#define IDS_OPS_XFER_READING_LOCAL           24453
#define IDS_OPS_XFER_ENTRIES                 24454
#define IDS_OPS_XFER_LISTING_COMPLETED       24455
#define IDS_OPS_XFER_CREATING_REMOTE         24456
#define IDS_OPS_XFER_CREATING_LOCAL          24457
#define IDS_OPS_XFER_SKIP_DIRECTORY          24458
#define IDS_OPS_XFER_READING_REMOTE          24459
#define IDS_OPS_XFER_MKD_DENIED              24460
#define IDS_OPS_XFER_MKD_FAILED              24461
#define IDS_OPS_XFER_OPEN_DIRECTORY          24462
#define IDS_OPS_XFER_READ_DIRECTORY          24463
#define IDS_OPS_XFER_DIRECTORY_INDEX         24464
#define IDS_OPS_XFER_DIRECTORY_ENTRY         24465
#define IDS_OPS_XFER_CLOSE_DIRECTORY         24466
#define IDS_OPS_XFER_CONNECTION_LOST         24467
#define IDS_OPS_XFER_NO_INFORMATION          24468
#define IDS_OPS_XFER_CLOSED_BY_SERVER        24469
#define IDS_OPS_XFER_ABORTED                 24470
#define IDS_OPS_XFER_GRACEFUL_FAILED         24471
#define IDS_OPS_XFER_FORCEFUL_FAILED         24472
#define IDS_OPS_XFER_LOG_LINE                24473
// Last id in use here. The next text takes 24475, and the block of this one (24464 to 24479) has
// room for five more within this header's numbering.
#define IDS_OPS_XFER_UNSAFE_NAME             24474
