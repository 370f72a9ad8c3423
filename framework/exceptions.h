// The framework's exception family.
//
// Exceptions are thrown as pointers to heap objects (throw new CFileException
// ...; catch (CException* e) { ...; e->Delete(); }), the convention the
// programs' code follows. Delete() frees an exception that was thrown with
// auto-delete (every exception made by the AfxThrow functions); an exception
// object that lives on the stack or as a member is built with auto-delete off.
//
// Other modules derive their own exceptions from CException (for example the
// session database's errors) with DECLARE_DYNAMIC and GetErrorMessage.
#pragma once

#include <windows.h>

#include "cstring.h"
#include "object.h"

// Base of all framework exceptions.
class CException : public CObject
{
    DECLARE_DYNAMIC(CException)
public:
    explicit CException(BOOL bAutoDelete = TRUE) : m_bAutoDelete(bAutoDelete) {}

    // Frees the exception when it was thrown with auto-delete; else nothing.
    void Delete();

    // Copies a text describing the failure into lpszError (always NUL-
    // terminated when nMaxError > 0); pnHelpContext receives 0. FALSE when the
    // exception has no text.
    virtual BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) const;

protected:
    // Helper for derived classes: copies text into the caller's buffer.
    static BOOL CopyErrorMessage(LPCSTR text, LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext);

    BOOL m_bAutoDelete;
};

// Out of memory.
class CMemoryException : public CException
{
    DECLARE_DYNAMIC(CMemoryException)
public:
    explicit CMemoryException(BOOL bAutoDelete = TRUE) : CException(bAutoDelete) {}
    BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) const override;
};

// An operation the object does not support.
class CNotSupportedException : public CException
{
    DECLARE_DYNAMIC(CNotSupportedException)
public:
    explicit CNotSupportedException(BOOL bAutoDelete = TRUE) : CException(bAutoDelete) {}
    BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) const override;
};

// An argument out of range (an index beyond an array or string): a programming
// fault reported as an exception instead of an access outside the object.
class CInvalidArgException : public CException
{
    DECLARE_DYNAMIC(CInvalidArgException)
public:
    explicit CInvalidArgException(BOOL bAutoDelete = TRUE) : CException(bAutoDelete) {}
    BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) const override;
};

// A resource (string, dialog, bitmap) could not be loaded or a system object created.
class CResourceException : public CException
{
    DECLARE_DYNAMIC(CResourceException)
public:
    explicit CResourceException(BOOL bAutoDelete = TRUE) : CException(bAutoDelete) {}
    BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) const override;
};

// An operation the user ended (a validation failure already reported to the user).
class CUserException : public CException
{
    DECLARE_DYNAMIC(CUserException)
public:
    explicit CUserException(BOOL bAutoDelete = TRUE) : CException(bAutoDelete) {}
};

// A file operation failed: the portable cause, the system's error number and the file's name.
class CFileException : public CException
{
    DECLARE_DYNAMIC(CFileException)
public:
    enum {
        none,
        generic,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile
    };

    explicit CFileException(int cause = none, LONG lOsError = -1, LPCSTR lpszFileName = nullptr,
                            BOOL bAutoDelete = TRUE);

    // Sets every field back to "no error".
    void Clear();

    // Maps a Windows error number (GetLastError) to a cause.
    static int PASCAL OsErrorToException(LONG lOsError);
    // Throws a CFileException for a Windows error number; nothing for 0.
    static void PASCAL ThrowOsError(LONG lOsError, LPCSTR lpszFileName = nullptr);

    // "<cause text>: <file name>" .
    BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) const override;

    int m_cause;
    LONG m_lOsError;
    CString m_strFileName;
};

[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowNotSupportedException();
[[noreturn]] void AfxThrowInvalidArgException();
[[noreturn]] void AfxThrowResourceException();
[[noreturn]] void AfxThrowUserException();
[[noreturn]] void AfxThrowFileException(int cause, LONG lOsError = -1, LPCSTR lpszFileName = nullptr);
