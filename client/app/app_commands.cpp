// ClientApp's commands: the session dialogs, the configuration commands and About.
#include "client_app.h"

#include "about_dialog.h"
#include "sync_dialogs.h"
#include "synchronize_frame.h"
#include "config/global_configuration.h"
#include "config/options_dialogs/global_config_dialog.h"
#include "config/path_utils.h"
#include "config/session_configuration.h"
#include "config/session_dialogs/connect_dialog.h"
#include "config/session_dialogs/open_url_dialog.h"
#include "config/session_dialogs/quick_connect_dialog.h"
#include "framework/cmdids.h"
#include "framework/cmdui.h"
#include "framework/doctemplate.h"
#include "framework/prompt_hook.h"
#include "recent_session_list.h"
#include "resource.h"

// Turns menu commands into dialogs and acts on what they return. The session commands end in one
// of ClientApp's window-opening methods. The configuration sheet and the dot-file toggle work on
// m_globalConfiguration and then call NotifySettingsChanged with a copy of the old settings, so
// that open documents can compare old with new. Commands that work on the configuration or the
// recent list do nothing while that pointer is null. The update handlers for the database location
// and the recent sessions apply the same tests as their commands.
BEGIN_MESSAGE_MAP(ClientApp, CWinApp)
    ON_COMMAND(ID_FILE_CONNECT, OnConnect)
    ON_COMMAND(ID_FILE_QUICK_CONNECT, OnQuickConnect)
    ON_COMMAND(ID_FILE_OPEN_URL, OnOpenUrl)
    ON_COMMAND(ID_OPTIONS_GLOBAL_CONFIG, OnGlobalConfiguration)
    ON_COMMAND(ID_OPTIONS_GLOBAL, OnGlobalConfiguration)
    ON_COMMAND(ID_OPTIONS_FILE_TYPES, OnFileTypes)
    ON_COMMAND(ID_VIEW_HIDE_DOT_FILES, OnHideDotFiles)
    ON_UPDATE_COMMAND_UI(ID_VIEW_HIDE_DOT_FILES, OnUpdateHideDotFiles)
    ON_COMMAND(ID_OPTIONS_DATABASE_LOCATION, OnSessionDatabaseLocation)
    ON_UPDATE_COMMAND_UI(ID_OPTIONS_DATABASE_LOCATION, OnUpdateSessionDatabaseLocation)
    ON_COMMAND(ID_APP_ABOUT, OnAbout)
    ON_COMMAND(ID_TOOLS_QUICK_SYNCHRONIZE, OnQuickSynchronize)
    ON_COMMAND(ID_APP_EXIT, OnAppExit)
    ON_COMMAND_RANGE(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE16, OnOpenRecentSession)
    ON_UPDATE_COMMAND_UI_RANGE(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE16, OnUpdateRecentSession)
END_MESSAGE_MAP()

namespace {

bool AnyDocument(CMultiDocTemplate* docTemplate)
{
    return docTemplate != nullptr && docTemplate->GetFirstDocPosition() != nullptr;
}

bool FileExists(const CString& path)
{
    // A folder of that name does not count, and a query that fails for whatever reason reads as no
    // file.
    const DWORD attributes = ::GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

void ClientApp::OnConnect()
{
    SessionConfiguration chosen(0);
    const INT_PTR result = ConnectDialog(chosen, m_pMainWnd).DoModal();
    // DoModal returns -1 when the dialog itself could not be created; a plain cancel passes both
    // tests and ends quietly.
    if (result == -1) {
        AfxMessageBox("The Connect dialog could not be opened.", MB_OK | MB_ICONSTOP);
        return;
    }
    if (result == IDOK)
        OpenDocumentFile(chosen.GetSessionPath());
}

void ClientApp::OnQuickConnect()
{
    SessionConfiguration quick;
    if (QuickConnectDialog(quick, m_pMainWnd).DoModal() != IDOK)
        return;
    // There is no saved session path to open here, so the filled-in configuration itself is handed
    // on.
    OpenQuickConnectWindow(quick);
}

void ClientApp::OnOpenUrl()
{
    CString url;
    if (OpenURLDialog(url, m_pMainWnd).DoModal() != IDOK)
        return;
    OpenUrlWindow(url);
}

void ClientApp::OnGlobalConfiguration()
{
    RunGlobalConfiguration(-1);
}

void ClientApp::OnFileTypes()
{
    RunGlobalConfiguration(GlobalConfigDlg::kFileTypesPage);
}

void ClientApp::RunGlobalConfiguration(int startPage)
{
    if (m_globalConfiguration == nullptr)
        return;
    // The sheet itself asks the PASV question and updates the sessions (options dialogs).
    const GlobalConfiguration previous(*m_globalConfiguration);
    // The copy above has to be taken before the sheet runs, or the comparisons below would have no
    // old values to work with.
    const INT_PTR result = RunGlobalOptions(m_pMainWnd, startPage);
    // The file types page may have made the image lists anew, whichever button closed it.
    if (m_pMainWnd != nullptr)
        m_pMainWnd->PostMessage(WM_REFRESH_REMOTE_VIEWS, 0, 0);
    if (result != IDOK)
        return;
    if (m_pMainWnd != nullptr)
        m_pMainWnd->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    // UpdateTimer lets keep-alive hold the timer only while this setting is nonzero, so a new
    // value may have to start or stop it.
    if (previous.m_keepAlive.m_value != m_globalConfiguration->m_keepAlive.m_value)
        UpdateTimer();
    NotifySettingsChanged(previous);
}

void ClientApp::OnHideDotFiles()
{
    if (m_globalConfiguration == nullptr)
        return;
    const GlobalConfiguration previous(*m_globalConfiguration);
    // Any nonzero value counts as on: 0 becomes 1, while 1 becomes 0.
    m_globalConfiguration->m_hideDotFiles.Set(m_globalConfiguration->m_hideDotFiles.m_value ? 0 : 1);
    NotifySettingsChanged(previous);
}

void ClientApp::OnUpdateHideDotFiles(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_globalConfiguration != nullptr && m_globalConfiguration->m_hideDotFiles.m_value != 0);
}

void ClientApp::OnUpdateSessionDatabaseLocation(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(!AnyDocument(m_remoteTemplate));
}

void ClientApp::OnSessionDatabaseLocation()
{
    // Tested here as well as in the update handler, so the rule holds however the command arrives.
    if (AnyDocument(m_remoteTemplate)) {
        AfxMessageBox("You must close all sessions before changing the configuration location.",
                      MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (m_globalConfiguration == nullptr)
        return;
    // The setting holds folder and base name without an extension. "C:\Data\Quillon" has its last
    // backslash at index 7, so Left(7) gives "C:\Data" as the starting folder; a value without a
    // backslash gives an empty one.
    CString folder = m_globalConfiguration->m_sessionDatabasePath.m_value;
    const int slash = folder.ReverseFind('\\');
    folder = slash >= 0 ? folder.Left(slash) : CString();
    const bool chosen = m_chooseFolder ? m_chooseFolder(folder)
                                       : BrowseForFolder(m_pMainWnd != nullptr ? m_pMainWnd->m_hWnd : nullptr,
                                                         "Select the session database directory:", folder);
    if (!chosen || folder.IsEmpty())
        return;
    // A drive root comes with its backslash: "D:\" is cut to "D:", and the base below becomes
    // "D:\Quillon" with a single separator.
    if (folder.Right(1) == "\\")
        folder = folder.Left(folder.GetLength() - 1);
    const CString base = folder + "\\Quillon";
    // Three outcomes: without a .dat the user may agree to a new database, a .dat without its .idx
    // is refused, and with both present the location is taken as it is.
    if (!FileExists(base + ".dat")) {
        if (AfxMessageBox("A session database file was not found at the new location.\n\nDo you want to create one?",
                          MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        ::DeleteFileA(base + ".idx");  // a lone index would not fit the new data file
    } else if (!FileExists(base + ".idx")) {
        AfxMessageBox("The session database index file (.idx) was not found at the new location.",
                      MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Only the base path is stored, without an extension; this method creates neither file itself.
    m_globalConfiguration->m_sessionDatabasePath.Set(base);
}

void ClientApp::OnAbout()
{
    AboutDialog(m_pMainWnd).DoModal();
}

void ClientApp::OnQuickSynchronize()
{
    if (m_globalConfiguration == nullptr)
        return;
    // A reference, not a copy: whatever the dialog writes goes straight into the global
    // configuration and is there the next time.
    SynchronizeProfile& profile = m_globalConfiguration->m_quickSynchronize;
    if (QuickSynchronizeDialog(profile, m_pMainWnd).DoModal() != IDOK)
        return;
    if (!OpenSynchronizeWindow(profile))
        AfxMessageBox("Failed to initiate Quick Synchronize operation.", MB_OK | MB_ICONEXCLAMATION);
}

// Builds the window in a fixed order: frame object, operations, window, saved placement, first
// update. Failure in one of the first three steps shows its own message and returns FALSE; a
// missing configuration merely skips the saved placement.
BOOL ClientApp::OpenSynchronizeWindow(const SynchronizeProfile& profile)
{
    SynchronizeFrame* frame = nullptr;
    // The flag makes a single call take the allocation failure path and is cleared at once, so the
    // next call allocates normally.
    if (SynchronizeFrame::s_failAllocation)
        SynchronizeFrame::s_failAllocation = false;
    else
        frame = new (std::nothrow) SynchronizeFrame;
    if (frame == nullptr) {
        AfxMessageBox("Failed to instantiate the synchronize window.", MB_OK | MB_ICONSTOP);
        return FALSE;
    }
    if (!frame->CreateOperations(profile)) {
        delete frame;
        AfxMessageBox("Failed to initialize synchronize window.", MB_OK | MB_ICONSTOP);
        return FALSE;
    }
    if (!frame->CreateFrameWindow()) {
        delete frame;
        AfxMessageBox("Failed to create synchronize window.", MB_OK | MB_ICONSTOP);
        return FALSE;
    }
    // The stored placement counts only with positive right and bottom edges.
    const WINDOWPLACEMENT& saved = m_globalConfiguration != nullptr
                                       ? m_globalConfiguration->m_synchronizeWindowPlacement.m_placement
                                       : WINDOWPLACEMENT{};
    // An all-zero placement, as used without a configuration, fails this test and leaves the
    // window where it was created.
    if (saved.rcNormalPosition.right > 0 && saved.rcNormalPosition.bottom > 0) {
        WINDOWPLACEMENT placement = saved;
        // SetWindowPlacement requires the structure's size in length, so it is set here whatever
        // the stored copy holds.
        placement.length = sizeof placement;
        // Hidden for now, so that only the position is applied and the window does not appear
        // before its first update.
        placement.showCmd = SW_HIDE;
        ::SetWindowPlacement(frame->m_hWnd, &placement);
    }
    frame->InitialUpdateFrame(nullptr, TRUE);
    return TRUE;
}

// A recent session opens as from the Connect dialog; one that no longer opens leaves the list.
void ClientApp::OnOpenRecentSession(UINT id)
{
    // The command ids are consecutive: ID_FILE_MRU_FILE1 gives index 0, and an id three higher
    // gives index 3.
    const int index = static_cast<int>(id - ID_FILE_MRU_FILE1);
    if (m_recentSessions == nullptr || index >= m_recentSessions->GetSize())
        return;
    // The string is copied out of the list, so the path does not depend on the entry while the
    // session opens.
    const CString path = (*m_recentSessions)[index];
    if (path.IsEmpty())
        return;
    if (OpenDocumentFile(path) == nullptr)
        m_recentSessions->Remove(index);
}

void ClientApp::OnUpdateRecentSession(CCmdUI* pCmdUI)
{
    // Enabled exactly when OnOpenRecentSession would go on to open something: the list exists, the
    // index is within it and the entry is not empty.
    const int index = static_cast<int>(pCmdUI->m_nID - ID_FILE_MRU_FILE1);
    pCmdUI->Enable(m_recentSessions != nullptr && index < m_recentSessions->GetSize() &&
                   !(*m_recentSessions)[index].IsEmpty());
}
