/* Listing a cabinet: FDICopy through the helper with a notification that turns every
 * copy-file notification into a row and skips the file, so nothing is decompressed. A file
 * continued from an earlier cabinet comes as a partial-file notification and gives no row. */
#include <cstring>

#include "archiver/core/coffer.h"
#include "archiver/core/common/common.h"
#include "cab_int.h"

namespace {
struct list_state {
    cab_row_fn add_row;
    void *context;
    int rows;
};
list_state *s_list;   /* one listing at a time: FDI's notification carries no context of ours */

bool dos_stamp_valid(WORD date, WORD time)
{
    FILETIME ft;
    return DosDateTimeToFileTime(date, time, &ft) && ((date >> 5) & 15) >= 1 && ((date >> 5) & 15) <= 12 &&
           (date & 31) >= 1 && (time >> 11) < 24 && ((time >> 5) & 63) < 60 && (time & 31) < 30;
}

INT_PTR __cdecl list_notify(FDINOTIFICATIONTYPE kind, PFDINOTIFICATION n)
{
    if (kind == fdintNEXT_CABINET)   /* a later part that cannot be read ends the listing */
        return n->fdie == FDIERROR_NONE ? 0 : -1;
    if (kind != fdintCOPY_FILE || !s_list)
        return 0;
    cab_row row = {};
    cab_name_to_ansi(n->psz1 ? n->psz1 : "", n->attribs, row.name);
    row.date_valid = dos_stamp_valid(n->date, n->time);
    if (row.date_valid) {
        row.dos_date = n->date;
        row.dos_time = n->time;
    } else {
        cab_log(IDS_CAB_BAD_DATE);
    }
    row.size = n->cb;
    row.packed = -1;
    row.attributes = n->attribs;
    s_list->add_row(row, s_list->context);
    ++s_list->rows;
    return 0;   /* skip the file */
}

bool starts_with_installer_mark(const char *path)
{
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    char head[4] = {};
    DWORD got = 0;
    bool yes = ReadFile(h, head, 4, &got, nullptr) && got == 4 && memcmp(head, "ISc(", 4) == 0;
    CloseHandle(h);
    return yes;
}
}  // namespace

/**********************************************************************
 * list_cabinet
 *
 * Rows go to add_row in the cabinet's order. 1 when at least one row came.
 */
int list_cabinet(const char *path, cab_row_fn add_row, void *context)
{
    long offset = 0;
    if (!is_cabinet(path, &offset)) {
        if (!g_cab.module)
            return 0;   /* no helper: its failure was shown once */
        if (starts_with_installer_mark(path))
            message_box_printf(0, g_coffer.main_window, MB_OK | MB_ICONSTOP, load_res_string(IDS_CAB_INSTALLER_CAB), path);
        else
            message_box_printf(0, g_coffer.main_window, MB_OK | MB_ICONSTOP, load_res_string(IDS_CAB_NOT_CAB_OPEN), path);
        return 0;
    }
    std::string folder, name;
    cab_split_path(path, folder, name);
    g_cab.set_offset(offset);
    g_cab.set_fname(path);
    g_cab_hooks.meter(0, 100);
    g_cab_hooks.status(load_res_string(IDS_CAB_READING));
    int result = 0;
    HFDI context_fdi = g_cab.make_hfdi();
    if (!context_fdi) {
        cab_log(IDS_CAB_FDI_ERROR);
    } else {
        list_state state = {add_row, context, 0};
        s_list = &state;
        BOOL copied = g_cab.fdi_copy(context_fdi, &name[0], &folder[0], 0, list_notify, nullptr, nullptr);
        s_list = nullptr;
        if (g_cab.fdi_destroy(context_fdi) != 1)
            cab_log(IDS_CAB_FDI_ERROR);
        if (!copied && state.rows == 0) {
            /* FDI could not read the directory */
            message_box(0, g_coffer.main_window, load_res_string(IDS_CAB_BAD_DIRECTORY), MB_OK | MB_ICONSTOP);
        } else if (state.rows == 0) {
            message_box(0, g_coffer.main_window, load_res_string(IDS_CAB_NO_ROWS), MB_OK | MB_ICONSTOP);
        } else {
            result = 1;
        }
    }
    g_cab_hooks.meter(100, 100);
    g_cab_hooks.status(nullptr);
    return result;
}
