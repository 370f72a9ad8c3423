/* Tracked files: copies of entries handed to other programs. When the user comes back, a copy
 * that changed is offered back to the archive and an unchanged one is deleted.
 *
 * The update stages the file at its full stored path in a fresh temporary folder and freshens
 * the archive from that folder, so that an entry in a subfolder is really replaced; then the
 * entry's size and CRC are read back. Unless they match the file, the record and the file stay
 * (1432): an edit is never deleted while the archive does not hold it. */
#include "viewer.h"

#include <cstring>
#include <list>
#include <string>

#include "archiver/core/coffer.h"
#include "archiver/core/common/common.h"
#include "archiver/core/paths/paths.h"

constexpr UINT kStringChangedDelete = 321;
constexpr UINT kStringChangedUpdate = 322;
constexpr UINT kStringInUse = 626;
constexpr UINT kStringWithoutFolder = 457;
constexpr UINT kStringNotUpdated = 1432;
constexpr UINT kStringNotFound = 652;
constexpr UINT kStringCannotDelete = 459;
// view_check_changed_files takes all waiting copies of this message out of the queue before it
// starts, so several requests end in one check.
constexpr UINT WM_COFFER_CHECK_VIEWED = WM_USER + 305;
static const char kChainProperty[] = "ViewChain";

namespace {
// One copy handed out. A closed record is skipped everywhere but stays in the list until tracking
// stops. An empty stored_name means that the last part of the path serves as the entry's name.
struct tracked_file {
    FILETIME written;        /* the file's date when handed out (or last updated) */
    bool closed;
    bool without_folder;
    std::string path;
    std::string stored_name;
};
}

// Records enter through view_track_file, are marked closed by the checks or by view_untrack_file,
// and are erased only by view_stop_tracking. Because nothing else erases and a std::list keeps its
// elements in place, a record added while a prompt is open does not upset a running check.
static std::list<tracked_file> s_tracked;   /* newest first */
// Set while view_check_changed_files runs. Its prompts dispatch messages, and one of these could
// start a second check over the same records.
static bool s_checking;

viewer_archive_ops g_viewer_ops;

// Gives each operation a default that does nothing or reports failure. With can_update false, a
// changed copy goes straight to the delete question.
void viewer_reset_ops(void)
{
    g_viewer_ops.can_update = [] { return false; };
    g_viewer_ops.freshen_from_folder = [](const char *, const char *) { return false; };
    g_viewer_ops.entry_facts = [](const char *, uint64_t *, uint32_t *) { return false; };
    g_viewer_ops.archive_changed = [] {};
    g_viewer_ops.extract_entry = [](HWND, int, const char *) { return false; };
}

static bool file_write_time(const char *path, FILETIME *out)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data))
        return false;
    *out = data.ftLastWriteTime;
    return true;
}

// The CRC-32 used by ZIP, over the whole file; an empty file gives size 0 and CRC 0. Both results
// are also written when reading breaks off, so they count only if the function returns true.
bool file_crc32(const char *path, uint64_t *size, uint32_t *crc)
{
    static uint32_t table[256];
    // Entry 1 tells whether the table is built, as it is not zero afterwards; entry 0 is zero even
    // in the finished table and could not serve.
    if (!table[1]) {
        for (uint32_t i = 0; i < 256; i++) {
            uint32_t c = i;
            for (int k = 0; k < 8; k++)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
    }
    // Sharing for reading and writing lets the file be opened while the other program still has it
    // open for writing.
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    uint32_t c = 0xFFFFFFFFu;
    uint64_t total = 0;
    unsigned char buffer[65536];
    DWORD got = 0;
    bool ok = true;
    // At the end of the file ReadFile succeeds with 0 bytes and ok stays true; a read error leaves
    // ok false. Both end the loop.
    while ((ok = ReadFile(h, buffer, sizeof buffer, &got, nullptr) != 0) && got > 0) {
        for (DWORD i = 0; i < got; i++)
            c = table[(c ^ buffer[i]) & 0xFF] ^ (c >> 8);
        total += got;
    }
    CloseHandle(h);
    *size = total;
    *crc = c ^ 0xFFFFFFFFu;
    return ok;
}

bool view_track_file(const char *path, bool without_folder, const char *stored_name)
{
    FILETIME written;
    // The date is read before anything else changes, so a missing file leaves an earlier record as
    // it was.
    if (!file_write_time(path, &written)) {
        message_box_printf(0, g_coffer.main_window, MB_ICONEXCLAMATION, load_res_string(kStringNotFound), path);
        return false;
    }
    // Closes an earlier record of the same path, which leaves one open record for each file. It
    // must come before the insertion, or it would close the new record too.
    view_untrack_file(path);
    s_tracked.push_front({written, false, without_folder, path, stored_name ? stored_name : ""});
    view_update_chain_property();
    return true;
}

void view_untrack_file(const char *path)
{
    for (tracked_file &t : s_tracked)
        if (lstrcmpiA(t.path.c_str(), path) == 0)
            t.closed = true;
}

bool view_is_tracked(const char *path)
{
    for (const tracked_file &t : s_tracked)
        if (!t.closed && lstrcmpiA(t.path.c_str(), path) == 0)
            return true;
    return false;
}

int view_tracked_count(void)
{
    int n = 0;
    for (const tracked_file &t : s_tracked)
        n += !t.closed;
    return n;
}

void view_update_chain_property(void)
{
    // 2 stands for at least one open record, 1 for none.
    if (g_coffer.main_window)
        SetPropA(g_coffer.main_window, kChainProperty, reinterpret_cast<HANDLE>(view_tracked_count() ? 2 : 1));
}

/* Another program holds the file without sharing it. */
static bool file_in_exclusive_use(const char *path)
{
    // Share mode 0 asks for sole access, so it collides with a handle another program has open for
    // reading or writing. Other failures, such as a missing or read-only file, do not count as
    // use.
    HANDLE h = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_SHARING_VIOLATION || GetLastError() == ERROR_LOCK_VIOLATION;
    CloseHandle(h);
    return false;
}

/* A stored name that stays inside the staging folder: relative, no drive, no "..". */
static bool stored_name_is_safe(const std::string &name)
{
    if (name.empty() || name[0] == '/' || name[0] == '\\' || name.find(':') != std::string::npos)
        return false;
    size_t start = 0;
    // Goes through the name part by part. "docs/b.txt" gives 0-4 and 5-10, then start is 11 and
    // the loop ends. The <= is needed for "docs/": start equals the size 5, the last part is empty
    // and the name is refused, as is "a//b".
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0 || end == start)
            return false;
        start = end + 1;
    }
    return true;
}

/* Copies the file to folder + stored path, making the folders on the way. */
static bool stage_file(const char *file, const char *folder, const std::string &stored_name)
{
    std::string target = std::string(folder) + "\\";
    for (char ch : stored_name) {
        if (ch == '/' || ch == '\\') {
            // The target so far is the folder to make: for "docs/b.txt" it ends in "\docs" here
            // and in "\docs\b.txt" after the loop. The result is ignored because the folder may
            // exist already; a real failure shows up in the copy.
            CreateDirectoryA(target.c_str(), nullptr);
            target += '\\';
        } else {
            target += ch;
        }
    }
    // The ANSI file functions take paths below MAX_PATH characters, terminating zero included, so
    // a longer target is refused before copying.
    return target.size() < MAX_PATH && CopyFileA(file, target.c_str(), FALSE);
}

/* Freshens the archive with the file under its stored path; true when the archive then holds
 * exactly the file. */
static bool update_archive_with(const tracked_file &t)
{
    const std::string stored = t.stored_name.empty() ? std::string(strrchr(t.path.c_str(), '\\')
                                                                        ? strrchr(t.path.c_str(), '\\') + 1
                                                                        : t.path.c_str())
                                                     : t.stored_name;
    uint64_t size = 0, entry_size = 0;
    uint32_t crc = 0, entry_crc = 0;
    // Size and CRC are taken before the file is staged: if it changes between the two steps, the
    // entry will not match them and the update counts as failed.
    if (!stored_name_is_safe(stored) || !file_crc32(t.path.c_str(), &size, &crc))
        return false;
    char folder[MAX_PATH];
    if (!create_temp_folder(folder))
        return false;
    bool ok = stage_file(t.path.c_str(), folder, stored) && g_viewer_ops.freshen_from_folder(folder, stored.c_str());
    // The staging folder is emptied and removed whether or not the update worked.
    delete_folder_contents(folder);
    remove_folder(folder);
    // Announced as soon as the freshening reports success and before the entry is read back, even
    // if the comparison then fails.
    if (ok)
        g_viewer_ops.archive_changed();
    return ok && g_viewer_ops.entry_facts(stored.c_str(), &entry_size, &entry_crc) && entry_size == size
           && entry_crc == crc;
}

enum offer_result { kOfferDone, kOfferCancelled };

/* The delete question (321): Yes deletes the file, No closes the record, Cancel stops. */
static offer_result ask_delete(tracked_file &t)
{
    const int answer = message_box_printf(0, g_coffer.main_window, MB_YESNOCANCEL | MB_DEFBUTTON2 | MB_ICONQUESTION,
                                          load_res_string(kStringChangedDelete), t.path.c_str());
    if (answer == IDCANCEL)
        return kOfferCancelled;
    // If the file cannot be deleted the record stays open, so a later check offers it again; the
    // caller goes on with the next file.
    if (answer == IDYES && !DeleteFileA(t.path.c_str())) {
        message_box_printf(0, g_coffer.main_window, MB_ICONEXCLAMATION, load_res_string(kStringCannotDelete),
                           t.path.c_str());
        return kOfferDone;
    }
    t.closed = true;
    return kOfferDone;
}

static offer_result offer_update(tracked_file &t)
{
    if (!g_viewer_ops.can_update())
        return ask_delete(t);
    const int answer = message_box_printf(0, g_coffer.main_window, MB_YESNOCANCEL | MB_ICONQUESTION,
                                          load_res_string(kStringChangedUpdate), t.path.c_str());
    if (answer == IDCANCEL)
        return kOfferCancelled;
    if (answer == IDNO)
        return ask_delete(t);
    // Tested after the answer, since the state may change while the question is open. Neither the
    // record nor its date is touched, so the change is offered again later.
    if (file_in_exclusive_use(t.path.c_str())) {
        message_box_printf(0, g_coffer.main_window, MB_ICONEXCLAMATION, load_res_string(kStringInUse),
                           t.path.c_str());
        return kOfferDone;
    }
    if (!update_archive_with(t)) {
        message_box_printf(0, g_coffer.main_window, MB_ICONEXCLAMATION, load_res_string(kStringNotUpdated),
                           t.path.c_str());
        return kOfferDone;
    }
    if (t.without_folder)
        message_box(0, g_coffer.main_window, load_res_string(kStringWithoutFolder), MB_ICONINFORMATION);
    // The archive now holds this state, so its date becomes the new reference: the same edit is
    // not offered twice, and a later one is still noticed.
    file_write_time(t.path.c_str(), &t.written);
    return kOfferDone;
}

/* A close or a drop waiting for the main window comes first. */
static bool window_has_closing_work(void)
{
    MSG msg;
    HWND w = g_coffer.main_window;
    if (!w)
        return false;
    // PM_NOREMOVE leaves the message in the queue for the main window to handle.
    return PeekMessageA(&msg, w, WM_CLOSE, WM_CLOSE, PM_NOREMOVE)
           || PeekMessageA(&msg, w, WM_DROPFILES, WM_DROPFILES, PM_NOREMOVE);
}

/**********************************************************************
 * view_check_changed_files
 */
bool view_check_changed_files(bool ask, const char *path)
{
    // True only says that the user did not cancel; here nothing has been checked.
    if (s_checking || window_has_closing_work())
        return true;
    s_checking = true;
    MSG msg;
    if (g_coffer.main_window)
        while (PeekMessageA(&msg, g_coffer.main_window, WM_COFFER_CHECK_VIEWED, WM_COFFER_CHECK_VIEWED, PM_REMOVE)) {
        }
    bool cancelled = false;
    for (tracked_file &t : s_tracked) {
        if (t.closed || (path && lstrcmpiA(t.path.c_str(), path) != 0))
            continue;
        FILETIME now;
        if (!file_write_time(t.path.c_str(), &now)) {
            t.closed = true;   /* the user deleted it */
            continue;
        }
        // A date that differs in either direction counts as a change, so a file replaced by an
        // older one is noticed too.
        const bool changed = CompareFileTime(&now, &t.written) != 0;
        // With ask or a path the copies are to be settled now, and an unchanged one is deleted
        // without a question. Otherwise only changed files that no other program holds are
        // offered, and an unchanged copy stays tracked, since its program may still need it.
        if (path || ask) {
            if (changed) {
                if (offer_update(t) == kOfferCancelled) {
                    cancelled = true;
                    break;
                }
            } else if (DeleteFileA(t.path.c_str())) {
                t.closed = true;
            } else {
                message_box_printf(0, g_coffer.main_window, MB_ICONEXCLAMATION, load_res_string(kStringCannotDelete),
                                   t.path.c_str());
                if (ask)
                    break;
            }
        } else if (changed && !file_in_exclusive_use(t.path.c_str())) {
            if (offer_update(t) == kOfferCancelled) {
                cancelled = true;
                break;
            }
        }
    }
    // The loop is left by break and not by return, so this line is reached after a cancel too;
    // otherwise later checks would do nothing.
    s_checking = false;
    view_update_chain_property();
    return !cancelled;
}

/* Both folders without a trailing separator, compared without case. */
static bool same_folder(const char *a, const char *b)
{
    std::string x = a, y = b;
    // Only separators at the end are dropped: "C:\TEMP\" equals "c:\temp", but a slash inside a
    // path does not equal a backslash.
    while (!x.empty() && (x.back() == '\\' || x.back() == '/'))
        x.pop_back();
    while (!y.empty() && (y.back() == '\\' || y.back() == '/'))
        y.pop_back();
    return lstrcmpiA(x.c_str(), y.c_str()) == 0;
}

bool view_check_if_temp_destination(const char *destination)
{
    // Without a temporary folder set, or with another destination, there is nothing to settle.
    // Otherwise the tracked copies are dealt with first, and false means the user cancelled.
    if (!g_coffer.temp_prefix[0] || !same_folder(destination, g_coffer.temp_prefix))
        return true;
    return view_check_changed_files(true, nullptr);
}

bool view_delete_temp_file(const char *path)
{
    // A file that is already gone counts as deleted.
    if (DeleteFileA(path) || GetLastError() == ERROR_FILE_NOT_FOUND)
        return true;
    message_box_printf(0, g_coffer.main_window, MB_ICONEXCLAMATION, load_res_string(kStringCannotDelete), path);
    return false;
}

bool view_stop_tracking(bool ask)
{
    // A cancel keeps all records. Otherwise the list is emptied, and copies still on disk are no
    // longer watched.
    if (!view_check_changed_files(ask, nullptr))
        return false;
    s_tracked.clear();
    view_update_chain_property();
    return true;
}

