/* The encoded-file front end: listing an encoded file as the archive's rows, decoding chosen
 * rows into a folder, and the codec's message and busy callbacks. Every operation initialises
 * the codec, loads the open file afresh and cleans the codec up before it returns.
 *
 * A batch may hold thousands of small items, all decoded into one folder: what is asked of the
 * file system per item is kept to the decode itself. The folder's path is made once, the names
 * already in it are read once (under Wine a look-up of a name that is not there reads the whole
 * folder, so one listing answers every item's "does it exist?"), and the status text is drawn
 * at a pace the eye follows.
 *
 * The listing's scan of the file is kept for the extract that follows, while the file stays as
 * it was (same size and time) and the scan gave no warning: that extract decodes straight from
 * the kept item list, so the file is read twice (list, decode) instead of three times. */
#include "mc_frontend.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

#include "archiver/core/bars/status_bar.h"
#include "archiver/core/coffer.h"
#include "archiver/core/common/common.h"
#include "archiver/core/datetime/datetime.h"
#include "archiver/core/hooks/ops_hooks.h"
#include "archiver/core/list/list_view.h"
#include "archiver/ops/ops.h"
#include "common/extract_path.h"
#include "resource_ids.h"

namespace {

bool g_listing;        /* every codec message goes to the log */
bool g_error_shown;    /* the message callback showed an error box */
bool g_yes_to_all;     /* replace without asking, for one extract */
bool g_cancelled;      /* the busy callback or a question cancelled */

UpdatePacer g_status_pacer(150);   /* per-item status texts: one drawing each 150 ms at most */
std::string g_waiting_status;      /* the latest per-item text not drawn yet */

/* Case-insensitive order, as the file system compares names. */
struct name_less {
    bool operator()(const std::string &a, const std::string &b) const { return _stricmp(a.c_str(), b.c_str()) < 0; }
};

/* The names of the target folder, read once per extract and kept up to date with what the
 * extract writes. */
struct folder_names {
    bool loaded = false;
    std::set<std::string, name_less> names;
};
folder_names g_target_names;

int g_loud_messages;   /* codec messages above a note (each showed a box) */

/* The codec's state left by a clean listing, for the next extract of the same file. */
struct kept_scan {
    bool valid = false;
    std::string path;
    WIN32_FILE_ATTRIBUTE_DATA facts = {};
};
kept_scan g_kept;

bool same_file_facts(const WIN32_FILE_ATTRIBUTE_DATA &a, const WIN32_FILE_ATTRIBUTE_DATA &b)
{
    return a.nFileSizeHigh == b.nFileSizeHigh && a.nFileSizeLow == b.nFileSizeLow &&
           CompareFileTime(&a.ftLastWriteTime, &b.ftLastWriteTime) == 0;
}

void uu_forget_scan_here(void)
{
    if (g_kept.valid) {
        g_kept.valid = false;
        UUCleanUp();
    }
}

/* Whether the kept scan is the file's as it is now; a kept scan of another file or of an
 * earlier state is dropped. */
bool take_kept_scan(const char *path)
{
    if (!g_kept.valid)
        return false;
    WIN32_FILE_ATTRIBUTE_DATA now;
    bool same = !lstrcmpiA(g_kept.path.c_str(), path) && GetFileAttributesExA(path, GetFileExInfoStandard, &now) &&
                same_file_facts(now, g_kept.facts);
    g_kept.valid = false;
    if (!same)
        UUCleanUp();
    return same;
}

void set_status(const char *text)
{
    g_waiting_status.clear();
    if (g_coffer.hooks.set_status_text)
        g_coffer.hooks.set_status_text(text);
}

/* An item's text: drawn when its turn has come, else kept for the next turn or the end. */
void set_status_paced(const char *text)
{
    if (g_status_pacer.due(GetTickCount()))
        set_status(text);
    else
        g_waiting_status = text;
}

void show_waiting_status(void)
{
    if (!g_waiting_status.empty())
        set_status(std::string(g_waiting_status).c_str());
}

/* Whether a file of that name is in the folder (the name has no folder part). */
bool target_exists(const char *folder, const std::string &name)
{
    if (!g_target_names.loaded) {
        g_target_names.loaded = true;
        std::string pattern = folder;
        if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != '/')
            pattern += '\\';
        pattern += '*';
        WIN32_FIND_DATAA fd;
        HANDLE find = FindFirstFileA(pattern.c_str(), &fd);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                g_target_names.names.insert(fd.cFileName);
            } while (FindNextFileA(find, &fd));
            FindClose(find);
        }
    }
    return g_target_names.names.count(name) != 0;
}

void meter_start(void)
{
    g_status.meter.begin(0, 100);
    g_status.meter.set_position(0);
    set_status(load_res_string(777));
}

void meter_end(void)
{
    g_status.meter.set_position(100);
    g_status.meter.set_visible(false);
}

void uu_forget_scan_here(void);

void codec_start(void)
{
    uu_forget_scan_here();
    UUInitialize();
    UUSetMsgCallback(nullptr, uu_message_callback);
    UUSetBusyCallback(nullptr, uu_busy_handler, 100);
    UUSetOption(UUOPT_USETEXT, 1, nullptr);
}

const char *codec_error_text(int code)
{
    if (code == UURET_IOERR) {
        int err = 0;
        UUGetOption(UUOPT_ERRNO, &err, nullptr, 0);
        return strerror(err);
    }
    return UUErrorText(code);
}

/* Loads the open file; a failure is logged and asked about (781): false when the user stops. */
bool load_encoded_file(const char *path)
{
    int rc = UULoadFile(path, nullptr, 0);
    if (rc == UURET_OK)
        return true;
    if (rc == UURET_CANCEL) {
        g_cancelled = true;
        return false;
    }
    char text[MAX_PATH + 600];
    snprintf(text, sizeof text, load_res_string(781), path, codec_error_text(rc));
    output_log_add_line(text);
    return message_box(0, g_coffer.main_window, text, MB_OKCANCEL) == IDOK;
}

/* Joined message/partial pieces whose inner message is multipart (the codec keeps them as text,
 * header included): each is decoded into a temporary file that is loaded as a message of its
 * own, so that its files become items; the joined text itself is no row. The temporary files
 * are deleted by UUCleanUp. */
std::vector<const UUFileItem *> unwrap_joined_messages(void)
{
    std::vector<const UUFileItem *> joined;
    std::vector<UUFileItem *> candidates;
    for (int i = 0;; i++) {
        UUFileItem *item = UUGetFileListItem(i);
        if (!item)
            break;
        if ((item->state & UUFILE_OK) && item->encoding == PT_ENCODED && !item->parts.empty() &&
            (item->parts[0]->flags & UUPART_PARTIAL) && !_strnicmp(item->parts[0]->mimetype.c_str(), "multipart", 9))
            candidates.push_back(item);
    }
    for (UUFileItem *item : candidates) {
        char folder[MAX_PATH], temp[MAX_PATH];
        DWORD n = GetTempPathA(sizeof folder, folder);
        if (n == 0 || n >= sizeof folder || !GetTempFileNameA(folder, "cmj", 0, temp))
            continue;
        UUSetOption(UUOPT_OVERWRITE, 1, nullptr);
        int rc = UUDecodeFile(item, temp);
        UUSetOption(UUOPT_OVERWRITE, 0, nullptr);
        if (rc != UURET_OK || g_cancelled) {
            DeleteFileA(temp);
            continue;
        }
        joined.push_back(item);
        UULoadFile(temp, nullptr, 1);
    }
    return joined;
}

bool is_joined(const UUFileItem *item, const std::vector<const UUFileItem *> &joined)
{
    for (const UUFileItem *j : joined)
        if (j == item)
            return true;
    return false;
}

/* A decode that failed on damaged data (a garbled line inside it) or data that ends early: the
 * failure stands unless the user asks for what could be decoded. Yes decodes the item again in
 * the codec's desperate mode, which writes the file and warns that it may be corrupt. */
int salvage_damaged(UUFileItem *item, const std::string &name, const std::string &target, int rc)
{
    if (g_cancelled)
        return rc;
    char text[MAX_PATH + 600];
    snprintf(text, sizeof text, load_res_string(IDS_UU_SALVAGE), name.c_str());
    if (message_box(0, g_coffer.main_window, text, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return rc;
    UUSetOption(UUOPT_DESPERATE, 1, nullptr);
    rc = UUDecodeFile(item, target.c_str());
    UUSetOption(UUOPT_DESPERATE, 0, nullptr);
    return rc;
}

/* The row name of an item: its file name with '/' turned '\', last component only. */
std::string row_name(const UUFileItem &item)
{
    std::string name = item.filename;
    for (char &c : name)
        if (c == '/')
            c = '\\';
    size_t sep = name.rfind('\\');
    return sep == std::string::npos ? name : name.substr(sep + 1);
}

const char *state_text(int state)
{
    if (state & UUFILE_NODATA)
        return "no data";
    if (state & UUFILE_NOBEGIN)
        return "No Begin found";
    if (state & UUFILE_MISPART)
        return "Missing Part(s)";
    if (state & UUFILE_NOEND)
        return "No End found";
    return "Unknown State";
}

}  // namespace

void uu_forget_scan(void)
{
    uu_forget_scan_here();
}

const char *uu_encoding_name(int code)
{
    switch (code) {
    case UU_ENCODED: return "UUencoded";
    case B64ENCODED: return "Base64 encoded (MIME)";
    case XX_ENCODED: return "XXencoded";
    case BH_ENCODED: return "BinHex";
    case PT_ENCODED: return "Plain-Text encoded (MIME)";
    case QP_ENCODED: return "Quoted-Printable (MIME)";
    default: return "unknown encoding";
    }
}

/**********************************************************************
 * uu_meter_percent
 *
 * Scanning shows the record's percent; decoding and encoding spread it over the parts.
 */
int uu_meter_percent(const UUProgress &p)
{
    switch (p.action) {
    case UUACT_SCANNING:
        return p.percent;
    case UUACT_DECODING:
    case UUACT_ENCODING:
        if (p.numparts <= 0)
            return -1;
        return (p.partno * 100 + p.percent - 100) / p.numparts;
    default:
        return -1;
    }
}

int uu_busy_handler(void *, UUProgress *progress)
{
    if (pump_messages_during_operation(g_coffer.main_window, 0) || g_stop_requested) {
        g_stop_requested = false;
        g_cancelled = true;
        return 1;
    }
    int percent = progress ? uu_meter_percent(*progress) : -1;
    if (percent >= 0) {
        g_status.meter.set_visible(true);
        g_status.meter.set_position(uint64_t(percent > 100 ? 100 : percent));
    }
    return 0;
}

/* Messages are kept to 255 characters (a longer one is cut). */
void uu_message_callback(void *, const char *text, int level)
{
    char copy[256];
    lstrcpynA(copy, text ? text : "", sizeof copy);
    if (g_listing || level > UUMSG_WARNING)
        output_log_add_line(copy);
    if (level > UUMSG_NOTE) {
        g_loud_messages++;
        g_error_shown = true;
        error_box(216, g_coffer.main_window, copy);
    }
}

/**********************************************************************
 * uu_list_file
 */
bool uu_list_file(const char *path)
{
    g_listing = true;
    g_cancelled = false;
    g_list.clear();
    bool problem = false, added = false, ok = true;
    FileInfo info;
    if (!get_file_info(path, &info, 1)) {
        ok = false;
    } else {
        output_log_clear();
        codec_start();
        UUSetOption(UUOPT_ENCEXT, 0, nullptr);
        meter_start();
        g_loud_messages = 0;
        WIN32_FILE_ATTRIBUTE_DATA facts;
        bool facts_known = GetFileAttributesExA(path, GetFileExInfoStandard, &facts) != 0;
        if (load_encoded_file(path)) {
            const std::vector<const UUFileItem *> joined = unwrap_joined_messages();
            /* A joined message left temporary files (deleted by UUCleanUp): not kept. */
            bool keep = facts_known && joined.empty() && !g_cancelled;
            for (int i = 0;; i++) {
                UUFileItem *item = UUGetFileListItem(i);
                if (!item)
                    break;
                if (is_joined(item, joined))
                    continue;
                if ((item->state & UUFILE_OK) && !item->filename.empty()) {
                    std::string name = row_name(*item);
                    if (g_list.add_entry(name.c_str(), false, info.last_write, kUnknownSize, kUnknownSize, 0, 128))
                        added = true;
                    continue;
                }
                std::string line;
                if (!item->filename.empty())
                    line += item->filename + " ";
                if (!item->subname.empty())
                    line += item->subname + " ";
                line += " - ";
                line += state_text(item->state);
                output_log_add_line(line.c_str());
                problem = true;
            }
            if (keep && added && g_loud_messages == 0) {
                g_kept.valid = true;
                g_kept.path = path;
                g_kept.facts = facts;
            }
        } else {
            ok = false;
        }
        if (!g_kept.valid)
            UUCleanUp();
        meter_end();
    }
    if (problem || (output_log_has_lines() && !added)) {
        if (message_box(111, g_coffer.main_window, load_res_string(450), MB_YESNO | MB_ICONINFORMATION) == IDYES)
            g_ops.view_last_output(g_coffer.main_window);
    }
    g_listing = false;
    if (ok && added)
        return true;
    message_box(0, g_coffer.main_window, load_res_string(502), MB_ICONEXCLAMATION);
    return false;
}

/**********************************************************************
 * ensure_folders_of_path
 *
 * Walks the folders of the path from its root (after "X:\" or "\\server\share\").
 */
bool ensure_folders_of_path(const char *path)
{
    std::string p = path;
    size_t pos = 0;
    if (p.size() >= 2 && p[1] == ':') {
        pos = 2;
    } else if (p.compare(0, 2, "\\\\") == 0) {
        size_t server = p.find('\\', 2);
        size_t share = server == std::string::npos ? server : p.find('\\', server + 1);
        if (share == std::string::npos)
            return true;
        pos = share;
    }
    while (pos < p.size() && (p[pos] == '\\' || p[pos] == '/'))
        pos++;
    for (;;) {
        size_t sep = p.find_first_of("\\/", pos);
        if (sep == std::string::npos)
            return true;
        std::string folder = p.substr(0, sep);
        DWORD attrs = GetFileAttributesA(folder.c_str());
        if (attrs != INVALID_FILE_ATTRIBUTES && !(attrs & FILE_ATTRIBUTE_DIRECTORY)) {
            message_box_printf(0, g_coffer.main_window, MB_ICONSTOP, load_res_string(473), folder.c_str());
            return false;
        }
        if (attrs == INVALID_FILE_ATTRIBUTES && !CreateDirectoryA(folder.c_str(), nullptr)) {
            message_box_printf(0, g_coffer.main_window, MB_ICONEXCLAMATION, load_res_string(437), folder.c_str());
            return false;
        }
        pos = sep + 1;
    }
}

/* The replace question: 1 replace, 0 skip, -1 cancel. */
static int uu_confirm_replace(const char *folder, const std::string &name, const char *target, const FileInfo &source)
{
    if (g_yes_to_all || !target_exists(folder, name))
        return 1;
    show_waiting_status();
    uint32_t stamp = 0;
    DateTime date;
    date.assign(source.last_write);
    try {
        stamp = date.to_dos_stamp().stamp();
    } catch (...) {
    }
    switch (confirm_overwrite_dialog(g_coffer.main_window, target, false, g_list.entry_count() > 1, stamp,
                                     int64_t(source.size))) {
    case 1: return 1;
    case 2: g_yes_to_all = true; return 1;
    case 3: return 0;
    default: return -1;
    }
}

static bool name_chosen(const std::string &name, const std::vector<std::string> &names)
{
    if (names.empty())
        return true;
    for (const std::string &n : names)
        if (!_stricmp(n.c_str(), name.c_str()))
            return true;
    return false;
}

/**********************************************************************
 * uu_extract_entries
 *
 * Decodes the chosen items; each target is the folder joined with the item's name through the
 * extraction-name check. The library replaces a file only with option 7, set once the user has
 * allowed it. A decoding failure is shown once and ends the loop as an error.
 */
uu_result uu_extract_entries(const std::vector<std::string> &names, const char *folder, bool no_confirm)
{
    const char *path = g_ops.archive_path ? g_ops.archive_path() : nullptr;
    if (!path || !folder)
        return uu_error;
    FileInfo source = {};
    get_file_info(path, &source, 1);
    busy_begin();
    output_log_clear();
    g_error_shown = g_yes_to_all = g_cancelled = false;
    g_target_names = folder_names();
    g_status_pacer.restart();
    g_waiting_status.clear();
    std::string folders_made;   /* the targets' folder, once made */
    bool kept = take_kept_scan(path);
    if (!kept)
        codec_start();
    meter_start();
    output_log_printf(load_res_string(591), folder);
    uu_result result = uu_ok;
    if (!kept && !load_encoded_file(path)) {
        result = uu_cancelled;
    } else {
        const std::vector<const UUFileItem *> joined = kept ? std::vector<const UUFileItem *>() : unwrap_joined_messages();
        if (g_cancelled)
            result = uu_cancelled;
        for (int i = 0; result == uu_ok; i++) {
            UUFileItem *item = UUGetFileListItem(i);
            if (!item)
                break;
            if (!(item->state & UUFILE_OK) || item->filename.empty() || is_joined(item, joined))
                continue;
            std::string name = row_name(*item);
            if (!name_chosen(name, names))
                continue;
            /* The row name is the last component, but a stored name that climbs ("..\x") or a
             * last component the check would change ("C:x" to "x") is refused, not renamed. */
            std::string whole, relative, target;
            if (!extract_path::sanitize_entry_name(item->filename, whole) ||
                !extract_path::sanitize_entry_name(name, relative) || relative != name ||
                !extract_path::join_under(folder, relative, target)) {
                output_log_printf(load_res_string(IDS_UNSAFE_NAME_SKIPPED), name.c_str());
                continue;
            }
            std::string target_folder = target.substr(0, target.find_last_of("\\/") + 1);
            if (target_folder != folders_made) {
                if (!ensure_folders_of_path(target.c_str())) {
                    result = uu_cancelled;
                    break;
                }
                folders_made = target_folder;
            }
            int replace = no_confirm ? 1 : uu_confirm_replace(folder, relative, target.c_str(), source);
            if (replace < 0) {
                result = uu_cancelled;
                break;
            }
            if (replace == 0) {
                output_log_printf("%s %s", load_res_string(779), target.c_str());
                continue;
            }
            UUSetOption(UUOPT_OVERWRITE, 1, nullptr);
            output_log_printf("(%s %s)", name.c_str(), uu_encoding_name(item->encoding));
            char status[MAX_PATH + 100];
            snprintf(status, sizeof status, load_res_string(778), name.c_str());
            set_status_paced(status);
            int rc = UUDecodeFile(item, target.c_str());
            if (rc == UURET_OK)
                g_target_names.names.insert(relative);
            if (rc == UURET_ILLVAL || rc == UURET_NOEND) {
                show_waiting_status();
                rc = salvage_damaged(item, name, target, rc);
                if (rc == UURET_OK)
                    g_target_names.names.insert(relative);
            }
            UUSetOption(UUOPT_OVERWRITE, 0, nullptr);
            if (rc == UURET_CANCEL || g_cancelled) {
                result = uu_cancelled;
            } else if (rc != UURET_OK) {
                char text[MAX_PATH + 600];
                snprintf(text, sizeof text, load_res_string(780), name.c_str(), codec_error_text(rc));
                show_waiting_status();
                if (!g_error_shown)
                    error_box(216, g_coffer.main_window, text);
                output_log_add_line(text);
                result = uu_error;
            }
        }
    }
    UUCleanUp();
    show_waiting_status();
    meter_end();
    busy_end();
    refresh_status_summary(true);
    g_target_names = folder_names();
    return result;
}
