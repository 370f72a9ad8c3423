// ParseFtpUrl: the URL service of the client (see client_app.h).
#include <cctype>
#include <cstdio>

#include "client_app.h"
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
        ClientApp* app = GetClientApp();
        password = app != nullptr ? app->GetAnonymousPassword() : CString("mirth@");
    }
    return 1;
}
