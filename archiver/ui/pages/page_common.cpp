/* What the three pages share. */
#include "pages.h"

#include <commctrl.h>
#include <prsht.h>
#include <shlobj.h>

#include "archiver/core/common/common.h"

// Sets up the pages' dialog property, returns their verdict to the property sheet, and lets a
// folder be picked into an edit field.
void page_init(HWND page, LPARAM lp)
{
    const PROPSHEETPAGEA *psp = reinterpret_cast<const PROPSHEETPAGEA *>(lp);
    SetPropA(page, kDialogTemplateProperty, reinterpret_cast<HANDLE>(psp->lParam));
}

void page_result(HWND page, bool ok)
{
    // The sheet reads the verdict from this slot, so the dialog procedure must still return TRUE
    // afterwards.
    SetWindowLongPtrA(page, DWLP_MSGRESULT, ok ? PSNRET_NOERROR : PSNRET_INVALID_NOCHANGEPAGE);
}

void page_browse_folder(HWND page, int field)
{
    char folder[MAX_PATH] = "";
    BROWSEINFOA bi = {};
    bi.hwndOwner = page;
    bi.pszDisplayName = folder;
    bi.ulFlags = BIF_RETURNONLYFSDIRS;
    LPITEMIDLIST items = SHBrowseForFolderA(&bi);
    if (!items)
        return;
    if (SHGetPathFromIDListA(items, folder))
        SetDlgItemTextA(page, field, folder);
    // The shell allocated the item list; it is freed even when it yields no path.
    CoTaskMemFree(items);
}
