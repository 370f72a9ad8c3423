// ServerTransferOperation, one file (see server_transfer_operation.h and the steps in
// server_transfer_operation.cpp): the set-up of the transfer mode, opening both sides and what
// a refusal does, the relay of mode 3, and the end of the file with its statistics.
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
            int answer = IDCANCEL;
            if (!AskCounted([&](ConnectionPrompts &prompts) { return prompts.AskTransferType(prompt); }, &answer))
                return;   // gone, or the lost connection ends the operation as failed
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
        text = load_text(withoutReply);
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
        MessageBox(load_text(IDS_S2S_CONNECTION_CLOSED_TERMINATING), MB_ICONEXCLAMATION);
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
                MessageBox(load_text(IDS_S2S_READ_ERROR), MB_ICONSTOP);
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
