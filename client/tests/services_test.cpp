// The shared services as tables: result-code texts, name patterns, the recent-session list.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "client_app.h"
#include "framework/arrays.h"
#include "recent_session_list.h"

namespace {

// The system's own text for a code, or empty when it has none.
std::string SystemText(DWORD code)
{
    char* text = nullptr;
    const DWORD length = ::FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM, nullptr, code,
                                          MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<char*>(&text),
                                          0, nullptr);
    std::string result = length > 0 && text != nullptr ? text : "";
    if (text != nullptr)
        ::LocalFree(text);
    return result;
}

}  // namespace

TEST(FormatResultCode, EveryCodeGetsItsText)
{
    struct Case
    {
        DWORD code;
        const char* text;  // null: the system's own text is expected
    };
    const Case cases[] = {
        { 0xE0000014, "Invalid user specified for firewall parameters." },
        { 0xE0000020, "Unexpected format returned from SOCKS server." },
        { 0xE0000024, "SOCKS 4 server failed on different user ID's." },
        { 0xE000002A, "SOCKS 5: connection refused." },
        { 0xE0000031, "Invalid SOCKS 5 firewall username or password." },
        { 0xE0000017, "Unknown application error: E0000017" },  // started and pending: no text
        { 0xE0000001, "Unknown application error: E0000001" },
        { 0x20000000, "Unknown application error: 20000000" },
        { 0x1000FFF0, "Unknown system error: 1000FFF0" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(std::string(FormatResultCode(c.code)), c.text);
    }

    // Socket codes: the system's text wins where it has one; the table only fills gaps.
    const struct
    {
        DWORD code;
        const char* table;
    } sockets[] = {
        { 10022, "Invalid hostname." }, { 10050, "Network down." }, { 10051, "Network unreachable." },
        { 10052, "Network reset." }, { 10053, "Connection aborted." }, { 10054, "Connection reset." },
        { 10057, "Not connected." }, { 10058, "Connection shutdown." }, { 10060, "Connection timed out." },
        { 10061, "Connection refused." }, { 10064, "Host down." }, { 10065, "Host unreachable." },
        { 11001, "Hostname not found." }, { 11002, "Hostname not found (non-authoritative)." },
        { 11003, "Hostname resolution failed with non-recoverable error." },
        { 11004, "Hostname resolution failed to retrieve record data." }, { 10999, "Unexpected socket error: 10999" },
        { 10004, "Unexpected socket error: 10004" },
    };
    for (const auto& s : sockets) {
        SCOPED_TRACE(s.code);
        const std::string system = SystemText(s.code);
        EXPECT_EQ(std::string(FormatResultCode(s.code)), system.empty() ? std::string(s.table) : system);
    }
    // A code the system knows gives exactly its text.
    const std::string denied = SystemText(ERROR_ACCESS_DENIED);
    ASSERT_FALSE(denied.empty());
    EXPECT_EQ(std::string(FormatResultCode(ERROR_ACCESS_DENIED)), denied);
}

TEST(MatchesAnyPattern, HeadsTailsAndWholeNames)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> patterns;
        BOOL matches;
    };
    const Case cases[] = {
        { "README.TXT", { "*.txt" }, FALSE },      // the tail compare is case-sensitive
        { "README.TXT", { "readme.txt" }, TRUE },  // the whole-name compare is not
        { "README.TXT", { "*.TXT" }, TRUE },
        { "a", { "*abc" }, FALSE },                // shorter than the tail
        { "index.html", { "index*" }, TRUE },
        { "Index.html", { "index*" }, FALSE },     // the head compare is case-sensitive too
        { "anything", { "*" }, TRUE },
        { "", { "*" }, TRUE },
        { "name", { "", "other", "NAME" }, TRUE }, // empty patterns skipped
        { "name", {}, FALSE },
        { "name", { "" }, FALSE },
        { nullptr, { "*" }, FALSE },               // a null name matches nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name != nullptr ? c.name : "(null)");
        CStringArray patterns;
        for (const char* pattern : c.patterns)
            patterns.Add(pattern);
        EXPECT_EQ(MatchesAnyPattern(c.name, patterns), c.matches);
    }
}

TEST(RecentSessionList, MostRecentFirstWithoutDuplicates)
{
    RecentSessionList list(4);
    for (const char* path : { "/a", "/b", "/c", "/d" })
        list.Add(path);
    // "/a" is at position 3: re-opening moves it to the top.
    list.Add("/a");
    EXPECT_EQ(std::string(list[0]), "/a");
    EXPECT_EQ(std::string(list[1]), "/d");
    EXPECT_EQ(std::string(list[3]), "/b");
    // A differently-cased path is a new entry; the last one drops out.
    list.Add("/A");
    EXPECT_EQ(std::string(list[0]), "/A");
    EXPECT_EQ(std::string(list[1]), "/a");
    EXPECT_EQ(std::string(list[3]), "/c");
}

TEST(RecentSessionList, LongNamesAreShortenedAtSlashes)
{
    struct Case
    {
        const char* path;
        const char* shown;
    };
    const Case cases[] = {
        { "/Sites/Home", "/Sites/Home" },
        { "/12345678901234567890123456789012", "/12345678901234567890123456789012" },  // 33, one slash
        { "/Customers/Europe/Scandinavia/Oslo/Main server", ".../Oslo/Main server" },
        { "/Customers/Europe/Scandinavia/A very long session name there/x", ".../x" },
        { "/Customers/Europe/Scandinavia/Oslo/A very long session name that goes on", ".../A very long session name that goes on" },
        { "/ab/A session name that is long enough", ".../A session name that is long enough" },
        { "no slash at all but a very long session name", "no slash at all but a very long session name" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(std::string(RecentSessionList::ShortenForDisplay(c.path)), c.shown);
    }
}
