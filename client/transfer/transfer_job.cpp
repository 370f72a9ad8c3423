// TransferJob: the client's side of a transfer request (see the header).
#include "transfer_job.h"

#include <cstring>

// Turns a TransferJob into the engine's request and builds the item that names a local download
// folder. Fill copies ids, sessions, connections and options by value but passes the items as
// pointers into the job's own vectors, so the job has to outlive the request. MakeLocalFolderItem
// stands apart and only splits a drive path into parent and name.
void TransferJob::Fill(TransferOperationRequest& request)
{
    // Emptied first, so a second Fill on the same job does not list its items twice.
    m_sourcePointers.RemoveAll();
    m_targetPointers.RemoveAll();
    for (FileObject& item : sourceItems)
        m_sourcePointers.Add(&item);
    for (FileObject& item : targetItems)
        m_targetPointers.Add(&item);
    // Fields not set below return to their defaults instead of keeping values from an earlier use.
    request = TransferOperationRequest();
    request.unused1 = sourceId;
    request.sourceSession = sourceSession;
    request.sourceConnection = sourceToken;
    request.sourceItems = &m_sourcePointers;
    request.unused5 = targetId;
    request.destinationSession = targetSession;
    request.destinationConnection = targetToken;
    request.destinationItems = &m_targetPointers;
    request.resume = resume;
    request.transferType = transferType;
    request.rememberedType = -1;
    request.overwriteAction = overwriteAction;
    request.mode = mode;
    request.text = text;
}

BOOL MakeLocalFolderItem(LPCSTR folder, FileObject& item)
{
    item.Clear();
    if (folder == nullptr)
        return FALSE;
    CString path(folder);
    // A drive root keeps its backslash; any other folder loses a trailing one.
    while (path.GetLength() > 3 && path[path.GetLength() - 1] == '\\')
        path = path.Left(path.GetLength() - 1);
    if (path.GetLength() < 3 || path[1] != ':' || path[2] != '\\')
        return FALSE;
    item.attributes = FileKind::Directory;
    if (path.GetLength() == 3) {
        item.SetPath(path);
        return TRUE;
    }
    const int slash = path.ReverseFind('\\');
    // "C:\Temp\In" has its last backslash at 7 and gives path "C:\Temp", name "In". "C:\Temp" has
    // it at 2 and keeps the root's backslash: path "C:\", name "Temp".
    item.SetPath(slash == 2 ? CString(path.Left(3)) : CString(path.Left(slash)));
    item.SetName(static_cast<LPCSTR>(path) + slash + 1);
    return TRUE;
}
