// FileTransferOperation (see file_transfer_operation.h).
//
// One item at a time, each step ending in a posted message or a connection event:
//   next item (WM_NEXT_ITEM)   take the item, read its information, work out source and
//                              destination, CWD on the remote side
//   checking (events 10, 21)   a file: list the single remote item (and ask SIZE when the
//                              target exists and the action needs it); a directory: find out
//                              whether the destination directory exists
//   overwrite decision (23)    skip, replace, resume or ask (the replace prompt)
//   open (WM_START_FILE)       open the local file, then RETR or STOR with REST when resuming
//   moving data (13, 14)       write each received block, or send the local file in blocks
//   end of file (16)           statistics, stamp a complete download, next item
//   directory (WM_ENTER_DIRECTORY)  append a level with the directory's entries: LIST on a
//                              download (the local directory made first), the local folder
//                              enumerated on an upload (MKD when the remote one is missing)
// A cancel runs the closing steps on the sink's timer: ABOR (or, while sending, the end of
// the upload), then the forced close of the data connection, then the remote connection is
// destroyed; the first of them that closes the data connection ends the operation.
#include "file_transfer_operation.h"

#include "connection_prompts.h"
#include "connection_session.h"
#include "ftp_connection.h"
#include "file_transfer_support.h"
#include "ops_strings.h"

#include "appcontext/app_context.h"
#include "config/global_configuration.h"
#include "config/mime_type_manager.h"
#include "framework/prompt_hook.h"
#include "ftp/data_wire.h"

#include <cstdio>
#include <cstring>
#include <new>

using namespace filetransfer;

FileTransferOperation::FileTransferOperation() = default;

FileTransferOperation::~FileTransferOperation()
{
    if (m_fileOpen)
        m_file.Abort();
    for (Level &level : m_levels)
        if (level.owned)
            for (FileObject *item : level.items)
                delete item;
    if (m_remoteConnection && !IsFinished())
        m_remoteConnection->SetCallback(0, nullptr);
}

// --- statistics ---

COleDateTimeSpan FileTransferOperation::GetElapsedTime() const
{
    if (m_operationStartTick == 0)
        return COleDateTimeSpan(0.0);
    return COleDateTimeSpan(double(GetTickCount64() - m_operationStartTick) / 86400000.0);
}

double FileTransferOperation::GetTransferSeconds() const
{
    ULONGLONG ms = m_accumulatedMs;
    if (m_fileTiming)
        ms += GetTickCount64() - m_fileStartTick;
    return double(ms) / 1000.0;
}

double FileTransferOperation::GetBytesPerSecond() const
{
    double seconds = GetTransferSeconds();
    return seconds > 0.0 ? double(m_bytesMoved) / seconds : 0.0;
}

CString FileTransferOperation::GetSourceDetail() const
{
    return m_remoteSession ? m_remoteSession->m_configuration.m_name : CString();
}

// --- reporting ---

void FileTransferOperation::StatusText(LPCSTR text)
{
    if (m_observer)
        m_observer->SetStatusText(text);
}

void FileTransferOperation::Status(UINT id)
{
    StatusText(load_text(id));
}

void FileTransferOperation::RoutineStatus(UINT id)
{
    if (m_observer)
        m_pacer.RoutineStatus(load_text(id));
}

void FileTransferOperation::RoutineProgress()
{
    if (m_observer)
        m_pacer.RoutineProgress(TRUE);
}

void FileTransferOperation::Log(LPCSTR text, int kind)
{
    if (!m_observer)
        return;
    CString line;
    line.Format(load_text(IDS_OPS_XFER_LOG_LINE), static_cast<unsigned>(reinterpret_cast<DWORD_PTR>(GetObserver())),
                int(std::strlen(text)), text);
    LineEntry entry;
    entry.text = line;
    entry.length = line.GetLength();
    entry.kind = kind;
    // The remote session's log: side 1 for a download (source), 2 for an upload. A tree logs
    // several lines per file: they go to the log in batches (report_pacer.h).
    m_pacer.RoutineLogLine(entry, m_download ? 1 : 2);
}

void FileTransferOperation::LogId(UINT id, int kind)
{
    Log(load_text(id), kind);
}

int FileTransferOperation::Message(LPCSTR text, UINT type)
{
    m_pacer.Flush();   // the view shows where the operation stands while the box is up
    BusyCounterGuard open(&m_openPrompts);
    return AfxMessageBox(text, type);
}

int FileTransferOperation::MessageId(UINT id, UINT type)
{
    return Message(load_text(id), type);
}

void FileTransferOperation::Fail(UINT messageId, UINT type)
{
    MessageId(messageId, type);
    m_result = RESULT_FAILED;
    PostFinish();
}

bool FileTransferOperation::EndedWhileAsking()
{
    if (!m_connectionLost)
        return false;
    // Whatever the answer, the connection it was for is gone: the operation ends as failed
    // (its box was shown when the connection went), trying nothing on the dead connection.
    PostFinish();
    return true;
}

void FileTransferOperation::PostFinish()
{
    m_finishPosted = true;
    PostStep(WM_FINISH);
}

void FileTransferOperation::NextItemNow()
{
    if (m_openPrompts == 0 && GetPendingPrompt() == PROMPT_NONE && !m_finishPosted)
        OnNextItem(0);
    else
        PostStep(WM_NEXT_ITEM, 0);
}

CString FileTransferOperation::LastReplyText() const
{
    CString text;
    if (FTPConnection *ftp = RemoteFtp())
        ftp->GetLastReplyText(text);
    return text;
}

FTPConnection *FileTransferOperation::RemoteFtp() const
{
    return dynamic_cast<FTPConnection *>(m_remoteConnection);
}

const ServerDialect *FileTransferOperation::Dialect() const
{
    return m_remoteSession ? &m_remoteSession->m_dialect : nullptr;
}

// --- paths and names ---

CString FileTransferOperation::JoinLocal(LPCSTR folder, LPCSTR name) const
{
    CString path = folder;
    if (name && *name) {
        if (!path.IsEmpty() && path[path.GetLength() - 1] != '\\')
            path += '\\';
        path += name;
    }
    return path;
}

CString FileTransferOperation::JoinRemote(LPCSTR directory, LPCSTR name, BOOL isDirectory) const
{
    CString path = directory;
    if (Dialect())
        Dialect()->JoinPath(path, name, isDirectory);
    return path;
}

CString FileTransferOperation::LocalDestinationName(LPCSTR serverName, bool &refused) const
{
    CString name = MakeSafeLocalName(serverName);
    refused = name.IsEmpty();
    return name;
}

CString FileTransferOperation::RemoteDestinationName(LPCSTR name) const
{
    CString out = name;
    int fileSystemCase = m_remoteSession ? m_remoteSession->m_configuration.m_fileSystemCase : 0;
    if (fileSystemCase == 1)
        out.MakeUpper();
    else if (fileSystemCase == 2)
        out.MakeLower();
    return out;
}

int FileTransferOperation::EffectiveType(const FileObject *item) const
{
    if (m_requestType == 1 || m_requestType == 2)
        return m_requestType;
    LPCSTR name = item ? item->GetName() : "";
    LPCSTR dot = std::strrchr(name, '.');
    MIMETypeManager *types = AppFileTypes();
    if (dot && dot[1] && types)
        if (FileTypeRecord *record = types->FindByExtension(dot + 1))
            return record->m_transferType;
    GlobalConfiguration *global = AppGlobalConfiguration();
    return global ? int(global->m_transferType) : 0;
}

// --- create and start ---

BOOL FileTransferOperation::Create(const TransferOperationRequest &request)
{
    if (!TransferOperationBase::Create(request))
        return FALSE;
    Level top;
    top.owned = false;
    if (request.sourceItems) {
        m_sourceList.Copy(*request.sourceItems);
        for (INT_PTR i = 0; i < request.sourceItems->GetSize(); ++i)
            top.items.push_back(static_cast<FileObject *>(request.sourceItems->GetAt(i)));
    }
    m_levels.clear();
    m_levels.push_back(std::move(top));
    if (request.destinationItems) {
        m_destinationList.Copy(*request.destinationItems);
        if (request.destinationItems->GetSize() > 0)
            m_destinationItem = static_cast<const FileObject *>(request.destinationItems->GetAt(0));
    }
    m_resumeFlag = request.resume;
    m_requestType = request.transferType;
    m_fallbackType = request.rememberedType;
    m_mode = request.mode;
    if ((request.sourceSession != nullptr) == (request.destinationSession != nullptr))
        return FALSE;
    m_download = request.sourceSession != nullptr;
    m_remoteSession = m_download ? request.sourceSession : request.destinationSession;
    m_remoteConnection = m_download ? request.sourceConnection : request.destinationConnection;
    if (m_resumeFlag)
        m_restart = m_remoteSession->m_configuration.m_restartParameters;
    if (request.overwriteAction >= 0 && request.overwriteAction <= 4) {
        m_overwriteAction = request.overwriteAction;
    } else {
        GlobalConfiguration *global = AppGlobalConfiguration();
        m_overwriteAction = global ? int(global->m_overwriteAction) : 0;
    }
    return TRUE;
}

BOOL FileTransferOperation::Start()
{
    m_cancelStarted = m_abortSent = m_dataClosed = m_abortDone = false;
    m_phase = PHASE_IDLE;
    m_operationStartTick = GetTickCount64();
    StartProgress();
    m_totalBytes = m_bytesMoved = m_fileSize = m_fileMoved = m_restartSum = m_fileRestart = 0;
    m_totalFiles = m_filesDone = m_filesSkipped = 0;
    m_itemsRefused = 0;
    m_accumulatedMs = 0;
    m_fileTiming = false;
    for (FileObject *item : m_levels[0].items) {
        WIN32_FIND_DATAA data;
        if (item && ReadSourceInfo(item, data) && !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            ++m_totalFiles;
            m_totalBytes += find_data_size(data);
        }
    }
    if (m_observer)
        m_observer->UpdateProgress(TRUE);

    Connection *connection = m_remoteConnection;
    if (connection && connection->IsConnected()) {
        connection->SetCallback(reinterpret_cast<DWORD_PTR>(this), &FileTransferOperation::Dispatch);
        OnConnecting(FTP_OK);
        return TRUE;
    }
    CString text;
    text.Format(load_text(IDS_OPS_XFER_ESTABLISHING), static_cast<LPCSTR>(m_remoteSession->m_configuration.m_hostAddress));
    StatusText(text);
    if (connection)
        connection->SetCallback(reinterpret_cast<DWORD_PTR>(this), &FileTransferOperation::Dispatch);
    FtpResult result = m_remoteSession->EnsureConnected(&m_remoteConnection, &FileTransferOperation::Dispatch,
                                                        reinterpret_cast<DWORD_PTR>(this));
    if (result != FTP_PENDING)
        OnConnecting(result);
    return TRUE;
}

// The data socket buffers: a size the user set stays as given; "system default" gets sizes
// chosen by what the next data connection carries. Each socket call is costly under Wine, so a
// large file wants large buffers (fewer, larger receives and sends); a small file or a listing
// keeps the system's (a size set on the socket costs a call per connection, and a small file
// gains nothing from it).
void FileTransferOperation::ApplyBufferSizes(bool large)
{
    FTPConnection *ftp = RemoteFtp();
    GlobalConfiguration *global = AppGlobalConfiguration();
    if (!ftp || !global)
        return;
    if (int(global->m_receiveBufferSize) <= 0)
        ftp->SetOption(1, large ? LargeReceiveBuffer : -1);
    if (int(global->m_sendBufferSize) <= 0)
        ftp->SetOption(2, large ? LargeSendBuffer : -1);
    m_bufferSizesApplied = true;
}

void FileTransferOperation::RestoreBufferSizes()
{
    FTPConnection *ftp = RemoteFtp();
    GlobalConfiguration *global = AppGlobalConfiguration();
    if (!ftp || !global || !m_bufferSizesApplied)
        return;
    ftp->SetOption(1, global->m_receiveBufferSize);
    ftp->SetOption(2, global->m_sendBufferSize);
    m_bufferSizesApplied = false;
}

void FileTransferOperation::OnConnecting(FtpResult result)
{
    UINT status = 0;
    switch (result) {
    case FTP_OK:
        if (m_cancelStarted)
            return;   // cancelled while logging in: the closing steps end it, the login done
        m_directoryKnown = false;
        ApplyBufferSizes(false);
        // OnDataReadable reads on every notice and leaves the server's close to its own event;
        // OnDataWritable sends until the socket would block or the file ends.
        if (FTPConnection *ftp = RemoteFtp()) {
            ftp->SetOption(3, 1);
            ftp->SetOption(4, 1);
        }
        if (m_mode == MODE_CONTINUE)
            ContinueRecorded();
        else
            PostStep(WM_NEXT_ITEM, 0);
        return;
    case FTP_S_CONNECTED: status = IDS_OPS_XFER_CONNECTED; break;
    case FTP_S_WAITING_TO_RETRY: status = IDS_OPS_XFER_WAITING_RETRY; break;
    case FTP_E_LOOKUP_PENDING: status = IDS_OPS_XFER_RESOLVING; break;
    case FTP_S_LOGGED_IN: status = IDS_OPS_XFER_LOGGED_IN; break;
    case FTP_S_SYSTEM_QUERY: status = IDS_OPS_XFER_SYSTEM_QUERY; break;
    case FTP_S_SYSTEM_KNOWN: status = IDS_OPS_XFER_SYSTEM_KNOWN; break;
    case FTP_S_UMASK_SENT: status = IDS_OPS_XFER_UMASK_SENT; break;
    case FTP_S_UMASK_DONE: status = IDS_OPS_XFER_UMASK_DONE; break;
    case FTP_E_CONNECT_PENDING: {
        CString text;
        text.Format(load_text(IDS_OPS_XFER_ESTABLISHING), static_cast<LPCSTR>(m_remoteSession->m_configuration.m_hostAddress));
        StatusText(text);
        return;
    }
    case FTP_S_LOGIN_SENT:
    case FTP_S_DIRECTORY_STATUS:
    case FTP_PENDING:
        return;
    case FTP_E_CANCELLED:
        m_result = RESULT_CANCELLED;
        PostFinish();
        return;
    default:
        if (m_cancelStarted) {
            PostFinish();   // the login the cancel waited for failed: nothing more to close
            return;
        }
        Status(IDS_OPS_XFER_CONNECTION_FAILED);
        Fail(IDS_OPS_XFER_CONNECT_FAILED, MB_ICONEXCLAMATION);
        return;
    }
    Status(status);
}

/*
 * ContinueRecorded: mode 5 takes the file of the restart record as its one item and resumes it
 * (overwrite action 4), whatever the request's items.
 */
void FileTransferOperation::ContinueRecorded()
{
    m_fileType = m_restart.m_transferType;
    m_recordRestart = true;
    m_phase = m_restart.m_direction == 1 ? PHASE_RECEIVING : PHASE_SENDING;
    m_sourcePath = m_restart.m_sourcePath;
    m_destinationPath = m_restart.m_destinationPath;
    if (m_observer) {
        m_observer->SetTransferType(m_fileType);
        m_observer->SetItemPaths(m_sourcePath, m_destinationPath);
    }
    m_isDirectory = false;
    m_current = nullptr;
    m_currentArgument = 0;
    Status(IDS_OPS_XFER_CHANGING_DIRECTORIES);
    m_destination = ItemInfo();
    m_overwriteAction = 4;
    m_checkDirectory = true;
    FtpResult result;
    auto split_local = [](const CString &path, CString &folder, CString &name) {
        int slash = path.ReverseFind('\\');
        folder = slash >= 0 ? path.Left(slash) : CString();
        name = slash >= 0 ? path.Mid(slash + 1) : path;
    };
    if (m_download) {
        Dialect()->ParsePath(m_sourcePath, m_sourceDirectory, m_sourceName);
        split_local(m_destinationPath, m_destinationDirectory, m_destinationName);
        result = ChangeRemoteDirectory(m_sourceDirectory);
    } else {
        split_local(m_sourcePath, m_sourceDirectory, m_sourceName);
        Dialect()->ParsePath(m_destinationPath, m_destinationDirectory, m_destinationName);
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!GetFileAttributesExA(m_sourcePath, GetFileExInfoStandard, &data)) {
            PostStep(WM_NEXT_ITEM, 0);
            return;
        }
        m_source.exists = true;
        m_source.size = (ULONGLONG(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        m_source.write = data.ftLastWriteTime;
        ++m_totalFiles;
        m_totalBytes += m_source.size;
        result = ChangeRemoteDirectory(m_destinationDirectory);
    }
    if (result != FTP_PENDING)
        OnDirectoryChanged(result);
}

// --- the connection's events ---

void FileTransferOperation::Dispatch(DWORD_PTR context, int event, FtpResult result, DWORD_PTR data)
{
    reinterpret_cast<FileTransferOperation *>(context)->OnEvent(event, result, data);
}

void FileTransferOperation::OnEvent(int event, FtpResult result, DWORD_PTR data)
{
    if (IsFinished())
        return;
    m_lastEventTick = GetTickCount64();
    switch (event) {
    case ConnectionEvent::Connect: OnConnecting(result); break;
    case ConnectionEvent::Closed: OnLostConnection(result); break;
    case ConnectionEvent::DirectoryMade: OnDirectoryMade(result); break;
    case ConnectionEvent::ListingStarted: OnListingStarted(result); break;
    case ConnectionEvent::ListingData: OnListingData(result); break;
    case ConnectionEvent::ListingDone: OnListingDone(result); break;
    case ConnectionEvent::DirectoryChanged: OnDirectoryChanged(result); break;
    case ConnectionEvent::TransferStarted: OnTransferOpened(result); break;
    case ConnectionEvent::DataReadable: OnDataReadable(result); break;
    case ConnectionEvent::DataWritable: OnDataWritable(result); break;
    case ConnectionEvent::TransferDone: OnTransferDone(result); break;
    case ConnectionEvent::AbortDone:
        m_dataClosed = m_abortDone = true;
        break;
    case ConnectionEvent::ItemListed: OnItemListed(result, reinterpret_cast<const FileObject *>(data)); break;
    case ConnectionEvent::SizeDone: {
        ULONGLONG size = data ? *reinterpret_cast<const DWORD *>(data) : 0;
        // The event carries 32 bits; the engine keeps the whole size.
        if (result == FTP_OK && RemoteFtp() && RemoteFtp()->GetEngine())
            size = RemoteFtp()->GetEngine()->GetLastSize();
        OnSizeKnown(result, size);
        break;
    }
    case ConnectionEvent::LogLine: {
        GlobalConfiguration *global = AppGlobalConfiguration();
        const LineEntry *line = reinterpret_cast<const LineEntry *>(data);
        if (line && global && global->m_enableTransferLog) {
            CString text(line->text, line->length < 0 ? int(std::strlen(line->text)) : line->length);
            Log(text, LINE_RECEIVED);
        }
        break;
    }
    default:
        break;
    }
}

// --- next item ---

bool FileTransferOperation::TakeNextItem(LPARAM argument, FileObject *&item)
{
    if (argument != 0) {
        item = m_current;
        return true;
    }
    for (;;) {
        if (m_walkLevel >= m_levels.size()) {
            PostFinish();
            return false;
        }
        Level &level = m_levels[m_walkLevel];
        if (m_walkIndex < level.items.size()) {
            item = level.items[m_walkIndex++];
            m_current = item;
            return true;
        }
        ++m_walkLevel;
        m_walkIndex = 0;
        PostStep(WM_NEXT_ITEM, 0);
        return false;
    }
}

bool FileTransferOperation::ReadSourceInfo(const FileObject *item, WIN32_FIND_DATAA &data)
{
    std::memset(&data, 0, sizeof data);
    if (m_download)
        return FileObjectToFindData(*item, data) != FALSE;
    // The item's own facts, by name (a search would open and read its folder, per file of a
    // tree; under Wine that is several server requests).
    WIN32_FILE_ATTRIBUTE_DATA local;
    if (!GetFileAttributesExA(JoinLocal(item->GetPath(), item->GetName()), GetFileExInfoStandard, &local))
        return false;
    FindDataFromFacts(local, item->GetName(), data);
    return true;
}

void FileTransferOperation::SkipCounters()
{
    ++m_filesSkipped;
    m_totalBytes = m_totalBytes > m_source.size ? m_totalBytes - m_source.size : 0;
    if (m_totalFiles)
        --m_totalFiles;
    if (m_observer)
        m_observer->UpdateProgress(TRUE);
    PostStep(WM_NEXT_ITEM, 0);
}

void FileTransferOperation::SkipLogged(UINT textId)
{
    LogId(textId, LINE_INFO);
    SkipCounters();
}

void FileTransferOperation::OnNextItem(LPARAM argument)
{
    if (m_cancelStarted)
        return;
    if (!m_remoteConnection || !m_remoteConnection->IsConnected()) {
        PostFinish();
        return;
    }
    size_t levelOfItem = m_walkLevel;
    FileObject *item = nullptr;
    if (!TakeNextItem(argument, item))
        return;
    if (argument == 0)
        m_currentArgument = 0;
    else
        levelOfItem = m_itemLevel;
    m_itemLevel = levelOfItem;
    m_currentArgument = argument;
    if (!item) {
        MessageId(IDS_OPS_XFER_INVALID_ITEM, MB_ICONEXCLAMATION);
        PostStep(WM_NEXT_ITEM, 0);
        return;
    }

    // The source's information.
    WIN32_FIND_DATAA data;
    if (m_download && is_unresolved_link(*item)) {
        CString text;
        text.Format(load_text(IDS_OPS_XFER_UNRESOLVED_LINK), item->GetName());
        Log(text, LINE_INFO);
        PostStep(WM_NEXT_ITEM, 0);
        return;
    }
    if (!ReadSourceInfo(item, data)) {
        MessageId(IDS_OPS_XFER_NO_SOURCE_INFO, MB_ICONEXCLAMATION);
        PostStep(WM_NEXT_ITEM, 0);
        return;
    }
    m_isDirectory = (item->attributes & FileKind::Directory) != 0;
    // Mode 7 tries a remote item as a directory first (a listing may not tell its kind) and
    // takes it again as a file when that fails. A local item is what the file system says: an
    // upload of a file tried as a directory would make an empty remote directory of its name.
    if (m_mode == MODE_TRY_DIRECTORY)
        m_isDirectory = m_download ? argument == 0 : (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (m_isDirectory && (std::strcmp(item->GetName(), ".") == 0 || std::strcmp(item->GetName(), "..") == 0)) {
        PostStep(WM_NEXT_ITEM, 0);
        return;
    }

    // Source directory and name; the destination name.
    if (m_download) {
        Dialect()->GetEntryPathAndName(*item, m_sourceDirectory, m_sourceName);
        if (m_sourceDirectory.IsEmpty())
            m_sourceDirectory = item->GetPath();
        CString name = item->GetName();
        GlobalConfiguration *global = AppGlobalConfiguration();
        if (!m_isDirectory && m_remoteSession->m_systemType == SystemType::Vms) {
            // A VMS file's version is kept apart from its name: "Retain File Version Number"
            // names the local copy with it ("A.TXT;3"), else without (a version typed into the
            // name goes too).
            if (global && global->m_retainFileVersionNumber) {
                Dialect()->GetVersionedName(*item, name);
            } else {
                int semicolon = name.Find(';');
                if (semicolon >= 0)
                    name = name.Left(semicolon);
            }
        }
        bool refused = false;
        m_destinationName = LocalDestinationName(name, refused);
        if (refused) {
            CString text;
            text.Format(load_text(IDS_OPS_XFER_UNSAFE_NAME), item->GetName());
            Log(text, LINE_INFO);
            if (!m_isDirectory) {
                m_source.size = item->GetSize();
                SkipCounters();
            } else {
                PostStep(WM_NEXT_ITEM, 0);
            }
            return;
        }
    } else {
        m_sourceDirectory = item->GetPath();
        m_sourceName = item->GetName();
        m_destinationName = RemoteDestinationName(item->GetName());
    }
    m_fileType = m_isDirectory ? 1 : EffectiveType(item);

    if (!ReadDestination(argument))
        return;

    // The level's place below the top destination.
    const CString &relative = m_levels[m_itemLevel].relative;
    if (!relative.IsEmpty())
        m_destinationDirectory = m_download ? JoinLocal(m_destinationDirectory, relative)
                                            : JoinRemote(m_destinationDirectory, relative, TRUE);
    if (m_download) {
        m_destinationPath = JoinLocal(m_destinationDirectory, m_destinationName);
        if (m_isDirectory)
            Dialect()->GetFullPath(*item, m_sourcePath);
        else
            m_sourcePath = JoinRemote(m_sourceDirectory, m_sourceName, FALSE);
    } else {
        m_destinationPath = JoinRemote(m_destinationDirectory, m_destinationName, m_isDirectory);
        m_sourcePath = JoinLocal(m_sourceDirectory, m_sourceName);
    }

    // A tree's files go by faster than a view can draw them: each file's paths, type and
    // routine statuses are paced (report_pacer.h).
    if (m_observer) {
        m_pacer.RoutineTransferType(-1);
        m_pacer.RoutineItemPaths(m_sourcePath, m_destinationPath);
    }
    RoutineStatus(IDS_OPS_XFER_CHANGING_DIRECTORIES);
    m_source = ItemInfo();
    m_destination = ItemInfo();
    m_resumeOffset = 0;
    m_checkDirectory = true;

    FtpResult result;
    if (m_download) {
        m_source.size = item->GetSize();
        m_source.write = item->lastWriteTime;
        result = ChangeRemoteDirectory(m_isDirectory ? m_sourcePath : m_sourceDirectory);
    } else {
        WIN32_FILE_ATTRIBUTE_DATA local;
        if (!GetFileAttributesExA(m_sourcePath, GetFileExInfoStandard, &local)) {
            CString text;
            text.Format(load_text(IDS_OPS_XFER_SOURCE_MISSING), static_cast<LPCSTR>(m_sourcePath));
            Message(text, MB_ICONEXCLAMATION);
            PostStep(WM_NEXT_ITEM, 0);
            return;
        }
        m_source.exists = true;
        m_source.size = (ULONGLONG(local.nFileSizeHigh) << 32) | local.nFileSizeLow;
        m_source.creation = local.ftCreationTime;
        m_source.access = local.ftLastAccessTime;
        m_source.write = local.ftLastWriteTime;
        result = ChangeRemoteDirectory(m_destinationDirectory);
    }
    if (result != FTP_PENDING)
        OnDirectoryChanged(result);
}

/*
 * ReadDestination: the destination directory (and, for a file destination, the name) from the
 * request's destination item. False when the operation stops (a message was shown).
 */
bool FileTransferOperation::ReadDestination(LPARAM argument)
{
    const FileObject *target = m_destinationItem;
    if (!target) {
        Fail(IDS_OPS_XFER_NO_DESTINATION_INFO);
        return false;
    }
    bool asDirectory;
    if (m_download) {
        CString full = JoinLocal(target->GetPath(), target->GetName());
        // A folder seen once stays one for the operation: a tree's files do not look again.
        if (m_targetFolderSeen.IsEmpty() || m_targetFolderSeen != full) {
            DWORD attributes = GetFileAttributesA(full);
            if (attributes == INVALID_FILE_ATTRIBUTES) {
                Fail(IDS_OPS_XFER_NO_DESTINATION_INFO);
                return false;
            }
            asDirectory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            if (asDirectory)
                m_targetFolderSeen = full;
        } else {
            asDirectory = true;
        }
        if (m_mode == MODE_TRY_DIRECTORY_DESTINATION)
            asDirectory = argument == 0;
        if (asDirectory) {
            m_destinationDirectory = full;
        } else {
            m_destinationDirectory = target->GetPath();
            if (m_itemLevel == 0 && !m_isDirectory)
                m_destinationName = target->GetName();
        }
        return true;
    }
    if (is_unresolved_link(*target)) {
        CString text;
        text.Format(load_text(IDS_OPS_XFER_DESTINATION_LINK), target->GetName());
        Message(text, MB_ICONSTOP);
        m_result = RESULT_FAILED;
        PostFinish();
        return false;
    }
    asDirectory = (target->attributes & FileKind::Directory) != 0;
    if (m_mode == MODE_TRY_DIRECTORY_DESTINATION)
        asDirectory = argument == 0;
    if (asDirectory) {
        Dialect()->GetFullPath(*target, m_destinationDirectory);
    } else {
        m_destinationDirectory = target->GetPath();
        if (m_itemLevel == 0 && !m_isDirectory)
            m_destinationName = RemoteDestinationName(target->GetName());
    }
    return true;
}

// --- checking the item ---

/*
 * ChangeRemoteDirectory: CWD to an absolute path, or 0 at once when the server stands there
 * already (a tree's files share their directory: one CWD per directory, not per file).
 */
FtpResult FileTransferOperation::ChangeRemoteDirectory(const CString &path)
{
    if (m_directoryKnown && m_currentDirectory == path)
        return FTP_OK;
    m_directoryKnown = false;
    m_pendingDirectory = path;
    return m_remoteConnection->ChangeDirectory(path);
}

void FileTransferOperation::OnDirectoryChanged(FtpResult result)
{
    if (result == FTP_OK && !m_pendingDirectory.IsEmpty()) {
        m_currentDirectory = m_pendingDirectory;
        m_directoryKnown = true;
    }
    if (result != FTP_PENDING && result != FTP_S_LOGIN_SENT)
        m_pendingDirectory.Empty();
    if (m_cancelStarted)
        return;
    if (result == FTP_OK) {
        if (!m_checkDirectory) {
            PostStep(WM_ENTER_DIRECTORY, 1);
            return;
        }
        m_checkDirectory = false;
        int options = m_remoteSession->m_systemType == SystemType::Unix ? m_remoteSession->GetListOptions(0x601) : 0;
        FtpResult next;
        if (m_download && !m_isDirectory) {
            // An entry of a listing this operation made has its size and time already; with no
            // target to decide about, listing it again would only cost a data connection. Such
            // a target is made at once, and the make itself says whether it existed: one look-up
            // of the name fewer per file, and a missing name makes Wine read the whole folder.
            if (m_itemLevel > 0 && m_mode != MODE_CONTINUE && (m_fileType == 1 || m_fileType == 2) &&
                CreateAbsentTarget()) {
                m_listingFailed = false;
                m_listResult = FTP_OK;
                OnStartFile(0);
                return;
            }
            WIN32_FILE_ATTRIBUTE_DATA local;
            if (GetFileAttributesExA(m_destinationPath, GetFileExInfoStandard, &local) &&
                !(local.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
                m_destination.exists = true;
                m_destination.size = (ULONGLONG(local.nFileSizeHigh) << 32) | local.nFileSizeLow;
                m_destination.creation = local.ftCreationTime;
                m_destination.access = local.ftLastAccessTime;
                m_destination.write = local.ftLastWriteTime;
            }
            // Opened at once as above (the transfer type is asked first, or the make failed and
            // the open reports why): the target's absence was just seen.
            if (!m_destination.exists && m_itemLevel > 0 && m_mode != MODE_CONTINUE) {
                m_listingFailed = false;
                m_listResult = FTP_OK;
                m_destinationAbsent = true;
                OnStartFile(0);
                return;
            }
            RoutineStatus(IDS_OPS_XFER_CHECKING_FILE);
            ApplyBufferSizes(false);
            next = m_remoteConnection->ListItem(m_sourceName, 0, options);
            if (next != FTP_PENDING)
                OnItemListed(next, nullptr);
        } else if (m_download) {
            m_source.exists = true;
            if (GetFileAttributesA(m_destinationDirectory) == INVALID_FILE_ATTRIBUTES) {
                PostStep(WM_NEXT_ITEM, 0);
                return;
            }
            DWORD attributes = GetFileAttributesA(m_destinationPath);
            bool exists = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
            PostStep(WM_ENTER_DIRECTORY, exists ? 1 : 0);
        } else if (m_isDirectory) {
            if (m_destinationName.IsEmpty()) {
                PostStep(WM_ENTER_DIRECTORY, 1);
                return;
            }
            Status(IDS_OPS_XFER_CHECKING_DIRECTORY);
            if (m_remoteSession->m_systemType == SystemType::Vms) {
                m_directoryKnown = false;
                m_pendingDirectory.Empty();
                next = m_remoteConnection->ChangeDirectory("[." + m_destinationName + "]");
            } else {
                next = ChangeRemoteDirectory(m_destinationPath);
            }
            if (next != FTP_PENDING)
                OnDirectoryChanged(next);
        } else {
            if (m_overwriteAction == 1) {
                OnStartFile(0);   // nothing to decide: straight on, as a download's absent target
                return;
            }
            RoutineStatus(IDS_OPS_XFER_CHECKING_FILE);
            ApplyBufferSizes(false);
            next = m_remoteConnection->ListItem(m_destinationName, 0, options);
            if (next != FTP_PENDING)
                OnItemListed(next, nullptr);
        }
        return;
    }
    if (result == FTP_E_CANCELLED) {
        PostStep(WM_NEXT_ITEM, 0);
        return;
    }
    if (result == FTP_PENDING || result == FTP_S_LOGIN_SENT)
        return;
    if (m_checkDirectory) {
        if ((m_mode == MODE_TRY_DIRECTORY || m_mode == MODE_TRY_DIRECTORY_DESTINATION) && m_currentArgument == 0) {
            PostStep(WM_NEXT_ITEM, 1);
        } else {
            m_checkDirectory = false;
            PostStep(WM_NEXT_ITEM, 0);
        }
        return;
    }
    PostStep(WM_ENTER_DIRECTORY, 0);
}

void FileTransferOperation::OnItemListed(FtpResult result, const FileObject *item)
{
    if (m_cancelStarted)
        return;
    m_listResult = result;
    m_listingFailed = result != FTP_OK;
    if (result == FTP_OK && item) {
        if (m_download) {
            m_source.size = item->GetSize();
            m_source.creation = item->creationTime;
            m_source.access = item->lastAccessTime;
            m_source.write = item->lastWriteTime;
            if (m_mode == MODE_CONTINUE) {
                ++m_totalFiles;
                m_totalBytes += m_source.size;
            }
        } else {
            m_destination.exists = true;
            m_destination.size = item->GetSize();
            m_destination.creation = item->creationTime;
            m_destination.access = item->lastAccessTime;
            m_destination.write = item->lastWriteTime;
        }
    }
    if (result == FTP_OK) {
        if (!m_destination.exists) {
            PostStep(WM_START_FILE, 0);
            return;
        }
        switch (m_overwriteAction) {
        case 2:
            SkipLogged(IDS_OPS_XFER_SKIP_EXISTS);
            return;
        case 1:
            PostStep(WM_START_FILE, 0);
            return;
        case 3:
            if (CompareFileTime(&m_destination.write, &m_source.write) < 0) {
                PostStep(WM_START_FILE, 0);
            } else {
                LogId(IDS_OPS_XFER_SKIP_NOT_OLDER, LINE_INFO);
                PostStep(WM_NEXT_ITEM, 0);
            }
            return;
        default:
            break;
        }
    } else if (result == FTP_E_REPLY_550 && !m_download) {
        m_destination = ItemInfo();
        PostStep(WM_START_FILE, 0);
        return;
    }
    AskSize();
}

void FileTransferOperation::AskSize()
{
    FTPConnection *ftp = RemoteFtp();
    LPCSTR name = m_download ? m_sourceName : m_destinationName;
    FtpResult result = ftp ? ftp->Size(name, 0, m_fileType == 1 ? TRANSFER_ASCII : 0) : FTP_E_FAILED;
    if (result != FTP_PENDING)
        OnSizeKnown(result, 0);
}

void FileTransferOperation::OnSizeKnown(FtpResult result, ULONGLONG size)
{
    if (m_cancelStarted)
        return;
    // Decided from the message loop, not inside the connection's reply handler: a question asked
    // from there would hold back the connection's close until it was answered, so it could not
    // be ended when the server goes, and its answer would be tried on the dead connection.
    m_savedSizeResult = result;
    m_savedSize = size;
    PostStep(WM_OPERATION_STEP, 0);
}

void FileTransferOperation::OnOperationStep(LPARAM)
{
    if (m_cancelStarted || m_finishPosted || IsFinished())
        return;
    DecideOverwrite(m_savedSizeResult, m_savedSize);
}

/*
 * DecideOverwrite: the size of the remote file is known (or not): skip, replace, resume, or
 * ask. A resume is possible when the target is shorter than the source and not empty.
 */
void FileTransferOperation::DecideOverwrite(FtpResult result, ULONGLONG size)
{
    BOOL canResume = FALSE;
    ULONGLONG resumeAt = 0;
    if (result == FTP_OK) {
        if (m_download) {
            m_source.exists = true;
            if (m_listingFailed) {
                m_source.size = size;
                m_source.creation = m_source.access = m_source.write = FILETIME{0, 0};
            }
            canResume = m_destination.size != 0 && size > m_destination.size;
            resumeAt = m_destination.size;
        } else {
            m_destination.exists = true;
            if (m_listingFailed) {
                m_destination.size = size;
                m_destination.creation = m_destination.access = m_destination.write = FILETIME{0, 0};
            }
            canResume = size != 0 && m_source.size > size;
            resumeAt = size;
        }
    } else if (result == FTP_E_REPLY_550) {
        if (!m_download) {
            PostStep(WM_START_FILE, 0);
            return;
        }
    } else if (!m_download && m_listingFailed && m_listResult != FTP_E_REPLY_550) {
        // Neither the listing nor SIZE could tell whether the target exists.
        m_savedSizeResult = result;
        m_savedSize = size;
        if (WaitForDragToEnd(PROMPT_REPLACE, 1))
            return;
        ConnectionPrompts *prompts = GetConnectionPrompts();
        BOOL toAll = FALSE;
        int answer = IDCANCEL;
        {
            m_pacer.Flush();
            BusyCounterGuard open(&m_openPrompts), asking(&m_transferPrompts);
            answer = prompts ? prompts->AskUnverifiedReplace(m_destinationName, toAll) : IDCANCEL;
        }
        if (EndedWhileAsking())
            return;
        if (answer == IDYES) {
            if (toAll)
                m_overwriteAction = 1;
            PostStep(WM_START_FILE, 0);
        } else if (answer == IDNO) {
            if (toAll)
                m_overwriteAction = 2;
            SkipLogged(IDS_OPS_XFER_SKIP_BY_USER);
        } else {
            m_result = RESULT_CANCELLED;
            PostFinish();
        }
        return;
    }
    if (!m_destination.exists) {
        PostStep(WM_START_FILE, 0);
        return;
    }
    switch (m_overwriteAction) {
    case 2:
        SkipLogged(IDS_OPS_XFER_SKIP_EXISTS);
        return;
    case 1:
        PostStep(WM_START_FILE, 0);
        return;
    default:
        break;
    }
    if (m_overwriteAction == 4 && canResume) {
        m_resumeOffset = resumeAt;
        PostStep(WM_START_FILE, 1);
        return;
    }
    if (m_mode == MODE_CONTINUE) {
        PostStep(WM_START_FILE, 0);
        return;
    }
    m_savedSizeResult = result;
    m_savedSize = size;
    if (WaitForDragToEnd(PROMPT_REPLACE, 0))
        return;
    AskReplace(canResume, resumeAt);
}

void FileTransferOperation::AskReplace(BOOL canResume, ULONGLONG resumeAt)
{
    ReplacePrompt prompt;
    prompt.name = m_download ? m_destinationName : m_sourceName;
    prompt.buttonSet = 6 | (canResume ? 0x10 : 0) | (m_download ? 0x20 : 0);
    prompt.allowToAll = m_levels[0].items.size() > 1 || m_itemLevel > 0;
    prompt.existing.path = m_destinationPath;
    prompt.existing.size = m_destination.size;
    prompt.existing.time = m_destination.write;
    prompt.existing.dialect = m_download ? nullptr : Dialect();
    prompt.incoming.path = m_sourcePath;
    prompt.incoming.size = m_source.size;
    prompt.incoming.time = m_source.write;
    prompt.incoming.dialect = m_download ? Dialect() : nullptr;
    ConnectionPrompts *prompts = GetConnectionPrompts();
    int answer = IDCANCEL;
    {
        m_pacer.Flush();
        BusyCounterGuard open(&m_openPrompts), asking(&m_transferPrompts);
        answer = prompts ? prompts->AskFileReplace(prompt) : IDCANCEL;
    }
    if (EndedWhileAsking())
        return;
    if (answer != IDOK) {
        m_result = RESULT_CANCELLED;
        PostFinish();
        return;
    }
    if (m_download && !prompt.existing.path.IsEmpty() && prompt.existing.path != m_destinationPath) {
        // Rename...: the file goes to the path the user chose.
        m_destinationPath = prompt.existing.path;
    }
    switch (prompt.choice) {
    case 1:
        if (m_observer)
            m_observer->SetItemPaths(nullptr, m_destinationPath);
        if (prompt.toAll)
            m_overwriteAction = 1;
        PostStep(WM_START_FILE, 0);
        break;
    case 4:
        if (prompt.toAll)
            m_overwriteAction = 4;
        m_resumeOffset = canResume ? resumeAt : 0;
        PostStep(WM_START_FILE, canResume ? 1 : 0);
        break;
    case 2:
        if (prompt.toAll)
            m_overwriteAction = 2;
        SkipLogged(IDS_OPS_XFER_SKIP_FILE_BY_USER);
        break;
    default:
        m_result = RESULT_CANCELLED;
        PostFinish();
        break;
    }
}

void FileTransferOperation::ResumePrompt(int prompt, LPARAM argument)
{
    if (prompt == PROMPT_REPLACE) {
        if (argument == 1)
            DecideOverwrite(m_savedSizeResult, m_savedSize);
        else
            DecideOverwrite(m_savedSizeResult, m_savedSize);
        return;
    }
    TransferOperationBase::ResumePrompt(prompt, argument);
}

// --- lost connection, cancel and closing ---

void FileTransferOperation::OnLostConnection(FtpResult code)
{
    // The close that follows a failure already reported (a refused login) says nothing new.
    if (m_finishPosted)
        return;
    if (!m_cancelStarted) {
        CString reply = LastReplyText();
        if (reply.IsEmpty())
            reply = load_text(IDS_OPS_XFER_NO_INFORMATION);
        CString text;
        text.Format(load_text(IDS_OPS_XFER_CONNECTION_LOST), int(code), static_cast<LPCSTR>(reply));
        Message(text, MB_ICONSTOP);
    }
    m_recordRestart = true;
    m_directoryKnown = false;
    Status(IDS_OPS_XFER_CLOSED_BY_SERVER);
    EndTransfersFailed(FALSE);
    if (!m_cancelStarted)
        m_result = RESULT_FAILED;
    m_connectionLost = true;
    // A transfer prompt on show is about the connection just lost: it is ended with Cancel, and
    // its caller ends the operation (EndedWhileAsking).
    if (m_transferPrompts > 0) {
        if (ConnectionPrompts *prompts = GetConnectionPrompts())
            prompts->CloseOpenPrompt();
    }
    PostFinish();
}

void FileTransferOperation::Cancel()
{
    if (m_cancelStarted || IsFinished())
        return;
    m_cancelStarted = true;
    m_cancelling = TRUE;
    m_recordRestart = true;
    m_abortSent = m_dataClosed = m_abortDone = false;
    Status(IDS_OPS_XFER_ABORTED);
    m_closeStep = 0;
    OnCloseStep();
    BeginClosing();
}

/*
 * OnCloseStep: one step of closing after a cancel, on the sink's timer (500 ms):
 *   0  note the time
 *   1  a login under way is let end first (up to LoginWaitMs), so that the connection goes back
 *      ready for the next command; then an upload ends its data (the server sees the end of the
 *      file); anything else sends ABOR
 *   2  two seconds later: the data connection is closed by force (or the listing dropped)
 *   3  one second later: the remote connection is destroyed
 *   4  the operation ends
 * The operation ends as soon as the data connection is closed.
 */
void FileTransferOperation::OnCloseStep()
{
    if (m_dataClosed) {
        m_result = RESULT_CANCELLED;
        PostFinish();
        return;
    }
    ULONGLONG now = GetTickCount64();
    bool waited = now - m_stepTick >= m_stepWaitMs;
    switch (m_closeStep) {
    case 0:
        m_stepTick = now;
        m_stepWaitMs = 0;
        m_closeStep = 1;
        break;
    case 1:
        if (!waited)
            break;
        if (!m_abortSent && m_phase == PHASE_IDLE && RemoteFtp() && RemoteFtp()->IsLoggingIn() &&
            now - m_stepTick < LoginWaitMs)
            break;
        if (!m_abortSent) {
            if (m_phase == PHASE_SENDING) {
                Status(IDS_OPS_XFER_GRACEFUL_FAILED);
                EndTransfersFailed(FALSE);
            } else if (m_remoteConnection) {
                // Nothing to abort (between files) counts as done at once.
                if (m_remoteConnection->Abort(-1) != FTP_PENDING)
                    m_dataClosed = m_abortDone = true;
            } else {
                m_result = RESULT_CANCELLED;
                PostFinish();
                return;
            }
            m_abortSent = true;
        }
        m_stepTick = now;
        m_stepWaitMs = 2000;
        m_closeStep = 2;
        if (m_dataClosed) {
            m_result = RESULT_CANCELLED;
            PostFinish();
        }
        break;
    case 2:
        if (!waited)
            break;
        Status(IDS_OPS_XFER_GRACEFUL_FAILED);
        if (m_phase == PHASE_RECEIVING)
            EndTransfersFailed(FALSE);
        else if (m_phase == PHASE_LISTING)
            EndListing();
        m_stepTick = now;
        m_stepWaitMs = 1000;
        m_closeStep = 3;
        break;
    case 3:
        if (!waited)
            break;
        Status(IDS_OPS_XFER_FORCEFUL_FAILED);
        if (!m_remoteConnection) {
            m_result = RESULT_CANCELLED;
            PostFinish();
            return;
        }
        {
            Connection *connection = m_remoteConnection;
            m_remoteConnection = nullptr;
            connection->SetCallback(0, nullptr);
            connection->Disconnect(1);
            delete connection;
        }
        m_closeStep = 4;
        break;
    default:
        m_result = RESULT_CANCELLED;
        PostFinish();
        break;
    }
}

void FileTransferOperation::OnTimer(UINT_PTR id)
{
    TransferOperationBase::OnTimer(id);
}

// --- finish ---

void FileTransferOperation::Finish()
{
    CloseLocalFile(FALSE);
    if (m_resumeFlag && m_recordRestart && m_remoteSession) {
        ProfileRestartParameters record;
        if (!m_restartText.IsEmpty()) {
            record.m_direction = m_download ? 1 : 2;
            record.m_transferType = m_fileType;
            record.m_restartOffset = m_restartText;
            record.m_sourcePath = m_sourcePath;
            record.m_destinationPath = m_destinationPath;
            // A field the record cannot hold whole records nothing rather than a wrong point.
            if (m_restartText.GetLength() > ProfileRestartParameters::kMaxOffsetLength ||
                m_sourcePath.GetLength() > ProfileRestartParameters::kMaxPathLength ||
                m_destinationPath.GetLength() > ProfileRestartParameters::kMaxPathLength ||
                m_sourcePath.FindOneOf("\r\n") >= 0 || m_destinationPath.FindOneOf("\r\n") >= 0)
                record.Reset();
        }
        m_restart = record;
        m_remoteSession->m_configuration.m_restartParameters = record;
        m_remoteSession->SaveConfiguration();
    }
    RestoreBufferSizes();
    if (FTPConnection *ftp = RemoteFtp()) {
        ftp->SetOption(3, 0);
        ftp->SetOption(4, 0);
    }
    if (m_remoteConnection)
        m_remoteConnection->SetCallback(0, nullptr);

    TransferOperationRequest record = m_request;
    record.unused1 = 0;
    record.unused5 = 0;
    FTPConnection *connection = static_cast<FTPConnection *>(m_remoteConnection);
    DropUnsettledConnection(connection);
    m_remoteConnection = connection;
    if (m_download)
        record.sourceConnection = connection;
    else
        record.destinationConnection = connection;
    record.rememberedType = m_fallbackType == 1 || m_fallbackType == 2 ? m_fallbackType : -1;
    record.overwriteAction = m_request.overwriteAction;
    ReportFinished(record);   // may delete the operation
}
