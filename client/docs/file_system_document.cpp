// FileSystemDocument (see file_system_document.h).
#include "file_system_document.h"

#include "client_app.h"
#include "config/global_configuration.h"
#include "file_system_cache.h"
#include "framework/module_state.h"

IMPLEMENT_DYNAMIC(FileSystemDocument, CDocument)

DWORD NextDocumentHandleId()
{
    static DWORD s_counter = 1;
    const DWORD base = static_cast<DWORD>(reinterpret_cast<UINT_PTR>(AfxGetInstanceHandle()));
    DWORD id = base + s_counter++;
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

void FileSystemDocument::OnCloseDocument()
{
    if (ProfileListViewState* stored = GetListViewStateSetting())
        m_listViewState.Store(*stored);
    CDocument::OnCloseDocument();
}

void FileSystemDocument::OnSettingsChanged(const GlobalConfiguration&, const GlobalConfiguration&)
{
    ++m_settingsChanges;
    UpdateAllViews(nullptr, 7, nullptr);  // hint 7: the settings changed
}

void FileSystemDocument::GetItemInfo(FileSystemCacheNode* item, ItemInfo& info)
{
    info.texts[0] = item->GetItem().GetName();
}

int FileSystemDocument::CompareItems(FileSystemCacheNode* a, FileSystemCacheNode* b, DWORD column)
{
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

BOOL FileSystemDocument::HasSubContainers(FileSystemCacheNode* item)
{
    if (item->GetListState() != FileSystemCacheNode::kComplete)
        return item->GetItem().IsContainer();  // not listed yet: it may have some
    for (int i = 0; i < item->GetChildCount(); ++i) {
        if (item->GetChild(i)->GetItem().IsContainer())
            return TRUE;
    }
    return FALSE;
}

BOOL FileSystemDocument::IsSameNode(FileSystemCacheNode* a, FileSystemCacheNode* b)
{
    return a == b;
}
