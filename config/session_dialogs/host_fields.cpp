// Host field helpers: see host_fields.h.
#include "host_fields.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "config/ftp_url.h"
#include "framework/dialog.h"
#include "session_dialogs_ids.h"
#include "ftp/url_parser.h"

// Checks the host and port fields of a dialog and splits a URL typed into the host field into its
// parts. ApplyHostFieldUrl reads the field, lets RecognizeHostUrl classify the text, fills in host
// and port and passes the rest to a callback. CheckHostAndPortFields is the full check: it trims
// the host, runs the caller's URL step and then validates what the fields hold. A false result
// from either means the user was warned or the URL step refused, and the dialog should stay open.
int ParseHostFieldUrl(LPCSTR text, DWORD& scheme, CString& host, WORD& port, CString& path, CString& user,
                      CString& password)
{
    int transferType = -1;
    if (!ParseFtpUrl(text, scheme, host, port, path, user, password, transferType))
        return 0;
    // The URL parser reads any "word:" as an unknown scheme; "host:21" is a host with a colon.
    if (scheme == UrlService::Unknown && strstr(text, "://") == nullptr)
        return 0;
    return 1;
}

HostFieldUrl RecognizeHostUrl(LPCSTR text, const CString& anonymousPassword)
{
    HostFieldUrl url;
    DWORD scheme = 0;
    if (!ParseHostFieldUrl(text, scheme, url.host, url.port, url.path, url.user, url.password))
        return url;
    // Other schemes keep the parsed parts but get no default user or password.
    if (scheme != 1) {
        url.kind = HostFieldUrl::OtherScheme;
        return url;
    }
    url.kind = HostFieldUrl::Ftp;
    // Must be noted before the default name is filled in. A URL without a user ends with userGiven
    // false and anonymous true, while one naming the user "ftp" has both true.
    url.userGiven = !url.user.IsEmpty();
    if (url.user.IsEmpty()) {
        url.user = "Anonymous";
        url.anonymous = true;
    } else {
        url.anonymous = IsAnonymousUserName(url.user);
    }
    // A password written in the URL wins over the configured anonymous one.
    if (url.anonymous && url.password.IsEmpty())
        url.password = anonymousPassword;
    return url;
}

bool ApplyHostFieldUrl(CDialog& dialog, const CString& anonymousPassword, const std::function<void(LPCSTR)>& warn,
                       const std::function<void(const HostFieldUrl&)>& apply)
{
    CString text;
    dialog.GetDlgItemText(IDC_HOST, text);
    const HostFieldUrl url = RecognizeHostUrl(text, anonymousPassword);
    // Plain host text is no error: the fields stay as typed and the caller goes on.
    if (url.kind == HostFieldUrl::NotUrl)
        return true;
    if (url.kind == HostFieldUrl::OtherScheme) {
        warn(kUrlSchemeMessage);
        dialog.GotoDlgCtrl(::GetDlgItem(dialog.m_hWnd, IDC_HOST));
        return false;
    }
    dialog.SetDlgItemText(IDC_HOST, url.host);
    CString port;
    port.Format("%u", static_cast<unsigned>(url.port));
    dialog.SetDlgItemText(IDC_PORT, port);
    // Runs after host and port are written, so the callback already finds the new values in those
    // fields.
    apply(url);
    return true;
}

int FindIllegalHostCharacter(const CString& host)
{
    return host.FindOneOf(kIllegalHostCharacters);
}

bool ReadHostPort(const CString& text, WORD& port)
{
    CString digits = text;
    digits.Trim();
    if (digits.IsEmpty())
        return false;
    // strtoul alone would accept a sign or stop quietly at trailing text, so "-1" and "21x" are
    // refused here.
    for (int i = 0; i < digits.GetLength(); ++i) {
        if (digits[i] < '0' || digits[i] > '9')
            return false;
    }
    // strtoul sets errno on overflow but does not clear it on success, so an old value would
    // reject a good port. Port 0 and 65536 fail the range test, and port is written only on
    // success.
    errno = 0;
    const unsigned long value = strtoul(digits, nullptr, 10);
    if (errno != 0 || value < 1 || value > 65535)
        return false;
    port = static_cast<WORD>(value);
    return true;
}

bool IsAnonymousUserName(const CString& user)
{
    return user.CompareNoCase("Anonymous") == 0 || user.CompareNoCase("FTP") == 0;
}

bool CheckHostAndPortFields(CDialog& dialog, const std::function<bool()>& recognizeUrl,
                            const std::function<void(LPCSTR)>& warn, CString& host, WORD& port)
{
    HWND hostField = ::GetDlgItem(dialog.m_hWnd, IDC_HOST);
    dialog.GetDlgItemText(IDC_HOST, host);
    host.Trim();
    // Written back before the URL step, so that a step reading the field sees the trimmed text.
    dialog.SetDlgItemText(IDC_HOST, host);
    if (!recognizeUrl())
        return false;
    // The URL step may have replaced the field's text, so the checks below need a fresh read.
    dialog.GetDlgItemText(IDC_HOST, host);
    if (host.IsEmpty()) {
        warn(kEmptyHostMessage);
        dialog.GotoDlgCtrl(hostField);
        return false;
    }
    // The position also serves as the selection in the edit field, so host must still equal the
    // field's text here. An index of 3 selects from 3 to 4, just the offending character.
    const int bad = FindIllegalHostCharacter(host);
    if (bad >= 0) {
        warn(kIllegalHostMessage);
        dialog.GotoDlgCtrl(hostField);
        ::SendMessageA(hostField, EM_SETSEL, bad, bad + 1);
        return false;
    }
    CString portText;
    dialog.GetDlgItemText(IDC_PORT, portText);
    if (!ReadHostPort(portText, port)) {
        warn(kPortRangeMessage);
        dialog.GotoDlgCtrl(::GetDlgItem(dialog.m_hWnd, IDC_PORT));
        return false;
    }
    return true;
}
