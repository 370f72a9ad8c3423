// What an operation tells the program and what it asks it, independent of which callback
// table carries the words. Extraction code talks to a Reporter; callback_tables.cpp has one
// implementation per table ("unzip" and "uncompress").
#pragma once
#include <cstdint>
#include <string>

namespace cy32 {

enum class Answer { yes, no, all, abort };

// The facts an overwrite question compares (DOS date-time with the date in the high word).
struct FileFacts {
    uint32_t dos_datetime = 0;
    uint32_t attributes = 0;
    uint64_t size = 0;
    uint64_t packed = 0;
};

class Reporter {
public:
    virtual ~Reporter() = default;
    // One line for the operation's log; clipped to what the program's buffer holds.
    virtual void status(const std::string &line) = 0;
    // A failure the user must see (the program shows a stop box).
    virtual void error(int code, const std::string &text) = 0;
    // A file is about to be extracted or tested.
    virtual void file_started(const std::string &path) = 0;
    // Bytes done so far in this run; false when the user asked to stop.
    virtual bool progress(uint64_t done) = 0;
    // An existing file would be replaced; `protected_file` when it is read-only, hidden or system.
    virtual Answer ask_overwrite(const std::string &path, bool protected_file, const FileFacts &existing,
                                 const FileFacts &incoming) = 0;
    // Another process holds the file open: true skips it, false stops the run.
    virtual bool file_in_use(const std::string &path) = 0;
    // A volume of a set is missing: true when the user says it is there now.
    virtual bool ask_volume(int number, const std::string &path) = 0;
};

// Texts longer than the program's buffers are cut: status lines and error texts to
// CY_STATUS_MAX characters with their line end, paths to MAX_PATH - 1 (keeping the end,
// which is what the program shows).
std::string clip_text(const std::string &text, size_t max);
std::string clip_path(const std::string &path);

}  // namespace cy32
