// The framework's exception family (see exceptions.h).
#include "exceptions.h"

#include <cstring>

// Turns failures into heap-allocated exception objects and those objects back into readable text.
// For files, a Windows error number goes through OsErrorToException to a portable cause, which
// later serves as the index of its text in GetErrorMessage. The fixed-text classes and
// CFileException share CopyErrorMessage for filling the caller's buffer. CUserException has no
// text of its own and so inherits the base answer, FALSE.
IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CMemoryException, CException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CException)
IMPLEMENT_DYNAMIC(CInvalidArgException, CException)
IMPLEMENT_DYNAMIC(CResourceException, CException)
IMPLEMENT_DYNAMIC(CUserException, CException)
IMPLEMENT_DYNAMIC(CFileException, CException)

void CException::Delete()
{
    // The object is gone after this, so a caller must not touch it again. The flag has to be off
    // for an object on the stack or inside another, whose memory delete must not free.
    if (m_bAutoDelete)
        delete this;
}

BOOL CException::CopyErrorMessage(LPCSTR text, LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext)
{
    // Done before the buffer is checked, so the help context is set even when the result is FALSE.
    if (pnHelpContext != nullptr)
        *pnHelpContext = 0;
    // Leaving here for a size of 0 also keeps nMaxError - 1 below from wrapping around.
    if (lpszError == nullptr || nMaxError == 0)
        return FALSE;
    size_t n = std::strlen(text);
    // Long text is cut to leave room for the terminator, and the result is still TRUE. "Out of
    // memory." with nMaxError 8 gives the seven characters "Out of " and a NUL.
    if (n >= nMaxError)
        n = nMaxError - 1;
    std::memcpy(lpszError, text, n);
    lpszError[n] = '\0';
    return TRUE;
}

BOOL CException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const
{
    if (pnHelpContext != nullptr)
        *pnHelpContext = 0;
    // A caller that ignores the FALSE still finds an empty string, not old buffer contents.
    if (lpszError != nullptr && nMaxError > 0)
        lpszError[0] = '\0';
    return FALSE;
}

BOOL CMemoryException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const
{
    return CopyErrorMessage("Out of memory.", lpszError, nMaxError, pnHelpContext);
}

BOOL CNotSupportedException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const
{
    return CopyErrorMessage("Unsupported operation was attempted.", lpszError, nMaxError, pnHelpContext);
}

BOOL CInvalidArgException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const
{
    return CopyErrorMessage("Invalid argument.", lpszError, nMaxError, pnHelpContext);
}

BOOL CResourceException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const
{
    return CopyErrorMessage("A required resource was unavailable.", lpszError, nMaxError, pnHelpContext);
}

CFileException::CFileException(int cause, LONG lOsError, LPCSTR lpszFileName, BOOL bAutoDelete)
    : CException(bAutoDelete), m_cause(cause), m_lOsError(lOsError), m_strFileName(lpszFileName)
{
}

void CFileException::Clear()
{
    // The same values as the constructor's defaults. The auto-delete flag is left alone, so a
    // stack object can be cleared and reused.
    m_cause = none;
    m_lOsError = -1;
    m_strFileName.Empty();
}

int PASCAL CFileException::OsErrorToException(LONG lOsError)
{
    // Many numbers share one cause, so the mapping cannot be reversed; m_lOsError keeps the exact
    // number. ERROR_FILE_EXISTS and ERROR_ACCESS_DENIED, for instance, both become accessDenied. A
    // number not listed, such as ERROR_INVALID_PARAMETER, becomes generic.
    switch (lOsError) {
    case NO_ERROR:
        return none;
    case ERROR_FILE_NOT_FOUND:
        return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
        return badPath;
    case ERROR_TOO_MANY_OPEN_FILES:
        return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
    case ERROR_NETWORK_ACCESS_DENIED:
        return accessDenied;
    case ERROR_INVALID_HANDLE:
    case ERROR_INVALID_ACCESS:
        return invalidFile;
    case ERROR_CURRENT_DIRECTORY:
        return removeCurrentDir;
    case ERROR_CANNOT_MAKE:
        return directoryFull;
    case ERROR_SEEK:
    case ERROR_NEGATIVE_SEEK:
    case ERROR_SEEK_ON_DEVICE:
        return badSeek;
    case ERROR_CRC:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_NOT_READY:
        return hardIO;
    case ERROR_SHARING_VIOLATION:
    case ERROR_SHARING_BUFFER_EXCEEDED:
        return sharingViolation;
    case ERROR_LOCK_VIOLATION:
    case ERROR_LOCK_FAILED:
    case ERROR_DRIVE_LOCKED:
        return lockViolation;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return diskFull;
    case ERROR_HANDLE_EOF:
        return endOfFile;
    default:
        return generic;
    }
}

void PASCAL CFileException::ThrowOsError(LONG lOsError, LPCSTR lpszFileName)
{
    // Returns normally for 0, so it can follow a call directly. Only NO_ERROR maps to none, so a
    // thrown exception always has a real cause here.
    if (lOsError != 0)
        AfxThrowFileException(OsErrorToException(lOsError), lOsError, lpszFileName);
}

BOOL CFileException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const
{
    // Indexed by the cause, so the order must match the enum in the class: a cause added there
    // needs its text at the same position here.
    static const char* const causeTexts[] = {
        "No error occurred",
        "An unspecified error occurred",
        "The file could not be found",
        "All or part of the path is invalid",
        "Too many files are open",
        "Access to the file was denied",
        "An invalid file handle was used",
        "The current working directory cannot be removed",
        "There are no more directory entries",
        "An error occurred while seeking in the file",
        "A hardware error occurred",
        "A sharing violation occurred",
        "A locking violation occurred",
        "The disk is full",
        "The end of the file was reached",
    };
    CString text;
    // m_cause is a public int and can hold anything; a negative or too large value gets the
    // generic text.
    if (m_cause >= 0 && m_cause < static_cast<int>(sizeof causeTexts / sizeof causeTexts[0]))
        text = causeTexts[m_cause];
    else
        text = causeTexts[generic];
    // Cause fileNotFound with the name a.txt gives "The file could not be found: a.txt."
    if (!m_strFileName.IsEmpty())
        text += CString(": ") + m_strFileName;
    text += '.';
    return CopyErrorMessage(text, lpszError, nMaxError, pnHelpContext);
}

void AfxThrowMemoryException()
{
    // The default constructor argument turns auto-delete on, here and in the functions below, so
    // the catcher frees the object with Delete().
    throw new CMemoryException;
}

void AfxThrowNotSupportedException()
{
    throw new CNotSupportedException;
}

void AfxThrowInvalidArgException()
{
    throw new CInvalidArgException;
}

void AfxThrowResourceException()
{
    throw new CResourceException;
}

void AfxThrowUserException()
{
    // The catcher gets FALSE from GetErrorMessage and so has nothing to show.
    throw new CUserException;
}

void AfxThrowFileException(int cause, LONG lOsError, LPCSTR lpszFileName)
{
    // Cause and error number are stored as given, without a check that they agree; a caller with
    // only a Windows number maps it first.
    throw new CFileException(cause, lOsError, lpszFileName);
}
