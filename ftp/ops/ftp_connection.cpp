// FTPConnection: the operation slots and the engine's notifications turned into events (see
// ftp_connection.h). The login sequence and reconnects are in ftp_connection_login.cpp.
#include "ftp_connection.h"

#include "connection_session.h"
#include "connection_sink.h"
#include "ops_strings.h"

#include "framework/dispatch_scope.h"

#include <cstring>
#include <new>
#include <vector>

IMPLEMENT_DYNAMIC(FTPConnection, Connection)

static LPCSTR LastComponent(LPCSTR path)
{
    LPCSTR name = path ? path : "";
    for (LPCSTR p = name; *p; ++p)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    return name;
}

LPCSTR ListedNameToCheck(const ServerDialect &dialect, LPCSTR path)
{
    switch (dialect.GetSystemType()) {
    case SystemType::Vms:
    case SystemType::Mvs:
    case SystemType::Vm:
    case SystemType::Vos:
    case SystemType::Os400:
        return nullptr;   // brackets and blanks there are path syntax, never part of a name
    default:
        break;
    }
    LPCSTR name = LastComponent(path);
    return *name && std::strpbrk(name, " ?*[") ? name : nullptr;
}

FtpResult FindListedItem(const ServerDialect &dialect, const LineEntry *lines, int count, BOOL fromControlReply,
                         FileObject &item, LPCSTR wantedName)
{
    if (fromControlReply) {
        if (count == 2)
            return FTP_E_REPLY_550;
        if (count != 3)
            return FTP_E_FAILED;
    } else if (count <= 0) {
        return FTP_E_REPLY_550;
    }
    for (int i = 0; i < count; ++i) {
        if (lines[i].text == nullptr)
            continue;
        CString text(lines[i].text, lines[i].length);
        FileObject candidate;
        int pending = 0;
        FtpResult parsed = dialect.ParseListingLine(text, text.GetLength(), candidate, pending);
        if (parsed == FTP_OK && pending == 0) {
            // Servers that run ls show the name with the path as asked ("dir/x_y.txt").
            if (wantedName && dialect.CompareNames(LastComponent(candidate.GetName()), wantedName) != 0)
                continue;   // another file the server's pattern matched
            item = candidate;
            return FTP_OK;
        }
        if (parsed != FTP_OK && dialect.EmptyListingResult(text) == FTP_E_REPLY_550)
            return FTP_E_REPLY_550;
    }
    // A line that does not parse (a path starting with "-" read as options, a server message)
    // is "not found", never a success without an item.
    return FTP_E_ITEM_NOT_FOUND;
}

FTPConnection::FTPConnection() = default;

FTPConnection::~FTPConnection()
{
    delete m_engine;
    m_engine = nullptr;
    if (m_sink) {
        m_sink->StopReconnectTimer();
        m_sink->DetachConnection();
        if (m_sink->m_hWnd)
            m_sink->DestroyWindow();
        delete m_sink;
        m_sink = nullptr;
    }
}

BOOL FTPConnection::Create(ConnectionSession *session)
{
    if (!session)
        return FALSE;
    m_session = session;
    m_engine = new (std::nothrow) FTP(this);
    if (!m_engine)
        return FALSE;
    if (!m_engine->Create()) {
        delete m_engine;
        m_engine = nullptr;
        return FALSE;
    }
    m_sink = new (std::nothrow) ConnectionSink(this);
    if (!m_sink)
        return FALSE;
    return m_sink->CreateSink() && m_sink->m_hWnd != nullptr;
}

BOOL FTPConnection::IsConnected()
{
    return m_engine ? m_engine->IsConnected() : FALSE;
}

BOOL FTPConnection::IsSettled() const
{
    return m_engine && m_engine->IsConnected() && m_loginStep == -1 && !m_reconnectPending &&
           m_engine->GetReplyPhase() == PHASE_IDLE && !m_engine->HasDataConnection();
}

FtpResult FTPConnection::Disconnect(int atOnce)
{
    // A disconnect ends a reconnect wait: the timer would otherwise connect again afterwards,
    // and the close the client asked for would pass for the one the reconnect replaces.
    CancelReconnect(FALSE);
    return m_engine ? m_engine->Disconnect(atOnce) : FTP_E_FAILED;
}

FtpResult FTPConnection::Reconnect()
{
    return m_engine ? m_engine->Reconnect() : FTP_E_FAILED;
}

FtpResult FTPConnection::Rename(LPCSTR from, LPCSTR to)
{
    return m_engine ? m_engine->Rename(from, to) : FTP_E_FAILED;
}

FtpResult FTPConnection::MakeDirectory(LPCSTR path)
{
    return m_engine ? m_engine->MakeDirectory(path) : FTP_E_FAILED;
}

FtpResult FTPConnection::List(int options, LPCSTR path)
{
    if (!m_engine)
        return FTP_E_FAILED;
    m_scratch.Clear();
    m_listingPending = 0;
    return m_engine->List(options, path);
}

/*
 * NextEntry: the next listing line, parsed. The engine's end (FTP_E_END_OF_LISTING) and wait
 * (10035) come back as they are; a line that does not parse, and the first line of a VMS entry
 * that continues on the next, give FTP_E_LISTING_LINE; an entry gives 0 and the item.
 */
FtpResult FTPConnection::NextEntry(FileObject *item)
{
    if (!m_engine || !m_session || !item)
        return FTP_E_FAILED;
    FtpResult result = FTP_OK;
    int length = 0;
    LPCSTR line = m_engine->NextEntry(&result, &length);
    if (!line)
        return result;
    if (m_listingPending == 0)
        m_scratch.Clear();
    FtpResult parsed = m_session->m_dialect.ParseListingLine(line, length, m_scratch, m_listingPending);
    if (parsed != FTP_OK) {
        m_listingPending = 0;
        return FTP_E_LISTING_LINE;
    }
    if (m_listingPending)
        return FTP_E_LISTING_LINE;
    *item = m_scratch;
    return FTP_OK;
}

FtpResult FTPConnection::RemoveDirectory(LPCSTR path)
{
    return m_engine ? m_engine->RemoveDirectory(path) : FTP_E_FAILED;
}

FtpResult FTPConnection::ChangeDirectory(LPCSTR path)
{
    return m_engine ? m_engine->ChangeDirectory(path) : FTP_E_FAILED;
}

FtpResult FTPConnection::PrintDirectory()
{
    return m_engine ? m_engine->PrintDirectory() : FTP_E_FAILED;
}

FtpResult FTPConnection::DiscardListing()
{
    if (m_engine)
        m_engine->DiscardListing();
    return FTP_OK;
}

FtpResult FTPConnection::Unsupported(DWORD_PTR, DWORD_PTR)
{
    return FTP_E_FAILED;
}

FtpResult FTPConnection::WriteData(const void *bytes, int length, int *count)
{
    return m_engine ? m_engine->WriteData(bytes, length, count) : FTP_E_FAILED;
}

FtpResult FTPConnection::Delete(LPCSTR path)
{
    return m_engine ? m_engine->Delete(path) : FTP_E_FAILED;
}

FtpResult FTPConnection::EndTransfer()
{
    return m_engine ? m_engine->EndTransfer() : FTP_E_FAILED;
}

FtpResult FTPConnection::ListItem(LPCSTR path, DWORD_PTR, int options)
{
    if (!m_engine)
        return FTP_E_FAILED;
    m_itemPath = path ? path : "";
    m_itemOptions = options & ~LIST_LITERAL_PATH;
    m_itemRetried = FALSE;
    return m_engine->ListItem(path, m_itemOptions);
}

FtpResult FTPConnection::Abort(int seconds)
{
    return m_engine ? m_engine->Abort(seconds) : FTP_E_FAILED;
}

FtpResult FTPConnection::OpenTransfer(int flags, LPCSTR path, LPCSTR restartOffset)
{
    return m_engine ? m_engine->OpenTransfer(path, flags, restartOffset) : FTP_E_FAILED;
}

FtpResult FTPConnection::ReadData(const unsigned char **data, int *length)
{
    return m_engine ? m_engine->ReadData(data, length) : FTP_E_FAILED;
}

FtpResult FTPConnection::Size(LPCSTR path, DWORD_PTR, int flags)
{
    return m_engine ? m_engine->Size(path, (flags & TRANSFER_ASCII) ? TYPE_ASCII : TYPE_IMAGE) : FTP_E_FAILED;
}

FtpResult FTPConnection::SizeBatch(const std::vector<std::string> &paths, int flags)
{
    return m_engine ? m_engine->SizeBatch(paths, (flags & TRANSFER_ASCII) ? TYPE_ASCII : TYPE_IMAGE) : FTP_E_FAILED;
}

FtpResult FTPConnection::Site(LPCSTR text)
{
    return m_engine ? m_engine->Site(text) : FTP_E_FAILED;
}

FtpResult FTPConnection::System()
{
    return m_engine ? m_engine->System() : FTP_E_FAILED;
}

FtpResult FTPConnection::Quote(LPCSTR line)
{
    return m_engine ? m_engine->Quote(line) : FTP_E_FAILED;
}

FtpResult FTPConnection::Noop()
{
    return m_engine ? m_engine->Noop() : FTP_E_FAILED;
}

FtpResult FTPConnection::PostDeferredNotice(DWORD flag)
{
    return m_engine ? m_engine->PostDeferredNotice(flag) : FTP_E_FAILED;
}

FtpResult FTPConnection::ServerToServerSetup(int flags, const SOCKADDR_IN *partner)
{
    if (!m_engine)
        return FTP_E_FAILED;
    return m_engine->ServerToServerSetup((flags & TRANSFER_ASCII) ? TYPE_ASCII : TYPE_IMAGE, partner);
}

FtpResult FTPConnection::SetOption(int option, int value)
{
    if (!m_engine)
        return FTP_OK;
    switch (option) {
    case 0: m_engine->SetDataConnectionType(value); break;
    case 1: m_engine->SetBufferSize(value, 1); break;
    case 2: m_engine->SetBufferSize(value, 0); break;
    case 3: m_engine->SetDownloadReadsEveryNotice(value != 0); break;
    case 4: m_engine->SetUploadWritesEveryNotice(value != 0); break;
    default: break;
    }
    return FTP_OK;
}

void FTPConnection::GetLastReplyText(CString &out) const
{
    out = m_engine ? m_engine->GetLastReplyText() : CString();
}

// --- notifications passed on as events ---

// Every handler holds the connection in dispatch: a client that deletes it from inside its
// callback only marks it; it is destroyed when the handler has returned.
#define CONNECTION_SCOPE fw::DispatchScope scope(static_cast<Connection *>(this))

void FTPConnection::OnControlClosed(FtpResult error)
{
    CONNECTION_SCOPE;
    m_loginStep = -1;
    // The close of a connection that a running reconnect wait replaces is expected; once the
    // wait was cancelled (its loop still unwinding) the close is the client's to hear.
    if (m_reconnectPending && (m_waitState == 1 || m_waitState == 2))
        return;
    Notify(ConnectionEvent::Closed, error);
}

void FTPConnection::OnModeReply(FtpResult result)
{
    CONNECTION_SCOPE;
    Notify(ConnectionEvent::ModeReply, result);
}

void FTPConnection::OnStructureReply(FtpResult result)
{
    CONNECTION_SCOPE;
    Notify(ConnectionEvent::StructureReply, result);
}

void FTPConnection::OnRenameReply(FtpResult result)
{
    CONNECTION_SCOPE;
    Notify(ConnectionEvent::Renamed, result);
}

void FTPConnection::OnMakeDirectoryReply(FtpResult result)
{
    CONNECTION_SCOPE;
    Notify(ConnectionEvent::DirectoryMade, result);
}

void FTPConnection::OnListingStarted(FtpResult result)
{
    CONNECTION_SCOPE;
    Notify(ConnectionEvent::ListingStarted, result);
}

void FTPConnection::OnListingData(FtpResult result)
{
    CONNECTION_SCOPE;
    Notify(ConnectionEvent::ListingData, result);
}

void FTPConnection::OnListingComplete(FtpResult result)
{
    CONNECTION_SCOPE;
    Notify(ConnectionEvent::ListingDone, result);
}

void FTPConnection::OnRemoveDirectoryReply(FtpResult result)
{
    CONNECTION_SCOPE;
    Notify(ConnectionEvent::DirectoryRemoved, result);
}

void FTPConnection::OnChangeDirectoryReply(FtpResult result)
{
    CONNECTION_SCOPE;
    if (AnswerLoginRequest(result, ConnectionEvent::DirectoryChanged))
        return;
    Notify(ConnectionEvent::DirectoryChanged, result);
}

void FTPConnection::OnTransferStarted(FtpResult result)
{
    CONNECTION_SCOPE;
    Notify(ConnectionEvent::TransferStarted, result);
}

void FTPConnection::OnDataReadable(FtpResult result)
{
    CONNECTION_SCOPE;
    Notify(ConnectionEvent::DataReadable, result);
}

void FTPConnection::OnDataWritable(FtpResult result)
{
    CONNECTION_SCOPE;
    Notify(ConnectionEvent::DataWritable, result);
}

void FTPConnection::OnDeleteReply(FtpResult result)
{
    CONNECTION_SCOPE;
    Notify(ConnectionEvent::Deleted, result);
}

void FTPConnection::OnTransferComplete(FtpResult result)
{
    CONNECTION_SCOPE;
    Notify(ConnectionEvent::TransferDone, result);
}

void FTPConnection::OnAbortComplete(FtpResult result)
{
    CONNECTION_SCOPE;
    Notify(ConnectionEvent::AbortDone, result);
}

void FTPConnection::OnDeferredNotice(DWORD value)
{
    CONNECTION_SCOPE;
    Notify(ConnectionEvent::DeferredNotice, FTP_OK, value);
}

/*
 * ReportListedItem: the outcome of a single-item listing as event 21. A path with blanks goes
 * out with "?" in their place; servers that do not expand "?" find nothing, and servers that do
 * may find only other files ("x_y.txt" for "x?y.txt"), so a failed, empty or foreign answer is
 * asked once more with the path as it stands.
 */
void FTPConnection::ReportListedItem(FtpResult result, const LineEntry *lines, int count, BOOL fromControlReply)
{
    FileObject item;
    if (result == FTP_OK)
        result = m_session ? FindListedItem(m_session->m_dialect, lines, count, fromControlReply, item,
                                            ListedNameToCheck(m_session->m_dialect, m_itemPath))
                           : FTP_E_FAILED;
    if (result != FTP_OK && !fromControlReply && !m_itemRetried && m_itemPath.Find(' ') >= 0 && m_engine) {
        m_itemRetried = TRUE;
        CString text;
        text.Format(IDS_OPS_LIST_ITEM_LITERAL, static_cast<LPCSTR>(m_itemPath));
        LogText(text, LINE_INFO);
        if (fw::IsDeletePending(static_cast<Connection *>(this)))
            return;
        FtpResult again = m_engine->ListItem(m_itemPath, m_itemOptions | LIST_LITERAL_PATH);
        if (again == FTP_PENDING)
            return;
        result = again;
    }
    Notify(ConnectionEvent::ItemListed, result, result == FTP_OK ? reinterpret_cast<DWORD_PTR>(&item) : 0);
}

void FTPConnection::OnGenericReply(const LineEntry *lines, int count, FtpResult result)
{
    CONNECTION_SCOPE;
    ReportListedItem(result, lines, count, TRUE);
}

void FTPConnection::OnListItemComplete(const ReplyLineArray &lines, int count, FtpResult result)
{
    CONNECTION_SCOPE;
    std::vector<LineEntry> entries;
    for (int i = 0; i < count && i < lines.GetSize(); ++i) {
        LineEntry entry;
        entry.text = lines[i].text;
        entry.length = lines[i].length;
        entry.kind = LINE_RECEIVED;
        entries.push_back(entry);
    }
    ReportListedItem(result, entries.data(), int(entries.size()), FALSE);
}

void FTPConnection::OnNoopReply(FtpResult result)
{
    CONNECTION_SCOPE;
    Notify(ConnectionEvent::NoopDone, result);
}

void FTPConnection::OnSizeReply(FtpResult result, DWORD size)
{
    CONNECTION_SCOPE;
    DWORD copy = size;
    Notify(ConnectionEvent::SizeDone, result, reinterpret_cast<DWORD_PTR>(&copy));
}

void FTPConnection::OnQuoteReply(const LineEntry *lines, int count, FtpResult result)
{
    CONNECTION_SCOPE;
    ReplyRecord record = {lines, count};
    Notify(ConnectionEvent::QuoteDone, result, reinterpret_cast<DWORD_PTR>(&record));
}

void FTPConnection::OnServerToServerSetup(FtpResult result, const SOCKADDR_IN *address)
{
    CONNECTION_SCOPE;
    Notify(ConnectionEvent::ServerToServerReady, result, reinterpret_cast<DWORD_PTR>(address));
}

void FTPConnection::OnLogLines(const LineEntry *lines, int count)
{
    CONNECTION_SCOPE;
    for (int i = 0; i < count && scope.alive(); ++i)
        Notify(ConnectionEvent::LogLine, 1, reinterpret_cast<DWORD_PTR>(&lines[i]));
}

void FTPConnection::LogText(LPCSTR text, int kind)
{
    LineEntry entry;
    entry.text = text;
    entry.length = lstrlenA(text);
    entry.kind = kind;
    Notify(ConnectionEvent::LogLine, 1, reinterpret_cast<DWORD_PTR>(&entry));
}
