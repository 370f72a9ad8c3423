// LocalDocument: start-up load, navigation, folder listing, row texts, refresh and the local
// order (see local_document.h).
#include "local_document.h"

#include <shellapi.h>
#include <commctrl.h>

#include <cstring>

#include "client_app.h"
#include "config/global_configuration.h"
#include "explorer_frame.h"
#include "explorer_views.h"
#include "file_system_cache.h"
#include "config/options_dialogs/remote_command_dialogs.h"
#include "framework/cmdui.h"
#include "framework/frame.h"
#include "resource.h"
#include "framework/prompt_hook.h"
#include "framework/view.h"
#include "shell_item.h"

IMPLEMENT_DYNCREATE(LocalDocument, FileSystemDocument)

BEGIN_MESSAGE_MAP(LocalDocument, FileSystemDocument)
    ON_COMMAND(ID_FILE_CLOSE, OnFileClose)
    ON_UPDATE_COMMAND_UI(ID_FILE_CLOSE, OnUpdateFileClose)
    ON_COMMAND(ID_FILE_CREATE_DIRECTORY, OnCreateDirectory)
    ON_UPDATE_COMMAND_UI(ID_FILE_CREATE_DIRECTORY, OnUpdateCreateDirectory)
    ON_COMMAND(ID_FILE_DELETE, OnDelete)
    ON_UPDATE_COMMAND_UI(ID_FILE_DELETE, OnUpdateDelete)
    ON_COMMAND(ID_FILE_RENAME, OnRename)
    ON_UPDATE_COMMAND_UI(ID_FILE_RENAME, OnUpdateRename)
    ON_COMMAND(ID_EDIT_COPY, OnCopy)
    ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, OnUpdateHasSelection)
    ON_COMMAND(ID_EDIT_PASTE, OnPaste)
    ON_COMMAND(ID_FILE_OPEN_ITEM, OnOpenItem)
    ON_UPDATE_COMMAND_UI(ID_FILE_OPEN_ITEM, OnUpdateOpenItem)
    ON_COMMAND(ID_FILE_OPEN_WITH, OnOpenWith)
    ON_UPDATE_COMMAND_UI(ID_FILE_OPEN_WITH, OnUpdateOpenWith)
    ON_COMMAND(ID_VIEW_REFRESH, OnRefresh)
    ON_COMMAND(ID_FILE_PROPERTIES, OnProperties)
    ON_UPDATE_COMMAND_UI(ID_FILE_PROPERTIES, OnUpdateHasSelection)
    ON_COMMAND(ID_EDIT_COPY_PATH, OnCopyPath)
    ON_UPDATE_COMMAND_UI(ID_EDIT_COPY_PATH, OnUpdateCopyPath)
    ON_COMMAND(ID_FILE_SET_INITIAL_DIRECTORY, OnSetInitialDirectory)
    ON_UPDATE_COMMAND_UI(ID_FILE_SET_INITIAL_DIRECTORY, OnUpdateSetInitialDirectory)
END_MESSAGE_MAP()

namespace {

double Seconds()
{
    LARGE_INTEGER frequency, counter;
    ::QueryPerformanceFrequency(&frequency);
    ::QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

ShellItem* ItemOf(FileSystemCacheNode* node)
{
    return node != nullptr ? node->GetShellItem() : nullptr;
}

CString TrimLeft(LPCSTR text)
{
    while (text != nullptr && (*text == ' ' || *text == '\t'))
        ++text;
    return text != nullptr ? CString(text) : CString();
}

// The extension from the last "." of a name, or null.
LPCSTR ExtensionOf(LPCSTR name)
{
    LPCSTR dot = std::strrchr(name, '.');
    return dot != nullptr ? dot + 1 : nullptr;
}

// The list's date form of a file time (local time; 0 when the conversion fails).
CString FormatLocalDate(const FILETIME& time)
{
    FILETIME local = {};
    SYSTEMTIME st = {};
    if (!::FileTimeToLocalFileTime(&time, &local) || !::FileTimeToSystemTime(&local, &st))
        st = SYSTEMTIME{};
    CString text;
    text.Format("%04u-%02u-%02u %02u:%02u", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute);
    return text;
}

// Group of an item in the local order: 0 file-system folder (no ancestor), 1 link, 2 plain
// file, -1 anything else (drives, special folders).
int GroupOf(ShellItem* item)
{
    if (item->IsFileSystemFolderNoAncestor())
        return 0;
    if (item->IsPlainFile())
        return item->IsLink() ? 1 : 2;
    return -1;
}

int ParentOrder(ShellItem* a, ShellItem* b)
{
    IShellFolder* parent = a->GetParentFolder();
    if (parent == nullptr || parent != b->GetParentFolder())
        return 0;
    const HRESULT hr = parent->CompareIDs(0, a->GetRelativeId(), b->GetRelativeId());
    return FAILED(hr) ? 0 : static_cast<short>(HRESULT_CODE(hr));
}

}  // namespace

// --- Row texts and order (window-free) --------------------------------------------------------

CString LocalAttributeLetters(DWORD attributes)
{
    CString letters;
    if (attributes & FILE_ATTRIBUTE_READONLY)
        letters += 'R';
    if (attributes & FILE_ATTRIBUTE_HIDDEN)
        letters += 'H';
    if (attributes & FILE_ATTRIBUTE_SYSTEM)
        letters += 'S';
    if (attributes & FILE_ATTRIBUTE_ARCHIVE)
        letters += 'A';
    return letters;
}

void FillLocalRowTexts(ShellItem* item, ItemInfo& info, bool explorerNames)
{
    for (CString& text : info.texts)
        text.Empty();
    info.image = item->GetIconIndex();
    // Drives, special folders, network items, and an entry whose facts cannot be read.
    if (!item->IsFileSystemEntry() || !item->LoadFindData()) {
        item->GetDisplayName(info.texts[0], SHGDN_INFOLDER);
        return;
    }
    const WIN32_FIND_DATAA find = item->GetFindData();
    if (explorerNames || find.cFileName[0] == '\0') {
        item->GetDisplayName(info.texts[0], SHGDN_INFOLDER);
    } else {
        info.texts[0] = find.cFileName;
        LPCSTR dot = std::strrchr(find.cFileName, '.');
        if (item->IsLink() && dot != nullptr)
            info.texts[0] = info.texts[0].Left(static_cast<int>(dot - find.cFileName));
    }
    if (!(find.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        if (find.nFileSizeHigh == 0)
            info.texts[1].Format("%lu", static_cast<unsigned long>(find.nFileSizeLow));
        else
            info.texts[1] = "unknown";
    }
    info.texts[2] = item->GetTypeName();
    info.texts[3] = FormatLocalDate(find.ftLastWriteTime);
    info.texts[4] = LocalAttributeLetters(find.dwFileAttributes);
}

int CompareLocalItems(ShellItem* a, ShellItem* b, DWORD key)
{
    if (a == nullptr || b == nullptr)
        return 0;
    const int groupA = GroupOf(a);
    const int groupB = GroupOf(b);
    int result = 0;
    if (groupA < 0 || groupB < 0) {
        result = ParentOrder(a, b);
    } else if (groupA != groupB) {
        result = groupA < groupB ? -1 : 1;
    } else {
        // Sizes and times are the exact ones of the disk; names and types those of the ids.
        switch (key & 0xFF) {
        case 1:
            if (a->LoadFindData() && b->LoadFindData()) {
                const DWORD sizeA = a->GetFindSizeLow();
                const DWORD sizeB = b->GetFindSizeLow();
                result = sizeA < sizeB ? -1 : sizeA > sizeB ? 1 : 0;
            }
            break;
        case 2: {
            result = lstrcmpiA(a->GetTypeName(), b->GetTypeName());
            if (result == 0 || a->GetTypeName().IsEmpty() || b->GetTypeName().IsEmpty()) {
                const CString nameA = a->GetEntryName();
                const CString nameB = b->GetEntryName();
                LPCSTR extA = ExtensionOf(nameA);
                LPCSTR extB = ExtensionOf(nameB);
                if (extA == nullptr || extB == nullptr)
                    result = (extA != nullptr) - (extB != nullptr);
                else
                    result = lstrcmpiA(extA, extB);
            }
            break;
        }
        case 3:
            if (a->LoadFindData() && b->LoadFindData())
                result = ::CompareFileTime(&a->GetFindWriteTime(), &b->GetFindWriteTime());
            break;
        default:
            break;
        }
        if (result == 0)
            result = ParentOrder(a, b);
    }
    return (key & 0x80000000u) ? -result : result;
}

// --- LocalDocument ------------------------------------------------------------------------------

LocalDocument::LocalDocument() = default;

LocalDocument::~LocalDocument()
{
    ReleaseListedItems();
    if (m_current != nullptr)
        m_current->Release();
    if (m_root != nullptr)
        m_root->Release();
}

FileSystemCacheNode* LocalDocument::MakeNode(ShellItem* item)
{
    auto* node = new FileSystemCacheNode(FileObject());
    node->AttachShellItem(item);
    return node;
}

ShellItem* LocalDocument::GetRootItem() const
{
    return ItemOf(m_root);
}

CString LocalDocument::GetTitleText() const
{
    CString title = "Local";
    if (!m_computerName.IsEmpty())
        title += " (" + m_computerName + ")";
    return title;
}

CString LocalDocument::GetFolderPathForSaving() const
{
    return LocalFolderMarker(ItemOf(m_current));
}

CString LocalDocument::GetFolderTitleLong(FileSystemCacheNode* folder)
{
    ShellItem* item = ItemOf(folder);
    CString text;
    if (item != nullptr && !item->GetDisplayName(text, SHGDN_FORPARSING))
        text.Empty();
    if (item != nullptr && (text.IsEmpty() || text.Left(2) == "::"))
        return GetFolderTitleShort(folder);  // a special folder's class id says nothing
    return text;
}

CString LocalDocument::GetFolderTitleShort(FileSystemCacheNode* folder)
{
    ShellItem* item = ItemOf(folder);
    CString text;
    if (item == nullptr || !item->GetDisplayName(text, SHGDN_INFOLDER))
        text.Empty();
    return text;
}

void LocalDocument::SetStatusText(LPCSTR text)
{
    if (m_frame != nullptr)
        m_frame->SetStatusBarText(text);
}

BOOL LocalDocument::InitialLoad()
{
    char name[MAX_COMPUTERNAME_LENGTH + 1] = "";
    DWORD length = sizeof(name);
    if (::GetComputerNameA(name, &length))
        m_computerName = name;
    SetTitle(GetTitleText());

    LPITEMIDLIST desktop = ConcatIdLists(nullptr, nullptr);
    if (desktop == nullptr)
        return FALSE;
    m_root = MakeNode(new ShellItem(nullptr, desktop));
    ::CoTaskMemFree(desktop);

    POSITION pos = GetFirstViewPosition();
    CView* view = pos != nullptr ? GetNextView(pos) : nullptr;
    m_frame = view != nullptr ? dynamic_cast<ExplorerFrame*>(view->GetParentFrame()) : nullptr;
    if (m_frame == nullptr)
        return FALSE;
    m_frame->SetWindowText(GetTitleText());
    AttachSystemImageLists();
    m_frame->ShowWindow(SW_SHOW);
    m_operation = kLocalIdle;
    SetStatusText("Retrieving initial directory ...");

    CString initial;
    if (GlobalConfiguration* config = AppGlobalConfiguration()) {
        initial = TrimLeft(config->m_initialLocalFolder.m_value);
        if (initial.IsEmpty())
            initial = TrimLeft(config->m_lastLocalDirectory.m_value);
    }
    // The markers and a folder that is gone start at the desktop.
    if (std::strncmp(initial, "\\\\\\\\\\", 5) == 0 || (!initial.IsEmpty() && !::SetCurrentDirectoryA(initial)))
        initial.Empty();

    ExplorerUpdateHint hint;
    hint.target = m_frame;
    hint.items.push_back(m_root);
    UpdateAllViews(nullptr, kHintShowFolder, &hint);
    m_lastListing = ::GetTickCount64();
    Navigate(initial.IsEmpty() ? nullptr : static_cast<LPCSTR>(initial));
    return TRUE;
}

void LocalDocument::ShowInList(FileSystemCacheNode* folder)
{
    // Hint 1 is "insert a root" to the tree: it goes to the list only.
    ExplorerUpdateHint hint;
    hint.target = m_frame;
    hint.items.push_back(folder);
    CView* tree = nullptr;
    for (POSITION pos = GetFirstViewPosition(); pos != nullptr && tree == nullptr;) {
        CView* view = GetNextView(pos);
        if (dynamic_cast<ExplorerTreeView*>(view) != nullptr)
            tree = view;
    }
    UpdateAllViews(tree, kHintShowFolder, &hint);  // the sender hears nothing
    UpdateFrameTitle(folder);
}

BOOL LocalDocument::Navigate(LPCSTR path)
{
    IShellFolder* parent = nullptr;
    LPITEMIDLIST list = nullptr;
    if (path == nullptr || !ParsePathToIdList(path, &parent, &list)) {
        list = ConcatIdLists(nullptr, nullptr);  // the desktop
        if (list == nullptr)
            return FALSE;
    }
    if (parent != nullptr)
        parent->Release();

    // The chain from the desktop down: one item per id, each in the folder of the one before.
    std::vector<FileSystemCacheNode*> chain;
    chain.push_back(m_root);
    m_root->AddRef();
    IShellFolder* folder = nullptr;
    ::SHGetDesktopFolder(&folder);
    const UINT total = IdListSize(list);
    for (UINT offset = 0; folder != nullptr && offset < total;) {
        auto* id = reinterpret_cast<LPITEMIDLIST>(reinterpret_cast<BYTE*>(list) + offset);
        const USHORT cb = id->mkid.cb;
        // The parent's list is the first offset bytes.
        auto* prefix = static_cast<BYTE*>(::CoTaskMemAlloc(offset + sizeof(USHORT)));
        std::memcpy(prefix, list, offset);
        std::memset(prefix + offset, 0, sizeof(USHORT));
        auto* child = static_cast<BYTE*>(::CoTaskMemAlloc(cb + sizeof(USHORT)));
        std::memcpy(child, id, cb);
        std::memset(child + cb, 0, sizeof(USHORT));
        auto* item = new ShellItem(folder, reinterpret_cast<LPITEMIDLIST>(prefix), reinterpret_cast<LPITEMIDLIST>(child), 0, 0);
        chain.push_back(MakeNode(item));
        IShellFolder* next = nullptr;
        if (offset + cb < total &&
            FAILED(folder->BindToObject(reinterpret_cast<LPITEMIDLIST>(child), nullptr, IID_IShellFolder,
                                        reinterpret_cast<void**>(&next))))
            next = nullptr;
        folder->Release();
        folder = next;
        ::CoTaskMemFree(child);
        ::CoTaskMemFree(prefix);
        offset += cb;
    }
    if (folder != nullptr)
        folder->Release();
    ::CoTaskMemFree(list);

    BOOL ok = !chain.empty();
    for (size_t i = 0; ok && i < chain.size(); ++i) {
        const bool last = i + 1 == chain.size();
        ExplorerUpdateHint hint;
        hint.target = m_frame;
        hint.items.assign(chain.begin(), chain.begin() + static_cast<std::ptrdiff_t>(i + 1));
        UpdateAllViews(nullptr, last ? kHintSelectPath : kHintRevealPath, &hint);
        if (last)
            ShowInList(chain[i]);
        ok = ListFolder(chain[i], last ? 0 : kFoldersOnly);
    }
    if (ok)
        WatchFolder(chain.back());
    for (FileSystemCacheNode* node : chain)
        node->Release();
    return ok;
}

void LocalDocument::WatchFolder(FileSystemCacheNode* folder)
{
    ClientApp* app = GetClientApp();
    if (app == nullptr)
        return;
    ShellItem* item = ItemOf(folder);
    CString path;
    if (item != nullptr && item->IsFileSystemFolder() && GetShellItemPath(item, path) && !path.IsEmpty())
        app->WatchLocalFolder(path);
    else
        app->WatchLocalFolder(nullptr);
}

void LocalDocument::SendFill(FileSystemCacheNode* folder, int code, const std::vector<void*>* items)
{
    ExplorerUpdateHint hint;
    hint.value = code;
    hint.target = m_frame;
    hint.subject = folder;
    if (items != nullptr)
        hint.items = *items;
    UpdateAllViews(nullptr, kHintFill, &hint);
}

BOOL LocalDocument::ListFolder(FileSystemCacheNode* folder, int flags)
{
    ShellItem* item = ItemOf(folder);
    if (item == nullptr || (!item->IsDesktop() && !item->IsFolder()))
        return FALSE;
    const bool foldersOnly = (flags & kFoldersOnly) != 0;
    std::vector<ShellItem*> children;
    m_operation = kLocalListing;
    HWND owner = m_frame != nullptr ? m_frame->GetSafeHwnd() : nullptr;
    const double enumerationStart = Seconds();
    if (!EnumerateShellFolder(item, children, owner, foldersOnly)) {
        m_operation = kLocalIdle;
        return FALSE;
    }
    GlobalConfiguration* config = AppGlobalConfiguration();
    const bool hideHidden = config != nullptr && config->m_hideHiddenFiles.m_value != 0;

    std::vector<void*> rows;
    rows.reserve(children.size());
    int hidden = 0;
    for (ShellItem* child : children) {
        if (hideHidden && (child->IsHiddenFile() || child->IsSystemFile())) {
            ++hidden;
            child->Release();
            continue;
        }
        rows.push_back(MakeNode(child));
    }
    children.clear();

    if (!foldersOnly)
        KeepListedItems(rows);
    const double fillStart = Seconds();
    m_lastEnumerationSeconds = fillStart - enumerationStart;
    SendFill(folder, 0);
    SendFill(folder, 2);
    SendFill(folder, 3, &rows);
    SendFill(folder, 4);
    SendFill(folder, 5);
    m_lastFillSeconds = Seconds() - fillStart;
    for (void* row : rows)
        static_cast<FileSystemCacheNode*>(row)->Release();  // the views hold their own

    SetStatusText(FormatEntriesText(static_cast<int>(rows.size()), hidden));
    if (!foldersOnly) {
        folder->AddRef();
        if (m_current != nullptr)
            m_current->Release();
        m_current = folder;
        m_lastListing = ::GetTickCount64();
    }
    ++m_listings;
    m_operation = kLocalIdle;
    return TRUE;
}

BOOL LocalDocument::RefreshFolder()
{
    ShellItem* item = ItemOf(m_current);
    if (item == nullptr)
        return FALSE;
    CString path;
    // Attributes, not find data: the facts of a folder that has just gone cannot be read.
    if (item->IsFileSystemFolder() && GetShellItemPath(item, path) && !path.IsEmpty() &&
        !::SetCurrentDirectoryA(path)) {
        // The folder has gone: the nearest parent that still exists is listed instead.
        CString folder, name;
        while (!path.IsEmpty() && SplitLocalPath(path, folder, name) && folder != path) {
            path = folder;
            if (path.GetLength() > 3 && path[path.GetLength() - 1] == '\\')
                path = path.Left(path.GetLength() - 1);
            if (::SetCurrentDirectoryA(path))
                return Navigate(path);
        }
        return Navigate(nullptr);
    }
    FileSystemCacheNode* current = m_current;
    current->AddRef();
    const BOOL ok = ListFolder(current, 0);
    current->Release();
    m_lastListing = ::GetTickCount64();
    if (ClientApp* app = GetClientApp())
        app->RearmLocalFolderWatch();
    return ok;
}

int LocalDocument::RefreshOnChange()
{
    if (::GetTickCount64() - m_lastListing < kRefreshInterval)
        return 0;
    if (m_current != nullptr)
        RefreshFolder();
    return 1;
}

void LocalDocument::GetItemInfo(FileSystemCacheNode* node, ItemInfo& info)
{
    ShellItem* item = ItemOf(node);
    if (item == nullptr)
        return;
    GlobalConfiguration* config = AppGlobalConfiguration();
    FillLocalRowTexts(item, info, config != nullptr && config->m_displayExplorerFilenames.m_value != 0);
}

int LocalDocument::CompareItems(FileSystemCacheNode* a, FileSystemCacheNode* b, DWORD column)
{
    // Size and date compare the exact facts of every row: one scan of the folder, not one
    // look-up per row.
    const DWORD key = column & 0xFF;
    if ((key == 1 || key == 3) && !m_listedFactsRead)
        ReadListedFacts();
    return CompareLocalItems(ItemOf(a), ItemOf(b), column);
}

void LocalDocument::KeepListedItems(const std::vector<void*>& rows)
{
    ReleaseListedItems();
    m_listed.reserve(rows.size());
    for (void* row : rows) {
        if (ShellItem* item = ItemOf(static_cast<FileSystemCacheNode*>(row))) {
            item->AddRef();
            m_listed.push_back(item);
        }
    }
}

void LocalDocument::ReleaseListedItems()
{
    DeleteItemArray(m_listed);
    m_listedFactsRead = false;
}

void LocalDocument::ReadListedFacts()
{
    m_listedFactsRead = true;
    ReadFolderFindData(m_listed);
}

BOOL LocalDocument::IsContainer(FileSystemCacheNode* node)
{
    ShellItem* item = ItemOf(node);
    return item != nullptr && (item->IsDesktop() || item->IsFolder());
}

BOOL LocalDocument::HasSubContainers(FileSystemCacheNode* node)
{
    ShellItem* item = ItemOf(node);
    if (item == nullptr)
        return FALSE;
    // A plain folder may have subfolders until it is listed (its first fill then sets its
    // button): asking the shell made it enumerate every folder of each listing.
    if (item->IsFileSystemFolderNoAncestor())
        return TRUE;
    return item->IsDesktop() || item->HasSubfolders();
}

BOOL LocalDocument::IsSameNode(FileSystemCacheNode* a, FileSystemCacheNode* b)
{
    ShellItem* itemA = ItemOf(a);
    ShellItem* itemB = ItemOf(b);
    return itemA != nullptr && itemB != nullptr && itemA->IsSameShellItem(*itemB);
}

void LocalDocument::OnSettingsChanged(const GlobalConfiguration& previous, const GlobalConfiguration& current)
{
    FileSystemDocument::OnSettingsChanged(previous, current);
    if (previous.m_hideHiddenFiles.m_value != current.m_hideHiddenFiles.m_value ||
        previous.m_displayExplorerFilenames.m_value != current.m_displayExplorerFilenames.m_value)
        RefreshFolder();
}

void LocalDocument::OnFolderSelected(FileSystemCacheNode* folder)
{
    if (folder == nullptr || folder == m_current)
        return;
    ShowInList(folder);
    if (ListFolder(folder, 0))
        WatchFolder(folder);
}

ProfileListViewState* LocalDocument::GetListViewStateSetting()
{
    GlobalConfiguration* config = AppGlobalConfiguration();
    return config != nullptr ? &config->m_localListViewState : nullptr;
}

void LocalDocument::StoreLastFolder() const
{
    if (GlobalConfiguration* config = AppGlobalConfiguration())
        config->m_lastLocalDirectory.m_value = GetFolderPathForSaving();
}

// The local window stays for the whole run: the application's exit closes the document itself
// (without asking), so every close the user asks for is refused here.
BOOL LocalDocument::CanCloseFrame(CFrameWnd*)
{
    StoreLastFolder();
    AfxMessageBox("You cannot close the window for the local machine.", MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
}

// The framework's File Close would close the document without asking: refused here as well.
void LocalDocument::OnFileClose()
{
    CanCloseFrame(m_frame);
}

void LocalDocument::OnUpdateFileClose(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(FALSE);
}

void LocalDocument::OnCreateDirectory()
{
    ShellItem* current = ItemOf(m_current);
    CString path, name;
    if (current == nullptr || !GetShellItemPath(current, path))
        return;
    CreateDirectoryDialog dialog(path, &name, m_frame);
    if (dialog.DoModal() == IDOK && !name.IsEmpty())
        CreateFolderNamed(name);
}

void LocalDocument::OnUpdateCreateDirectory(CCmdUI* pCmdUI)
{
    ShellItem* current = ItemOf(m_current);
    pCmdUI->Enable(m_operation == kLocalIdle && current != nullptr && current->IsFileSystemFolder());
}

std::vector<FileSystemCacheNode*> LocalDocument::SelectedItems() const
{
    // The active pane's items: Delete pressed in the tree acts on its folder, never on the
    // files still selected in the list.
    if (m_frame == nullptr)
        return std::vector<FileSystemCacheNode*>();
    CView* active = m_frame->GetActiveView();
    if (auto* list = dynamic_cast<ExplorerListView*>(active); list != nullptr && list == m_frame->GetListView())
        return list->GetSelectedItems();
    if (auto* tree = dynamic_cast<ExplorerTreeView*>(active); tree != nullptr && tree == m_frame->GetTreeView()) {
        if (FileSystemCacheNode* item = tree->GetNodeItem(tree->GetTargetNode()))
            return { item };
    }
    return std::vector<FileSystemCacheNode*>();
}

void LocalDocument::GetImageLists(HIMAGELIST& small, HIMAGELIST& large)
{
    SHFILEINFOA info = {};
    small = reinterpret_cast<HIMAGELIST>(
        ::SHGetFileInfoA("C:\\", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
    large = reinterpret_cast<HIMAGELIST>(
        ::SHGetFileInfoA("C:\\", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_LARGEICON));
}

void LocalDocument::AttachSystemImageLists()
{
    HIMAGELIST small = nullptr, large = nullptr;
    GetImageLists(small, large);
    if (CWnd* list = m_frame->GetListView()) {
        // Shared lists: the list view must not destroy them when it goes.
        list->ModifyStyle(0, LVS_SHAREIMAGELISTS);
        ::SendMessageA(list->GetSafeHwnd(), LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(small));
        ::SendMessageA(list->GetSafeHwnd(), LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(large));
    }
    if (CWnd* tree = m_frame->GetTreeView())
        ::SendMessageA(tree->GetSafeHwnd(), TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(small));
}

void LocalDocument::OnDelete()
{
    const std::vector<FileSystemCacheNode*> items = SelectedItems();
    if (CanDelete(items))
        DeleteItems(items, ::GetKeyState(VK_SHIFT) < 0);
}

void LocalDocument::OnUpdateDelete(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(CanDelete(SelectedItems()));
}

void LocalDocument::OnRename()
{
    const std::vector<FileSystemCacheNode*> items = SelectedItems();
    if (items.size() != 1 || !CanRename(items))
        return;
    if (::GetKeyState(VK_SHIFT) < 0) {
        RenameWithDialog(items[0]);
        return;
    }
    if (auto* tree = dynamic_cast<ExplorerTreeView*>(m_frame->GetActiveView()))
        tree->EditLabel(tree->GetTargetNode());
    else if (auto* list = dynamic_cast<ExplorerListView*>(m_frame->GetListView()))
        list->EditLabel(items[0]);
}

void LocalDocument::OnUpdateRename(CCmdUI* pCmdUI)
{
    const std::vector<FileSystemCacheNode*> items = SelectedItems();
    pCmdUI->Enable(items.size() == 1 && CanRename(items));
}

void LocalDocument::OnCopy()
{
    const std::vector<FileSystemCacheNode*> items = SelectedItems();
    if (!items.empty())
        CopyToClipboard(items);
}

void LocalDocument::OnUpdateHasSelection(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_operation == kLocalIdle && !SelectedItems().empty());
}

void LocalDocument::OnPaste()
{
    const std::vector<FileSystemCacheNode*> items = SelectedItems();
    FileSystemCacheNode* target = items.size() == 1 && IsContainer(items[0]) ? items[0] : m_current;
    if (target != nullptr)
        PasteFromClipboard(target);
}

BOOL LocalDocument::CanOpen(const std::vector<FileSystemCacheNode*>& items)
{
    return m_operation == kLocalIdle && items.size() == 1 && !IsSameNode(items[0], m_current);
}

void LocalDocument::OnOpenItem()
{
    const std::vector<FileSystemCacheNode*> items = SelectedItems();
    if (items.empty())
        AfxMessageBox("Nothing selected to open.", MB_OK | MB_ICONEXCLAMATION);
    else if (CanOpen(items))
        OpenItem(items[0]);
}

void LocalDocument::OnUpdateOpenItem(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(CanOpen(SelectedItems()));
}

void LocalDocument::OnProperties()
{
    const std::vector<FileSystemCacheNode*> items = SelectedItems();
    if (!items.empty())
        ShowProperties(items[0]);
}

BOOL LocalDocument::ShowProperties(FileSystemCacheNode* node)
{
    ShellItem* item = ItemOf(node);
    if (item == nullptr)
        return FALSE;
    SHELLEXECUTEINFOA info = {};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_INVOKEIDLIST;
    info.hwnd = m_frame != nullptr ? m_frame->GetSafeHwnd() : nullptr;
    info.lpVerb = "properties";
    info.lpIDList = const_cast<ITEMIDLIST*>(item->GetIdList());
    info.nShow = SW_SHOWNORMAL;
    return m_shellExecute ? m_shellExecute(&info) : ::ShellExecuteExA(&info);
}

void LocalDocument::OnOpenWith()
{
    const std::vector<FileSystemCacheNode*> items = SelectedItems();
    if (items.size() == 1 && !IsContainer(items[0]))
        OpenWithChosenProgram(items[0]);
}

void LocalDocument::OnUpdateOpenWith(CCmdUI* pCmdUI)
{
    const std::vector<FileSystemCacheNode*> items = SelectedItems();
    pCmdUI->Enable(m_operation == kLocalIdle && items.size() == 1 && !IsContainer(items[0]));
}

void LocalDocument::OnRefresh()
{
    if (m_operation == kLocalIdle)
        RefreshFolder();
}

void LocalDocument::OnCloseDocument()
{
    StoreLastFolder();
    if (ClientApp* app = GetClientApp())
        app->WatchLocalFolder(nullptr);
    FileSystemDocument::OnCloseDocument();
}
