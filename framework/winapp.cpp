// The application object: its registration, start-up and idle work.
#include "winapp.h"

#include "module_state.h"
#include "wnd.h"

// Sets up the program's application object and hands control to it. The constructor records the
// object in g_app and derives its default names from the program file, so the object has to exist
// before AfxWinMain runs. AfxWinMain then fills in the start-up fields and goes through the
// virtual start-up steps before the message loop. AfxGetApp and AfxGetThread read the same g_app
// pointer, which the destructor clears.
IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

namespace fw {
CWinThread* RunningThread();  // winthread.cpp
}

namespace {

CWinApp* g_app = nullptr;

// The program file's name without folder and extension.
CString ProgramBaseName()
{
    char path[MAX_PATH + 1] = {};
    DWORD length = GetModuleFileNameA(AfxGetInstanceHandle(), path, MAX_PATH);
    path[length < MAX_PATH ? length : MAX_PATH] = '\0';
    CString name(path);
    int slash = name.ReverseFind('\\');
    if (slash >= 0)
        name = name.Mid(slash + 1);
    // A dot in first place is kept, so a name like .tool does not become empty; C:\Bin\Edit.exe
    // gives Edit.
    int dot = name.ReverseFind('.');
    if (dot > 0)
        name = name.Left(dot);
    return name;
}

}  // namespace

CWinApp::CWinApp(LPCSTR lpszAppName)
{
    g_app = this;
    m_exeName = ProgramBaseName();
    m_pszExeName = m_exeName;
    if (lpszAppName != nullptr && *lpszAppName != '\0')
        m_appName = lpszAppName;
    else
        m_appName = m_exeName;
    m_pszAppName = m_appName;
    m_profileName = m_exeName + ".INI";
    m_pszProfileName = m_profileName;
}

CWinApp::~CWinApp()
{
    DeleteDocManager();
    if (g_app == this)
        g_app = nullptr;
}

BOOL CWinApp::InitApplication()
{
    return TRUE;
}

BOOL CWinApp::OnIdle(LONG lCount)
{
    return CWinThread::OnIdle(lCount);
}

CWinApp* AfxGetApp()
{
    return g_app;
}

CWinThread* AfxGetThread()
{
    // A running loop wins. The second test covers the application's own thread while no Run is
    // active, for instance during InitInstance.
    if (CWinThread* running = fw::RunningThread())
        return running;
    if (g_app != nullptr && g_app->m_nThreadID == GetCurrentThreadId())
        return g_app;
    return nullptr;
}

int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow)
{
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return -1;
    AfxSetInstanceHandle(hInstance);
    app->m_hInstance = hInstance;
    app->m_hPrevInstance = hPrevInstance;
    app->m_lpCmdLine = lpCmdLine;
    app->m_nCmdShow = nCmdShow;
    app->m_nThreadID = GetCurrentThreadId();

    if (!app->InitApplication() || !app->InitInstance()) {
        if (app->m_pMainWnd != nullptr && app->m_pMainWnd->GetSafeHwnd() != nullptr)
            app->m_pMainWnd->DestroyWindow();
        return app->ExitInstance();
    }
    return app->Run();
}
