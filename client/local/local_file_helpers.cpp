// Local file helpers (see local_file_helpers.h).
#include "local_file_helpers.h"

#include "ftp/fileobject.h"

// Wraps two Win32 directory calls as plain result codes and copies find data into a FileObject.
// The last error is cleared before both directory calls, so a code left by earlier work is not
// reported as theirs.
DWORD CreateLocalDirectory(LPCSTR path)
{
    ::SetLastError(0);
    return ::CreateDirectoryA(path, nullptr) ? 0 : ::GetLastError();
}

DWORD SetLocalCurrentDirectory(LPCSTR path)
{
    ::SetLastError(0);
    return ::SetCurrentDirectoryA(path) ? 0 : ::GetLastError();
}

BOOL FindDataToFileObject(const WIN32_FIND_DATAA& data, FileObject& item)
{
    item.attributes = data.dwFileAttributes;
    item.creationTime = data.ftCreationTime;
    item.lastAccessTime = data.ftLastAccessTime;
    item.lastWriteTime = data.ftLastWriteTime;
    item.sizeHigh = data.nFileSizeHigh;
    item.sizeLow = data.nFileSizeLow;
    item.SetName(data.cFileName);
    return TRUE;
}
