// CFile over CreateFile/ReadFile/WriteFile (see file.h).
#include "file.h"

#include <algorithm>
#include <atomic>

// Wraps a Windows file handle and turns failed system calls into CFileException. Open translates
// the flag word into CreateFileA arguments and reports failure by its result and an optional
// exception object, while reading, writing, seeking and Close throw. The stored file name supplies
// the name in exceptions and the parts returned by GetFileName and GetFileTitle. A process-wide
// fault injector, when set, is asked before a file is opened or written and can make that step
// fail.
IMPLEMENT_DYNAMIC(CFile, CObject)

const HANDLE CFile::hFileNull = INVALID_HANDLE_VALUE;

namespace {

std::atomic<CFileFaultInjector*> g_injector{nullptr};

}  // namespace

CFileFaultInjector* CFile::SetFaultInjector(CFileFaultInjector* pInjector)
{
    // Returns the previous injector so that a caller can put it back. The exchange protects only
    // the pointer: the object must stay alive while file calls may still be using it.
    return g_injector.exchange(pInjector);
}

CFile::CFile(HANDLE hFile)
    : m_hFile(hFile)
{
}

CFile::CFile(LPCSTR lpszFileName, UINT nOpenFlags)
{
    // Auto-delete is off because this object is on the stack. Its fields are copied into a new
    // heap exception, which outlives this frame.
    CFileException e(CFileException::none, -1, nullptr, FALSE);
    if (!Open(lpszFileName, nOpenFlags, &e))
        AfxThrowFileException(e.m_cause, e.m_lOsError, e.m_strFileName);
}

CFile::~CFile()
{
    // Abort and not Close, because Close can throw and a destructor must not. Without
    // m_bCloseOnDelete the handle stays open for its owner.
    if (m_hFile != INVALID_HANDLE_VALUE && m_bCloseOnDelete)
        Abort();
}

BOOL CFile::Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    if (m_hFile != INVALID_HANDLE_VALUE)
        Abort();
    if (pError != nullptr)
        pError->Clear();
    // Keep the full path, as GetFilePath promises.
    char fullPath[MAX_PATH * 2];
    // On success the result is the length without the NUL; when the buffer is too small it is the
    // size needed, which the n < sizeof test catches. In that case, or on 0, the name is kept as
    // given.
    DWORD n = lpszFileName != nullptr
        ? GetFullPathNameA(lpszFileName, sizeof fullPath, fullPath, nullptr) : 0;
    m_strFileName = (n > 0 && n < sizeof fullPath) ? fullPath : lpszFileName;

    // The error number is a parameter, so GetLastError() is read before the work in here can
    // change it. The exception gets the caller's spelling of the name, not the full path.
    auto fail = [&](DWORD error) {
        if (pError != nullptr) {
            pError->m_cause = CFileException::OsErrorToException(static_cast<LONG>(error));
            pError->m_lOsError = static_cast<LONG>(error);
            pError->m_strFileName = lpszFileName;
        }
        return FALSE;
    };

    if (lpszFileName == nullptr || *lpszFileName == '\0')
        return fail(ERROR_INVALID_NAME);

    DWORD access = 0;
    switch (nOpenFlags & 3) {
    case modeRead: access = GENERIC_READ; break;
    case modeWrite: access = GENERIC_WRITE; break;
    case modeReadWrite: access = GENERIC_READ | GENERIC_WRITE; break;
    default: return fail(ERROR_INVALID_PARAMETER);
    }

    DWORD share = 0;
    // The flags name what others are denied, while Windows wants what they are allowed, so
    // shareDenyWrite becomes FILE_SHARE_READ. No mode grants FILE_SHARE_DELETE.
    switch (nOpenFlags & 0x70) {
    case shareCompat:
    case shareExclusive: share = 0; break;
    case shareDenyWrite: share = FILE_SHARE_READ; break;
    case shareDenyRead: share = FILE_SHARE_WRITE; break;
    case shareDenyNone: share = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
    default: return fail(ERROR_INVALID_PARAMETER);
    }

    // Without modeCreate the file must exist, and modeNoTruncate has no effect. With it, an
    // existing file is emptied unless modeNoTruncate is set.
    DWORD disposition = OPEN_EXISTING;
    if (nOpenFlags & modeCreate)
        disposition = (nOpenFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;

    SECURITY_ATTRIBUTES sa{};
    sa.nLength = sizeof sa;
    sa.bInheritHandle = (nOpenFlags & modeNoInherit) == 0;

    // Asked after the flags are checked and before the system call, so an injected error leaves
    // the disk untouched.
    if (CFileFaultInjector* injector = g_injector.load()) {
        if (DWORD error = injector->BeforeOpen(lpszFileName, nOpenFlags))
            return fail(error);
    }

    HANDLE h = CreateFileA(lpszFileName, access, share, &sa, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return fail(GetLastError());
    m_hFile = h;
    m_bCloseOnDelete = TRUE;
    return TRUE;
}

void CFile::ThrowLastError(DWORD dwError) const
{
    AfxThrowFileException(CFileException::OsErrorToException(static_cast<LONG>(dwError)),
                          static_cast<LONG>(dwError), m_strFileName);
}

UINT CFile::Read(void* lpBuf, UINT nCount)
{
    if (nCount == 0)
        return 0;
    if (lpBuf == nullptr)
        AfxThrowInvalidArgException();
    DWORD got = 0;
    if (!ReadFile(m_hFile, lpBuf, nCount, &got, nullptr))
        ThrowLastError(GetLastError());
    // Fewer bytes than asked is no error. With 100 bytes left, a request for 4096 returns 100 and
    // the next one 0.
    return got;
}

void CFile::Write(const void* lpBuf, UINT nCount)
{
    if (nCount == 0)
        return;
    if (lpBuf == nullptr)
        AfxThrowInvalidArgException();
    if (CFileFaultInjector* injector = g_injector.load()) {
        if (DWORD error = injector->BeforeWrite(m_strFileName, nCount))
            ThrowLastError(error);
    }
    DWORD written = 0;
    if (!WriteFile(m_hFile, lpBuf, nCount, &written, nullptr))
        ThrowLastError(GetLastError());
    // A short write counts as a full disk, so a normal return means that all nCount bytes were
    // accepted.
    if (written != nCount)
        AfxThrowFileException(CFileException::diskFull, ERROR_DISK_FULL, m_strFileName);
}

ULONGLONG CFile::Seek(LONGLONG lOff, UINT nFrom)
{
    DWORD method = nFrom == begin ? FILE_BEGIN : nFrom == current ? FILE_CURRENT : FILE_END;
    // An nFrom above end was mapped to FILE_END just before, so it has to be rejected before
    // method is used.
    if (nFrom > end)
        AfxThrowInvalidArgException();
    LARGE_INTEGER distance, result;
    distance.QuadPart = lOff;
    // A target before the start of the file fails with ERROR_NEGATIVE_SEEK, which becomes badSeek.
    // A target past the end succeeds without growing the file.
    if (!SetFilePointerEx(m_hFile, distance, &result, method))
        ThrowLastError(GetLastError());
    return static_cast<ULONGLONG>(result.QuadPart);
}

ULONGLONG CFile::GetPosition() const
{
    LARGE_INTEGER zero, result;
    zero.QuadPart = 0;
    if (!SetFilePointerEx(m_hFile, zero, &result, FILE_CURRENT))
        ThrowLastError(GetLastError());
    return static_cast<ULONGLONG>(result.QuadPart);
}

ULONGLONG CFile::GetLength() const
{
    LARGE_INTEGER size;
    if (!GetFileSizeEx(m_hFile, &size))
        ThrowLastError(GetLastError());
    return static_cast<ULONGLONG>(size.QuadPart);
}

void CFile::SetLength(ULONGLONG dwNewLen)
{
    // SetEndOfFile works at the file pointer, so the pointer has to move and be restored. With a
    // new length of 100, an old position of 50 is kept and one of 300 becomes 100.
    ULONGLONG position = GetPosition();
    Seek(static_cast<LONGLONG>(dwNewLen), begin);
    if (!SetEndOfFile(m_hFile))
        ThrowLastError(GetLastError());
    // Keep the file pointer where it was when it still lies inside the file.
    Seek(static_cast<LONGLONG>(position < dwNewLen ? position : dwNewLen), begin);
}

void CFile::Flush()
{
    if (m_hFile == INVALID_HANDLE_VALUE)
        return;
    if (!FlushFileBuffers(m_hFile))
        ThrowLastError(GetLastError());
}

void CFile::Close()
{
    BOOL ok = TRUE;
    DWORD error = 0;
    if (m_hFile != INVALID_HANDLE_VALUE) {
        ok = CloseHandle(m_hFile);
        if (!ok)
            error = GetLastError();
    }
    // The object is reset before the throw, so after a failed close it counts as closed and the
    // destructor does not close the handle again.
    m_hFile = INVALID_HANDLE_VALUE;
    m_bCloseOnDelete = FALSE;
    m_strFileName.Empty();
    if (!ok)
        AfxThrowFileException(CFileException::OsErrorToException(static_cast<LONG>(error)),
                              static_cast<LONG>(error));
}

void CFile::Abort()
{
    // A failed CloseHandle is ignored, which lets the destructor and Open use this without an
    // exception.
    if (m_hFile != INVALID_HANDLE_VALUE)
        CloseHandle(m_hFile);
    m_hFile = INVALID_HANDLE_VALUE;
    m_bCloseOnDelete = FALSE;
    m_strFileName.Empty();
}

CString CFile::GetFileName() const
{
    int slash = std::max(m_strFileName.ReverseFind('\\'), m_strFileName.ReverseFind('/'));
    slash = std::max(slash, m_strFileName.ReverseFind(':'));
    return m_strFileName.Mid(slash + 1);
}

CString CFile::GetFileTitle() const
{
    CString name = GetFileName();
    int dot = name.ReverseFind('.');
    // Only the last extension goes: a.tar.gz gives a.tar. A name like .cfg gives an empty title.
    return dot < 0 ? name : name.Left(dot);
}

void PASCAL CFile::Rename(LPCSTR lpszOldName, LPCSTR lpszNewName)
{
    // MoveFileA does not replace an existing target; that fails with ERROR_ALREADY_EXISTS and
    // arrives as accessDenied, carrying the old name.
    if (!MoveFileA(lpszOldName, lpszNewName)) {
        DWORD error = GetLastError();
        AfxThrowFileException(CFileException::OsErrorToException(static_cast<LONG>(error)),
                              static_cast<LONG>(error), lpszOldName);
    }
}

void PASCAL CFile::Remove(LPCSTR lpszFileName)
{
    // A file still open through a CFile fails here with a sharing violation, since Open never
    // shares delete access.
    if (!DeleteFileA(lpszFileName)) {
        DWORD error = GetLastError();
        AfxThrowFileException(CFileException::OsErrorToException(static_cast<LONG>(error)),
                              static_cast<LONG>(error), lpszFileName);
    }
}
