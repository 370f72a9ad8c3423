/* File/Open and File/New: the common open and save dialogs with the archive filters, the filter
 * index kept in [Coffer] "FilterIndex" (also when cancelled), the details view in the open
 * dialog, and the "Añadir diálogo" box of the new dialog; then the checks of a new name. */
#include "ops.h"

#include <commdlg.h>
#include <dlgs.h>

#include <cstdio>
#include <cstring>

#include "archiver/core/coffer.h"
#include "archiver/core/common/common.h"
#include "archiver/core/hooks/ops_hooks.h"
#include "archiver/core/paths/paths.h"
#include "archiver/core/settings/settings.h"
#include "resource_ids.h"

namespace {

constexpr UINT kShellViewDetails = 0x702C;   /* the shell view's "Details" command */

/* Switches the shell view of an Explorer-style dialog to details once it exists. */
UINT_PTR CALLBACK open_hook(HWND hwnd, UINT msg, WPARAM, LPARAM lp)
{
    // The message is tested first because lp points to a notification structure only for
    // WM_NOTIFY. CDN_INITDONE comes when the dialog has finished arranging its controls.
    if (msg == WM_NOTIFY && reinterpret_cast<OFNOTIFYA *>(lp)->hdr.code == CDN_INITDONE) {
        // An Explorer-style hook receives a child window; the dialog itself, which holds the shell
        // view, is its parent.
        HWND dialog = GetParent(hwnd);
        HWND view = FindWindowExA(dialog, nullptr, "SHELLDLL_DefView", nullptr);
        if (view)
            SendMessageA(view, WM_COMMAND, kShellViewDetails, 0);
    }
    // Zero leaves the message to the dialog's default handling.
    return 0;
}

bool g_add_after_new;   /* the state of box 633, kept for the run */

UINT_PTR CALLBACK new_hook(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_INITDIALOG:
        // Restores the choice from the previous use of the dialog in this run.
        CheckDlgButton(hwnd, IDC_NEW_ADD_DIALOG, g_add_after_new ? BST_CHECKED : BST_UNCHECKED);
        return 0;
    case WM_NOTIFY:
        if (reinterpret_cast<OFNOTIFYA *>(lp)->hdr.code == CDN_INITDONE) {
            HWND dialog = GetParent(hwnd);
            // In the Explorer-style save dialog stc4 labels the folder list, stc3 the file name
            // and stc2 the file type. The message goes to the parent, which owns these controls.
            SendMessageA(dialog, CDM_SETCONTROLTEXT, stc4, reinterpret_cast<LPARAM>(load_res_string(634)));
            SendMessageA(dialog, CDM_SETCONTROLTEXT, stc3, reinterpret_cast<LPARAM>(load_res_string(355)));
            SendMessageA(dialog, CDM_SETCONTROLTEXT, stc2, reinterpret_cast<LPARAM>(load_res_string(635)));
            SendMessageA(dialog, CDM_SETCONTROLTEXT, IDOK, reinterpret_cast<LPARAM>(load_res_string(636)));
        }
        return 0;
    case WM_COMMAND:
        // The state is copied at each click because the box no longer exists when
        // new_archive_dialog needs it, after the dialog has closed.
        if (LOWORD(wp) == IDC_NEW_ADD_DIALOG)
            g_add_after_new = IsDlgButtonChecked(hwnd, IDC_NEW_ADD_DIALOG) == BST_CHECKED;
        return 0;
    }
    return 0;
}

// Loads the filters on first need: a null first filter means they are not loaded yet, and the
// second call fetches the text after loading.
const char *archive_filter_text(void)
{
    if (!filter_by_index(1, nullptr))
        load_archive_filters();
    return filter_by_index(1, nullptr);
}

}  // namespace

/**********************************************************************
 * open_archive_dialog
 */
void open_archive_dialog(HWND owner)
{
    // The dialog takes a non-empty buffer as its initial file name, so it must start empty.
    char name[MAX_PATH] = "";
    char title[128];
    lstrcpynA(title, load_res_string(352), sizeof title);
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = archive_filter_text();
    // Filter indexes count from 1, so 1 is the first filter and the default.
    ofn.nFilterIndex = DWORD(settings_get_int("Coffer", "FilterIndex", 1, kSettingsFile));
    ofn.lpstrFile = name;
    ofn.nMaxFile = sizeof name;
    ofn.lpstrTitle = title;
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_EXPLORER;
    // The hook only serves the details view, so it is installed only when that view is wanted.
    if (g_coffer.chicago && settings_get_int("Coffer", "OpenDetail", 1, kSettingsFile)) {
        ofn.Flags |= OFN_ENABLEHOOK;
        ofn.lpfnHook = open_hook;
    }
    BOOL chosen = GetOpenFileNameA(&ofn);
    settings_write_int("Coffer", "FilterIndex", int(ofn.nFilterIndex), kSettingsFile);
    if (!chosen) {
        // A zero error code means the user cancelled, which needs no message.
        if (DWORD error = CommDlgExtendedError())
            show_common_dialog_error(error);
        return;
    }
    /* another archive: a pending CheckOut is finished first (302) */
    if (!g_ops.checkout_allows())
        return;
    open_archive_file(name, false);
}

/**********************************************************************
 * check_new_archive_name
 *
 * What File/New does with the chosen name: 1 create it (open as new), 2 open the existing
 * file, 0 refused (its message shown).
 */
int check_new_archive_name(HWND owner, const char *path)
{
    // The extension is compared without its dot, as "uu" shows. An empty one is never looked up as
    // a read-only type, so a new name without extension gives 1.
    const char *ext = extension_of_name(file_name_part(path));
    // A folder of that name also counts as existing, since only the presence of attributes is
    // tested.
    bool exists = GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
    bool read_only_type = *ext && is_read_only_archive_type(ext);
    if (!exists) {
        // Tested before the general read-only check so that these two extensions get their own
        // message, 1430 instead of 354.
        if (!_stricmp(ext, "uu") || !_stricmp(ext, "uue")) {
            message_box(0, owner, load_res_string(1430), MB_ICONEXCLAMATION);
            return 0;
        }
        if (read_only_type) {
            message_box(0, owner, load_res_string(354), MB_ICONEXCLAMATION);
            return 0;
        }
        return 1;
    }
    if (read_only_type) {
        message_box(0, owner, load_res_string(414), MB_ICONEXCLAMATION);
        message_box(0, owner, load_res_string(326), MB_ICONEXCLAMATION);
        return 0;
    }
    char text[MAX_PATH + 200];
    // String 464 is used as the format, so any translation must keep exactly one %s for the path.
    // Text too long for the buffer is cut.
    snprintf(text, sizeof text, load_res_string(464), path);
    return message_box(0, owner, text, MB_YESNO | MB_ICONQUESTION) == IDYES ? 2 : 0;
}

/**********************************************************************
 * new_archive_dialog
 */
void new_archive_dialog(HWND owner)
{
    char name[MAX_PATH] = "";
    char title[128];
    // A local copy keeps the title independent of the strings new_hook loads while the dialog is
    // open.
    lstrcpynA(title, load_res_string(353), sizeof title);
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    // The module in which the dialog looks up the template IDD_NEW_ARCHIVE_EXTRA.
    ofn.hInstance = g_coffer.instance;
    ofn.lpstrFilter = archive_filter_text();
    ofn.nFilterIndex = DWORD(settings_get_int("Coffer", "FilterIndex", 1, kSettingsFile));
    ofn.lpstrFile = name;
    ofn.nMaxFile = sizeof name;
    ofn.lpstrTitle = title;
    // Added when the user types no extension: "backup" comes back as "backup.ZIP".
    ofn.lpstrDefExt = "ZIP";
    // There is no OFN_OVERWRITEPROMPT because check_new_archive_name asks its own question about
    // an existing file.
    ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_EXPLORER | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE;
    ofn.lpfnHook = new_hook;
    ofn.lpTemplateName = MAKEINTRESOURCEA(IDD_NEW_ARCHIVE_EXTRA);
    BOOL chosen = GetSaveFileNameA(&ofn);
    if (!chosen && CommDlgExtendedError() == CDERR_FINDRESFAILURE) {
        /* without the template: the classic dialog */
        ofn.Flags &= ~DWORD(OFN_ENABLETEMPLATE | OFN_EXPLORER | OFN_ENABLEHOOK);
        // Without the hook the extra box is not shown, so g_add_after_new keeps its earlier value
        // and still applies below.
        chosen = GetSaveFileNameA(&ofn);
    }
    // Written after the possible second attempt, so the index comes from the dialog that was
    // really shown.
    settings_write_int("Coffer", "FilterIndex", int(ofn.nFilterIndex), kSettingsFile);
    if (!chosen) {
        if (DWORD error = CommDlgExtendedError())
            show_common_dialog_error(error);
        return;
    }
    int decision = check_new_archive_name(owner, name);
    if (!decision)
        return;
    // Both decisions open the file the same way; they differ only in the add step. It runs when
    // opening succeeded, the archive is new (1) and the box was ticked, so an existing file (2) is
    // just opened.
    if (open_archive_file(name, false) && decision == 1 && g_add_after_new)
        g_ops.add(owner);
}
