// RemoteDocument's item operations: delete (folders recursively), rename, permissions and link
// resolution through the embedded RemoteFileOperation, make directory, Copy URL, Copy Path, Set
// Initial Directory and Open, with the commands that reach them (see remote_document.h).
#include "remote_document.h"

#include "client_app.h"
#include "config/options_dialogs/remote_command_dialogs.h"
#include "config/options_dialogs/remote_properties_dialog.h"
#include "config/system_utils.h"
#include "explorer_frame.h"
#include "explorer_views.h"
#include "file_system_cache.h"
#include "framework/cmdui.h"
#include "framework/frame.h"
#include "framework/prompt_hook.h"
#include "ftp/ops/connection_session.h"
#include "ftp/ops/remote_file_operation.h"

namespace {

// Delete, rename and permissions report success with this code, so their completions treat 0 as a
// failure. Link resolution is the exception and succeeds with 0.
constexpr FtpResult kOperationDone = FTP_E_END_OF_LISTING;  // 0xE0000012: the work is done
constexpr FtpResult kInvalidPath = 0xE000000F;

// The format must hold one unsigned conversion such as %08X, which receives the result code.
void ShowFailure(LPCSTR format, FtpResult result)
{
    CString text;
    text.Format(format, static_cast<unsigned>(result));
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

// These items have no entry in a parent folder that could be removed or renamed, so CanDeleteItems
// turns them down.
BOOL IsRootOrDrive(const FileObject& item)
{
    return item.IsComputerRoot() || item.IsDrive();
}

}  // namespace

// --- Selection and enabling ---------------------------------------------------------------

std::vector<FileSystemCacheNode*> RemoteDocument::GetSelectedItems() const
{
    // The active pane's items: the tree's folder while the tree is active, the list's rows while
    // the list is.
    auto* frame = dynamic_cast<ExplorerFrame*>(GetFirstFrame());
    if (frame == nullptr)
        return std::vector<FileSystemCacheNode*>();
    CView* active = frame->GetActiveView();
    // The active view must also be this frame's own list. When neither pane is active the result
    // is empty, which disables the commands that need a selection.
    if (auto* list = dynamic_cast<ExplorerListView*>(active); list != nullptr && list == frame->GetListView())
        return list->GetSelectedItems();
    if (auto* tree = dynamic_cast<ExplorerTreeView*>(active); tree != nullptr && tree == frame->GetTreeView()) {
        if (FileSystemCacheNode* item = tree->GetNodeItem(tree->GetTargetNode()))
            return { item };
    }
    return std::vector<FileSystemCacheNode*>();
}

int RemoteDocument::GetOperationKind() const
{
    return m_fileOperation != nullptr ? m_fileOperation->GetKind() : 0;
}

// One null, root or drive item refuses the whole selection; there is no partial delete. The same
// test serves the menu state, the command and DeleteItems, so the three agree.
BOOL RemoteDocument::CanDeleteItems(const std::vector<FileSystemCacheNode*>& items) const
{
    if (m_pendingRequest != kRequestNone || m_session == nullptr || items.empty())
        return FALSE;
    for (FileSystemCacheNode* node : items) {
        if (node == nullptr || IsRootOrDrive(node->GetItem()))
            return FALSE;
    }
    return TRUE;
}

// Rename has the limits of delete and takes exactly one item.
BOOL RemoteDocument::CanRenameItems(const std::vector<FileSystemCacheNode*>& items) const
{
    return items.size() == 1 && CanDeleteItems(items);
}

// The menu command is limited to one item on a Unix server, while ChangePermissions itself takes a
// list.
BOOL RemoteDocument::CanChangePermissions(const std::vector<FileSystemCacheNode*>& items) const
{
    return items.size() == 1 && m_pendingRequest == kRequestNone && m_session != nullptr &&
           m_session->m_dialect.GetSystemType() == SystemType::Unix;
}

// --- Starting an operation -----------------------------------------------------------------

void RemoteDocument::ReleaseOperationItems()
{
    // Gives back the references taken when the operation was started. Clearing m_operationItems
    // frees the objects the operation points to, so completions call EndFileOperation first. A
    // second call finds empty lists and a null folder and does nothing.
    for (FileSystemCacheNode* node : m_operationNodes)
        node->Release();
    m_operationNodes.clear();
    m_operationItems.clear();
    if (m_refreshItem != nullptr)
        m_refreshItem->Release();
    m_refreshItem = nullptr;
}

// Takes the items (copies: the operation points into them until its end) and the folder to
// refresh, hands the connection's callback to the operation and marks the request.
FtpResult RemoteDocument::StartFileOperation(int kind, FileSystemCacheNode* refresh)
{
    // An item without a parent falls back to the first root of the cache; with no cache or no root
    // there is no folder to refresh, and the completions cope with null.
    m_refreshItem = refresh != nullptr ? refresh : m_cache != nullptr && m_cache->GetRootCount() > 0 ? m_cache->GetRoot(0) : nullptr;
    if (m_refreshItem != nullptr)
        m_refreshItem->AddRef();
    m_requestFrame = GetFirstFrame();
    ShowWaitCursor(TRUE);
    // From here on the other commands see a pending request and refuse to start. The mark has to
    // be set before the operation runs, because its completion resets it.
    m_pendingRequest = kind;
    m_fileOperation->Begin(reinterpret_cast<DWORD_PTR>(this), ConnectionCallback);
    // Null tells the operation that the current folder is not known, as after a failed request.
    m_fileOperation->SetCurrentDirectory(m_currentPathValid ? static_cast<LPCSTR>(m_currentPath) : nullptr);
    return kRequestStarted;
}

// Every completion: the request ends; the operation's idea of the current folder is kept after
// a success (it may have changed folders) and forgotten after a failure, so that the next request
// confirms it.
void RemoteDocument::EndFileOperation(BOOL succeeded)
{
    ShowWaitCursor(FALSE);
    m_pendingRequest = kRequestNone;
    if (succeeded) {
        // The folder has to be read before End closes the operation. An empty answer counts as not
        // known.
        m_fileOperation->GetCurrentDirectory(m_currentPath);
        m_currentPathValid = !m_currentPath.IsEmpty();
    } else {
        m_currentPath.Empty();
        m_currentPathValid = FALSE;
    }
    m_fileOperation->End();
}

// Starts deleting the items and returns at once; the outcome arrives in OnDeleteDone.
// kRequestNoTarget means that nothing was started and no reference taken.
FtpResult RemoteDocument::DeleteItems(const std::vector<FileSystemCacheNode*>& items)
{
    if (!CanDeleteItems(items))
        return kRequestNoTarget;
    for (FileSystemCacheNode* node : items) {
        // The reference keeps the node alive until ReleaseOperationItems, even if the cache drops
        // it while the request runs.
        node->AddRef();
        m_operationNodes.push_back(node);
        m_operationItems.push_back(node->GetItem());
    }
    CPtrArray pointers;
    // The addresses are taken in a second loop because push_back may move the vector's elements;
    // pointers collected while it grows would dangle.
    for (FileObject& item : m_operationItems)
        pointers.Add(&item);
    StartFileOperation(kRequestDelete, items[0]->GetParent());
    const FtpResult result = m_fileOperation->DeleteItems(pointers);
    // Any result but kRequestStarted means that the operation ended within the call and no
    // callback will follow, so the completion is run here. The caller still gets kRequestStarted,
    // as the outcome has already been handled.
    if (result != kRequestStarted)
        OnDeleteDone(result);
    return kRequestStarted;
}

// Null, busy and empty-name requests are turned down before any state changes. The null test comes
// before CanRenameItems so that the list built for it holds a real node.
FtpResult RemoteDocument::StartRename(FileSystemCacheNode* item, LPCSTR newName)
{
    if (m_pendingRequest != kRequestNone || item == nullptr)
        return kRequestNoTarget;
    if (!CanRenameItems({ item }) || newName == nullptr || *newName == '\0')
        return kRequestNoTarget;
    item->AddRef();
    m_operationNodes.push_back(item);
    m_operationItems.push_back(item->GetItem());
    CPtrArray pointers;
    // Index 0 is the item just added, because the previous operation's completion emptied the
    // list. An operation that skipped ReleaseOperationItems would make this rename the wrong item.
    pointers.Add(&m_operationItems[0]);
    StartFileOperation(kRequestRename, item->GetParent());
    const FtpResult result = m_fileOperation->RenameItem(pointers, newName);
    if (result != kRequestStarted)
        OnRenameDone(result);
    return kRequestStarted;
}

// The same request for callers that expect an HRESULT. S_OK says that the rename was started, not
// that the server accepted it; a refusal is shown by OnRenameDone.
HRESULT RemoteDocument::RenameItem(FileSystemCacheNode* item, LPCSTR newName)
{
    return StartRename(item, newName) == kRequestStarted ? S_OK : static_cast<HRESULT>(kRequestNoTarget);
}

// Applies bits and mask to the listed items in one operation. The nodes must not be null: unlike
// DeleteItems, this checks the list only for being empty.
FtpResult RemoteDocument::ChangePermissions(const std::vector<FileSystemCacheNode*>& items, DWORD bits, DWORD mask)
{
    if (items.empty() || m_pendingRequest != kRequestNone || m_session == nullptr ||
        m_session->m_dialect.GetSystemType() != SystemType::Unix)
        return kRequestNoTarget;
    for (FileSystemCacheNode* node : items) {
        node->AddRef();
        m_operationNodes.push_back(node);
        m_operationItems.push_back(node->GetItem());
    }
    CPtrArray pointers;
    for (FileObject& item : m_operationItems)
        pointers.Add(&item);
    StartFileOperation(kRequestPermissions, items[0]->GetParent());
    const FtpResult result = m_fileOperation->ChangePermissions(pointers, bits, mask);
    if (result != kRequestStarted)
        OnChangePermissionsDone(result);
    return kRequestStarted;
}

// Asks the server what a link points to; OnResolveLinkDone then updates the cached item. A server
// that is not Unix is refused with a message, since the call can come from simply opening the
// item.
FtpResult RemoteDocument::ResolveLink(FileSystemCacheNode* link)
{
    if (link == nullptr || m_pendingRequest != kRequestNone || m_session == nullptr)
        return kRequestNoTarget;
    if (m_session->m_dialect.GetSystemType() != SystemType::Unix) {
        AfxMessageBox("Symbolic links may only be resolved on UNIX servers.", MB_OK | MB_ICONEXCLAMATION);
        return kRequestNoTarget;
    }
    link->AddRef();
    m_operationNodes.push_back(link);
    m_operationItems.push_back(link->GetItem());
    StartFileOperation(kRequestResolveLink, link->GetParent());
    // The operation gets the copy in m_operationItems, not the node's own item, so the node stays
    // unchanged until the completion.
    const FtpResult result = m_fileOperation->ResolveLink(&m_operationItems[0]);
    // A call that ends at once has no target to report. Null would mean a directory link after a
    // success, but with a failure code it is not looked at.
    if (result != kRequestStarted)
        OnResolveLinkDone(result, nullptr);
    return kRequestStarted;
}

// Creates a folder inside the shown folder. It does not use m_fileOperation: name and parent path
// are put into members, and ExecutePendingRequest carries the request out, so both must be set
// before that call.
FtpResult RemoteDocument::MakeDirectory(LPCSTR name)
{
    if (m_pendingRequest != kRequestNone || m_session == nullptr || m_shownNode == nullptr || name == nullptr ||
        *name == '\0')
        return kRequestNoTarget;
    m_requestFrame = GetFirstFrame();
    m_requestArgument = name;
    ShowWaitCursor(TRUE);
    m_pendingRequest = kRequestMakeDirectory;
    m_session->m_dialect.GetFullPath(m_shownNode->GetItem(), m_targetPath);
    return ExecutePendingRequest(TRUE);
}

// --- Completions ------------------------------------------------------------------------------

// Empties the folder's cached children (it is listed again) and shows the shown folder anew.
static void ForgetChildren(FileSystemCache* cache, FileSystemCacheNode* folder)
{
    // The folder may be null when StartFileOperation found nothing to refresh.
    if (cache == nullptr || folder == nullptr || !folder->GetItem().IsContainer())
        return;
    cache->TakeChildren(folder, nullptr);
    // Without this state the emptied folder would pass for one that was listed and has no entries.
    folder->SetListState(FileSystemCacheNode::kNotListed);
}

void RemoteDocument::OnDeleteDone(FtpResult result)
{
    const BOOL succeeded = result == kOperationDone;
    // The request is ended before a message box or a refresh. RefreshFolder starts a request of
    // its own, and a message box runs a message loop in which a finished operation would still
    // look busy.
    EndFileOperation(succeeded);
    if (!succeeded) {
        ReleaseOperationItems();
        ShowFailure("Delete operation failed!\n\nAn unexpected error (%08X) occurred.", result);
        RefreshFolder();  // some items may be gone already
        return;
    }
    // This needs m_refreshItem, so it comes before ReleaseOperationItems, which releases the
    // folder and sets it to null.
    ForgetChildren(m_cache, m_refreshItem);
    ReleaseOperationItems();
    RefreshFolder();
}

// Takes the result of a rename, whether it came by callback or directly from StartRename. A
// failure leaves the listing as it was; a success lists the folder again to show the new name.
void RemoteDocument::OnRenameDone(FtpResult result)
{
    const BOOL succeeded = result == kOperationDone;
    EndFileOperation(succeeded);
    ReleaseOperationItems();
    if (!succeeded) {
        // The invalid path gets its own text, as the code number would tell the user less.
        if (result == kInvalidPath)
            AfxMessageBox("Rename operation failed on an invalid path.", MB_OK | MB_ICONEXCLAMATION);
        else
            ShowFailure("Rename operation failed!\n\nAn unexpected error (%08X) occurred.", result);
        return;
    }
    RefreshFolder();
}

// Works as OnRenameDone does: the cached attributes are not edited here, and the new listing
// brings the changed permissions.
void RemoteDocument::OnChangePermissionsDone(FtpResult result)
{
    const BOOL succeeded = result == kOperationDone;
    EndFileOperation(succeeded);
    ReleaseOperationItems();
    if (!succeeded) {
        if (result == kInvalidPath)
            AfxMessageBox("Change permissions operation failed on an invalid path.", MB_OK | MB_ICONEXCLAMATION);
        else
            ShowFailure("Change permissions operation failed!\n\nAn unexpected error (%08X) occurred.", result);
        return;
    }
    RefreshFolder();
}

// Link kinds: 0x50 a link to a directory, 0xC0 a link to a file (resolved), 0x40 alone a link
// whose target is itself a link (still unresolved).
void RemoteDocument::OnResolveLinkDone(FtpResult result, const FileObject* target)
{
    // ReleaseOperationItems gives up the operation's reference, yet the node is updated after it.
    // The extra reference taken here bridges that gap and is released at the end.
    FileSystemCacheNode* link = m_operationNodes.empty() ? nullptr : m_operationNodes[0];
    if (link != nullptr)
        link->AddRef();
    EndFileOperation(result == 0);
    ReleaseOperationItems();
    if (result != 0) {
        if (result == kInvalidPath)
            AfxMessageBox("Failed to resolve symbolic link.\n\nInvalid parent directory.", MB_OK | MB_ICONEXCLAMATION);
        else
            AfxMessageBox("Failed to resolve symbolic link.", MB_OK | MB_ICONEXCLAMATION);
    } else if (target == nullptr) {
        // A success without a target means that the link leads to a directory: the item gets kind
        // 0x50 and keeps its size and time.
        if (link == nullptr)
            AfxMessageBox("Failed to update attributes of resolved directory link.", MB_OK | MB_ICONEXCLAMATION);
        else
            UpdateCachedItem(link, FileKind::Link | FileKind::Directory, nullptr);
    } else if (!target->IsLink()) {
        // A file at the other end gives kind 0xC0, and the link takes over the file's size and
        // time for display.
        if (link == nullptr)
            AfxMessageBox("Failed to update attributes of resolved file link.", MB_OK | MB_ICONEXCLAMATION);
        else
            UpdateCachedItem(link, FileKind::Link | FileKind::File, target);
    } else {
        // The target is a link too, so the item stays at 0x40 and opening it asks the server
        // again.
        if (link == nullptr)
            AfxMessageBox("Failed to update attributes of unresolved link.", MB_OK | MB_ICONEXCLAMATION);
        else
            UpdateCachedItem(link, FileKind::Link, target);
    }
    if (link != nullptr)
        link->Release();
}

// The link's kind bits become kind; a target's size and times are taken over. The views redraw.
void RemoteDocument::UpdateCachedItem(FileSystemCacheNode* node, DWORD kind, const FileObject* from)
{
    FileObject item = node->GetItem();
    // The three kind bits are cleared before the new ones are set; other attribute bits stay. An
    // item at 0x41 that turns out to be a directory link becomes 0x01 and then 0x51.
    item.attributes = (item.attributes & ~(FileKind::Directory | FileKind::Link | FileKind::File)) | kind;
    if (from != nullptr) {
        item.SetSize(from->GetSize());
        item.lastWriteTime = from->lastWriteTime;
    }
    node->SetItem(item);
    UpdateAllViews(nullptr, kHintRedraw, nullptr);
}

// --- Texts ------------------------------------------------------------------------------------

CString RemoteDocument::GetItemPath(const FileObject& item) const
{
    // The path is written in the form of the session's server dialect; without a session it stays
    // empty.
    CString path;
    if (m_session != nullptr)
        m_session->m_dialect.GetFullPath(item, path);
    return path;
}

CString RemoteDocument::MakeItemUrl(const FileObject& item) const
{
    CString url = "ftp://";
    if (m_session == nullptr)
        return url;
    const SessionConfiguration& session = m_session->m_configuration;
    // The user name is put in only for a named login, and the password is left out. User "ann",
    // port 2121 and path /pub/a.txt give ann@, the host, :2121 and /pub/a.txt after the scheme.
    if (session.m_anonymous == 0 && !session.m_userName.IsEmpty() && session.m_userName.CompareNoCase("anonymous") != 0)
        url += session.m_userName + "@";
    url += session.m_hostAddress;
    // 21 is the standard FTP port and is implied by the scheme; 0 is treated as not set.
    if (session.m_hostPort != 0 && session.m_hostPort != 21) {
        CString port;
        port.Format(":%d", session.m_hostPort);
        url += port;
    }
    const CString path = GetItemPath(item);
    // A path that does not start with a slash would run into the host or port, so the address then
    // ends there.
    if (!path.IsEmpty() && path[0] == '/')
        url += path;
    return url;
}

// --- Open ---------------------------------------------------------------------------------------

void RemoteDocument::OpenItem(FileSystemCacheNode* item)
{
    // Picks the way to open by kind. The order matters: links without a known target have to be
    // caught before the file case, which would try to download them.
    if (item == nullptr || m_pendingRequest != kRequestNone)
        return;
    const FileObject& object = item->GetItem();
    if (object.IsContainer()) {
        m_requestFrame = GetFirstFrame();
        ShowFolder(item, 0);
        return;
    }
    // Neither the directory nor the file bit is set, so it is not known what the link leads to.
    // This call only finds out; the item has to be opened again to enter the folder or open the
    // file.
    if (object.IsLink() && (object.attributes & (FileKind::Directory | FileKind::File)) == 0) {
        ResolveLink(item);
        return;
    }
    if (object.IsLinkToDirectory()) {
        // A link to a folder is entered by its path.
        ChangeDirectory(GetItemPath(object));
        return;
    }
    // Plain files and links to files end here. -1 leaves the transfer type open, so Open With asks
    // for it.
    OpenRemoteFile(object, GetFirstFrame(), -1);
}

// --- Commands -----------------------------------------------------------------------------------

void RemoteDocument::OnDeleteCommand()
{
    // The selection is read once, and this list is used for the check, the dialog and the delete,
    // so that what the user confirms is what gets deleted.
    const std::vector<FileSystemCacheNode*> items = GetSelectedItems();
    if (!CanDeleteItems(items))
        return;
    CPtrArray pointers;
    for (FileSystemCacheNode* node : items)
        pointers.Add(const_cast<FileObject*>(&node->GetItem()));
    CString folder;
    if (m_shownNode != nullptr)
        folder = GetItemPath(m_shownNode->GetItem());
    DeleteDialog dialog(&pointers, folder, TRUE, GetFirstFrame());
    if (dialog.DoModal() != IDOK)
        return;
    // DeleteItems checks the items and the pending request once more, as things may have changed
    // while the dialog was up.
    DeleteItems(items);
}

void RemoteDocument::OnUpdateDelete(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(CanDeleteItems(GetSelectedItems()));
}

void RemoteDocument::OnRenameCommand()
{
    const std::vector<FileSystemCacheNode*> items = GetSelectedItems();
    if (!CanRenameItems(items))
        return;
    CPtrArray pointers;
    pointers.Add(const_cast<FileObject*>(&items[0]->GetItem()));
    CString folder, name;
    if (m_session != nullptr)
        m_session->m_dialect.GetEntryPathAndName(items[0]->GetItem(), folder, name);
    CString newName;
    RenameDialog dialog(TRUE, folder, &pointers, &newName, GetFirstFrame());
    // An empty new name is treated like Cancel.
    if (dialog.DoModal() != IDOK || newName.IsEmpty())
        return;
    StartRename(items[0], newName);
}

void RemoteDocument::OnUpdateRename(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(CanRenameItems(GetSelectedItems()));
}

// The dialog gets the full path of the shown folder, which is also where MakeDirectory will create
// the new one, whatever is selected in the panes.
void RemoteDocument::OnCreateDirectoryCommand()
{
    if (m_pendingRequest != kRequestNone || m_shownNode == nullptr || m_session == nullptr)
        return;
    CString name;
    CreateDirectoryDialog dialog(GetItemPath(m_shownNode->GetItem()), &name, GetFirstFrame());
    if (dialog.DoModal() != IDOK || name.IsEmpty())
        return;
    MakeDirectory(name);
}

void RemoteDocument::OnPropertiesCommand()
{
    const std::vector<FileSystemCacheNode*> items = GetSelectedItems();
    // An empty selection is told to the user; a selection that merely cannot be changed ends the
    // command without a message.
    if (items.empty()) {
        AfxMessageBox("No items have been selected.", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (!CanChangePermissions(items))
        return;
    CPtrArray pointers;
    for (FileSystemCacheNode* node : items)
        pointers.Add(const_cast<FileObject*>(&node->GetItem()));
    // The dialog fills both values. They start at 0 and go to the operation unchanged.
    DWORD bits = 0, mask = 0;
    RemoteFilePropertiesDialog dialog(&m_session->m_dialect, &pointers, &bits, &mask, "Properties", GetFirstFrame());
    if (dialog.DoModal() != IDOK)
        return;
    ChangePermissions(items, bits, mask);
}

void RemoteDocument::OnUpdateProperties(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(CanChangePermissions(GetSelectedItems()));
}

void RemoteDocument::OnCopyUrl()
{
    const std::vector<FileSystemCacheNode*> items = GetSelectedItems();
    // With several items or none the clipboard keeps its contents.
    if (items.size() == 1)
        CopyTextToClipboard(MakeItemUrl(items[0]->GetItem()));
}

void RemoteDocument::OnCopyPath()
{
    const std::vector<FileSystemCacheNode*> items = GetSelectedItems();
    if (items.size() == 1)
        CopyTextToClipboard(GetItemPath(items[0]->GetItem()));
}

void RemoteDocument::OnSetInitialDirectory()
{
    const std::vector<FileSystemCacheNode*> items = GetSelectedItems();
    if (items.size() != 1 || m_session == nullptr)
        return;
    m_session->m_configuration.m_initialDirectory = GetItemPath(items[0]->GetItem());
    // The path takes effect only with this flag, so both are set before the session is saved.
    m_session->m_configuration.m_useInitialDirectory = 1;
    m_session->SaveToDatabase();
}

// Pending requests are not looked at, since copying a path or URL needs no connection. Commands
// that do need one check for themselves, as OpenItem does.
void RemoteDocument::OnUpdateOneItem(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_session != nullptr && GetSelectedItems().size() == 1);
}

void RemoteDocument::OnOpenItemCommand()
{
    const std::vector<FileSystemCacheNode*> items = GetSelectedItems();
    if (items.size() == 1)
        OpenItem(items[0]);
}

void RemoteDocument::OnOpenWithCommand()
{
    const std::vector<FileSystemCacheNode*> items = GetSelectedItems();
    // Folders are left out because there is no single file to download; OpenWith makes the same
    // check for its other callers.
    if (items.size() == 1 && !items[0]->GetItem().IsContainer())
        OpenWith(items[0]->GetItem(), GetFirstFrame());
}

void RemoteDocument::OnUpdateOpenWith(CCmdUI* pCmdUI)
{
    const std::vector<FileSystemCacheNode*> items = GetSelectedItems();
    // The size test must stay ahead of items[0], which does not exist in an empty selection.
    pCmdUI->Enable(m_session != nullptr && items.size() == 1 && !items[0]->GetItem().IsContainer());
}
