// ClientApp: the application object's configuration duties and services (see client_app.h).
#include "client_app.h"

#include "config/global_configuration.h"
#include "config/mime_type_manager.h"
#include "config/system_utils.h"
#include "keyreg/key_registry.h"
#include "recent_session_list.h"

// Sets up and releases the application's configuration objects and answers questions other code
// asks through AppContext. The constructor registers the object as that context and the destructor
// withdraws it; in between, CreateGlobalConfiguration and CreateMIMETypeManager make the two owned
// objects. ReleaseConfiguration saves and deletes them, while the destructor only deletes what is
// left. The program folder and the anonymous password have fallbacks for when a setting or system
// call gives nothing.
IMPLEMENT_DYNAMIC(ClientApp, CWinApp)

namespace {
const char kFallbackProgramDirectory[] = "C:\\Quillon\\";
}  // namespace

ClientApp::ClientApp(LPCSTR appName) : CWinApp(appName)
{
    // The configuration, its dialogs and the operations reach the application through this.
    SetAppContext(this);
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof version;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // On failure both members stay 0, which HasShellNamespace treats as an unsupported system.
    if (GetVersionExA(&version)) {
#pragma GCC diagnostic pop
        m_platformId = version.dwPlatformId;
        m_majorVersion = version.dwMajorVersion;
    }
}

ClientApp::~ClientApp()
{
    // Another ClientApp may have registered itself since, and its registration must survive.
    if (GetAppContext() == this)
        SetAppContext(nullptr);
    delete m_mimeTypeManager;
    delete m_globalConfiguration;
}

ClientApp* GetClientApp()
{
    CWinApp* app = AfxGetApp();
    if (app == nullptr || !app->IsKindOf(RUNTIME_CLASS(ClientApp)))
        return nullptr;
    return static_cast<ClientApp*>(app);
}

BOOL ClientApp::CreateGlobalConfiguration()
{
    if (m_globalConfiguration != nullptr)
        return TRUE;
    CObject* object = RUNTIME_CLASS(GlobalConfiguration)->CreateObject();
    if (object == nullptr)
        return FALSE;
    m_globalConfiguration = static_cast<GlobalConfiguration*>(object);
    if (m_globalConfiguration->m_cacheDirectory.m_value.IsEmpty()) {
        // The system's temporary folder without its trailing backslash; empty when it does not fit.
        char temp[MAX_PATH + 1] = "";
        const DWORD length = GetTempPathA(sizeof temp, temp);
        CString folder;
        // On success GetTempPathA returns the length without the null; for a buffer too small it
        // returns the size needed, which fails the second test.
        if (length > 0 && length < sizeof temp) {
            folder = temp;
            if (folder.Right(1) == "\\")
                folder = folder.Left(folder.GetLength() - 1);
        }
        m_globalConfiguration->m_cacheDirectory.Set(folder);
    }
    return TRUE;
}

BOOL ClientApp::CreateMIMETypeManager()
{
    if (m_mimeTypeManager == nullptr)
        m_mimeTypeManager = new MIMETypeManager;
    // Each call loads again, but into the same object, so pointers already handed out still point
    // to it.
    return m_mimeTypeManager->Load();
}

void ClientApp::ReleaseConfiguration()
{
    m_smallImages.DeleteImageList();
    m_largeImages.DeleteImageList();
    if (m_mimeTypeManager != nullptr) {
        m_mimeTypeManager->Save();
        delete m_mimeTypeManager;
        // Null keeps a later ExitInstance or the destructor from saving or deleting the table
        // again.
        m_mimeTypeManager = nullptr;
    }
    if (m_globalConfiguration != nullptr) {
        m_globalConfiguration->Save();
        delete m_globalConfiguration;
        m_globalConfiguration = nullptr;
    }
    CKeyRegistry::Shutdown();
}

BOOL ClientApp::HasShellNamespace() const
{
    if (m_platformId == VER_PLATFORM_WIN32_WINDOWS)
        return TRUE;
    // NT 3.51 (major version 3) is refused; 4 and later pass.
    return m_platformId == VER_PLATFORM_WIN32_NT && m_majorVersion >= 4;
}

CString ClientApp::GetProgramDirectory() const
{
    if (!m_programDirectory.IsEmpty())
        return m_programDirectory;
    char path[MAX_PATH] = "";
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    // A return equal to the buffer size means a cut path; it is dropped, no backslash is found,
    // and the fallback is used.
    CString module(path, length < sizeof path ? static_cast<int>(length) : 0);
    const int slash = module.ReverseFind('\\');
    if (slash < 0)
        return CString(kFallbackProgramDirectory);
    // Keeps the backslash: "C:\Apps\q.exe" has its last one at index 7, and Left(8) gives
    // "C:\Apps\".
    return module.Left(slash + 1);
}

CString ClientApp::GetAnonymousPassword() const
{
    if (m_globalConfiguration != nullptr && !m_globalConfiguration->m_anonymousPassword.m_value.IsEmpty())
        return m_globalConfiguration->m_anonymousPassword.m_value;
    char user[257] = "";
    DWORD size = sizeof user;
    if (GetUserNameA(user, &size) && user[0] != '\0')
        return CString(user) + "@";
    return CString(kDefaultAnonymousPassword);
}

void ClientApp::AddToRecentFileList(LPCSTR lpszPathName)
{
    // Paths that arrive before InitInstance has made the list are dropped.
    if (m_recentSessions != nullptr && lpszPathName != nullptr && *lpszPathName != '\0')
        m_recentSessions->Add(lpszPathName);
}
