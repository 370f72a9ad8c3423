// Extraction targets and overwrite questions (see extract_target.h).
#include "extract_target.h"

#include "dos_time.h"
#include "common/extract_path.h"
#include "messages.h"
#include "names.h"
#include "volume_writer.h"

namespace cy32 {

namespace {

// A file with one of these attributes gets its own overwrite question, and they are lifted for a
// moment while it is probed or replaced, as they can make those calls fail.
const DWORD kProtected = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

std::string reason_text(const std::string &reason)
{
    return reason.empty() ? message_text(IDS_INVALID_NAME) : reason;
}

// The longest path the platform holds, in UTF-16 units with the terminating NUL.
const size_t kMaxPathUnits = 32767;

}  // namespace

bool path_fits(const std::string &path)
{
    if (path.size() < kMaxPathUnits)
        return true;  // no ANSI character makes more than one unit
    if (path.size() >= 2 * kMaxPathUnits)
        return false;
    // Lengths from 32767 to 65533 bytes may still fit when double-byte characters shrink to one
    // unit each, so they are measured. The count leaves out the NUL, hence the strict comparison.
    int units = MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
    return static_cast<size_t>(units) < kMaxPathUnits;
}

ExtractTarget::ExtractTarget(Reporter &reporter, const ExtractOptions &options, Outcome &outcome)
    : m_reporter(reporter), m_options(options), m_outcome(outcome)
{
}

// Turns an entry's name into a full path under the target folder. A refusal is reported and noted
// here, so callers just return.
bool ExtractTarget::resolve(const std::string &entry_name, std::string &full)
{
    std::string name = windows_file_chars(entry_name);
    // Paths are cut before the name is checked, so the check sees the name that will be used.
    if (m_options.junk_paths)
        name = last_component(name);
    std::string relative, reason;
    if (!extract_path::sanitize_entry_name(name, relative, &reason) ||
        !extract_path::join_under(m_options.target_dir, relative, full)) {
        m_reporter.status(msg(IDS_UNSAFE_NAME, reason_text(reason), entry_name));
        m_outcome.note(CY_WARNING);
        return false;
    }
    if (!path_fits(full)) {
        m_reporter.status(msg(IDS_PATH_TOO_LONG, entry_name));
        m_outcome.note(CY_WRITE_ERROR);
        // An over-long path is not left behind for the caller to use.
        full.clear();
        return false;
    }
    return true;
}

// Creates each folder that is followed by a backslash in `full`. The last component is taken for a
// file and left alone, unless `full` ends in a backslash. The target folder must not be empty, as
// its last character is read.
bool ExtractTarget::create_parents(const std::string &full)
{
    // Folders below the target only: the target itself is the caller's.
    const std::string &target = m_options.target_dir;
    // For target C:\out and C:\out\a\b.txt the scan starts at 7, and the first folder made is
    // C:\out\a.
    size_t start = target.size() + (target.back() == '\\' ? 0 : 1);  // where the relative part begins
    for (size_t i = start; i < full.size(); ++i) {
        if (full[i] != '\\')
            continue;
        std::string folder = full.substr(0, i);
        if (m_known_folders.count(folder))
            continue;
        if (!CreateDirectoryA(folder.c_str(), nullptr)) {
            // Creation also fails when the folder is already there, which is fine; a plain file of
            // that name is not.
            DWORD attrs = GetFileAttributesA(folder.c_str());
            if (attrs == INVALID_FILE_ATTRIBUTES || !(attrs & FILE_ATTRIBUTE_DIRECTORY)) {
                m_reporter.status(msg(IDS_CANNOT_MAKE_FOLDER, folder));
                m_outcome.note(CY_WRITE_ERROR);
                return false;
            }
        }
        m_known_folders.insert(folder);
    }
    return true;
}

// True means the existing file may be replaced. False covers both a skipped file and a stopped
// run; the two differ in what the outcome records.
bool ExtractTarget::decide_existing(const std::string &full, const EntryFacts &facts,
                                    const WIN32_FILE_ATTRIBUTE_DATA &existing)
{
    if (existing.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        m_reporter.status(msg(IDS_FOLDER_IN_THE_WAY, full));
        m_outcome.note(CY_WRITE_ERROR);
        return false;
    }
    uint64_t entry_time = filetime_ticks(facts.mtime);
    // An entry without a time cannot be compared, so it goes on to the overwrite question.
    if (m_options.newer_only && entry_time != 0) {
        // DOS times have two-second steps: within that the files count as equally old.
        const uint64_t slack = 2ull * 10000000ull;
        // An existing file of 12:00:00 is kept against an entry of 12:00:01 or 12:00:02, but not
        // against one of 12:00:03.
        if (filetime_ticks(existing.ftLastWriteTime) + slack >= entry_time) {
            m_reporter.status(msg(IDS_EXISTING_NOT_OLDER, full));
            return false;
        }
    }
    bool protected_file = (existing.dwFileAttributes & kProtected) != 0;
    // The overwrite option does not cover protected files: they are asked about until the user
    // answers "all" for a protected one.
    bool ask = protected_file ? !m_all_replace : !(m_options.overwrite || m_all_overwrite);
    if (ask) {
        FileFacts old_facts, new_facts;
        old_facts.dos_datetime = filetime_to_dos(existing.ftLastWriteTime);
        old_facts.attributes = existing.dwFileAttributes;
        old_facts.size = (static_cast<uint64_t>(existing.nFileSizeHigh) << 32) | existing.nFileSizeLow;
        // A file on disk has no packed size, so its plain size stands in.
        old_facts.packed = old_facts.size;
        new_facts.dos_datetime = facts.dos_datetime;
        new_facts.attributes = facts.attributes ? facts.attributes : FILE_ATTRIBUTE_ARCHIVE;
        new_facts.size = facts.size;
        new_facts.packed = facts.packed;
        switch (m_reporter.ask_overwrite(full, protected_file, old_facts, new_facts)) {
        case Answer::yes:
            break;
        case Answer::all:
            (protected_file ? m_all_replace : m_all_overwrite) = true;
            break;
        case Answer::no:
            return false;
        case Answer::abort:
            m_outcome.set_fatal(CY_STOPPED);
            return false;
        }
    }
    return true;
}

// Opens a temporary file beside the old one for the new data. The old file keeps its content until
// finish_file() moves the new one over it, so a failed entry does not cost the user the old file.
bool ExtractTarget::open_replacement(const std::string &full, DWORD old_attributes, OutFile &out)
{
    // The old file must be one this run may replace (not open elsewhere, not denied): asking
    // now keeps the in-use question where it was, before the entry is decoded.
    if (old_attributes & kProtected)
        SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
    // Share mode 0 makes the open fail if someone else has the file open, and OPEN_EXISTING does
    // not truncate it.
    HANDLE probe = CreateFileA(full.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD error = probe == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    if (probe != INVALID_HANDLE_VALUE)
        CloseHandle(probe);
    // The error code was saved above, before this call could change it. The old file stays in use
    // until the move, so it gets its attributes back.
    if (old_attributes & kProtected)
        SetFileAttributesA(full.c_str(), old_attributes);
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) {
        note_in_use(full);
        return false;
    }
    std::string folder = full.substr(0, full.find_last_of('\\')), temp;
    // The temporary name can be longer than the file's own, so a path that passed resolve() may
    // still have no room for it.
    if (error == 0 && !path_fits(folder + "\\cy000000.tmp"))
        error = ERROR_FILENAME_EXCED_RANGE;
    // The same folder means the same volume, which the final move needs: it is not allowed to
    // copy.
    if (error == 0 && !create_temp(out, folder, temp))
        error = out.last_error();
    if (error != 0) {
        note_error(error, full);
        return false;
    }
    // finish_file() recognises a replacement by these members. There is one set of them, so a
    // replacement must be finished before the next is opened.
    m_replacing = full;
    m_temp = temp;
    m_old_attributes = old_attributes;
    return true;
}

bool ExtractTarget::put_replacement_in_place(const std::string &path)
{
    if (m_old_attributes & kProtected)
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    // The attributes are lifted first because a read-only file cannot be replaced. If the move
    // fails they are put back, and finish_file() deletes the temporary file.
    if (MoveFileExA(m_temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING))
        return true;
    DWORD error = GetLastError();
    if (m_old_attributes & kProtected)
        SetFileAttributesA(path.c_str(), m_old_attributes);
    note_error(error, path);
    return false;
}

// On true, `out` is open for writing, on the new file itself or on a temporary one, and the caller
// must hand it to finish_file() with the same path. On false the reason has been dealt with here.
bool ExtractTarget::open_file(const std::string &entry_name, const EntryFacts &facts, OutFile &out, std::string &path)
{
    if (!resolve(entry_name, path))
        return false;
    if (!create_parents(path))
        return false;
    // Most files are new: creating them outright spares a look-up per file (each costs a
    // folder scan under a case-insensitive file system layer).
    if (out.create(path, true))
        return true;
    DWORD error = out.last_error();
    // Access denied is included because a folder or a protected file of that name can answer so.
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS || error == ERROR_ACCESS_DENIED) {
        WIN32_FILE_ATTRIBUTE_DATA existing;
        if (GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &existing)) {
            if (!decide_existing(path, facts, existing))
                return false;
            return open_replacement(path, existing.dwFileAttributes, out);
        }
        // No existing file could be looked up, perhaps because it has gone since, so creation is
        // tried once more without the new-file condition.
        if (out.create(path))
            return true;
        error = out.last_error();
    }
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) {
        note_in_use(path);
        return false;
    }
    note_write_failure(out, path);
    return false;
}

void ExtractTarget::note_in_use(const std::string &path)
{
    // The program's answer decides: true skips this file with a warning, false ends the run.
    if (m_reporter.file_in_use(path))
        m_outcome.note(CY_WARNING);
    else
        m_outcome.set_fatal(CY_STOPPED);
}

void ExtractTarget::note_write_failure(const OutFile &out, const std::string &path)
{
    note_error(out.last_error(), path);
}

void ExtractTarget::note_error(DWORD error, const std::string &path)
{
    if (is_disk_full(error)) {
        m_reporter.status(msg(IDS_DISK_FULL_WRITING, path));
        // A full disk is fatal, as later files would meet it too; other write errors are noted
        // against this file.
        m_outcome.set_fatal(CY_WRITE_ERROR);
    } else {
        m_reporter.status(msg(IDS_WRITE_ERROR, error, path));
        m_outcome.note(CY_WRITE_ERROR);
    }
}

// Ends what open_file() began; `ok` tells whether the data was written in full. The order is
// close, move into place, then attributes, since an open file could not be moved.
bool ExtractTarget::finish_file(OutFile &out, const std::string &path, const EntryFacts &facts, bool ok)
{
    if (ok && !out.close(&facts.mtime)) {
        note_write_failure(out, path);
        ok = false;
    }
    bool replacing = !m_temp.empty() && path == m_replacing;
    // What a failure deletes: the temporary file when replacing, so the old file survives,
    // otherwise the incomplete new one.
    std::string written = replacing ? m_temp : path;
    if (ok && replacing && !put_replacement_in_place(path))
        ok = false;
    if (replacing) {
        m_temp.clear();
        m_replacing.clear();
    }
    if (!ok) {
        // Closed before the deletion, which an open handle could block.
        out.close();
        DeleteFileA(written.c_str());
        return false;
    }
    if (facts.attributes & kProtected) {
        DWORD attrs = GetFileAttributesA(path.c_str());
        // Set last, because read-only would hinder the steps above. FILE_ATTRIBUTE_NORMAL is valid
        // only on its own, so it is removed before others are added.
        if (attrs != INVALID_FILE_ATTRIBUTES)
            SetFileAttributesA(path.c_str(), (attrs & ~FILE_ATTRIBUTE_NORMAL) | (facts.attributes & kProtected));
    }
    return true;
}

void ExtractTarget::make_folder(const std::string &entry_name, const EntryFacts &facts)
{
    if (m_options.junk_paths)
        return;
    std::string full;
    if (!resolve(entry_name, full))
        return;
    // The added backslash makes create_parents() create the folder itself as well.
    if (!create_parents(full + "\\"))
        return;
    // The time is kept for later, because each file created in the folder would change it again.
    if (filetime_ticks(facts.mtime) != 0)
        m_folder_times.emplace_back(full, facts.mtime);
}

// To be called after the last file is written, or the folder times would be overwritten.
void ExtractTarget::finish_folders()
{
    // Deepest folders first would not matter: setting a folder's time does not touch its parent's.
    for (const auto &folder : m_folder_times) {
        // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFile open a folder. One that cannot be
        // opened keeps its present time, without a message.
        HANDLE h = CreateFileA(folder.first.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            SetFileTime(h, nullptr, nullptr, &folder.second);
            CloseHandle(h);
        }
    }
    m_folder_times.clear();
}

}  // namespace cy32
