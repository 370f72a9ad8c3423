// CompareOperation (see compare_operation.h): the root of a pair. Either side may name a folder
// or a file. The local side's kind is known from the file system; the remote root comes without
// attributes, so the folder step takes it as a folder first (CWD into it) and, when that fails,
// as a file (CWD into its parent, then the single name listed). A root given as a relative path
// is named in full by PWD. A file root is compared as one row and sized like any file.
#include "compare_operation.h"

#include "compare_item.h"
#include "connection_session.h"
#include "file_transfer_support.h"
#include "ftp_connection.h"
#include "ops_strings.h"

#include "appcontext/app_context.h"
#include "config/global_configuration.h"
#include "config/path_utils.h"

#include <cstring>
#include <new>

namespace {

CString LoadText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

CString LocalFullPath(const FileObject *object)
{
    CString path = object->GetPath();
    if (!path.IsEmpty() && path[path.GetLength() - 1] != '\\')
        path += "\\";
    return path + object->GetName();
}

CString AppendLocal(const CString &folder, LPCSTR name)
{
    CString path = folder;
    if (!path.IsEmpty() && path[path.GetLength() - 1] != '\\')
        path += "\\";
    return path + name;
}

// A remote object that is a link to nothing known: neither folder nor file bit.
bool IsUnresolvedLink(const FileObject *object)
{
    return (object->attributes & FileKind::Link) && !(object->attributes & (FileKind::Directory | FileKind::File));
}

void Snapshot(TransferNode *node, const WIN32_FIND_DATAA &data)
{
    node->TakeLocalSnapshot(data);
}

}  // namespace

void CompareOperation::DeleteSide(TransferNode *node, int side)
{
    FileObject *&object = side == 1 ? node->m_side1 : node->m_side2;
    delete object;
    object = nullptr;
}

void CompareOperation::SkipRoot(TransferNode *node, UINT box)
{
    Show(node);
    Box(LoadText(box));
    Post(WM_NEXT_FOLDER, 0);
}

/*
 * ResolveRoot: the folder step for a pair's root (retry 1: the assumed remote side taken as a
 * file). Both sides' kinds, folders and names are settled, then CWD goes to the remote folder;
 * its answer (OnRootChangeDirectory) decides what follows.
 */
void CompareOperation::ResolveRoot(TransferNode *node, BOOL retry)
{
    m_root = RootState();
    m_root.retry = retry;
    m_sourceIsFile = FALSE;
    if (m_refresh && !RemoteObject(node)) {
        // A root read again after a transfer made its remote side (it was missing): its object
        // is made again from the pair's root path, of unknown kind as at the start.
        FileObject *remote = new (std::nothrow) FileObject;
        CString folder, name;
        const CString &path = m_item->m_texts[m_remoteSide];
        if (remote) {
            if (!m_session->m_dialect.ParsePath(path, folder, name))
                name = path;
            remote->SetPath(folder);
            remote->SetName(name);
            remote->attributes = 0;
            RemoteObject(node) = remote;
        }
    }
    if (!node->m_side1) {
        DeleteSide(node, 2);
        SkipRoot(node, IDS_CMP_INVALID_SOURCE_ROOT);
        return;
    }
    const ServerDialect &dialect = m_session->m_dialect;
    bool sourceRemote = m_remoteSide == 1;
    FileObject *remote = RemoteObject(node);
    m_root.kindAssumed = remote && remote->attributes == 0;

    // The source.
    FileObject *source = node->m_side1;
    WIN32_FIND_DATAA data;
    if (sourceRemote) {
        if (IsUnresolvedLink(source)) {
            Post(WM_NEXT_FOLDER, 0);
            return;
        }
        m_root.sourceIsFolder = m_root.kindAssumed ? !retry : source->IsDirectory() != FALSE;
    } else {
        if (!PathExists(LocalFullPath(source), &data, false)) {
            Box(LoadText(IDS_S2S_SOURCE_INFO_FAILED));
            Post(WM_NEXT_FOLDER, 0);
            return;
        }
        Snapshot(node, data);
        m_root.sourceIsFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    }
    if (m_root.sourceIsFolder) {
        if (std::strcmp(source->GetName(), ".") == 0 || std::strcmp(source->GetName(), "..") == 0) {
            Post(WM_NEXT_FOLDER, 0);
            return;
        }
        if (sourceRemote)
            dialect.GetFullPath(*source, m_root.sourceFolder);
        else
            m_root.sourceFolder = LocalFullPath(source);
        m_root.sourceName = std::strcmp(source->GetName(), "\\") == 0 ? "" : source->GetName();
        node->m_transferType = 0;
    } else {
        if (sourceRemote) {
            dialect.GetEntryPathAndName(*source, m_root.sourceFolder, m_root.sourceName);
            // A VMS name carries its version (";3"); unless versions are kept, the target is
            // named without it. A root typed as a path holds the version in its name.
            GlobalConfiguration *global = AppGlobalConfiguration();
            WIN32_FIND_DATAA plain;
            if (m_session->m_systemType == 2 && global && !global->m_retainFileVersionNumber &&
                FileObjectToFindData(*source, plain)) {
                m_root.targetName = plain.cFileName;
                int version = m_root.targetName.ReverseFind(';');
                if (version > 0)
                    m_root.targetName = m_root.targetName.Left(version);
            }
        } else {
            m_root.sourceFolder = source->GetPath();
            m_root.sourceName = source->GetName();
        }
        node->m_transferType = FileTransferType(m_root.sourceName);
    }

    // The target.
    if (!node->m_side2) {
        DeleteSide(node, 1);
        SkipRoot(node, IDS_CMP_INVALID_TARGET_ROOT);
        return;
    }
    FileObject *target = node->m_side2;
    if (!sourceRemote) {
        if (IsUnresolvedLink(target)) {
            CString full, text;
            dialect.GetFullPath(*target, full);
            text.Format(IDS_S2S_DESTINATION_LINK, static_cast<LPCSTR>(full));
            Box(text, MB_ICONSTOP);
            Post(WM_FINISH, 1);
            return;
        }
        m_root.targetIsFolder = m_root.kindAssumed ? !retry : target->IsDirectory() != FALSE;
    } else {
        if (!PathExists(LocalFullPath(target), &data, false)) {
            Box(LoadText(IDS_S2S_DESTINATION_INFO_FAILED));
            Post(WM_FINISH, 1);
            return;
        }
        Snapshot(node, data);
        m_root.targetIsFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    }
    if (m_root.targetIsFolder) {
        if (sourceRemote)
            m_root.targetFolder = LocalFullPath(target);
        else
            dialect.GetFullPath(*target, m_root.targetFolder);
        if (m_root.targetName.IsEmpty())
            m_root.targetName = m_root.sourceName;
    } else if (sourceRemote) {
        m_root.targetFolder = target->GetPath();
        m_root.targetName = target->GetName();
    } else {
        dialect.GetEntryPathAndName(*target, m_root.targetFolder, m_root.targetName);
    }
    // A server name becomes a local one only through the local side's rules.
    m_root.targetName = sourceRemote ? MakeSafeLocalName(m_root.targetName) : MapTargetNameCase(m_root.targetName);

    m_root.sourceFull = m_root.sourceFolder;
    m_root.targetFull = m_root.targetFolder;
    if (!m_root.sourceIsFolder) {
        m_sourceIsFile = TRUE;
        if (sourceRemote) {
            dialect.JoinPath(m_root.sourceFull, m_root.sourceName, FALSE);
            m_root.targetFull = AppendLocal(m_root.targetFull, m_root.targetName);
        } else {
            m_root.sourceFull = AppendLocal(m_root.sourceFull, m_root.sourceName);
            dialect.JoinPath(m_root.targetFull, m_root.targetName, FALSE);
        }
    }

    SetStatus(IDS_S2S_CHANGING_DIRECTORIES);
    m_root.targetPresent = FALSE;
    m_rootCheck = TRUE;
    FtpResult result;
    if (!sourceRemote) {
        m_root.sourcePresent = PathExists(m_root.sourceFull, nullptr, false);
        result = m_connection->ChangeDirectory(m_root.targetFolder);
    } else {
        m_root.sourcePresent = FALSE;
        result = m_root.sourceFolder.IsEmpty() ? FTP_OK : m_connection->ChangeDirectory(m_root.sourceFolder);
    }
    if (result != FTP_PENDING)
        OnChangeDirectory(result);
}

void CompareOperation::OnRootChangeDirectory(FtpResult result)
{
    TransferNode *node = m_current;
    if (!node)
        return;
    if (result != FTP_OK) {
        if (m_root.kindAssumed && !m_root.retry) {
            // Not a folder after all: the second try takes it as a file.
            Post(WM_NEXT_FOLDER, 1);
            return;
        }
        m_rootCheck = FALSE;
        Show(node);
        Post(WM_NEXT_FOLDER, 0);
        return;
    }
    m_rootCheck = FALSE;
    if (m_root.kindAssumed) {
        m_root.kindAssumed = FALSE;
        if (FileObject *remote = RemoteObject(node))
            remote->attributes |= RemoteRootIsFolder() ? FileKind::Directory : FileKind::File;
    }
    const ServerDialect &dialect = m_session->m_dialect;
    if (m_remoteSide == 2) {
        if (!m_root.sourcePresent) {
            Show(node);
            Post(WM_NEXT_FOLDER, 0);
            return;
        }
        if (m_root.sourceIsFolder && !m_root.targetIsFolder) {
            DeleteSide(node, 1);
            DeleteSide(node, 2);
            SkipRoot(node, IDS_CMP_INVALID_TARGET_ROOT);
            return;
        }
        const CString &path = m_root.sourceIsFolder ? m_root.targetFull : m_root.targetFolder;
        if (dialect.IsAbsolutePath(path)) {
            if (m_root.sourceIsFolder)
                ListRoot();
            else
                CheckRemoteStatus();
            return;
        }
    } else if (m_root.sourceIsFolder) {
        m_root.sourcePresent = TRUE;
        if (!PathExists(m_root.targetFolder, nullptr, true)) {
            Post(WM_NEXT_FOLDER, 0);
            return;
        }
        m_root.targetPresent = PathExists(m_root.targetFull, nullptr, true);
        if (!m_root.targetPresent) {
            Show(node);
            Post(WM_NEXT_FOLDER, 0);
            return;
        }
        if (dialect.IsAbsolutePath(m_root.sourceFull)) {
            ListRoot();
            return;
        }
    } else if (dialect.IsAbsolutePath(m_root.sourceFolder)) {
        CheckRemoteStatus();
        return;
    }
    // A path relative to the login folder: the server names it in full.
    SetStatus(IDS_CMP_FULL_PATH);
    FtpResult started = m_connection->PrintDirectory();
    if (started != FTP_PENDING)
        OnRootPrintDirectory(started == FTP_OK ? FTP_E_FAILED : started, nullptr);
}

void CompareOperation::OnRootPrintDirectory(FtpResult result, LPCSTR path)
{
    TransferNode *node = m_current;
    FileObject *remote = node ? RemoteObject(node) : nullptr;
    bool answered = result == FTP_OK && path && *path && remote;
    if (RemoteRootIsFolder()) {
        if (answered) {
            (m_remoteSide == 1 ? m_root.sourceFull : m_root.targetFull) = path;
            (m_remoteSide == 1 ? m_root.sourceFolder : m_root.targetFolder) = path;
            CString folder, name;
            if (m_session->m_dialect.ParsePath(path, folder, name)) {
                remote->SetPath(folder);
                remote->SetName(name);
            }
            m_item->m_texts[m_remoteSide] = path;
        }
        ListRoot();
        return;
    }
    if (answered) {
        CString &folder = m_remoteSide == 1 ? m_root.sourceFolder : m_root.targetFolder;
        folder = path;
        remote->SetPath(path);
        // The root text names the file in full, for the rows' relative paths.
        CString full = path;
        m_session->m_dialect.JoinPath(full, remote->GetName(), FALSE);
        (m_remoteSide == 1 ? m_root.sourceFull : m_root.targetFull) = full;
        m_item->m_texts[m_remoteSide] = full;
    }
    CheckRemoteStatus();
}

void CompareOperation::ListRoot()
{
    m_localFolder = m_remoteSide == 1 ? m_root.targetFull : m_root.sourceFull;
    m_remoteFolder = m_remoteSide == 1 ? m_root.sourceFull : m_root.targetFull;
    Post(WM_LIST_FOLDER, 1);
}

void CompareOperation::CheckRemoteStatus()
{
    SetStatus(IDS_CMP_CHECKING_REMOTE);
    int options = m_session->m_systemType == 1 ? m_session->GetListOptions(0x601) : 0;
    const CString &name = m_remoteSide == 1 ? m_root.sourceName : m_root.targetName;
    FtpResult result = m_connection->ListItem(name, 0, options);
    if (result != FTP_PENDING)
        OnItemStatus(result == FTP_OK ? FTP_E_FAILED : result, nullptr);
}

/*
 * OnItemStatus: the single-name listing of a file root. The listed entry becomes the remote
 * object; a remote source also needs its local target file, else the pair is passed over.
 */
void CompareOperation::OnItemStatus(FtpResult result, const FileObject *item)
{
    if (result == FTP_PENDING || m_stopping || !m_running || !m_current)
        return;
    TransferNode *node = m_current;
    bool found = result == FTP_OK && item;
    if (m_remoteSide == 2) {
        if (!found) {
            // Nothing of that name on the server: the row reads "Source only".
            DeleteSide(node, 2);
            Show(node);
            Post(WM_NEXT_FOLDER, 0);
            return;
        }
        FileObject *copy = new (std::nothrow) FileObject(*item);
        if (copy) {
            copy->SetPath(m_root.targetFolder);
            DeleteSide(node, 2);
            node->m_side2 = copy;
        }
        m_root.targetPresent = TRUE;
        Post(WM_NEXT_SIZE, 0);
        return;
    }
    if (!found) {
        DeleteSide(node, 1);
        DeleteSide(node, 2);
        SkipRoot(node, IDS_CMP_INVALID_SOURCE_ROOT);
        return;
    }
    FileObject *copy = new (std::nothrow) FileObject(*item);
    if (copy) {
        copy->SetPath(m_root.sourceFolder);
        DeleteSide(node, 1);
        node->m_side1 = copy;
    }
    m_root.sourcePresent = TRUE;
    WIN32_FIND_DATAA data;
    m_root.targetPresent = FALSE;
    if (PathExists(m_root.targetFull, &data, false)) {
        FileObject *local = new (std::nothrow) FileObject;
        if (local) {
            local->SetPath(m_root.targetFolder);
            local->SetName(data.cFileName);
            local->attributes = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? FileKind::Directory : 0;
            local->SetSize((ULONGLONG(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
            local->lastWriteTime = data.ftLastWriteTime;
            DeleteSide(node, 2);
            node->m_side2 = local;
            Snapshot(node, data);
            m_root.targetPresent = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
        }
    }
    if (!m_root.targetPresent) {
        DeleteSide(node, 1);
        DeleteSide(node, 2);
        SkipRoot(node, IDS_CMP_INVALID_DESTINATION_ROOT);
        return;
    }
    Post(WM_NEXT_SIZE, 0);
}
