/* The archive information dialog 5100: where the open archive lies, its size, entries, saving
 * and date, captioned with its type. */
#include "dialogs.h"

#include <cstdio>
#include <cstring>

#include "coffer.h"
#include "common/common.h"
#include "common/services.h"
#include "hooks/ops_hooks.h"
#include "list/list_view.h"
#include "resource_ids.h"

namespace {

// Prepares every text before the window exists, so the dialog procedure only copies strings into
// controls. archive_information_dialog checks the archive, fills one archive_facts on its own
// stack, points s_facts at it and runs the modal dialog, whose WM_INITDIALOG reads through that
// pointer. archive_type_caption supplies the title and needs an output buffer of 64 bytes, the
// size of the caption field.
struct archive_facts {
    char caption[64];
    char folder[MAX_PATH];
    char name[MAX_PATH];
    char size[64];
    char entries[32];
    char ratio[32];
    char date[128];
};
// Valid only while the dialog runs, since it points at a local of archive_information_dialog.
const archive_facts *s_facts;

INT_PTR CALLBACK archive_info_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (dialog_common_messages(hwnd, msg, wp, lp))
        return TRUE;
    switch (msg) {
    case WM_INITDIALOG:
        center_dialog(hwnd);
        SetWindowTextA(hwnd, s_facts->caption);
        SetDlgItemTextA(hwnd, IDC_PROP_FOLDER, s_facts->folder);
        SetDlgItemTextA(hwnd, IDC_PROP_NAME, s_facts->name);
        SetDlgItemTextA(hwnd, IDC_PROP_SIZE, s_facts->size);
        SetDlgItemTextA(hwnd, IDC_PROP_ENTRIES, s_facts->entries);
        SetDlgItemTextA(hwnd, IDC_PROP_ARC_RATIO, s_facts->ratio);
        SetDlgItemTextA(hwnd, IDC_PROP_DATE, s_facts->date);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDOK:
        case IDCANCEL:
            EndDialog(hwnd, LOWORD(wp));
            return TRUE;
        case IDC_PROP_HELP:
            show_help(hwnd, HELP_CONTEXT, 228);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

}  // namespace

/* The caption's type name: the fixed names of the single-file kinds, else the file's extension
 * upper-cased. */
void archive_type_caption(int type, const char *path, char *out)
{
    const char *fixed = nullptr;
    switch (type) {
    case 6: fixed = "gzip"; break;
    case 7: fixed = "Compress"; break;
    case 8: fixed = "Coded file"; break;
    case 9: fixed = "Cabinet file"; break;
    }
    // Stays empty when there is neither a fixed name nor an extension; the caption then starts
    // with string 504 and has no leading blank.
    char kind[16] = "";
    if (fixed) {
        strcpy(kind, fixed);
    } else {
        // Looking for the dot after the last backslash keeps a dotted folder from supplying the
        // type: C:\a.b\data gives none, C:\a.b\data.zip gives ZIP.
        const char *slash = strrchr(path, '\\');
        const char *dot = strrchr(slash ? slash : path, '.');
        if (dot) {
            // Keeps at most 15 characters of the extension, because the size given to lstrcpynA
            // includes the terminating null.
            lstrcpynA(kind, dot + 1, sizeof kind);
            CharUpperA(kind);
        }
    }
    snprintf(out, 64, "%s%s%s", kind, kind[0] ? " " : "", load_res_string(504));
}

/**********************************************************************
 * archive_information_dialog
 *
 * Needs an open archive with entries. The archive file must still exist (369 otherwise). The
 * ratio is the saving over all entries, "Desconocido" when a size is unknown.
 */
void archive_information_dialog(HWND owner)
{
    if (!g_ops.archive_open() || g_list.entry_count() == 0)
        return;
    const char *path = g_ops.archive_path();
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        message_box(0, owner, load_res_string(369), MB_ICONEXCLAMATION);
        return;
    }
    archive_facts facts = {};
    archive_type_caption(g_ops.archive_type(), path, facts.caption);

    const char *slash = strrchr(path, '\\');
    // C:\docs\a.zip gives 7 and the folder C:\docs; C:\a.zip gives 2, raised to 3 below; a path
    // without a backslash leaves the folder empty.
    size_t folder_len = slash ? size_t(slash - path) : 0;
    if (folder_len == 2 && path[1] == ':')
        folder_len = 3;   /* the root keeps its backslash: "C:\" */
    memcpy(facts.folder, path, folder_len);
    facts.folder[folder_len] = 0;
    strcpy(facts.name, slash ? slash + 1 : path);

    if (g_ops.archive_spanned())
        strcpy(facts.size, load_res_string(691));
    else
        format_with_thousands(int64_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow, facts.size);
    format_with_thousands(g_list.entry_count(), facts.entries);

    // A negative total stands for an unknown size and skips the calculation; a negative result
    // from compute_ratio_percent ends in the same text.
    int ratio = g_list.total_original() < 0 ? -1 : compute_ratio_percent(g_list.total_original(), g_list.total_packed());
    if (ratio < 0)
        strcpy(facts.ratio, load_res_string(614));
    else
        snprintf(facts.ratio, sizeof facts.ratio, "%d%%", ratio);

    FILETIME local;
    DateTime date;
    // If the conversion to local time fails, the UTC time is used, so the field still shows a
    // date.
    if (FileTimeToLocalFileTime(&data.ftLastWriteTime, &local))
        date.init_from_filetime(local);
    else
        date.init_from_filetime(data.ftLastWriteTime);
    list_date_text(date, true, false, false, facts.date);

    // Putting the previous pointer back keeps an outer dialog's facts in place should a call nest.
    const archive_facts *saved = s_facts;
    s_facts = &facts;
    run_dialog(g_coffer.instance, IDD_ARCHIVE_INFO, owner, archive_info_proc);
    s_facts = saved;
}
