// Url: URL splitting for Open URL, Quick Connect, the site page and the command line.
#include "url_parser.h"

#include <string.h>

#include <string>

namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool HasControlByte(const CString &text)
{
    for (int i = 0; i < text.GetLength(); i++) {
        if (static_cast<unsigned char>(text.str()[size_t(i)]) < 0x20)
            return true;
    }
    return false;
}

// Empties every part that holds a control byte; false when one did.
bool EmptyPartsWithControlBytes(CString *const *parts, size_t count)
{
    bool clean = true;
    for (size_t i = 0; i < count; i++) {
        if (HasControlByte(*parts[i])) {
            parts[i]->Empty();
            clean = false;
        }
    }
    return clean;
}

DWORD ServiceForScheme(const std::string &scheme)
{
    static const struct {
        const char *scheme;
        DWORD service;
    } kSchemes[] = {
        {"ftp", UrlService::Ftp},       {"http", UrlService::Http}, {"https", UrlService::Https},
        {"telnet", UrlService::Telnet}, {"file", UrlService::File},
    };
    for (const auto &entry : kSchemes) {
        if (_stricmp(scheme.c_str(), entry.scheme) == 0)
            return entry.service;
    }
    return UrlService::Unknown;
}

// The port behind the server's colon: decimal digits only, at most 65535; empty gives 21.
bool ParsePort(const std::string &text, WORD &port)
{
    if (text.empty()) {
        port = Url::kDefaultPort;
        return true;
    }
    unsigned long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + unsigned(c - '0');
        if (value > 65535)
            return false;
    }
    port = WORD(value);
    return true;
}

}  // namespace

BOOL Url::PercentDecode(CString &text)
{
    const std::string &in = text.str();
    std::string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); i++) {
        if (in[i] != '%') {
            out += in[i];
            continue;
        }
        if (i + 2 >= in.size())  // too near the end for two digits
            return FALSE;
        int high = HexValue(in[i + 1]), low = HexValue(in[i + 2]);
        if (high < 0 || low < 0)
            return FALSE;
        out += char(high * 16 + low);
        i += 2;
    }
    text = CString(out);
    return TRUE;
}

/*
 * Parse: the scheme is the text before the first colon (at least one character, and something
 * must follow the colon). Known schemes need "//"; then the user part (not for "file"), the
 * server with an optional port, and the object from the first "/" on.
 */
BOOL Url::Parse(LPCSTR url, DWORD &serviceType, CString &server, CString &object, WORD &port, CString &user,
                CString &password, DWORD flags)
{
    serviceType = 0;
    server.Empty();
    object.Empty();
    port = 0;
    user.Empty();
    password.Empty();
    if (url == nullptr)
        return FALSE;

    CString trimmed(url);
    trimmed.Trim();
    const std::string &text = trimmed.str();
    size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size())
        return FALSE;
    serviceType = ServiceForScheme(text.substr(0, colon));
    if (serviceType == UrlService::Unknown)
        return TRUE;

    std::string rest = text.substr(colon + 1);
    if (rest.size() <= 2 || rest.compare(0, 2, "//") != 0)
        return FALSE;
    rest.erase(0, 2);

    // User and password, looked for only in front of the first "/".
    if (serviceType != UrlService::File) {
        size_t authorityEnd = rest.find('/');
        size_t at = rest.find('@');
        if (at != std::string::npos && (authorityEnd == std::string::npos || at < authorityEnd)) {
            if (at > 0) {
                std::string credentials = rest.substr(0, at);
                size_t split = credentials.find(':');
                if (split == std::string::npos) {
                    user = CString(credentials);
                } else {
                    user = CString(credentials.substr(0, split));
                    password = CString(credentials.substr(split + 1));
                }
            }
            rest.erase(0, at + 1);
        }
    }

    // Server and port, then the object.
    std::string serverPart;
    size_t slash = rest.find('/');
    if (slash == std::string::npos) {
        serverPart = rest;
        rest.clear();
    } else {
        serverPart = rest.substr(0, slash);
        rest.erase(0, slash);
    }
    size_t portColon = serverPart.find(':');
    if (portColon == std::string::npos) {
        server = CString(serverPart);
        port = kDefaultPort;
    } else {
        server = CString(serverPart.substr(0, portColon));
        if (!ParsePort(serverPart.substr(portColon + 1), port)) {
            server.Empty();
            port = 0;
            // The user part read so far is kept, as for other failures, but never with a
            // control byte in it.
            CString *kept[] = {&user, &password};
            EmptyPartsWithControlBytes(kept, 2);
            return FALSE;
        }
    }
    object = CString(rest);

    BOOL ok = TRUE;
    if (flags & kDecode) {
        CString *parts[] = {&server, &user, &object};
        for (CString *part : parts) {
            if (!PercentDecode(*part)) {
                part->Empty();
                ok = FALSE;
            }
        }
        PercentDecode(password);  // an undecodable password is kept as typed
    }
    // No part may carry control bytes into a command line.
    CString *checked[] = {&server, &user, &object, &password};
    if (!EmptyPartsWithControlBytes(checked, 4))
        ok = FALSE;
    return ok;
}
