// LocalDocument's user operations: delete, rename, create a folder, open with a program, and the
// clipboard formats of local items (the shell's item-id array and the file-drop list) with the
// paste of local items (see local_document.h).
#include "local_document.h"

#include <shellapi.h>
#include <shlobj.h>

#include <cstring>

#include "client_app.h"
#include "config/global_configuration.h"
#include "config/options_dialogs/open_with_dialog.h"
#include "explorer_frame.h"
#include "explorer_views.h"
#include "file_system_cache.h"
#include "framework/oledata.h"
#include "framework/prompt_hook.h"
#include "shell_item.h"
#include "string_zz.h"

namespace {

// Carries out the user's commands on local items by turning cache nodes into shell items, those
// into paths, and handing the paths to the Windows shell. Delete and rename set m_operation around
// the shell call, and both refuse to start while it is not idle. Opening runs down a chain: a
// folder, or a shortcut to one, is navigated to, a file goes to ShellExecute, and a file without
// an association passes through the Open With dialog to a command line and CreateProcess. For the
// clipboard, the items are packed into a file-drop list and an item-id array, which one data
// source then owns.
ShellItem* ItemOf(FileSystemCacheNode* node)
{
    return node != nullptr ? node->GetShellItem() : nullptr;
}

}  // namespace

// --- Commands of open with (window-free) ------------------------------------------------------

BOOL BuildOpenWithCommand(LPCSTR program, LPCSTR path, CString& command)
{
    CString text = program;
    // With a marker, the path is put in as it stands and the template decides on quotes: "edit /r
    // %1" and C:\a.txt give "edit /r C:\a.txt". Without one, the path is appended, and quoted if
    // it holds a space.
    const int marker = text.Find("%1");
    if (marker >= 0)
        text = text.Left(marker) + path + text.Mid(marker + 2);  // the first occurrence only
    else if (std::strchr(path, ' ') == nullptr)
        text.Format("%s %s", program, path);
    else
        text.Format("%s \"%s\"", program, path);
    char expanded[261];
    const DWORD length = ::ExpandEnvironmentStringsA(text, expanded, sizeof expanded);
    // The returned length counts the terminating zero, so 261 is the largest that fits, which is a
    // command of 260 characters. Zero means the call failed.
    if (length == 0 || length > sizeof expanded)
        return FALSE;  // does not fit: never cut
    command = expanded;
    return TRUE;
}

// --- Selection rules ----------------------------------------------------------------------------

BOOL LocalDocument::CanDelete(const std::vector<FileSystemCacheNode*>& items)
{
    // An operation in progress blocks a second one: the shell can show windows and dispatch
    // messages while it works, so a command may arrive before the first call has returned.
    if (m_operation != kLocalIdle || items.empty())
        return FALSE;
    for (FileSystemCacheNode* node : items) {
        ShellItem* item = ItemOf(node);
        // One unsuitable item refuses the whole selection. The file-system test comes before the
        // shell's own delete bit because the deletion is done by path; a drive root, for instance,
        // counts as no entry when its facts come from the path.
        if (item == nullptr || !item->IsFileSystemEntry() || !item->CanDelete())
            return FALSE;
    }
    return TRUE;
}

BOOL LocalDocument::CanRename(const std::vector<FileSystemCacheNode*>& items)
{
    if (m_operation != kLocalIdle || items.empty())
        return FALSE;
    for (FileSystemCacheNode* node : items) {
        ShellItem* item = ItemOf(node);
        if (item == nullptr || !item->IsFileSystemEntry() || !item->CanRename())
            return FALSE;
    }
    return TRUE;
}

// --- Operations ---------------------------------------------------------------------------------

BOOL LocalDocument::DeleteItems(const std::vector<FileSystemCacheNode*>& items, bool shiftHeld)
{
    if (!CanDelete(items))
        return FALSE;
    // The paths are gathered before any state changes, so an item without a path returns here with
    // nothing deleted, no operation marked and the views not yet told to be busy.
    StringZZ paths;
    for (FileSystemCacheNode* node : items) {
        CString path;
        if (!GetShellItemPath(ItemOf(node), path) || path.IsEmpty())
            return FALSE;
        paths.Add(path);
    }
    GlobalConfiguration* config = AppGlobalConfiguration();
    // Without a configuration the recycle bin is used. Holding Shift overrides the setting and
    // deletes for good.
    const bool toTrash = (config == nullptr || config->m_moveFilesToRecycleBin.m_value != 0) && !shiftHeld;
    // The panes show the wait cursor and take no item commands while the shell works.
    ExplorerUpdateHint busy;
    busy.value = 1;
    UpdateAllViews(nullptr, kHintBusy, &busy);
    m_operation = kLocalDelete;
    SHFILEOPSTRUCTA operation = {};
    operation.hwnd = m_frame != nullptr ? m_frame->GetSafeHwnd() : nullptr;
    operation.wFunc = FO_DELETE;
    operation.pFrom = paths.GetBlock();
    // FOF_ALLOWUNDO is what sends the files to the recycle bin; with no flags the shell removes
    // them permanently, after its own confirmation prompts.
    operation.fFlags = static_cast<FILEOP_FLAGS>(toTrash ? FOF_ALLOWUNDO : 0);
    operation.lpszProgressTitle = "Deleting...";
    const int result = ::SHFileOperationA(&operation);
    // The idle state is restored before the views hear that the wait is over, so a view that asks
    // CanDelete or CanRename from that update gets the normal answer. This happens whatever the
    // result was.
    m_operation = kLocalIdle;
    busy.value = 0;
    UpdateAllViews(nullptr, kHintBusy, &busy);
    // The shell can return 0 although the user cancelled part of the work, so the abort flag is
    // checked as well. In both cases the folder is not refreshed here.
    if (result != 0 || operation.fAnyOperationsAborted)
        return FALSE;
    RefreshFolder();
    return TRUE;
}

HRESULT LocalDocument::RenameItem(FileSystemCacheNode* node, LPCSTR newName)
{
    ShellItem* item = ItemOf(node);
    // The same code answers a busy document, an empty name and a node without a shell item;
    // failures after this point give E_FAIL.
    if (m_operation != kLocalIdle || newName == nullptr || *newName == '\0' || item == nullptr)
        return static_cast<HRESULT>(0xE0000001);
    CString from, target;
    if (!GetShellItemPath(item, from) || from.IsEmpty())
        return E_FAIL;
    if (std::strchr(newName, '\\') != nullptr) {
        target = newName;  // a path: the item moves there
    } else {
        CString folder, name;
        SplitLocalPath(from, folder, name);
        target = folder;
        AppendPathComponent(target, newName);
    }
    // The shell reads both names as lists ended by an extra zero, which a plain string does not
    // provide, hence a StringZZ even for one path.
    StringZZ source, destination;
    source.Add(from);
    destination.Add(target);
    m_operation = kLocalRename;
    SHFILEOPSTRUCTA operation = {};
    operation.hwnd = m_frame != nullptr ? m_frame->GetSafeHwnd() : nullptr;
    operation.wFunc = FO_RENAME;
    operation.pFrom = source.GetBlock();
    operation.pTo = destination.GetBlock();
    operation.lpszProgressTitle = "Renaming...";
    const int result = ::SHFileOperationA(&operation);
    m_operation = kLocalIdle;
    if (result != 0 || operation.fAnyOperationsAborted)
        return E_FAIL;
    RefreshFolder();
    return S_OK;
}

DWORD LocalDocument::CreateFolderNamed(LPCSTR name)
{
    ShellItem* current = ItemOf(m_current);
    CString path;
    // A new folder needs a real directory as its parent, so a virtual folder such as the desktop's
    // list of drives is answered with ERROR_PATH_NOT_FOUND and no message box.
    if (current == nullptr || !current->IsFileSystemFolder() || !GetShellItemPath(current, path) || path.IsEmpty())
        return ERROR_PATH_NOT_FOUND;
    AppendPathComponent(path, name);
    if (!::CreateDirectoryA(path, nullptr)) {
        // The error is read before the message box is shown, since the calls behind the box may
        // overwrite the thread's last error.
        const DWORD error = ::GetLastError();
        AfxMessageBox(FormatResultCode(error), MB_OK | MB_ICONEXCLAMATION);
        return error;
    }
    RefreshFolder();
    return 0;
}

DWORD LocalDocument::OpenWith(FileSystemCacheNode* node, LPCSTR program)
{
    CString path;
    if (!GetShellItemPath(ItemOf(node), path) || path.IsEmpty())
        return ERROR_PATH_NOT_FOUND;
    return OpenPathWith(path, program);
}

DWORD LocalDocument::OpenPathWith(const CString& path, LPCSTR program)
{
    CString folder, name, command;
    // Only the folder part is used, as the working directory of the started program.
    SplitLocalPath(path, folder, name);
    if (!BuildOpenWithCommand(program, path, command))
        return ERROR_INSUFFICIENT_BUFFER;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    // CreateProcess takes a writable command line, so the text is copied out of the CString. At
    // most 260 characters come from BuildOpenWithCommand, so nothing is cut here.
    char line[262];
    lstrcpynA(line, command, sizeof line);
    if (!::CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, folder.IsEmpty() ? nullptr : static_cast<LPCSTR>(folder),
                          &startup, &process)) {
        const DWORD error = ::GetLastError();
        AfxMessageBox(FormatResultCode(error), MB_OK | MB_ICONEXCLAMATION);
        return error;
    }
    // The process id is kept, but both handles are closed at once: the program runs on by itself
    // and nobody waits for it.
    m_lastProcess = process.dwProcessId;
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return 0;
}

// The path a shortcut file (.lnk) points to; FALSE when it cannot be read or has none.
static BOOL ShortcutTarget(LPCSTR shortcut, CString& target)
{
    IShellLinkA* link = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                  reinterpret_cast<void**>(&link))))
        return FALSE;
    IPersistFile* file = nullptr;
    BOOL found = FALSE;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
        WCHAR wide[MAX_PATH] = L"";
        ::MultiByteToWideChar(CP_ACP, 0, shortcut, -1, wide, MAX_PATH);
        char path[MAX_PATH] = "";
        WIN32_FIND_DATAA data = {};
        // GetPath can succeed with S_FALSE and leave an empty path, as for a shortcut to a virtual
        // item, so the text is tested too.
        if (SUCCEEDED(file->Load(wide, STGM_READ)) && SUCCEEDED(link->GetPath(path, MAX_PATH, &data, 0)) &&
            path[0] != '\0') {
            target = path;
            found = TRUE;
        }
        file->Release();
    }
    link->Release();
    return found;
}

// A folder is selected in the tree; a shortcut stands for what it points to (a folder is shown
// here, a file opened as itself would be); anything else goes to the shell's "open" verb, and a
// file without a program for it to Open With.
DWORD LocalDocument::OpenItem(FileSystemCacheNode* node)
{
    ShellItem* item = ItemOf(node);
    CString path, folder, name;
    if (item == nullptr || !GetShellItemPath(item, path) || path.IsEmpty())
        return ERROR_PATH_NOT_FOUND;
    if (item->IsFolder() && !item->IsLink())
        return Navigate(path) ? 0 : ERROR_PATH_NOT_FOUND;
    CString target;
    // A shortcut whose target has no path skips this block and is opened as the .lnk file itself,
    // leaving the shell to resolve it.
    if (item->IsLink() && ShortcutTarget(path, target)) {
        const DWORD attributes = ::GetFileAttributesA(target);
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return ::GetLastError();  // a shortcut to nothing opens nothing
        if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            return Navigate(target) ? 0 : ERROR_PATH_NOT_FOUND;
        path = target;
    }
    // Split after the shortcut was replaced by its target, so the program starts in the target's
    // folder and not in the shortcut's.
    SplitLocalPath(path, folder, name);
    const auto result = reinterpret_cast<INT_PTR>(
        ::ShellExecuteA(m_frame != nullptr ? m_frame->GetSafeHwnd() : nullptr, "open", path, nullptr, folder, SW_SHOWNORMAL));
    if (result == SE_ERR_NOASSOC)
        return OpenPathWithChosenProgram(path);
    // ShellExecute returns a value above 32 for success and an error code of 32 or less otherwise;
    // the handle type is historical and is compared as a number.
    return result > 32 ? 0 : static_cast<DWORD>(result);
}

DWORD LocalDocument::OpenWithChosenProgram(FileSystemCacheNode* node)
{
    CString path;
    if (!GetShellItemPath(ItemOf(node), path) || path.IsEmpty())
        return ERROR_PATH_NOT_FOUND;
    return OpenPathWithChosenProgram(path);
}

DWORD LocalDocument::OpenPathWithChosenProgram(const CString& path)
{
    CString program;
    OpenWithDialog dialog(&program, nullptr, m_frame);
    // Closing the dialog without a choice is reported as ERROR_CANCELLED, so callers can tell it
    // from a failed start.
    if (dialog.DoModal() != IDOK || program.IsEmpty())
        return ERROR_CANCELLED;
    return OpenPathWith(path, program);
}

// --- Clipboard formats ------------------------------------------------------------------------

// The shell's item-id array: the count, count + 1 offsets (the parent's list, then each item's
// relative id), then the lists with their terminating zero ids. All items share one parent.
HGLOBAL MakeItemIdArray(const std::vector<ShellItem*>& items)
{
    if (items.empty())
        return nullptr;
    LPITEMIDLIST parent = items[0]->GetParentIdList();
    if (parent == nullptr)
        return nullptr;
    const UINT count = static_cast<UINT>(items.size());
    // The header holds count + 2 UINTs: the count itself, one offset for the parent and one for
    // each item. IdListSize leaves out the terminator, so two bytes are added per list.
    SIZE_T size = sizeof(UINT) * (count + 2) + IdListSize(parent) + sizeof(USHORT);
    for (ShellItem* item : items)
        size += IdListSize(item->GetRelativeId()) + sizeof(USHORT);
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE | GMEM_ZEROINIT, size);
    auto* base = block != nullptr ? static_cast<BYTE*>(::GlobalLock(block)) : nullptr;
    if (base == nullptr) {
        ::CoTaskMemFree(parent);
        if (block != nullptr)
            ::GlobalFree(block);
        return nullptr;
    }
    auto* header = reinterpret_cast<CIDA*>(base);
    header->cidl = count;
    // Offsets count from the start of the block. For two items the header takes 16 bytes, so the
    // parent's list is at 16; if it is 20 bytes long, the first item's is at 16 + 20 + 2 = 38.
    UINT offset = sizeof(UINT) * (count + 2);
    auto put = [&](LPCITEMIDLIST list, UINT index) {
        header->aoffset[index] = offset;
        const UINT bytes = IdListSize(list);
        std::memcpy(base + offset, list, bytes);
        offset += bytes + sizeof(USHORT);  // the zero id is already there (zero-filled)
    };
    put(parent, 0);
    for (UINT i = 0; i < count; ++i)
        put(items[i]->GetRelativeId(), i + 1);
    ::GlobalUnlock(block);
    ::CoTaskMemFree(parent);
    // The caller owns the block until it is handed to a data source or freed.
    return block;
}

HGLOBAL MakeFileDropList(const std::vector<ShellItem*>& items)
{
    StringZZ paths;
    for (ShellItem* item : items) {
        CString path;
        // One item without a path gives up the whole list, so a paste never receives part of a
        // selection.
        if (!GetShellItemPath(item, path) || path.IsEmpty())
            return nullptr;
        paths.Add(path);
    }
    const SIZE_T listSize = static_cast<SIZE_T>(paths.GetBlockSize());
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE | GMEM_ZEROINIT, sizeof(DROPFILES) + listSize);
    auto* base = block != nullptr ? static_cast<BYTE*>(::GlobalLock(block)) : nullptr;
    if (base == nullptr) {
        if (block != nullptr)
            ::GlobalFree(block);
        return nullptr;
    }
    // The paths follow the header directly. The zero-filled block leaves fWide at 0, which marks
    // them as ANSI text, matching the StringZZ block.
    reinterpret_cast<DROPFILES*>(base)->pFiles = sizeof(DROPFILES);
    std::memcpy(base + sizeof(DROPFILES), paths.GetBlock(), listSize);
    ::GlobalUnlock(block);
    return block;
}

COleDataSource* LocalDocument::CreateDataSource(const std::vector<FileSystemCacheNode*>& nodes)
{
    std::vector<ShellItem*> items;
    for (FileSystemCacheNode* node : nodes) {
        if (ItemOf(node) != nullptr)
            items.push_back(ItemOf(node));
    }
    ClientApp* app = GetClientApp();
    HGLOBAL drop = MakeFileDropList(items);
    // The file-drop list is required, while the item-id array below is an extra: if that cannot be
    // built, the source still carries the files.
    if (drop == nullptr || app == nullptr) {
        if (drop != nullptr)
            ::GlobalFree(drop);
        return nullptr;
    }
    auto* source = new COleDataSource;
    // From here the data source owns the memory block, so it must not be freed by this method any
    // more.
    source->CacheGlobalData(CF_HDROP, drop);
    if (HGLOBAL ids = MakeItemIdArray(items))
        source->CacheGlobalData(static_cast<CLIPFORMAT>(app->m_localClipboardFormat), ids);
    return source;
}

BOOL LocalDocument::CopyToClipboard(const std::vector<FileSystemCacheNode*>& nodes)
{
    COleDataSource* source = CreateDataSource(nodes);
    if (source == nullptr)
        return FALSE;
    // After SetClipboard the source is held by OLE's references and must not be deleted here.
    source->SetClipboard();
    return TRUE;
}
