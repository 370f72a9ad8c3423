// FileSystemDocument (see file_system_document.h).
#include "file_system_document.h"

#include "client_app.h"
#include "config/global_configuration.h"
#include "explorer_frame.h"
#include "explorer_views.h"
#include "file_system_cache.h"
#include "framework/module_state.h"
#include "framework/oledata.h"

// Provides the behaviour that Explorer documents share: identity, list layout, frame caption and
// default answers about cache nodes. The layout travels from the stored setting into
// m_listViewState, is refreshed from the list pane on closing and is then written back, so it has
// to be loaded before the document closes. Frame and list pane are looked up through the first
// view each time and may be missing, as may the application and its configuration. The item
// methods are virtual defaults that work directly on the nodes, and GoUp ends in OnFolderSelected,
// which a derived document overrides to show the folder.
IMPLEMENT_DYNAMIC(FileSystemDocument, CDocument)

DWORD NextDocumentHandleId()
{
    static DWORD s_counter = 1;
    // The cast keeps the low 32 bits: a handle of 0x7FF712340000 gives the base 0x12340000, and
    // the first id is 0x12340001.
    const DWORD base = static_cast<DWORD>(reinterpret_cast<UINT_PTR>(AfxGetInstanceHandle()));
    DWORD id = base + s_counter++;
    // The unsigned sum can wrap: base 0xFFFF0000 plus counter 0x10000 is 0, and the second try
    // then gives 1.
    if (id == 0)  // 0 means "no document" in the records that carry the id
        id = base + s_counter++;
    return id;
}

FileSystemDocument::FileSystemDocument() : m_handleId(NextDocumentHandleId())
{
}

void FileSystemDocument::LoadListViewState()
{
    ClientApp* app = GetClientApp();
    GlobalConfiguration* config = app != nullptr ? app->GetGlobalConfiguration() : nullptr;
    // Without a setting the state keeps its defaults; without a configuration the attributes
    // column counts as off.
    if (ProfileListViewState* stored = GetListViewStateSetting())
        m_listViewState.Load(*stored, config != nullptr && config->m_displayAttributesColumn.m_value != 0);
}

BOOL FileSystemDocument::OnNewDocument()
{
    if (!CDocument::OnNewDocument())
        return FALSE;
    LoadListViewState();
    SetModifiedFlag(FALSE);
    return TRUE;
}

// The first view's frame as an Explorer frame (null without one).
static ExplorerFrame* FirstExplorerFrame(CDocument* document)
{
    // Only the first view is asked, so the result is null when there is no view or when its frame
    // is of another class.
    POSITION pos = document->GetFirstViewPosition();
    CView* view = pos != nullptr ? document->GetNextView(pos) : nullptr;
    return view != nullptr ? dynamic_cast<ExplorerFrame*>(view->GetParentFrame()) : nullptr;
}

static ExplorerListView* ListPane(ExplorerFrame* frame)
{
    return frame != nullptr ? dynamic_cast<ExplorerListView*>(frame->GetListView()) : nullptr;
}

void FileSystemDocument::OnCloseDocument()
{
    // The layout as the user left it: widths, header order, view mode and sort.
    if (ExplorerListView* list = ListPane(FirstExplorerFrame(this)))
        list->SaveColumnState(m_listViewState);
    if (ProfileListViewState* stored = GetListViewStateSetting())
        m_listViewState.Store(*stored);
    // The base call comes last: by the MFC convention it closes the frames and may delete the
    // document, so the list pane and m_listViewState have to be read before it.
    CDocument::OnCloseDocument();
}

void FileSystemDocument::GetImageLists(HIMAGELIST& small, HIMAGELIST& large)
{
    ClientApp* app = GetClientApp();
    // Both handles are set on every path, to null without an application, so the caller never
    // reads an unset value.
    small = app != nullptr ? app->m_smallImages.GetSafeHandle() : nullptr;
    large = app != nullptr ? app->m_largeImages.GetSafeHandle() : nullptr;
}

CString FileSystemDocument::FormatEntriesText(int shown, int hidden, bool retrieving)
{
    // Only exactly 1 takes the singular, so 0 reads "0 entries". A call with 1 shown and 2 hidden
    // gives "1 entry (plus 2 hidden entries)"; 12, 0 and retrieving gives "12 entries retrieved
    // ...".
    const char* entries = shown == 1 ? "entry" : "entries";
    const char* hiddenEntries = hidden == 1 ? "hidden entry" : "hidden entries";
    CString text;
    if (hidden != 0)
        text.Format(retrieving ? "%d %s retrieved (plus %d %s) ..." : "%d %s (plus %d %s)", shown, entries, hidden,
                    hiddenEntries);
    else
        text.Format(retrieving ? "%d %s retrieved ..." : "%d %s", shown, entries);
    return text;
}

void FileSystemDocument::OnSettingsChanged(const GlobalConfiguration& previous, const GlobalConfiguration& current)
{
    // Counts every call, even one where no setting differs.
    ++m_settingsChanges;
    if (previous.m_displayPathInTitleBar.m_value != current.m_displayPathInTitleBar.m_value)
        UpdateFrameTitle(nullptr);
    if (previous.m_displayAttributesColumn.m_value != current.m_displayAttributesColumn.m_value) {
        const bool show = current.m_displayAttributesColumn.m_value != 0;
        if (ExplorerListView* list = ListPane(FirstExplorerFrame(this)))
            list->ShowColumn(ListViewState::kAttributesColumn, show);
        // Updated even when no list pane exists, so the state agrees with the setting.
        m_listViewState.columnCount = show ? 5 : 4;
    }
    UpdateAllViews(nullptr, 7, nullptr);  // hint 7: the settings changed
}

void FileSystemDocument::UpdateFrameTitle(FileSystemCacheNode* folder)
{
    ExplorerFrame* frame = FirstExplorerFrame(this);
    if (frame == nullptr)
        return;
    CString text = GetTitleText();
    // The separator is added only after a non-empty title, so an empty one leaves the folder's
    // title standing alone.
    if (!text.IsEmpty())
        text += " - ";
    if (folder == nullptr)
        folder = frame->GetCurrentFolder();
    if (folder != nullptr) {
        ClientApp* app = GetClientApp();
        GlobalConfiguration* config = app != nullptr ? app->GetGlobalConfiguration() : nullptr;
        // Without a configuration the short title is used.
        text += config != nullptr && config->m_displayPathInTitleBar.m_value != 0 ? GetFolderTitleLong(folder)
                                                                                 : GetFolderTitleShort(folder);
    } else if (text.GetLength() >= 3) {
        text = text.Left(text.GetLength() - 3);  // no folder: the title alone
    }
    frame->SetWindowText(text);
}

CString FileSystemDocument::GetFolderTitleShort(FileSystemCacheNode* folder)
{
    return folder != nullptr ? CString(folder->GetItem().GetName()) : CString();
}

void FileSystemDocument::GetItemInfo(FileSystemCacheNode* item, ItemInfo& info)
{
    // Only the first column is filled; the image and the other texts stay as the caller passed
    // them.
    info.texts[0] = item->GetItem().GetName();
}

int FileSystemDocument::CompareItems(FileSystemCacheNode* a, FileSystemCacheNode* b, DWORD column)
{
    // With no type text function, sorting by type falls back to the extension.
    return CompareItemsForList(a->GetItem(), b->GetItem(), column, nullptr);
}

void FileSystemDocument::AddItemReference(FileSystemCacheNode* item)
{
    item->AddRef();
}

void FileSystemDocument::ReleaseItem(FileSystemCacheNode* item)
{
    item->Release();
}

BOOL FileSystemDocument::IsContainer(FileSystemCacheNode* item)
{
    return item->GetItem().IsContainer();
}

COleDataSource* FileSystemDocument::CreateDataSource(const std::vector<FileSystemCacheNode*>&)
{
    return nullptr;  // the local and remote documents offer their own formats
}

BOOL FileSystemDocument::CanAcceptData(COleDataObject* data)
{
    ClientApp* app = GetClientApp();
    if (data == nullptr || app == nullptr)
        return FALSE;
    // One of the two formats is enough. A format id of 0 stands for none and is not looked up in
    // the data.
    return (app->m_localClipboardFormat != 0 &&
            data->IsDataAvailable(static_cast<CLIPFORMAT>(app->m_localClipboardFormat))) ||
           (app->m_remoteClipboardFormat != 0 &&
            data->IsDataAvailable(static_cast<CLIPFORMAT>(app->m_remoteClipboardFormat)));
}

BOOL FileSystemDocument::HasSubContainers(FileSystemCacheNode* item)
{
    if (item->GetListState() != FileSystemCacheNode::kComplete)
        return item->GetItem().IsContainer();  // not listed yet: it may have some
    // With a complete listing the children decide, so a folder that holds only files gets no
    // expand button.
    for (int i = 0; i < item->GetChildCount(); ++i) {
        if (item->GetChild(i)->GetItem().IsContainer())
            return TRUE;
    }
    return FALSE;
}

BOOL FileSystemDocument::IsSameNode(FileSystemCacheNode* a, FileSystemCacheNode* b)
{
    // Compares identity, not content: two nodes with equal items are still different nodes.
    return a == b;
}

BOOL FileSystemDocument::CanGoUp(FileSystemCacheNode* folder)
{
    // A root has no parent, so going up stops there.
    return folder != nullptr && folder->GetParent() != nullptr && IsReady();
}

BOOL FileSystemDocument::GoUp(FileSystemCacheNode* folder)
{
    if (!CanGoUp(folder))
        return FALSE;
    // TRUE means that the parent was passed on for selection; OnFolderSelected returns nothing, so
    // a failed listing does not show here.
    OnFolderSelected(folder->GetParent());
    return TRUE;
}
