/* Extracting chosen entries of a cabinet: FDICopy through the helper with a notification that
 * opens each wanted file under the target (its name made safe first), answers the overwrite
 * question, sets times and attributes when FDI closes it, and asks for the next part of a
 * cabinet set. */
#include <cstring>

#include "archiver/core/coffer.h"
#include "archiver/core/common/common.h"
#include "cab_int.h"
#include "common/extract_path.h"

namespace {
struct extract_state {
    cab_unzip_request *request;
    std::string cabinet;   /* the current part's file name, for messages */
};
extract_state *s_extract;   /* one extraction at a time */

/* Folders of relative below target, created one by one; false after 473 or 437. */
bool make_folders_under(const std::string &target, const std::string &relative)
{
    for (size_t at = relative.find('\\'); at != std::string::npos; at = relative.find('\\', at + 1)) {
        std::string folder = target + "\\" + relative.substr(0, at);
        DWORD attributes = GetFileAttributesA(folder.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            continue;
        if (attributes != INVALID_FILE_ATTRIBUTES) {
            message_box_printf(0, g_coffer.main_window, MB_OK | MB_ICONSTOP, load_res_string(IDS_CAB_FOLDER_IS_FILE),
                               folder.c_str());
            return false;
        }
        if (!CreateDirectoryA(folder.c_str(), nullptr)) {
            message_box_printf(0, g_coffer.main_window, MB_OK | MB_ICONSTOP, load_res_string(IDS_CAB_FOLDER_FAILED),
                               folder.c_str());
            return false;
        }
    }
    return true;
}

bool wanted(const cab_unzip_request &r, const char *name)
{
    if (r.all)
        return true;
    for (const std::string &n : r.names)
        if (lstrcmpiA(n.c_str(), name) == 0)
            return true;
    return false;
}

/* The entry's path under the target, or empty when the name cannot be made safe (logged). */
std::string target_path(const cab_unzip_request &r, const char *name)
{
    std::string source = name;
    if (r.no_paths) {
        size_t cut = source.find_last_of("\\/");
        if (cut != std::string::npos)
            source.erase(0, cut + 1);
    }
    std::string relative, full;
    if (!extract_path::sanitize_entry_name(source, relative) || !extract_path::join_under(r.target, relative, full)) {
        cab_log(IDS_CAB_UNSAFE_NAME, name);
        return std::string();
    }
    return relative;
}

INT_PTR copy_file(PFDINOTIFICATION n)
{
    cab_unzip_request &r = *s_extract->request;
    if (g_cab_hooks.stop_requested()) {
        g_cab_stop_seen = true;
        return -1;
    }
    char name[MAX_PATH];
    cab_name_to_ansi(n->psz1 ? n->psz1 : "", n->attribs, name);
    if (!wanted(r, name))
        return 0;
    std::string relative = target_path(r, name);
    if (relative.empty())
        return 0;   /* skipped, never written outside the target */
    if (!make_folders_under(r.target, relative))
        return -1;
    std::string path = r.target + "\\" + relative;
    DWORD existing = GetFileAttributesA(path.c_str());
    if (existing != INVALID_FILE_ATTRIBUTES && !(existing & FILE_ATTRIBUTE_DIRECTORY)) {
        if (!r.overwrite_all) {
            bool special = (existing & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN)) != 0;
            int answer = g_cab_hooks.confirm_overwrite(path.c_str(), special, n->date, n->time, n->cb);
            if (answer == IDNO)
                return 0;
            if (answer == kCabYesToAll)
                r.overwrite_all = true;
            else if (answer != IDYES)
                return -1;
        }
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        char text[300] = "";
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, GetLastError(), 0, text,
                       sizeof text, nullptr);
        output_log_add_line(text);
        cab_log(IDS_CAB_EXTRACT_ERROR);
        return -1;
    }
    return reinterpret_cast<INT_PTR>(h);
}

INT_PTR close_file(PFDINOTIFICATION n)
{
    HANDLE h = reinterpret_cast<HANDLE>(n->hf);
    FILETIME local, utc;
    if (DosDateTimeToFileTime(n->date, n->time, &local) && LocalFileTimeToFileTime(&local, &utc))
        SetFileTime(h, &utc, nullptr, &utc);
    else
        cab_log(IDS_CAB_BAD_DATE);
    /* The path of the handle is needed for the attributes: FDI hands back the stored name. */
    cab_unzip_request &r = *s_extract->request;
    char name[MAX_PATH];
    cab_name_to_ansi(n->psz1 ? n->psz1 : "", n->attribs, name);
    std::string relative = target_path(r, name);
    if (!CloseHandle(h))
        cab_log(IDS_CAB_OPEN_FILE_ERROR);
    /* read-only, hidden, system and archive (0x37 without the folder bit, which a file cannot take) */
    const DWORD kept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
    DWORD attributes = FILE_ATTRIBUTE_ARCHIVE;
    if (g_cab_hooks.keep_attributes && (n->attribs & kept))
        attributes = n->attribs & kept;
    if (!relative.empty() && !SetFileAttributesA((r.target + "\\" + relative).c_str(), attributes))
        cab_log(IDS_CAB_OPEN_FILE_ERROR);
    return 1;
}

bool file_exists(const std::string &path)
{
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

INT_PTR next_cabinet(PFDINOTIFICATION n)
{
    const char *next = n->psz1 ? n->psz1 : "";
    switch (n->fdie) {
    case FDIERROR_UNKNOWN_CABINET_VERSION:
    case FDIERROR_RESERVE_MISMATCH:
    case FDIERROR_WRONG_CABINET:
        message_box_printf(0, g_coffer.main_window, MB_OK | MB_ICONSTOP, load_res_string(IDS_CAB_NOT_FILE_ID), n->psz3,
                           next, s_extract->cabinet.c_str(), (int)n->setID);
        return -1;
    case FDIERROR_CORRUPT_CABINET:
        message_box_printf(0, g_coffer.main_window, MB_OK | MB_ICONSTOP, load_res_string(IDS_CAB_CORRUPT), next);
        return -1;
    case FDIERROR_BAD_COMPR_TYPE:
        message_box_printf(0, g_coffer.main_window, MB_OK | MB_ICONSTOP, load_res_string(IDS_CAB_BAD_COMPRESSION), next);
        return -1;
    default:
        break;
    }
    cab_log(IDS_CAB_CONTINUED, n->psz2 ? n->psz2 : "", next, n->psz3);
    std::string path = std::string(n->psz3) + next;
    while (!file_exists(path)) {
        int answer = message_box_printf(0, g_coffer.main_window, MB_OKCANCEL | MB_ICONINFORMATION,
                                        load_res_string(IDS_CAB_INSERT_DISK), n->psz2 ? n->psz2 : "", next, n->psz3);
        if (answer != IDOK) {
            cab_log(IDS_CAB_USER_STOP);
            cab_log(IDS_CAB_MULTIPART_ERROR);
            return -1;
        }
        if (!file_exists(path))
            message_box_printf(0, g_coffer.main_window, MB_OK | MB_ICONSTOP, load_res_string(IDS_CAB_NOT_FOUND), path.c_str());
    }
    long offset = 0;
    if (!is_cabinet(path.c_str(), &offset)) {
        message_box_printf(0, g_coffer.main_window, MB_OK | MB_ICONSTOP, load_res_string(IDS_CAB_NOT_CAB_NAMED), path.c_str());
        cab_log(IDS_CAB_MULTIPART_ERROR);
        return -1;
    }
    s_extract->cabinet = next;
    return 0;
}

INT_PTR __cdecl extract_notify(FDINOTIFICATIONTYPE kind, PFDINOTIFICATION n)
{
    if (!s_extract)
        return -1;
    switch (kind) {
    case fdintCOPY_FILE:
        return copy_file(n);
    case fdintCLOSE_FILE_INFO:
        return close_file(n);
    case fdintNEXT_CABINET:
        return next_cabinet(n);
    default:
        return 0;
    }
}
}  // namespace

/**********************************************************************
 * extract_cabinet
 *
 * 0 success, 2 failure; every failure is in the output log.
 */
int extract_cabinet(cab_unzip_request &request)
{
    long offset = 0;
    if (!is_cabinet(request.archive.c_str(), &offset)) {
        cab_log(IDS_CAB_NOT_CAB_FILE);
        return 2;
    }
    std::string folder, name;
    cab_split_path(request.archive.c_str(), folder, name);
    g_cab_meter_total = request.total_size;
    g_cab_hooks.meter(0, request.total_size);
    g_cab_hooks.status(load_res_string(IDS_CAB_EXTRACTING));
    g_cab.set_offset(offset);
    g_cab.set_fname(request.archive.c_str());
    HFDI context = g_cab.make_hfdi();
    if (!context) {
        cab_log(IDS_CAB_FDI_ERROR);
        return 2;
    }
    extract_state state = {&request, name};
    g_cab_stop_seen = false;
    s_extract = &state;
    BOOL copied = g_cab.fdi_copy(context, &name[0], &folder[0], 0, extract_notify, nullptr, nullptr);
    s_extract = nullptr;
    int result = 0;
    if (!copied) {
        /* a stop asked for, by our notification or through the helper, is no damage */
        if (g_cab_stop_seen)
            cab_log(IDS_CAB_USER_STOP);
        else
            cab_log(IDS_CAB_CORRUPT, name.c_str());
        result = 2;
    }
    if (g_cab.fdi_destroy(context) != 1) {
        cab_log(IDS_CAB_FDI_ERROR);
        result = 2;
    }
    g_cab_hooks.meter(request.total_size, request.total_size);
    g_cab_hooks.status(load_res_string(IDS_CAB_EXTRACT_DONE));
    return result;
}
