// Reply-line syntax, reply codes as results, and the texts read from final reply lines.
#include "reply.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {
// Counts the bytes before the NUL, so s must not be null and a table line cannot carry an embedded
// NUL. A test that needs one passes the data and size of a std::string instead.
int len(const char *s) { return static_cast<int>(std::strlen(s)); }
}

// Rows with ok false check only the return value; their code and continues are fillers that are
// not compared. The fourth character decides continues: a hyphen as in "230-Welcome" gives true, a
// blank as in "230 " gives false, even with no text after it.
TEST(ParseReplyCode, Cases)
{
    struct Case { const char *line; bool ok; int code; bool continues; };
    const Case cases[] = {
        {"220 ready", true, 220, false},
        {"230-Welcome", true, 230, true},
        {"230 ", true, 230, false},
        {"999-x", true, 999, true},
        {"123", false, 0, false},          // three characters are not a reply line
        {"12a text", false, 0, false},     // third character not a digit
        {"a23 text", false, 0, false},
        {"089 text", false, 0, false},     // a leading zero gives no code of 100-999
        {"000-x", false, 0, false},
        {"100 x", true, 100, false},
        {"220_ready", false, 0, false},    // fourth character neither blank nor hyphen
        {" 220 ready", false, 0, false},
        {"", false, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        ReplyCodeLine r;
        // A mismatch ends the whole test here, so the fields of r are not read after a parse that
        // failed unexpectedly.
        ASSERT_EQ(ParseReplyCode(c.line, len(c.line), r), c.ok);
        if (c.ok) {
            EXPECT_EQ(r.code, c.code);
            EXPECT_EQ(r.continues, c.continues);
            // The explicit count of 3 reads just the digits, so the comparison does not depend on
            // a NUL after them.
            EXPECT_EQ(std::string(r.digits, 3), std::string(c.line, 3));
        }
    }
    // The null line comes with a length of 10, so the refusal has to come from the pointer and not
    // from a short length.
    ReplyCodeLine r;
    EXPECT_FALSE(ParseReplyCode(nullptr, 10, r));
    EXPECT_FALSE(ParseReplyCode("220 ready", 3, r));   // the length counts, not the NUL
}

// Codes of 100-299 give 0. The listed 4xx and 5xx codes keep their decimal digits as hex digits:
// 421 becomes 0xE0000421, not 0xE0000000 + 421. The other codes here share FTP_E_FAILED, including
// 331 and 350, so code that expects an intermediate reply cannot go by this result alone.
TEST(ReplyCodeToResult, Cases)
{
    struct Case { int code; FtpResult result; };
    const Case cases[] = {
        {100, 0}, {150, 0}, {200, 0}, {226, 0}, {299, 0},
        {331, FTP_E_FAILED}, {350, FTP_E_FAILED},
        {421, 0xE0000421}, {425, 0xE0000425}, {426, 0xE0000426}, {500, 0xE0000500},
        {502, 0xE0000502}, {503, 0xE0000503}, {504, 0xE0000504}, {530, 0xE0000530},
        {550, 0xE0000550}, {553, 0xE0000553},
        {551, FTP_E_FAILED}, {552, FTP_E_FAILED}, {501, FTP_E_FAILED}, {450, FTP_E_FAILED},
        {99, FTP_E_FAILED}, {600, FTP_E_FAILED}, {0, FTP_E_FAILED},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(ReplyCodeToResult(c.code), c.result);
    }
}

// With two quotes or more, the path is what lies between the first and the last one, so "/a ""b"""
// gives /a ""b"". With a single quote the first blank-delimited word is taken. An empty quoted
// text is refused and does not fall back to the word after it.
TEST(ParseQuotedPath, Cases)
{
    struct Case { const char *line; bool ok; const char *path; };
    const Case cases[] = {
        {"257 \"/home/user\" is the current directory", true, "/home/user"},
        {"257 /tmp", true, "/tmp"},
        {"257 /tmp is current", true, "/tmp"},
        {"257    /spaced   ", true, "/spaced"},
        {"257 \"/a \"\"b\"\"\" created", true, "/a \"\"b\"\""},      // doubled quotes kept
        {"257 \"/with blank\"", true, "/with blank"},
        {"257 only \"one quote", true, "only"},
        {"257 \"\" empty", false, nullptr},
        {"257 ", false, nullptr},
        {"257", false, nullptr},
        {"257    ", false, nullptr},
        {"257 MVS: 'USER.'", true, "MVS:"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        // The old text shows that a refused line clears the path: the failing rows expect a null
        // Text().
        SimpleString path("stale");
        ASSERT_EQ(ParseQuotedPath(c.line, len(c.line), path), c.ok);
        if (c.ok)
            EXPECT_STREQ(path.Text(), c.path);
        else
            EXPECT_EQ(path.Text(), nullptr);
    }
}

// The limit is inclusive. The slash plus MaxDirectoryPath - 1 letters is exactly MaxDirectoryPath
// characters and passes; one letter more fails.
TEST(ParseQuotedPath, PathLengthLimit)
{
    std::string fits = "257 \"/" + std::string(MaxDirectoryPath - 1, 'a') + "\"";
    std::string over = "257 \"/" + std::string(MaxDirectoryPath, 'a') + "\"";
    // No quotes here, so this length goes through the single-word case. The row needs
    // MaxDirectoryPath to stay below its 5001 characters.
    std::string overWord = "257 /" + std::string(5000, 'b');
    SimpleString path;
    // Starts as true so that the successful call has to reset it.
    bool tooLong = true;
    EXPECT_TRUE(ParseQuotedPath(fits.data(), static_cast<int>(fits.size()), path, &tooLong));
    EXPECT_FALSE(tooLong);
    EXPECT_EQ(path.Length(), MaxDirectoryPath);
    EXPECT_FALSE(ParseQuotedPath(over.data(), static_cast<int>(over.size()), path, &tooLong));
    EXPECT_TRUE(tooLong);
    EXPECT_FALSE(ParseQuotedPath(overWord.data(), static_cast<int>(overWord.size()), path, &tooLong));
    EXPECT_TRUE(tooLong);
    // A NUL inside the quoted text would cut the path short: refused.
    std::string nul("257 \"/a\0b\"", 10);
    // The count of 10 given to the constructor keeps the NUL and the two characters after it; len
    // would have stopped at "257 "/a".
    EXPECT_FALSE(ParseQuotedPath(nul.data(), static_cast<int>(nul.size()), path));
}

// Matching ignores case and works on the text after the code. A reply with nothing there is no
// error; it gives SYSTEM_UNKNOWN.
TEST(ParseSystemType, Cases)
{
    struct Case { const char *line; int type; };
    const Case cases[] = {
        {"215 UNIX Type: L8", SYSTEM_UNIX},
        {"215 unix type: l8", SYSTEM_UNIX},
        {"215 Windows_NT version 4.0", SYSTEM_WINDOWS_NT},
        {"215 Windows_95", SYSTEM_WINDOWS_NT},
        {"215 WIN32", SYSTEM_WINDOWS_NT},
        {"215 VMS OpenVMS V7.1", SYSTEM_VMS},
        {"215 VM/ESA", SYSTEM_VM},                    // no "VMS" in it
        {"215 MSDOS", SYSTEM_MSDOS},
        {"215 OS/2", SYSTEM_MSDOS},
        {"215 MACOS Peter's Server", SYSTEM_MACOS},
        {"215 PSOS", SYSTEM_PSOS},
        {"215 MVS is the operating system of this server.", SYSTEM_MVS},
        {"215    NETWARE Type: L8", SYSTEM_NETWARE},    // leading blanks trimmed
        {"215 VOS", SYSTEM_VOS},
        {"215 OS/400 is the remote operating system.", SYSTEM_OS400},
        {"215 UNIX emulated by FileZilla on Windows_NT", SYSTEM_UNIX},  // order of the tests
        {"215 A TOPS20 box", SYSTEM_UNKNOWN},
        {"215 THE MVS one", SYSTEM_UNKNOWN},           // MVS counts only at the start
        {"215", SYSTEM_UNKNOWN},
        {"", SYSTEM_UNKNOWN},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(ParseSystemType(c.line, len(c.line)), c.type);
    }
}

// The date in front of ") ready" is 28 characters long, as in "Mon Jan 12 10:20:30 EST 1999", with
// the zone at offsets 20 to 22. Without that ending, or without a date before it, the zone is an
// empty text.
TEST(ParseGreetingTimeZone, Cases)
{
    struct Case { const char *name; const char *line; const char *zone; };
    const Case cases[] = {
        {"date before ready", "220 host FTP server (Version wu-2.4(3) Mon Jan 12 10:20:30 EST 1999) ready.", "EST"},
        {"date right after the code", "220 Mon Jan 12 10:20:30 PST 1999) ready", "PST"},
        {"no ready", "220 host FTP server Mon Jan 12 10:20:30 EST 1999 here", ""},
        {"not a date", "220 host FTP server (Version 6.00 for some unix, really) ready.", ""},
        // Fewer than 28 characters before ") ready": nothing is read before the text's start.
        {"short text before ready", "220 10:20:30 EST 1999) ready", ""},
        {"ready at the start", "220 ) ready and then a long tail of text follows", ""},
        {"empty", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ParseGreetingTimeZone(c.line, len(c.line)), c.zone);
    }
    // The code and separator are not part of the searched text.
    const char *tricky = "Mon Jan 12 10:20:30 EST 1999) ready";
    // Skipping four characters as code and separator removes "Mon " and leaves 24 before ")
    // ready", too few for a date.
    EXPECT_EQ(ParseGreetingTimeZone(tricky, len(tricky)), "");
}
