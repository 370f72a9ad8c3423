/* The questions operations ask while they run: confirm overwrite (4400) and confirm replace of
 * a read-only, system or hidden file (15500), the stop question (2000), and the disk prompts of
 * spanned zip writing (3900 next disk, 5600 first disk). */
#include "ops.h"

#include <cstdio>
#include <cstring>

#include "archiver/core/coffer.h"
#include "archiver/core/common/common.h"
#include "archiver/core/datetime/datetime.h"
#include "resource_ids.h"

// Puts modal questions to the user and turns the answers into small numbers for the operation that
// waits. Where a dialog needs data, its caller fills a record on the stack and points a file-level
// pointer at it for the dialog procedure. The earlier pointer is put back afterwards, so a
// question raised inside another leaves the outer one its data. A result outside the expected
// range, such as that of a dialog that failed to open, counts as cancel, or as continue for the
// stop question. This flag is raised when the user chooses to stop.
bool g_stop_requested;

namespace {

// The path is never null here. A new_stamp of 0 means the date is unknown, and a negative new_size
// that the size is.
struct overwrite_state {
    const char *path;
    bool read_only, allow_all;
    uint32_t new_stamp;
    int64_t new_size;
};
overwrite_state *s_overwrite;

/* "<size> bytes  <date> <time>" ("" for what is unknown). */
void describe(int64_t size, DateTime *date, char *out, size_t n)
{
    char when[160] = "";
    if (date)
        date->format_date_time(when, 2, 0, 0);
    // Zero is a known size and prints as "0 bytes"; with -1 only the date remains.
    if (size >= 0)
        snprintf(out, n, "%lld bytes  %s", (long long)size, when);
    else
        snprintf(out, n, "%s", when);
}

void fill_overwrite(HWND hwnd, const overwrite_state *st)
{
    char text[MAX_PATH + 200];
    // The two templates have different controls: this one takes a single sentence with the path in
    // it, the other separate lines for the name, the old file and the new one.
    if (st->read_only) {
        snprintf(text, sizeof text, load_res_string(1248), st->path);
        SetDlgItemTextA(hwnd, IDC_OW_TEXT, text);
    } else {
        SetDlgItemTextA(hwnd, IDC_OW_NAME, st->path);
        WIN32_FILE_ATTRIBUTE_DATA fa;
        if (GetFileAttributesExA(st->path, GetFileExInfoStandard, &fa)) {
            FILETIME local;
            // File times are UTC while DOS stamps hold local time, so the old date is converted to
            // make the two lines comparable.
            FileTimeToLocalFileTime(&fa.ftLastWriteTime, &local);
            DateTime old_date;
            old_date.init_from_filetime(local);
            // The cast comes before the shift, or the high half would be lost: high 1 and low 0
            // give 4294967296.
            describe((int64_t(fa.nFileSizeHigh) << 32) | fa.nFileSizeLow, &old_date, text, sizeof text);
            SetDlgItemTextA(hwnd, IDC_OW_OLD, text);
        }
        DateTime new_date;
        DosDateTime stamp(st->new_stamp);
        // A zero or invalid stamp passes a null date on, and the line then shows the size alone.
        bool dated = st->new_stamp && stamp.is_valid();
        if (dated)
            new_date.init_from_dos_stamp(stamp);
        describe(st->new_size, dated ? &new_date : nullptr, text, sizeof text);
        SetDlgItemTextA(hwnd, IDC_OW_NEW, text);
    }
    EnableWindow(GetDlgItem(hwnd, IDC_OW_ALL), st->allow_all);
}

// Ends with 1 for yes, 2 for all, 3 for no and 4 for cancel, the numbers confirm_overwrite_dialog
// hands to its caller.
INT_PTR CALLBACK overwrite_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_INITDIALOG:
        fill_overwrite(hwnd, s_overwrite);
        SendDlgItemMessageA(hwnd, IDC_OW_ICON, STM_SETICON,
                            reinterpret_cast<WPARAM>(LoadIconA(nullptr, MAKEINTRESOURCEA(32515))), 0);
        center_dialog(hwnd);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDC_OW_YES: EndDialog(hwnd, 1); return TRUE;
        case IDC_OW_ALL: EndDialog(hwnd, 2); return TRUE;
        case IDC_OW_NO: EndDialog(hwnd, 3); return TRUE;
        case IDCANCEL: EndDialog(hwnd, 4); return TRUE;
        case IDC_OW_HELP: show_help(hwnd, HELP_CONTEXT, 86); return TRUE;
        }
        break;
    }
    return dialog_common_messages(hwnd, msg, wp, lp);
}

// Escape counts as continue, so only the explicit stop button ends with 1.
INT_PTR CALLBACK stop_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_INITDIALOG:
        center_dialog(hwnd);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wp) == IDC_STOP_CONTINUE || LOWORD(wp) == IDCANCEL) {
            EndDialog(hwnd, 0);
            return TRUE;
        }
        if (LOWORD(wp) == IDC_STOP_STOP) {
            EndDialog(hwnd, 1);
            return TRUE;
        }
        break;
    }
    return dialog_common_messages(hwnd, msg, wp, lp);
}

// A text that is not null selects the first-disk form; disk and path are then left unread.
struct disk_state {
    int disk;
    const char *path;
    const char *text;
};
disk_state *s_disk;

INT_PTR CALLBACK disk_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_INITDIALOG: {
        if (s_disk->text) {
            SetDlgItemTextA(hwnd, IDC_DISK_TEXT, s_disk->text);
        } else {
            char text[MAX_PATH + 80];
            snprintf(text, sizeof text, load_res_string(IDS_NEXT_DISK_TEXT), s_disk->disk);
            SetDlgItemTextA(hwnd, IDC_DISK_TEXT, text);
            SetDlgItemTextA(hwnd, IDC_DISK_PATH, s_disk->path ? s_disk->path : "");
        }
        center_dialog(hwnd);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wp) == IDOK) {
            // 3 is OK with the wipe box ticked, 1 is OK without it, and 2 below is cancel.
            EndDialog(hwnd, IsDlgButtonChecked(hwnd, IDC_DISK_WIPE) == BST_CHECKED ? 3 : 1);
            return TRUE;
        }
        if (LOWORD(wp) == IDCANCEL) {
            EndDialog(hwnd, 2);
            return TRUE;
        }
        break;
    }
    return dialog_common_messages(hwnd, msg, wp, lp);
}

}  // namespace

/**********************************************************************
 * confirm_overwrite_dialog
 *
 * A minimised main window is restored first so that the question is seen.
 */
int confirm_overwrite_dialog(HWND owner, const char *path, bool read_only, bool allow_all,
                             uint32_t new_dos_datetime, int64_t new_size)
{
    if (g_coffer.main_window && IsIconic(g_coffer.main_window))
        ShowWindow(g_coffer.main_window, SW_RESTORE);
    // In wizard mode the wizard window becomes the owner, whatever the caller passed, so that the
    // modal dialog disables and stays above that window.
    if (g_coffer.wizard_mode && g_coffer.wizard_window)
        owner = g_coffer.wizard_window;
    overwrite_state st = {path ? path : "", read_only, allow_all, new_dos_datetime, new_size};
    overwrite_state *saved = s_overwrite;
    s_overwrite = &st;
    // The template must follow the same read_only value that fill_overwrite tests, as each branch
    // fills the controls of its own template.
    INT_PTR r = run_dialog(g_coffer.instance, read_only ? IDD_CONFIRM_REPLACE : IDD_CONFIRM_OVERWRITE, owner,
                           overwrite_proc);
    s_overwrite = saved;
    return r >= 1 && r <= 4 ? int(r) : 4;
}

int stop_question_dialog(HWND owner)
{
    int r = int(run_dialog(g_coffer.instance, IDD_STOP_QUESTION, owner, stop_proc));
    // The flag is only ever raised here; choosing to continue does not take back an earlier stop.
    if (r == 1)
        g_stop_requested = true;
    return r == 1 ? 1 : 0;
}

int next_disk_dialog(HWND owner, int disk, const char *path)
{
    disk_state st = {disk, path, nullptr};
    disk_state *saved = s_disk;
    s_disk = &st;
    INT_PTR r = run_dialog(g_coffer.instance, IDD_NEXT_DISK, owner, disk_proc);
    s_disk = saved;
    // Anything but the two OK answers becomes 2, so a dialog that could not be shown is never
    // taken for a disk being ready.
    return r == 1 || r == 3 ? int(r) : 2;
}

int first_disk_dialog(HWND owner, const char *text)
{
    // A null text becomes "" rather than staying null, because disk_proc would otherwise take the
    // next-disk branch.
    disk_state st = {1, nullptr, text ? text : ""};
    disk_state *saved = s_disk;
    s_disk = &st;
    INT_PTR r = run_dialog(g_coffer.instance, IDD_FIRST_DISK, owner, disk_proc);
    s_disk = saved;
    return r == 1 || r == 3 ? int(r) : 2;
}
