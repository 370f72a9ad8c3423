// ServerTransferOperation (see server_transfer_operation.h).
//
// The steps, each started by a posted sink message or a connection event:
//   next item (WM_NEXT_ITEM)   take the next item, work out both sides' paths, CWD at the source
//   directory results          source file: list it; source directory: CWD to the destination
//                              directory, then into the directory itself (its result tells
//                              whether it exists); destination file: list the target
//   item and size checks       learn what exists, then the overwrite rules or the prompt
//   enter directory (WM_ENTER_DIRECTORY)  MKD when missing, then list the source directory
//   start file (WM_START_FILE) the set-up of the mode, then both sides opened
//   relay                      mode 3: blocks from the source written to the destination
//   file end                   both sides closed: statistics, next item
//   cancel and closing steps   ABOR, then forced closes, then the connections destroyed
#include "server_transfer_operation.h"

#include "connection_session.h"
#include "ftp_connection.h"
#include "ops_strings.h"
#include "connection_prompts.h"

#include "appcontext/app_context.h"
#include "config/global_configuration.h"
#include "config/mime_type_manager.h"
#include "framework/prompt_hook.h"
#include "ftp/data_wire.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

CString LoadText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

// A name from a listing that may be sent on as one path component: not empty, not "." or "..",
// without a separator or a line break (a hostile listing must not reach outside the folder).
bool IsSafeRemoteName(LPCSTR name)
{
    if (!name || !*name || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return false;
    return std::strpbrk(name, "/\\\r\n") == nullptr;
}

bool IsDotDirectory(const FileObject &item)
{
    return std::strcmp(item.GetName(), ".") == 0 || std::strcmp(item.GetName(), "..") == 0;
}

// A link the listing could not resolve: neither a directory nor a file.
bool IsUnresolvedLink(const FileObject &item)
{
    return !item.IsDirectory() && !item.IsFile();
}

LONG CompareTimes(const FILETIME &a, const FILETIME &b)
{
    return CompareFileTime(&a, &b);
}

// The side's file was opened: it is open now or has finished since. Between two servers a small
// file can be done at the source before the destination's opening reply is read.
bool WasOpened(int state)
{
    return state != ServerTransferOperation::SIDE_OPENING && state != ServerTransferOperation::SIDE_CLOSED;
}

// How long a side ended after the other's refusal may take to answer its ABOR.
const int AbandonAbortSeconds = 30;

// A side still opening when its peer is gone is aborted once its transfer has begun; one that has
// not even answered its transfer command after this long is aborted as it stands, and gets a
// shorter time to answer that ABOR. (A server told to connect to a peer that has given up is
// refused at once and says so; one that stays silent this long is not going to.)
const ULONGLONG OpeningAnswerMs = 15000;
const int SilentAbortSeconds = 10;

// The server refused the file itself (reply 45x or 55x: no such file, no permission, no room),
// as opposed to its data connection (425, 426) or the engine's own failures.
bool RefusedTheFile(FTPConnection *connection, FtpResult result)
{
    if (result == FTP_E_REPLY_550 || result == FTP_E_REPLY_553)
        return true;
    if (result != FTP_E_FAILED || !connection)
        return false;
    CString reply;
    connection->GetLastReplyText(reply);
    if (reply.GetLength() < 4 || !isdigit(static_cast<unsigned char>(reply[0])))
        return false;
    int code = atoi(reply);
    return (code / 100 == 4 || code / 100 == 5) && code / 10 % 10 == 5;
}

}  // namespace

ServerTransferOperation::ServerTransferOperation() = default;

ServerTransferOperation::~ServerTransferOperation()
{
    for (FTPConnection *connection : {m_source, m_destination})
        if (connection)
            connection->SetCallback(0, nullptr);
    for (ItemList &list : m_lists) {
        if (!list.owned || !list.items)
            continue;
        for (INT_PTR i = 0; i < list.items->GetSize(); ++i)
            delete static_cast<FileObject *>(list.items->GetAt(i));
        delete list.items;
    }
}

// --- statistics ---

double ServerTransferOperation::GetTransferSeconds() const
{
    ULONGLONG ms = m_accumulatedMs;
    if (m_transferring && m_mode == MODE_RELAY)
        ms += GetTickCount64() - m_fileStart;
    return double(ms) / 1000.0;
}

double ServerTransferOperation::GetBytesPerSecond() const
{
    double seconds = GetTransferSeconds();
    return seconds > 0.0 ? double(m_bytesMoved) / seconds : 0.0;
}

CString ServerTransferOperation::GetSourceDetail() const
{
    return m_sourceSession ? m_sourceSession->m_configuration.m_name : CString();
}

// --- creation and start ---

BOOL ServerTransferOperation::Create(const TransferOperationRequest &request)
{
    if (!TransferOperationBase::Create(request))
        return FALSE;
    if (!request.sourceSession || !request.destinationSession)
        return FALSE;
    m_lists.clear();
    ItemList first;
    first.items = request.sourceItems;
    m_lists.push_back(first);
    m_destinationItems = request.destinationItems;
    m_destinationItem = (m_destinationItems && m_destinationItems->GetSize() > 0)
                            ? static_cast<FileObject *>(m_destinationItems->GetAt(0)) : nullptr;
    m_typeRemembered = request.rememberedType != -1;
    m_rememberedType = request.rememberedType;
    m_sourceSession = request.sourceSession;
    m_destinationSession = request.destinationSession;
    m_source = request.sourceConnection;
    // The same session on both sides: the destination gets a second connection of its own.
    m_destination = request.sourceSession == request.destinationSession ? nullptr : request.destinationConnection;
    if (request.overwriteAction >= 0 && request.overwriteAction <= 4) {
        m_overwriteAction = request.overwriteAction;
    } else {
        GlobalConfiguration *global = AppGlobalConfiguration();
        m_overwriteAction = global ? int(global->m_overwriteAction) : 0;
    }
    return TRUE;
}

BOOL ServerTransferOperation::IsUsable(FTPConnection *connection) const
{
    return connection && connection->IsConnected();
}

BOOL ServerTransferOperation::Start()
{
    m_cancelling = FALSE;
    for (int side = 0; side < 3; ++side)
        m_abortSent[side] = m_sideClosed[side] = FALSE;
    m_closeStep = 0;
    StartProgress();
    m_totalBytes = m_bytesDone = m_bytesMoved = m_fileSize = m_fileBytesDone = 0;
    m_filesDone = m_totalFiles = m_filesSkipped = 0;
    m_accumulatedMs = m_resumedBytes = 0;
    GlobalConfiguration *global = AppGlobalConfiguration();
    m_fileMode = (global && int(global->m_disableServerToServerTransfers)) ? MODE_RELAY : MODE_DESTINATION_LISTENS;
    m_mode = m_fileMode;
    CPtrArray *first = m_lists[0].items;
    for (INT_PTR i = 0; first && i < first->GetSize(); ++i) {
        const FileObject *item = static_cast<const FileObject *>(first->GetAt(i));
        if (item && !item->IsDirectory()) {
            ++m_totalFiles;
            m_totalBytes += item->GetSize();
        }
    }
    if (m_observer)
        m_observer->UpdateProgress(TRUE);
    if (IsUsable(m_source)) {
        m_source->SetCallback(reinterpret_cast<DWORD_PTR>(this), &SourceDispatch);
        OnLoginResult(SIDE_SOURCE, FTP_OK);
    } else {
        FtpResult result = ConnectSide(SIDE_SOURCE);
        if (result != FTP_PENDING)
            OnLoginResult(SIDE_SOURCE, result);
    }
    return TRUE;
}

FtpResult ServerTransferOperation::ConnectSide(int side)
{
    return ConnectOperationSession(Session(side), Connection(side), side == SIDE_SOURCE ? &SourceDispatch : &DestinationDispatch,
                                   reinterpret_cast<DWORD_PTR>(this));
}

// --- events ---

void ServerTransferOperation::SourceDispatch(DWORD_PTR context, int event, FtpResult result, DWORD_PTR data)
{
    reinterpret_cast<ServerTransferOperation *>(context)->OnEvent(SIDE_SOURCE, event, result, data);
}

void ServerTransferOperation::DestinationDispatch(DWORD_PTR context, int event, FtpResult result, DWORD_PTR data)
{
    reinterpret_cast<ServerTransferOperation *>(context)->OnEvent(SIDE_DESTINATION, event, result, data);
}

void ServerTransferOperation::OnEvent(int side, int event, FtpResult result, DWORD_PTR data)
{
    std::weak_ptr<int> alive = m_life;
    m_currentSide = side;
    m_lastEvent = GetTickCount64();
    switch (event) {
    case ConnectionEvent::Connect: OnLoginResult(side, result); break;
    case ConnectionEvent::Closed: OnConnectionClosed(side, result); break;
    case ConnectionEvent::DirectoryMade: OnDirectoryMade(result); break;
    case ConnectionEvent::ListingStarted: OnListingStarted(result); break;
    case ConnectionEvent::ListingData: OnListingData(result); break;
    case ConnectionEvent::ListingDone: OnListingDone(result); break;
    case ConnectionEvent::DirectoryChanged: OnDirectoryChanged(side, result); break;
    case ConnectionEvent::TransferStarted: OnTransferStarted(side, result); break;
    case ConnectionEvent::DataReadable:
        if (m_cancelling) {
            SendAbort(SIDE_SOURCE);
        } else if (result != FTP_OK) {
            MessageBox(LoadText(IDS_S2S_READ_ERROR), MB_ICONEXCLAMATION);
            SetStatus(IDS_S2S_READ_FAILED);
            EndTransfers();
            m_result = RESULT_FAILED;
            RequestFinish();
        } else {
            if (m_sourceState != SIDE_FINISHED && m_sourceState != SIDE_DATA_CLOSED)
                m_sourceState = SIDE_READY;
            if (m_destinationState == SIDE_READY || m_destinationState == SIDE_OPEN)
                RelayLoop();
        }
        break;
    case ConnectionEvent::DataWritable:
        if (m_cancelling)
            break;
        if (result != FTP_OK) {
            MessageBox(LoadText(IDS_S2S_WRITE_ERROR), MB_ICONEXCLAMATION);
            SetStatus(IDS_S2S_WRITE_FAILED);
            EndTransfers();
            m_result = RESULT_FAILED;
            RequestFinish();
            break;
        }
        m_destinationState = SIDE_READY;
        // Any opened source: a read finds out whether it holds data (its data notice may have
        // come before its opening reply).
        if (WasOpened(m_sourceState))
            RelayLoop();
        break;
    case ConnectionEvent::TransferDone: OnTransferDone(side, result); break;
    case ConnectionEvent::AbortDone:
        m_sideClosed[side] = TRUE;
        if (m_silentAbort == side && !m_cancelling) {
            m_silentAbort = 0;
            SideState(side) = SIDE_FINISHED;
        }
        if (m_abandoning && !m_cancelling && m_abandonAbort == side) {
            m_abandonAbort = m_abortWhenOpen = m_deferredFailure = 0;
            SideState(side) = SIDE_FINISHED;
            AbandonedFileEnded();
        }
        break;
    case ConnectionEvent::Deleted:
        if (m_deletingAbandoned && side == SIDE_DESTINATION)
            OnAbandonedFileDeleted();
        break;
    case ConnectionEvent::ItemListed: OnItemListed(side, result, reinterpret_cast<const FileObject *>(data)); break;
    case ConnectionEvent::SizeDone: OnSizeResult(side, result, data ? *reinterpret_cast<const DWORD *>(data) : 0); break;
    case ConnectionEvent::ServerToServerReady:
        OnServerToServerReady(side, result, reinterpret_cast<const SOCKADDR_IN *>(data));
        break;
    case ConnectionEvent::LogLine: OnLogLine(side, reinterpret_cast<const LineEntry *>(data)); break;
    default: break;
    }
    if (!alive.expired())
        CheckFinish();
}

void ServerTransferOperation::OnLoginResult(int side, FtpResult result)
{
    CString progress;
    if (LoginProgressText(result, Session(side), progress)) {
        if (!progress.IsEmpty())
            SetStatusText(progress);
        return;
    }
    switch (result) {
    case FTP_OK:
        if (side == SIDE_SOURCE) {
            SetStatus(IDS_S2S_ESTABLISHING_DESTINATION);
            if (IsUsable(m_destination)) {
                m_destination->SetCallback(reinterpret_cast<DWORD_PTR>(this), &DestinationDispatch);
                OnLoginResult(SIDE_DESTINATION, FTP_OK);
            } else {
                FtpResult started = ConnectSide(SIDE_DESTINATION);
                if (started != FTP_PENDING)
                    OnLoginResult(SIDE_DESTINATION, started);
            }
        } else {
            SetStatus(IDS_S2S_BEGINNING);
            PostStep(WM_NEXT_ITEM);
        }
        break;
    case FTP_S_CONNECTED:
        SetStatus(side == SIDE_SOURCE ? IDS_S2S_SOURCE_ESTABLISHED : IDS_S2S_DESTINATION_ESTABLISHED);
        break;
    case FTP_E_CANCELLED:
        m_result = RESULT_CANCELLED;
        RequestFinish();
        break;
    default:
        SetStatus(IDS_S2S_CONNECTION_FAILED);
        MessageBox(LoadText(IDS_S2S_CONNECT_FAILED), MB_ICONEXCLAMATION);
        m_result = RESULT_FAILED;
        RequestFinish();
        break;
    }
}

// --- next item ---

bool ServerTransferOperation::ItemsLeft() const
{
    for (size_t i = size_t(m_listIndex < 0 ? 0 : m_listIndex); i < m_lists.size(); ++i) {
        const CPtrArray *items = m_lists[i].items;
        int from = int(i) == m_listIndex ? m_itemIndex : 0;
        if (items && from < items->GetSize())
            return true;
    }
    return false;
}

void ServerTransferOperation::OnNextItem(LPARAM)
{
    if (m_cancelling || IsFinished() || m_finishPending)
        return;
    if (!IsUsable(m_source) || !IsUsable(m_destination)) {
        // A connection gone without its close reported (the engine closes one whose server never
        // answered an abort): the items still to come are not copied, which is a failure.
        if (!m_connectionLost && ItemsLeft()) {
            std::weak_ptr<int> alive = m_life;
            MessageBox(LoadText(IDS_S2S_CONNECTION_CLOSED_TERMINATING), MB_ICONEXCLAMATION);
            if (alive.expired())
                return;
            m_result = RESULT_FAILED;
        }
        RequestFinish();
        return;
    }
    if (m_listIndex >= int(m_lists.size())) {
        RequestFinish();
        return;
    }
    ItemList &list = m_lists[size_t(m_listIndex)];
    if (!list.items || m_itemIndex >= list.items->GetSize()) {
        ++m_listIndex;
        m_itemIndex = 0;
        PostStep(WM_NEXT_ITEM);
        return;
    }
    const FileObject *item = static_cast<const FileObject *>(list.items->GetAt(m_itemIndex++));
    if (!TakeItem(item))
        return;
    m_phase = TRUE;
    FtpResult result = m_source->ChangeDirectory(m_sourceDirectory);
    if (result != FTP_PENDING)
        OnDirectoryChanged(SIDE_SOURCE, result);
}

/*
 * TakeItem: the item's source and destination paths, names and transfer type; status and
 * observer updated. FALSE when the item is passed over (WM_NEXT_ITEM posted) or the operation
 * ends (WM_FINISH posted).
 */
BOOL ServerTransferOperation::TakeItem(const FileObject *item)
{
    WIN32_FIND_DATAA findData;
    if (!item || !FileObjectToFindData(*item, findData)) {
        MessageBox(LoadText(IDS_S2S_SOURCE_INFO_FAILED), MB_ICONEXCLAMATION);
        PostStep(WM_NEXT_ITEM);
        return FALSE;
    }
    const ServerDialect &sourceDialect = m_sourceSession->m_dialect;
    CString full;
    sourceDialect.GetFullPath(*item, full);
    if (IsUnresolvedLink(*item)) {
        LogFormat(SIDE_SOURCE, IDS_S2S_SKIP_UNRESOLVED_LINK, static_cast<LPCSTR>(full));
        PostStep(WM_NEXT_ITEM);
        return FALSE;
    }
    if (item->IsDirectory() && IsDotDirectory(*item)) {
        PostStep(WM_NEXT_ITEM);
        return FALSE;
    }
    if (!IsSafeRemoteName(item->GetName())) {
        LogFormat(SIDE_SOURCE, IDS_S2S_SKIP_UNSAFE_NAME, item->GetName());
        PostStep(WM_NEXT_ITEM);
        return FALSE;
    }
    m_item = item;
    m_isDirectory = item->IsDirectory();
    m_sourceSize = 0;
    m_sourceSizeKnown = TRUE;
    m_sourceTime = item->lastWriteTime;
    CString destinationName;
    if (!m_isDirectory) {
        if (!sourceDialect.ParsePath(full, m_sourceDirectory, m_sourceName)) {
            m_sourceDirectory = item->GetPath();
            m_sourceName = item->GetName();
        }
        destinationName = m_sourceName;
        GlobalConfiguration *global = AppGlobalConfiguration();
        if (m_sourceSession->m_systemType == 2 && !(global && int(global->m_retainFileVersionNumber)))
            destinationName = item->GetName();   // VMS: the version number stays behind
        m_sourceSize = item->GetSize();
        m_itemType = m_request.transferType;
        if (m_itemType != 1 && m_itemType != 2) {
            const char *dot = std::strrchr(item->GetName(), '.');
            MIMETypeManager *types = AppFileTypes();
            FileTypeRecord *record = (types && dot && dot[1]) ? types->FindByExtension(dot + 1) : nullptr;
            if (record)
                m_itemType = int(record->m_transferType);
            else
                m_itemType = global ? int(global->m_transferType) : 2;
        }
    } else {
        m_sourceDirectory = full;
        m_sourceName = item->GetName();
        destinationName = m_sourceName;
        m_itemType = 0;
    }

    const ServerDialect &destinationDialect = m_destinationSession->m_dialect;
    if (m_request.mode == 0) {
        if (!m_destinationItem || !FileObjectToFindData(*m_destinationItem, findData)) {
            Fail(IDS_S2S_DESTINATION_INFO_FAILED);
            return FALSE;
        }
        CString target;
        destinationDialect.GetFullPath(*m_destinationItem, target);
        if (IsUnresolvedLink(*m_destinationItem)) {
            CString text;
            text.Format(IDS_S2S_DESTINATION_LINK, static_cast<LPCSTR>(target));
            MessageBox(text, MB_ICONSTOP);
            m_result = RESULT_FAILED;
            RequestFinish();
            return FALSE;
        }
        if (m_destinationItem->IsDirectory()) {
            m_destinationDirectory = target;
            m_destinationName = destinationName;
        } else if (!destinationDialect.ParsePath(target, m_destinationDirectory, m_destinationName)) {
            m_destinationDirectory = m_destinationItem->GetPath();
            m_destinationName = m_destinationItem->GetName();
        }
        int fileCase = m_destinationSession->m_configuration.m_fileSystemCase;
        if (fileCase == 1)
            m_destinationName.MakeUpper();
        else if (fileCase == 2)
            m_destinationName.MakeLower();
    } else {
        m_destinationDirectory.Empty();
        m_destinationName = destinationName;
    }
    for (const CString &component : m_lists[size_t(m_listIndex)].components) {
        if (m_destinationDirectory.IsEmpty())
            m_destinationDirectory = component;
        else
            destinationDialect.JoinPath(m_destinationDirectory, component, TRUE);
    }

    if (m_isDirectory) {
        m_sourcePath = m_sourceDirectory;
    } else {
        m_sourcePath = m_sourceDirectory;
        sourceDialect.JoinPath(m_sourcePath, m_sourceName, FALSE);
    }
    m_destinationPath = m_destinationDirectory;
    if (m_destinationPath.IsEmpty())
        m_destinationPath = m_destinationName;
    else
        destinationDialect.JoinPath(m_destinationPath, m_destinationName, m_isDirectory);
    if (m_observer) {
        m_observer->SetTransferType(-1);
        m_observer->SetItemPaths(m_sourcePath, m_destinationPath);
    }
    SetStatus(IDS_S2S_CHANGING_DIRECTORIES);
    m_targetExists = FALSE;
    m_targetSize = 0;
    m_targetTime = FILETIME{0, 0};
    m_resumable = FALSE;
    m_itemCheck = FTP_OK;
    return TRUE;
}

void ServerTransferOperation::ChangeDestinationDirectory(LPCSTR path)
{
    // An empty directory is the destination connection's current one: nothing to change.
    if (!path || !*path) {
        OnDirectoryChanged(SIDE_DESTINATION, FTP_OK);
        return;
    }
    FtpResult result = m_destination->ChangeDirectory(path);
    if (result != FTP_PENDING)
        OnDirectoryChanged(SIDE_DESTINATION, result);
}

int ServerTransferOperation::ListOptions(int side) const
{
    ConnectionSession *session = Session(side);
    return session->m_systemType == 1 ? session->GetListOptions(0x601) : 0;
}

void ServerTransferOperation::OnDirectoryChanged(int side, FtpResult result)
{
    if (result == FTP_PENDING || result == FTP_S_LOGIN_SENT || m_cancelling)
        return;
    if (result == FTP_E_CANCELLED) {
        PostStep(WM_NEXT_ITEM);
        return;
    }
    if (result != FTP_OK) {
        if (!m_phase) {
            PostStep(WM_ENTER_DIRECTORY, 0);   // the directory must be created
        } else {
            m_phase = FALSE;
            PostStep(WM_NEXT_ITEM);
        }
        return;
    }
    if (!m_phase) {
        PostStep(WM_ENTER_DIRECTORY, 1);   // the destination directory exists
        return;
    }
    if (side == SIDE_SOURCE && !m_isDirectory) {
        m_phase = FALSE;
        SetStatus(IDS_S2S_CHECKING_SOURCE);
        FtpResult started = m_source->ListItem(m_sourceName, 0, ListOptions(SIDE_SOURCE));
        if (started != FTP_PENDING)
            OnItemListed(SIDE_SOURCE, started, nullptr);
    } else if (side == SIDE_SOURCE) {
        m_phase = TRUE;
        ChangeDestinationDirectory(m_destinationDirectory);
    } else if (m_isDirectory) {
        m_phase = FALSE;
        SetStatus(IDS_S2S_CHECKING_DESTINATION_DIRECTORY);
        CString name = m_destinationName;
        if (m_destinationSession->m_systemType == 2)
            name = "[." + m_destinationName + "]";
        FtpResult started = m_destination->ChangeDirectory(name);
        if (started != FTP_PENDING)
            OnDirectoryChanged(SIDE_DESTINATION, started);
    } else {
        m_phase = FALSE;
        if (m_overwriteAction == 1) {
            PostStep(WM_START_FILE, 0);
            return;
        }
        SetStatus(IDS_S2S_CHECKING_DESTINATION_FILE);
        FtpResult started = m_destination->ListItem(m_destinationName, 0, ListOptions(SIDE_DESTINATION));
        if (started != FTP_PENDING)
            OnItemListed(SIDE_DESTINATION, started, nullptr);
    }
}

// --- what exists ---

void ServerTransferOperation::OnItemListed(int side, FtpResult result, const FileObject *item)
{
    if (m_cancelling || result == FTP_PENDING)
        return;
    m_itemCheck = result;
    if (side == SIDE_DESTINATION) {
        if (result == FTP_E_REPLY_550) {
            m_targetExists = FALSE;
            PostStep(WM_START_FILE, 0);
            return;
        }
        if (result == FTP_OK && item) {
            m_targetExists = TRUE;
            m_targetSize = item->GetSize();
            m_targetTime = item->lastWriteTime;
            switch (m_overwriteAction) {
            case 2:
                SkipFile(IDS_S2S_SKIP_TARGET_EXISTS);
                return;
            case 1:
                PostStep(WM_START_FILE, 0);
                return;
            case 3:
                if (CompareTimes(m_targetTime, m_sourceTime) < 0) {
                    PostStep(WM_START_FILE, 0);
                } else {
                    PostStep(WM_NEXT_ITEM);
                    LogFormat(SIDE_DESTINATION, IDS_S2S_SKIP_NOT_OLDER);
                }
                return;
            default:
                break;
            }
        }
    } else if (result == FTP_OK && item) {
        m_sourceSize = item->GetSize();
        m_sourceTime = item->lastWriteTime;
    }
    CheckSize(side);
}

void ServerTransferOperation::CheckSize(int side)
{
    FTPConnection *connection = Connection(side);
    LPCSTR name = side == SIDE_SOURCE ? m_sourceName : m_destinationName;
    FtpResult started = connection->Size(name, 0, m_itemType == 1 ? 0x10 : 0x20);
    if (started != FTP_PENDING)
        OnSizeResult(side, started, 0);
}

void ServerTransferOperation::OnSizeResult(int side, FtpResult result, DWORD size)
{
    if (result == FTP_PENDING || m_cancelling)
        return;
    ULONGLONG full = size;
    FTPConnection *connection = Connection(side);
    if (result == FTP_OK && connection && connection->GetEngine())
        full = connection->GetEngine()->GetLastSize();
    if (result == FTP_E_REPLY_550) {
        if (side == SIDE_DESTINATION) {
            m_targetExists = FALSE;
            PostStep(WM_START_FILE, 0);
            return;
        }
        m_sourceSizeKnown = FALSE;
    } else if (result != FTP_OK) {
        if (side == SIDE_DESTINATION && m_itemCheck != FTP_OK) {
            // Existence unknown: the user decides (asked from the message loop, see
            // OnOperationStep).
            PostStep(WM_OPERATION_STEP, 1);
            return;
        }
        if (side == SIDE_SOURCE)
            m_sourceSizeKnown = FALSE;
    } else if (side == SIDE_SOURCE) {
        m_sourceSizeKnown = TRUE;
        m_sourceSize = full;
        if (m_itemCheck != FTP_OK)
            m_sourceTime = FILETIME{0, 0};
    } else {
        m_targetExists = TRUE;
        m_targetSize = full;
        if (m_itemCheck != FTP_OK)
            m_targetTime = FILETIME{0, 0};
        m_resumable = full > 0 && full < m_sourceSize;
    }
    if (side == SIDE_SOURCE) {
        m_phase = TRUE;
        ChangeDestinationDirectory(m_destinationDirectory);
        return;
    }
    PostStep(WM_OPERATION_STEP, 2);
}

// The destination's size is known: the decision (and a question it may ask) runs from the
// message loop, not inside the connection's reply handler, where the server's close would be
// held back until the question was answered: it could not be ended when the server goes.
void ServerTransferOperation::OnOperationStep(LPARAM argument)
{
    if (m_cancelling || m_connectionLost || m_finishPending)
        return;
    if (argument == 1) {
        if (!WaitForDragToEnd(PROMPT_REPLACE, 1))
            AskUnverifiedReplace();
        return;
    }
    DecideOnTarget();
}

void ServerTransferOperation::DecideOnTarget()
{
    if (!m_sourceSizeKnown)
        m_resumable = FALSE;
    if (!m_targetExists) {
        PostStep(WM_START_FILE, 0);
    } else if (m_overwriteAction == 2) {
        SkipFile(IDS_S2S_SKIP_TARGET_EXISTS);
    } else if (m_overwriteAction == 1) {
        PostStep(WM_START_FILE, 0);
    } else if (m_resumable && m_overwriteAction == 4) {
        PostStep(WM_START_FILE, LPARAM(m_targetSize));
    } else if (m_request.mode == 5) {
        PostStep(WM_START_FILE, 0);
    } else if (!WaitForDragToEnd(PROMPT_REPLACE, 2)) {
        AskReplace();
    }
}

void ServerTransferOperation::ResumePrompt(int prompt, LPARAM argument)
{
    if (prompt == PROMPT_REPLACE) {
        if (argument == 1)
            AskUnverifiedReplace();
        else
            AskReplace();
        return;
    }
    TransferOperationBase::ResumePrompt(prompt, argument);
}

void ServerTransferOperation::AskReplace()
{
    ReplacePrompt prompt;
    prompt.name = m_destinationName;
    prompt.incoming.dialect = m_sourceSession ? &m_sourceSession->m_dialect : nullptr;
    prompt.incoming.path = m_sourcePath;
    prompt.incoming.size = m_sourceSize;
    prompt.incoming.time = m_sourceTime;
    prompt.existing.dialect = m_destinationSession ? &m_destinationSession->m_dialect : nullptr;
    prompt.existing.path = m_destinationPath;
    prompt.existing.size = m_targetSize;
    prompt.existing.time = m_targetTime;
    CPtrArray *first = m_lists[0].items;
    prompt.allowToAll = !((!first || first->GetSize() < 2) && m_listIndex == 0);
    prompt.buttonSet = m_resumable ? REPLACE_BUTTONS_WITH_RESUME : REPLACE_BUTTONS_PLAIN;
    std::weak_ptr<int> alive = m_life;
    ++m_openPrompts;
    ++m_transferPrompts;
    ConnectionPrompts *prompts = GetConnectionPrompts();
    int answer = prompts ? prompts->AskFileReplace(prompt) : IDCANCEL;
    if (alive.expired())
        return;
    --m_openPrompts;
    CheckFinish();
    --m_transferPrompts;
    if (m_connectionLost)
        return;   // the lost connection ends the operation, as failed
    if (answer == IDOK && prompt.choice == REPLACE_CHOICE_REPLACE) {
        if (prompt.toAll)
            m_overwriteAction = 1;
        if (m_observer)
            m_observer->SetItemPaths(nullptr, prompt.existing.path);
        PostStep(WM_START_FILE, 0);
    } else if (answer == IDOK && prompt.choice == REPLACE_CHOICE_RESUME) {
        if (prompt.toAll)
            m_overwriteAction = 4;
        PostStep(WM_START_FILE, LPARAM(m_targetSize));
    } else if (answer == IDOK && prompt.choice == REPLACE_CHOICE_SKIP) {
        if (prompt.toAll)
            m_overwriteAction = 2;
        SkipFile(IDS_S2S_SKIP_USER);
    } else {
        m_result = RESULT_CANCELLED;
        RequestFinish();
    }
}

void ServerTransferOperation::AskUnverifiedReplace()
{
    BOOL toAll = FALSE;
    std::weak_ptr<int> alive = m_life;
    ++m_openPrompts;
    ++m_transferPrompts;
    ConnectionPrompts *prompts = GetConnectionPrompts();
    int answer = prompts ? prompts->AskUnverifiedReplace(m_destinationName, toAll) : IDCANCEL;
    if (alive.expired())
        return;
    --m_openPrompts;
    CheckFinish();
    --m_transferPrompts;
    if (m_connectionLost)
        return;   // the lost connection ends the operation, as failed
    if (answer == IDYES) {
        if (toAll)
            m_overwriteAction = 1;
        PostStep(WM_START_FILE, 0);
    } else if (answer == IDNO) {
        if (toAll)
            m_overwriteAction = 2;
        SkipFile(IDS_S2S_SKIP_USER_UNVERIFIED);
    } else {
        m_result = RESULT_CANCELLED;
        RequestFinish();
    }
}

void ServerTransferOperation::SkipFile(UINT logId)
{
    PostStep(WM_NEXT_ITEM);
    LogFormat(SIDE_DESTINATION, logId);
    if (m_totalFiles > 0)
        --m_totalFiles;
    ++m_filesSkipped;
    m_totalBytes = m_totalBytes > m_sourceSize ? m_totalBytes - m_sourceSize : 0;
    if (m_observer)
        m_observer->UpdateProgress(TRUE);
}

// --- directories ---

void ServerTransferOperation::OnEnterDirectory(LPARAM exists)
{
    if (m_cancelling || IsFinished() || m_finishPending)
        return;
    ItemList list;
    list.items = new (std::nothrow) CPtrArray;
    if (!list.items) {
        Fail(IDS_S2S_DIRECTORY_INDEX);
        return;
    }
    list.owned = TRUE;
    list.components = m_lists[size_t(m_listIndex)].components;
    list.components.push_back(m_destinationName);
    list.directory = m_item;
    list.sourcePath = m_sourcePath;
    m_lists.push_back(list);
    m_fillIndex = int(m_lists.size()) - 1;
    SetStatus(IDS_S2S_RETRIEVING_DIRECTORY);
    if (m_observer)
        m_observer->UpdateProgress(FALSE);
    if (exists) {
        OnDirectoryMade(FTP_OK);
        return;
    }
    SetStatus(IDS_S2S_CREATING_DIRECTORY);
    FtpResult started = m_destination->MakeDirectory(m_destinationName);
    if (started != FTP_PENDING)
        OnDirectoryMade(started);
}

void ServerTransferOperation::OnDirectoryMade(FtpResult result)
{
    if (result == FTP_PENDING || m_cancelling)
        return;
    if (result == FTP_OK) {
        SetStatus(IDS_S2S_READING_DIRECTORY);
        m_activity = 1;
        FtpResult started = m_source->List(ListOptions(SIDE_SOURCE), nullptr);
        if (started != FTP_PENDING)
            OnListingStarted(started == FTP_OK ? FTP_E_FAILED : started);
        return;
    }
    if (result == FTP_E_REPLY_550 || result == 183) {
        // Refused: only this directory is dropped.
        MessageBox(LoadText(IDS_S2S_MKD_DENIED), MB_ICONEXCLAMATION);
        PostStep(WM_NEXT_ITEM);
        return;
    }
    Fail(IDS_S2S_MKD_FAILED);
}

void ServerTransferOperation::OnListingStarted(FtpResult result)
{
    if (result == FTP_OK || result == FTP_PENDING || result == FTP_E_REPLY_550 || m_cancelling)
        return;
    EndListing();
    m_activity = 0;
    MessageBox(LoadText(IDS_S2S_OPEN_DIRECTORY_FAILED), MB_ICONEXCLAMATION);
    PostStep(WM_NEXT_ITEM);
}

void ServerTransferOperation::OnListingData(FtpResult result)
{
    if (m_cancelling) {
        SendAbort(SIDE_SOURCE);
        return;
    }
    if (result != FTP_OK && result != FTP_PENDING) {
        EndListing();
        Fail(IDS_S2S_READ_DIRECTORY);
        return;
    }
    DrainListing();
}

BOOL ServerTransferOperation::DrainListing()
{
    if (m_fillIndex < 0 || m_fillIndex >= int(m_lists.size()) || !m_lists[size_t(m_fillIndex)].items) {
        Fail(IDS_S2S_DIRECTORY_INDEX);
        return FALSE;
    }
    ItemList &list = m_lists[size_t(m_fillIndex)];
    for (;;) {
        FileObject entry;
        FtpResult result = m_source->NextEntry(&entry);
        if (result == FTP_E_LISTING_LINE)
            continue;   // lines that are no entry (totals, notes)
        if (result == FTP_PENDING || result == FTP_E_END_OF_LISTING)
            break;
        if (result != FTP_OK) {
            Fail(IDS_S2S_ENTRY_ERROR);
            return FALSE;
        }
        FileObject *copy = new (std::nothrow) FileObject(entry);
        if (!copy) {
            Fail(IDS_S2S_ENTRY_ERROR);
            return FALSE;
        }
        copy->SetPath(list.sourcePath);
        list.items->Add(copy);
        if (!copy->IsDirectory() && !IsUnresolvedLink(*copy)) {
            ++m_totalFiles;
            m_totalBytes += copy->GetSize();
            if (m_observer)
                m_observer->UpdateProgress(TRUE);
        }
    }
    CString text;
    text.Format(IDS_S2S_ENTRIES_RETRIEVED, unsigned(list.items->GetSize()));
    SetStatusText(text);
    return TRUE;
}

void ServerTransferOperation::OnListingDone(FtpResult result)
{
    if (m_cancelling)
        return;
    if ((result == FTP_OK || result == FTP_E_REPLY_550) && !DrainListing())
        return;
    EndListing();
    m_activity = 0;
    if (result == FTP_OK || result == FTP_E_REPLY_550) {
        SetStatus(IDS_S2S_LISTING_COMPLETED);
        PostStep(WM_NEXT_ITEM);
        return;
    }
    Fail(IDS_S2S_CLOSE_DIRECTORY);
}

void ServerTransferOperation::EndListing()
{
    m_item = nullptr;
    if (m_source)
        m_source->DiscardListing();
}

// --- one file ---

void ServerTransferOperation::OnStartFile(LPARAM restartOffset)
{
    if (m_cancelling || IsFinished() || m_finishPending)
        return;
    int type = m_itemType;
    if (type != 1 && type != 2) {
        if (m_typeRemembered) {
            type = m_rememberedType;
        } else {
            if (WaitForDragToEnd(PROMPT_TRANSFER_TYPE, restartOffset))
                return;
            TransferTypePrompt prompt;
            prompt.fileName = m_sourceName;
            prompt.transferType = 2;
            std::weak_ptr<int> alive = m_life;
            ++m_openPrompts;
            ++m_transferPrompts;
            ConnectionPrompts *prompts = GetConnectionPrompts();
            int answer = prompts ? prompts->AskTransferType(prompt) : IDCANCEL;
            if (alive.expired())
                return;
            --m_openPrompts;
            CheckFinish();
            --m_transferPrompts;
            if (m_connectionLost)
                return;   // the lost connection ends the operation, as failed
            if (answer != IDOK) {
                m_result = RESULT_CANCELLED;
                RequestFinish();
                return;
            }
            type = prompt.transferType == 1 ? 1 : 2;
            if (prompt.useForAll) {
                m_typeRemembered = TRUE;
                m_rememberedType = type;
            }
        }
    }
    m_itemType = type;
    LogFormat(SIDE_SOURCE, IDS_S2S_OPENING_FILE, static_cast<LPCSTR>(m_sourceName), static_cast<LPCSTR>(m_destinationName));
    LogFormat(SIDE_DESTINATION, IDS_S2S_OPENING_FILE, static_cast<LPCSTR>(m_sourceName), static_cast<LPCSTR>(m_destinationName));
    SetStatus(IDS_S2S_TRANSFERRING);
    if (m_observer)
        m_observer->SetTransferType(type);
    m_restartOffset = ULONGLONG(restartOffset);
    m_fileSize = m_sourceSize;
    m_fileMoved = 0;
    m_fileBytesDone = m_restartOffset;
    m_resumedBytes += m_restartOffset;
    m_bytesDone = m_bytesMoved + m_resumedBytes;
    if (m_observer)
        m_observer->UpdateProgress(TRUE);
    m_flags = type == 1 ? 0x10 : 0x20;
    m_restartText.Empty();
    if (m_restartOffset)
        m_restartText.Format("%llu", m_restartOffset);
    m_sourceState = m_destinationState = SIDE_CLOSED;
    m_abandoning = m_deletingAbandoned = m_listenAddressKnown = m_destinationAccepted = m_retryAfterEnd = FALSE;
    m_abandonAbort = m_abortWhenOpen = m_deferredFailure = m_deferredOpenFailure = m_silentAbort = m_endAfterFailure = 0;
    m_pending.clear();
    m_pendingOffset = 0;
    m_relayDrained = FALSE;
    m_mode = m_fileMode;
    FtpResult started;
    switch (m_mode) {
    case MODE_DESTINATION_LISTENS:
        started = m_destination->ServerToServerSetup(m_flags, nullptr);
        if (started != FTP_PENDING)
            OnServerToServerReady(SIDE_DESTINATION, started == FTP_OK ? FTP_E_FAILED : started, nullptr);
        break;
    case MODE_SOURCE_LISTENS:
        started = m_source->ServerToServerSetup(m_flags, nullptr);
        if (started != FTP_PENDING)
            OnServerToServerReady(SIDE_SOURCE, started == FTP_OK ? FTP_E_FAILED : started, nullptr);
        break;
    default:
        OpenForRelay();
        break;
    }
}

LPCSTR ServerTransferOperation::RestartText() const
{
    return m_restartText.IsEmpty() ? nullptr : static_cast<LPCSTR>(m_restartText);
}

void ServerTransferOperation::OnServerToServerReady(int side, FtpResult result, const SOCKADDR_IN *address)
{
    if (result == FTP_PENDING || m_cancelling)
        return;
    int listening = m_mode == MODE_DESTINATION_LISTENS ? SIDE_DESTINATION : SIDE_SOURCE;
    if (m_mode == MODE_RELAY)
        return;
    if (result == FTP_OK && address && side == listening) {
        // The listening side's address goes to the other side, which connects to it.
        m_listenAddress = *address;
        m_listenAddressKnown = TRUE;
        int other = listening == SIDE_DESTINATION ? SIDE_SOURCE : SIDE_DESTINATION;
        FtpResult started = Connection(other)->ServerToServerSetup(m_flags, address);
        if (started != FTP_PENDING)
            OnServerToServerReady(other, started == FTP_OK ? FTP_E_FAILED : started, nullptr);
        return;
    }
    if (result == FTP_OK && side != listening) {
        OpenBothDirect();
        return;
    }
    // Refused: the next mode, without asking anyone.
    if (m_mode == MODE_DESTINATION_LISTENS) {
        m_mode = MODE_SOURCE_LISTENS;
        FtpResult started = m_source->ServerToServerSetup(m_flags, nullptr);
        if (started != FTP_PENDING)
            OnServerToServerReady(SIDE_SOURCE, started == FTP_OK ? FTP_E_FAILED : started, nullptr);
        return;
    }
    m_mode = MODE_RELAY;
    OpenForRelay();
}

/*
 * OpenBothDirect: STOR at the destination, then RETR at the source, whichever side listens. A
 * destination told to connect to a listening source may do so as soon as it has PORT; a source
 * that had RETR first would then send the file before the destination takes it (and it was lost).
 */
void ServerTransferOperation::OpenBothDirect()
{
    m_flags |= TRANSFER_SERVER_TO_SERVER;
    m_activity = 4;
    m_sourceState = m_destinationState = SIDE_OPENING;
    for (int side : {int(SIDE_DESTINATION), int(SIDE_SOURCE)}) {
        FtpResult started = side == SIDE_DESTINATION
                                ? m_destination->OpenTransfer(m_flags | TRANSFER_UPLOAD, m_destinationName, RestartText())
                                : m_source->OpenTransfer(m_flags | 1, m_sourceName, RestartText());
        if (started != FTP_PENDING)
            OnTransferStarted(side, started == FTP_OK ? FTP_E_FAILED : started);
        if (!m_destination || !m_source || m_cancelling)
            return;
    }
}

void ServerTransferOperation::OpenForRelay()
{
    m_activity = 3;
    m_destinationState = SIDE_OPENING;
    FtpResult started = m_destination->OpenTransfer((m_flags & 0x30) | TRANSFER_UPLOAD, m_destinationName, RestartText());
    if (started != FTP_PENDING)
        OnTransferStarted(SIDE_DESTINATION, started == FTP_OK ? FTP_E_FAILED : started);
}

void ServerTransferOperation::OpenSource()
{
    m_activity = 4;
    m_sourceState = SIDE_OPENING;
    FtpResult started = m_source->OpenTransfer((m_flags & 0x30) | 1, m_sourceName, RestartText());
    if (started != FTP_PENDING)
        OnTransferStarted(SIDE_SOURCE, started == FTP_OK ? FTP_E_FAILED : started);
}


void ServerTransferOperation::OnTransferStarted(int side, FtpResult result)
{
    if (result == FTP_PENDING || m_cancelling)
        return;
    if (side == SIDE_DESTINATION && result == FTP_OK)
        m_destinationAccepted = TRUE;
    if (m_silentAbort == side) {
        // Its late answer, whatever it says: the abort's reply closes it.
        if (result == FTP_OK && SideState(side) == SIDE_OPENING)
            SideState(side) = SIDE_OPEN;
        return;
    }
    if (m_deferredOpenFailure && m_deferredOpenFailure != side) {
        if (result != FTP_OK && RefusedTheFile(Connection(side), result)) {
            // This side's refusal is the cause, and the one box: the file is refused (below).
            m_deferredOpenFailure = 0;
            m_abandoning = m_retryAfterEnd = FALSE;
            m_abortWhenOpen = 0;
        } else {
            std::weak_ptr<int> alive = m_life;
            ShowDeferredOpenFailure();
            if (alive.expired() || m_cancelling)
                return;
            if (SideState(side) != SIDE_OPENING) {
                // This side's end came while the box was open; what waited for the box goes on.
                if (!m_abandoning)
                    AfterOpenFailure();
                return;
            }
        }
    }
    if (m_abandoning) {
        // The other side refused the file: this side's opening only ends it sooner, or lets the
        // abort that waited for it go out.
        if (result != FTP_OK) {
            SideState(side) = SIDE_CLOSED;
            AbandonedFileEnded();
            return;
        }
        if (SideState(side) == SIDE_OPENING)
            SideState(side) = SIDE_OPEN;
        if (m_abortWhenOpen == side) {
            m_abortWhenOpen = 0;
            EndAbandonedSide(side);
        }
        return;
    }
    if (m_deferredFailure && m_deferredFailure != side) {
        int failed = m_deferredFailure;
        m_deferredFailure = 0;
        if (result == FTP_OK || !RefusedTheFile(Connection(side), result)) {
            // This side took the file: the other side's failure stands.
            if (result == FTP_OK && SideState(side) == SIDE_OPENING)
                SideState(side) = SIDE_OPEN;
            if (result != FTP_OK)
                SideState(side) = SIDE_CLOSED;
            ReportTransferFailure(failed);
            return;
        }
    }
    if (result == FTP_OK) {
        // Data (or its end) may have been seen before the opening reply: that state stays.
        if (SideState(side) == SIDE_OPENING || SideState(side) == SIDE_CLOSED)
            SideState(side) = SIDE_OPEN;
        if (m_finishPending) {
            // Opened after the operation was told to end: closed again at once.
            if (FTPConnection *connection = Connection(side))
                connection->EndTransfer();
            return;
        }
        if (side == SIDE_DESTINATION && m_mode == MODE_RELAY) {
            OpenSource();
            return;
        }
        if (WasOpened(m_sourceState) && WasOpened(m_destinationState)) {
            if (m_observer)
                m_observer->ShowFileStatistics(m_mode == MODE_RELAY);
            m_fileStart = GetTickCount64();
            m_transferring = TRUE;
            ++m_filesDone;
            if (m_observer)
                m_observer->UpdateProgress(TRUE);
            // The source may have data waiting already: its notice can come before its reply.
            if (m_mode == MODE_RELAY)
                RelayLoop();
        }
        return;
    }
    SideState(side) = SIDE_CLOSED;
    if (FTPConnection *connection = Connection(side))
        connection->EndTransfer();
    int other = side == SIDE_SOURCE ? m_destinationState : m_sourceState;
    // A refusal of the file itself (not of its data connection): the other side, which may wait
    // for ever for a peer that will not come, is ended, and so is the file, which counts as
    // refused (with its box even when the other side is done already: a relay would be refused
    // the same, and nothing else would say the file is missing).
    bool abandon = RefusedTheFile(Connection(side), result);
    // A direct transfer whose side failed for want of its data connection: the other side's
    // peer is gone too. A side that connects out (not the listening one, whose server gives up
    // waiting on its own) is ended the same way, and once both are closed the file goes on as
    // after any failed opening (through the client).
    int otherSide = side == SIDE_SOURCE ? SIDE_DESTINATION : SIDE_SOURCE;
    int listening = m_mode == MODE_DESTINATION_LISTENS ? SIDE_DESTINATION
                    : m_mode == MODE_SOURCE_LISTENS    ? SIDE_SOURCE
                                                       : 0;
    bool endOther = !abandon && m_mode != MODE_RELAY && !IsSideClosed(other) && otherSide != listening;
    if (!abandon && m_mode != MODE_RELAY && other == SIDE_OPENING) {
        // The other server has not answered its command yet. When it refuses the file, that
        // refusal is the cause (this side's data connection went with it) and the one box;
        // otherwise this side's failure is shown once it answers or has been ended.
        m_deferredOpenFailure = side;
        m_deferredOpenResult = result;
        m_transferring = FALSE;
        SetStatus(otherSide == SIDE_SOURCE ? IDS_S2S_WAIT_SOURCE_CLOSE : IDS_S2S_WAIT_DESTINATION_CLOSE);
        if (endOther) {
            m_abandoning = m_retryAfterEnd = TRUE;
            EndAbandonedSide(otherSide);
        }
        return;
    }
    if (abandon || endOther) {
        // Set before the box: the other side's replies that come while it is open end the file.
        m_abandoning = TRUE;
        m_retryAfterEnd = endOther;
        m_transferring = FALSE;
        if (abandon)
            ++m_itemsRefused;
    }
    if (!IsSideClosed(other) || abandon) {
        std::weak_ptr<int> alive = m_life;
        ShowOpenFailure(side, result);
        if (alive.expired())
            return;
    }
    if (abandon) {
        if (!m_cancelling)
            AbandonFile(side);
        return;
    }
    if (endOther && m_abandoning && !m_cancelling) {
        SetStatus(otherSide == SIDE_SOURCE ? IDS_S2S_WAIT_SOURCE_CLOSE : IDS_S2S_WAIT_DESTINATION_CLOSE);
        if (IsSideClosed(SideState(otherSide)))
            AbandonedFileEnded();
        else
            EndAbandonedSide(otherSide);
        return;
    }
    AfterOpenFailure();
}

// The box of a side's failed opening, with the server's reply when there is one.
void ServerTransferOperation::ShowOpenFailure(int side, FtpResult result)
{
    CString text = ReplyText(side, IDS_S2S_OPEN_FAILED_REPLY,
                             result == FTP_E_REPLY_550 ? IDS_S2S_OPEN_DENIED : IDS_S2S_OPEN_FAILED);
    SetStatus(IDS_S2S_OPEN_FAILED_STATUS);
    MessageBox(text, MB_ICONEXCLAMATION);
}

// A box's text: the format given the side's last reply, or the text for none.
CString ServerTransferOperation::ReplyText(int side, UINT withReply, UINT withoutReply)
{
    CString reply, text;
    if (FTPConnection *connection = Connection(side))
        connection->GetLastReplyText(reply);
    if (!reply.IsEmpty())
        text.Format(withReply, static_cast<LPCSTR>(reply));
    else
        text = LoadText(withoutReply);
    return text;
}

void ServerTransferOperation::ShowDeferredOpenFailure()
{
    int side = m_deferredOpenFailure;
    m_deferredOpenFailure = 0;
    if (side)
        ShowOpenFailure(side, m_deferredOpenResult);
}

void ServerTransferOperation::AbandonFile(int refusingSide)
{
    LogFormat(refusingSide, IDS_S2S_FILE_ABANDONED, static_cast<LPCSTR>(m_sourceName));
    int other = refusingSide == SIDE_SOURCE ? SIDE_DESTINATION : SIDE_SOURCE;
    if (!m_abandoning) {
        // Ended, and its file deleted, while the box was open.
        if (!m_finishPending && m_openPrompts == 0)
            PostStep(WM_NEXT_ITEM);
        return;
    }
    if (!IsSideClosed(SideState(other)))
        EndAbandonedSide(other);
    else
        AbandonedFileEnded();
}

/*
 * EndAbandonedSide: a listening side that has no data yet waits for the other
 * server's data connection, and servers read no command meanwhile (an ABOR would be answered
 * only when they give up, a minute or more later): the client connects to its data address and
 * closes at once, which ends its file empty. Any other side gets ABOR, but only once its transfer
 * has begun (its preliminary reply): servers take no notice of an abort that comes before.
 */
void ServerTransferOperation::EndAbandonedSide(int side)
{
    int listening = m_mode == MODE_DESTINATION_LISTENS ? SIDE_DESTINATION
                    : m_mode == MODE_SOURCE_LISTENS    ? SIDE_SOURCE
                                                       : 0;
    if (side == listening && (SideState(side) == SIDE_OPENING || SideState(side) == SIDE_OPEN) && m_listenAddressKnown) {
        SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        if (s != INVALID_SOCKET) {
            u_long nonBlocking = 1;
            ioctlsocket(s, FIONBIO, &nonBlocking);
            if (connect(s, reinterpret_cast<const sockaddr *>(&m_listenAddress), sizeof m_listenAddress) == 0 ||
                WSAGetLastError() == WSAEWOULDBLOCK) {
                fd_set writable;
                FD_ZERO(&writable);
                FD_SET(s, &writable);
                timeval limit = {5, 0};
                select(0, nullptr, &writable, nullptr, &limit);
            }
            closesocket(s);
            return;
        }
    }
    if (SideState(side) == SIDE_OPENING) {
        m_abortWhenOpen = side;   // OnTransferStarted, or CheckOpeningWait
        m_abortWhenOpenSince = GetTickCount64();
        return;
    }
    AbortEndedSide(side, AbandonAbortSeconds);
}

void ServerTransferOperation::AbortEndedSide(int side, int seconds)
{
    // A server that never answers the abort loses its connection when the time is up.
    FTPConnection *connection = Connection(side);
    if (connection && connection->Abort(seconds) == FTP_PENDING) {
        m_abandonAbort = side;
        return;
    }
    SideState(side) = SIDE_CLOSED;
    AbandonedFileEnded();
}

/*
 * AbandonedFileEnded: once both sides are closed, the file a destination that accepted STOR made
 * for nothing is deleted (a target that existed before is left as the server left it), then the
 * next item.
 */
void ServerTransferOperation::AbandonedFileEnded()
{
    if (!m_abandoning || m_deletingAbandoned || !IsSideClosed(m_sourceState) || !IsSideClosed(m_destinationState))
        return;
    if (m_retryAfterEnd) {
        // Not refused: on through the client while both connections stand, else the run fails.
        m_abandoning = m_retryAfterEnd = FALSE;
        m_abandonAbort = m_abortWhenOpen = m_deferredFailure = 0;
        std::weak_ptr<int> alive = m_life;
        ShowDeferredOpenFailure();
        if (alive.expired() || m_cancelling)
            return;
        AfterOpenFailure();
        return;
    }
    m_activity = 0;
    if (m_destinationAccepted && !m_targetExists && m_destination && m_destination->IsConnected()) {
        m_deletingAbandoned = TRUE;
        if (m_destination->Delete(m_destinationName) == FTP_PENDING)
            return;
        m_deletingAbandoned = FALSE;
    }
    OnAbandonedFileDeleted();
}

void ServerTransferOperation::OnAbandonedFileDeleted()
{
    m_deletingAbandoned = FALSE;
    m_abandoning = FALSE;
    // With the refusal's box still open, its close takes the next item (AbandonFile).
    if (m_finishPending || m_cancelling || m_openPrompts > 0)
        return;
    PostStep(WM_NEXT_ITEM);
}

void ServerTransferOperation::AfterOpenFailure()
{
    if (m_openPrompts > 0)
        return;
    if (!IsSideClosed(m_sourceState)) {
        SetStatus(IDS_S2S_WAIT_SOURCE_CLOSE);
        return;
    }
    if (!IsSideClosed(m_destinationState)) {
        SetStatus(IDS_S2S_WAIT_DESTINATION_CLOSE);
        return;
    }
    if (!IsUsable(m_source) || !IsUsable(m_destination)) {
        MessageBox(LoadText(IDS_S2S_CONNECTION_CLOSED_TERMINATING), MB_ICONEXCLAMATION);
        m_result = RESULT_FAILED;
        RequestFinish();
        return;
    }
    if (m_mode != MODE_RELAY) {
        // A direct transfer the servers would not open: through the client instead.
        m_mode = MODE_RELAY;
        m_flags &= ~TRANSFER_SERVER_TO_SERVER;
        OpenForRelay();
        return;
    }
    m_activity = 0;
    PostStep(WM_NEXT_ITEM);
}

/*
 * RelayLoop: moves blocks from the source to the destination until the source has nothing more
 * for now, the destination takes no more, or the data ends. The engine's receive buffer is
 * reused by its next read, so a block the destination did not take whole is copied and written
 * before anything else is read.
 */
void ServerTransferOperation::RelayLoop()
{
    if (m_relayDrained)
        return;
    while (!m_cancelling && m_source && m_destination) {
        const unsigned char *block = nullptr;
        int length = 0;
        bool fromPending = m_pendingOffset < m_pending.size();
        if (fromPending) {
            block = m_pending.data() + m_pendingOffset;
            length = int(m_pending.size() - m_pendingOffset);
        } else {
            FtpResult read = m_source->ReadData(&block, &length);
            if (read == FTP_PEER_SHUTDOWN || read == FTP_E_NO_DATA_CONNECTION) {
                bool closeReported = m_sourceState == SIDE_FINISHED || m_sourceState == SIDE_DATA_CLOSED ||
                                     read == FTP_E_NO_DATA_CONNECTION;
                SetStatus(IDS_S2S_FILE_COMPLETED);
                if (closeReported) {
                    EndTransfers();
                    return;
                }
                // The end was read before the source's data close was reported. Closing the
                // source now would drop that report, and with it the source's completion when
                // its final reply has already come: the destination ends, the source waits for
                // its close.
                m_sourceState = SIDE_WAITING;
                m_relayDrained = TRUE;
                if (m_destination)
                    m_destination->EndTransfer();
                return;
            }
            if (read == FTP_PENDING || (read == FTP_OK && length <= 0)) {
                if (m_sourceState != SIDE_FINISHED && m_sourceState != SIDE_DATA_CLOSED)
                    m_sourceState = SIDE_WAITING;
                return;
            }
            if (read != FTP_OK) {
                MessageBox(LoadText(IDS_S2S_READ_ERROR), MB_ICONSTOP);
                SetStatus(IDS_S2S_READ_FAILED);
                EndTransfers();
                m_result = RESULT_FAILED;
                RequestFinish();
                return;
            }
        }
        int written = 0;
        FtpResult write = m_destination->WriteData(block, length, &written);
        if (write != FTP_OK && write != FTP_PENDING) {
            m_destinationState = SIDE_CLOSED;
            SetStatus(IDS_S2S_WRITE_ERROR_CANCEL);
            Cancel();
            return;
        }
        if (write == FTP_PENDING || written < 0)
            written = 0;
        if (fromPending) {
            m_pendingOffset += size_t(written);
            if (m_pendingOffset >= m_pending.size()) {
                m_pending.clear();
                m_pendingOffset = 0;
            }
        } else if (written < length) {
            m_pending.assign(block + written, block + length);
            m_pendingOffset = 0;
            ++m_heldBlocks;
        }
        m_fileMoved += ULONGLONG(written);
        m_bytesMoved += ULONGLONG(written);
        m_fileBytesDone = m_restartOffset + m_fileMoved;
        m_bytesDone = m_bytesMoved + m_resumedBytes;
        if (m_observer)
            m_observer->UpdateProgress(TRUE);
        if (write == FTP_PENDING || written == 0) {
            m_destinationState = SIDE_WAITING;
            return;
        }
        m_destinationState = SIDE_READY;
    }
}

void ServerTransferOperation::EndTransfers()
{
    if (m_source)
        m_source->EndTransfer();
    if (m_destination)
        m_destination->EndTransfer();
}

void ServerTransferOperation::OnTransferDone(int side, FtpResult result)
{
    if (result == FTP_PENDING)
        return;
    if (m_abandoning && !m_cancelling) {
        // The end of the side left open after the other's refusal, whatever it says: its final
        // reply (the close of its data connection comes first), or, when it was aborted, the
        // abort's reply after it (no other command can go out before that).
        if (result == FTP_E_DATA_CLOSED || m_abandonAbort == side) {
            SideState(side) = SIDE_DATA_CLOSED;
            return;
        }
        SideState(side) = SIDE_FINISHED;
        AbandonedFileEnded();
        return;
    }
    if (m_silentAbort == side && !m_cancelling) {
        // Its transfer's end; the abort's reply follows it.
        SideState(side) = SIDE_DATA_CLOSED;
        return;
    }
    if (m_cancelling) {
        SideState(side) = SIDE_FINISHED;
        if (side == SIDE_SOURCE) {
            if (m_source)
                m_source->EndTransfer();
        } else if (m_mode != MODE_RELAY) {
            if (m_destination)
                m_destination->EndTransfer();
        } else {
            m_sideClosed[SIDE_DESTINATION] = TRUE;
        }
        return;
    }
    if (result == FTP_OK) {
        SideState(side) = SIDE_FINISHED;
        if (IsSideClosed(m_sourceState) && IsSideClosed(m_destinationState))
            FileEnded();
        return;
    }
    if (result == FTP_E_DATA_CLOSED) {
        SideState(side) = SIDE_DATA_CLOSED;
        if (m_mode == MODE_RELAY) {
            // What the source still holds is read to its end; a source read to its end already
            // is closed now that its close is reported.
            if (side == SIDE_SOURCE && m_relayDrained) {
                if (m_source)
                    m_source->EndTransfer();
            } else if (side == SIDE_SOURCE && (m_destinationState == SIDE_READY || m_destinationState == SIDE_OPEN)) {
                RelayLoop();
            }
        } else if (FTPConnection *connection = Connection(side)) {
            connection->EndTransfer();
        }
        return;
    }
    SideState(side) = SIDE_FINISHED;
    if (m_mode != MODE_RELAY)
        if (FTPConnection *connection = Connection(side))
            connection->EndTransfer();
    int other = side == SIDE_SOURCE ? m_destinationState : m_sourceState;
    if (m_mode != MODE_RELAY && other == SIDE_OPENING) {
        // The other server has not answered its command yet: one that refuses the file may have
        // taken and dropped the data connection first, and its refusal is the cause to report.
        // One that stays silent is aborted as it stands (CheckOpeningWait).
        m_deferredFailure = side;
        m_deferredFailureSince = GetTickCount64();
        return;
    }
    ReportTransferFailure(side);
}

void ServerTransferOperation::ReportTransferFailure(int side)
{
    // Between two servers the other side may wait for a data connection that will not come now:
    // one that has not ended on its own in time is aborted (CheckOpeningWait).
    int other = side == SIDE_SOURCE ? SIDE_DESTINATION : SIDE_SOURCE;
    if (m_mode != MODE_RELAY && !m_silentAbort && !IsSideClosed(SideState(other))) {
        m_endAfterFailure = other;
        m_endAfterFailureSince = GetTickCount64();
    }
    SetStatus(IDS_S2S_CLOSE_FAILED);
    CString text = ReplyText(side, IDS_S2S_TERMINATED_ABNORMALLY, IDS_S2S_TERMINATED_UNKNOWN);
    std::weak_ptr<int> alive = m_life;
    MessageBox(text, MB_ICONEXCLAMATION);
    if (alive.expired())
        return;
    // The file is incomplete at the destination: the operation fails, whichever side closes
    // last (the other side is ended, and the end waits for it).
    m_result = RESULT_FAILED;
    RequestFinish();
}

void ServerTransferOperation::FileEnded()
{
    if (m_mode != MODE_RELAY) {
        // The servers moved the bytes: the whole file counts as moved.
        ULONGLONG rest = m_fileSize > m_restartOffset ? m_fileSize - m_restartOffset : 0;
        m_fileMoved = rest;
        m_bytesMoved += rest;
        m_fileBytesDone = m_fileSize;
        m_bytesDone = m_bytesMoved + m_resumedBytes;
    }
    SetStatus(IDS_S2S_FILES_CLOSED);
    m_activity = 0;
    ULONGLONG elapsed = m_transferring ? GetTickCount64() - m_fileStart : 0;
    double seconds = double(elapsed) / 1000.0;
    double rate = seconds > 0.0 ? double(m_fileMoved) / seconds / 1024.0 : 0.0;
    for (int side : {int(SIDE_SOURCE), int(SIDE_DESTINATION)}) {
        if (m_fileMoved == m_fileSize)
            LogFormat(side, IDS_S2S_STATISTICS, static_cast<unsigned long>(m_fileMoved), seconds, rate);
        else
            LogFormat(side, IDS_S2S_STATISTICS_PARTIAL, static_cast<unsigned long>(m_fileMoved),
                      static_cast<unsigned long>(m_fileSize), seconds, rate);
    }
    m_accumulatedMs += elapsed;
    m_transferring = FALSE;
    if (m_observer)
        m_observer->UpdateProgress(TRUE);
    if (m_openPrompts == 0)
        PostStep(WM_NEXT_ITEM);
}

// --- connection closed, log lines ---

void ServerTransferOperation::OnConnectionClosed(int side, FtpResult result)
{
    SideState(side) = SIDE_CLOSED;
    if (m_cancelling) {
        m_sideClosed[side] = TRUE;
        return;
    }
    CString detail, text;
    if (result == 0) {
        if (FTPConnection *connection = Connection(side))
            connection->GetLastReplyText(detail);
        if (detail.IsEmpty())
            detail = LoadText(IDS_S2S_NO_INFORMATION);
    } else {
        detail = FormatResultCode(DWORD(result));
    }
    text.Format(IDS_S2S_CONNECTION_TERMINATED, int(result), static_cast<LPCSTR>(detail));
    std::weak_ptr<int> alive = m_life;
    MessageBox(text, MB_ICONEXCLAMATION);
    if (alive.expired())
        return;
    m_result = RESULT_FAILED;
    m_connectionLost = TRUE;
    // A transfer prompt on show asks about a file of the lost connection: it is ended with
    // Cancel, and its caller leaves the end to this close.
    if (m_transferPrompts > 0) {
        if (ConnectionPrompts *prompts = GetConnectionPrompts())
            prompts->CloseOpenPrompt();
    }
    RequestFinish();
}

void ServerTransferOperation::OnLogLine(int side, const LineEntry *line)
{
    GlobalConfiguration *global = AppGlobalConfiguration();
    if (!line || !line->text || !(global && int(global->m_enableTransferLog)))
        return;
    CString text(line->text, line->length < 0 ? int(std::strlen(line->text)) : line->length);
    Log(side, text, LINE_RECEIVED);
}

// --- cancel and the closing steps ---

void ServerTransferOperation::Cancel()
{
    if (m_cancelling || IsFinished())
        return;
    m_cancelling = TRUE;
    for (int side = 0; side < 3; ++side)
        m_abortSent[side] = m_sideClosed[side] = FALSE;
    SetStatus(IDS_S2S_TRANSFER_ABORTED);
    m_closeStep = 0;
    OnCloseStep();
    BeginClosing();
}

/*
 * SendAbort: ABOR on a side, once. A side with nothing to abort (no listing or transfer runs)
 * counts as closed at once: no abort reply would ever mark it.
 */
void ServerTransferOperation::SendAbort(int side)
{
    if (m_abortSent[side])
        return;
    m_abortSent[side] = TRUE;
    FTPConnection *connection = Connection(side);
    FtpResult result = connection ? connection->Abort(-1) : FTP_E_FAILED;
    if (result != FTP_PENDING)
        m_sideClosed[side] = TRUE;
}

void ServerTransferOperation::OnCloseStep()
{
    if (IsFinished())
        return;
    if (m_sideClosed[SIDE_SOURCE] && m_sideClosed[SIDE_DESTINATION] && IsSideClosed(m_sourceState) &&
        IsSideClosed(m_destinationState)) {
        m_result = RESULT_CANCELLED;
        RequestFinish();
        return;
    }
    ULONGLONG now = GetTickCount64();
    switch (m_closeStep) {
    case 0:
        m_stepStart = m_lastEvent ? m_lastEvent : now;
        m_stepLimitMs = 0;
        m_closeStep = 1;
        break;
    case 1:
        if (now - m_stepStart > m_stepLimitMs) {
            if (!m_abortSent[SIDE_SOURCE]) {
                if (!m_source) {
                    m_sourceState = SIDE_CLOSED;   // no connection: nothing of it is open
                    m_result = RESULT_CANCELLED;
                    RequestFinish();
                    return;
                }
                SendAbort(SIDE_SOURCE);
            }
            if (!m_abortSent[SIDE_DESTINATION]) {
                if (!m_destination) {
                    m_destinationState = SIDE_CLOSED;
                    m_result = RESULT_CANCELLED;
                    RequestFinish();
                    return;
                }
                SetStatus(IDS_S2S_GRACEFUL_FAILED);
                if (m_mode == MODE_RELAY) {
                    // The client writes the destination's data: closing it ends the file there.
                    m_abortSent[SIDE_DESTINATION] = TRUE;
                    if (IsSideClosed(m_destinationState) || m_activity < 3)
                        m_sideClosed[SIDE_DESTINATION] = TRUE;
                    m_destination->EndTransfer();
                } else {
                    SendAbort(SIDE_DESTINATION);
                }
            }
        }
        if ((m_abortSent[SIDE_SOURCE] && m_abortSent[SIDE_DESTINATION]) || now - m_stepStart > m_stepLimitMs) {
            m_stepStart = now;
            m_stepLimitMs = 2000;
            m_closeStep = 2;
        }
        break;
    case 2:
        if (now - m_stepStart >= m_stepLimitMs) {
            SetStatus(IDS_S2S_GRACEFUL_FAILED);
            if (!m_sideClosed[SIDE_SOURCE] && m_source) {
                if (m_mode == MODE_RELAY && (m_activity == 3 || m_activity == 4))
                    m_source->EndTransfer();
                else if (m_activity == 1)
                    EndListing();
            }
            m_stepStart = now;
            m_stepLimitMs = 1000;
            m_closeStep = 3;
        }
        break;
    case 3:
        if (now - m_stepStart >= m_stepLimitMs) {
            SetStatus(IDS_S2S_FORCEFUL_FAILED);
            for (int side : {int(SIDE_SOURCE), int(SIDE_DESTINATION)}) {
                FTPConnection *&connection = Connection(side);
                if (connection) {
                    connection->SetCallback(0, nullptr);
                    delete connection;
                    connection = nullptr;
                }
                SideState(side) = SIDE_CLOSED;
            }
            m_closeStep = 4;
            m_result = RESULT_CANCELLED;
            RequestFinish();
        }
        break;
    default:
        m_result = RESULT_CANCELLED;
        RequestFinish();
        break;
    }
}

void ServerTransferOperation::OnTimer(UINT_PTR id)
{
    std::weak_ptr<int> alive = m_life;
    TransferOperationBase::OnTimer(id);
    if (!alive.expired() && id == TIMER_PROGRESS)
        CheckOpeningWait();
}

/*
 * CheckOpeningWait: a side the operation waits for is aborted as it stands when it has not
 * answered or ended after OpeningAnswerMs (it may never do so, and nothing else would end the
 * wait); unanswered, the abort's time limit closes its connection. The waits: for a side's
 * opening, to abort it once open (a side to be ended after the other's refusal or data-connection
 * failure); for the answer that decides how the other side's failed end is reported (with no
 * answer that failure is reported as it stands); and, once it is reported, for the side's end.
 */
void ServerTransferOperation::CheckOpeningWait()
{
    if (m_cancelling || IsFinished())
        return;
    ULONGLONG now = GetTickCount64();
    if (m_deferredFailure && !m_abandoning && now - m_deferredFailureSince >= OpeningAnswerMs) {
        int failed = m_deferredFailure;
        int other = failed == SIDE_SOURCE ? SIDE_DESTINATION : SIDE_SOURCE;
        m_deferredFailure = 0;
        if (SideState(other) == SIDE_OPENING)
            AbortSilentSide(other);
        ReportTransferFailure(failed);
        return;
    }
    if (m_endAfterFailure && !m_silentAbort && now - m_endAfterFailureSince >= OpeningAnswerMs) {
        int side = m_endAfterFailure;
        m_endAfterFailure = 0;
        if (!IsSideClosed(SideState(side))) {
            AbortSilentSide(side);
            CheckFinish();
        }
        return;
    }
    if (!m_abortWhenOpen || !m_abandoning)
        return;
    if (now - m_abortWhenOpenSince < OpeningAnswerMs)
        return;
    int side = m_abortWhenOpen;
    m_abortWhenOpen = 0;
    if (SideState(side) != SIDE_OPENING)
        return;
    AbortEndedSide(side, SilentAbortSeconds);
}

void ServerTransferOperation::AbortSilentSide(int side)
{
    FTPConnection *connection = Connection(side);
    if (connection && connection->Abort(SilentAbortSeconds) == FTP_PENDING)
        m_silentAbort = side;
    else
        SideState(side) = SIDE_CLOSED;   // nothing of it runs any more
}

// --- finish ---

void ServerTransferOperation::Finish()
{
    for (FTPConnection *connection : {m_source, m_destination})
        if (connection)
            connection->SetCallback(0, nullptr);
    DropUnsettledConnection(m_source);
    DropUnsettledConnection(m_destination);
    TransferOperationRequest record = m_request;
    record.unused1 = 0;
    record.unused5 = 0;
    record.sourceSession = m_sourceSession;
    record.sourceConnection = m_source;
    record.sourceItems = m_lists.empty() ? nullptr : m_lists[0].items;
    record.destinationSession = m_destinationSession;
    record.destinationConnection = m_destination;
    record.destinationItems = m_destinationItems;
    record.rememberedType = m_typeRemembered ? m_rememberedType : -1;
    // The connections go back to the owner with the record: the operation holds them no more.
    m_source = m_destination = nullptr;
    ReportFinished(record);
}

/*
 * RequestFinish: the operation is to end. It ends (WM_FINISH) once both side states are closed
 * (bit 0x20: a finished side counts) and no box of the operation is open; until then no new
 * item, directory or file is started, and every event, closed box and closing step checks
 * again.
 */
void ServerTransferOperation::RequestFinish()
{
    m_finishPending = TRUE;
    // A side still open is told to end its transfer, so that its closing reply comes.
    if (!m_cancelling && (!IsSideClosed(m_sourceState) || !IsSideClosed(m_destinationState)))
        EndTransfers();
    CheckFinish();
}

void ServerTransferOperation::CheckFinish()
{
    if (!m_finishPending || m_openPrompts > 0 || IsFinished())
        return;
    if (!IsSideClosed(m_sourceState) || !IsSideClosed(m_destinationState))
        return;
    m_finishPending = FALSE;
    PostStep(WM_FINISH);
}

// --- reporting ---

void ServerTransferOperation::Fail(UINT textId, UINT icon)
{
    std::weak_ptr<int> alive = m_life;
    MessageBox(LoadText(textId), icon);
    if (alive.expired())
        return;
    m_result = RESULT_FAILED;
    RequestFinish();
}

int ServerTransferOperation::MessageBox(const CString &text, UINT type)
{
    ++m_openPrompts;
    std::weak_ptr<int> alive = m_life;
    int answer = AfxMessageBox(text, type);
    if (!alive.expired()) {
        --m_openPrompts;
        CheckFinish();
    }
    return answer;
}

void ServerTransferOperation::SetStatus(UINT id)
{
    SetStatusText(LoadText(id));
}

void ServerTransferOperation::SetStatusText(LPCSTR text)
{
    if (m_observer)
        m_observer->SetStatusText(text);
}

void ServerTransferOperation::Log(int side, LPCSTR text, int kind)
{
    if (!m_observer || !Session(side))
        return;
    CString line;
    line.Format(IDS_S2S_LOG_FORMAT, static_cast<unsigned>(reinterpret_cast<UINT_PTR>(m_observer)),
                int(std::strlen(text)), text);
    LineEntry entry;
    entry.text = line;
    entry.length = line.GetLength();
    entry.kind = kind;
    m_observer->LogLines(&entry, 1, side);
}

void ServerTransferOperation::LogFormat(int side, UINT id, ...)
{
    CString format = LoadText(id);
    va_list args;
    va_start(args, id);
    CString text;
    text.FormatV(format, args);
    va_end(args);
    Log(side, text, LINE_INFO);
}
