// Helpers shared by the files of FileTransferOperation (private to the module).
#pragma once

#include <windows.h>

#include "appcontext/app_context.h"
#include "config/global_configuration.h"
#include "framework/cstring.h"
#include "ftp/fileobject.h"

namespace filetransfer {

// Digits are produced lowest first and appended in reverse: 120 is stored as 0, 2, 1 and read back
// from the end. The do-while makes zero yield "0", and the largest 64-bit value has 20 digits, so
// 24 slots suffice.
inline CString decimal(ULONGLONG value)
{
    char digits[24];
    int n = 0;
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value);
    CString out;
    while (n)
        out += digits[--n];
    return out;
}

inline CString load_text(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

inline CString system_error_text(DWORD error)
{
    char *buffer = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address through the cast
    // pointer, hence the LocalFree below. IGNORE_INSERTS leaves placeholders such as %1
    // unexpanded, since no arguments are passed.
    DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, error, 0, reinterpret_cast<LPSTR>(&buffer), 0, nullptr);
    CString text;
    if (n && buffer)
        text = buffer;
    if (buffer)
        LocalFree(buffer);
    // A code without a system message still gives non-empty text, so 99999 would read "Error
    // 99999."
    if (text.IsEmpty())
        text.Format("Error %lu.", static_cast<unsigned long>(error));
    return text;
}

inline bool is_zero(const FILETIME &t)
{
    return t.dwLowDateTime == 0 && t.dwHighDateTime == 0;
}

inline ULONGLONG find_data_size(const WIN32_FIND_DATAA &data)
{
    // The high half is widened before the shift, because shifting a 32-bit value by 32 is
    // undefined. High 1 and low 5 give 4294967301.
    return (ULONGLONG(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// A remote link whose target kind is unknown (neither directory nor file).
inline bool is_unresolved_link(const FileObject &item)
{
    return (item.attributes & FileKind::Link) && !(item.attributes & (FileKind::Directory | FileKind::File));
}

}  // namespace filetransfer
