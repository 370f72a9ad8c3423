// Common dialogs: the file dialog, the folder browser and printing setup.
#include "commdialogs.h"

#include <cstring>

#include "modal.h"
#include "prompt_hook.h"
#include "winapp.h"

// Wraps the system's file, folder and print dialogs in classes that hold the request before the
// call and the answer after it. Each DoModal finds an owner window and gives RunCommonDialog a
// function that shows the real dialog, which goes to RunPrompt with a description of the request.
// CFileDialog's path getters all read the answer from m_ofn.lpstrFile. CPrintDialog owns its
// global memory blocks and device context until they are detached or it is destroyed.
IMPLEMENT_DYNAMIC(CFileDialog, CCmdTarget)
IMPLEMENT_DYNAMIC(CFolderDialog, CCmdTarget)
IMPLEMENT_DYNAMIC(CPrintDialog, CCmdTarget)

namespace {

int RunCommonDialog(CCmdTarget* subject, HWND owner, const std::function<int()>& showReal)
{
    PromptRequest request;
    request.kind = PromptKind::Dialog;
    request.text = subject->GetRuntimeClass()->m_lpszClassName;
    request.owner = owner;
    request.subject = subject;
    return RunPrompt(request, showReal);
}

}  // namespace

// === CFileDialog ==============================================================================

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt, LPCSTR lpszFileName, DWORD dwFlags,
                         LPCSTR lpszFilter, CWnd* pParentWnd)
    : m_bOpenFileDialog(bOpenFileDialog), m_pParentWnd(pParentWnd), m_strFilter(ConvertFilter(lpszFilter)),
      m_strDefExt(lpszDefExt)
{
    m_szFileName[0] = '\0';
    m_szFileTitle[0] = '\0';
    if (lpszFileName != nullptr) {
        // The copy stops two bytes short of the end, leaving room for the two NULs that close a
        // file list. strncpy adds no NUL when it cuts a name, hence the explicit one.
        std::strncpy(m_szFileName, lpszFileName, sizeof m_szFileName - 2);
        m_szFileName[sizeof m_szFileName - 2] = '\0';
    }
    m_szFileName[sizeof m_szFileName - 1] = '\0';
    m_ofn = OPENFILENAMEA{};
    m_ofn.lStructSize = sizeof(OPENFILENAMEA);
    // The Explorer style returns a multiple selection separated by NULs, the form GetNextPathName
    // takes apart.
    m_ofn.Flags = dwFlags | OFN_EXPLORER | OFN_ENABLESIZING;
    // The structure points into this object's own buffers, so those pointers are good only while
    // the object lives and stays in place.
    m_ofn.lpstrFile = m_szFileName;
    m_ofn.nMaxFile = sizeof m_szFileName;
    m_ofn.lpstrFileTitle = m_szFileTitle;
    m_ofn.nMaxFileTitle = sizeof m_szFileTitle;
    if (!m_strFilter.IsEmpty()) {
        m_ofn.lpstrFilter = m_strFilter;
        // Filter indexes count from 1; this selects the first pair.
        m_ofn.nFilterIndex = 1;
    }
    if (!m_strDefExt.IsEmpty())
        m_ofn.lpstrDefExt = m_strDefExt;
}

CFileDialog::~CFileDialog() = default;

CString CFileDialog::ConvertFilter(LPCSTR lpszFilter)
{
    CString filter;
    if (lpszFilter == nullptr || *lpszFilter == '\0')
        return filter;
    filter = lpszFilter;
    // "Text|*.txt" becomes two strings with a NUL between them. One NUL is added below and the
    // string's own makes the second; with a trailing '|' nothing needs adding.
    filter.Replace('|', '\0');
    // The list ends with two NULs: one from a trailing "||" (or '|') plus the string's own.
    if (filter.GetLength() < 2 || filter[filter.GetLength() - 1] != '\0')
        filter += '\0';
    return filter;
}

void CFileDialog::SetInitialFolder(LPCSTR lpszFolder)
{
    m_strInitialFolder = lpszFolder;
    // The pointer is taken anew after each assignment, which may move the string's buffer. Null
    // leaves the choice of folder to the system.
    m_ofn.lpstrInitialDir = m_strInitialFolder.IsEmpty() ? nullptr : static_cast<LPCSTR>(m_strInitialFolder);
}

void CFileDialog::SetTitle(LPCSTR lpszTitle)
{
    m_strTitle = lpszTitle;
    m_ofn.lpstrTitle = m_strTitle.IsEmpty() ? nullptr : static_cast<LPCSTR>(m_strTitle);
}

void CFileDialog::SetResultPath(LPCSTR lpszPath)
{
    if (m_ofn.lpstrFile == nullptr || m_ofn.nMaxFile < 2)
        return;
    // With nMaxFile 10, at most 8 characters are copied, the first NUL lands at index 8 or before,
    // and the second at 9 or before.
    std::strncpy(m_ofn.lpstrFile, lpszPath != nullptr ? lpszPath : "", m_ofn.nMaxFile - 2);
    m_ofn.lpstrFile[m_ofn.nMaxFile - 2] = '\0';
    m_ofn.lpstrFile[std::strlen(m_ofn.lpstrFile) + 1] = '\0';  // a single path, not a list
    const char* name = std::strrchr(m_ofn.lpstrFile, '\\');
    // In C:\data\a.txt the last backslash is at 7, so the offset is 8. The character before it is
    // then not a NUL, and the getters take the buffer as one path.
    m_ofn.nFileOffset = static_cast<WORD>(name != nullptr ? name - m_ofn.lpstrFile + 1 : 0);
}

HWND CFileDialog::FindOwner() const
{
    return fw::FindModalOwner(m_pParentWnd);
}

INT_PTR CFileDialog::DoModal()
{
    HWND owner = FindOwner();
    return RunCommonDialog(this, owner, [this, owner]() -> int {
        m_ofn.hwndOwner = owner;
        m_dwError = 0;
        // The system disables the owner while the dialog is up. The earlier state is noted so that
        // only an owner that was enabled before is enabled again.
        const bool disableOwner = owner != nullptr && ::IsWindowEnabled(owner);
        const BOOL chosen = m_bOpenFileDialog ? ::GetOpenFileNameA(&m_ofn) : ::GetSaveFileNameA(&m_ofn);
        if (disableOwner && !::IsWindowEnabled(owner))
            ::EnableWindow(owner, TRUE);
        if (!chosen) {
            // Zero means the user cancelled, anything else that the dialog failed; the IDCANCEL
            // result is the same for both.
            m_dwError = ::CommDlgExtendedError();
            return IDCANCEL;
        }
        return IDOK;
    });
}

CString CFileDialog::GetPathName() const
{
    if (m_ofn.lpstrFile == nullptr)
        return CString();
    // A multiple selection lists the folder first: its first entry alone is no path.
    if ((m_ofn.Flags & OFN_ALLOWMULTISELECT) != 0 && m_ofn.nFileOffset > 0 &&
        m_ofn.lpstrFile[m_ofn.nFileOffset - 1] == '\0') {
        POSITION pos = GetStartPosition();
        return GetNextPathName(pos);
    }
    return CString(m_ofn.lpstrFile);
}

CString CFileDialog::GetFileName() const
{
    const CString path = GetPathName();
    const int slash = path.ReverseFind('\\');
    return slash >= 0 ? path.Mid(slash + 1) : path;
}

CString CFileDialog::GetFileExt() const
{
    const CString name = GetFileName();
    // For archive.tar.gz the last dot counts: the extension is "gz" and GetFileTitle gives
    // "archive.tar".
    const int dot = name.ReverseFind('.');
    return dot >= 0 ? name.Mid(dot + 1) : CString();
}

// Works from the path, not from m_szFileTitle, so it also fits a path stored by SetResultPath,
// which leaves that buffer alone.
CString CFileDialog::GetFileTitle() const
{
    const CString name = GetFileName();
    const int dot = name.ReverseFind('.');
    return dot >= 0 ? name.Left(dot) : name;
}

POSITION CFileDialog::GetStartPosition() const
{
    if (m_ofn.lpstrFile == nullptr || m_ofn.lpstrFile[0] == '\0')
        return nullptr;
    // A position is an address inside the file buffer, so it goes stale when DoModal or
    // SetResultPath refills the buffer.
    return reinterpret_cast<POSITION>(m_ofn.lpstrFile);
}

CString CFileDialog::GetNextPathName(POSITION& pos) const
{
    const char* current = reinterpret_cast<const char*>(pos);
    const char* buffer = m_ofn.lpstrFile;
    if (current == nullptr || buffer == nullptr) {
        pos = nullptr;
        return CString();
    }
    // The flag alone does not prove a list: when one file is picked, the buffer holds a full path
    // with a backslash, not a NUL, before nFileOffset.
    const bool list = (m_ofn.Flags & OFN_ALLOWMULTISELECT) != 0 && m_ofn.nFileOffset > 0 &&
                      buffer[m_ofn.nFileOffset - 1] == '\0';
    if (!list) {
        pos = nullptr;
        return CString(buffer);
    }
    // "folder\0name1\0name2\0\0": positions walk the names.
    if (current == buffer)
        current = buffer + m_ofn.nFileOffset;
    // With C:\data, a.txt and b.txt in the buffer, nFileOffset is 8. The first call returns
    // C:\data\a.txt and moves pos to 14; the second returns C:\data\b.txt, meets the closing NUL
    // at 20 and sets pos to null.
    const CString folder(buffer);
    CString path = folder;
    if (!path.IsEmpty() && path[path.GetLength() - 1] != '\\')
        path += '\\';
    path += current;
    const char* next = current + std::strlen(current) + 1;
    pos = *next != '\0' ? reinterpret_cast<POSITION>(const_cast<char*>(next)) : nullptr;
    return path;
}

// === CFolderDialog ============================================================================

CFolderDialog::CFolderDialog(LPCSTR lpszTitle, LPCSTR lpszStartFolder, CWnd* pParentWnd, UINT nFlags,
                             int nRootFolder)
    : m_strTitle(lpszTitle), m_strStartFolder(lpszStartFolder), m_nFlags(nFlags), m_nRootFolder(nRootFolder),
      m_pParentWnd(pParentWnd)
{
}

// The system takes a plain function, so the dialog object comes back through lpData, set from
// info.lParam in DoModal. The start folder can be selected only once the window exists; TRUE says
// it is given as a path, not an item list.
int CALLBACK CFolderDialog::BrowseCallback(HWND hWnd, UINT message, LPARAM, LPARAM lpData)
{
    auto* self = reinterpret_cast<CFolderDialog*>(lpData);
    if (message == BFFM_INITIALIZED && self != nullptr && !self->m_strStartFolder.IsEmpty())
        ::SendMessageA(hWnd, BFFM_SETSELECTIONA, TRUE,
                       reinterpret_cast<LPARAM>(static_cast<LPCSTR>(self->m_strStartFolder)));
    return 0;
}

INT_PTR CFolderDialog::DoModal()
{
    HWND owner = fw::FindModalOwner(m_pParentWnd);
    return RunCommonDialog(this, owner, [this, owner]() -> int {
        // Emptied first, so a cancelled run does not leave the path of an earlier one.
        m_strPath.Empty();
        LPITEMIDLIST root = nullptr;
        if (m_nRootFolder >= 0 && FAILED(::SHGetSpecialFolderLocation(owner, m_nRootFolder, &root)))
            root = nullptr;  // the whole namespace instead
        char displayName[MAX_PATH] = {};
        BROWSEINFOA info = {};
        info.hwndOwner = owner;
        info.pidlRoot = root;
        info.pszDisplayName = displayName;
        info.lpszTitle = m_strTitle.IsEmpty() ? nullptr : static_cast<LPCSTR>(m_strTitle);
        info.ulFlags = m_nFlags;
        info.lpfn = &CFolderDialog::BrowseCallback;
        info.lParam = reinterpret_cast<LPARAM>(this);
        LPITEMIDLIST picked = ::SHBrowseForFolderA(&info);
        if (root != nullptr)
            ::CoTaskMemFree(root);
        if (picked == nullptr)
            return IDCANCEL;
        char path[MAX_PATH] = {};
        // A virtual folder has no file system path. The result is then still IDOK with m_strPath
        // empty, so callers must check the path too.
        if (::SHGetPathFromIDListA(picked, path))
            m_strPath = path;
        ::CoTaskMemFree(picked);
        return IDOK;
    });
}

// === CPrintDialog =============================================================================

CPrintDialog::CPrintDialog(BOOL bPrintSetupOnly, DWORD dwFlags, CWnd* pParentWnd) : m_pParentWnd(pParentWnd)
{
    m_pd = PRINTDLGA{};
    m_pd.lStructSize = sizeof(PRINTDLGA);
    // Without setup-only, PD_RETURNDC asks for a device context of the chosen printer, which the
    // destructor deletes.
    m_pd.Flags = dwFlags | (bPrintSetupOnly ? PD_PRINTSETUP : PD_RETURNDC);
    m_pd.nCopies = 1;
}

CPrintDialog::~CPrintDialog()
{
    if (m_pd.hDevMode != nullptr)
        ::GlobalFree(m_pd.hDevMode);
    if (m_pd.hDevNames != nullptr)
        ::GlobalFree(m_pd.hDevNames);
    if (m_pd.hDC != nullptr)
        ::DeleteDC(m_pd.hDC);
}

// Takes ownership of both blocks and frees those held before. A handle that is already held is
// kept, since freeing it would leave the dialog with a dead block.
void CPrintDialog::AttachDevice(HGLOBAL hDevMode, HGLOBAL hDevNames)
{
    if (m_pd.hDevMode != nullptr && m_pd.hDevMode != hDevMode)
        ::GlobalFree(m_pd.hDevMode);
    if (m_pd.hDevNames != nullptr && m_pd.hDevNames != hDevNames)
        ::GlobalFree(m_pd.hDevNames);
    m_pd.hDevMode = hDevMode;
    m_pd.hDevNames = hDevNames;
}

// Hands ownership to the caller; the members are cleared so that the destructor does not free the
// blocks.
void CPrintDialog::DetachDevice(HGLOBAL& hDevMode, HGLOBAL& hDevNames)
{
    hDevMode = m_pd.hDevMode;
    hDevNames = m_pd.hDevNames;
    m_pd.hDevMode = nullptr;
    m_pd.hDevNames = nullptr;
}

INT_PTR CPrintDialog::DoModal()
{
    HWND owner = fw::FindModalOwner(m_pParentWnd);
    return RunCommonDialog(this, owner, [this, owner]() -> int {
        m_pd.hwndOwner = owner;
        m_dwError = 0;
        if (!::PrintDlgA(&m_pd)) {
            m_dwError = ::CommDlgExtendedError();
            return IDCANCEL;
        }
        return IDOK;
    });
}

CString CPrintDialog::DevNamesField(int which) const
{
    CString text;
    if (m_pd.hDevNames == nullptr)
        return text;
    const SIZE_T size = ::GlobalSize(m_pd.hDevNames);
    auto* names = static_cast<const DEVNAMES*>(::GlobalLock(m_pd.hDevNames));
    if (names == nullptr)
        return text;
    // DEVNAMES offsets count characters from the start of the block, which in this ANSI form are
    // bytes.
    const WORD offset = which == 0 ? names->wDriverOffset : which == 1 ? names->wDeviceOffset : names->wOutputOffset;
    // The offsets come from the block itself: read only inside it.
    if (offset < size) {
        const char* start = reinterpret_cast<const char*>(names) + offset;
        // The length is bounded in case the NUL is missing: in a 64-byte block with offset 40, at
        // most 24 characters are read.
        text = CString(start, static_cast<int>(strnlen(start, size - offset)));
    }
    ::GlobalUnlock(m_pd.hDevNames);
    return text;
}

CString CPrintDialog::GetDriverName() const
{
    return DevNamesField(0);
}

CString CPrintDialog::GetDeviceName() const
{
    return DevNamesField(1);
}

CString CPrintDialog::GetPortName() const
{
    return DevNamesField(2);
}

// Returns a new device context that the caller must delete, or null when no printer is named or
// creation fails.
HDC CPrintDialog::CreatePrinterDC() const
{
    const CString device = GetDeviceName();
    if (device.IsEmpty())
        return nullptr;
    // A null mode means the driver's default settings. A locked block stays locked until CreateDCA
    // has read it.
    DEVMODEA* mode = m_pd.hDevMode != nullptr ? static_cast<DEVMODEA*>(::GlobalLock(m_pd.hDevMode)) : nullptr;
    HDC hdc = ::CreateDCA(GetDriverName(), device, nullptr, mode);
    if (mode != nullptr)
        ::GlobalUnlock(m_pd.hDevMode);
    return hdc;
}

// Lends the caller's blocks to a dialog for one run. The handles are written back after a cancel
// too, so the caller must go on with these references and drop older copies. Detaching has to come
// before the dialog is destroyed, or its destructor would free the blocks.
BOOL AfxRunPrintSetup(CWnd* pParentWnd, HGLOBAL& hDevMode, HGLOBAL& hDevNames)
{
    CPrintDialog dialog(TRUE, PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOPAGENUMS | PD_HIDEPRINTTOFILE | PD_NOSELECTION,
                        pParentWnd);
    dialog.AttachDevice(hDevMode, hDevNames);
    const INT_PTR result = dialog.DoModal();
    // The system may have replaced the blocks; what the dialog holds now is current.
    dialog.DetachDevice(hDevMode, hDevNames);
    return result == IDOK;
}
