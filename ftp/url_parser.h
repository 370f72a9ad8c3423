// Url: splitting a URL typed or pasted by the user into its parts.
//
// Service types and argument order follow the framework's URL parsing convention (the
// AFX_INET_SERVICE_* numbers), but the splitting is ours:
//
//   scheme "://" [user [":" password] "@"] server [":" port] ["/" object]
//
// The user part is looked for only in the authority (before the first "/" behind "//"), so an
// at sign in a path stays in the path. Parts go out inside FTP commands later, so a part that
// holds a control byte (below 0x20), typed or percent-decoded, fails the parse.
#pragma once

#include <windows.h>

#include "framework/cstring.h"

namespace UrlService {
const DWORD Ftp = 1;
const DWORD Http = 3;
const DWORD Https = 0x100B;
const DWORD Telnet = 0x1008;
const DWORD File = 0x1001;
const DWORD Unknown = 0x1000;
}  // namespace UrlService

class Url {
public:
    // Flag for Parse: percent-decode server, user, password and object.
    static const DWORD kDecode = 0x10000000;
    static const WORD kDefaultPort = 21;

    // Splits url. All outputs are cleared first. Returns TRUE when the URL was split; an unknown
    // scheme gives UrlService::Unknown and TRUE with every other part empty.
    static BOOL Parse(LPCSTR url, DWORD &serviceType, CString &server, CString &object, WORD &port, CString &user,
                      CString &password, DWORD flags);

    // Replaces each "%" and two hexadecimal digits with their byte. FALSE, with the text left
    // as it was, when a "%" is not followed by two hexadecimal digits.
    static BOOL PercentDecode(CString &text);
};
