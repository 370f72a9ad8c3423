// CWinApp: the application's help (the help file beside the program) and the print setup.
#include "winapp.h"

#include <commdlg.h>

#include "wnd.h"

namespace {

// Opens the application's help and the print setup dialog, both owned by the main window if there
// is one. The help commands differ only in the code they pass through WinHelp, which builds the
// file path anew on each call.
HWND OwnerWindow()
{
    CWinApp* app = AfxGetApp();
    CWnd* main = app != nullptr ? app->m_pMainWnd : nullptr;
    return main != nullptr ? main->GetSafeHwnd() : nullptr;
}

}  // namespace

CString CWinApp::GetHelpFilePath() const
{
    char path[MAX_PATH] = "";
    const DWORD length = ::GetModuleFileNameA(m_hInstance, path, sizeof path);
    CString help(path, static_cast<int>(length));
    const int dot = help.ReverseFind('.');
    // A dot before the last backslash belongs to a directory: "C:\v1.2\prog" must become
    // "C:\v1.2\prog.HLP", not "C:\v1.HLP".
    if (dot > help.ReverseFind('\\'))
        help = help.Left(dot);
    return help + ".HLP";
}

BOOL CWinApp::WinHelp(DWORD_PTR dwData, UINT nCmd)
{
    const CString file = GetHelpFilePath();
    return ::WinHelpA(OwnerWindow(), file, nCmd, dwData);
}

void CWinApp::OnHelpFinder()
{
    WinHelp(0, HELP_FINDER);
}

void CWinApp::OnHelpIndex()
{
    WinHelp(0, HELP_INDEX);
}

void CWinApp::OnHelpUsing()
{
    WinHelp(0, HELP_HELPONHELP);
}

void CWinApp::OnFilePrintSetup()
{
    PRINTDLGA setup = {};
    setup.lStructSize = sizeof setup;
    setup.hwndOwner = OwnerWindow();
    setup.hDevMode = m_hDevMode;
    setup.hDevNames = m_hDevNames;
    setup.Flags = PD_PRINTSETUP;
    if (::PrintDlgA(&setup)) {
        // The dialog may hand back different handles, so both are stored for the next call.
        m_hDevMode = setup.hDevMode;
        m_hDevNames = setup.hDevNames;
        return;
    }
    // Cancelling also makes PrintDlgA return zero, but with no error code, so it shows no message.
    if (::CommDlgExtendedError() == PDERR_NODEFAULTPRN)
        ::MessageBoxA(setup.hwndOwner, "No printers are installed.", m_pszAppName, MB_OK | MB_ICONEXCLAMATION);
}
