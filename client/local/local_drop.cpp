// LocalDocument's paste and drop: what the local window accepts, the effect a drag gets over a
// target, and the copy or move of the dropped items (see local_document.h).
//
// Data is taken in this order: remote items ("FilePropertyList") are offered to
// AcceptRemoteItems first; then local items as the shell's item-id array ("Shell IDList
// Array"); then a plain file-drop list (CF_HDROP), as other programs drag files.
#include "local_document.h"

#include <shellapi.h>
#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

#include "client_app.h"
#include "explorer_frame.h"
#include "file_system_cache.h"
#include "framework/module_state.h"
#include "framework/oledata.h"
#include "framework/winapp.h"
#include "framework/prompt_hook.h"
#include "local_file_helpers.h"
#include "remote_items.h"
#include "resource.h"
#include "shell_item.h"
#include "string_zz.h"

namespace {

ShellItem* ItemOf(FileSystemCacheNode* node)
{
    // A null node gives a null item, so callers need to test only the item pointer for both cases.
    return node != nullptr ? node->GetShellItem() : nullptr;
}

// The drop menus of the context-menu resource, by position.
constexpr int kOwnItemsDropMenu = 4;
// GetSubMenu counts from zero, so inserting or moving a popup ahead of these in the resource makes
// DropMenu open the wrong one.
constexpr int kRemoteItemsDropMenu = 6;
// Their commands (as the resource numbers them).
constexpr UINT kDropCopyHere = 32860;
constexpr UINT kDropMoveHere = 32861;
constexpr UINT kDropDownloadHere = 32865;
constexpr UINT kDropDownloadAscii = 32866;
constexpr UINT kDropDownloadBinary = 32867;

// Shown when a block of local items was handed over but could not be read; data in no known format
// is refused without a message.
const char kUnformedList[] = "Failed to form the list of selected items.\n\nThe file operation cannot continue.";

// Whether an item id list starting at offset ends (with its zero id) inside the block.
bool IdListFits(const BYTE* base, SIZE_T size, SIZE_T offset)
{
    // Each entry begins with a two-byte size that counts itself, so adding it leads to the next
    // entry. An entry of 20 bytes at offset 100 leads to 120, and a zero there ends the list if
    // the block has at least 122 bytes.
    while (offset + sizeof(USHORT) <= size) {
        USHORT cb = 0;
        std::memcpy(&cb, base + offset, sizeof cb);
        if (cb == 0)
            return true;
        // A size of 1 cannot even cover its own field. Refusing it means each step advances by at
        // least two bytes.
        if (cb < sizeof(USHORT))
            return false;
        offset += cb;
    }
    return false;
}

// The paths an item-id array names; false when the block is malformed or an item has no path.
bool ReadItemIdArray(HGLOBAL block, std::vector<CString>& paths)
{
    const SIZE_T size = ::GlobalSize(block);
    auto* base = static_cast<const BYTE*>(::GlobalLock(block));
    if (base == nullptr)
        return false;
    // The count may be read only once the block is known to hold it and at least one offset.
    bool formed = size >= sizeof(UINT) * 2;
    const UINT count = formed ? reinterpret_cast<const CIDA*>(base)->cidl : 0;
    // The array holds count + 1 offsets after the count, hence count + 2 UINTs. A 12-byte block
    // passes with count 1 (needs 12) and fails with count 2 (needs 16). The comparison with size /
    // sizeof(UINT) comes first so that a huge count cannot wrap count + 2 to a small number.
    formed = formed && count != 0 && count < size / sizeof(UINT) && sizeof(UINT) * (count + 2) <= size;
    LPCITEMIDLIST parent = nullptr;
    // Offset 0 is the parent folder's id list and offsets 1 to count are the items relative to it,
    // so the loop runs through count inclusive.
    for (UINT i = 0; formed && i <= count; ++i) {
        const UINT offset = reinterpret_cast<const CIDA*>(base)->aoffset[i];
        formed = IdListFits(base, size, offset);
        if (!formed)
            break;
        auto* list = reinterpret_cast<LPCITEMIDLIST>(base + offset);
        if (i == 0) {
            parent = list;
            continue;
        }
        // An item's list is relative to the parent, so the two are joined before the shell can
        // turn them into a path. One item without a file-system path makes the whole read fail.
        LPITEMIDLIST absolute = ConcatIdLists(parent, list);
        char path[MAX_PATH];
        formed = absolute != nullptr && ::SHGetPathFromIDListA(absolute, path) && path[0] != '\0';
        if (formed)
            paths.push_back(path);
        ::CoTaskMemFree(absolute);
    }
    ::GlobalUnlock(block);
    // On failure paths may still hold the items read before the bad one, so callers must go by the
    // result, not by the vector.
    return formed;
}

// The paths of a file-drop list (narrow or wide names); false when the block is malformed.
bool ReadFileDropList(HGLOBAL block, std::vector<CString>& paths)
{
    const SIZE_T size = ::GlobalSize(block);
    auto* base = static_cast<const BYTE*>(::GlobalLock(block));
    if (base == nullptr)
        return false;
    bool formed = size >= sizeof(DROPFILES);
    const DROPFILES* header = reinterpret_cast<const DROPFILES*>(base);
    SIZE_T at = formed ? header->pFiles : 0;
    // pFiles is counted from the start of the block, so the names must begin after the header and
    // before the end.
    formed = formed && at >= sizeof(DROPFILES) && at < size;
    const bool wide = formed && header->fWide;
    while (formed) {
        // One name up to its NUL, all inside the block; an empty name ends the list.
        CString path;
        if (wide) {
            std::wstring name;
            // The bounds test sets formed before the character is copied, so nothing past the
            // block is read. The copy goes through memcpy because the names may start at an odd
            // offset.
            for (WCHAR c; (formed = at + sizeof(WCHAR) <= size) && (std::memcpy(&c, base + at, sizeof c), c != 0);
                 at += sizeof(WCHAR))
                name += c;
            // Two different ends leave here: an empty name with formed still true is the proper
            // end of the list, while running out of block leaves formed false.
            if (!formed || name.empty())
                break;
            at += sizeof(WCHAR);
            char narrow[MAX_PATH];
            formed = ::WideCharToMultiByte(CP_ACP, 0, name.c_str(), -1, narrow, MAX_PATH, nullptr, nullptr) > 0;
            path = narrow;
        } else {
            SIZE_T end = at;
            while (end < size && base[end] != 0)
                ++end;
            // With names from offset 20, "C:\a" takes 20 to 23 and its NUL is at 24, so the next
            // name starts at 25. A NUL found right at the start of a name ends the list.
            formed = end < size;
            if (!formed || end == at)
                break;
            // The longest narrow name taken is 259 characters, leaving room for the NUL in
            // MAX_PATH; a longer one fails the whole list.
            formed = end - at < MAX_PATH;
            path = CString(reinterpret_cast<const char*>(base + at), static_cast<int>(end - at));
            at = end + 1;
        }
        if (formed)
            paths.push_back(path);
    }
    ::GlobalUnlock(block);
    // A list that lacks its closing empty name is refused even if its names were read, and so is
    // one without any names.
    return formed && !paths.empty();
}

// The folder a path is in, without a trailing backslash.
CString FolderOf(const CString& path)
{
    CString folder, name;
    SplitLocalPath(path, folder, name);
    // The limit of 3 keeps the backslash of a drive root: "C:\work\" becomes "C:\work", but "C:\"
    // stays as it is.
    while (folder.GetLength() > 3 && folder.Right(1) == "\\")
        folder = folder.Left(folder.GetLength() - 1);
    return folder;
}

}  // namespace

CString LocalDocument::DropDestination(FileSystemCacheNode* target)
{
    ShellItem* item = ItemOf(target);
    CString destination;
    if (item == nullptr || !GetShellItemPath(item, destination) || destination.IsEmpty())
        return CString();
    if (item->IsPlainFile())
        return FolderOf(destination);
    if (!item->IsFileSystemFolder())
        return CString();
    // Trimmed the same way as FolderOf, because GetDropEffect compares the two results as text.
    while (destination.GetLength() > 3 && destination.Right(1) == "\\")
        destination = destination.Left(destination.GetLength() - 1);
    return destination;
}

// Tests only which formats are offered, without reading a block or knowing the target. Data
// accepted here can still be refused by GetDropEffect or AcceptData.
BOOL LocalDocument::CanAcceptData(COleDataObject* data)
{
    ClientApp* app = GetClientApp();
    if (data == nullptr || app == nullptr)
        return FALSE;
    return (app->m_remoteClipboardFormat != 0 &&
            data->IsDataAvailable(static_cast<CLIPFORMAT>(app->m_remoteClipboardFormat))) ||
           (app->m_localClipboardFormat != 0 &&
            data->IsDataAvailable(static_cast<CLIPFORMAT>(app->m_localClipboardFormat))) ||
           data->IsDataAvailable(CF_HDROP);
}

// The paths of local items in the data (item-id array first, then the file-drop list).
static bool ReadLocalItems(COleDataObject* data, std::vector<CString>& paths, bool& offered)
{
    // The result and offered together tell three cases apart: read, offered but unreadable, and
    // not offered at all. AcceptData shows its message only for the second.
    ClientApp* app = GetClientApp();
    offered = false;
    if (app != nullptr && app->m_localClipboardFormat != 0) {
        if (HGLOBAL block = data->GetGlobalData(static_cast<CLIPFORMAT>(app->m_localClipboardFormat))) {
            offered = true;
            const bool formed = ReadItemIdArray(block, paths);
            ::GlobalFree(block);
            // Once an item-id array was delivered its result is final; an unreadable one does not
            // fall back to the file-drop list.
            return formed;
        }
    }
    if (HGLOBAL block = data->GetGlobalData(CF_HDROP)) {
        offered = true;
        const bool formed = ReadFileDropList(block, paths);
        ::GlobalFree(block);
        return formed;
    }
    return false;
}

DROPEFFECT LocalDocument::GetDropEffect(FileSystemCacheNode* target, COleDataObject* data, DWORD keyState,
                                        BOOL* isFolder)
{
    ShellItem* item = ItemOf(target);
    // Set before any early return, so the caller learns it even when the effect is none. It is
    // FALSE over a plain file, although a drop there goes into the file's folder.
    if (isFolder != nullptr)
        *isFolder = item != nullptr && item->IsFileSystemFolder();
    ClientApp* app = GetClientApp();
    const CString destination = DropDestination(target);
    if (data == nullptr || app == nullptr || destination.IsEmpty())
        return DROPEFFECT_NONE;
    if (app->m_remoteClipboardFormat != 0 &&
        data->IsDataAvailable(static_cast<CLIPFORMAT>(app->m_remoteClipboardFormat)))
        return DROPEFFECT_COPY;  // a download
    std::vector<CString> paths;
    bool offered = false;
    if (!ReadLocalItems(data, paths, offered) || paths.empty())
        return DROPEFFECT_NONE;
    // Only the first path is compared, and it decides for the whole selection. Dragging
    // C:\Work\a.txt over c:\work gives no drop, since case is ignored.
    if (FolderOf(paths[0]).CompareNoCase(destination) == 0)
        return DROPEFFECT_NONE;  // already there
    // The mask drops the mouse-button bits of keyState. Two keys together, such as Ctrl with
    // Shift, match no case and give no drop.
    switch (keyState & (MK_CONTROL | MK_SHIFT | MK_ALT)) {
    case 0:
    case MK_CONTROL:
        return DROPEFFECT_COPY;
    case MK_SHIFT:
    case MK_ALT:
        return DROPEFFECT_MOVE;
    default:
        return DROPEFFECT_NONE;
    }
}

int LocalDocument::AcceptRemoteItems(HGLOBAL block, FileSystemCacheNode* target, int kind, int transferType)
{
    // A download through the transfer window: remote items are always copied, never moved.
    (void)kind;
    // The leading :: selects the free function; without it the name would find this member. The
    // answer here is 1 or 0, so AcceptData goes on to the local formats after a remote block only
    // if an override answers -1.
    return ::AcceptRemoteItems(block, target, transferType) ? 1 : 0;
}

BOOL LocalDocument::AcceptData(COleDataObject* data, FileSystemCacheNode* target, int kind, int transferType)
{
    ClientApp* app = GetClientApp();
    if (data == nullptr || app == nullptr || target == nullptr)
        return FALSE;
    if (app->m_remoteClipboardFormat != 0) {
        if (HGLOBAL block = data->GetGlobalData(static_cast<CLIPFORMAT>(app->m_remoteClipboardFormat))) {
            const int taken = AcceptRemoteItems(block, target, kind, transferType);
            ::GlobalFree(block);
            if (taken >= 0)
                return taken != 0;
        }
    }
    // The destination is resolved to a path before the transfer, so the target node is not needed
    // once the refresh starts replacing nodes.
    const CString destination = DropDestination(target);
    if (destination.IsEmpty())
        return FALSE;
    std::vector<CString> paths;
    bool offered = false;
    if (!ReadLocalItems(data, paths, offered)) {
        if (offered)
            AfxMessageBox(kUnformedList, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    return TransferPaths(paths, destination, kind == 1);
}

BOOL LocalDocument::TransferPaths(const std::vector<CString>& paths, const CString& destination, bool move)
{
    // SHFileOperation takes lists of NUL-terminated paths closed by an extra NUL. Both lists must
    // stay alive until the call returns, as the structure only points into them.
    StringZZ from;
    for (const CString& path : paths)
        from.Add(path);
    StringZZ to;
    to.Add(destination);
    SHFILEOPSTRUCTA operation = {};
    operation.hwnd = m_frame != nullptr ? m_frame->GetSafeHwnd() : nullptr;
    operation.wFunc = move ? FO_MOVE : FO_COPY;
    operation.pFrom = from.GetBlock();
    operation.pTo = to.GetBlock();
    operation.fFlags = FOF_NOCONFIRMMKDIR;
    operation.lpszProgressTitle = "Transferring...";
    // The call can return 0 although the user cancelled part of the work, so the abort flag is
    // tested as well. FALSE can therefore follow a transfer that was partly done, and the views
    // are not refreshed then.
    if (::SHFileOperationA(&operation) != 0 || operation.fAnyOperationsAborted)
        return FALSE;
    RefreshFolder();
    return TRUE;
}

// The block stays the caller's: it is read here but not freed.
BOOL LocalDocument::AcceptItemIdArray(HGLOBAL block, FileSystemCacheNode* target, bool move)
{
    const CString destination = DropDestination(target);
    if (destination.IsEmpty())
        return FALSE;
    std::vector<CString> paths;
    if (!ReadItemIdArray(block, paths)) {
        AfxMessageBox(kUnformedList, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    return TransferPaths(paths, destination, move);
}

BOOL LocalDocument::Drop(FileSystemCacheNode* target, COleDataObject* data, int kind)
{
    // The refresh after the copy refills the views: hold the target meanwhile.
    if (target == nullptr)
        return FALSE;
    // Taken and given back around the single call, with no return between them, so the count stays
    // balanced whether or not the drop succeeds.
    AddItemReference(target);
    const BOOL done = AcceptData(data, target, kind == 1 ? 1 : 0, -1);
    ReleaseItem(target);
    return done;
}

DROPEFFECT LocalDocument::DropMenu(FileSystemCacheNode* target, COleDataObject* data, CPoint point, HWND owner)
{
    ClientApp* app = GetClientApp();
    if (app == nullptr || data == nullptr)
        return DROPEFFECT_NONE;
    const bool remote = app->m_remoteClipboardFormat != 0 &&
                        data->IsDataAvailable(static_cast<CLIPFORMAT>(app->m_remoteClipboardFormat));
    // A move is offered where Shift would move.
    const bool movable = !remote && GetDropEffect(target, data, MK_SHIFT, nullptr) == DROPEFFECT_MOVE;
    // Called with no key held, so this asks whether a plain copy could go there; if not, no menu
    // appears.
    if (!remote && GetDropEffect(target, data, 0, nullptr) == DROPEFFECT_NONE)
        return DROPEFFECT_NONE;
    HMENU menu = ::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_CONTEXT_MENUS));
    if (menu == nullptr)
        return DROPEFFECT_NONE;
    HMENU popup = ::GetSubMenu(menu, remote ? kRemoteItemsDropMenu : kOwnItemsDropMenu);
    ::SetMenuDefaultItem(popup, 0, TRUE);
    if (!remote)
        ::EnableMenuItem(popup, kDropMoveHere, MF_BYCOMMAND | (movable ? MF_ENABLED : MF_GRAYED));
    // TPM_RETURNCMD makes the call return the chosen command, or 0 when the menu is dismissed. The
    // popup belongs to the loaded menu, so destroying that one frees both.
    const UINT command = static_cast<UINT>(::TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD,
                                                           point.x, point.y, 0, owner, nullptr));
    ::DestroyMenu(menu);
    int kind = 0;
    int transferType = -1;
    switch (command) {
    case kDropCopyHere:
    case kDropDownloadHere:
        break;
    case kDropMoveHere:
        kind = 1;
        break;
    case kDropDownloadAscii:
        transferType = 1;
        break;
    case kDropDownloadBinary:
        transferType = 2;
        break;
    default:
        return DROPEFFECT_NONE;  // Cancel, or no choice
    }
    // The effect is reported only after the transfer succeeded; a refused or cancelled one counts
    // as no drop.
    if (!AcceptData(data, target, kind, transferType))
        return DROPEFFECT_NONE;
    return kind == 1 ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
}

BOOL LocalDocument::PasteFromClipboard(FileSystemCacheNode* target)
{
    COleDataObject data;
    if (target == nullptr || !data.AttachClipboard())
        return FALSE;
    AddItemReference(target);
    // Kind 0 means a paste copies, whatever the source program put on the clipboard as its
    // preferred effect.
    const BOOL done = AcceptData(&data, target, 0, -1);
    ReleaseItem(target);
    return done;
}
