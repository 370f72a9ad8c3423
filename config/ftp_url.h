// ParseFtpUrl: an "ftp://" URL typed by the user, split into the parts of a session.
#pragma once

#include <windows.h>

#include "framework/cstring.h"

// Splits an "ftp://" URL typed by the user. 0 when the text is no URL at all (a plain host
// name); else 1 with the parts: scheme code (1 for ftp), host, port, path, user, password, and
// the transfer type of a ";type=" suffix (1 ASCII for a or t, 2 binary for b or i, -1 none or
// unknown), which is cut from the path. A path of "/" alone becomes empty; with neither user nor
// password the login is "anonymous" with the application's anonymous password.
int ParseFtpUrl(LPCSTR text, DWORD& scheme, CString& host, WORD& port, CString& path, CString& user,
                CString& password, int& transferType);
