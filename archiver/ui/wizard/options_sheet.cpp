/* The wizard's options sheet (9031): favourite Zip folders, folders of archives opened from
 * elsewhere, the default unzip folder and the interface at start-up. The pages edit a copy of
 * the options; OK stores every visited page's part and saves them, Cancel reads them again. */
#include "wizard_internal.h"

#include <commctrl.h>
#include <shlobj.h>

#include <cstring>

#include "archiver/core/coffer.h"
#include "archiver/core/common/common.h"
#include "resource_ids.h"
#include "archiver/core/settings/settings.h"

// A property sheet edits the options in g_wiz_options. Each page fills its controls from that
// record when it is first shown and writes them back only on PSN_APPLY, which OK sends to the
// pages already created. The favourites page also needs this working list, since its additions and
// removals must not touch the record before OK. After the sheet closes, wizard_options_sheet
// either saves the record or throws it away and loads it again.
static std::vector<std::string> s_favourites;   /* the favourites page's list, oldest first */

// For a property page the lParam of WM_INITDIALOG points to its PROPSHEETPAGE. The lParam inside
// that is the dialog id set by wizard_options_sheet, which is attached to the page window here.
static void set_template_property(HWND page, LPARAM lp)
{
    const PROPSHEETPAGEA *psp = reinterpret_cast<const PROPSHEETPAGEA *>(lp);
    SetPropA(page, kDialogTemplateProperty, reinterpret_cast<HANDLE>(psp->lParam));
}

static bool is_apply(LPARAM lp)
{
    return reinterpret_cast<const NMHDR *>(lp)->code == UINT(PSN_APPLY);
}

/* The folder browser's choice, "" when cancelled (a seam tests replace). */
static bool browse_for_folder(HWND owner, UINT title_id, char *out)
{
    char title[128];
    lstrcpynA(title, load_res_string(title_id), sizeof title);
    char display[MAX_PATH];
    BROWSEINFOA bi = {};
    bi.hwndOwner = owner;
    bi.pszDisplayName = display;
    bi.lpszTitle = title;
    bi.ulFlags = BIF_RETURNONLYFSDIRS;
    LPITEMIDLIST pidl = SHBrowseForFolderA(&bi);
    // On cancel nothing is written to `out`, so callers must test the result before reading the
    // buffer.
    if (!pidl)
        return false;
    bool ok = SHGetPathFromIDListA(pidl, out) && out[0];
    // The shell allocated the item list and leaves freeing it to the caller, whether or not it
    // converts to a path.
    CoTaskMemFree(pidl);
    return ok;
}
bool (*g_wizard_browse_folder)(HWND owner, UINT title_id, char *out /* OUT: MAX_PATH */) = browse_for_folder;

// Rebuilds the whole list box from s_favourites. Removal uses the list box position as an index
// into the vector, so the control must keep the order in which strings are added.
static void fill_favourites(HWND page, int select)
{
    HWND list = GetDlgItem(page, IDC_WIZ_OPT_FAVOURITES);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    for (const std::string &f : s_favourites)
        SendMessageA(list, LB_ADDSTRING, 0, LPARAM(f.c_str()));
    // Removing the last of three entries passes 2 with two left, so 1 is selected. With an empty
    // list this gives -1: no selection, and Remove is disabled.
    if (select >= int(s_favourites.size()))
        select = int(s_favourites.size()) - 1;
    if (select >= 0)
        SendMessageA(list, LB_SETCURSEL, select, 0);
    EnableWindow(GetDlgItem(page, IDC_WIZ_OPT_REMOVE), select >= 0);
}

/* Favourite Zip folders: add (floppies only when allowed, 9032), remove keeping a neighbour. */
static INT_PTR CALLBACK favourites_page_proc(HWND page, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_INITDIALOG: {
        set_template_property(page, lp);
        s_favourites.clear();
        std::vector<std::string> newest_first;
        char text[MAX_PATH];
        for (const retlist_entry *e = retlist_first(&g_wiz_options.favourites); e;
             e = retlist_next(&g_wiz_options.favourites)) {
            retlist_entry_text(e, text, sizeof text);
            newest_first.push_back(text);
        }
        // The stored list is walked from the newest entry; reversing it lets new folders simply go
        // to the end.
        s_favourites.assign(newest_first.rbegin(), newest_first.rend());
        fill_favourites(page, 0);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wp) == IDC_WIZ_OPT_ADD) {
            char folder[MAX_PATH];
            if (!g_wizard_browse_folder(page, 9025, folder))
                return TRUE;
            // Normalizing comes before the floppy and duplicate tests, so "c:\zips\" is recognised
            // as the "C:\zips" already listed.
            normalize_favourite_folder(folder, folder);
            if (is_floppy_path(folder) && !g_wiz_options.allow_floppy) {
                message_box(0, page, load_res_string(9032), MB_OK | MB_ICONEXCLAMATION);
                return TRUE;
            }
            for (const std::string &f : s_favourites)
                if (!lstrcmpiA(f.c_str(), folder))
                    return TRUE;
            // The same limit that wizard_load_options gives the stored list, so what is shown can
            // also be stored.
            if (int(s_favourites.size()) < kFavouriteCapacity)
                s_favourites.push_back(folder);
            fill_favourites(page, int(s_favourites.size()) - 1);
            return TRUE;
        }
        if (LOWORD(wp) == IDC_WIZ_OPT_REMOVE) {
            int sel = int(SendDlgItemMessageA(page, IDC_WIZ_OPT_FAVOURITES, LB_GETCURSEL, 0, 0));
            // LB_GETCURSEL gives -1 when nothing is selected.
            if (sel >= 0 && sel < int(s_favourites.size())) {
                s_favourites.erase(s_favourites.begin() + sel);
                fill_favourites(page, sel);
            }
            return TRUE;
        }
        break;
    case WM_NOTIFY:
        if (is_apply(lp)) {
            // The stored list is replaced, not merged; without the clear, removed folders would
            // stay. Adding from oldest to newest restores the order that WM_INITDIALOG reversed.
            retlist_clear(&g_wiz_options.favourites);
            for (const std::string &f : s_favourites)
                retlist_add(&g_wiz_options.favourites, f.c_str(), int(f.size()), false);
            // The sheet reads a page's answer from DWLP_MSGRESULT; returning TRUE only says that
            // the message was handled.
            SetWindowLongPtrA(page, DWLP_MSGRESULT, PSNRET_NOERROR);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

/* Folders of archives opened from elsewhere: add, ask or never (AutoAddDir). */
static INT_PTR CALLBACK other_folders_page_proc(HWND page, UINT msg, WPARAM, LPARAM lp)
{
    switch (msg) {
    case WM_INITDIALOG:
        set_template_property(page, lp);
        // The kAutoAdd values are the control ids themselves, so the ids of the three buttons must
        // form one range with Add and Never at its ends.
        CheckRadioButton(page, kAutoAddAdd, kAutoAddNever, g_wiz_options.auto_add_dir);
        return TRUE;
    case WM_NOTIFY:
        if (is_apply(lp)) {
            for (int id : {kAutoAddAdd, kAutoAddAsk, kAutoAddNever})
                if (IsDlgButtonChecked(page, id) == BST_CHECKED)
                    g_wiz_options.auto_add_dir = id;
            SetWindowLongPtrA(page, DWLP_MSGRESULT, PSNRET_NOERROR);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

/* The default unzip folder; an empty choice keeps the stored one. */
static INT_PTR CALLBACK unzip_folder_page_proc(HWND page, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_INITDIALOG:
        set_template_property(page, lp);
        SetDlgItemTextA(page, IDC_WIZ_OPT_EXTRACT_TO, g_wiz_options.extract_to);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wp) == IDC_WIZ_OPT_CHANGE) {
            char folder[MAX_PATH];
            // `folder` starts uninitialised; the order of the tests means it is read only after a
            // successful browse.
            if (g_wizard_browse_folder(page, 9025, folder) && folder[0])
                SetDlgItemTextA(page, IDC_WIZ_OPT_EXTRACT_TO, folder);
            else
                SetDlgItemTextA(page, IDC_WIZ_OPT_EXTRACT_TO, g_wiz_options.extract_to);
            return TRUE;
        }
        break;
    case WM_NOTIFY:
        if (is_apply(lp)) {
            char folder[MAX_PATH];
            GetDlgItemTextA(page, IDC_WIZ_OPT_EXTRACT_TO, folder, sizeof folder);
            // Copying an empty text would leave archives without a default folder until the
            // options were next loaded.
            if (folder[0])
                lstrcpynA(g_wiz_options.extract_to, folder, sizeof g_wiz_options.extract_to);
            SetWindowLongPtrA(page, DWLP_MSGRESULT, PSNRET_NOERROR);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

/* The interface at start-up and whether to ask at close. */
static INT_PTR CALLBACK misc_page_proc(HWND page, UINT msg, WPARAM, LPARAM lp)
{
    switch (msg) {
    case WM_INITDIALOG: {
        set_template_property(page, lp);
        int start = g_wiz_options.start_wizard ? IDC_WIZ_OPT_START_WIZARD : IDC_WIZ_OPT_START_CLASSIC;
        CheckRadioButton(page, IDC_WIZ_OPT_START_WIZARD, IDC_WIZ_OPT_START_CLASSIC, start);
        CheckDlgButton(page, IDC_WIZ_OPT_MODE_SWITCH, g_wiz_options.mode_switch_dlg ? BST_CHECKED : BST_UNCHECKED);
        // Focus is set by hand to the checked button, and FALSE tells the dialog manager not to
        // move it to the first control.
        SetFocus(GetDlgItem(page, start));
        return FALSE;
    }
    case WM_NOTIFY:
        if (is_apply(lp)) {
            g_wiz_options.start_wizard = IsDlgButtonChecked(page, IDC_WIZ_OPT_START_WIZARD) == BST_CHECKED;
            g_wiz_options.mode_switch_dlg = IsDlgButtonChecked(page, IDC_WIZ_OPT_MODE_SWITCH) == BST_CHECKED;
            SetWindowLongPtrA(page, DWLP_MSGRESULT, PSNRET_NOERROR);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

/**********************************************************************
 * wizard_options_sheet
 *
 * All four pages when `full`, else the first two. True on OK (the options saved); Cancel reads
 * them again from the settings.
 */
bool wizard_options_sheet(HWND owner, bool full)
{
    // The pages read g_wiz_options as soon as they are created, so it must be filled before the
    // sheet opens.
    wizard_load_options();
    static const struct {
        int id;
        DLGPROC proc;
    } kPages[] = {{IDD_WIZ_OPT_FAVOURITES, favourites_page_proc},
                  {IDD_WIZ_OPT_OTHER, other_folders_page_proc},
                  {IDD_WIZ_OPT_UNZIP, unzip_folder_page_proc},
                  {IDD_WIZ_OPT_MISC, misc_page_proc}};
    PROPSHEETPAGEA pages[4] = {};
    // `pages` is sized for the full sheet; with `full` false the last two entries stay zero and
    // nPages keeps the sheet from reading them.
    const int count = full ? 4 : 2;
    for (int i = 0; i < count; i++) {
        pages[i].dwSize = sizeof pages[i];
        pages[i].hInstance = g_coffer.instance;
        pages[i].pszTemplate = MAKEINTRESOURCEA(kPages[i].id);
        pages[i].pfnDlgProc = kPages[i].proc;
        pages[i].lParam = kPages[i].id;
    }
    char caption[64];
    lstrcpynA(caption, load_res_string(9031), sizeof caption);
    PROPSHEETHEADERA h = {};
    h.dwSize = sizeof h;
    // Without an Apply button the pages store their parts only when OK closes the sheet, so Cancel
    // has no half-applied state to undo.
    h.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
    h.hwndParent = owner;
    h.hInstance = g_coffer.instance;
    h.pszCaption = caption;
    h.nPages = UINT(count);
    h.ppsp = pages;
    // By now PSN_APPLY has moved the visited pages' values into the record; pages never opened
    // leave theirs as loaded. Zero (cancelled) and -1 (the sheet could not be made) both go to the
    // reload below.
    if (PropertySheetA(&h) > 0) {
        g_wiz_options.changed = true;
        wizard_save_options();
        g_found.current = false;
        return true;
    }
    // Forgetting must come first, because wizard_load_options returns at once while the record is
    // marked as loaded.
    wizard_forget_options();
    wizard_load_options();
    return false;
}
