// LocalDocument: Copy Path, Set Initial Directory, the Rename dialog (Rename with Shift held),
// Up One Level and the tree's listing of a folder it opens (see local_document.h).
#include "local_document.h"

#include <shlobj.h>

#include "client_app.h"
#include "config/global_configuration.h"
#include "config/options_dialogs/remote_command_dialogs.h"
#include "explorer_frame.h"
#include "explorer_views.h"
#include "file_system_cache.h"
#include "framework/arrays.h"
#include "framework/cmdui.h"
#include "shell_item.h"

namespace {

ShellItem* ItemOf(FileSystemCacheNode* node)
{
    return node != nullptr ? node->GetShellItem() : nullptr;
}

// Puts the text on the clipboard as CF_TEXT.
BOOL PutTextOnClipboard(HWND owner, const CString& text)
{
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, static_cast<SIZE_T>(text.GetLength()) + 1);
    char* bytes = block != nullptr ? static_cast<char*>(::GlobalLock(block)) : nullptr;
    if (bytes == nullptr) {
        if (block != nullptr)
            ::GlobalFree(block);
        return FALSE;
    }
    lstrcpynA(bytes, text, text.GetLength() + 1);
    ::GlobalUnlock(block);
    if (!::OpenClipboard(owner)) {
        ::GlobalFree(block);
        return FALSE;
    }
    ::EmptyClipboard();
    const BOOL put = ::SetClipboardData(CF_TEXT, block) != nullptr;
    ::CloseClipboard();
    if (!put)
        ::GlobalFree(block);
    return put;
}

// The one selected item of the active pane, or null.
FileSystemCacheNode* OnlyItem(const std::vector<FileSystemCacheNode*>& items)
{
    return items.size() == 1 ? items[0] : nullptr;
}

// The Rename dialog lists local items by their file names.
bool ReadLocalFindData(void* item, WIN32_FIND_DATAA& data)
{
    return item != nullptr && GetShellItemFindData(static_cast<ShellItem*>(item), data) != FALSE;
}

}  // namespace

BOOL LocalDocument::CanCopyPath(FileSystemCacheNode* node)
{
    ShellItem* item = ItemOf(node);
    return m_operation == kLocalIdle && item != nullptr && item->IsInFileSystem();
}

BOOL LocalDocument::CopyPath(FileSystemCacheNode* node)
{
    CString path;
    if (!CanCopyPath(node) || !GetShellItemPath(ItemOf(node), path) || path.IsEmpty())
        return FALSE;
    return PutTextOnClipboard(m_frame != nullptr ? m_frame->GetSafeHwnd() : nullptr, path);
}

BOOL LocalDocument::CanSetInitialDirectory(FileSystemCacheNode* node)
{
    ShellItem* item = ItemOf(node);
    return m_operation == kLocalIdle && item != nullptr && item->IsFileSystemFolder();
}

BOOL LocalDocument::SetInitialDirectory(FileSystemCacheNode* node)
{
    ClientApp* app = GetClientApp();
    GlobalConfiguration* config = app != nullptr ? app->GetGlobalConfiguration() : nullptr;
    CString path;
    if (config == nullptr || !CanSetInitialDirectory(node) || !GetShellItemPath(ItemOf(node), path) || path.IsEmpty())
        return FALSE;
    config->m_initialLocalFolder.m_value = path;
    return TRUE;
}

void LocalDocument::OnCopyPath()
{
    CopyPath(OnlyItem(SelectedItems()));
}

void LocalDocument::OnUpdateCopyPath(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(CanCopyPath(OnlyItem(SelectedItems())));
}

void LocalDocument::OnSetInitialDirectory()
{
    SetInitialDirectory(OnlyItem(SelectedItems()));
}

void LocalDocument::OnUpdateSetInitialDirectory(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(CanSetInitialDirectory(OnlyItem(SelectedItems())));
}

BOOL LocalDocument::RenameWithDialog(FileSystemCacheNode* node)
{
    ShellItem* item = ItemOf(node);
    ShellItem* current = ItemOf(m_current);
    if (item == nullptr || !CanRename({ node }))
        return FALSE;
    CString folder;
    if (current != nullptr)
        GetShellItemPath(current, folder);
    SetLocalFindDataReader(ReadLocalFindData);
    CPtrArray items;
    items.Add(item);
    CString name;
    RenameDialog dialog(FALSE, folder, &items, &name, m_frame);
    if (dialog.DoModal() != IDOK || name.IsEmpty())
        return FALSE;
    node->AddRef();  // the new listing lets go of the renamed row
    const HRESULT result = RenameItem(node, name);
    node->Release();
    return SUCCEEDED(result);
}

BOOL LocalDocument::ListContainer(FileSystemCacheNode* folder)
{
    return m_operation == kLocalIdle && ListFolder(folder, kFoldersOnly);
}

BOOL LocalDocument::IsReady()
{
    return m_operation == kLocalIdle;
}

BOOL LocalDocument::CanGoUp(FileSystemCacheNode* folder)
{
    ShellItem* item = ItemOf(folder);
    return m_operation == kLocalIdle && item != nullptr && !item->IsDesktop() && IdListSize(item->GetIdList()) > 0;
}

// The parent becomes the shown and selected folder: by its path, or by the marker of My
// Computer or Network Neighborhood, or the desktop.
BOOL LocalDocument::GoUp(FileSystemCacheNode* folder)
{
    if (!CanGoUp(folder))
        return FALSE;
    LPITEMIDLIST parent = ItemOf(folder)->GetParentIdList();
    if (parent == nullptr)
        return FALSE;
    CString target;
    char path[MAX_PATH] = "";
    if (IdListSize(parent) > 0 && ::SHGetPathFromIDListA(parent, path) && path[0] != '\0') {
        target = path;
    } else if (IdListSize(parent) > 0) {
        IShellFolder* desktop = nullptr;
        LPITEMIDLIST drives = nullptr;
        if (SUCCEEDED(::SHGetDesktopFolder(&desktop)) &&
            SUCCEEDED(::SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &drives)) &&
            desktop->CompareIDs(0, parent, drives) == 0)
            target = "\\\\\\\\\\D";
        else
            target = "\\\\\\\\\\N";
        if (drives != nullptr)
            ::CoTaskMemFree(drives);
        if (desktop != nullptr)
            desktop->Release();
    }
    ::CoTaskMemFree(parent);
    return Navigate(target.IsEmpty() ? nullptr : static_cast<LPCSTR>(target));
}
