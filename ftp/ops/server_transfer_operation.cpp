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
//
// The source follows those steps: this file holds creation and start, the events, the
// connection closed, the cancel and closing steps, the finish and the reporting;
// server_transfer_items.cpp the items, what exists and the directories; server_transfer_data.cpp
// one file, from its set-up to its end. Helpers they share: server_transfer_support.h.
#include "server_transfer_operation.h"

#include "connection_prompts.h"
#include "connection_session.h"
#include "ftp_connection.h"
#include "ops_strings.h"
#include "server_transfer_support.h"

#include "config/mime_type_manager.h"
#include "framework/prompt_hook.h"
#include "ftp/data_wire.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

using namespace servertransfer;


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
            MessageBox(load_text(IDS_S2S_READ_ERROR), MB_ICONEXCLAMATION);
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
            MessageBox(load_text(IDS_S2S_WRITE_ERROR), MB_ICONEXCLAMATION);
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
        MessageBox(load_text(IDS_S2S_CONNECT_FAILED), MB_ICONEXCLAMATION);
        m_result = RESULT_FAILED;
        RequestFinish();
        break;
    }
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
            detail = load_text(IDS_S2S_NO_INFORMATION);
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
    MessageBox(load_text(textId), icon);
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
    SetStatusText(load_text(id));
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
    CString format = load_text(id);
    va_list args;
    va_start(args, id);
    CString text;
    text.FormatV(format, args);
    va_end(args);
    Log(side, text, LINE_INFO);
}
