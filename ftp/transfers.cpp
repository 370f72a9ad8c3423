// FTP engine: listings, file transfers, SIZE and the abort, sequenced around a data connection.
//
// A transfer runs:
//   [TYPE] -> PASV or PORT -> [REST] -> LIST, RETR or STOR -> 1xx -> data -> 2xx and data close
// The final reply and the close of the data connection may arrive in either order, and the
// transfer completes when the second of them is in:
//   reply first   the reply handler sees the data connection still open and waits; the close
//                 then gives OnTransferComplete(FTP_E_DATA_CLOSED) followed by
//                 OnTransferComplete(the reply's result);
//   close first   the close gives OnTransferComplete(FTP_E_DATA_CLOSED); the reply then gives
//                 OnTransferComplete(its result).
//   failure after 1xx  a final error reply closes the data connection at once (servers that
//                 keep it open would otherwise leave the transfer waiting for ever) and is
//                 reported as "close first".
// Listings complete the same way, with OnListingComplete (or OnListItemComplete for one item).
// A failure before the transfer starts is reported once through ReportDataFailure.
//
// Style fallback: a refused PASV is tried once as PORT (and the other way round); the switched
// style stays in use for later transfers until it fails too or the type is set again.
//
// Abort: Telnet interrupt, urgent data mark and ABOR, without touching the awaited reply. The
// transfer's own reply (426 or 2xx) then moves the engine to await the ABOR reply (state 15).
// The abort completes when both the ABOR reply and the data close are in; an optional timer
// ends an abort the server never answers by closing everything (FTP_E_ABORT_TIMEOUT).
#include "ftp.h"

#include "framework/dispatch_scope.h"

#include "data_wire.h"
#include "ftp_owner.h"
#include "notification_sink.h"
#include "protocol_socket.h"
#include "reply.h"
#include "telnet.h"

#include <climits>
#include <cstdio>
#include <cstring>

// True when the text would break out of its command line.
static bool holds_line_break(const char *text)
{
    return text && std::strpbrk(text, "\r\n") != nullptr;
}

// A restart offset: decimal digits only (null or empty means none).
static bool valid_restart_offset(const char *text)
{
    if (!text)
        return true;
    for (const char *p = text; *p; ++p)
        if (*p < '0' || *p > '9')
            return false;
    return std::strlen(text) <= 20;
}

// --- starting ---

FtpResult FTP::StartDataOperation(FtpDataOperation operation, int type)
{
    m_dataOperation = operation;
    m_transferReplyCode = -1;
    m_abortReplyCode = -1;
    m_abortRequested = FALSE;
    m_abortReplySeen = FALSE;
    m_transferStarted = FALSE;
    FtpResult result = m_currentType == type ? OpenDataConnection() : SetType(type);
    if (result != FTP_PENDING && result != FTP_OK) {
        // Nothing went out: nothing will be reported either.
        CloseDataConnection();
        m_dataOperation = DATA_NONE;
        return result;
    }
    // Through SOCKS an active data connection waits for the proxy before PORT goes out.
    return FTP_PENDING;
}

FtpResult FTP::StartListing(FtpDataOperation operation, int flags, LPCSTR path)
{
    if (m_replyPhase != PHASE_IDLE)
        return FTP_E_BUSY;
    if (holds_line_break(path))
        return FTP_E_INVALID_ARGUMENT;
    DiscardListing();
    m_listingPartial.Clear();
    m_listingComplete = FALSE;
    m_listOptions = FormatListOptions(flags);
    m_listLiteralPath = (flags & LIST_LITERAL_PATH) != 0;
    m_path = path ? path : "";
    m_restartOffset.clear();
    return StartDataOperation(operation, TYPE_ASCII);
}

FtpResult FTP::List(int flags, LPCSTR path)
{
    return StartListing(DATA_LIST, flags, path);
}

FtpResult FTP::ListItem(LPCSTR path, int flags)
{
    return StartListing(DATA_LIST_ITEM, flags, path);
}

FtpResult FTP::OpenTransfer(LPCSTR path, int flags, LPCSTR restartOffset)
{
    if (m_replyPhase != PHASE_IDLE)
        return FTP_E_BUSY;
    if (holds_line_break(path) || !valid_restart_offset(restartOffset))
        return FTP_E_INVALID_ARGUMENT;
    m_path = path ? path : "";
    m_restartOffset = restartOffset ? restartOffset : "";
    bool upload = (flags & TRANSFER_UPLOAD) != 0;
    if (flags & TRANSFER_SERVER_TO_SERVER) {
        // The data connection was arranged by ServerToServerSetup.
        m_dataOperation = upload ? DATA_S2S_UPLOAD : DATA_S2S_DOWNLOAD;
        m_transferReplyCode = -1;
        m_abortReplyCode = -1;
        m_abortRequested = FALSE;
        m_abortReplySeen = FALSE;
        m_transferStarted = FALSE;
        FtpResult result = SendTransferCommand();
        if (result != FTP_PENDING)
            m_dataOperation = DATA_NONE;
        return result;
    }
    return StartDataOperation(upload ? DATA_UPLOAD : DATA_DOWNLOAD,
                              (flags & TRANSFER_ASCII) ? TYPE_ASCII : TYPE_IMAGE);
}

FtpResult FTP::Size(LPCSTR path, int type)
{
    if (m_replyPhase != PHASE_IDLE)
        return FTP_E_BUSY;
    if (holds_line_break(path))
        return FTP_E_INVALID_ARGUMENT;
    m_path = path ? path : "";
    m_sizeBatch.clear();
    ClearSizeBatch();
    if (m_currentType == type) {
        m_dataOperation = DATA_NONE;
        return SendCommand("SIZE", m_path.c_str(), CMD_SIZE);
    }
    FtpResult result = SetType(type);
    m_dataOperation = result == FTP_PENDING ? DATA_SIZE : DATA_NONE;
    return result;
}

FtpResult FTP::SizeBatch(const std::vector<std::string> &paths, int type)
{
    if (m_replyPhase != PHASE_IDLE)
        return FTP_E_BUSY;
    if (paths.empty())
        return FTP_E_INVALID_ARGUMENT;
    for (const std::string &path : paths)
        if (holds_line_break(path.c_str()) || path.find('\0') != std::string::npos)
            return FTP_E_INVALID_ARGUMENT;
    try {
        m_sizeBatch = paths;
    } catch (const std::bad_alloc &) {
        return FTP_E_OUT_OF_MEMORY;
    }
    ClearSizeBatch();
    FtpResult result;
    if (m_currentType == type) {
        m_dataOperation = DATA_NONE;
        result = SendSizeBatch();
    } else {
        result = SetType(type);
        m_dataOperation = result == FTP_PENDING ? DATA_SIZE : DATA_NONE;
    }
    if (result != FTP_PENDING)
        m_sizeBatch.clear();   // nothing went out: nothing will be reported
    return result;
}

FtpResult FTP::SendSizeBatch()
{
    if (!m_control)
        return FTP_E_FAILED;
    ClearSizeBatch();
    if (m_sizesOneAtATime || m_sizeBatch.size() == 1) {
        m_sizesSent.swap(m_sizeBatch);
        m_sizeBatchSerial = TRUE;
        m_sizesAwaited = static_cast<int>(m_sizesSent.size());
        FtpResult result = SendNextSizeAlone();
        if (result != FTP_PENDING) {
            m_sizeBatch.swap(m_sizesSent);   // nothing went out: the caller reports it
            ClearSizeBatch();
        }
        return result;
    }
    // One write: the commands go out together or not at all, so the count of replies to await
    // is always the count of paths.
    std::string lines;
    try {
        for (size_t i = 0; i < m_sizeBatch.size(); ++i) {
            if (i)
                lines += "\r\n";
            lines += "SIZE";
            if (!m_sizeBatch[i].empty()) {
                lines += ' ';
                lines += m_sizeBatch[i];
            }
        }
    } catch (const std::bad_alloc &) {
        return FTP_E_OUT_OF_MEMORY;
    }
    if (lines.size() > static_cast<size_t>(INT_MAX))
        return FTP_E_INVALID_ARGUMENT;
    FtpResult result = m_control->SendLine(lines.data(), static_cast<int>(lines.size()));
    if (result != FTP_OK)
        return result;
    m_sizesSent.swap(m_sizeBatch);
    m_sizeBatch.clear();
    m_replyPhase = PHASE_COMMAND;
    m_commandState = CMD_SIZE;
    m_sizesAwaited = static_cast<int>(m_sizesSent.size());
    if (m_sink)
        m_sink->StartSizeBatchTimer(SizeBatchQuietLimit);
    fw::DispatchScope scope(this);
    std::vector<std::string> sent(m_sizesSent);
    for (const std::string &path : sent) {
        std::string line = path.empty() ? std::string("SIZE") : "SIZE " + path;
        Log(line.c_str(), LINE_SENT);
        if (!scope.alive())
            break;   // the owner deleted the engine from its log
    }
    return FTP_PENDING;
}

FtpResult FTP::SendNextSizeAlone()
{
    if (m_sizeNext >= m_sizesSent.size())
        return FTP_E_FAILED;
    return SendCommand("SIZE", m_sizesSent[m_sizeNext].c_str(), CMD_SIZE);
}

void FTP::ClearSizeBatch()
{
    if (m_sink)
        m_sink->StopSizeBatchTimer();
    m_sizesSent.clear();
    m_sizeNext = 0;
    m_sizesAwaited = 0;
    m_sizeBatchSerial = FALSE;
    m_sizeCheckSent = FALSE;
    m_sizeAnswerHeld = FALSE;
}

void FTP::OnSizeBatchQuiet()
{
    if (m_replyPhase != PHASE_COMMAND || m_commandState != CMD_SIZE || m_sizesAwaited <= 0 || m_sizeBatchSerial ||
        m_sizeCheckSent || !m_control)
        return;
    static const char check[] = "NOOP";
    if (m_control->SendLine(check, static_cast<int>(sizeof(check) - 1)) != FTP_OK)
        return;   // the answers may still come; a failed send is the connection's close to report
    m_sizeCheckSent = TRUE;
    Log(check, LINE_SENT);
}

/*
 * OnSizeCommandReply: one answer of a SIZE batch, in the order sent (a lone Size is a batch of
 * one). While the NOOP check is due, a 200 is its answer (SIZE answers 213 or an error): with
 * answers still due the server dropped them, and they go out again one at a time; with all in,
 * the last answer that was held for it is reported now. Each answer but the last is reported
 * with the engine still busy; the last one idle.
 */
void FTP::OnSizeCommandReply()
{
    int code = m_replyCode;
    if (m_sizeCheckSent && code == 200) {
        m_sizeCheckSent = FALSE;
        if (m_sizeAnswerHeld) {
            m_sizeAnswerHeld = FALSE;
            ClearSizeBatch();
            SetIdle();
            m_owner->OnSizeReply(m_heldSizeResult, m_heldSize);
            return;
        }
        if (m_sizesAwaited <= 0) {
            SetIdle();
            return;
        }
        m_sizesOneAtATime = TRUE;
        m_sizeBatchSerial = TRUE;
        Log("Server does not take commands sent together; sending them one at a time.", LINE_WARNING);
        FtpResult sent = SendNextSizeAlone();
        if (sent != FTP_PENDING) {
            int count = m_sizesAwaited;
            ClearSizeBatch();
            m_sizeBatch.assign(static_cast<size_t>(count), std::string());
            FailSizeBatch(sent == FTP_OK ? FTP_E_FAILED : sent);
        }
        return;
    }

    FtpResult result = ReplyResult();
    DWORD value = 0;
    if (code >= 200 && code <= 299) {
        // The decimal number after the code, kept in full; the 32-bit value handed on gives the
        // largest value for anything larger. A reply without digits (or with a sign, which
        // strtoull would wrap) is unreadable.
        const char *text = m_finalLine;
        const char *digits = m_finalLine.GetLength() > 3 ? text + 3 : "";
        while (*digits == ' ')
            ++digits;
        if (*digits < '0' || *digits > '9') {
            result = FTP_E_FAILED;
        } else {
            unsigned long long size = 0;
            for (; *digits >= '0' && *digits <= '9'; ++digits) {
                unsigned digit = static_cast<unsigned>(*digits - '0');
                size = size > (ULLONG_MAX - digit) / 10 ? ULLONG_MAX : size * 10 + digit;
            }
            m_lastSize = size;
            value = size > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(size);
            result = FTP_OK;
        }
    }

    if (m_sizesAwaited <= 1) {
        if (m_sizeCheckSent) {
            // The check's 200 follows this answer: the engine takes no command before it.
            if (m_sink)
                m_sink->StopSizeBatchTimer();
            m_sizesAwaited = 0;
            m_sizeAnswerHeld = TRUE;
            m_heldSizeResult = result;
            m_heldSize = value;
            return;
        }
        ClearSizeBatch();
        SetIdle();
        m_owner->OnSizeReply(result, value);
        return;
    }
    --m_sizesAwaited;
    ++m_sizeNext;
    if (m_sizeBatchSerial) {
        FtpResult sent = SendNextSizeAlone();
        if (sent != FTP_PENDING) {
            int count = m_sizesAwaited;
            ClearSizeBatch();
            m_replyPhase = PHASE_COMMAND;
            m_commandState = CMD_NONE;
            fw::DispatchScope scope(this);
            m_owner->OnSizeReply(result, value);
            if (!scope.alive() || m_replyPhase != PHASE_COMMAND)
                return;
            m_sizeBatch.assign(static_cast<size_t>(count), std::string());
            FailSizeBatch(sent == FTP_OK ? FTP_E_FAILED : sent);
            return;
        }
    } else if (!m_sizeCheckSent && m_sink) {
        m_sink->StartSizeBatchTimer(SizeBatchQuietLimit);
    }
    m_owner->OnSizeReply(result, value);
}

void FTP::FailSizeBatch(FtpResult result)
{
    std::vector<std::string> paths;
    paths.swap(m_sizeBatch);
    fw::DispatchScope scope(this);
    for (size_t i = 0; i < paths.size(); ++i) {
        bool last = i + 1 == paths.size();
        if (last) {
            SetIdle();
        } else {
            m_replyPhase = PHASE_COMMAND;
            m_commandState = CMD_NONE;
        }
        m_owner->OnSizeReply(result, 0);
        if (!scope.alive())
            return;
        if (!last && m_replyPhase != PHASE_COMMAND)
            return;   // the owner closed the connection
    }
}

FtpResult FTP::ServerToServerSetup(int type, const SOCKADDR_IN *partner)
{
    if (m_replyPhase != PHASE_IDLE)
        return FTP_E_BUSY;
    m_partnerAddress = partner ? ntohl(partner->sin_addr.s_addr) : INADDR_NONE;
    m_partnerPort = partner ? ntohs(partner->sin_port) : 0;
    m_dataOperation = DATA_S2S_SETUP;
    FtpResult result;
    if (m_currentType != type) {
        result = SetType(type);
    } else if (m_partnerAddress != INADDR_NONE) {
        result = SendPort(m_partnerAddress, m_partnerPort);
        m_partnerAddress = INADDR_NONE;
        m_partnerPort = 0;
    } else {
        result = SendCommand("PASV", nullptr, CMD_PASV);
    }
    if (result != FTP_PENDING)
        m_dataOperation = DATA_NONE;
    return result;
}

FtpResult FTP::SetType(int type)
{
    static const char letters[] = {'A', 'E', 'I'};
    if (type < TYPE_ASCII || type > TYPE_IMAGE)
        return FTP_E_FAILED;
    char argument[2] = {letters[type], '\0'};
    FtpResult result = SendCommand("TYPE", argument, CMD_TYPE);
    if (result == FTP_PENDING) {
        m_requestedType = static_cast<FtpTransferType>(type);
        if (type == TYPE_ASCII || type == TYPE_EBCDIC)
            m_requestedFormat = 0;
    }
    return result;
}

void FTP::SetBufferSize(int size, int which)
{
    if (which == 0)
        m_sendBufferSize = size;
    else
        m_receiveBufferSize = size;
}

void FTP::SetDataConnectionType(int type)
{
    m_passive = type == DATA_CONNECTION_PASSIVE;
    m_styleSwitched = FALSE;
}

// --- the data path: kept thin, it runs once per network buffer ---

FtpResult FTP::ReadData(const unsigned char **data, int *length)
{
    if (!m_dataSocket) {
        *length = -1;
        return FTP_E_NO_DATA_CONNECTION;
    }
    return static_cast<FtpResult>(m_dataSocket->ReceiveBytes(data, length));
}

FtpResult FTP::WriteData(const void *bytes, int length, int *count)
{
    *count = 0;
    if (!m_dataSocket || !m_transferStarted)
        return FTP_E_NO_DATA_CONNECTION;
    if (!m_dataLinked)
        return FTP_PENDING;   // the writable notice follows once the server is reached
    int error = 0;
    int sent = m_dataSocket->SendBytes(bytes, length, FALSE, &error);
    if (sent < 0)
        return static_cast<FtpResult>(error);
    *count = sent;
    return FTP_OK;
}

FtpResult FTP::EndTransfer()
{
    m_path.clear();
    if (m_dataSocket && (m_dataOperation == DATA_UPLOAD || m_dataOperation == DATA_S2S_UPLOAD))
        m_dataSocket->ShutDown(CAsyncSocket::sends);
    CloseDataConnection();
    return FTP_OK;
}

LPCSTR FTP::NextEntry(FtpResult *result, int *length)
{
    if (m_listingReadIndex < m_listingCount) {
        const ReplyLine &line = m_listingLines[m_listingReadIndex++];
        *result = FTP_OK;
        if (length)
            *length = line.text ? line.length : 0;
        return line.text ? line.text : "";
    }
    *result = m_listingComplete ? FTP_E_END_OF_LISTING : FTP_PENDING;
    if (length)
        *length = -1;
    return nullptr;
}

void FTP::DiscardListing()
{
    m_listingLines.FreeAll();
    m_listingCount = 0;
    m_listingReadIndex = 0;
}

FtpResult FTP::Abort(int seconds)
{
    switch (m_dataOperation) {
    case DATA_LIST:
    case DATA_LIST_ITEM:
    case DATA_DOWNLOAD:
    case DATA_UPLOAD:
    case DATA_S2S_DOWNLOAD:
    case DATA_S2S_UPLOAD:
        break;
    default:
        return FTP_E_FAILED;
    }
    if (!m_control)
        return FTP_E_FAILED;
    m_abortRequested = TRUE;
    m_listingPartial.Clear();
    // What is still unread is of no use now; reading it also keeps the receive notifications
    // (and so the close) coming when the owner stopped reading.
    DrainAborted();
    ArmDataNotices();
    static const char verb[] = "ABOR";
    FtpResult result = m_control->SendUrgent(verb, static_cast<int>(sizeof(verb) - 1));
    if (result != FTP_OK)
        return result;
    Log(verb, LINE_SENT);
    // Between the commands of a transfer nothing is awaited; the ABOR reply must not be taken
    // for an unsolicited one, so it is awaited now.
    if (m_replyPhase == PHASE_IDLE) {
        m_replyPhase = PHASE_COMMAND;
        m_commandState = CMD_ABOR;
    }
    if (seconds >= 1 && m_sink) {
        UINT limit = static_cast<UINT>(seconds) > UINT_MAX / 1000 ? UINT_MAX : static_cast<UINT>(seconds) * 1000;
        m_sink->StartTimer(limit);
    }
    return FTP_PENDING;
}

// --- sequencing ---

FtpResult FTP::SendTransferCommand()
{
    if (!m_restartOffset.empty()) {
        std::string offset;
        offset.swap(m_restartOffset);
        return SendCommand("REST", offset.c_str(), CMD_REST);
    }
    switch (m_dataOperation) {
    case DATA_LIST:
    case DATA_LIST_ITEM: {
        std::string argument = FormatListArgument(m_listOptions, m_path.c_str(), m_listLiteralPath);
        return SendCommand("LIST", argument.c_str(), CMD_LIST);
    }
    case DATA_DOWNLOAD:
    case DATA_S2S_DOWNLOAD:
        return SendCommand("RETR", m_path.c_str(), CMD_RETR);
    case DATA_UPLOAD:
    case DATA_S2S_UPLOAD:
        return SendCommand("STOR", m_path.c_str(), CMD_STOR);
    default: {
        char text[64];
        std::snprintf(text, sizeof(text), "No transfer command for data operation %d.", m_dataOperation);
        Log(text, LINE_ERROR);
        return FTP_E_FAILED;
    }
    }
}

void FTP::ReportDataFailure(FtpResult result)
{
    FtpDataOperation operation = m_dataOperation;
    m_dataOperation = DATA_NONE;
    switch (operation) {
    case DATA_LIST:
        m_listingComplete = TRUE;
        m_owner->OnListingStarted(result);
        break;
    case DATA_LIST_ITEM: {
        m_listingComplete = TRUE;
        fw::DispatchScope scope(this);
        m_owner->OnListItemComplete(m_listingLines, m_listingCount, result);
        if (scope.alive())
            DiscardListing();
        break;
    }
    case DATA_DOWNLOAD:
    case DATA_UPLOAD:
        m_owner->OnTransferStarted(result);
        break;
    default:
        break;
    }
}

void FTP::FailDataOperation(FtpResult result)
{
    CloseDataConnection();
    ReportDataFailure(result);
}

void FTP::FallBackToOtherStyle(FtpResult result)
{
    CloseDataConnection();
    if (m_styleSwitched) {
        // Both styles refused: report, and start from the configured style next time.
        m_styleSwitched = FALSE;
        ReportDataFailure(result);
        return;
    }
    m_styleSwitched = TRUE;
    Log(m_passive ? "PASV refused; trying PORT." : "PORT refused; trying PASV.", LINE_WARNING);
    FtpResult opened = OpenDataConnection();
    if (opened != FTP_PENDING && opened != FTP_OK) {
        m_styleSwitched = FALSE;
        FailDataOperation(opened);
    }
}

bool FTP::StopForAbort()
{
    bool transfer = m_dataOperation >= DATA_LIST && m_dataOperation <= DATA_UPLOAD;
    if (!transfer || !m_abortRequested || m_transferStarted)
        return false;
    // Aborted before the transfer command went out: nothing more is sent, the ABOR reply ends
    // it (OnAbortComplete).
    CloseDataConnection();
    m_replyPhase = PHASE_COMMAND;
    m_commandState = CMD_ABOR;
    return true;
}

void FTP::EndTransferReply()
{
    if (m_abortRequested) {
        m_replyPhase = PHASE_COMMAND;
        m_commandState = CMD_ABOR;
    } else {
        SetIdle();
    }
}

void FTP::CompleteListing(FtpResult result)
{
    if (m_dataOperation == DATA_LIST) {
        m_owner->OnListingComplete(result);
    } else if (m_dataOperation == DATA_LIST_ITEM) {
        fw::DispatchScope scope(this);
        m_owner->OnListItemComplete(m_listingLines, m_listingCount, result);
        if (scope.alive())
            DiscardListing();
    }
}

// --- replies ---

void FTP::OnDataCommandReply(FtpCommandState state)
{
    switch (state) {
    case CMD_TYPE: OnTypeReply(); break;
    case CMD_PORT: OnPortReply(); break;
    case CMD_PASV: OnPassiveReply(); break;
    case CMD_REST: OnRestReply(); break;
    case CMD_RETR:
    case CMD_STOR: OnTransferReply(); break;
    case CMD_LIST: OnListReply(); break;
    case CMD_ABOR: OnAbortReply(); break;
    default: {
        char text[64];
        std::snprintf(text, sizeof(text), "Reply for unknown data command state %d.", state);
        Log(text, LINE_ERROR);
        SetIdle();
        break;
    }
    }
}

void FTP::OnTypeReply()
{
    SetIdle();
    FtpResult result = ReplyResult();
    bool positive = m_replyCode >= 200 && m_replyCode <= 299;
    if (positive) {
        m_currentType = m_requestedType;
        if (m_requestedType == TYPE_ASCII || m_requestedType == TYPE_EBCDIC)
            m_currentFormat = m_requestedFormat;
    }
    if (StopForAbort())
        return;
    switch (m_dataOperation) {
    case DATA_LIST:
    case DATA_LIST_ITEM:
    case DATA_DOWNLOAD:
    case DATA_UPLOAD:
        if (!positive) {
            FailDataOperation(result);
            return;
        }
        result = OpenDataConnection();
        if (result != FTP_PENDING && result != FTP_OK)
            FailDataOperation(result);
        return;
    case DATA_SIZE:
        m_dataOperation = DATA_NONE;
        if (!m_sizeBatch.empty()) {
            if (positive)
                result = SendSizeBatch();
            if (result != FTP_PENDING)
                FailSizeBatch(result == FTP_OK ? FTP_E_FAILED : result);
            return;
        }
        if (positive)
            result = SendCommand("SIZE", m_path.c_str(), CMD_SIZE);
        if (result != FTP_PENDING)
            m_owner->OnSizeReply(result == FTP_OK ? FTP_E_FAILED : result, 0);
        return;
    case DATA_S2S_SETUP:
        if (positive) {
            if (m_partnerAddress != INADDR_NONE) {
                result = SendPort(m_partnerAddress, m_partnerPort);
                m_partnerAddress = INADDR_NONE;
                m_partnerPort = 0;
            } else {
                result = SendCommand("PASV", nullptr, CMD_PASV);
            }
            if (result == FTP_PENDING)
                return;
        }
        m_dataOperation = DATA_NONE;
        m_owner->OnServerToServerSetup(result, nullptr);
        return;
    default:
        return;   // a TYPE of its own: the current type is all it changes
    }
}

void FTP::OnPortReply()
{
    SetIdle();
    FtpResult result = ReplyResult();
    bool positive = m_replyCode >= 200 && m_replyCode <= 299;
    if (m_dataOperation == DATA_S2S_SETUP) {
        m_dataOperation = DATA_NONE;
        m_owner->OnServerToServerSetup(positive ? FTP_OK : result, nullptr);
        return;
    }
    if (StopForAbort())
        return;
    if (!positive) {
        FallBackToOtherStyle(result);
        return;
    }
    result = SendTransferCommand();
    if (result != FTP_PENDING)
        FailDataOperation(result);
}

void FTP::OnPassiveReply()
{
    SetIdle();
    FtpResult result = ReplyResult();
    bool positive = m_replyCode >= 200 && m_replyCode <= 299;
    SOCKADDR_IN address = {};
    bool readable = positive && ParsePassiveReply(m_finalLine, m_finalLine.GetLength(), &address);
    if (m_dataOperation == DATA_S2S_SETUP) {
        m_dataOperation = DATA_NONE;
        if (!positive)
            m_owner->OnServerToServerSetup(result, nullptr);
        else
            m_owner->OnServerToServerSetup(readable ? FTP_OK : FTP_E_FAILED, &address);
        return;
    }
    if (StopForAbort())
        return;
    if (!positive) {
        FallBackToOtherStyle(result);
        return;
    }
    if (!readable) {
        Log("Unreadable address in the passive-mode reply.", LINE_ERROR);
        FailDataOperation(FTP_E_FAILED);
        return;
    }
    result = ConnectPassive(address);
    if (result != FTP_PENDING)
        FailDataOperation(FTP_E_FAILED);
}

void FTP::OnRestReply()
{
    SetIdle();
    FtpResult result = ReplyResult();
    if (StopForAbort())
        return;
    if (m_replyCode >= 300 && m_replyCode <= 399) {
        FtpDataOperation operation = m_dataOperation;
        if (operation == DATA_S2S_DOWNLOAD || operation == DATA_S2S_UPLOAD)
            m_dataOperation = DATA_NONE;
        switch (operation) {
        case DATA_LIST:
        case DATA_LIST_ITEM:
            result = SendCommand("LIST", FormatListArgument(m_listOptions, m_path.c_str(), m_listLiteralPath).c_str(), CMD_LIST);
            break;
        case DATA_DOWNLOAD:
        case DATA_S2S_DOWNLOAD:
            result = SendCommand("RETR", m_path.c_str(), CMD_RETR);
            break;
        case DATA_UPLOAD:
        case DATA_S2S_UPLOAD:
            result = SendCommand("STOR", m_path.c_str(), CMD_STOR);
            break;
        default:
            return;
        }
        if (result == FTP_PENDING)
            return;
        m_dataOperation = operation;
    }
    // Refused (servers without restart answer 500, 502 or 504): nothing is transferred.
    FtpDataOperation operation = m_dataOperation;
    FailDataOperation(result);
    if (operation == DATA_S2S_DOWNLOAD || operation == DATA_S2S_UPLOAD)
        m_owner->OnTransferStarted(result);
}

void FTP::OnTransferReply()
{
    int code = m_replyCode;
    FtpResult result = ReplyResult();
    m_transferReplyCode = code;
    fw::DispatchScope scope(this);
    if (code >= 100 && code <= 199) {
        // Preliminary: the final reply is still to come.
        m_transferStarted = TRUE;
        bool store = m_commandState == CMD_STOR;
        m_owner->OnTransferStarted(FTP_OK);
        if (!scope.alive())
            return;
        if (m_dataState == DATA_STATE_CLOSED) {
            // The data connection closed before this reply: its close is reported now.
            m_owner->OnTransferComplete(FTP_E_DATA_CLOSED);
        } else if (store && m_dataSocket && m_dataLinked) {
            WriteStartedUpload();
        } else if (m_dataOperation == DATA_DOWNLOAD) {
            ReadStartedDownload();
        }
        return;
    }
    EndTransferReply();
    if (code >= 200 && code <= 299) {
        if (!DataConnectionOpen()) {
            m_owner->OnTransferComplete(FTP_OK);
            return;
        }
        if (!m_transferStarted && m_dataOperation == DATA_DOWNLOAD) {
            // Done without a preliminary reply, the data still to come: the transfer has started
            // all the same, or their close would be taken for a refusal's and never complete it.
            m_transferStarted = TRUE;
            m_owner->OnTransferStarted(FTP_OK);
            if (!scope.alive())
                return;
            ReadStartedDownload();
            return;
        }
        ArmDataNotices();
        return;
    }
    if (code == 426 && m_abortRequested) {
        if (!DataConnectionOpen())
            m_owner->OnTransferComplete(FTP_E_REPLY_426);
        return;
    }
    if (m_transferStarted) {
        if (DataConnectionOpen() && m_abortRequested)
            return;   // the close completes the abort
        if (DataConnectionOpen()) {
            // A failure after 1xx: some servers keep the data connection open after it, and
            // waiting for its close would wait for ever. The close is reported as if it had come
            // first, then the failure.
            CloseDataConnection();
            m_owner->OnTransferComplete(FTP_E_DATA_CLOSED);
            if (!scope.alive())
                return;
        }
        m_owner->OnTransferComplete(result);
        return;
    }
    CloseDataConnection();
    m_dataOperation = DATA_NONE;
    m_owner->OnTransferStarted(result);
}

void FTP::OnListReply()
{
    int code = m_replyCode;
    FtpResult result = ReplyResult();
    if (code >= 100 && code <= 199) {
        m_transferStarted = TRUE;
        if (m_dataOperation == DATA_LIST) {
            fw::DispatchScope scope(this);
            m_owner->OnListingStarted(FTP_OK);
            // Lines that arrived before this reply are announced now.
            if (scope.alive() && m_dataOperation == DATA_LIST && m_listingReadIndex < m_listingCount)
                m_owner->OnListingData(FTP_OK);
        }
        return;
    }
    EndTransferReply();
    if (code >= 200 && code <= 299) {
        if (!DataConnectionOpen())
            CompleteListing(FTP_OK);
        return;
    }
    if (!m_transferStarted) {
        CloseDataConnection();
        m_listingComplete = TRUE;
        ReportDataFailure(result);
        return;
    }
    // A failure after 1xx completes the listing at once, also while the server keeps the data
    // connection open (it may never close it).
    // An abort's 426 still waits for the close, which completes the abort.
    if (DataConnectionOpen() && m_abortRequested)
        return;
    if (DataConnectionOpen()) {
        CloseDataConnection();
        m_listingPartial.Clear();
        m_listingComplete = TRUE;
    }
    CompleteListing(result);
}

void FTP::OnAbortReply()
{
    SetIdle();
    int code = m_replyCode;
    m_abortReplyCode = code;
    if (m_dataOperation != DATA_NONE)
        m_abortReplySeen = TRUE;
    if (!m_transferStarted && (m_dataSocket || m_listenSocket))
        CloseDataConnection();
    if (!DataConnectionOpen()) {
        if (m_sink)
            m_sink->StopTimer();
        m_owner->OnAbortComplete(code >= 200 && code <= 299 ? FTP_OK : ReplyResult());
    }
    // Otherwise the data close completes the abort.
}

void FTP::OnAbortTimeout()
{
    if (m_sink)
        m_sink->StopTimer();
    if (m_replyPhase == PHASE_IDLE) {
        CloseDataConnection();
        m_owner->OnAbortComplete(FTP_OK);
        return;
    }
    // The server never answered: the session cannot be trusted to be in step any more.
    Log("No reply to the abort in time; closing the connection.", LINE_ERROR);
    CloseDataConnection();
    CloseControlConnection();
    m_replyPhase = PHASE_DISCONNECTED;
    m_commandState = CMD_NONE;
    m_firewallLoginDone = FALSE;
    m_owner->OnAbortComplete(FTP_E_ABORT_TIMEOUT);
}
