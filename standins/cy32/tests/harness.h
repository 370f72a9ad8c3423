// Test harness for cy32.dll: loads the library by its full path the way the archive manager
// does, installs callback tables that record every call and answer from a script, and
// builds request blocks. Used by the GoogleTest cases under Wine and by cy32_harness.exe.
#pragma once
#include <windows.h>

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "cy32_api.h"

namespace cyh {

// The nine bound names of one loaded library.
class Library {
public:
    Library() = default;
    ~Library();
    Library(const Library &) = delete;
    Library &operator=(const Library &) = delete;

    // LoadLibrary by full path and GetProcAddress of every name; false with `error` when a
    // name is missing (the library is then freed).
    bool load(const std::string &path, std::string &error);
    HMODULE handle() const { return m_module; }

    CyZipProc zip = nullptr;
    CyInitProc zip_init = nullptr;
    CyUnzipProc unzip = nullptr;
    CyInitProc unzip_init = nullptr;
    CyUncompressProc uncompress = nullptr;
    CyInitProc uncompress_init = nullptr;
    CyDragCreateFilesProc drag_create_files = nullptr;
    CyDragAppendFileProc drag_append_file = nullptr;
    const int *ze56 = nullptr;

private:
    HMODULE m_module = nullptr;
};

// One row handed to the unzip entry callback.
struct Row {
    std::vector<uint8_t> header;  // the fixed 42 bytes, then name, extra and comment as handed over
    std::string name;
    int index = 0;
    int total = 0;
    std::array<uint8_t, CY_END_RECORD_SIZE> end{};

    uint16_t u16(size_t off) const { return static_cast<uint16_t>(header[off] | header[off + 1] << 8); }
    uint32_t u32(size_t off) const { return u16(off) | static_cast<uint32_t>(u16(off + 2)) << 16; }
    // Offsets in the header as handed over (the signature is not there: central offset - 4).
    int host() const { return header[1]; }
    int version_made() const { return header[0]; }
    uint16_t version_needed() const { return u16(2); }
    uint16_t flags() const { return u16(4); }
    uint16_t method() const { return u16(6); }
    uint16_t dos_time() const { return u16(8); }
    uint16_t dos_date() const { return u16(10); }
    uint32_t crc() const { return u32(12); }
    uint32_t csize() const { return u32(16); }
    uint32_t usize() const { return u32(20); }
    uint16_t name_len() const { return u16(24); }
    uint16_t disk() const { return u16(30); }
    uint32_t external() const { return u32(34); }
    uint32_t offset() const { return u32(38); }
};

// What one uncompress overwrite question carried.
struct OverwriteQuestion {
    std::string path;
    uint32_t old_datetime = 0, new_datetime = 0, old_attributes = 0, new_attributes = 0;
    uint64_t old_size = 0, new_size = 0;
};

// Records the callbacks of one operation and answers from its script. One recorder is
// active at a time (the callbacks are plain functions).
class Recorder {
public:
    Recorder();
    ~Recorder();

    // ---- script ----
    std::deque<int> overwrite_answers;  // unzip slot 9, CY_OVERWRITE_*
    std::deque<int> replace_answers;    // unzip slot 10, CY_OVERWRITE_*
    std::deque<int> ask_answers;        // uncompress slot 5, CY_ASK_*
    int default_overwrite = CY_OVERWRITE_NO;
    int default_ask = CY_ASK_NO;
    long stop_progress_at = -1;         // the n-th progress call (1-based) answers "stop"
    long stop_poll_at = -1;             // the n-th poll answers "stop"
    int stop_entry_at = -1;             // the entry callback with this index answers "stop"
    int prompt_answer = IDCANCEL;
    int file_in_use_answer = IDOK;
    std::string comment_to_supply;      // zip slot 2 copies it (cut at the maximum length)
    std::deque<int> next_disk_answers;  // zip slot 12: 1 OK, 2 cancel, 3 OK after wiping
    int default_next_disk = 1;
    int first_disk_answer = 1;          // zip slot 13

    // ---- record ----
    std::vector<std::string> calls;     // every callback in order, "slot: arguments"
    std::vector<Row> rows;
    std::vector<std::string> status;    // unzip and uncompress status texts
    std::vector<std::pair<int, std::string>> errors;
    std::vector<std::string> started;   // file-started paths
    std::vector<uint64_t> progress;
    std::vector<std::string> overwrite_paths, replace_paths;
    std::vector<OverwriteQuestion> questions;
    std::vector<std::string> prompts;
    std::string comment;
    bool comment_received = false;
    long polls = 0;
    std::vector<std::string> violations; // texts that broke the interface's limits

    static Recorder *active();
    // The recording tables, to hand to the init entries.
    static const void *const *zip_table();
    static const void *const *unzip_table();
    static const void *const *uncompress_table();
    static void install(const Library &library);
};

// The names array of a request: owns the strings and the null-ended pointer array.
class NameArray {
public:
    NameArray() = default;
    explicit NameArray(const std::vector<std::string> &names);
    char *const *get() const { return m_names.empty() ? nullptr : m_pointers.data(); }
    int count() const { return static_cast<int>(m_names.size()); }

private:
    std::vector<std::string> m_names;
    mutable std::vector<char *> m_pointers;
};

// Request blocks as the program fills them.
UnzipRequest list_request(const char *archive);
UnzipRequest extract_request(const char *archive, const char *target, const NameArray &names);
UnzipRequest test_request(const char *archive, const NameArray &names);
UnzipRequest uncompress_request(int type, const char *archive, const char *target, const NameArray &names);

// DOS date and time as "YYYY-MM-DD hh:mm:ss".
std::string dos_text(uint16_t date, uint16_t time);

}  // namespace cyh
