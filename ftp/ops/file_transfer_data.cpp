// FileTransferOperation, the file itself (see file_transfer_operation.h): opening the local
// file and the remote transfer (RETR or STOR, REST when resuming), moving the data block by block,
// and the end of the file with its statistics and the stamp of a complete download.
#include "file_transfer_operation.h"

#include "connection_prompts.h"
#include "connection_session.h"
#include "file_transfer_support.h"
#include "ftp_connection.h"
#include "ops_strings.h"

#include "framework/prompt_hook.h"
#include "ftp/data_wire.h"

#include <cstring>
#include <new>

using namespace filetransfer;

// --- opening the file ---

void FileTransferOperation::OnStartFile(LPARAM argument)
{
    // The target's absence counts only when it was seen just before (no prompt in between).
    bool knownAbsent = m_destinationAbsent;
    m_destinationAbsent = false;
    bool targetReady = m_targetReady;
    m_targetReady = false;
    if (m_cancelStarted)
        return;
    ULONGLONG offset = argument ? m_resumeOffset : 0;
    if (m_fileType != 1 && m_fileType != 2) {
        knownAbsent = false;
        if (m_fallbackType == 1 || m_fallbackType == 2) {
            m_fileType = m_fallbackType;
        } else {
            if (WaitForDragToEnd(PROMPT_TRANSFER_TYPE, argument))
                return;
            TransferTypePrompt prompt;
            prompt.fileName = m_sourceName;
            prompt.transferType = 2;
            ConnectionPrompts *prompts = GetConnectionPrompts();
            int answer = IDCANCEL;
            {
                m_pacer.Flush();
                BusyCounterGuard open(&m_openPrompts), asking(&m_transferPrompts);
                answer = prompts ? prompts->AskTransferType(prompt) : IDCANCEL;
            }
            if (EndedWhileAsking())
                return;
            if (answer != IDOK) {
                m_result = RESULT_CANCELLED;
                PostFinish();
                return;
            }
            m_fileType = prompt.transferType == 1 ? 1 : 2;
            if (prompt.useForAll)
                m_fallbackType = m_fileType;
        }
    }

    CString text;
    text.Format(load_text(m_download ? IDS_OPS_XFER_OPENING_DOWNLOAD : IDS_OPS_XFER_OPENING_UPLOAD),
                static_cast<LPCSTR>(m_sourcePath), static_cast<LPCSTR>(m_destinationPath));
    Log(text, LINE_INFO);
    RoutineStatus(IDS_OPS_XFER_TRANSFERRING);
    m_bufferOffset = m_bufferCount = 0;
    m_sourceAtEnd = false;
    m_fileDone = false;
    m_uploadEnded = false;

    CFileException error;
    if (!m_download) {
        if (!m_file.Open(m_sourcePath, CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary, &error)) {
            text.Format(load_text(IDS_OPS_XFER_OPEN_SOURCE_FAILED), static_cast<LPCSTR>(m_sourcePath),
                        static_cast<LPCSTR>(system_error_text(DWORD(error.m_lOsError))));
            if (Message(text, MB_YESNO | MB_ICONEXCLAMATION) == IDYES) {
                PostStep(WM_NEXT_ITEM, 0);
            } else {
                m_result = RESULT_CANCELLED;
                PostFinish();
            }
            return;
        }
        m_fileOpen = true;
        if (offset) {
            try {
                m_file.Seek(LONGLONG(offset), CFile::begin);
            } catch (CFileException *e) {
                DWORD code = DWORD(e->m_lOsError);
                e->Delete();
                CloseLocalFile(FALSE);
                text.Format(load_text(IDS_OPS_XFER_POSITION_SOURCE_FAILED), static_cast<LPCSTR>(system_error_text(code)));
                if (Message(text, MB_YESNO | MB_ICONEXCLAMATION) == IDYES) {
                    PostStep(WM_NEXT_ITEM, 0);
                } else {
                    m_result = RESULT_CANCELLED;
                    PostFinish();
                }
                return;
            }
        }
        if (m_buffer.size() != UploadBlockSize)
            m_buffer.assign(UploadBlockSize, 0);
    } else if (targetReady) {
        // Made and opened by CreateAbsentTarget just before.
    } else {
        // An existing target is only opened here (which proves it can be written). Resumed, it
        // takes the rest of the file; replaced, the file comes into a temporary file beside it
        // that takes its place once complete: a refused, failed or cancelled download leaves
        // the earlier file as it was.
        UINT flags = CFile::modeWrite | CFile::shareDenyWrite | CFile::typeBinary;
        bool exists = !knownAbsent && GetFileAttributesA(m_destinationPath) != INVALID_FILE_ATTRIBUTES;
        if (exists || offset)
            flags |= CFile::modeCreate | CFile::modeNoTruncate;
        else
            flags |= CFile::modeCreate;
        DWORD failure = 0;
        if (!m_file.Open(m_destinationPath, flags, &error))
            failure = DWORD(error.m_lOsError);
        else
            m_fileOpen = true;
        if (m_fileOpen && exists && !offset) {
            CloseLocalFile(FALSE);
            OpenReplacementFile(failure);
        }
        if (!m_fileOpen) {
            text.Format(load_text(IDS_OPS_XFER_OPEN_TARGET_FAILED), static_cast<LPCSTR>(m_destinationPath),
                        static_cast<LPCSTR>(system_error_text(failure)));
            Message(text, MB_ICONSTOP);
            m_result = RESULT_FAILED;
            PostFinish();
            return;
        }
        if (m_replacedTarget.IsEmpty())
            m_fileCreated = !exists;
        if (offset) {
            try {
                m_file.Seek(LONGLONG(offset), CFile::begin);
            } catch (CFileException *e) {
                DWORD code = DWORD(e->m_lOsError);
                e->Delete();
                CloseLocalFile(FALSE);
                Message(system_error_text(code), MB_ICONSTOP);
                m_result = RESULT_FAILED;
                PostFinish();
                return;
            }
        }
    }

    if (m_observer)
        m_pacer.RoutineTransferType(m_fileType);
    m_fileSize = m_source.size;
    m_fileMoved = 0;
    m_restartSum += offset;
    m_fileRestart = offset;
    RoutineProgress();
    m_restartText = decimal(offset);

    ApplyBufferSizes(m_source.size > offset && m_source.size - offset >= LargeFileSize);
    FTPConnection *ftp = RemoteFtp();
    CString restart = offset ? decimal(offset) : CString();
    int typeFlag = m_fileType == 1 ? TRANSFER_ASCII : 0;
    FtpResult result;
    if (m_download) {
        m_phase = PHASE_RECEIVING;
        result = ftp ? ftp->OpenTransfer(typeFlag, m_sourceName, offset ? static_cast<LPCSTR>(restart) : nullptr) : FTP_E_FAILED;
    } else {
        m_phase = PHASE_SENDING;
        result = ftp ? ftp->OpenTransfer(typeFlag | TRANSFER_UPLOAD, m_destinationName, offset ? static_cast<LPCSTR>(restart) : nullptr)
                     : FTP_E_FAILED;
    }
    if (result != FTP_PENDING)
        OnTransferOpened(result);
}

void FileTransferOperation::OnTransferOpened(FtpResult result)
{
    if (m_cancelStarted)
        return;
    if (result == FTP_OK) {
        m_fileStartTick = GetTickCount64();
        m_fileTiming = true;
        ++m_filesDone;
        RoutineProgress();
        return;
    }
    if ((result == FTP_E_REPLY_502 || result == FTP_E_REPLY_504) && m_fileRestart != 0) {
        // The server refused REST: the file is sent again from its beginning.
        Status(IDS_OPS_XFER_OPEN_FAILED);
        EndTransfersFailed(FALSE);
        m_restartSum -= m_fileRestart;
        m_fileRestart = 0;
        m_resumeOffset = 0;
        m_phase = PHASE_IDLE;
        PostStep(WM_START_FILE, 0);
        return;
    }
    EndTransfersFailed(TRUE);
    m_phase = PHASE_IDLE;
    m_restartText.Empty();
    // The last reply says why only when it is a refusal (4xx, 5xx): a data connection that could
    // not be made leaves the server's positive passive-mode or port reply there.
    CString reply = LastReplyText();
    if (reply.IsEmpty() || (reply[0] != '4' && reply[0] != '5'))
        reply.Empty();
    CString text;
    if (!reply.IsEmpty()) {
        text.Format(load_text(IDS_OPS_XFER_OPENED_BY_SERVER), static_cast<LPCSTR>(reply));
        CString status;
        status.Format(load_text(IDS_OPS_XFER_OPEN_FAILED_TEXT), static_cast<LPCSTR>(reply));
        StatusText(status);
    } else {
        UINT id = IDS_OPS_XFER_REMOTE_NOT_OPENED;
        if (m_download && result == FTP_E_REPLY_550)
            id = IDS_OPS_XFER_READ_DENIED;
        else if (!m_download && result == FTP_E_REPLY_550)
            id = IDS_OPS_XFER_WRITE_DENIED;
        else if (!m_download && result == FTP_E_REPLY_553)
            id = IDS_OPS_XFER_DESTINATION_NOT_OPENED;
        text = load_text(id);
        Status(IDS_OPS_XFER_OPEN_FAILED);
    }
    Message(text, MB_ICONEXCLAMATION);
    ++m_itemsRefused;
    PostStep(WM_NEXT_ITEM, 0);
}

// --- moving the data ---

bool FileTransferOperation::OpenReplacementFile(DWORD &error)
{
    CString folder = m_destinationPath;
    int slash = folder.ReverseFind('\\');
    folder = slash >= 0 ? folder.Left(slash + 1) : CString(".\\");
    char temporary[MAX_PATH];
    if (!GetTempFileNameA(folder, "qln", 0, temporary)) {
        error = GetLastError();
        return false;
    }
    HANDLE file = CreateFileA(temporary, GENERIC_WRITE, FILE_SHARE_READ, nullptr, TRUNCATE_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        DeleteFileA(temporary);
        return false;
    }
    m_file.m_hFile = file;
    m_file.SetFilePath(temporary);
    m_fileOpen = true;
    m_fileCreated = true;
    m_replacedTarget = m_destinationPath;
    return true;
}

bool FileTransferOperation::CommitReplacedTarget()
{
    if (m_replacedTarget.IsEmpty())
        return true;
    CString target = m_replacedTarget;
    CString temporary = m_file.GetFilePath();
    m_replacedTarget.Empty();
    m_fileCreated = false;
    CloseLocalFile(FALSE);
    if (MoveFileExA(temporary, target, MOVEFILE_REPLACE_EXISTING))
        return true;
    DWORD code = GetLastError();
    DeleteFileA(temporary);
    CString text;
    text.Format(load_text(IDS_OPS_XFER_REPLACE_FAILED), static_cast<LPCSTR>(target),
                static_cast<LPCSTR>(system_error_text(code)));
    Message(text, MB_ICONSTOP);
    return false;
}

bool FileTransferOperation::WriteBlock(const unsigned char *data, int length)
{
    if (length <= 0)
        return true;
    try {
        m_file.Write(data, UINT(length));
    } catch (CFileException *e) {
        DWORD code = DWORD(e->m_lOsError);
        e->Delete();
        Status(code == ERROR_DISK_FULL ? IDS_OPS_XFER_DISK_FULL : IDS_OPS_XFER_WRITE_ERROR);
        Cancel();
        return false;
    }
    m_fileMoved += ULONGLONG(length);
    m_bytesMoved += ULONGLONG(length);
    m_restartText = decimal(m_fileRestart + m_fileMoved);
    if (m_observer)
        m_observer->UpdateProgress(TRUE);
    return true;
}

// Takes every block the data connection holds now. Stops at a failed write.
void FileTransferOperation::DrainDownload()
{
    FTPConnection *ftp = RemoteFtp();
    while (ftp && m_fileOpen && !m_cancelStarted) {
        const unsigned char *data = nullptr;
        int length = 0;
        FtpResult result = ftp->ReadData(&data, &length);
        if (result != FTP_OK)
            break;
        if (!WriteBlock(data, length))
            break;
    }
}

void FileTransferOperation::OnDataReadable(FtpResult result)
{
    if (m_cancelStarted) {
        if (!m_abortSent && m_remoteConnection) {
            m_abortSent = true;
            if (m_remoteConnection->Abort(-1) != FTP_PENDING)
                m_dataClosed = m_abortDone = true;
        }
        return;
    }
    if (result != FTP_OK) {
        MessageId(IDS_OPS_XFER_READ_ERROR, MB_ICONSTOP);
        Status(IDS_OPS_XFER_READ_FAILED);
        EndTransfersFailed(FALSE);
        m_result = RESULT_FAILED;
        PostFinish();
        return;
    }
    FTPConnection *ftp = RemoteFtp();
    // Every block the socket holds now (each call is costly under Wine, a notification more
    // so), up to a burst: a receive re-arms the readable notice, so the rest follows after the
    // message loop has had its turn.
    ULONGLONG burst = 0;
    while (ftp && m_fileOpen && !m_cancelStarted && burst < ReadBurst) {
        const unsigned char *data = nullptr;
        int length = 0;
        FtpResult read = ftp->ReadData(&data, &length);
        if (read == FTP_OK) {
            if (!WriteBlock(data, length))
                return;
            burst += ULONGLONG(length);
            // With the whole file in, only the server's close is left: it comes as its own
            // notice, and a receive that would block costs as much as a small file's data.
            // Should more come after all, the receive just made re-arms the readable notice.
            if (m_fileSize != 0 && m_fileRestart + m_fileMoved >= m_fileSize)
                break;
            continue;
        }
        // 10058 after the last block is the ordinary end (the data close event follows); it is
        // worth a warning only when the file is not complete by then.
        if (read == FTP_PEER_SHUTDOWN) {
            if (m_fileRestart + m_fileMoved < m_fileSize)
                LogId(IDS_OPS_XFER_READ_SHUTDOWN, LINE_WARNING);
        } else if (read != FTP_PENDING) {
            CString text;
            text.Format(load_text(IDS_OPS_XFER_READ_CODE), int(read));
            Log(text, LINE_WARNING);
        }
        break;
    }
}

void FileTransferOperation::OnDataWritable(FtpResult result)
{
    if (m_cancelStarted) {
        EndTransfersFailed(FALSE);
        m_abortSent = true;
        return;
    }
    if (m_uploadEnded || !m_fileOpen)
        return;
    if (result != FTP_OK) {
        MessageId(IDS_OPS_XFER_SEND_ERROR, MB_ICONSTOP);
        Status(IDS_OPS_XFER_SEND_FAILED);
        EndTransfersFailed(FALSE);
        m_result = RESULT_FAILED;
        PostFinish();
        return;
    }
    FTPConnection *ftp = RemoteFtp();
    bool readFailed = false;
    // Sends until the socket would block: a new ready-to-send notice comes only after that.
    // Progress is reported after every block, so a cancel from the view stops the loop.
    while (ftp && !m_cancelStarted) {
        if (m_bufferCount == 0) {
            if (m_sourceAtEnd)
                break;
            UINT n = 0;
            try {
                n = m_file.Read(m_buffer.data(), UINT(m_buffer.size()));
            } catch (CFileException *e) {
                e->Delete();
                readFailed = true;
                break;
            }
            if (n == 0) {
                m_sourceAtEnd = true;
                break;
            }
            m_bufferOffset = 0;
            m_bufferCount = n;
        }
        int taken = 0;
        FtpResult sent = ftp->WriteData(m_buffer.data() + m_bufferOffset, int(m_bufferCount), &taken);
        if (sent != FTP_OK && sent != FTP_PENDING)
            break;
        if (taken > 0) {
            m_bufferOffset += size_t(taken);
            m_bufferCount -= size_t(taken);
            m_fileMoved += ULONGLONG(taken);
            m_bytesMoved += ULONGLONG(taken);
            m_restartText = decimal(m_fileRestart + m_fileMoved);
            if (m_observer)
                m_observer->UpdateProgress(TRUE);
        }
        if (sent == FTP_PENDING)
            break;
    }
    if (m_cancelStarted)
        return;   // cancelled from a progress report: the closing steps end the data
    if (readFailed) {
        MessageId(IDS_OPS_XFER_READ_ERROR, MB_ICONSTOP);
        Status(IDS_OPS_XFER_READ_FAILED);
        EndTransfersFailed(FALSE);
        m_result = RESULT_FAILED;
        PostFinish();
        return;
    }
    if (m_sourceAtEnd && m_bufferCount == 0) {
        m_restartText.Empty();
        Status(IDS_OPS_XFER_FILE_COMPLETED);
        m_uploadEnded = true;
        EndTransfersFailed(FALSE);
    }
}

bool FileTransferOperation::CreateAbsentTarget()
{
    if (m_fileOpen)
        return false;
    // CREATE_NEW: an existing file (or a short-name alias of one) is left untouched.
    HANDLE file = CreateFileA(m_destinationPath, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    m_file.m_hFile = file;
    m_file.SetFilePath(m_destinationPath);
    m_fileOpen = true;
    m_fileCreated = true;
    m_targetReady = true;
    return true;
}

void FileTransferOperation::CloseLocalFile(BOOL deleteCreated)
{
    if (!m_fileOpen)
        return;
    CString path = m_file.GetFilePath();
    m_fileOpen = false;
    try {
        m_file.Close();
    } catch (CFileException *e) {
        e->Delete();
    }
    if ((deleteCreated && m_fileCreated) || !m_replacedTarget.IsEmpty()) {
        // A temporary file that has not replaced its target is of no use: the target, and no
        // part of this download, is what a later resume would start from.
        DeleteFileA(path);
        if (!m_replacedTarget.IsEmpty())
            m_restartText.Empty();
    }
    m_replacedTarget.Empty();
    m_fileCreated = false;
}

/*
 * EndTransfersFailed: closes the data transfer and the local file. A failed download deletes
 * only a file this operation created, and always the temporary file of a replaced target; a file
 * is never stamped here (StampDownloadedFile does it once the server has confirmed the whole
 * file).
 */
void FileTransferOperation::EndTransfersFailed(BOOL failed)
{
    if (m_remoteConnection)
        m_remoteConnection->EndTransfer();
    CloseLocalFile(failed && m_download);
}

void FileTransferOperation::StampDownloadedFile()
{
    // Through the open handle: a second open of the file per download costs as much as a
    // small file's data under Wine.
    if (!m_download || !m_fileOpen || is_zero(m_source.write))
        return;
    SetFileTime(m_file.m_hFile, is_zero(m_source.creation) ? nullptr : &m_source.creation,
                is_zero(m_source.access) ? nullptr : &m_source.access, &m_source.write);
}

void FileTransferOperation::LogStatistics()
{
    double seconds = m_fileTiming ? double(GetTickCount64() - m_fileStartTick) / 1000.0 : 0.0;
    // A file moved in no measurable time shows a rate of 0.00.
    double rate = seconds > 0.0 ? double(m_fileMoved) / seconds * 0.0009765625 : 0.0;
    CString text;
    if (m_fileMoved == m_fileSize)
        text.Format(load_text(IDS_OPS_XFER_STATISTICS), static_cast<LPCSTR>(decimal(m_fileMoved)), seconds, rate);
    else
        text.Format(load_text(IDS_OPS_XFER_STATISTICS_PARTIAL), static_cast<LPCSTR>(decimal(m_fileMoved)),
                    static_cast<LPCSTR>(decimal(m_fileSize)), seconds, rate);
    Log(text, LINE_INFO);
}

void FileTransferOperation::OnTransferDone(FtpResult result)
{
    if (m_cancelStarted) {
        if (m_phase == PHASE_RECEIVING)
            EndTransfersFailed(FALSE);
        else
            m_dataClosed = true;
        return;
    }
    if (result == FTP_E_DATA_CLOSED) {
        // The server has sent everything: the rest is taken and the data connection ended. The
        // local file stays open until the final reply says whether the file is complete.
        if (m_download) {
            DrainDownload();
            if (m_cancelStarted)
                return;
            if (m_remoteConnection)
                m_remoteConnection->EndTransfer();
        }
        return;
    }
    if (result == FTP_OK) {
        if (m_download && m_fileOpen) {
            DrainDownload();
            if (m_cancelStarted)
                return;
            if (m_remoteConnection)
                m_remoteConnection->EndTransfer();
            StampDownloadedFile();
            if (!CommitReplacedTarget())
                ++m_itemsRefused;   // the file did not arrive where it belongs
            CloseLocalFile(FALSE);
        }
        RoutineStatus(IDS_OPS_XFER_REMOTE_CLOSED);
        m_phase = PHASE_IDLE;
        LogStatistics();
        if (m_fileTiming)
            m_accumulatedMs += GetTickCount64() - m_fileStartTick;
        m_fileTiming = false;
        RoutineProgress();
        m_restartText.Empty();
        NextItemNow();
        return;
    }
    // The server ended the file with a failure: the part already written stays, unstamped.
    EndTransfersFailed(FALSE);
    if (m_fileTiming)
        m_accumulatedMs += GetTickCount64() - m_fileStartTick;
    m_fileTiming = false;
    Status(IDS_OPS_XFER_CLOSE_FAILED);
    CString reply = LastReplyText();
    CString text;
    if (!reply.IsEmpty())
        text.Format(load_text(IDS_OPS_XFER_TERMINATED), static_cast<LPCSTR>(reply));
    else
        text = load_text(IDS_OPS_XFER_TERMINATED_UNKNOWN);
    Message(text, MB_ICONSTOP);
    m_result = RESULT_FAILED;
    PostFinish();
}
