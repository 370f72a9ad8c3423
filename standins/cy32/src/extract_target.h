// Where extracted entries land, and the questions asked before a file is replaced.
//
// Every entry name goes through the system's one sanitiser (extract_path): drive prefixes,
// leading separators and "." components are dropped, "..", ':' and device names refused,
// and the joined path must stay under the target folder. A refused name is skipped with a
// warning; a path longer than the platform holds is refused (a write error) before anything
// of it is created. Characters that no Windows file name can hold become '_'. An existing file is
// kept, replaced or asked about according to the options and the user's earlier answers
// ("yes to all" is remembered for the run); read-only, hidden and system files are always
// asked about. Files that fail halfway are deleted, so no truncated file is left behind. A
// file that replaces an existing one is written to a temporary sibling first and moved over
// the old file only when the entry ended well: a damaged entry never costs the old file.
#pragma once
#include <windows.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "outcome.h"
#include "reporter.h"
#include "win_file.h"

namespace cy32 {

struct ExtractOptions {
    std::string target_dir;
    bool junk_paths = false;
    bool overwrite = false;
    bool newer_only = false;
};

// What the archive says about one entry.
struct EntryFacts {
    FILETIME mtime{};          // UTC; zero when unknown
    uint32_t dos_datetime = 0; // for the overwrite question
    uint64_t size = 0;
    uint64_t packed = 0;
    DWORD attributes = 0;      // FILE_ATTRIBUTE_READONLY / _HIDDEN / _SYSTEM to apply
};

// True when the platform can hold `path` (under 32,767 UTF-16 units). A longer path is never
// handed to the file functions: their 16-bit lengths would cut it back to a prefix of itself,
// which names another file or folder.
bool path_fits(const std::string &path);

class ExtractTarget {
public:
    ExtractTarget(Reporter &reporter, const ExtractOptions &options, Outcome &outcome);

    // Decides where a file entry goes and creates it. True with `out` open and `path` set
    // when the entry is to be written (`out` may be a temporary sibling of `path`; finish_file
    // puts it in place); false when it is skipped (logged, outcome noted) or the run has to
    // end (outcome.fatal()).
    bool open_file(const std::string &entry_name, const EntryFacts &facts, OutFile &out, std::string &path);

    // Closes a file opened by open_file: with `ok` the time and attributes are applied (and a
    // replacement moved over the old file), without it (or when the last write fails) the
    // new file is deleted and an old one stays as it was. Returns false when the file could
    // not be completed.
    bool finish_file(OutFile &out, const std::string &path, const EntryFacts &facts, bool ok);

    // Notes a failed write on `out` in the outcome (disk full ends the run).
    void note_write_failure(const OutFile &out, const std::string &path);

    // A folder entry: creates it (nothing with junk paths); its time is set by finish_folders.
    void make_folder(const std::string &entry_name, const EntryFacts &facts);
    void finish_folders();

private:
    bool resolve(const std::string &entry_name, std::string &full);
    bool create_parents(const std::string &full);
    bool decide_existing(const std::string &full, const EntryFacts &facts, const WIN32_FILE_ATTRIBUTE_DATA &existing);
    bool open_replacement(const std::string &full, DWORD old_attributes, OutFile &out);
    bool put_replacement_in_place(const std::string &path);
    void note_error(DWORD error, const std::string &path);
    void note_in_use(const std::string &path);

    Reporter &m_reporter;
    ExtractOptions m_options;
    Outcome &m_outcome;
    bool m_all_overwrite = false;
    bool m_all_replace = false;
    std::vector<std::pair<std::string, FILETIME>> m_folder_times;
    std::set<std::string> m_known_folders;  // made or found in this run: not asked again
    // The file being written when it replaces an existing one (empty otherwise).
    std::string m_replacing;       // the old file
    std::string m_temp;            // its temporary sibling, open in `out`
    DWORD m_old_attributes = 0;    // put back when the old file has to stay
};

}  // namespace cy32
