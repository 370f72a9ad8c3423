// CFile: a local file opened through the Win32 file services.
//
// Open reports failure through its result and an optional CFileException
// (cause, Windows error number, file name); the other members throw a
// CFileException* when the system call fails. Read returns fewer bytes than
// asked only at the end of the file. A CFile owns its handle unless it was
// attached with the handle constructor; copying is not allowed.
//
// Writing and opening pass through an optional fault injector, so that tests
// can make a write fail as on a full disk or an open fail as on a locked file.
#pragma once

#include <windows.h>

#include "cstring.h"
#include "exceptions.h"
#include "object.h"

// Test seam: decides whether a file operation fails. Each hook returns 0 to
// let the operation run, or the Windows error number the operation then fails with.
class CFileFaultInjector
{
public:
    virtual ~CFileFaultInjector() = default;
    virtual DWORD BeforeOpen(LPCSTR lpszFileName, UINT nOpenFlags) { (void)lpszFileName; (void)nOpenFlags; return 0; }
    virtual DWORD BeforeWrite(LPCSTR lpszFileName, UINT nCount) { (void)lpszFileName; (void)nCount; return 0; }
};

class CFile : public CObject
{
    DECLARE_DYNAMIC(CFile)
public:
    enum OpenFlags {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,    // accepted; CFile itself does no text translation
        typeBinary = 0x8000
    };
    enum SeekPosition { begin = 0x0, current = 0x1, end = 0x2 };

    static const HANDLE hFileNull;

    CFile() = default;
    explicit CFile(HANDLE hFile);                         // attaches; not closed by the destructor
    CFile(LPCSTR lpszFileName, UINT nOpenFlags);          // throws CFileException* on failure
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    ~CFile() override;                                    // closes an owned handle, never throws

    // Opens the file; on failure FALSE and, when given, pError filled.
    // An open CFile is closed first.
    virtual BOOL Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr);

    // Reads up to nCount bytes; the count read (0 at the end of the file).
    virtual UINT Read(void* lpBuf, UINT nCount);
    // Writes all nCount bytes or throws (a short write is reported as diskFull).
    virtual void Write(const void* lpBuf, UINT nCount);

    // Moves the file pointer; the new position. A position before the start
    // throws badSeek.
    virtual ULONGLONG Seek(LONGLONG lOff, UINT nFrom);
    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    virtual ULONGLONG GetPosition() const;
    virtual ULONGLONG GetLength() const;
    virtual void SetLength(ULONGLONG dwNewLen);

    virtual void Flush();
    // Closes the file; throws when the system reports an error (the handle is gone either way).
    virtual void Close();
    // Closes the file without throwing.
    virtual void Abort();

    CString GetFileName() const;       // the name part of the path
    CString GetFileTitle() const;      // the name without its extension
    CString GetFilePath() const { return m_strFileName; }
    void SetFilePath(LPCSTR lpszNewName) { m_strFileName = lpszNewName; }

    static void PASCAL Rename(LPCSTR lpszOldName, LPCSTR lpszNewName);  // throws on failure
    static void PASCAL Remove(LPCSTR lpszFileName);                    // throws on failure

    // Installs the fault injector (null: none); returns the previous one.
    static CFileFaultInjector* SetFaultInjector(CFileFaultInjector* pInjector);

    HANDLE m_hFile = INVALID_HANDLE_VALUE;

protected:
    [[noreturn]] void ThrowLastError(DWORD dwError) const;

    BOOL m_bCloseOnDelete = FALSE;
    CString m_strFileName;
};
