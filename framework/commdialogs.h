// The common dialogs the programs use: the file open/save dialog, the folder
// browser and the print setup dialog.
//
// Each DoModal first offers itself to the prompt seam (prompt_hook.h) as a
// PromptKind::Dialog request whose subject is the dialog object, so a test can
// answer it by filling in the result (for example SetResultPath) without a
// window; otherwise the system's dialog runs. Results: IDOK or IDCANCEL.
#pragma once

#include <windows.h>
#include <commdlg.h>
#include <shlobj.h>

#include "cstring.h"
#include "position.h"
#include "wnd.h"

// --- CFileDialog ---------------------------------------------------------------------------------

class CFileDialog : public CCmdTarget
{
    DECLARE_DYNAMIC(CFileDialog)
public:
    // lpszFilter: pairs of "description|pattern" separated by '|', ending with "||"
    // (e.g. "Exe files|*.exe||"). lpszFileName: the initial name, which may include a
    // folder. The initial folder is m_ofn.lpstrInitialDir (or SetInitialFolder).
    explicit CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt = nullptr, LPCSTR lpszFileName = nullptr,
                         DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCSTR lpszFilter = nullptr,
                         CWnd* pParentWnd = nullptr);
    ~CFileDialog() override;
    CFileDialog(const CFileDialog&) = delete;
    CFileDialog& operator=(const CFileDialog&) = delete;

    // The record given to the system; callers may change flags, title and folder.
    OPENFILENAMEA m_ofn;

    virtual INT_PTR DoModal();

    void SetInitialFolder(LPCSTR lpszFolder);
    void SetTitle(LPCSTR lpszTitle);
    BOOL IsOpenDialog() const { return m_bOpenFileDialog; }
    // The system's error code of the last run (CommDlgExtendedError), 0 when none.
    DWORD GetError() const { return m_dwError; }

    // The chosen file's full path; the name after the last '\'; its extension
    // without the dot; the name without the extension.
    CString GetPathName() const;
    CString GetFileName() const;
    CString GetFileExt() const;
    CString GetFileTitle() const;
    // OFN_ALLOWMULTISELECT: the chosen paths one by one.
    POSITION GetStartPosition() const;
    CString GetNextPathName(POSITION& pos) const;

    // For tests answering through the prompt seam: the result a user would choose.
    void SetResultPath(LPCSTR lpszPath);

    // Turns "a|b|c|d||" into the NUL-separated form the system reads.
    static CString ConvertFilter(LPCSTR lpszFilter);

private:
    HWND FindOwner() const;

    BOOL m_bOpenFileDialog;
    DWORD m_dwError = 0;
    CWnd* m_pParentWnd;
    CString m_strFilter;
    CString m_strDefExt;
    CString m_strTitle;
    CString m_strInitialFolder;
    char m_szFileName[64 * 1024];  // room for a multiple selection
    char m_szFileTitle[MAX_PATH];
};

// --- CFolderDialog ---------------------------------------------------------------------------------

// The shell's folder browser. The start folder is preselected when the browser
// opens; the root is a special folder (CSIDL_ value) or the whole namespace.
class CFolderDialog : public CCmdTarget
{
    DECLARE_DYNAMIC(CFolderDialog)
public:
    explicit CFolderDialog(LPCSTR lpszTitle = nullptr, LPCSTR lpszStartFolder = nullptr, CWnd* pParentWnd = nullptr,
                           UINT nFlags = BIF_RETURNONLYFSDIRS | BIF_DONTGOBELOWDOMAIN, int nRootFolder = -1);

    // IDOK when a folder was picked (even one without a file-system path: see
    // HasPath), IDCANCEL otherwise.
    virtual INT_PTR DoModal();

    // The picked folder's path; empty when it has none.
    CString GetPathName() const { return m_strPath; }
    BOOL HasPath() const { return !m_strPath.IsEmpty(); }
    // For tests answering through the prompt seam.
    void SetResultPath(LPCSTR lpszPath) { m_strPath = lpszPath; }

    CString m_strTitle;
    CString m_strStartFolder;
    UINT m_nFlags;
    int m_nRootFolder;

private:
    static int CALLBACK BrowseCallback(HWND hWnd, UINT message, LPARAM lParam, LPARAM lpData);

    CWnd* m_pParentWnd;
    CString m_strPath;
};

// --- CPrintDialog ---------------------------------------------------------------------------------

// The print (or print setup) dialog. The device-mode and device-names blocks in
// m_pd belong to the dialog and are freed with it; a caller that keeps the printer
// choice takes them out (DetachDevice) and hands them in again next time.
class CPrintDialog : public CCmdTarget
{
    DECLARE_DYNAMIC(CPrintDialog)
public:
    explicit CPrintDialog(BOOL bPrintSetupOnly, DWORD dwFlags = PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOPAGENUMS |
                                                               PD_HIDEPRINTTOFILE | PD_NOSELECTION,
                          CWnd* pParentWnd = nullptr);
    ~CPrintDialog() override;
    CPrintDialog(const CPrintDialog&) = delete;
    CPrintDialog& operator=(const CPrintDialog&) = delete;

    PRINTDLGA m_pd;

    virtual INT_PTR DoModal();

    // Hands a kept printer choice to the dialog (which then owns it).
    void AttachDevice(HGLOBAL hDevMode, HGLOBAL hDevNames);
    // Takes the printer choice out of the dialog (the caller owns it then).
    void DetachDevice(HGLOBAL& hDevMode, HGLOBAL& hDevNames);

    CString GetDeviceName() const;
    CString GetDriverName() const;
    CString GetPortName() const;
    // A device context for the chosen printer (the caller deletes it); null when none.
    HDC CreatePrinterDC() const;
    DWORD GetError() const { return m_dwError; }

private:
    CString DevNamesField(int which) const;

    CWnd* m_pParentWnd;
    DWORD m_dwError = 0;
};

// The application's print setup: shows the print setup dialog over the kept printer
// choice and keeps the new one when the user confirms. TRUE on OK.
BOOL AfxRunPrintSetup(CWnd* pParentWnd, HGLOBAL& hDevMode, HGLOBAL& hDevNames);
