// Remote items pasted or dropped on the local window (see the header).
#include "remote_items.h"

#include <memory>
#include <vector>

#include "client_app.h"
#include "framework/document.h"
#include "file_property_list.h"
#include "file_system_cache.h"
#include "framework/prompt_hook.h"
#include "shell_item.h"
#include "resource.h"
#include "transfer_job.h"

BOOL LocalDropFolder(FileSystemCacheNode* target, CString& folder)
{
    folder.Empty();
    ShellItem* item = target != nullptr ? target->GetShellItem() : nullptr;
    CString path;
    if (item == nullptr || !GetShellItemPath(item, path) || path.IsEmpty())
        return FALSE;
    if (item->IsPlainFile()) {
        CString name;
        if (!SplitLocalPath(CString(path), folder, name) || folder.IsEmpty())
            return FALSE;
        // The folder without the separator it was split at (a drive root keeps its own).
        if (folder.GetLength() > 3 && folder[folder.GetLength() - 1] == '\\')
            folder = folder.Left(folder.GetLength() - 1);
        return TRUE;
    }
    if (!item->IsFileSystemFolder())
        return FALSE;
    folder = path;
    return TRUE;
}

BOOL AcceptRemoteItems(HGLOBAL block, FileSystemCacheNode* target, int transferType)
{
    ClientApp* app = GetClientApp();
    if (app == nullptr)
        return FALSE;
    FilePropertyListBlock::Header header;
    std::vector<FileObject> items;
    switch (ReadFilePropertyListBlock(block, header, items)) {
    case FilePropertyListBlock::kReadOk:
        break;
    case FilePropertyListBlock::kOtherProcess:
        AfxMessageBox(IDS_CLIP_OTHER_PROCESS, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    case FilePropertyListBlock::kInvalidData:
    default:
        AfxMessageBox(IDS_CLIP_INVALID_DATA, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    // Both id words name the document; a block whose words disagree was not written by us.
    CDocument* source = header.sourceId == header.handleId ? app->FindRemoteDocument(header.handleId) : nullptr;
    if (source == nullptr || !app->IsLiveRemoteDocument(source, header.handleId)) {
        AfxMessageBox(IDS_CLIP_SOURCE_GONE, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    CString folder;
    FileObject destination;
    if (!LocalDropFolder(target, folder) || !MakeLocalFolderItem(folder, destination)) {
        AfxMessageBox(IDS_XFER_NOT_A_FOLDER, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }

    auto job = std::make_unique<TransferJob>();
    job->purpose = kPurposeDownload;
    job->transferType = transferType;
    for (FileObject& item : items) {
        // A link whose target kind is unknown cannot be transferred: skipped, or the whole
        // paste given up.
        const bool unresolved = item.IsLink() && (item.attributes & (FileKind::Directory | FileKind::File)) == 0;
        if (unresolved) {
            if (AfxMessageBox(IDS_CLIP_UNRESOLVED_LINK, MB_OKCANCEL | MB_ICONEXCLAMATION) == IDCANCEL)
                return FALSE;
            continue;
        }
        job->sourceItems.push_back(std::move(item));
    }
    if (job->sourceItems.empty())
        return FALSE;
    job->targetItems.push_back(destination);
    return app->StartTransfer(source, nullptr, std::move(job));
}
