// What the host field of Quick Connect, the Site page and the wizard share: reading an FTP URL
// typed or pasted into it, and the checks of host and port.
#pragma once

#include <windows.h>

#include <functional>

#include "framework/cstring.h"

class CDialog;

// The login an FTP URL in the host field stands for.
struct HostFieldUrl
{
    enum Kind { NotUrl, OtherScheme, Ftp };
    Kind kind = NotUrl;
    CString host;
    WORD port = 21;
    CString path;
    CString user;
    CString password;
    bool anonymous = false;
    bool userGiven = false;  // the URL named a user (else user is "Anonymous")
};

// ParseFtpUrl, except that a text without "://" whose scheme is unknown ("host:21") is no URL.
int ParseHostFieldUrl(LPCSTR text, DWORD& scheme, CString& host, WORD& port, CString& path, CString& user,
                      CString& password);

// Reads text with ParseHostFieldUrl. For an ftp URL: a user "Anonymous" or "FTP" (any case) is
// kept and means anonymous, another user a named login, no user "Anonymous"; an anonymous login
// without a password gets anonymousPassword.
HostFieldUrl RecognizeHostUrl(LPCSTR text, const CString& anonymousPassword);

// What a dialog with a host field (IDC_HOST) and a port field (IDC_PORT) does with an FTP URL
// typed or pasted into the host field: no URL, true and nothing changes; another scheme, the
// scheme message through warn, the host field focused, false; an ftp URL, host and port fields
// set from it and apply given the rest (login and folder) for the dialog's own fields, true.
bool ApplyHostFieldUrl(CDialog& dialog, const CString& anonymousPassword, const std::function<void(LPCSTR)>& warn,
                       const std::function<void(const HostFieldUrl&)>& apply);

// The characters a host address may not hold.
inline constexpr char kIllegalHostCharacters[] = ":/; ";

// Index of the first character of ":/; " in host, -1 when none.
int FindIllegalHostCharacter(const CString& host);

// A port text read as a decimal number; false unless it lies in 1-65535.
bool ReadHostPort(const CString& text, WORD& port);

// The checks a dialog with a host field (IDC_HOST) and a port field (IDC_PORT) makes before it
// takes them: the host text trimmed, an FTP URL in it read (recognizeUrl: false stops), then an
// empty host, an illegal host character (selected) and a port out of range are told through warn
// and the offending field gets the focus. True with host and port when both are good.
bool CheckHostAndPortFields(CDialog& dialog, const std::function<bool()>& recognizeUrl,
                            const std::function<void(LPCSTR)>& warn, CString& host, WORD& port);

// True for the user names that mean an anonymous login ("Anonymous", "FTP", any case).
bool IsAnonymousUserName(const CString& user);

// The texts of the checks.
inline constexpr char kUrlSchemeMessage[] = "Invalid URL scheme.\n\nURL's must represent an FTP resource.";
inline constexpr char kEmptyHostMessage[] = "You must fill in the host address field with a hostname or IP address.";
inline constexpr char kIllegalHostMessage[] = "Host address contains an illegal character.";
inline constexpr char kPortRangeMessage[] = "The host port must be between 1 and 65535.";
