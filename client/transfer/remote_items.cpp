// Remote items pasted or dropped on the local window (see the header).
#include "remote_items.h"

#include <memory>
#include <vector>

#include "client_app.h"
#include "framework/document.h"
#include "file_system_cache.h"
#include "pasted_remote_items.h"
#include "framework/prompt_hook.h"
#include "shell_item.h"
#include "resource.h"
#include "transfer_job.h"

// Turns a block of pasted or dropped remote items into a download job. AcceptRemoteItems reads the
// block for its source document and items, has LocalDropFolder settle which folder the target
// stands for, and hands the filled job to ClientApp::StartTransfer. A refusal at one of these
// steps returns FALSE before a transfer has been started.
BOOL LocalDropFolder(FileSystemCacheNode* target, CString& folder)
{
    folder.Empty();
    ShellItem* item = target != nullptr ? target->GetShellItem() : nullptr;
    CString path;
    if (item == nullptr || !GetShellItemPath(item, path) || path.IsEmpty())
        return FALSE;
    if (item->IsPlainFile()) {
        CString name;
        // With "C:\data\" (8 characters) the trailing separator is cut, giving "C:\data"; "C:\"
        // has only 3 and keeps it, since "C:" alone would mean the drive's current directory.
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
    std::vector<FileObject> items;
    CDocument* source = ReadPastedRemoteItems(block, items);
    if (source == nullptr)
        return FALSE;
    CString folder;
    FileObject destination;
    if (!LocalDropFolder(target, folder) || !MakeLocalFolderItem(folder, destination)) {
        AfxMessageBox(IDS_XFER_NOT_A_FOLDER, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }

    auto job = std::make_unique<TransferJob>();
    job->purpose = kPurposeDownload;
    job->transferType = transferType;
    if (!TakeTransferableItems(items, job->sourceItems))
        return FALSE;
    job->targetItems.push_back(destination);
    // The null target document stands for the local side, so StartTransfer borrows a connection
    // from the source only.
    return app->StartTransfer(source, nullptr, std::move(job));
}
