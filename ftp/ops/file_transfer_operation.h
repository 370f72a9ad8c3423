// FileTransferOperation: downloads and uploads of files and whole trees between the local file
// system and one remote session.
//
// The remote side is the request's one session (the source session for a download, the
// destination session for an upload); its connection is lent to the operation, which holds the
// connection's callback from Start to Finish. Local items are FileObjects that name a local
// file by its folder (path) and name; remote items are FileObjects of the session's listings.
//
// Work lists are levels: level 0 holds the request's items; entering a directory appends a level
// that holds its entries. Levels are worked in the order they were appended, so a directory's
// entries come after every item of the level that held it (breadth first).
//
// Every local name made from a server name (files and directories) passes MakeSafeLocalName; a
// name it refuses is skipped with a log line, so a listing never leads a download outside the
// chosen folder. A download without a restart offset leaves an existing target untouched until
// the server has accepted RETR; a download that fails to open deletes only a file it created.
// A file is stamped with the source's times only when it ended complete. Sizes, offsets and
// counters are 64-bit; the 32-bit statistics getters saturate instead of wrapping.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "config/restart_parameters.h"
#include "framework/cstring.h"
#include "framework/file.h"
#include "ftp/connection.h"
#include "ftp/fileobject.h"
#include "transfer_operation.h"

class ConnectionSession;
class FTPConnection;
class ServerDialect;

class FileTransferOperation : public TransferOperationBase {
public:
    // Phases of the remote connection.
    enum { PHASE_IDLE = 0, PHASE_LISTING = 1, PHASE_SENDING = 3, PHASE_RECEIVING = 4 };
    // Modes of the request.
    enum {
        MODE_ORDINARY = 0,
        MODE_CONTINUE = 5,                   // the transfer recorded in the restart parameters
        MODE_EXAMINE_DESTINATION = 6,        // the destination item says directory or file
        MODE_TRY_DIRECTORY = 7,              // a top-level item is tried as a directory first
        MODE_TRY_DIRECTORY_DESTINATION = 8,  // as 7, the destination a directory on the first try
    };
    // Bytes read from a local file per send.
    static const UINT UploadBlockSize = 256 * 1024;
    // The longest a cancel lets a login under way end before it closes the connection.
    static const ULONGLONG LoginWaitMs = 30000;
    // Bytes taken on one readable notice before the operation lets the message loop run (a
    // receive re-arms the notice, so the rest follows).
    static const ULONGLONG ReadBurst = 4 * 1024 * 1024;
    // Data socket buffers chosen when the settings say "system default" (-1 or 0) for a file of
    // LargeFileSize or more; listings and smaller files keep the system's own.
    static const int LargeReceiveBuffer = 1024 * 1024;
    static const int LargeSendBuffer = 1024 * 1024;
    static const ULONGLONG LargeFileSize = 1024 * 1024;

    FileTransferOperation();
    ~FileTransferOperation() override;

    // Statistics (32-bit getters saturate at 0xFFFFFFFF; the 64-bit ones are exact).
    COleDateTimeSpan GetElapsedTime() const override;
    double GetTransferSeconds() const override;
    double GetBytesPerSecond() const override;
    DWORD GetTotalBytes() const override { return Clamp(m_totalBytes); }
    DWORD GetBytesDone() const override { return Clamp(GetBytesDone64()); }
    DWORD GetFileSize() const override { return Clamp(m_fileSize); }
    DWORD GetFileBytesDone() const override { return Clamp(GetFileBytesDone64()); }
    CString GetSourceDetail() const override;
    ULONGLONG GetTotalBytes64() const override { return m_totalBytes; }
    ULONGLONG GetBytesDone64() const override { return m_bytesMoved + m_restartSum; }
    ULONGLONG GetFileBytesDone64() const override { return m_fileRestart + m_fileMoved; }
    ULONGLONG GetBytesMoved64() const { return m_bytesMoved; }

    BOOL Create(const TransferOperationRequest &request) override;
    BOOL Start() override;
    void Cancel() override;

    void OnNextItem(LPARAM argument) override;
    void OnEnterDirectory(LPARAM argument) override;
    void EndListing() override;
    // argument 0: from the beginning; nonzero: from the resume offset decided for the file.
    void OnStartFile(LPARAM argument) override;
    void EndTransfers() override { EndTransfersFailed(FALSE); }
    void Finish() override;
    void OnCloseStep() override;
    void OnTimer(UINT_PTR id) override;

    // The connection callback (context: the operation).
    static void Dispatch(DWORD_PTR context, int event, FtpResult result, DWORD_PTR data);

    // For the owner and tests.
    BOOL IsDownload() const { return m_download; }
    const ProfileRestartParameters &GetRestartParameters() const { return m_restart; }
    int GetPhase() const { return m_phase; }
    int GetCloseStep() const { return m_closeStep; }
    int GetOverwriteAction() const { return m_overwriteAction; }

protected:
    void ResumePrompt(int prompt, LPARAM argument) override;

private:
    struct Level {
        std::vector<FileObject *> items;   // owned, except level 0's
        CString relative;                  // below the top destination, local or remote syntax
        bool owned = true;
    };
    // What is known of the source or destination of the current item.
    struct ItemInfo {
        bool exists = false;
        ULONGLONG size = 0;
        FILETIME creation{}, access{}, write{};
    };

    static DWORD Clamp(ULONGLONG value) { return value > 0xFFFFFFFFull ? 0xFFFFFFFFu : DWORD(value); }

    void OnEvent(int event, FtpResult result, DWORD_PTR data);
    void OnConnecting(FtpResult result);
    void ContinueRecorded();
    FtpResult ChangeRemoteDirectory(const CString &path);
    void OnDirectoryChanged(FtpResult result);
    void OnItemListed(FtpResult result, const FileObject *item);
    void AskSize();
    void OnSizeKnown(FtpResult result, ULONGLONG size);
    void OnOperationStep(LPARAM argument) override;
    void DecideOverwrite(FtpResult result, ULONGLONG size);
    void AskReplace(BOOL canResume, ULONGLONG resumeAt);
    void OnTransferOpened(FtpResult result);
    void OnDataReadable(FtpResult result);
    void OnDataWritable(FtpResult result);
    void OnTransferDone(FtpResult result);
    void OnDirectoryMade(FtpResult result);
    void OnListingStarted(FtpResult result);
    void OnListingData(FtpResult result);
    void OnListingDone(FtpResult result);
    void OnLostConnection(FtpResult code);

    // Helpers of the steps.
    bool TakeNextItem(LPARAM argument, FileObject *&item);
    bool ReadSourceInfo(const FileObject *item, WIN32_FIND_DATAA &data);
    bool ReadDestination(LPARAM argument);
    int EffectiveType(const FileObject *item) const;
    CString LocalDestinationName(LPCSTR serverName, bool &refused) const;
    CString RemoteDestinationName(LPCSTR name) const;
    CString JoinLocal(LPCSTR folder, LPCSTR name) const;
    CString JoinRemote(LPCSTR directory, LPCSTR name, BOOL isDirectory) const;
    void SkipCounters();
    void SkipLogged(UINT textId);
    // Opens a temporary file beside an existing download target, which stays untouched until
    // the whole file is in (CommitReplacedTarget); false with the system error when it cannot.
    bool OpenReplacementFile(DWORD &error);
    // The complete download replaces its target; false (the target kept, the message shown)
    // when the move fails.
    bool CommitReplacedTarget();
    // Writes one received block; false when the write failed (the operation is cancelling).
    bool WriteBlock(const unsigned char *data, int length);
    void DrainDownload();
    void EndTransfersFailed(BOOL failed);
    void CloseLocalFile(BOOL deleteCreated);
    // Makes and opens the download's target when no file of its name exists (nothing is changed
    // otherwise); false when it exists or cannot be made.
    bool CreateAbsentTarget();
    void StampDownloadedFile();
    void LogStatistics();
    void EnumerateLocalFolder(Level &level, const CString &folder);

    // Posts WM_FINISH once the operation's end is decided.
    void PostFinish();
    // After a transfer prompt: true (the end posted) when the connection was lost meanwhile.
    bool EndedWhileAsking();
    // Takes the next item at once when no prompt of the operation is open or held back (a
    // posted step costs a message round per file), else through the sink.
    void NextItemNow();

    // Reporting.
    void Status(UINT id);
    // The routine statuses and progress of each file, paced (report_pacer.h).
    void RoutineStatus(UINT id);
    void RoutineProgress();
    void StatusText(LPCSTR text);
    void Log(LPCSTR text, int kind);
    void LogId(UINT id, int kind);
    int Message(LPCSTR text, UINT type);
    int MessageId(UINT id, UINT type);
    void Fail(UINT messageId, UINT type = MB_ICONSTOP);
    CString LastReplyText() const;

    ConnectionSession *RemoteSession() const { return m_remoteSession; }
    Connection *RemoteConnection() const { return m_remoteConnection; }
    FTPConnection *RemoteFtp() const;
    const ServerDialect *Dialect() const;
    void ApplyBufferSizes(bool large);
    void RestoreBufferSizes();

    ConnectionSession *m_remoteSession = nullptr;
    Connection *m_remoteConnection = nullptr;   // the lent connection (emptied when destroyed)
    BOOL m_download = TRUE;
    int m_resumeFlag = 0;
    int m_requestType = 0;
    int m_fallbackType = -1;      // -1: ask
    int m_overwriteAction = 0;
    int m_mode = 0;
    CPtrArray m_sourceList, m_destinationList;
    const FileObject *m_destinationItem = nullptr;
    ProfileRestartParameters m_restart;

    std::vector<Level> m_levels;
    size_t m_walkLevel = 0, m_walkIndex = 0;
    int m_fillLevel = -1;         // the level a listing fills
    FileObject *m_current = nullptr;
    LPARAM m_currentArgument = 0;
    size_t m_itemLevel = 0;       // the level the current item came from

    // The current item.
    CString m_sourcePath, m_sourceDirectory, m_sourceName;
    CString m_destinationPath, m_destinationDirectory, m_destinationName;
    CString m_topDestination;     // the destination directory of level 0
    CString m_targetFolderSeen;   // the local destination, once found to be a folder
    bool m_isDirectory = false;
    bool m_checkDirectory = false;
    bool m_listingFailed = false;
    FtpResult m_listResult = 0;
    ItemInfo m_source, m_destination;
    int m_fileType = 2;
    ULONGLONG m_resumeOffset = 0;

    // The local file.
    CFile m_file;
    bool m_fileOpen = false;
    bool m_fileCreated = false;   // this operation created it (may delete it on failure)
    bool m_fileDone = false;      // the download's data has all been taken
    CString m_replacedTarget;     // the existing target a download into a temporary file replaces
    bool m_destinationAbsent = false;  // the target was just found missing (the open is next)
    bool m_targetReady = false;   // CreateAbsentTarget made and opened it (the start is next)
    bool m_uploadEnded = false;
    std::vector<unsigned char> m_buffer;
    size_t m_bufferOffset = 0, m_bufferCount = 0;
    bool m_sourceAtEnd = false;

    // The remote connection's current directory, when known (set by our own CWDs).
    CString m_currentDirectory, m_pendingDirectory;
    bool m_directoryKnown = false;

    // Counters.
    ULONGLONG m_fileMoved = 0, m_fileRestart = 0, m_restartSum = 0;
    ULONGLONG m_fileStartTick = 0, m_accumulatedMs = 0, m_operationStartTick = 0;
    bool m_fileTiming = false;
    ULONGLONG m_lastEventTick = 0;
    int m_phase = PHASE_IDLE;

    bool m_finishPosted = false;
    LONG m_transferPrompts = 0;       // transfer prompts on show (type, replace)
    bool m_connectionLost = false;

    // Closing.
    bool m_cancelStarted = false, m_abortSent = false, m_dataClosed = false, m_abortDone = false;
    int m_closeStep = 0;
    ULONGLONG m_stepTick = 0;
    DWORD m_stepWaitMs = 0;
    bool m_recordRestart = false;
    CString m_restartText;
    bool m_restartTextValid = false;

    // The replace prompt held back during a drag and drop.
    FtpResult m_savedSizeResult = 0;
    ULONGLONG m_savedSize = 0;

    bool m_bufferSizesApplied = false;
};
