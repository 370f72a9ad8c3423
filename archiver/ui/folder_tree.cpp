/* The shell folder tree: each item holds its parent's folder object, its own item id and its
 * full item id; branches are filled when they open. */
#include "folder_tree.h"

#include <shlobj.h>
#include <shlwapi.h>

#include "archiver/core/settings/settings.h"

namespace {

// The data behind a tree item, held in its lParam. It owns a reference to the parent folder and
// both id lists; treeview_notify gives them back on TVN_DELETEITEM, so an owner that does not pass
// that notification on leaks them.
struct tree_item {
    IShellFolder *parent;     /* the folder that holds the item (AddRef'd) */
    LPITEMIDLIST relative;    /* the item's id within the parent */
    LPITEMIDLIST full;        /* from the desktop */
    bool filled;
};

// Null for a null item or when the tree cannot find it. TVI_ROOT is a marker and not an item, so
// treeview_add_children sorts it out before calling here.
tree_item *item_data(HWND tree, HTREEITEM item)
{
    TVITEMA tv = {};
    tv.mask = TVIF_PARAM;
    tv.hItem = item;
    if (!item || !TreeView_GetItem(tree, &tv))
        return nullptr;
    return reinterpret_cast<tree_item *>(tv.lParam);
}

int icon_of(LPCITEMIDLIST full, UINT extra)
{
    // Zeroed, so a failed look-up gives icon 0. With SHGFI_PIDL the first argument of the call is
    // read as an id list and not as a path.
    SHFILEINFOA info = {};
    SHGetFileInfoA(reinterpret_cast<LPCSTR>(full), 0, &info, sizeof info,
                   SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_SMALLICON | extra);
    return info.iIcon;
}

/* The folder object of an item: the desktop for the root. */
IShellFolder *folder_of(tree_item *data)
{
    IShellFolder *desktop = nullptr;
    if (FAILED(SHGetDesktopFolder(&desktop)))
        return nullptr;
    // An id list whose first size is 0 is empty and stands for the desktop itself, which is
    // returned as it is instead of being bound to.
    if (!data || !data->full || data->full->mkid.cb == 0)
        return desktop;
    IShellFolder *folder = nullptr;
    // When binding fails, folder stays null, which the caller checks. A folder that is returned
    // carries a reference the caller must release.
    desktop->BindToObject(data->full, nullptr, IID_IShellFolder, reinterpret_cast<void **>(&folder));
    desktop->Release();
    return folder;
}

// Takes over relative, which the item then owns; folder gets its own reference and parent_full is
// copied into the combined list, so both stay the caller's.
HTREEITEM insert(HWND tree, HTREEITEM parent, IShellFolder *folder, LPITEMIDLIST relative, LPCITEMIDLIST parent_full)
{
    tree_item *data = new tree_item{folder, relative, ILCombine(parent_full, relative), false};
    folder->AddRef();
    char name[MAX_PATH] = "";
    STRRET ret;
    if (SUCCEEDED(folder->GetDisplayNameOf(relative, SHGDN_INFOLDER, &ret)))
        StrRetToBufA(&ret, relative, name, sizeof name);
    // Goes in as the question and comes back as the answer. It decides whether the item gets an
    // expand button, so a branch can show as openable without being listed.
    ULONG attributes = SFGAO_HASSUBFOLDER;
    LPCITEMIDLIST ids[1] = {relative};
    folder->GetAttributesOf(1, ids, &attributes);
    TVINSERTSTRUCTA ins = {};
    ins.hParent = parent;
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN;
    ins.item.pszText = name;
    ins.item.lParam = reinterpret_cast<LPARAM>(data);
    /* the icons are looked up when the item first shows (TVN_GETDISPINFO): the shell's look-up
       is most of an item's cost, and most items of a branch opened on the way never show */
    ins.item.iImage = I_IMAGECALLBACK;
    ins.item.iSelectedImage = I_IMAGECALLBACK;
    ins.item.cChildren = (attributes & SFGAO_HASSUBFOLDER) ? 1 : 0;
    return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&ins)));
}

int CALLBACK compare_items(LPARAM a, LPARAM b, LPARAM)
{
    const tree_item *x = reinterpret_cast<const tree_item *>(a);
    const tree_item *y = reinterpret_cast<const tree_item *>(b);
    // Siblings have the same parent folder, so the parent of either one can compare both ids.
    HRESULT r = x->parent->CompareIDs(0, x->relative, y->relative);
    // The order is in the low 16 bits as a signed number: 0xFFFF becomes -1 and puts x first.
    // Without the cast it would read as 65535 and put x last.
    return short(HRESULT_CODE(r));
}

}  // namespace

bool treeview_init(HWND dialog, int control)
{
    HWND tree = GetDlgItem(dialog, control);
    if (!tree)
        return false;
    SHFILEINFOA info = {};
    // The call is made for the image list it returns: the system's small icons, shared and owned
    // by the shell, whose indexes icon_of hands out.
    HIMAGELIST icons = reinterpret_cast<HIMAGELIST>(
        SHGetFileInfoA("C:\\", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
    if (icons)
        TreeView_SetImageList(tree, icons, TVSIL_NORMAL);
    const bool show_desktop = settings_get_int("Coffer", "ShowDeskTop", 1, kSettingsFile) != 0;
    IShellFolder *desktop = nullptr;
    LPITEMIDLIST root = nullptr;
    if (FAILED(SHGetDesktopFolder(&desktop)) || FAILED(SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, &root))) {
        if (desktop)
            desktop->Release();
        return false;
    }
    if (show_desktop) {
        /* the desktop itself: an empty relative id under no parent */
        tree_item *data = new tree_item{desktop, ILClone(root), ILClone(root), false};
        desktop->AddRef();
        char name[MAX_PATH] = "Escritorio";
        STRRET ret;
        if (SUCCEEDED(desktop->GetDisplayNameOf(root, SHGDN_NORMAL, &ret)))
            StrRetToBufA(&ret, root, name, sizeof name);
        TVINSERTSTRUCTA ins = {};
        ins.hParent = TVI_ROOT;
        ins.hInsertAfter = TVI_LAST;
        ins.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN;
        ins.item.pszText = name;
        ins.item.lParam = reinterpret_cast<LPARAM>(data);
        ins.item.iImage = ins.item.iSelectedImage = icon_of(root, 0);
        ins.item.cChildren = 1;
        HTREEITEM item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&ins)));
        // Filled before it is expanded. If the expansion notifies the owner and it calls
        // treeview_notify, the filled mark makes that second request return at once.
        treeview_add_children(tree, item);
        TreeView_Expand(tree, item, TVE_EXPAND);
    } else {
        // Without a desktop item the desktop's folders become the top level; treeview_select_path
        // tells the two layouts apart.
        treeview_add_children(tree, TVI_ROOT);
    }
    CoTaskMemFree(root);
    desktop->Release();
    return true;
}

void treeview_add_children(HWND tree, HTREEITEM parent)
{
    tree_item *data = parent == TVI_ROOT ? nullptr : item_data(tree, parent);
    // Makes repeated calls harmless for an item. TVI_ROOT has no data and so no such mark: a
    // second call for it would list the folders twice.
    if (data && data->filled)
        return;
    IShellFolder *folder = folder_of(data);
    if (!folder)
        return;
    HCURSOR cursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    // While the mouse is captured no WM_SETCURSOR is sent, so the wait cursor stays during a slow
    // listing.
    SetCapture(tree);
    LPITEMIDLIST parent_full = nullptr;
    // The top level has no item to take the full id from, so the desktop's id is fetched and freed
    // again below.
    if (!data)
        SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, &parent_full);
    IEnumIDList *list = nullptr;
    if (SUCCEEDED(folder->EnumObjects(GetParent(tree), SHCONTF_FOLDERS, &list)) && list) {
        LPITEMIDLIST id;
        ULONG fetched;
        // One id at a time; insert takes over its ownership, so it is not freed here.
        while (list->Next(1, &id, &fetched) == S_OK && fetched == 1)
            insert(tree, parent, folder, id, data ? data->full : parent_full);
        list->Release();
    }
    if (parent_full)
        CoTaskMemFree(parent_full);
    // Sorted once after the listing; FALSE keeps the sort to this level.
    TVSORTCB sort = {parent, compare_items, 0};
    TreeView_SortChildrenCB(tree, &sort, FALSE);
    // Set even when nothing could be listed, so an empty or unreadable folder is not tried again
    // until treeview_refill clears the mark.
    if (data)
        data->filled = true;
    folder->Release();
    ReleaseCapture();
    SetCursor(cursor);
}

void treeview_refill(HWND tree, HTREEITEM item)
{
    tree_item *data = item_data(tree, item);
    if (!data)
        return;
    // Deleting a child makes its handle invalid, so the loop asks for the first child again each
    // time. The tree's TVN_DELETEITEM frees the child's data.
    for (HTREEITEM child = TreeView_GetChild(tree, item); child; child = TreeView_GetChild(tree, item))
        TreeView_DeleteItem(tree, child);
    // Must be cleared before treeview_add_children, which otherwise returns without listing
    // anything.
    data->filled = false;
    TVITEMA tv = {};
    tv.mask = TVIF_CHILDREN;
    tv.hItem = item;
    // A folder that had no subfolders was inserted without an expand button; it needs one now that
    // a folder may have been made in it.
    tv.cChildren = 1;
    TreeView_SetItem(tree, &tv);
    treeview_add_children(tree, item);
}

bool treeview_item_path(HWND tree, HTREEITEM item, char *out)
{
    tree_item *data = item_data(tree, item);
    return data && SHGetPathFromIDListA(data->full, out);
}

/**********************************************************************
 * treeview_select_path
 *
 * The path is parsed into its item ids; each level's children are compared with the next id,
 * opening branches as it goes.
 */
bool treeview_select_path(HWND tree, const char *path)
{
    IShellFolder *desktop = nullptr;
    if (FAILED(SHGetDesktopFolder(&desktop)))
        return false;
    WCHAR wide[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, path, -1, wide, MAX_PATH);
    LPITEMIDLIST target = nullptr;
    ULONG eaten = 0;
    HRESULT r = desktop->ParseDisplayName(nullptr, nullptr, wide, &eaten, &target, nullptr);
    desktop->Release();
    if (FAILED(r) || !target)
        return false;

    HTREEITEM level = TreeView_GetRoot(tree);
    tree_item *root = item_data(tree, level);
    // An empty full id marks the layout with a desktop item. Otherwise level already is the first
    // of the top-level folders.
    if (root && root->full->mkid.cb == 0) {   /* the desktop item: its children are the first level */
        treeview_add_children(tree, level);
        level = TreeView_GetChild(tree, level);
    }
    HTREEITEM deepest = nullptr;
    LPCITEMIDLIST step = target;
    while (step->mkid.cb && level) {
        HTREEITEM match = nullptr;
        for (HTREEITEM item = level; item && !match; item = TreeView_GetNextSibling(tree, item)) {
            tree_item *data = item_data(tree, item);
            // An item lies on the way when its full id is the target's or a leading part of it.
            // For C:\Work the computer matches first, then C:, then Work itself.
            if (data && (ILIsEqual(data->full, target) || ILIsParent(data->full, target, FALSE)))
                match = item;
        }
        // The path leaves the tree here; the deepest item found so far is still selected.
        if (!match)
            break;
        deepest = match;
        // An id begins with its own size in bytes, so adding it leads to the next one; a size of 0
        // ends the list.
        step = reinterpret_cast<LPCITEMIDLIST>(reinterpret_cast<const BYTE *>(step) + step->mkid.cb);
        // Stops before the target is filled and expanded: its parents are opened, the target
        // itself stays closed.
        if (!step->mkid.cb)
            break;
        treeview_add_children(tree, match);
        TreeView_Expand(tree, match, TVE_EXPAND);
        level = TreeView_GetChild(tree, match);
    }
    CoTaskMemFree(target);
    if (!deepest)
        return false;
    TreeView_SelectItem(tree, deepest);
    TreeView_EnsureVisible(tree, deepest);
    return true;
}

bool treeview_notify(HWND tree, const NMHDR *nm)
{
    if (nm->hwndFrom != tree)
        return false;
    // Both the ANSI and the Unicode code are accepted, as the tree may send either; the fields
    // used here lie alike in both forms.
    if (nm->code == TVN_ITEMEXPANDINGA || nm->code == TVN_ITEMEXPANDINGW) {
        const NMTREEVIEWA *tv = reinterpret_cast<const NMTREEVIEWA *>(nm);
        // The notification also comes before a branch closes, which needs no listing.
        if (tv->action & TVE_EXPAND)
            treeview_add_children(tree, tv->itemNew.hItem);
        return true;
    }
    if (nm->code == TVN_GETDISPINFOA || nm->code == TVN_GETDISPINFOW) {
        /* the image fields lie alike in both forms */
        NMTVDISPINFOA *info = reinterpret_cast<NMTVDISPINFOA *>(const_cast<NMHDR *>(nm));
        const tree_item *data = reinterpret_cast<const tree_item *>(info->item.lParam);
        if (data && (info->item.mask & (TVIF_IMAGE | TVIF_SELECTEDIMAGE))) {
            if (info->item.mask & TVIF_IMAGE)
                info->item.iImage = icon_of(data->full, 0);
            if (info->item.mask & TVIF_SELECTEDIMAGE)
                info->item.iSelectedImage = icon_of(data->full, SHGFI_OPENICON);
            info->item.mask |= TVIF_DI_SETITEM;   /* kept: asked once an item */
        }
        return true;
    }
    if (nm->code == TVN_DELETEITEMA || nm->code == TVN_DELETEITEMW) {
        const NMTREEVIEWA *tv = reinterpret_cast<const NMTREEVIEWA *>(nm);
        tree_item *data = reinterpret_cast<tree_item *>(tv->itemOld.lParam);
        // The one place that frees an item's data, undoing what insert and treeview_init took.
        if (data) {
            data->parent->Release();
            CoTaskMemFree(data->relative);
            CoTaskMemFree(data->full);
            delete data;
        }
        return true;
    }
    return false;
}
