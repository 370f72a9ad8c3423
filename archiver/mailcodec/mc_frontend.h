/* The encoded-file front end: a mail-encoded text file behaves as a read-only archive of the
 * program (listed, extracted), and the open archive can be uuencoded for mail. It drives the
 * codec library through its callbacks and reports through the program's status bar, meter,
 * boxes and output log. */
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "archiver/mailcodec/mailcodec.h"

/* The result of an extract or encode: ok, a failure (reported), or cancelled by the user. */
enum uu_result { uu_ok = 0, uu_error = 1, uu_cancelled = 2 };

/* "UUencoded", "Base64 encoded (MIME)", ... by the codec's encoding number. */
const char *uu_encoding_name(int code);
/* Lists the open encoded file (path) into the archive list; true when a row was added. */
bool uu_list_file(const char *path);
/* Decodes the named items (list paths; empty: every item) into folder; names outside the
 * folder are skipped with a log line. */
uu_result uu_extract_entries(const std::vector<std::string> &names, const char *folder, bool no_confirm);
/* The "UUencode" command on the open archive: "<archive folder>\<base>.uue". */
uu_result uuencode_command(HWND owner);
/* Drops the listing's scan kept for the next extract (the codec's state is cleaned up). */
void uu_forget_scan(void);
/* Creates the missing folders of a target path (473, 437 on failure); false cancels. */
bool ensure_folders_of_path(const char *path);

/* The codec's callbacks (exposed for tests); the busy one is named apart from the codec's type. */
void uu_message_callback(void *opaque, const char *text, int level);
int uu_busy_handler(void *opaque, UUProgress *progress);
/* The meter position of a progress record; -1 when the meter is left as it is. */
int uu_meter_percent(const UUProgress &progress);

/* Binds listing, extraction and the UUencode command into the program. */
void mailcodec_frontend_install(void);
