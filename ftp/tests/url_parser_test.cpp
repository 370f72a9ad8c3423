// Url: splitting URLs typed by users, with and without percent-decoding.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "url_parser.h"

namespace {

std::string Str(const CString &s)
{
    return std::string(LPCSTR(s), size_t(s.GetLength()));
}

struct UrlCase {
    const char *url;
    DWORD flags;
    bool ok;
    DWORD service;
    const char *server;
    const char *object;
    WORD port;
    const char *user;
    const char *password;
};

std::string Describe(bool ok, DWORD service, const std::string &server, const std::string &object, WORD port,
                     const std::string &user, const std::string &password)
{
    char head[64];
    snprintf(head, sizeof(head), "%s service=0x%lX port=%u", ok ? "ok" : "failed", static_cast<unsigned long>(service),
             unsigned(port));
    return std::string(head) + " server='" + server + "' object='" + object + "' user='" + user + "' password='" +
           password + "'";
}

const DWORD kDecode = Url::kDecode;

const UrlCase kCases[] = {
    {"ftp://user:pass@host.example:2121/pub/file", 0, true, 1, "host.example", "/pub/file", 2121, "user", "pass"},
    {"ftp://host", 0, true, 1, "host", "", 21, "", ""},
    {"ftp://host:", 0, true, 1, "host", "", 21, "", ""},
    {"ftp://host:/x", 0, true, 1, "host", "/x", 21, "", ""},
    {"ftp:host", 0, false, 1, "", "", 0, "", ""},
    {"FTP://HOST/", 0, true, 1, "HOST", "/", 21, "", ""},
    {"news:alt.test", 0, true, 0x1000, "", "", 0, "", ""},
    {"http://www.example.com/index.html", 0, true, 3, "www.example.com", "/index.html", 21, "", ""},
    {"https://secure/", 0, true, 0x100B, "secure", "/", 21, "", ""},
    {"telnet://h:23", 0, true, 0x1008, "h", "", 23, "", ""},
    {"file://me@host/c:/x", 0, true, 0x1001, "me@host", "/c:/x", 21, "", ""},
    {"ftp://user@host", 0, true, 1, "host", "", 21, "user", ""},
    {"ftp://user:@host", 0, true, 1, "host", "", 21, "user", ""},
    {"ftp://:pw@host", 0, true, 1, "host", "", 21, "", "pw"},
    {"ftp://@host/x", 0, true, 1, "host", "/x", 21, "", ""},
    {"ftp://user:pw:more@host", 0, true, 1, "host", "", 21, "user", "pw:more"},
    {"ftp:///path", 0, true, 1, "", "/path", 21, "", ""},
    {"  ftp://host/x  ", 0, true, 1, "host", "/x", 21, "", ""},
    // An at sign in the path is part of the path, not the end of a user part.
    {"ftp://host/pub/a@b", 0, true, 1, "host", "/pub/a@b", 21, "", ""},
    {"ftp://u@host/mail/x@y", 0, true, 1, "host", "/mail/x@y", 21, "u", ""},
    {":foo", 0, false, 0, "", "", 0, "", ""},
    {"ftp:", 0, false, 0, "", "", 0, "", ""},
    {"", 0, false, 0, "", "", 0, "", ""},
    {"plainhost", 0, false, 0, "", "", 0, "", ""},
    {"ftp:/", 0, false, 1, "", "", 0, "", ""},
    {"ftp://", 0, false, 1, "", "", 0, "", ""},
    // Ports are decimal and fit 16 bits; anything else fails rather than connect elsewhere.
    {"ftp://host:65535/", 0, true, 1, "host", "/", 65535, "", ""},
    {"ftp://host:0", 0, true, 1, "host", "", 0, "", ""},
    {"ftp://host:65536/", 0, false, 1, "", "", 0, "", ""},
    {"ftp://host:12ab", 0, false, 1, "", "", 0, "", ""},
    {"ftp://host:-5", 0, false, 1, "", "", 0, "", ""},
    // Without decoding, escapes stay as typed.
    {"ftp://host/a%20b", 0, true, 1, "host", "/a%20b", 21, "", ""},
    // Decoding.
    {"ftp://john%20doe:p%40ss@host/a%2Fb", kDecode, true, 1, "host", "/a/b", 21, "john doe", "p@ss"},
    {"ftp://ho%st/x", kDecode, false, 1, "", "/x", 21, "", ""},
    {"ftp://user:pa%zz@host/", kDecode, true, 1, "host", "/", 21, "user", "pa%zz"},
    {"ftp://host/%4", kDecode, false, 1, "host", "", 21, "", ""},
    {"ftp://h%4Fst", kDecode, true, 1, "hOst", "", 21, "", ""},
    // Control bytes would end up inside FTP commands: the parse fails and the part is emptied.
    {"ftp://host/a%0D%0ADELE%20x", kDecode, false, 1, "host", "", 21, "", ""},
    {"ftp://us%00er@host/", kDecode, false, 1, "host", "/", 21, "", ""},
    {"ftp://u:p%0Aw@host/", kDecode, false, 1, "host", "/", 21, "u", ""},
    {"ftp://ho%09st/", kDecode, false, 1, "", "/", 21, "", ""},
    {"ftp://host/a\tb", 0, false, 1, "host", "", 21, "", ""},
    // A bad port fails the parse; the user part stays, but not a part with a control byte.
    {"ftp://user:pw@host:12ab/x", 0, false, 1, "", "", 0, "user", "pw"},
    {"ftp://us\ter:p\rw@host:99999/", 0, false, 1, "", "", 0, "", ""},
    {"ftp://u:p%0Dw@host:x/", kDecode, false, 1, "", "", 0, "u", "p%0Dw"},
};

}  // namespace

TEST(Url, TableOfUrls)
{
    for (const UrlCase &c : kCases) {
        DWORD service = 77;
        CString server("stale"), object("stale"), user("stale"), password("stale");
        WORD port = 77;
        bool ok = Url::Parse(c.url, service, server, object, port, user, password, c.flags) != FALSE;
        EXPECT_EQ(Describe(c.ok, c.service, c.server, c.object, c.port, c.user, c.password),
                  Describe(ok, service, Str(server), Str(object), port, Str(user), Str(password)))
            << "url '" << c.url << "'" << (c.flags ? " decoded" : "");
    }

    DWORD service = 77;
    CString server("stale"), object, user, password;
    WORD port = 77;
    EXPECT_FALSE(Url::Parse(nullptr, service, server, object, port, user, password, 0));
    EXPECT_EQ(0u, service);
    EXPECT_TRUE(server.IsEmpty());
}

TEST(Url, PercentDecode)
{
    struct Case {
        const char *text;
        bool ok;
        const char *expected;
    };
    const Case cases[] = {
        {"a%41b", true, "aAb"}, {"%4a%4A", true, "JJ"}, {"", true, ""},       {"plain", true, "plain"},
        {"%", false, "%"},      {"x%4", false, "x%4"},  {"%GG", false, "%GG"}, {"ok%20then%", false, "ok%20then%"},
        {"%25", true, "%"},
    };
    for (const Case &c : cases) {
        CString text(c.text);
        EXPECT_EQ(c.ok, bool(Url::PercentDecode(text))) << "text '" << c.text << "'";
        EXPECT_EQ(c.expected, Str(text)) << "text '" << c.text << "'";
    }
}
