// ClientApp: Quillon's application object. It is the application context (appcontext/) of the
// engine's operations, the configuration and its dialogs: it registers itself there when made.
//
// Start-up (InitInstance) and exit (ExitInstance) run their steps in a fixed order
// (app/client_startup.cpp); the application's commands (Connect, Quick Connect, Open URL, the
// configuration commands, About) are in app/app_commands.cpp, the document templates and the
// opening of Explorer windows in app/app_documents.cpp, the timer and idle work in
// app/app_idle.cpp.
//
// The application owns, for the whole run, the one GlobalConfiguration (made through its
// run-time class at start-up, saved once at exit), the one MIMETypeManager (loaded at start-up,
// saved at exit), and the small (16x16) and large (32x32) image lists of the views: the 14
// standard icons first, then one icon per file type as the views ask for them.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>

#include "framework/cstring.h"
#include "framework/imagelist.h"
#include "framework/winapp.h"
#include "appcontext/app_context.h"
#include "config/ftp_url.h"
#include "config/system_utils.h"
#include "app/edited_files.h"
#include "app/remote_file_cache.h"

class CCmdUI;
class CDocument;
class CMultiDocTemplate;
class CStringArray;
class GlobalConfiguration;
class MIMETypeManager;
class RecentSessionList;
class SessionConfiguration;
class SynchronizeProfile;
struct TransferJob;
struct TransferOperationRequest;

class ClientApp : public CWinApp, public AppContext
{
    DECLARE_DYNAMIC(ClientApp)
public:
    static constexpr int kStandardIconCount = 14;

    explicit ClientApp(LPCSTR appName = "Quillon");
    ~ClientApp() override;

    // --- Start-up, exit and the command line (app/client_startup.cpp) --------------------------
    // The start-up steps in their fixed order; FALSE ends the program (see the steps' notes).
    BOOL InitInstance() override;
    // Shut-down in its fixed order; the framework's exit code.
    int ExitInstance() override;

    // Test seams. The trace hears the name of every start-up and exit step as it runs; the
    // company key replaces "Ostrand Works" (tests use a throw-away key); the version query
    // replaces GetVersionExA; the arguments replace the process's command line.
    std::function<void(const char* step)> m_trace;
    CString m_companyKey = "Ostrand Works";
    std::function<BOOL(OSVERSIONINFOA& version)> m_versionQuery;
    std::function<void(int& argc, char**& argv)> m_arguments;
    // Replaces the folder browser of Session Database Location (path in: the start folder).
    std::function<bool(CString& path)> m_chooseFolder;
    // Makes the named start-up step fail as if the system had refused it ("sockets",
    // "clipboard-formats", ...).
    std::function<bool(const char* step)> m_failStep;

    // The class name of the main window, registered at start-up.
    static constexpr const char* kMainFrameClass = "Quillon_MainFrame";

    // Registered clipboard formats (0 until start-up registered them).
    UINT m_remoteClipboardFormat = 0;  // "FilePropertyList"
    UINT m_localClipboardFormat = 0;   // "Shell IDList Array"

    RecentSessionList* GetRecentSessionList() const { return m_recentSessions; }
    // A saved session opened in a window goes to the top of the recent-session list.
    void AddToRecentFileList(LPCSTR lpszPathName);

    // --- Documents and windows (app/app_documents.cpp) -------------------------------------
    // A remote window on the saved session (null: an empty remote document), through the remote
    // template; asks for a timer re-evaluation. Null when none could be opened.
    CDocument* OpenDocumentFile(LPCSTR lpszFileName) override;
    // An empty remote window asked to open the URL; closed again when it cannot.
    CDocument* OpenUrlWindow(LPCSTR url);
    // An empty remote window handed the Quick Connect session.
    CDocument* OpenQuickConnectWindow(const SessionConfiguration& session);
    // Every local document, then every remote document, hears that the settings changed.
    void NotifySettingsChanged(const GlobalConfiguration& previous);
    CMultiDocTemplate* GetLocalTemplate() const { return m_localTemplate; }
    // The remote document with the handle id (0: none), or null.
    CDocument* FindRemoteDocument(DWORD handleId) const;
    // TRUE when document is one of the open remote documents and has the handle id (a
    // clipboard block's source is checked this way before it is trusted).
    BOOL IsLiveRemoteDocument(const CDocument* document, DWORD handleId) const;
    // The first local document, or null.
    CDocument* GetLocalDocument() const;
    CMultiDocTemplate* GetRemoteTemplate() const { return m_remoteTemplate; }

    // --- Timer, idle work and the local change notification (app/app_idle.cpp) -------------
    BOOL OnIdle(LONG lCount) override;
    // Starts or stops the 3000 ms timer: wanted while a folder is watched, or while "Keep
    // Alive" is on and a remote document is open.
    void UpdateTimer();
    // The next idle pass re-evaluates the timer.
    void RequestTimerUpdate() { m_timerUpdateRequested = true; }
    UINT_PTR GetTimerId() const { return m_timerId; }
    // Closes the current change notification; with a path, watches that folder (not its
    // subfolders). The system error of a failed watch, else 0. Re-evaluates the timer when
    // updateTimer is set.
    DWORD WatchLocalFolder(LPCSTR path, bool updateTimer = true);
    DWORD RearmLocalFolderWatch();
    int GetChangeNotificationCount() const { return m_changeCount; }
    // Idle stage 4: a change seen in the watched folder refreshes the local window.
    void CheckLocalFolderChange();

    // --- Start-up and exit duties ---------------------------------------------------------
    // Creates GlobalConfiguration by its run-time class (which loads it) and defaults its
    // temporary folders; false when it could not be made.
    BOOL CreateGlobalConfiguration();
    // Creates and loads the file-type table.
    BOOL CreateMIMETypeManager();
    // Saves and deletes the file-type table and the global configuration, drops the image lists
    // and stops the session database's record engine.
    void ReleaseConfiguration();

    GlobalConfiguration* GetGlobalConfiguration() const override { return m_globalConfiguration; }
    MIMETypeManager* GetMIMETypeManager() const override { return m_mimeTypeManager; }

    // Set to 1 by the explorer views while an OLE drag runs; prompts wait while it is set.
    LONG m_dragInProgress = 0;
    BOOL IsDragInProgress() const override { return m_dragInProgress != 0; }

    // VER_PLATFORM_WIN32_NT (2) on the NT family, recorded at construction.
    DWORD GetPlatformId() const { return m_platformId; }
    // The shell namespace and folder browser: the Windows 95 family and NT 4.0 or later.
    BOOL HasShellNamespace() const override;

    // The program's folder with a trailing "\".
    CString GetProgramDirectory() const override;
    // Tests point the program folder somewhere else (the default session database's folder).
    void SetProgramDirectory(LPCSTR folder) { m_programDirectory = folder; }
    // Tests play an older platform (one without the shell namespace).
    void SetPlatform(DWORD platformId, DWORD majorVersion)
    {
        m_platformId = platformId;
        m_majorVersion = majorVersion;
    }

    // The global anonymous password when set, else the Windows user name and "@", else
    // kDefaultAnonymousPassword.
    CString GetAnonymousPassword() const override;

    // --- Image lists ---------------------------------------------------------------------
    CImageList m_smallImages;
    CImageList m_largeImages;
    CImageList* GetSmallImageList() override { return &m_smallImages; }
    // Index of a standard icon (kinds 0-13), -1 for any other kind.
    int GetStandardIconIndex(int kind) const override;
    // Every remote window draws its items again (hint 7: the settings changed).
    void RefreshAllRemoteViews();
    // A file type's image index, extracting its icons on first use; -1 on failure.
    int GetFileTypeIconIndex(int typeIndex) override;
    // Extracts a type's icons again into its slot (or a new one); the index or -1.
    int RefreshFileTypeIcon(int typeIndex) override;
    // Both lists made again: the standard icons, then one icon per file type.
    BOOL RebuildImageLists() override;

    // --- Commands (app/app_commands.cpp) ----------------------------------------------------
    void OnConnect();
    void OnQuickConnect();
    void OnOpenUrl();
    void OnGlobalConfiguration();
    void OnFileTypes();
    void OnHideDotFiles();
    void OnUpdateHideDotFiles(CCmdUI* pCmdUI);
    void OnSessionDatabaseLocation();
    void OnUpdateSessionDatabaseLocation(CCmdUI* pCmdUI);
    void OnAbout();
    void OnQuickSynchronize();
    void OnOpenRecentSession(UINT id);
    void OnUpdateRecentSession(CCmdUI* pCmdUI);
    // A synchronize window on the profile; FALSE (with its message) when none could be opened.
    BOOL OpenSynchronizeWindow(const SynchronizeProfile& profile);
    // The Global Configuration sheet (on startPage, -1: the last one) and what follows its OK.
    void RunGlobalConfiguration(int startPage);

    // --- Transfers (transfer/app_transfers.cpp) ---------------------------------------------
    // Opens a transfer window for the job between source and target (null: the local side):
    // each remote side lends its session and connection (its busy token), the window's
    // operation is created from the job and runs. FALSE, with the tokens given back and the
    // failure shown, when no window could be made.
    BOOL StartTransfer(CDocument* source, CDocument* target, std::unique_ptr<TransferJob> job);
    // The transfer window's end (result 0 completed, 1 cancelled, 2 failed): the documents still
    // open take their connections back and hear of it by the job's purpose; a download into the
    // local window refreshes it.
    void OnTransferFinished(const TransferOperationRequest& record, const TransferJob& job, int result);

    // --- Edited remote files and the remote-file cache (app/app_idle.cpp) ---------------------
    // Cached copies of remote files, keyed by the session's text and the remote item.
    RemoteFileCache& GetRemoteFileCache() { return m_remoteFileCache; }
    BOOL FindCachedFile(LPCSTR session, const FileObject& remote, FileObject& local, LONG& references,
                        DWORD& word)
    {
        return m_remoteFileCache.Find(session, remote, local, references, word);
    }
    BOOL RemoveCachedFile(LPCSTR session, const FileObject& remote) { return m_remoteFileCache.Remove(session, remote); }
    BOOL AddCachedFileReference(LPCSTR session, const FileObject& remote)
    {
        return m_remoteFileCache.AddReference(session, remote);
    }
    BOOL ReleaseCachedFileReference(LPCSTR session, const FileObject& remote)
    {
        return m_remoteFileCache.ReleaseReference(session, remote);
    }
    // A path for a new cached copy of the remote item inside "Cache Directory"; empty when none.
    CString MakeCacheFileName(const FileObject& remote) const;
    // Watches a launched editor until its process ends (the record's handles are the list's).
    void AddEditedFile(const EditedFileRecord& record) { m_editedFiles.Add(record); }
    EditedFileList& GetEditedFiles() { return m_editedFiles; }
    // Idle stage 5: the first record whose program has ended goes to its document's upload check,
    // or, with that document closed, is dropped with its handles closed and its copy released.
    // TRUE when a record was handled.
    BOOL CheckEditedFiles();

protected:
    DECLARE_MESSAGE_MAP()

private:
    int AddTypeIcons(int typeIndex, int slot);
    void Trace(const char* step)
    {
        if (m_trace)
            m_trace(step);
    }
    bool Fails(const char* step) const { return m_failStep && m_failStep(step); }
    BOOL QueryVersion();
    void AddTemplates();
    BOOL OpenLocalWindow();
    BOOL RegisterMainFrameClass();
    BOOL CreateMainFrame();
    void ActOnCommandLine();

    int m_standardIcons[kStandardIconCount] = { -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1 };
    RecentSessionList* m_recentSessions = nullptr;
    bool m_classRegistered = false;
    bool m_settingsLoaded = false;  // start-up reached the settings: exit writes them back
    CMultiDocTemplate* m_localTemplate = nullptr;   // owned by the framework once added
    CMultiDocTemplate* m_remoteTemplate = nullptr;
    UINT_PTR m_timerId = 0;
    bool m_timerUpdateRequested = false;
    HANDLE m_changeHandle = INVALID_HANDLE_VALUE;
    int m_changeCount = 0;
    bool m_refreshPending = false;

    GlobalConfiguration* m_globalConfiguration = nullptr;
    MIMETypeManager* m_mimeTypeManager = nullptr;
    DWORD m_platformId = 0;
    DWORD m_majorVersion = 0;
    CString m_programDirectory;
    RemoteFileCache m_remoteFileCache;
    EditedFileList m_editedFiles;
};

// The one application object; null when the application is not a ClientApp (or not made yet).
ClientApp* GetClientApp();
