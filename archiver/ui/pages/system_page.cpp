/* The System page (2800): associations, shortcuts, the File Manager add-on, the shell
 * extension and its cabinet checks. */
#include "pages.h"

#include <commctrl.h>
#include <prsht.h>
#include <shlobj.h>

#include "archiver/core/coffer.h"
#include "archiver/core/common/common.h"
#include "resource_ids.h"
#include "archiver/core/settings/options.h"
#include "shell/shell.h"

namespace {

// Ties check boxes to the bool members of g_integration and carries out the changes when the sheet
// is applied. fill loads the options afresh and ticks the boxes; apply copies them back, adjusts
// the shortcuts and then calls shell_apply_integration. The two shortcut boxes are not in the
// table, because their state comes from shortcut_exists and not from an option. update_enabled
// runs after filling and on each button click, so the greyed controls follow the boxes.
struct box_row {
    int id;
    bool integration_options::*member;
};
const box_row kBoxes[] = {
    {IDC_SYS_ASSOC, &integration_options::assoc},
    {IDC_SYS_FM_INCLUDE, &integration_options::include},
    {IDC_SYS_FM_START, &integration_options::start},
    {IDC_SYS_SHLEXT, &integration_options::shlext},
    {IDC_SYS_NO_CASCADE, &integration_options::no_cascade},
    {IDC_SYS_MENU_ICONS, &integration_options::menu_bitmaps},
    {IDC_SYS_CAB_FIXED, &integration_options::cab_fixed},
    {IDC_SYS_CAB_REMOVABLE, &integration_options::cab_removable},
    {IDC_SYS_CAB_OTHER, &integration_options::cab_other},
};
const int kShellExtensionDependents[] = {IDC_SYS_NO_CASCADE, IDC_SYS_MENU_ICONS, IDC_SYS_CAB_HEADING,
                                         IDC_SYS_CAB_FIXED, IDC_SYS_CAB_REMOVABLE, IDC_SYS_CAB_OTHER};
const int kNewShellOnly[] = {IDC_SYS_STARTMENU, IDC_SYS_DESKTOP, IDC_SYS_EXPLORER_GROUP, IDC_SYS_SHLEXT,
                             IDC_SYS_NO_CASCADE, IDC_SYS_MENU_ICONS, IDC_SYS_CAB_HEADING,
                             IDC_SYS_CAB_FIXED, IDC_SYS_CAB_REMOVABLE, IDC_SYS_CAB_OTHER};

bool s_include_shown;   /* "include" when the page was shown */

bool checked(HWND page, int id)
{
    return IsDlgButtonChecked(page, id) == BST_CHECKED;
}

// Each call works out the state from the boxes alone, so it can be repeated at any time. Without
// g_coffer.chicago the second loop also greys the shell extension box itself and the shortcut
// controls, which the first loop does not cover.
void update_enabled(HWND page)
{
    const bool shell = g_coffer.chicago;
    EnableWindow(GetDlgItem(page, IDC_SYS_FM_START), checked(page, IDC_SYS_FM_INCLUDE));
    for (int id : kShellExtensionDependents)
        EnableWindow(GetDlgItem(page, id), shell && checked(page, IDC_SYS_SHLEXT));
    if (!shell)
        for (int id : kNewShellOnly)
            EnableWindow(GetDlgItem(page, id), FALSE);
}

void fill(HWND page)
{
    shell_load_integration_options();
    // Kept here because apply overwrites g_integration.include before shell_apply_integration
    // needs the earlier value.
    s_include_shown = g_integration.include;
    for (const box_row &b : kBoxes)
        CheckDlgButton(page, b.id, g_integration.*(b.member) ? BST_CHECKED : BST_UNCHECKED);
    // Setup ticks both shortcuts whether or not they exist; otherwise the boxes show what is
    // there.
    CheckDlgButton(page, IDC_SYS_STARTMENU, g_setup_mode || shortcut_exists(CSIDL_STARTMENU));
    CheckDlgButton(page, IDC_SYS_DESKTOP, g_setup_mode || shortcut_exists(CSIDL_DESKTOPDIRECTORY));
    update_enabled(page);
}

// Outside setup it acts only on a difference between the box and the existing shortcut. In setup a
// wanted shortcut is created even if one exists, so it gets written anew.
void apply_shortcut(int csidl, bool wanted)
{
    if (!g_coffer.chicago)
        return;
    if (wanted && (g_setup_mode || !shortcut_exists(csidl)))
        shortcut_create(csidl);
    else if (!wanted && shortcut_exists(csidl))
        shortcut_remove(csidl);
}

bool apply(HWND page)
{
    // Asked only when associations are being switched off. Any answer but Yes ticks the box again
    // and keeps the page open, before any option or shortcut has changed.
    if (g_integration.assoc && !checked(page, IDC_SYS_ASSOC) &&
        message_box(0, page, load_res_string(662), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) {
        CheckDlgButton(page, IDC_SYS_ASSOC, BST_CHECKED);
        return false;
    }
    // Greyed boxes are read as well: disabling a control does not clear its tick, so those options
    // keep their values.
    for (const box_row &b : kBoxes)
        g_integration.*(b.member) = checked(page, b.id);
    apply_shortcut(CSIDL_STARTMENU, checked(page, IDC_SYS_STARTMENU));
    apply_shortcut(CSIDL_DESKTOPDIRECTORY, checked(page, IDC_SYS_DESKTOP));
    // Comes after the loop above, so that g_integration already holds the new choices.
    shell_apply_integration(false, s_include_shown);
    return true;
}

}  // namespace

INT_PTR CALLBACK system_page_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (dialog_common_messages(hwnd, msg, wp, lp))
        return TRUE;
    switch (msg) {
    case WM_INITDIALOG:
        page_init(hwnd, lp);
        fill(hwnd);
        return TRUE;
    case WM_COMMAND:
        if (HIWORD(wp) == BN_CLICKED)
            update_enabled(hwnd);
        return TRUE;
    case WM_NOTIFY:
        switch (reinterpret_cast<NMHDR *>(lp)->code) {
        case PSN_APPLY:
            page_result(hwnd, apply(hwnd));
            return TRUE;
        case PSN_HELP:
            show_help(hwnd, HELP_CONTEXT, 320);
            return TRUE;
        }
        break;
    }
    return FALSE;
}
