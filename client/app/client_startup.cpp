// ClientApp start-up and shut-down: the fixed order of the steps, the operating-system test, the
// single-instance rule and the command line. Every step reports its name to the trace seam
// before it runs, so tests see the order and where a failing start-up stopped.
#include "client_app.h"

#include <cstdlib>

#include "command_line.h"
#include "config/global_configuration.h"
#include "config/mime_type_manager.h"
#include "framework/module_state.h"
#include "framework/ole_init.h"
#include "framework/prompt_hook.h"
#include "framework/socket_init.h"
#include "keyreg/key_registry.h"
#include "main_frame.h"
#include "recent_session_list.h"
#include "resource.h"

namespace {

// Brings the application up in InitInstance, acts on the arguments in ActOnCommandLine, and takes
// it down again in ExitInstance. Later steps lean on what earlier ones left in members: the
// configuration places the main frame, and the file-type table feeds the image lists, so steps
// cannot be moved freely. A failing step returns FALSE without undoing anything; null checks and
// the flags m_classRegistered and m_settingsLoaded tell ExitInstance how far start-up came.
const char kUnsupportedSystem[] =
    "Sorry, this version of Quillon will only work under\n"
    "Microsoft Windows 95 and Microsoft Windows NT version 4.0.\n\n"
    "The latest version is on the Ostrand Works web page, http://www.ostrand-works.example/, "
    "and on its FTP site, ftp://ftp.ostrand-works.example/.";

}  // namespace

BOOL ClientApp::QueryVersion()
{
    OSVERSIONINFOA version = {};
    // Five DWORDs and a 128-character string: 5 * 4 + 128 = 148. GetVersionExA refuses a structure
    // whose size it does not know.
    version.dwOSVersionInfoSize = 148;  // sizeof(OSVERSIONINFOA)
    BOOL ok;
    if (m_versionQuery) {
        ok = m_versionQuery(version);
    } else {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        ok = ::GetVersionExA(&version);
#pragma GCC diagnostic pop
    }
    if (!ok)
        return FALSE;
    // Replaces the values from the constructor or SetPlatform, so a test that needs another system
    // during start-up must use m_versionQuery.
    m_platformId = version.dwPlatformId;
    m_majorVersion = version.dwMajorVersion;
    return TRUE;
}

// Another instance's main window, restored when minimised and brought forward; FALSE then.
static BOOL ActivatePreviousInstance()
{
    HWND previous = ::FindWindowA(ClientApp::kMainFrameClass, nullptr);
    if (previous == nullptr)
        return TRUE;
    // Gives a dialog open over that frame, or the frame itself when there is none, so the focus
    // goes to the window last in use.
    HWND popup = ::GetLastActivePopup(previous);
    if (::IsIconic(previous))
        ::ShowWindow(previous, SW_RESTORE);
    ::SetForegroundWindow(popup != nullptr ? popup : previous);
    return FALSE;
}

BOOL ClientApp::RegisterMainFrameClass()
{
    WNDCLASSA wc = {};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = ::DefWindowProcA;
    wc.hInstance = AfxGetInstanceHandle();
    wc.hIcon = ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_MAINFRAME));
    wc.hCursor = ::LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
    // Windows reads a small value here as a system colour index plus one; without the 1, colour 0
    // would look like no brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kMainFrameClass;
    if (!::RegisterClassA(&wc))
        return FALSE;
    m_classRegistered = true;
    return TRUE;
}

BOOL ClientApp::CreateMainFrame()
{
    auto* frame = new MainFrame;
    if (!frame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE)) {
        delete frame;
        return FALSE;
    }
    m_pMainWnd = frame;
    const WINDOWPLACEMENT& stored = m_globalConfiguration->m_mainFrameWindowSize.m_placement;
    // A zero right or bottom edge counts as nothing stored, and the frame keeps the position it
    // was created with.
    if (stored.rcNormalPosition.right != 0 && stored.rcNormalPosition.bottom != 0) {
        WINDOWPLACEMENT placement = stored;
        placement.length = sizeof placement;
        // SetWindowPlacement applies showCmd too, so the stored value would make the frame appear
        // before ShowWindow below decides how.
        placement.showCmd = SW_HIDE;  // shown below
        ::SetWindowPlacement(frame->m_hWnd, &placement);
    }
    frame->m_savePlacement = TRUE;
    // Only a stored maximised state is restored; a frame left minimised (SW_SHOWMINIMIZED) opens
    // as the launch's m_nCmdShow asks.
    frame->ShowWindow(stored.showCmd == SW_SHOWMAXIMIZED ? SW_SHOWMAXIMIZED : m_nCmdShow);
    frame->UpdateWindow();
    return TRUE;
}

BOOL ClientApp::InitInstance()
{
    Trace("ole");
    if (!AfxOleInit())
        return FALSE;
    Trace("sockets");
    if (Fails("sockets") || !AfxSocketInit()) {
        AfxMessageBox(IDS_SOCKETS_INIT_FAILED, MB_OK | MB_ICONSTOP);
        return FALSE;
    }
    Trace("3d-controls");  // nothing to do: the system draws 3-D controls itself
    Trace("registry-key");
    SetRegistryKey(m_companyKey);
    Trace("profile-settings");  // no framework recent-file list
    Trace("recent-sessions");
    delete m_recentSessions;
    m_recentSessions = new RecentSessionList(4);
    m_recentSessions->ReadList();

    Trace("version");
    if (Fails("version") || !QueryVersion())
        return FALSE;
    if (!HasShellNamespace()) {
        AfxMessageBox(kUnsupportedSystem, MB_OK | MB_ICONSTOP);
        return FALSE;
    }
    Trace("single-instance");
    // Ends a second copy before it loads the configuration or makes a window of its own.
    if (!ActivatePreviousInstance())
        return FALSE;
    Trace("window-class");
    if (!RegisterMainFrameClass())
        return FALSE;
    Trace("templates");
    AddTemplates();
    Trace("global-configuration");
    if (!CreateGlobalConfiguration())
        return FALSE;
    // From here on ExitInstance writes the recent sessions back; a copy stopped earlier, such as a
    // second instance, leaves the stored list alone.
    m_settingsLoaded = true;
    Trace("main-frame");
    if (!CreateMainFrame())
        return FALSE;

    Trace("clipboard-formats");
    // 0 is also what RegisterClipboardFormatA returns on failure, so a forced failure and a real
    // one end in the same message.
    m_remoteClipboardFormat = Fails("clipboard-formats") ? 0 : ::RegisterClipboardFormatA("FilePropertyList");
    if (m_remoteClipboardFormat == 0) {
        AfxMessageBox("Failed to register remote clipboard format.", MB_OK | MB_ICONSTOP);
        return FALSE;
    }
    // The shell uses this same name, and equal names get equal ids across the system, so the id
    // matches the shell's own data.
    m_localClipboardFormat = ::RegisterClipboardFormatA("Shell IDList Array");
    if (m_localClipboardFormat == 0) {
        AfxMessageBox("Failed to register local clipboard format.", MB_OK | MB_ICONSTOP);
        return FALSE;
    }
    Trace("file-types");
    if (!CreateMIMETypeManager())
        return FALSE;
    Trace("image-list-objects");  // the lists are members: nothing can fail here
    Trace("timer");
    UpdateTimer();
    Trace("local-window");
    if (!OpenLocalWindow())
        return FALSE;
    Trace("image-lists");
    if (!RebuildImageLists())
        return FALSE;
    Trace("command-line");
    // The outcome is not checked: a session or URL that cannot be opened does not end the program.
    ActOnCommandLine();
    return TRUE;
}

void ClientApp::ActOnCommandLine()
{
    CommandLineRequest request;
    int argc = __argc;
    char** argv = __argv;
    if (m_arguments)
        m_arguments(argc, argv);
    ParseCommandLine(argc, argv, request);
    switch (request.kind) {
    case CommandLineRequest::kSession:
        OpenDocumentFile(request.sessionPath);
        break;
    case CommandLineRequest::kUrl:
        OpenUrlWindow(request.url);
        break;
    // Reached when no argument made a request, for example with "/s" alone, which ParseCommandLine
    // ignores because of its case.
    default:
        if (m_globalConfiguration->m_connectDialogOnStartup.m_value != 0)
            OnConnect();
        break;
    }
}

int ClientApp::ExitInstance()
{
    Trace("exit:timer");
    if (m_timerId != 0) {
        ::KillTimer(nullptr, m_timerId);
        m_timerId = 0;
    }
    Trace("exit:image-lists");
    m_smallImages.DeleteImageList();
    m_largeImages.DeleteImageList();
    Trace("exit:file-types");
    if (m_mimeTypeManager != nullptr) {
        m_mimeTypeManager->Save();
        delete m_mimeTypeManager;
        m_mimeTypeManager = nullptr;
    }
    Trace("exit:global-configuration");
    if (m_globalConfiguration != nullptr) {
        m_globalConfiguration->Save();
        delete m_globalConfiguration;
        m_globalConfiguration = nullptr;
    }
    Trace("exit:change-notification");
    // A null path only closes the current watch. Passing false matters, because re-evaluating
    // could bring back the timer stopped above.
    WatchLocalFolder(nullptr, false);
    Trace("exit:remote-file-cache");
    m_remoteFileCache.DeleteAll();
    Trace("exit:session-database");
    CKeyRegistry::Shutdown();
    Trace("exit:window-class");
    if (m_classRegistered) {
        ::UnregisterClassA(kMainFrameClass, AfxGetInstanceHandle());
        m_classRegistered = false;
    }
    Trace("exit:framework");
    if (m_recentSessions != nullptr && m_settingsLoaded)
        m_recentSessions->WriteList();
    return CWinApp::ExitInstance();
}
