/* The configuration property sheet ("Configuración"): View, Toolbar, Folders, System, Program
 * Locations and Miscellaneous, with Help and without Apply. The full sheet opens at the page
 * that was on top when it was last closed; a one-page sheet leaves that memory alone. */
#include "dialogs.h"
#include "pages.h"

#include <commctrl.h>
#include <prsht.h>

#include "coffer.h"
#include "common/common.h"
#include "hooks/ops_hooks.h"
#include "resource_ids.h"

namespace {

struct page_row {
    int id;
    DLGPROC proc;   /* null: the owner's (config_page_proc hook) or a plain page */
    WORD help_topic;
};

const page_row kPages[] = {
    {IDD_VIEW_PAGE, view_page_proc, 0},
    {IDD_TOOLBAR_PAGE, toolbar_page_proc, 322},
    {IDD_FOLDERS_PAGE, nullptr, 0},
    {IDD_SYSTEM_PAGE, nullptr, 0},
    {IDD_PROGRAMS_PAGE, nullptr, 42},
    {IDD_MISC_PAGE, misc_page_proc, 324},
};
constexpr int kPageCount = int(sizeof kPages / sizeof kPages[0]);

int s_last_page;         /* the full sheet's page on top when it was last closed */
int s_active_page = -1;  /* the page on top now (index in the full sheet), -1 in a one-page sheet */
bool s_full_sheet;

/* A page whose owner has not given a procedure yet: its layout only. */
INT_PTR CALLBACK plain_page_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (dialog_common_messages(hwnd, msg, wp, lp))
        return TRUE;
    if (msg == WM_INITDIALOG) {
        config_page_init(hwnd, lp);
        return TRUE;
    }
    if (msg == WM_NOTIFY)
        return config_page_notify(hwnd, reinterpret_cast<NMHDR *>(lp));
    return FALSE;
}

const page_row *row_of(int id)
{
    for (const page_row &row : kPages)
        if (row.id == id)
            return &row;
    return nullptr;
}

}  // namespace

/* WM_INITDIALOG of a page: its template id where the dialog tools look for it. */
void config_page_init(HWND page, LPARAM lp)
{
    const PROPSHEETPAGEA *psp = reinterpret_cast<const PROPSHEETPAGEA *>(lp);
    SetPropA(page, kDialogTemplateProperty, reinterpret_cast<HANDLE>(psp->lParam));
}

/* What every page does with the sheet's notifications: keeps the page on top, opens its help. */
INT_PTR config_page_notify(HWND page, NMHDR *nm)
{
    switch (nm->code) {
    case PSN_SETACTIVE:
        if (s_full_sheet)
            s_active_page = int(SendMessageA(GetParent(page), PSM_HWNDTOINDEX, reinterpret_cast<WPARAM>(page), 0));
        SetWindowLongPtrA(page, DWLP_MSGRESULT, 0);
        return TRUE;
    case PSN_HELP: {
        const page_row *row = row_of(int(reinterpret_cast<UINT_PTR>(GetPropA(page, kDialogTemplateProperty))));
        if (row && row->help_topic)
            show_help(page, HELP_CONTEXT, row->help_topic);
        return TRUE;
    }
    }
    return FALSE;
}

/**********************************************************************
 * config_show_sheet
 *
 * page_id: one page, or -1 (or 0) for the full sheet. True when closed with OK.
 */
bool config_show_sheet(HWND owner, int page_id)
{
    PROPSHEETPAGEA pages[kPageCount] = {};
    int count = 0;
    for (const page_row &row : kPages) {
        if (page_id > 0 && row.id != page_id)
            continue;
        PROPSHEETPAGEA &p = pages[count++];
        p.dwSize = sizeof p;
        p.dwFlags = PSP_HASHELP;
        p.hInstance = g_coffer.instance;
        p.pszTemplate = MAKEINTRESOURCEA(row.id);
        DLGPROC proc = row.proc;
        if (!proc && g_ops.config_page_proc)
            proc = g_ops.config_page_proc(row.id);
        p.pfnDlgProc = proc ? proc : plain_page_proc;
        p.lParam = row.id;
    }
    if (count == 0)
        return false;

    char caption[64];
    lstrcpynA(caption, load_res_string(914), sizeof caption);
    PROPSHEETHEADERA h = {};
    h.dwSize = sizeof h;
    h.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | PSH_HASHELP;
    h.hwndParent = owner;
    h.hInstance = g_coffer.instance;
    h.pszCaption = caption;
    h.nPages = UINT(count);
    h.ppsp = pages;
    const bool full = count > 1;
    h.nStartPage = full && s_last_page < count ? UINT(s_last_page) : 0;

    const bool saved_full = s_full_sheet;
    const int saved_active = s_active_page;
    s_full_sheet = full;
    s_active_page = -1;
    const WORD saved_dialog = g_coffer.dialog_id;
    g_coffer.dialog_id = WORD(full ? IDD_VIEW_PAGE : page_id);
    INT_PTR r = PropertySheetA(&h);
    g_coffer.dialog_id = saved_dialog;
    if (full && s_active_page >= 0)
        s_last_page = s_active_page;
    s_full_sheet = saved_full;
    s_active_page = saved_active;
    return r > 0;
}

/* The window's configuration commands (45, 100, 110, 143, 144) reach the sheet. */
void config_install_hooks(void)
{
    g_ops.config_sheet = [](HWND owner, int page) { config_show_sheet(owner, page > 0 ? page : -1); };
}
