// RemoteDocument's transfers: the connection lent to the transfer window and taken back, the
// end heard, its log lines; Copy and drags as "FilePropertyList" blocks; paste of local files
// (an upload) and of another window's remote items (server to server); Download with its folder
// prompt and Manual Download (see remote_document.h).
#include "remote_document.h"

#include <shellapi.h>

#include <memory>

#include "client_app.h"
#include "config/global_configuration.h"
#include "config/options_dialogs/remote_command_dialogs.h"
#include "config/path_utils.h"
#include "sync_dialogs.h"
#include "file_property_list.h"
#include "file_system_cache.h"
#include "pasted_remote_items.h"
#include "framework/cmdui.h"
#include "framework/commdialogs.h"
#include "framework/frame.h"
#include "framework/module_state.h"
#include "framework/oledata.h"
#include "framework/prompt_hook.h"
#include "ftp/line_splitter.h"
#include "ftp/ops/connection_session.h"
#include "ftp/ops/ftp_connection.h"
#include "local_file_helpers.h"
#include "remote_file_cache.h"
#include "resource.h"

namespace {

// A path that can't be queried counts as not existing, just like a path that names a file.
// ChooseDownloadFolder relies on this to fall back to its prompt when a configured folder is gone.
BOOL FolderExists(LPCSTR path)
{
    const DWORD attributes = ::GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A local file or folder as the item of a transfer: its folder as path, its own name.
BOOL LocalPathToItem(LPCSTR path, FileObject& item)
{
    // Trailing backslashes go first because FindFirstFile fails on a path that ends in one. The
    // length limit of 3 keeps the backslash of a drive root such as "C:\".
    CString text(path);
    while (text.GetLength() > 3 && text[text.GetLength() - 1] == '\\')
        text = text.Left(text.GetLength() - 1);
    WIN32_FIND_DATAA data = {};
    // The search both proves that the path exists and supplies the attributes for the item. A
    // drive root has no directory entry of its own, so "C:\" ends here with FALSE.
    HANDLE find = ::FindFirstFileA(text, &data);
    if (find == INVALID_HANDLE_VALUE)
        return FALSE;
    ::FindClose(find);
    const int slash = text.ReverseFind('\\');
    // The last backslash splits folder from name. A position below 2 means that no drive or folder
    // stands before the name, so there is no path to store.
    if (slash < 2 || !FindDataToFileObject(data, item))
        return FALSE;
    // For "C:\a\b" the last backslash is at 4 and the path becomes "C:\a". For "C:\a" it is at 2,
    // and three characters are kept, since "C:" without its backslash would mean the current
    // folder of that drive.
    item.SetPath(slash == 2 ? CString(text.Left(3)) : CString(text.Left(slash)));
    return TRUE;
}

}  // namespace

// --- The transfer window's side ---------------------------------------------------------------

ConnectionSession* RemoteDocument::GetTransferSession()
{
    return m_session;
}

// Lends the document's connection to a transfer. A null return means that nothing was changed;
// after any other return the connection has to come back through EndTransferOperation, which
// undoes the steps taken here in the same order.
FTPConnection* RemoteDocument::BeginTransferOperation()
{
    // A request in flight owns the connection; so does a transfer already running.
    if (m_pendingRequest != kRequestNone || m_connection == nullptr || m_session == nullptr)
        return nullptr;
    // The cast is tested before anything is detached, so a connection of another kind stays with
    // the document and its status text is left as it was.
    auto* ftp = dynamic_cast<FTPConnection*>(m_connection);
    if (ftp == nullptr)
        return nullptr;
    DetachConnection();
    BeginTransferUse();
    SetStatusText("Transferring files ...");
    return ftp;
}

void RemoteDocument::EndTransferOperation(FTPConnection* connection)
{
    // Attached before the status text is chosen, because IsConnected() has to judge the connection
    // that came back. It may have been lost during the transfer, and then the text reads "Not
    // connected".
    AttachConnection(connection);
    EndTransferUse();
    SetStatusText(IsConnected() ? "Idle" : "Not connected");
}

// Cleans up after a job and lists the shown folder again where its content may have changed. A
// result of 0 stands for success. asSource tells whether this document was the side the items came
// from, and the deletions of local files happen only on that side.
void RemoteDocument::OnTransferFinished(const TransferJob& job, bool asSource, int result)
{
    // A file claimed for a download that did not complete goes again.
    if (asSource && result != 0 && !job.claimedFile.IsEmpty())
        ::DeleteFileA(job.claimedFile);
    if (asSource && (job.purpose == kPurposeOpenByType || job.purpose == kPurposeOpenWith)) {
        // A copy that was not opened (failed download or launch) is not registered: it goes.
        const LPCSTR program = job.purpose == kPurposeOpenWith ? static_cast<LPCSTR>(job.text) : nullptr;
        // DownloadIntoCache leaves claimedFile empty, so the deletion above doesn't cover its
        // copy. The file is found again through the first target item, whose path and name
        // LocalPathToItem took from the claimed file.
        if (!OpenDownloadedCopy(job, result, program, GetFirstFrame()) && !job.targetItems.empty())
            ::DeleteFileA(JoinLocalPath(job.targetItems[0].GetPath(), job.targetItems[0].GetName()));
        // A download for opening leaves the server's folders as they were, so it returns before
        // the refresh.
        return;
    }
    // Uploads (edited copies too) have this document as their target.
    const bool refresh = job.purpose == kPurposeUpload || job.purpose == kPurposeRemoteToRemote ||
                         (!asSource && job.purpose == kPurposeEditedFile);
    // The shown folder is listed again (its cached children are stale) once the connection is
    // back and idle.
    if (refresh && m_pendingRequest == kRequestNone && m_connection != nullptr) {
        // The first frame stands in as the requesting frame, since no user command in a particular
        // frame led to this listing. It is set before RefreshFolder so that the request starts
        // with it.
        m_requestFrame = GetFirstFrame();
        RefreshFolder();
    }
}

void RemoteDocument::AddTransferLogLine(const LineEntry& line)
{
    OnCommandLog(&line, 1);
}

// --- Clipboard and drags ------------------------------------------------------------------------

COleDataSource* RemoteDocument::CreateDataSource(const std::vector<FileSystemCacheNode*>& nodes)
{
    // Null nodes are skipped, and the pointers collected here refer to items inside the cache
    // nodes. They only need to live until MakeFilePropertyListBlock has built the block.
    ClientApp* app = GetClientApp();
    std::vector<const FileObject*> items;
    for (FileSystemCacheNode* node : nodes) {
        if (node != nullptr)
            items.push_back(&node->GetItem());
    }
    if (app == nullptr || items.empty())
        return nullptr;
    // The block carries this document's handle id. GetDropMenuIndex and MoveOwnItems compare that
    // id later to tell a window's own items from those of another window.
    HGLOBAL block = MakeFilePropertyListBlock(GetHandleId(), items);
    if (block == nullptr)
        return nullptr;
    auto* source = new COleDataSource;
    // The block is handed to the data source and not freed here. It is registered under the
    // application's own clipboard format, the one that paste and drop look for first.
    source->CacheGlobalData(static_cast<CLIPFORMAT>(app->m_remoteClipboardFormat), block);
    return source;
}

BOOL RemoteDocument::CopyToClipboard(const std::vector<FileSystemCacheNode*>& items)
{
    COleDataSource* source = CreateDataSource(items);
    if (source == nullptr)
        return FALSE;
    // The source is not deleted here after it was put on the clipboard, because the data must
    // remain available for a later paste.
    source->SetClipboard();
    return TRUE;
}

// Turns whatever lies under the mouse or is selected into the folder that receives the items.
// Paste, drop and move all go through it, and a null result makes each of them refuse the target.
FileSystemCacheNode* RemoteDocument::DropFolder(FileSystemCacheNode* target) const
{
    if (target == nullptr)
        return nullptr;
    const FileObject& item = target->GetItem();
    // A link to a directory counts as a folder in its own right, so items land behind the link and
    // not beside it.
    if (item.IsContainer() || item.IsLinkToDirectory())
        return target;
    if (item.IsFile())
        return target->GetParent();  // a file stands for its folder, never for itself
    return nullptr;
}

// The remote folder a transfer lands in, as the destination item of the job.
static BOOL RemoteFolderItem(FileSystemCacheNode* folder, FileObject& item)
{
    if (folder == nullptr)
        return FALSE;
    item = folder->GetItem();
    // The bit is added to the copy only, not to the cached node. A link that leads to a directory
    // thus enters the job marked as a directory too.
    item.attributes |= FileKind::Directory;
    return TRUE;
}

// Builds one job from all the local paths and starts it with this document as the target. The job
// is started only after every path has been resolved, so a failure on the way leaves no part of
// the upload running.
BOOL RemoteDocument::UploadLocalFiles(const std::vector<CString>& paths, FileSystemCacheNode* target, int transferType)
{
    ClientApp* app = GetClientApp();
    FileSystemCacheNode* folder = DropFolder(target);
    FileObject destination;
    if (app == nullptr || paths.empty())
        return FALSE;
    if (!RemoteFolderItem(folder, destination)) {
        AfxMessageBox("Invalid target item.", MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    auto job = std::make_unique<TransferJob>();
    job->purpose = kPurposeUpload;
    job->transferType = transferType;
    for (const CString& path : paths) {
        FileObject item;
        // One path that can't be resolved cancels the whole upload, including the paths already
        // collected. The job is still owned by this function and is destroyed on return.
        if (!LocalPathToItem(path, item)) {
            AfxMessageBox("Failed to resolve local path to file object.\n", MB_OK | MB_ICONSTOP);
            return FALSE;
        }
        job->sourceItems.push_back(std::move(item));
    }
    job->targetItems.push_back(destination);
    // The shown folder is left out because OnTransferFinished lists it again after the upload.
    // Another folder would keep showing its old children from the cache.
    if (folder != m_shownNode)
        folder->SetListState(FileSystemCacheNode::kNotListed);  // listed again when visited
    // The first argument is the source document and the second the target. Local files have no
    // source document, hence the null; downloads pass this document first and null second.
    return app->StartTransfer(nullptr, this, std::move(job));
}

// Refuses the whole set as soon as one item does not fit. Callers need no null check of their own
// for the folder, since a null folder is refused here as well.
BOOL RemoteDocument::MayReceiveOwnItems(const std::vector<FileObject>& items, FileSystemCacheNode* folder) const
{
    if (folder == nullptr || m_session == nullptr)
        return FALSE;
    // Names are compared by the server's dialect and not byte by byte, so that two spellings the
    // server takes as the same path also count as the same here.
    const ServerDialect& dialect = m_session->m_dialect;
    const CString folderPath = GetItemPath(folder->GetItem());
    const char separator = dialect.GetSeparator();
    for (const FileObject& item : items) {
        // Not into the folder they are in, nor into one of them or a folder below it.
        if (dialect.CompareNames(item.GetPath(), folderPath) == 0)
            return FALSE;
        const CString itemPath = GetItemPath(item);
        if (dialect.CompareNames(itemPath, folderPath) == 0)
            return FALSE;
        // With separator "/", item "/a/b" and folder "/a/b/c", the character at position 4 is "/"
        // and the first four characters match, so the folder lies below the item. Folder "/a/bc"
        // has "c" at that position and passes. A dialect without a separator skips this test.
        if (separator != 0 && folderPath.GetLength() > itemPath.GetLength() &&
            folderPath[itemPath.GetLength()] == separator &&
            dialect.CompareNames(folderPath.Left(itemPath.GetLength()), itemPath) == 0)
            return FALSE;
    }
    return TRUE;
}

// Shared by paste and drop. The block stays the property of the caller: DropData frees its copy
// afterwards, while the clipboard's block must not be freed. The items are read into a local list,
// so the job doesn't depend on the block.
BOOL RemoteDocument::AcceptRemoteBlock(HGLOBAL block, FileSystemCacheNode* target, int transferType)
{
    ClientApp* app = GetClientApp();
    if (app == nullptr)
        return FALSE;
    std::vector<FileObject> items;
    // The block leads back to the document its items came from, and that document becomes the
    // source side of the transfer. If none is found there is no connection to read from, and the
    // paste ends without a message.
    CDocument* source = ReadPastedRemoteItems(block, items);
    if (source == nullptr)
        return FALSE;
    FileSystemCacheNode* folder = DropFolder(target);
    FileObject destination;
    // This window's own items copy within the server, never onto themselves.
    if (!RemoteFolderItem(folder, destination) || (source == this && !MayReceiveOwnItems(items, folder))) {
        AfxMessageBox("Invalid target item.", MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    if (folder != m_shownNode)
        folder->SetListState(FileSystemCacheNode::kNotListed);  // listed again when visited
    auto job = std::make_unique<TransferJob>();
    job->purpose = kPurposeRemoteToRemote;
    job->transferType = transferType;
    // Only the items that this call lets through enter the job. When it returns FALSE no transfer
    // is started.
    if (!TakeTransferableItems(items, job->sourceItems))
        return FALSE;
    job->targetItems.push_back(destination);
    // Source and target may be the same document here, when a window's own items are copied into
    // another folder of the same server.
    return app->StartTransfer(source, this, std::move(job));
}

BOOL RemoteDocument::PasteFromClipboard(FileSystemCacheNode* target)
{
    ClientApp* app = GetClientApp();
    if (app == nullptr || target == nullptr || !::OpenClipboard(nullptr))
        return FALSE;
    BOOL ok = FALSE;
    // The remote format is looked for first, and local files count only when it is absent. Both
    // handles belong to the clipboard and are valid only while it is open, so neither is freed
    // here.
    if (HGLOBAL remote = ::GetClipboardData(app->m_remoteClipboardFormat)) {
        ok = AcceptRemoteBlock(remote, target, -1);
    } else if (HANDLE drop = ::GetClipboardData(CF_HDROP)) {
        std::vector<CString> paths;
        auto files = static_cast<HDROP>(drop);
        // The index 0xFFFFFFFF asks DragQueryFile for the number of files instead of a name.
        const UINT count = ::DragQueryFileA(files, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            char path[MAX_PATH] = {};
            if (::DragQueryFileA(files, i, path, sizeof path) > 0)
                paths.emplace_back(path);
        }
        ::CloseClipboard();
        // The paths were copied out before the clipboard was closed. Closing it first keeps other
        // programs from being locked out while the upload shows its message boxes.
        return UploadLocalFiles(paths, target, -1);
    }
    ::CloseClipboard();
    return ok;
}

// --- Downloads ---------------------------------------------------------------------------------

BOOL RemoteDocument::ChooseDownloadFolder(const std::vector<FileSystemCacheNode*>& items, CString& folder)
{
    GlobalConfiguration* config = AppGlobalConfiguration();
    folder.Empty();
    if (m_session != nullptr && !m_session->m_configuration.m_defaultDownloadDirectory.IsEmpty())
        folder = m_session->m_configuration.m_defaultDownloadDirectory;
    else if (config != nullptr)
        folder = config->m_defaultDownloadDirectory.m_value;
    if (!folder.IsEmpty() && FolderExists(folder))
        return TRUE;
    CString title;
    if (items.size() == 1)
        title.Format("Select a download directory for '%s':", items[0]->GetItem().GetName());
    else
        title.Format("Select a download directory for the %d selected items:", static_cast<int>(items.size()));
    // The prompt opens at the folder used last, which is a different setting from the default
    // download directory. Without a configuration it starts with no folder selected.
    folder = config != nullptr ? config->m_downloadDirectory.m_value : CString();
    CFrameWnd* frame = GetFirstFrame();
    if (!BrowseForFolder(frame != nullptr ? frame->GetSafeHwnd() : nullptr, title, folder) || folder.IsEmpty())
        return FALSE;
    // Remembered only after the user confirmed a folder, so a cancelled prompt leaves the earlier
    // one in place. The manual download dialog starts from the same value.
    if (config != nullptr)
        config->m_downloadDirectory.m_value = folder;
    return TRUE;
}

// Downloads one item to a file in the local cache, reserved beforehand. Until StartTransfer
// succeeds, each failure after the reservation deletes the placeholder here; afterwards
// OnTransferFinished deals with the copy for the two open purposes.
BOOL RemoteDocument::DownloadIntoCache(const FileObject& item, int transferType, int purpose, LPCSTR program)
{
    ClientApp* app = GetClientApp();
    if (app == nullptr)
        return FALSE;
    const CString path = app->MakeCacheFileName(item);
    // The copy's name is claimed on disk so that the download writes that very file (the cache
    // may have chosen another name than the server's).
    HANDLE file = path.IsEmpty() ? INVALID_HANDLE_VALUE
                                 : ::CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                                 nullptr);
    // CREATE_NEW also fails when a file of that name already exists, so an older copy is never
    // taken over or emptied. An empty path from the cache takes the same way out.
    if (file == INVALID_HANDLE_VALUE) {
        AfxMessageBox(IDS_EDIT_NO_CACHE_NAME, MB_OK | MB_ICONSTOP);
        return FALSE;
    }
    ::CloseHandle(file);
    FileObject local;
    // The lookup searches the disk, so it works only because the placeholder has just been
    // created.
    if (!LocalPathToItem(path, local)) {
        ::DeleteFileA(path);
        AfxMessageBox(IDS_EDIT_NO_CACHE_NAME, MB_OK | MB_ICONSTOP);
        return FALSE;
    }
    auto job = std::make_unique<TransferJob>();
    job->purpose = purpose;
    job->transferType = transferType;
    job->overwriteAction = 1;  // the empty placeholder is replaced without a question
    // OnTransferFinished reads the program back from this field when the purpose is
    // kPurposeOpenWith. For kPurposeOpenByType it passes null instead.
    job->text = program != nullptr ? program : "";
    job->sourceItems.push_back(item);
    job->targetItems.push_back(local);
    if (!app->StartTransfer(this, nullptr, std::move(job))) {
        ::DeleteFileA(path);
        return FALSE;
    }
    return TRUE;
}

// Downloads the given items into one local folder as a single job. The folder is checked before
// any item is looked at, so the user gets no questions about links when the destination is
// unusable.
BOOL RemoteDocument::DownloadItems(const std::vector<FileSystemCacheNode*>& items, LPCSTR folder, int purpose,
                                   int transferType)
{
    ClientApp* app = GetClientApp();
    FileObject destination;
    if (app == nullptr || items.empty())
        return FALSE;
    if (!MakeLocalFolderItem(folder, destination)) {
        AfxMessageBox(IDS_XFER_NOT_A_FOLDER, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    auto job = std::make_unique<TransferJob>();
    job->purpose = purpose;
    job->transferType = transferType;
    for (FileSystemCacheNode* node : items) {
        const FileObject& item = node->GetItem();
        // A link with neither the directory nor the file bit has an unknown target, so it can't be
        // decided how to fetch it. OK leaves out this one link and goes on; Cancel gives up the
        // whole download.
        if (item.IsLink() && (item.attributes & (FileKind::Directory | FileKind::File)) == 0) {
            if (AfxMessageBox(IDS_CLIP_UNRESOLVED_LINK, MB_OKCANCEL | MB_ICONEXCLAMATION) == IDCANCEL)
                return FALSE;
            continue;
        }
        job->sourceItems.push_back(item);
    }
    // Reached with an empty list when every selected item was an unresolved link that the user
    // agreed to skip.
    if (job->sourceItems.empty())
        return FALSE;
    job->targetItems.push_back(destination);
    return app->StartTransfer(this, nullptr, std::move(job));
}

// --- Commands ------------------------------------------------------------------------------------

void RemoteDocument::OnCopyCommand()
{
    const std::vector<FileSystemCacheNode*> items = GetSelectedItems();
    if (!items.empty())
        CopyToClipboard(items);
}

void RemoteDocument::OnPasteCommand()
{
    if (m_pendingRequest != kRequestNone)
        return;
    const std::vector<FileSystemCacheNode*> items = GetSelectedItems();
    // DropFolder returns its argument only for a folder or a link to one. A single selected folder
    // therefore receives the paste itself, while a selected file, several items or no selection
    // lead to the shown folder.
    FileSystemCacheNode* target = items.size() == 1 && DropFolder(items[0]) == items[0] ? items[0] : m_shownNode;
    if (target != nullptr)
        PasteFromClipboard(target);
}

void RemoteDocument::OnDownloadCommand()
{
    const std::vector<FileSystemCacheNode*> items = GetSelectedItems();
    // Tested before the folder prompt, so that the user isn't asked for a destination while
    // another request is under way.
    if (items.empty() || m_pendingRequest != kRequestNone)
        return;
    CString folder;
    if (ChooseDownloadFolder(items, folder))
        DownloadItems(items, folder, kPurposeDownload, -1);
}

// Downloads a path typed by hand, which need not appear in any listing. The dialog writes the
// user's entries back through the three pointers, and the selection only serves to fill in the
// remote path when exactly one item is selected.
void RemoteDocument::OnManualDownloadCommand()
{
    GlobalConfiguration* config = AppGlobalConfiguration();
    const std::vector<FileSystemCacheNode*> items = GetSelectedItems();
    CString remotePath = items.size() == 1 ? GetItemPath(items[0]->GetItem()) : CString();
    CString localPath = config != nullptr ? config->m_downloadDirectory.m_value : CString();
    int transferType = -1;
    ManualDownloadDialog dialog(&remotePath, &localPath, &transferType, GetFirstFrame());
    if (dialog.DoModal() != IDOK || remotePath.IsEmpty() || localPath.IsEmpty() || m_session == nullptr)
        return;
    if (config != nullptr)
        config->m_downloadDirectory.m_value = localPath;
    // The typed path split by the server's path syntax into folder and name; a bare name is in
    // the shown folder.
    FileObject item;
    CString folder, name;
    // A path with a folder but no name is refused as well, because the job needs a named item.
    if (!SplitRemotePath(remotePath, folder, name) || name.IsEmpty()) {
        CString text;
        text.Format("Invalid file or directory specified: '%s'.", static_cast<LPCSTR>(remotePath));
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (folder.IsEmpty() && m_shownNode != nullptr)
        folder = GetItemPath(m_shownNode->GetItem());
    item.SetPath(folder);
    item.SetName(name);
    // The item was built from typed text and not from a listing, so nothing tells its real kind.
    // It is treated as a plain file.
    item.attributes = FileKind::File;
    FileObject destination;
    ClientApp* app = GetClientApp();
    if (app == nullptr || !MakeLocalFolderItem(localPath, destination)) {
        AfxMessageBox(IDS_XFER_NOT_A_FOLDER, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    auto job = std::make_unique<TransferJob>();
    job->purpose = kPurposeManualDownload;
    job->transferType = transferType;
    job->sourceItems.push_back(item);
    job->targetItems.push_back(destination);
    app->StartTransfer(this, nullptr, std::move(job));
}

void RemoteDocument::OnUpdateHasItems(CCmdUI* pCmdUI)
{
    // The command stays grey while a request is pending, without a session, or with nothing
    // selected.
    pCmdUI->Enable(m_pendingRequest == kRequestNone && m_session != nullptr && !GetSelectedItems().empty());
}

// Uploads one local path into the shown folder, optionally under a new name. The dialog fills the
// three variables through the references it was given.
void RemoteDocument::OnManualUploadCommand()
{
    if (m_shownNode == nullptr || m_session == nullptr)
        return;
    CString remoteName, localPath;
    int transferType = -1;
    ManualUploadDialog dialog(remoteName, localPath, transferType, GetFirstFrame());
    if (dialog.DoModal() != IDOK || localPath.IsEmpty())
        return;
    ClientApp* app = GetClientApp();
    FileObject source, destination;
    if (app == nullptr || !LocalPathToItem(localPath, source)) {
        AfxMessageBox("Failed to resolve local path to file object.\n", MB_OK | MB_ICONSTOP);
        return;
    }
    // Into the shown folder; under another name when one is given.
    RemoteFolderItem(m_shownNode, destination);
    // With "/pub" shown, local "a.txt" and remote name "b.txt", the target becomes the file
    // "b.txt" in "/pub". The attributes are replaced and not added to, which removes the directory
    // bit set by RemoteFolderItem. With no name or the same name the target remains the folder.
    if (!remoteName.IsEmpty() && remoteName != source.GetName()) {
        destination.SetPath(GetItemPath(m_shownNode->GetItem()));
        destination.SetName(remoteName);
        destination.attributes = FileKind::File;
    }
    auto job = std::make_unique<TransferJob>();
    job->purpose = kPurposeUpload;
    job->transferType = transferType;
    job->sourceItems.push_back(source);
    job->targetItems.push_back(destination);
    app->StartTransfer(nullptr, this, std::move(job));
}

// --- Drag and drop ------------------------------------------------------------------------------

// The dragged "FilePropertyList" block, read from a copy of the data object's memory.
static FilePropertyListBlock::ReadResult ReadDroppedBlock(COleDataObject* data, CLIPFORMAT format,
                                                          FilePropertyListBlock::Header& header,
                                                          std::vector<FileObject>& items)
{
    HGLOBAL block = data->GetGlobalData(format);
    // The result is kept in a variable so that the copy is freed whatever the read returned. The
    // header and items remain usable afterwards.
    const auto read = ReadFilePropertyListBlock(block, header, items);
    if (block != nullptr)
        ::GlobalFree(block);
    return read;
}

// Sorts the dragged data into kinds, and the number doubles as the position of the matching popup
// in the context menu resource: 4 for this window's own items, 7 for another window's, 5 for local
// files. -1 means that the data can't be dropped here.
int RemoteDocument::GetDropMenuIndex(COleDataObject* data) const
{
    ClientApp* app = GetClientApp();
    if (app == nullptr || data == nullptr)
        return -1;
    const auto remoteFormat = static_cast<CLIPFORMAT>(app->m_remoteClipboardFormat);
    if (data->IsDataAvailable(remoteFormat)) {
        FilePropertyListBlock::Header header;
        std::vector<FileObject> items;
        // An unreadable block ends the search at once. Data that also offers local files is not
        // then treated as a file drop.
        if (ReadDroppedBlock(data, remoteFormat, header, items) != FilePropertyListBlock::kReadOk)
            return -1;
        return header.handleId == GetHandleId() ? 4 : 7;
    }
    return data->IsDataAvailable(CF_HDROP) ? 5 : -1;
}

DWORD RemoteDocument::GetRemoteDropEffect(COleDataObject* data, FileSystemCacheNode* target)
{
    FileSystemCacheNode* folder = DropFolder(target);
    const int kind = GetDropMenuIndex(data);
    if (folder == nullptr || kind < 0)
        return DROPEFFECT_NONE;
    // Only this window's own items can collide with the target folder. The block is read a second
    // time because GetDropMenuIndex reports the kind but not the items.
    if (kind == 4) {
        // Own items: never onto their own folder or one of themselves.
        ClientApp* app = GetClientApp();
        FilePropertyListBlock::Header header;
        std::vector<FileObject> items;
        if (ReadDroppedBlock(data, static_cast<CLIPFORMAT>(app->m_remoteClipboardFormat), header, items) !=
                FilePropertyListBlock::kReadOk ||
            !MayReceiveOwnItems(items, folder))
            return DROPEFFECT_NONE;
    }
    return DROPEFFECT_COPY;
}

// Carries out a drop as a copy or an upload, depending on the format the data offers. The transfer
// type is passed through to the job, and a pending request refuses the drop before any data is
// fetched.
BOOL RemoteDocument::DropData(COleDataObject* data, FileSystemCacheNode* target, int transferType)
{
    ClientApp* app = GetClientApp();
    if (app == nullptr || data == nullptr || m_pendingRequest != kRequestNone)
        return FALSE;
    const auto remoteFormat = static_cast<CLIPFORMAT>(app->m_remoteClipboardFormat);
    if (data->IsDataAvailable(remoteFormat)) {
        // GetGlobalData returns a copy that belongs to this function, unlike the clipboard handles
        // in PasteFromClipboard. It is freed after AcceptRemoteBlock has read the items from it.
        HGLOBAL block = data->GetGlobalData(remoteFormat);
        const BOOL ok = block != nullptr && AcceptRemoteBlock(block, target, transferType);
        if (block != nullptr)
            ::GlobalFree(block);
        return ok;
    }
    HGLOBAL drop = data->GetGlobalData(CF_HDROP);
    if (drop == nullptr)
        return FALSE;
    std::vector<CString> paths;
    auto files = static_cast<HDROP>(drop);
    const UINT count = ::DragQueryFileA(files, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        char path[MAX_PATH] = {};
        if (::DragQueryFileA(files, i, path, sizeof path) > 0)
            paths.emplace_back(path);
    }
    ::GlobalFree(drop);
    return UploadLocalFiles(paths, target, transferType);
}

// Shows the popup for the dragged kind and carries out the choice before it returns. The returned
// id tells what was chosen, not whether the operation started; 0 stands for no menu or no choice.
UINT RemoteDocument::ShowDropMenu(HWND owner, COleDataObject* data, FileSystemCacheNode* target, POINT point)
{
    const int index = GetDropMenuIndex(data);
    if (index < 0 || owner == nullptr)
        return 0;
    HMENU menu = ::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_CONTEXT_MENUS));
    if (menu == nullptr)
        return 0;
    // No menu notifications: the frame's command routing would grey the drop commands, which
    // are carried out here rather than sent to it.
    HMENU popup = ::GetSubMenu(menu, index);
    ::SetMenuDefaultItem(popup, 0, TRUE);
    // TPM_RETURNCMD makes the call wait for the choice and return its id instead of posting a
    // command to the owner. The popup belongs to the loaded menu and is destroyed along with it.
    const UINT command = static_cast<UINT>(::TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY,
                                                            point.x, point.y, 0, owner, nullptr));
    ::DestroyMenu(menu);
    switch (command) {
    // Upload and remote copy can share a branch, as DropData finds out from the data itself which
    // of the two applies. The type is 1 for ASCII, 2 for binary and -1 when the command names
    // neither.
    case ID_REMOTE_DROP_UPLOAD_HERE:
    case ID_REMOTE_DROP_COPY_REMOTE_HERE:
        DropData(data, target, -1);
        break;
    case ID_REMOTE_DROP_UPLOAD_ASCII:
    case ID_REMOTE_DROP_COPY_REMOTE_ASCII:
        DropData(data, target, 1);
        break;
    case ID_REMOTE_DROP_UPLOAD_BINARY:
    case ID_REMOTE_DROP_COPY_REMOTE_BINARY:
        DropData(data, target, 2);
        break;
    case ID_REMOTE_DROP_COPY_HERE:
        DropData(data, target, -1);
        break;
    case ID_REMOTE_DROP_MOVE_HERE:
        MoveOwnItems(data, target);
        break;
    default:
        break;
    }
    return command;
}

// Moves a single item of this window into another folder by renaming it on the server, so no file
// data is transferred. Blocks from other windows are refused through the handle id.
BOOL RemoteDocument::MoveOwnItems(COleDataObject* data, FileSystemCacheNode* target)
{
    ClientApp* app = GetClientApp();
    if (app == nullptr || data == nullptr || m_session == nullptr)
        return FALSE;
    FilePropertyListBlock::Header header;
    std::vector<FileObject> items;
    FileSystemCacheNode* folder = DropFolder(target);
    if (ReadDroppedBlock(data, static_cast<CLIPFORMAT>(app->m_remoteClipboardFormat), header, items) !=
            FilePropertyListBlock::kReadOk ||
        header.handleId != GetHandleId() || !MayReceiveOwnItems(items, folder)) {
        AfxMessageBox("Invalid target item.", MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    // A move within the server is a rename into the folder, one item at a time.
    if (items.size() != 1) {
        AfxMessageBox("Only one item at a time can be moved within a server.", MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    // The rename works on a cached node, so the item's path is looked up in the cache. If no node
    // is found, the move is refused below.
    FileSystemCacheNode* node = NodeOfPath(GetItemPath(items[0]), FALSE, nullptr);
    CString destination = GetItemPath(folder->GetItem());
    // JoinPath extends the destination in place and reports failure with a negative value. Moving
    // "/a/x" into "/b" starts with "/b" and ends with "/b/x", the full new path for the rename.
    if (node == nullptr || m_session->m_dialect.JoinPath(destination, items[0].GetName(), items[0].IsDirectory()) < 0) {
        AfxMessageBox("Invalid target item.", MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    if (folder != m_shownNode)
        folder->SetListState(FileSystemCacheNode::kNotListed);  // listed again when visited
    // TRUE means only that the rename request was started. Whether the server accepts it is not
    // known yet at this point.
    return StartRename(node, destination) == kRequestStarted;
}

BOOL RemoteDocument::CanAcceptData(COleDataObject* data)
{
    return GetDropMenuIndex(data) >= 0;
}

DROPEFFECT RemoteDocument::GetDropEffect(FileSystemCacheNode* target, COleDataObject* data, DWORD keyState,
                                         BOOL* isFolder)
{
    (void)keyState;  // drops always copy
    FileSystemCacheNode* folder = DropFolder(target);
    // Tells the caller whether the target itself receives the drop. It is FALSE for a file, whose
    // parent folder receives the items instead, and it is set even when the effect turns out to be
    // none.
    if (isFolder != nullptr)
        *isFolder = folder != nullptr && folder == target;
    return GetRemoteDropEffect(data, target);
}

BOOL RemoteDocument::Drop(FileSystemCacheNode* target, COleDataObject* data, int kind)
{
    (void)kind;  // a move between machines is a copy
    // The effect is worked out again from the data and target of the actual drop, so a target that
    // can't take the items is refused without a message box.
    if (GetRemoteDropEffect(data, target) == DROPEFFECT_NONE)
        return FALSE;
    return DropData(data, target, -1);
}

DROPEFFECT RemoteDocument::DropMenu(FileSystemCacheNode* target, COleDataObject* data, CPoint point, HWND owner)
{
    const UINT command = ShowDropMenu(owner, data, target, POINT{ point.x, point.y });
    switch (command) {
    case ID_REMOTE_DROP_UPLOAD_HERE:
    case ID_REMOTE_DROP_UPLOAD_ASCII:
    case ID_REMOTE_DROP_UPLOAD_BINARY:
    case ID_REMOTE_DROP_COPY_REMOTE_HERE:
    case ID_REMOTE_DROP_COPY_REMOTE_ASCII:
    case ID_REMOTE_DROP_COPY_REMOTE_BINARY:
    case ID_REMOTE_DROP_COPY_HERE:
        return DROPEFFECT_COPY;
    // A move also ends here. ShowDropMenu has already handled it as a rename, so the drag is
    // reported as having no effect, the same as a dismissed menu.
    default:
        return DROPEFFECT_NONE;
    }
}

// --- Resume ---------------------------------------------------------------------------------------

BOOL RemoteDocument::StartResume()
{
    ClientApp* app = GetClientApp();
    if (app == nullptr || m_session == nullptr)
        return FALSE;
    // A reference and not a copy, so that the reset further down changes the session's own
    // configuration, which is then saved.
    ProfileRestartParameters& record = m_session->m_configuration.m_restartParameters;
    const bool download = record.m_direction == 1;
    // Direction 1 is a download and 2 an upload. Any other value means that there is nothing to
    // resume.
    if (!download && record.m_direction != 2)
        return FALSE;
    // The operation takes the file, its offset and type from the session's record; with resume
    // set it writes the record again at its end (cleared when complete, a new point when not).
    auto job = std::make_unique<TransferJob>();
    job->purpose = download ? kPurposeDownload : kPurposeUpload;
    job->transferType = record.m_transferType;
    job->mode = kTransferModeContinue;
    job->resume = 1;
    // The direction decides which side this document takes: source for a download, target for an
    // upload.
    if (!app->StartTransfer(download ? this : nullptr, download ? nullptr : this, std::move(job)))
        return FALSE;
    // Cleared only after the transfer was started. A refused start keeps the record, so the resume
    // can be asked for again.
    record.Reset();
    m_session->SaveToDatabase();
    return TRUE;
}

void RemoteDocument::OnResumeCommand()
{
    // A resume that is already wanted is not requested a second time.
    if (m_session != nullptr && m_session->m_configuration.m_restartParameters.IsPending() && !m_resumeWanted)
        ResumeTransfer();
}

void RemoteDocument::OnUpdateResume(CCmdUI* pCmdUI)
{
    // Beyond the conditions that OnResumeCommand tests, the command is grey while transfers are
    // counted as running.
    pCmdUI->Enable(m_session != nullptr && m_session->m_configuration.m_restartParameters.IsPending() &&
                   !m_resumeWanted && m_transferCount == 0);
}

// The file the user names is claimed (made empty when it is new) so that the download writes
// that very file; the dialog asked before an existing one is replaced. The default name is the
// server's name made safe for the local system.
BOOL RemoteDocument::SaveRemoteFileAs(const FileObject& item, CFrameWnd* frame, int transferType)
{
    ClientApp* app = GetClientApp();
    if (app == nullptr)
        return FALSE;
    const CString name = MakeSafeLocalName(item.GetName());
    // A name that can't be made safe leaves the name field blank. The two filters show the same
    // files and serve as the choice of transfer type.
    CFileDialog dialog(FALSE, nullptr, name.IsEmpty() ? nullptr : static_cast<LPCSTR>(name),
                       OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST, "ASCII (*.*)|*.*|Binary (*.*)|*.*||",
                       frame);
    // Filter indexes start at 1. Type 1 preselects ASCII, and every other value, -1 included,
    // preselects binary. After the dialog the index is turned back into a type the same way, so
    // the job always gets 1 or 2.
    dialog.m_ofn.nFilterIndex = transferType == 1 ? 1 : 2;
    GlobalConfiguration* config = app->GetGlobalConfiguration();
    if (config != nullptr && !CString(config->m_downloadDirectory.m_value).IsEmpty())
        dialog.SetInitialFolder(config->m_downloadDirectory.m_value);
    if (dialog.DoModal() != IDOK)
        return FALSE;
    const CString path = dialog.GetPathName();
    const int type = dialog.m_ofn.nFilterIndex == 1 ? 1 : 2;
    // Filled only when this call creates the file. The later failure paths delete just that file,
    // so one that existed before is never removed here.
    CString claimed;
    const DWORD attributes = ::GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        // CREATE_NEW fails if a file of that name has appeared since the attributes were read, so
        // a file the user wasn't asked about isn't replaced. The handle is closed at once because
        // it was opened without sharing and would block the download.
        HANDLE file = ::CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            AfxMessageBox(FormatResultCode(::GetLastError()), MB_OK | MB_ICONSTOP);
            return FALSE;
        }
        ::CloseHandle(file);
        claimed = path;
    } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        AfxMessageBox("Failed to resolve local path to file object.\n", MB_OK | MB_ICONSTOP);
        return FALSE;
    }
    FileObject local;
    if (!LocalPathToItem(path, local)) {
        if (!claimed.IsEmpty())
            ::DeleteFileA(claimed);
        AfxMessageBox("Failed to resolve local path to file object.\n", MB_OK | MB_ICONSTOP);
        return FALSE;
    }
    auto job = std::make_unique<TransferJob>();
    job->purpose = kPurposeDownload;
    job->transferType = type;
    job->overwriteAction = 1;  // the dialog asked already
    // Hands the cleanup over to OnTransferFinished, which deletes the file if the download doesn't
    // complete. For a file that existed already the field stays empty and nothing is deleted.
    job->claimedFile = claimed;
    job->sourceItems.push_back(item);
    job->targetItems.push_back(local);
    if (!app->StartTransfer(this, nullptr, std::move(job))) {
        if (!claimed.IsEmpty())
            ::DeleteFileA(claimed);
        return FALSE;
    }
    return TRUE;
}
