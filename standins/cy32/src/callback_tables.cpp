// Installed callback tables and the Reporters over them (see callback_tables.h).
#include "callback_tables.h"

#include <cstdio>

#include "messages.h"

namespace cy32 {

// Passes what the library reports or asks to the program's callbacks, using the one set of
// installed tables that this function returns by reference. UnzipReporter reads the unzip table
// and UncompressReporter the uncompress table, and both turn the callbacks' integer answers into
// Answer values or a go-on flag. Slots are tested for null before use, so a missing callback drops
// a message or yields a default answer. Text is mostly clipped on the way out to fit the program's
// buffers.
InstalledTables &tables()
{
    static InstalledTables installed;
    return installed;
}

std::string clip_text(const std::string &text, size_t max)
{
    return text.size() <= max ? text : text.substr(0, max);
}

// Keeps the end of a long path, where the file name is. With MAX_PATH 260, a 300-byte path becomes
// "..." plus its last 256 bytes: 259 in all, leaving room for the terminator.
std::string clip_path(const std::string &path)
{
    const size_t max = MAX_PATH - 1;
    return path.size() <= max ? path : "..." + path.substr(path.size() - (max - 3));
}

// ---- unzip table --------------------------------------------------------------------------

void UnzipReporter::status(const std::string &line)
{
    // One byte is held back for the newline, so the longest line sent is 1024 + 1 = CY_STATUS_MAX.
    if (tables().unzip.status && !line.empty())
        tables().unzip.status((clip_text(line, CY_STATUS_MAX - 1) + "\n").c_str());
}

void UnzipReporter::error(int code, const std::string &text)
{
    if (tables().unzip.error)
        tables().unzip.error(code, clip_text(text, CY_STATUS_MAX - 1).c_str());
}

void UnzipReporter::file_started(const std::string &path)
{
    if (tables().unzip.file_started)
        tables().unzip.file_started(clip_path(path).c_str());
}

bool UnzipReporter::progress(uint64_t done)
{
    return !tables().unzip.progress || tables().unzip.progress(done) != 0;
}

// A protected file goes to its own callback, which gets only the path. Without the needed callback
// the answer is no.
Answer UnzipReporter::ask_overwrite(const std::string &path, bool protected_file, const FileFacts &,
                                    const FileFacts &incoming)
{
    int answer;
    if (protected_file) {
        if (!tables().unzip.replace_query)
            return Answer::no;
        answer = tables().unzip.replace_query(clip_path(path).c_str());
    } else {
        if (!tables().unzip.overwrite)
            return Answer::no;
        // The low word is the time and the high word the date: 0x58214000 is passed as time
        // 0x4000, date 0x5821.
        answer = tables().unzip.overwrite(clip_path(path).c_str(), static_cast<WORD>(incoming.dos_datetime),
                                          static_cast<WORD>(incoming.dos_datetime >> 16), incoming.size);
    }
    switch (answer) {
    case CY_OVERWRITE_YES: return Answer::yes;
    case CY_OVERWRITE_NO: return Answer::no;
    case CY_OVERWRITE_ALL: return Answer::all;
    // CY_OVERWRITE_ABORT lands here, and so does an unknown answer such as 3.
    default: return Answer::abort;
    }
}

// The unzip table has no slot for this question, so the skip is only reported as a status line.
bool UnzipReporter::file_in_use(const std::string &path)
{
    status(msg(IDS_IN_USE_SKIPPED, path));
    return true;
}

bool UnzipReporter::ask_volume(int number, const std::string &path)
{
    if (!tables().unzip.prompt)
        return false;
    return tables().unzip.prompt(number, clip_text(path, 200).c_str(), message_text(IDS_PROMPT_DISK).c_str()) == IDOK;
}

bool UnzipReporter::entry(const unsigned char *header, const std::string &name, int index, int total,
                          const unsigned char *end_record)
{
    if (!tables().unzip.entry)
        return true;
    // The callback's nonzero means stop, while true here means go on, hence the inversion.
    return tables().unzip.entry(header, name.c_str(), index, total, end_record) == 0;
}

void UnzipReporter::comment(const std::string &text)
{
    if (tables().unzip.comment_receiver)
        tables().unzip.comment_receiver(text.c_str());
}

// ---- uncompress table -----------------------------------------------------------------------

void UncompressReporter::status(const std::string &line)
{
    if (tables().uncompress.status && !line.empty())
        tables().uncompress.status(clip_text(line, CY_STATUS_MAX).c_str());
}

// Gives the number that the uncompress error callback receives in place of the CY_ code; 0 covers
// results without one, such as CY_ERROR.
int help_code_for(int result)
{
    switch (result) {
    case CY_NO_MEMORY: case 5: case 6: case 7: case CY_NO_MEMORY_LAST: return 7001;
    case CY_NO_MATCH: return 7002;
    case CY_NOT_ARCHIVE: case CY_BAD_REQUEST: return 7003;
    case CY_WRITE_ERROR: case CY_UNEXPECTED_END: return 7004;
    default: return 0;
    }
}

void UncompressReporter::error(int code, const std::string &text)
{
    if (tables().uncompress.error)
        tables().uncompress.error(help_code_for(code), clip_text(text, CY_STATUS_MAX - 1).c_str());
}

void UncompressReporter::file_started(const std::string &path)
{
    status(msg(IDS_UNCOMPRESSING, clip_path(path)));
}

bool UncompressReporter::progress(uint64_t done)
{
    if (tables().uncompress.progress)
        tables().uncompress.progress(done);
    // The progress callback's own answer is ignored here; only a nonzero poll stops the work.
    return !tables().uncompress.poll || tables().uncompress.poll() == 0;
}

Answer UncompressReporter::ask_overwrite(const std::string &path, bool, const FileFacts &existing,
                                         const FileFacts &incoming)
{
    if (!tables().uncompress.overwrite)
        return Answer::no;
    // The record holds just a pointer, so this string must live until the callback returns.
    std::string shown = clip_path(path);
    CyOverwriteRecord record = {};
    record.path = shown.c_str();
    record.old_datetime = existing.dos_datetime;
    record.old_attributes = existing.attributes;
    record.old_size = existing.size;
    record.old_packed_size = existing.packed;
    record.new_datetime = incoming.dos_datetime;
    record.new_attributes = incoming.attributes;
    record.new_size = incoming.size;
    record.new_packed_size = incoming.packed;
    // These answers are numbered differently from the unzip table's: 1 is yes here but no there,
    // so the two switches cannot be shared.
    switch (tables().uncompress.overwrite(&record)) {
    case CY_ASK_YES: return Answer::yes;
    case CY_ASK_YES_TO_ALL: return Answer::all;
    case CY_ASK_NO: return Answer::no;
    default: return Answer::abort;
    }
}

bool UncompressReporter::file_in_use(const std::string &path)
{
    if (!tables().uncompress.file_in_use)
        return true;
    return tables().uncompress.file_in_use(clip_path(path).c_str()) == IDOK;
}

bool UncompressReporter::ask_volume(int, const std::string &)
{
    return false;  // single-file formats have no volumes
}

}  // namespace cy32
