// Helpers shared by the files of ServerTransferOperation (private to the module).
#pragma once

#include <windows.h>

#include "file_transfer_support.h"
#include "ftp_connection.h"
#include "server_transfer_operation.h"

#include "framework/cstring.h"
#include "ftp/fileobject.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace servertransfer {

using filetransfer::load_text;

// A name from a listing that may be sent on as one path component: not empty, not "." or "..",
// without a separator or a line break (a hostile listing must not reach outside the folder).
inline bool IsSafeRemoteName(LPCSTR name)
{
    if (!name || !*name || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return false;
    return std::strpbrk(name, "/\\\r\n") == nullptr;
}

inline bool IsDotDirectory(const FileObject &item)
{
    return std::strcmp(item.GetName(), ".") == 0 || std::strcmp(item.GetName(), "..") == 0;
}

// A link the listing could not resolve: neither a directory nor a file.
inline bool IsUnresolvedLink(const FileObject &item)
{
    return !item.IsDirectory() && !item.IsFile();
}

inline LONG CompareTimes(const FILETIME &a, const FILETIME &b)
{
    return CompareFileTime(&a, &b);
}

// The side's file was opened: it is open now or has finished since. Between two servers a small
// file can be done at the source before the destination's opening reply is read.
inline bool WasOpened(int state)
{
    return state != ServerTransferOperation::SIDE_OPENING && state != ServerTransferOperation::SIDE_CLOSED;
}

// How long a side ended after the other's refusal may take to answer its ABOR.
const int AbandonAbortSeconds = 30;

// A side still opening when its peer is gone is aborted once its transfer has begun; one that has
// not even answered its transfer command after this long is aborted as it stands, and gets a
// shorter time to answer that ABOR. (A server told to connect to a peer that has given up is
// refused at once and says so; one that stays silent this long is not going to.)
const ULONGLONG OpeningAnswerMs = 15000;
const int SilentAbortSeconds = 10;

// The server refused the file itself (reply 45x or 55x: no such file, no permission, no room),
// as opposed to its data connection (425, 426) or the engine's own failures.
inline bool RefusedTheFile(FTPConnection *connection, FtpResult result)
{
    if (result == FTP_E_REPLY_550 || result == FTP_E_REPLY_553)
        return true;
    if (result != FTP_E_FAILED || !connection)
        return false;
    CString reply;
    connection->GetLastReplyText(reply);
    if (reply.GetLength() < 4 || !isdigit(static_cast<unsigned char>(reply[0])))
        return false;
    int code = atoi(reply);
    return (code / 100 == 4 || code / 100 == 5) && code / 10 % 10 == 5;
}

}  // namespace servertransfer
