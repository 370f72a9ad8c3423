// ParseFtpUrl: a URL typed by the user, split into a session's parts (see ftp_url.h).
#include "ftp_url.h"

#include <cctype>
#include <cstdio>

#include "appcontext/app_context.h"
#include "ftp/url_parser.h"

namespace {

// The ";type=" suffix, lower-cased, as "; type = %c" reads it (blanks anywhere around the
// parts). The letter, or 0 when the tail is no such suffix.
char ReadTypeSuffix(CString tail)
{
    tail.MakeLower();
    char letter = 0;
    if (sscanf(tail, " ; type = %c", &letter) != 1)
        return 0;
    return letter;
}

int TransferTypeOf(char letter)
{
    switch (letter) {
    case 'a':
    case 't':
        return 1;
    case 'b':
    case 'i':
        return 2;
    default:
        return -1;
    }
}

}  // namespace

int ParseFtpUrl(LPCSTR text, DWORD& scheme, CString& host, WORD& port, CString& path, CString& user,
                CString& password, int& transferType)
{
    transferType = -1;
    if (!Url::Parse(text, scheme, host, path, port, user, password, 0))
        return 0;
    const int semicolon = path.ReverseFind(';');
    if (semicolon == 0) {
        path.Empty();
    } else if (semicolon > 0) {
        const char letter = ReadTypeSuffix(path.Mid(semicolon));
        if (letter != 0) {
            path = path.Left(semicolon);
            transferType = TransferTypeOf(letter);
        }
    }
    if (path == "/")
        path.Empty();
    if (user.IsEmpty() && password.IsEmpty()) {
        user = "anonymous";
        password = AppAnonymousPassword();
    }
    return 1;
}
