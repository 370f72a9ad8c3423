// CompareOperation (see compare_operation.h).
#include "compare_operation.h"

#include "compare_item.h"
#include "connection_prompts.h"
#include "connection_session.h"
#include "ftp_connection.h"
#include "ops_strings.h"
#include "transfer_operation.h"

#include "appcontext/app_context.h"
#include "config/file_mask.h"
#include "config/path_utils.h"
#include "framework/prompt_hook.h"
#include "ftp/data_wire.h"

#include <cstring>
#include <new>

namespace {

CString LoadText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

// An empty name counts as a dot name too, so both listing loops pass over an entry without a name
// instead of making a row of it.
bool IsDotName(const char *name)
{
    return !*name || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

// Splits a local path at its last "\": folder and name ("C:\a\b" gives "C:\a" and "b").
void SplitLocalPath(const CString &path, CString &folder, CString &name)
{
    // Trailing backslashes go first, so that "C:\a\" gives the name "a" and not an empty one. The
    // length limit of 3 keeps the one in "C:\", which then splits into "C:" and an empty name.
    CString trimmed = path;
    while (trimmed.GetLength() > 3 && trimmed[trimmed.GetLength() - 1] == '\\')
        trimmed = trimmed.Left(trimmed.GetLength() - 1);
    int slash = trimmed.ReverseFind('\\');
    folder = slash >= 0 ? trimmed.Left(slash) : CString();
    name = slash >= 0 ? trimmed.Mid(slash + 1) : trimmed;
}

// A local entry as a FileObject: folder, name, kind, size and last-write time.
FileObject *LocalEntry(LPCSTR folder, const WIN32_FIND_DATAA &data)
{
    // The caller owns the returned object until it is put into a node. Null means that memory ran
    // out, and callers then go on without this entry.
    FileObject *entry = new (std::nothrow) FileObject;
    if (!entry)
        return nullptr;
    entry->SetPath(folder);
    entry->SetName(data.cFileName);
    // Of the attributes just the directory flag is carried over; the full find data reaches the
    // node through its local snapshot.
    entry->attributes = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? FileKind::Directory : 0;
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // High 1 and low 5 give 4294967301.
    entry->SetSize((ULONGLONG(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
    entry->lastWriteTime = data.ftLastWriteTime;
    return entry;
}

void TakeSnapshot(TransferNode *node, const WIN32_FIND_DATAA &data)
{
    node->TakeLocalSnapshot(data);
}

bool IsDirectoryEntry(const FileObject *entry)
{
    return entry && entry->IsDirectory();
}

int RowKind(const TransferNode *node)
{
    return CompareItem::GetKind(node);
}

int RowCode(const TransferNode *node)
{
    // Works the code out from the two entries as they are now instead of reading the node's stored
    // m_compareCode; the column text made on the way is thrown away.
    CString ignored;
    return CompareItem::Compare(node, ignored);
}

int CALLBACK CompareRows(LPARAM a, LPARAM b, LPARAM sortKey)
{
    // The order itself is decided by CompareSynchronizeRows. It gets the row's kind and code
    // through these two functions, so it needs no knowledge of CompareItem. Both LPARAM values
    // must be TransferNode pointers.
    static const SynchronizeRowFacts facts = {&RowKind, &RowCode};
    return CompareSynchronizeRows(reinterpret_cast<const TransferNode *>(a), reinterpret_cast<const TransferNode *>(b),
                                  DWORD(sortKey), facts);
}

}  // namespace

CompareOperation::CompareOperation(CompareSessions *sessions) : CompareOperationBase(sessions) {}

CompareOperation::~CompareOperation()
{
    // Detaches the callback as well, which holds a raw pointer to this object; an event arriving
    // after destruction would otherwise be dispatched into freed memory.
    DropConnection(true);
}

BOOL CompareOperation::Create(const SynchronizeProfile &profile)
{
    if (!CompareOperationBase::Create())
        return FALSE;
    m_profile = profile;
    m_connection = nullptr;
    return TRUE;
}

CompareOperation::ItemComparator CompareOperation::GetItemComparator()
{
    return &CompareRows;
}

CString CompareOperation::MapTargetNameCase(LPCSTR name) const
{
    CString mapped(name);
    // Names change case just when the target is the remote side and its session is known. With the
    // setting 1 "Read.txt" becomes "READ.TXT", with 2 "read.txt"; other values leave it as it is.
    if (m_remoteSide != 2 || !m_session)
        return mapped;
    if (m_session->m_configuration.m_fileSystemCase == 1)
        mapped.MakeUpper();
    else if (m_session->m_configuration.m_fileSystemCase == 2)
        mapped.MakeLower();
    return mapped;
}

BOOL CompareOperation::GetItemInfo(const TransferNode *item, CompareItemInfo &info) const
{
    // A row without an owning item has no handles to look sessions up by, so it yields no
    // information.
    if (!item || !item->m_item)
        return FALSE;
    const TransferItem *pair = item->m_item;
    WIN32_FIND_DATAA data;
    // The source entry is the one read if there is one, the target entry otherwise. If that read
    // fails the call fails, even where the other side has an entry.
    BOOL read = item->m_side1 ? pair->GetSide1Attributes(item->m_side1, data) : pair->GetSide2Attributes(item->m_side2, data);
    if (!read)
        return FALSE;
    info.flags = data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
    // A zero handle marks the local side, so its session stays null; the same holds for the target
    // below.
    info.sourceSession = (pair->m_side1Handle && pair->m_sessions) ? pair->m_sessions->LookupSession(pair->m_side1Handle) : nullptr;
    info.source = item->m_side1;
    info.sourceSize = item->m_side1Size;
    info.targetSession = (pair->m_side2Handle && pair->m_sessions) ? pair->m_sessions->LookupSession(pair->m_side2Handle) : nullptr;
    info.target = item->m_side2;
    info.targetSize = item->m_side2Size;
    return TRUE;
}

BOOL CompareOperation::BuildTransferRequest(TransferNode *item, CompareTransferRequest &request, int kind) const
{
    // A root that is a directory is refused because it has no parent row to name a destination
    // folder. A root that is a file may pass.
    if (!item || !item->m_item || (!item->m_parent && CompareItem::GetKind(item) == COMPARE_KIND_DIRECTORY))
        return FALSE;
    const TransferItem *pair = item->m_item;
    // The destination is a folder, so it comes from the parent row's entry on the other side. A
    // root file has no parent, and its own row stands in.
    const TransferNode *folder = item->m_parent ? item->m_parent : item;
    request = CompareTransferRequest();
    request.entry = item;
    request.kind = kind;
    // Kind 2 copies from source to target; every other value takes the opposite way, with handles
    // and entries swapped together.
    if (kind == 2) {
        request.sourceHandle = pair->m_side1Handle;
        request.source = item->m_side1;
        request.destinationHandle = pair->m_side2Handle;
        request.destination = folder->m_side2;
    } else {
        request.sourceHandle = pair->m_side2Handle;
        request.source = item->m_side2;
        request.destinationHandle = pair->m_side1Handle;
        request.destination = folder->m_side1;
    }
    // Fails when the row has nothing to send on the chosen side, or when its parent folder does
    // not exist on the receiving side.
    if (!request.source || !request.destination)
        return FALSE;
    request.transferType = item->m_transferType;
    // The remembered type counts once the user's answer was made to hold for all files; until then
    // -1 says that there is none.
    request.fallbackType = m_sameTypeForAll ? m_rememberedType : -1;
    return TRUE;
}

// --- start, pairs ---

BOOL CompareOperation::Start()
{
    m_filesCounted = 0;
    m_bytesCounted = 0;
    m_startTick = GetTickCount64();
    m_running = TRUE;
    m_stopping = FALSE;
    m_refresh = FALSE;
    m_sameTypeForAll = FALSE;
    m_rememberedType = 1;
    m_pendingPrompt = FALSE;
    // This timer also drives the closing watchdog through OnTimer, so it has to keep running until
    // a stop has ended.
    SetSinkTimer(TIMER_ELAPSED, 500);
    if (m_observer)
        m_observer->UpdateProgress(TRUE);
    // Every source with every target of each item; the local side's index moves first.
    m_pairs.clear();
    m_nextPair = 0;
    for (INT_PTR i = 0; i < m_profile.m_items.GetSize(); ++i) {
        const SynchronizeItem &item = m_profile.m_items[i];
        int sources = int(item.m_sources.GetSize()), targets = int(item.m_targets.GetSize());
        // An empty session path marks a local side. The first source speaks for the whole item
        // here; OnNextPair checks the two sides of each pair again.
        bool localSource = sources > 0 && item.m_sources[0].m_sessionPath.IsEmpty();
        // With two local sources and two remote targets the pairs, as source and target, run
        // (0,0), (1,0), (0,1), (1,1), so pairs that share a remote side follow one another.
        if (localSource) {
            for (int t = 0; t < targets; ++t)
                for (int s = 0; s < sources; ++s)
                    m_pairs.push_back({int(i), s, t});
        } else {
            for (int s = 0; s < sources; ++s)
                for (int t = 0; t < targets; ++t)
                    m_pairs.push_back({int(i), s, t});
        }
    }
    OnNextPair();
    return TRUE;
}

void CompareOperation::OnNextPair()
{
    // Messages posted before a stop or an end can still arrive here; they are dropped.
    if (m_stopping || !m_running)
        return;
    // The same message serves two steps. OnLoginResult sets m_connecting to say that the pair
    // already taken can be set up; without the flag the next pair is taken.
    if (m_connecting) {
        // The pair's connection has just logged in.
        m_connecting = FALSE;
        if (m_refresh)
            Post(WM_NEXT_FOLDER, 0);   // the folder to read again is queued already
        else
            SetUpPair();
        return;
    }
    if (m_nextPair >= m_pairs.size()) {
        SetStatus(IDS_CMP_DONE);
        Finish(true);
        return;
    }
    // The index moves on before anything can fail, so a pair that is given up needs no more than
    // another WM_NEXT_PAIR to be passed over.
    m_pair = m_pairs[m_nextPair++];
    const SynchronizeItem &item = m_profile.m_items[m_pair.item];
    const SynchronizeSource &source = item.m_sources[m_pair.source];
    const SynchronizeTarget &target = item.m_targets[m_pair.target];
    bool sourceRemote = !source.m_sessionPath.IsEmpty(), targetRemote = !target.m_sessionPath.IsEmpty();
    if (sourceRemote == targetRemote) {
        // Two local or two remote sides: not a pair this operation compares.
        Post(WM_NEXT_PAIR);
        return;
    }
    // The number is that of the node's side: 1 when the source is remote, 2 when the target is.
    // The later steps choose handles, entries and path rules by it.
    m_remoteSide = sourceRemote ? 1 : 2;
    ConnectPair(sourceRemote ? source.m_sessionPath : target.m_sessionPath);
}

// The remote side's session and connection: an open, connected session's is borrowed and the
// pair goes on at once; otherwise one is made (the login results arrive as events).
void CompareOperation::ConnectPair(LPCSTR sessionPath)
{
    m_session = nullptr;
    m_connection = nullptr;
    m_handle = 0;
    if (!m_sessions || !m_sessions->OpenSession(sessionPath, m_handle, m_session, m_connection) || !m_session) {
        CString text;
        text.Format(IDS_CMP_INVALID_SESSION_PATH, sessionPath);
        Box(text);
        m_session = nullptr;
        m_connection = nullptr;
        if (m_refresh) {
            // The folder cannot be read again: the queue goes on.
            Finish(true);
            return;
        }
        // The run goes on with the next pair.
        Post(WM_NEXT_PAIR);
        return;
    }
    // Has to be noted before ConnectOperationSession runs, because afterwards a borrowed
    // connection and one made here look alike. DropConnection relies on it when it decides between
    // giving back and deleting.
    m_lent = m_connection != nullptr;
    if (m_connection && m_connection->IsConnected()) {
        // A connection that is already logged in will send no login event, so its callback is
        // turned to this operation and the login result is supplied by hand.
        m_connection->SetCallback(reinterpret_cast<DWORD_PTR>(this), &Dispatch);
        OnLoginResult(FTP_OK);
        return;
    }
    // Reached without a connection, and also with a lent one that is no longer connected.
    CString text;
    text.Format(IDS_S2S_CONNECTING_TO, static_cast<LPCSTR>(m_session->m_configuration.m_hostAddress));
    SetStatusText(text);
    FtpResult result = ConnectOperationSession(m_session, m_connection, &Dispatch, reinterpret_cast<DWORD_PTR>(this));
    // A pending result comes later as a Connect event; any other is final now and takes the same
    // path.
    if (result != FTP_PENDING)
        OnLoginResult(result);
}

/*
 * SetUpPair: the pair's TransferItem and its root node, then the folder queue with the root.
 */
void CompareOperation::SetUpPair()
{
    const SynchronizeItem &item = m_profile.m_items[m_pair.item];
    const SynchronizeSource &source = item.m_sources[m_pair.source];
    const SynchronizeTarget &target = item.m_targets[m_pair.target];
    int index = m_tree.AddItem(m_pair.item);
    if (index < 0) {
        EndPair();
        return;
    }
    m_item = m_tree.GetItem(index);
    // The table is indexed by the tree item's index and leads back to the pair the item was made
    // from. Slots skipped while growing hold -1 in all three fields.
    if (m_pairOfItem.size() <= size_t(index))
        m_pairOfItem.resize(size_t(index) + 1, PairPosition{-1, -1, -1});
    m_pairOfItem[size_t(index)] = m_pair;
    m_item->m_sessions = m_sessions;
    // The handle goes to the remote side and zero to the other, which is how the rest of the code
    // tells the two sides apart.
    m_item->m_side1Handle = m_remoteSide == 1 ? m_handle : 0;
    m_item->m_side2Handle = m_remoteSide == 2 ? m_handle : 0;
    m_item->m_compareWord = item.m_type;
    m_includeSubdirectories = source.m_includeSubdirectories != 0;

    // A mask in the source root's last component: the folder above is the root.
    CString sourceRoot = source.m_fileObjectPath, targetRoot = target.m_fileObjectPath;
    m_hasMask = FALSE;
    m_mask.Empty();
    CString folder, name;
    // Remote and local paths split differently, so the session's dialect handles a remote source
    // root and SplitLocalPath a local one.
    if (m_remoteSide == 1)
        m_session->m_dialect.ParsePath(sourceRoot, folder, name);
    else
        SplitLocalPath(sourceRoot, folder, name);
    // A source of "C:\a\*.txt" gives the root "C:\a" and the mask "*.txt". Without a wildcard the
    // root stays whole, even though it was split to look. The target root is not searched for a
    // mask.
    if (name.FindOneOf("*?") >= 0) {
        m_hasMask = TRUE;
        m_mask = name;
        sourceRoot = folder;
    }
    m_item->m_state = m_hasMask;
    m_item->m_texts[0] = m_mask;
    m_item->m_texts[1] = sourceRoot;
    m_item->m_texts[2] = targetRoot;

    // Taken after the mask has been cut off, since PathExists needs the real folder and not the
    // pattern.
    const CString &localRoot = m_remoteSide == 1 ? targetRoot : sourceRoot;
    const CString &remoteRoot = m_remoteSide == 1 ? sourceRoot : targetRoot;
    TransferNode *root = m_item->m_root;
    WIN32_FIND_DATAA data;
    // When the local root does not exist, the root row keeps its local side empty and the pair
    // still goes on to the folder step.
    if (PathExists(localRoot, &data, false)) {
        CString localFolder, localName;
        SplitLocalPath(localRoot, localFolder, localName);
        FileObject *entry = LocalEntry(localFolder, data);
        if (entry) {
            // The name found on disk is replaced by the one split from the profile's path, so that
            // folder and name together give that path again.
            entry->SetName(localName);
            LocalObject(root) = entry;
            TakeSnapshot(root, data);
        }
    }
    FileObject *remote = new (std::nothrow) FileObject;
    if (remote) {
        CString remoteFolder, remoteName;
        // A path the dialect cannot split stands whole as the name.
        if (!m_session->m_dialect.ParsePath(remoteRoot, remoteFolder, remoteName))
            remoteName = remoteRoot;
        remote->SetPath(remoteFolder);
        remote->SetName(remoteName);
        remote->attributes = 0;   // kind unknown: the folder step finds it out
        RemoteObject(root) = remote;
    }
    root->m_transferState = CompareState::NotTransferred;
    // Replaces whatever the queue held, so the root is its first and so far sole folder;
    // ReportFolder adds the others.
    m_folders.assign(1, root);
    m_folderIndex = 0;
    Post(WM_NEXT_FOLDER, 0);
}

void CompareOperation::EndPair()
{
    // The connection goes back after each pair, also when the next pair uses the same session;
    // ConnectPair then asks for it again.
    DropConnection(true);
    m_item = nullptr;
    m_current = nullptr;
    m_sized = nullptr;
    m_sizeBatch.clear();
    m_sizeAnswered = 0;
    m_folders.clear();
    m_folderIndex = 0;
    if (m_refresh) {
        // The folder has been read again: the transfer queue goes on.
        m_refresh = FALSE;
        m_running = FALSE;
        KillSinkTimer(TIMER_ELAPSED);
        if (m_observer)
            m_observer->StartQueue();
        return;
    }
    Post(WM_NEXT_PAIR);
}

// Gives the pair's connection back (its callback cleared), or with giveBack FALSE destroys one
// the operation made.
void CompareOperation::DropConnection(bool giveBack)
{
    // The member is cleared first, so a second call finds nothing to drop. Several ending paths
    // call this one after another and depend on that.
    FTPConnection *connection = m_connection;
    m_connection = nullptr;
    if (!connection)
        return;
    // Must come before the connection is closed, given back or deleted, so that nothing it reports
    // from then on reaches this operation.
    connection->SetCallback(0, nullptr);
    if (giveBack || m_lent) {
        // A stop in the middle of a command leaves a reply due: such a connection is closed
        // here, never handed back for its owner to read that reply as the answer to its next
        // command.
        DropUnsettledConnection(connection);
        if (!connection)
            return;
        if (m_sessions)
            m_sessions->GiveBack(m_handle, connection);
        else
            delete connection;
    } else {
        delete connection;
    }
}

// --- events ---

void CompareOperation::Dispatch(DWORD_PTR context, int event, FtpResult result, DWORD_PTR data)
{
    // The context is the object's own address, as ConnectPair passed it along with this function.
    reinterpret_cast<CompareOperation *>(context)->OnEvent(event, result, data);
}

void CompareOperation::OnEvent(int event, FtpResult result, DWORD_PTR data)
{
    switch (event) {
    case ConnectionEvent::Connect: OnLoginResult(result); break;
    case ConnectionEvent::Closed: OnConnectionClosed(result); break;
    case ConnectionEvent::ListingStarted: OnListingStarted(result); break;
    case ConnectionEvent::ListingData: OnListingData(result); break;
    case ConnectionEvent::ListingDone: OnListingDone(result); break;
    case ConnectionEvent::DirectoryChanged: OnChangeDirectory(result); break;
    case ConnectionEvent::DirectoryPrinted: OnPrintDirectory(result, reinterpret_cast<LPCSTR>(data)); break;
    // The flag is all that is set here; the stop itself ends at the watchdog's next tick, outside
    // the connection's callback.
    case ConnectionEvent::AbortDone: m_abortAcknowledged = TRUE; break;
    case ConnectionEvent::ItemListed: OnItemStatus(result, reinterpret_cast<const FileObject *>(data)); break;
    case ConnectionEvent::SizeDone: {
        // Stands as the answer when there is no engine to ask or the command failed; without data
        // it is zero.
        ULONGLONG size = data ? *reinterpret_cast<const DWORD *>(data) : 0;
        // The event carries 32 bits; the engine keeps the whole answer.
        if (result == FTP_OK && m_connection && m_connection->GetEngine())
            size = m_connection->GetEngine()->GetLastSize();
        OnSize(result, size);
        break;
    }
    case ConnectionEvent::LogLine: {
        const LineEntry *line = reinterpret_cast<const LineEntry *>(data);
        if (!m_observer || !line || !line->text)
            break;
        // A negative length means that the text ends with a zero character and is measured here.
        int length = line->length < 0 ? int(std::strlen(line->text)) : line->length;
        CString text;
        text.Format(IDS_CMP_LOG_FORMAT, static_cast<unsigned>(reinterpret_cast<UINT_PTR>(m_observer)), length, line->text);
        LineEntry entry;
        entry.text = text;
        entry.length = text.GetLength();
        entry.kind = line->kind;
        m_observer->LogLines(&entry, 1, m_remoteSide);
        break;
    }
    default:
        break;
    }
}

void CompareOperation::OnLoginResult(FtpResult result)
{
    CString progress;
    // Results that merely report progress end here, with a status text if there is one; the switch
    // below sees what is left.
    if (LoginProgressText(result, m_session, progress)) {
        if (!progress.IsEmpty())
            SetStatusText(progress);
        return;
    }
    switch (result) {
    case FTP_OK:
        // Tells OnNextPair to set up the current pair instead of taking a new one. It must be set
        // before the message is handled.
        m_connecting = TRUE;
        Post(WM_NEXT_PAIR);
        break;
    case FTP_S_CONNECTED: SetStatus(IDS_CMP_CONNECTION_ESTABLISHED); break;
    // A cancelled login ends the whole run, like a failed one, but without a message box.
    case FTP_E_CANCELLED:
        Post(WM_FINISH, 1);
        break;
    default:
        SetStatus(IDS_S2S_CONNECTION_FAILED);
        Box(LoadText(IDS_S2S_CONNECT_FAILED));
        Post(WM_FINISH, 1);
        break;
    }
}

void CompareOperation::OnConnectionClosed(FtpResult result)
{
    if (m_stopping) {
        // Closed while being stopped: the watchdog ends the stop at its next look.
        m_abortAcknowledged = TRUE;
        return;
    }
    SetStatus(IDS_CMP_CONNECTION_CLOSED);
    if (result != 0)
        Box(LoadText(IDS_CMP_CONNECTION_TERMINATED));
    // A type question on show is about the connection just lost: it is ended as its Cancel
    // would end it, and the comparison ends here.
    if (m_typePrompts > 0) {
        if (ConnectionPrompts *prompts = GetConnectionPrompts())
            prompts->CloseOpenPrompt();
    }
    // The connection is gone: it goes back to its table all the same, to be deleted there.
    DropConnection(true);
    Post(WM_FINISH, 1);
}

// --- folders ---

void CompareOperation::OnNextFolder(LPARAM retry)
{
    if (m_stopping || !m_running || !m_item)
        return;
    // A nonzero parameter asks for the root to be resolved once more, without taking a folder from
    // the queue. It has no effect once the current node is not a root.
    if (retry) {
        if (m_current && !m_current->m_parent)
            ResolveRoot(m_current, TRUE);
        return;
    }
    m_sourceIsFile = FALSE;
    // An empty remainder means that the pair is complete. In a refresh the queue ends here too,
    // and EndPair tells the two cases apart.
    if (m_folderIndex >= m_folders.size()) {
        EndPair();
        return;
    }
    bool first = m_folderIndex == 0;   // the pair's root, or the folder read again
    // The index advances before the folder is worked on, so every path that gives the folder up
    // can just post WM_NEXT_FOLDER.
    TransferNode *node = m_folders[m_folderIndex++];
    m_current = node;
    // The sizing state belongs to one folder; left over from the last one, it could point at rows
    // that are not children of this one.
    m_sizeIndex = 0;
    m_sized = nullptr;
    m_sizeBatch.clear();
    m_sizeAnswered = 0;
    bool root = node->m_parent == nullptr;
    // The first folder is exempt: the root must be resolved even if one side is missing, and a
    // folder read again has to be read whatever the subdirectory setting.
    if (!first && (!node->m_side1 || !node->m_side2 || !m_includeSubdirectories)) {
        // Found on one side only, or below a source without subdirectories: shown, not entered.
        Show(node);
        Post(WM_NEXT_FOLDER, 0);
        return;
    }
    if (root) {
        ResolveRoot(node, FALSE);
        return;
    }
    FileObject *local = LocalObject(node), *remote = RemoteObject(node);
    // Can be met by a folder read again that has an entry on one side only; others were caught
    // above.
    if (!local || !remote) {
        Show(node);
        Post(WM_NEXT_FOLDER, 0);
        return;
    }
    node->m_transferType = 0;
    m_localFolder = local->GetPath();
    // Adds the separator where it is missing: "C:\a" and "b" give "C:\a\b", while "C:\" and "b"
    // give "C:\b" without a doubled one.
    if (!m_localFolder.IsEmpty() && m_localFolder[m_localFolder.GetLength() - 1] != '\\')
        m_localFolder += "\\";
    m_localFolder += local->GetName();
    m_session->m_dialect.GetFullPath(*remote, m_remoteFolder);
    if (m_remoteFolder.IsEmpty())
        m_remoteFolder = remote->GetName();
    SetStatus(IDS_S2S_CHANGING_DIRECTORIES);
    // Marks the coming result as that of a folder to be listed; with the flag set
    // OnChangeDirectory would hand it to the root check. It is cleared before the command because
    // the answer may come at once.
    m_rootCheck = FALSE;
    FtpResult result = m_connection->ChangeDirectory(m_remoteFolder);
    if (result != FTP_PENDING)
        OnChangeDirectory(result);
}

void CompareOperation::OnChangeDirectory(FtpResult result)
{
    if (result == FTP_PENDING || result == FTP_S_LOGIN_SENT || m_stopping)
        return;
    if (result == FTP_E_CANCELLED) {
        Post(WM_NEXT_FOLDER, 0);
        return;
    }
    if (m_rootCheck) {
        OnRootChangeDirectory(result);
        return;
    }
    // A folder the server will not enter still gets its row here, since the usual place for that,
    // OnListFolder, is not reached. Its contents are not compared.
    if (result != FTP_OK) {
        if (m_current)
            Show(m_current);
        Post(WM_NEXT_FOLDER, 0);
        return;
    }
    // The parameter 1 asks for the listing; 0 would pass on to the next folder.
    Post(WM_LIST_FOLDER, 1);
}

void CompareOperation::OnPrintDirectory(FtpResult result, LPCSTR path)
{
    if (result == FTP_PENDING || m_stopping || !m_current)
        return;
    OnRootPrintDirectory(result, path);
}

bool CompareOperation::PassesMask(const char *name, bool directory) const
{
    // The mask applies to the root's own children; rows further down have a parent folder with a
    // parent and pass.
    if (!m_hasMask || !m_current || m_current->m_parent)
        return true;
    // Under a mask folders are left out altogether. With "*.txt" the root shows "a.txt" but not a
    // folder "docs", so nothing below it is read either.
    return !directory && MatchFileMask(m_mask, name, false);
}

void CompareOperation::OnListFolder(LPARAM list)
{
    if (m_stopping || !m_running || !m_current)
        return;
    if (!list) {
        Post(WM_NEXT_FOLDER, 0);
        return;
    }
    SetStatus(IDS_S2S_RETRIEVING_DIRECTORY);
    if (m_observer)
        m_observer->UpdateProgress(FALSE);
    // A folder read again has its row in the window already, and Show would add it a second time.
    if (!m_refresh)
        Show(m_current);
    // The local side has to come first: TakeRemoteEntries pairs remote names with the local rows
    // made here.
    ReadLocalFolder();
    SetStatus(IDS_S2S_READING_DIRECTORY);
    m_remoteEntries = 0;
    int options = m_session->m_systemType == 1 ? m_session->GetListOptions(0x601) : 0;
    FtpResult started = m_connection->List(options, nullptr);
    // An immediate FTP_OK is turned into a failure. OnListingStarted returns on FTP_OK to wait for
    // data, and here the listing was expected to be pending.
    if (started != FTP_PENDING)
        OnListingStarted(started == FTP_OK ? FTP_E_FAILED : started);
}

void CompareOperation::ReadLocalFolder()
{
    SetStatus(IDS_CMP_READING_LOCAL);
    int count = 0;
    CString pattern = m_localFolder;
    if (!pattern.IsEmpty() && pattern[pattern.GetLength() - 1] != '\\')
        pattern += "\\";
    // The pattern needs the closing backslash, the folder stored in the entries goes without it:
    // "C:\a\" is searched as "C:\a\*" and stored as "C:\a".
    CString folder = pattern.Left(pattern.GetLength() - 1);
    pattern += "*";
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(pattern, &data);
    // A folder that cannot be opened counts as empty; the remote listing still runs, and its
    // entries become rows of one side.
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (IsDotName(data.cFileName))
                continue;
            // Counted before the mask, so the status text can name more entries than there are new
            // rows.
            ++count;
            if (m_refresh) {
                RefreshLocalEntry(folder, data);
                continue;
            }
            bool directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            if (!PassesMask(data.cFileName, directory))
                continue;
            FileObject *entry = LocalEntry(folder, data);
            if (!entry)
                continue;
            // AddChild takes the source entry before the target entry, so the local entry goes
            // into the place the remote side leaves free.
            TransferNode *child = m_remoteSide == 1 ? m_current->AddChild(m_item, m_current, nullptr, entry)
                                                    : m_current->AddChild(m_item, m_current, entry, nullptr);
            if (!child) {
                // A failed AddChild leaves the entry with this function, which must delete it.
                delete entry;
                continue;
            }
            TakeSnapshot(child, data);
            // Files alone enter the totals. A remote file later matched to this row is not counted
            // again.
            if (!directory) {
                ++m_filesCounted;
                m_bytesCounted += entry->GetSize();
                if (m_observer)
                    m_observer->UpdateProgress(TRUE);
            }
        } while (FindNextFileA(find, &data));
        FindClose(find);
    }
    CString text;
    text.Format(IDS_CMP_LOCAL_ENTRIES, count);
    SetStatusText(text);
    SetStatus(IDS_S2S_LISTING_COMPLETED);
}

void CompareOperation::OnListingStarted(FtpResult result)
{
    // Both results mean that data events will follow; a real failure is dealt with below.
    if (result == FTP_OK || result == FTP_PENDING || m_stopping)
        return;
    m_connection->DiscardListing();
    Box(LoadText(IDS_S2S_OPEN_DIRECTORY_FAILED));
    // The folder is left out of the remote side: its local rows are reported as they are.
    ReportFolder();
}

void CompareOperation::OnListingData(FtpResult result)
{
    if (m_stopping)
        return;
    // An error in the middle of a listing ends the run, not just the folder: with half the names,
    // existing files would appear to be missing.
    if (result != FTP_OK && result != FTP_PENDING) {
        EndRun(IDS_S2S_READ_DIRECTORY);
        return;
    }
    TakeRemoteEntries();
}

BOOL CompareOperation::TakeRemoteEntries()
{
    for (;;) {
        FileObject entry;
        FtpResult result = m_connection->NextEntry(&entry);
        // A line that cannot be read as an entry is skipped and the listing goes on.
        if (result == FTP_E_LISTING_LINE)
            continue;
        // Pending means that the rest has not arrived yet; the next data event calls in again and
        // carries on from there.
        if (result == FTP_PENDING || result == FTP_E_END_OF_LISTING)
            break;
        if (result != FTP_OK) {
            EndRun(IDS_S2S_ENTRY_ERROR);
            return FALSE;
        }
        ++m_remoteEntries;
        if (IsDotName(entry.GetName()))
            continue;
        bool directory = entry.IsDirectory() != FALSE;
        // A folder read again has rows to be updated, so neither the mask nor the matching below
        // applies.
        if (m_refresh) {
            RefreshRemoteEntry(entry);
            CString text;
            text.Format(IDS_S2S_ENTRIES_RETRIEVED, m_remoteEntries);
            SetStatusText(text);
            continue;
        }
        if (!PassesMask(entry.GetName(), directory))
            continue;
        // A name the local side could not hold never becomes a row: a transfer would have to
        // build a local path from it.
        if (MakeSafeLocalName(entry.GetName()).IsEmpty()) {
            CString text;
            text.Format(IDS_CMP_UNSAFE_NAME, entry.GetName());
            LineEntry line;
            line.text = text;
            line.length = text.GetLength();
            line.kind = LINE_WARNING;
            if (m_observer)
                m_observer->LogLines(&line, 1, m_remoteSide);
            continue;
        }
        TransferNode *match = nullptr;
        // Looks for a local row of the same kind and name, case ignored, that has no remote entry
        // yet. If the server holds both "a.txt" and "A.TXT" against one local "a.txt", the first
        // listed takes the row and the second gets its own.
        for (int i = 0; i < m_current->GetChildCount() && !match; ++i) {
            TransferNode *child = m_current->GetChild(i);
            const FileObject *local = LocalObject(child);
            if (local && !RemoteObject(child) && IsDirectoryEntry(local) == directory &&
                _stricmp(local->GetName(), entry.GetName()) == 0)
                match = child;
        }
        // The entry read lives for one turn of the loop, while the row needs an object of its own.
        FileObject *copy = new (std::nothrow) FileObject(entry);
        if (!copy)
            continue;
        // The folder is set here from the directory being listed, so that a full path can be built
        // from the entry.
        copy->SetPath(m_remoteFolder);
        if (match) {
            RemoteObject(match) = copy;
        } else {
            TransferNode *child = m_remoteSide == 1 ? m_current->AddChild(m_item, m_current, copy, nullptr)
                                                    : m_current->AddChild(m_item, m_current, nullptr, copy);
            if (!child) {
                delete copy;
                continue;
            }
            if (!directory) {
                ++m_filesCounted;
                m_bytesCounted += copy->GetSize();
                if (m_observer)
                    m_observer->UpdateProgress(TRUE);
            }
        }
        CString text;
        text.Format(IDS_S2S_ENTRIES_RETRIEVED, m_remoteEntries);
        SetStatusText(text);
    }
    return TRUE;
}

void CompareOperation::OnListingDone(FtpResult result)
{
    if (m_stopping)
        return;
    // Takes the entries still waiting before DiscardListing drops them. A 550 reply counts as a
    // normal end, so the folder is reported with what it has. FALSE means that EndRun was already
    // called.
    if ((result == FTP_OK || result == FTP_E_REPLY_550) && !TakeRemoteEntries())
        return;
    m_connection->DiscardListing();
    if (result != FTP_OK && result != FTP_E_REPLY_550) {
        EndRun(IDS_S2S_CLOSE_DIRECTORY);
        return;
    }
    SetStatus(IDS_S2S_LISTING_COMPLETED);
    // Every file on both sides is sized next; the size step reports the folder.
    m_sizeIndex = 0;
    m_sized = nullptr;
    m_sizeBatch.clear();
    m_sizeAnswered = 0;
    Post(WM_NEXT_SIZE, 0);
}

/*
 * ReportFolder: the rows of the folder just listed: each child's state and code set, files
 * shown, folders queued (the folder step shows them and decides whether to enter them).
 */
void CompareOperation::ReportFolder()
{
    if (!m_current) {
        Post(WM_NEXT_FOLDER, 0);
        return;
    }
    // Set for a root that names a file; it has no children to go through.
    if (m_sourceIsFile) {
        // A file root: the root row alone.
        if (m_current->m_transferState < 0 || !m_refresh)
            m_current->m_transferState = CompareState::NotTransferred;
        CString ignored;
        m_current->m_compareCode = CompareItem::Compare(m_current, ignored);
        if (m_refresh) {
            if (m_observer)
                m_observer->UpdateCompareItem(m_current);
        } else {
            Show(m_current);
        }
        Post(WM_NEXT_FOLDER, 0);
        return;
    }
    if (m_refresh) {
        // The rows are there already: each is updated; nothing is queued.
        for (int i = 0; i < m_current->GetChildCount(); ++i) {
            TransferNode *child = m_current->GetChild(i);
            // Just negative states are reset, so a row already marked as transferred or failed
            // keeps its mark when its folder is read again.
            if (child->m_transferState < 0)
                child->m_transferState = CompareState::NotTransferred;
            CString ignored;
            child->m_compareCode = CompareItem::Compare(child, ignored);
            if (m_observer)
                m_observer->UpdateCompareItem(child);
        }
        Post(WM_NEXT_FOLDER, 0);
        return;
    }
    for (int i = 0; i < m_current->GetChildCount(); ++i) {
        TransferNode *child = m_current->GetChild(i);
        child->m_transferState = CompareState::NotTransferred;
        CString ignored;
        child->m_compareCode = CompareItem::Compare(child, ignored);
        // Either entry will do to tell the kind, because matching pairs a file with a file and a
        // folder with a folder.
        const FileObject *entry = child->m_side1 ? child->m_side1 : child->m_side2;
        // Folders join the end of the queue, so the walk goes level by level. If the root holds a
        // and b, and a holds c, the order is root, a, b, c.
        if (IsDirectoryEntry(entry))
            m_folders.push_back(child);
        else
            Show(child);
    }
    Post(WM_NEXT_FOLDER, 0);
}

void CompareOperation::Show(TransferNode *node)
{
    // A negative state would have no status text of its own, so it becomes NotTransferred before
    // the row is handed to the window.
    if (node->m_transferState < 0)
        node->m_transferState = CompareState::NotTransferred;
    CString ignored;
    node->m_compareCode = CompareItem::Compare(node, ignored);
    if (m_observer)
        m_observer->AddCompareItem(node);
}

// --- end ---

void CompareOperation::EndRun(UINT boxText)
{
    if (m_connection)
        m_connection->DiscardListing();
    Box(LoadText(boxText));
    Post(WM_FINISH, 1);
}

void CompareOperation::Finish(bool report)
{
    // A stop under way ends through its watchdog.
    if (!m_running || m_stopping)
        return;
    // Cleared before anything else, so that folder and pair messages still waiting are dropped by
    // the checks at the top of their handlers.
    m_running = FALSE;
    KillSinkTimer(TIMER_ELAPSED);
    KillSinkTimer(TIMER_PROMPT_WAIT);
    m_pendingPrompt = FALSE;
    DropConnection(true);
    m_item = nullptr;
    m_current = nullptr;
    m_sized = nullptr;
    m_sizeBatch.clear();
    m_sizeAnswered = 0;
    if (m_refresh) {
        // A refresh that could not end its folder: the rows keep what they show, and the
        // transfer queue goes on.
        m_refresh = FALSE;
        if (report && m_observer)
            m_observer->StartQueue();
        return;
    }
    if (report && m_observer) {
        m_observer->ComparisonFinished();
        m_observer->CompareStopped();
    }
}

BOOL CompareOperation::Stop()
{
    // There is nothing to stop; a second call during a stop reports that it is still under way.
    if (!m_running)
        return FALSE;
    if (m_stopping)
        return TRUE;
    // Set before the abort, so that listing and directory results arriving from now on are ignored
    // and start no further step.
    m_stopping = TRUE;
    SetStatus(IDS_CMP_CANCELED);
    KillSinkTimer(TIMER_PROMPT_WAIT);
    m_pendingPrompt = FALSE;
    // An acknowledgement left from before would make the first look end the stop without sending
    // an abort.
    m_abortAcknowledged = FALSE;
    m_closeStage = 0;
    OnCloseStep();
    // FALSE when the first look already ended the stop, TRUE while the watchdog is still waiting
    // for the connection.
    return m_stopping;
}

/*
 * OnCloseStep: one look of the closing watchdog, from Stop and then every tick of timer 1. Stage
 * 1 aborts the command under way (nothing to abort ends the stop at once); each later stage is
 * entered when more whole seconds than its limit have passed since the previous one began.
 */
void CompareOperation::OnCloseStep()
{
    if (!m_stopping)
        return;
    // Nothing is left to wait for: either there is no connection or it has answered the abort or
    // closed.
    if (!m_connection || m_abortAcknowledged) {
        EndStop();
        return;
    }
    ULONGLONG now = GetTickCount64();
    // Whole seconds, rounded down. The value has no meaning in stage 0, where the tick has not
    // been set for this stop.
    ULONGLONG seconds = (now - m_closeStageTick) / 1000;
    switch (m_closeStage) {
    case 0: {
        m_closeStage = 1;
        m_closeStageTick = now;
        FtpResult result = m_connection->Abort(-1);
        if (result != FTP_PENDING && result != FTP_OK)
            EndStop();   // no command under way
        break;
    }
    case 1:
        // With rounding down, more than 2 means at least 3000 ms. The last stage needs at least
        // 2000 ms more, so a silent connection is given up after about five seconds.
        if (seconds > 2) {
            SetStatus(IDS_OPS_XFER_GRACEFUL_FAILED);
            m_closeStage = 2;
            m_closeStageTick = now;
        }
        break;
    default:
        if (seconds > 1) {
            SetStatus(IDS_OPS_XFER_FORCEFUL_FAILED);
            // A connection that answers nothing is of no further use, lent or not.
            FTPConnection *connection = m_connection;
            // The member is cleared before the object is deleted, because EndStop would otherwise
            // use it and drop it again.
            m_connection = nullptr;
            connection->SetCallback(0, nullptr);
            delete connection;
            EndStop();
        }
        break;
    }
}

void CompareOperation::EndStop()
{
    if (!m_stopping)
        return;
    // A lent connection goes back to its session; one made for the run is destroyed.
    if (m_connection)
        m_connection->DiscardListing();
    DropConnection(false);
    // Must be cleared before Finish, which returns at once while a stop is under way and would
    // leave m_running set.
    m_stopping = FALSE;
    Finish(true);
    // Comes after Finish so that it is the last status the user sees.
    SetStatus(IDS_CMP_STOPPED);
}

void CompareOperation::OnTimer(UINT_PTR id)
{
    if (id == TIMER_ELAPSED) {
        if (m_observer)
            m_observer->UpdateElapsed();
        // Outside a stop this returns at once, so it can be called on every tick.
        OnCloseStep();
    } else if (id == TIMER_PROMPT_WAIT)
        OnPromptWait();
}

// --- reporting ---

void CompareOperation::Box(const CString &text, UINT type)
{
    AfxMessageBox(text, type);
}

void CompareOperation::SetStatus(UINT id)
{
    SetStatusText(LoadText(id));
}

