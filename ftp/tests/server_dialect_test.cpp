// ServerDialect: system detection, path syntaxes of every system, items from paths, names sent to
// servers, permission texts and server-time conversion.
#include <gtest/gtest.h>

#include <string>

#include "framework/clock.h"
#include "listing_case_support.h"
#include "server_dialect.h"

using namespace listing_test;

namespace {

// A dialect of the given system, its path syntax settled by a PWD path where one is given.
ServerDialect Dialect(int system, const char *pwd = nullptr)
{
    ServerDialect d;
    // The system has to be set before the PWD path is examined, because the path is judged by the
    // rules of that system: "QGPL" settles OS/400 naming only for system 11.
    d.SetSystemType(system);
    // Without a PWD the syntax stays as SetSystemType left it: settled for system 1, still unknown
    // for systems 3 and 11.
    if (pwd)
        d.DetectPathSyntax(pwd);
    return d;
}

// Builds the text from pointer and stored length, so a CString whose length disagrees with its
// characters fails the comparison.
std::string Str(const CString &s)
{
    return std::string(LPCSTR(s), size_t(s.GetLength()));
}

// A null path leaves the item's path unset, while "" sets an empty one. The default version of -1
// stands for no version: on VMS it adds nothing to a name, whereas 0 is a real version and adds
// ";0".
FileObject Item(const char *name, const char *path, DWORD attributes, LONG version = -1)
{
    FileObject item;
    item.SetName(name);
    if (path)
        item.SetPath(path);
    item.attributes = attributes;
    item.version = version;
    return item;
}

// "name@path" per item, "/"-joined; the root's kind is marked with "(drive)" or "(dir)".
std::string Chain(const FileObjectArray &items)
{
    std::string out;
    for (INT_PTR i = 0; i < items.GetSize(); i++) {
        const FileObject &item = items.ElementAt(i);
        if (i)
            out += " | ";
        out += std::string(item.GetName()) + "@" + item.GetPath();
        // A directory gets no mark at all. "(?)" shows up for an item that is neither drive nor
        // directory, which makes the expected chain differ.
        if (item.IsDrive())
            out += "(drive)";
        else if (!item.IsDirectory())
            out += "(?)";
        // Items below the root are expected to carry version 1. Any other value is written into
        // the chain and so fails the row; the root's version is not checked.
        if (i > 0 && item.version != 1)
            out += "(version " + std::to_string(item.version) + ")";
    }
    return out;
}

}  // namespace

// The numbers returned here are the ones the later tables use in their system column. The code in
// front is optional and may be followed by a hyphen. "VMS" is recognised even late in the text, as
// in "Plan 9 VMS", but "NonStop VM" does not count as VM. The UNIX row that mentions VMS depends
// on UNIX being tested first.
TEST(ServerDialect, SystemFromSystReply)
{
    struct Case {
        const char *reply;
        int system;
    };
    const Case cases[] = {
        {"215 UNIX Type: L8", 1},
        {"215 UNIX Type: L8 emulated on VMS", 1},
        {"215 VMS VAX/VMS", 2},
        {"215 Windows_NT", 3},
        {"215 Windows_95", 3},
        {"215 Win32", 3},
        {"215 MSDOS", 4},
        {"215 OS/2", 4},
        {"215 MACOS Peter's Server", 5},
        {"215 pSOS", 6},
        {"215 MVS is the operating system of this server. FTP Server is running on z/OS.", 7},
        {"215 NETWARE Type: L8", 8},
        {"215 VOS", 9},
        {"215 VM/ESA", 10},
        {"215 OS/400 is the remote operating system.", 11},
        {"215    unix  ", 1},
        {"215-UNIX", 1},
        {"UNIX Type: L8", 1},
        {"215 TOPS20", 0},
        {"215 Plan 9 VMS", 2},
        {"215 NonStop VM", 0},
        {"215 ", 0},
        {"", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.system, ServerDialect::DetectSystemType(c.reply)) << "reply '" << c.reply << "'";
    // A null reply is treated like an unrecognised one.
    EXPECT_EQ(0, ServerDialect::DetectSystemType(nullptr));
}

// Systems 3 and 11 have no syntax until a PWD path arrives; the other known systems get theirs
// from SetSystemType. For system 3 the path also picks the separator: "C:\inetpub\ftproot" and
// "C:/inetpub" both give syntax 4, one with a backslash and one with a slash. The case flags
// follow the system and not the syntax, so system 3 has 2 in every row.
TEST(ServerDialect, PathSyntaxFromSystemAndPwd)
{
    struct Case {
        int system;
        const char *pwd;  // nullptr: only SetSystemType
        int syntax;
        char separator;
        int naming;
        DWORD caseFlags;
    };
    const Case cases[] = {
        {1, nullptr, 1, '/', 0, 3},          {2, nullptr, 2, '.', 0, 0},
        {3, nullptr, 0, 0, 0, 2},            {3, "C:\\inetpub\\ftproot", 4, '\\', 0, 2},
        {3, "C:/inetpub", 4, '/', 0, 2},     {3, "\\root", 1, '\\', 0, 2},
        {3, "/home/user", 1, '/', 0, 2},     {4, nullptr, 4, '\\', 0, 0},
        {5, nullptr, 5, '/', 0, 0},          {6, nullptr, 6, '/', 0, 0},
        {7, nullptr, 7, '.', 0, 0},          {8, nullptr, 8, '/', 0, 0},
        {9, nullptr, 9, '>', 0, 3},          {10, nullptr, 10, '.', 0, 0},
        {11, nullptr, 0, 0, 0, 0},           {11, "/QSYS.LIB/QGPL.LIB", 11, '/', 2, 0},
        {11, "QGPL", 11, '/', 1, 0},         {0, nullptr, 0, 0, 0, 0},
        {12, nullptr, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        ServerDialect d = Dialect(c.system, c.pwd);
        std::string label = "system " + std::to_string(c.system) + " pwd " + (c.pwd ? c.pwd : "<none>");
        EXPECT_EQ(c.syntax, d.GetPathSyntax()) << label;
        EXPECT_EQ(c.separator, d.GetSeparator()) << label;
        EXPECT_EQ(c.naming, d.GetOs400Naming()) << label;
        EXPECT_EQ(c.caseFlags, d.GetCaseFlags()) << label;
        // Syntax 0 is the unknown state, and IsPathSyntaxKnown has to agree with it.
        EXPECT_EQ(c.syntax != 0, bool(d.IsPathSyntaxKnown())) << label;
    }

    // A PWD that cannot settle the syntax is refused, and OS/400 naming starts over each time.
    ServerDialect os400 = Dialect(11, "/QSYS.LIB");
    // The dialect holds naming 2 from "/QSYS.LIB" at this point. The empty path is refused and
    // still drops the naming to 0, after which "QGPL" sets 1. A caller therefore cannot count on
    // the former naming after a failed call.
    EXPECT_FALSE(os400.DetectPathSyntax(""));
    EXPECT_EQ(0, os400.GetOs400Naming());
    EXPECT_TRUE(os400.DetectPathSyntax("QGPL"));
    EXPECT_EQ(1, os400.GetOs400Naming());
}

// What counts as absolute depends on the syntax. Syntax 4 wants a drive, so "C:" passes and "\x"
// does not. System 3 without a PWD accepts both a drive path and a leading slash. OS/400 naming 2
// wants the leading slash, while naming 1 wants the library/file.member form, so "LIB/FILE" is
// still relative.
TEST(ServerDialect, AbsolutePaths)
{
    struct Case {
        int system;
        const char *pwd;
        const char *text;
        bool absolute;
    };
    const Case cases[] = {
        {1, nullptr, "/pub", true},          {1, nullptr, "pub", false},        {1, nullptr, "", false},
        {5, nullptr, "/x", true},            {8, nullptr, "/x", true},          {3, nullptr, "C:\\x", true},
        {3, nullptr, "/x", true},            {3, nullptr, "x", false},          {4, nullptr, "C:", true},
        {4, nullptr, "\\x", false},          {6, nullptr, "/x", false},         {2, nullptr, "DISK:[A]", true},
        {2, nullptr, "A.TXT", false},        {7, nullptr, "'USER.X'", true},    {7, nullptr, "USER", false},
        {9, nullptr, "%sys#m1>a", true},     {9, nullptr, "a>b", false},        {10, nullptr, "USER.191", true},
        {10, nullptr, "USER", false},        {11, "/", "/QSYS.LIB", true},      {11, "/", "LIB/X", false},
        {11, "QGPL", "LIB/FILE.MBR", true},  {11, "QGPL", "LIB/FILE", false},   {11, "QGPL", "/FILE.X", false},
        {0, nullptr, "/x", false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.absolute, bool(Dialect(c.system, c.pwd).IsAbsolutePath(c.text)))
            << "system " << c.system << " text '" << c.text << "'";
    }
    // A null text is simply not absolute; it needs no check by the caller.
    EXPECT_FALSE(Dialect(1).IsAbsolutePath(nullptr));
}

// JoinPath edits the path in place and returns its new length. The directory flag matters on VMS:
// a directory goes inside the brackets, "DISK:[A.B]" + "C" giving "DISK:[A.B.C]", while a file
// goes after them. On MVS the name goes before the closing quote, "'USER.'" + "DATA" giving
// "'USER.DATA'". A separator already at the end is not doubled. An empty or null name succeeds and
// leaves the path alone.
TEST(ServerDialect, JoinPath)
{
    struct Case {
        int system;
        const char *pwd;
        const char *path;
        const char *name;
        bool directory;
        const char *expected;  // nullptr: -1 and the path unchanged
    };
    const Case cases[] = {
        {1, nullptr, "/", "pub", true, "/pub"},
        {1, nullptr, "", "pub", true, "pub"},
        {1, nullptr, "/pub", "x", false, "/pub/x"},
        {1, nullptr, "/pub/", "x", true, "/pub/x"},
        {1, nullptr, "/pub", "", true, "/pub"},
        {1, nullptr, "/pub", nullptr, true, "/pub"},
        {3, nullptr, "", "x", true, nullptr},
        {3, "C:\\", "C:\\", "x", true, "C:\\x"},
        {3, "C:\\", "C:\\a", "b", false, "C:\\a\\b"},
        {4, nullptr, "C:\\a", "b", true, "C:\\a\\b"},
        {9, nullptr, "%s#m>a", "b", true, "%s#m>a>b"},
        {2, nullptr, "DISK:[A.B]", "C", true, "DISK:[A.B.C]"},
        {2, nullptr, "", "C", true, "[C]"},
        {2, nullptr, "DISK:[]", "A", true, "DISK:[A]"},
        {2, nullptr, "DISK:[A]", "[B]", true, "DISK:[A.B]"},
        {2, nullptr, "DISK:[A]FILE.TXT", "C", true, "DISK:[A.C]"},
        {2, nullptr, "DISK:A", "C", true, nullptr},
        {2, nullptr, "DISK:[A", "C", true, nullptr},
        {2, nullptr, "DISK:[A]", "F.TXT;1", false, "DISK:[A]F.TXT;1"},
        {7, nullptr, "", "USER", true, "'USER.'"},
        {7, nullptr, "'USER.'", "DATA", true, "'USER.DATA'"},
        {7, nullptr, "USER", "DATA", true, "USER.DATA"},
        {7, nullptr, "'USER.DATA'", "SET", false, "'USER.DATA.SET'"},
        {10, nullptr, "", "USER", true, "USER"},
        {10, nullptr, "USER", "191", true, "USER.191"},
        {10, nullptr, "USER.", "X", true, "USER.X"},
        {11, "/", "", "QSYS.LIB", true, "/QSYS.LIB"},
        {11, "/", "/QSYS.LIB", "X.FILE", true, "/QSYS.LIB/X.FILE"},
        {11, "/", "/QSYS.LIB/", "X.FILE", true, "/QSYS.LIB/X.FILE"},
        {11, "QGPL", "", "LIB", true, "LIB"},
        {11, "QGPL", "LIB", "FILE.MBR", false, "LIB/FILE.MBR"},
        {0, nullptr, "", "x", true, nullptr},
    };
    for (const Case &c : cases) {
        ServerDialect d = Dialect(c.system, c.pwd);
        // Each row works on its own copy, because JoinPath changes the text it is given.
        CString path(c.path);
        int length = d.JoinPath(path, c.name, c.directory);
        std::string label = "system " + std::to_string(c.system) + " '" + c.path + "' + '" + (c.name ? c.name : "<null>") + "'";
        // A refusal has two parts: the result is -1 and the path keeps its old text, so a caller
        // may go on using it.
        if (c.expected == nullptr) {
            EXPECT_EQ(-1, length) << label;
            EXPECT_EQ(c.path, Str(path)) << label;
        } else {
            EXPECT_EQ(c.expected, Str(path)) << label;
            EXPECT_EQ(int(strlen(c.expected)), length) << label;
        }
    }
}

// An absolute text is returned as it is and the base is ignored; a relative one is joined to the
// base. The result is 0 when the text is empty, when there is no base for a relative text, or when
// the base cannot take the name, as with "NOBRACKETS" on VMS.
TEST(ServerDialect, ResolveRelativePath)
{
    struct Case {
        int system;
        const char *text;
        const char *base;
        int result;
        const char *expected;
    };
    const Case cases[] = {
        {1, "", "/b", 0, ""},          {1, "/abs", "/b", 1, "/abs"},
        {1, "rel", "", 0, ""},         {1, "rel", "/b", 1, "/b/rel"},
        {2, "SUB", "DISK:[A]", 1, "DISK:[A.SUB]"}, {2, "DISK:[X]", "DISK:[A]", 1, "DISK:[X]"},
        {7, "DATA", "'USER.'", 1, "'USER.DATA'"},  {2, "SUB", "NOBRACKETS", 0, ""},
    };
    for (const Case &c : cases) {
        // The old text shows that the output is cleared when nothing could be resolved.
        CString out("stale");
        EXPECT_EQ(c.result, Dialect(c.system).ResolveRelativePath(c.text, c.base, out))
            << "system " << c.system << " '" << c.text << "' on '" << c.base << "'";
        EXPECT_EQ(c.expected, Str(out)) << "system " << c.system << " '" << c.text << "' on '" << c.base << "'";
    }
}

// Splits a path into a directory and a last name. On UNIX a trailing separator means an empty
// name, but "USER.A." on MVS and "A.B." on VM lose the last dot and still give a name. MVS splits
// at the first dot, so 'USER.DATA.SET' becomes 'USER.' and DATA.SET, and quotes are added where
// the text had none. VMS drops the node, needs a device, and without a file takes the innermost
// directory as the name: "DISK:[A.B.C]" gives "DISK:[A.B]" and "C".
TEST(ServerDialect, ParsePath)
{
    struct Case {
        int system;
        const char *pwd;
        const char *text;
        bool ok;
        const char *directory;
        const char *name;
    };
    const Case cases[] = {
        {1, nullptr, "/pub/incoming/", true, "/pub/incoming/", ""},
        {1, nullptr, "/pub/file", true, "/pub/", "file"},
        {1, nullptr, "file", true, "", "file"},
        {1, nullptr, "/", true, "/", ""},
        {3, "C:\\", "C:\\a\\b.txt", true, "C:\\a\\", "b.txt"},
        {3, nullptr, "C:\\a", false, "", ""},
        {2, nullptr, "NODE::DISK:[A.B]F.TXT;1", true, "DISK:[A.B]", "F.TXT;1"},
        {2, nullptr, "DISK:[A.B.C]", true, "DISK:[A.B]", "C"},
        {2, nullptr, "DISK:[A]", true, "DISK:[]", "A"},
        {2, nullptr, "  DISK:[A]X  ", true, "DISK:[A]", "X"},
        {2, nullptr, "[A]X", false, "", ""},
        {2, nullptr, "DISK:A", false, "", ""},
        {2, nullptr, ":[A]", false, "", ""},
        {7, nullptr, "'USER.DATA.SET'", true, "'USER.'", "DATA.SET"},
        {7, nullptr, "USER", true, "'USER'", ""},
        {7, nullptr, "USER.A.", true, "'USER.'", "A"},
        {10, nullptr, "USER.EXEC", true, "USER.", "EXEC"},
        {10, nullptr, "USER", true, "USER", ""},
        {10, nullptr, "A.B.", true, "A.", "B"},
        {9, nullptr, "%s#m>a>b", true, "%s#m>a>", "b"},
    };
    for (const Case &c : cases) {
        // Both outputs start with old text, because a refused path has to leave both of them
        // empty.
        CString directory("stale"), name("stale");
        std::string label = "system " + std::to_string(c.system) + " '" + c.text + "'";
        EXPECT_EQ(c.ok, bool(Dialect(c.system, c.pwd).ParsePath(c.text, directory, name))) << label;
        EXPECT_EQ(c.directory, Str(directory)) << label;
        EXPECT_EQ(c.name, Str(name)) << label;
    }
}

// SplitPath turns a path into a chain of items from the root down, each with the path of its
// parent. "/a//b/c" shows the exception for UNIX paths: b lies in "/a/" and c in "/a//b", with the
// doubled slash kept as written. A path without a recognisable root is refused, and so is any path
// while the syntax is unknown.
TEST(ServerDialect, SplitPathIntoItems)
{
    struct Case {
        int system;
        const char *pwd;
        const char *path;
        const char *chain;  // nullptr: refused
    };
    const Case cases[] = {
        {1, nullptr, "/pub/incoming", "/@ | pub@/ | incoming@/pub"},
        {1, nullptr, "/a//b/c", "/@ | a@/ | b@/a/ | c@/a//b"},
        {1, nullptr, "/", "/@"},
        {1, nullptr, "pub", nullptr},
        {1, nullptr, "", nullptr},
        {3, "\\x", "\\a\\b", "\\@ | a@\\ | b@\\a"},
        {4, nullptr, "C:\\a\\b", "C@(drive) | a@C:\\ | b@C:\\a"},
        {4, nullptr, "a\\b", nullptr},
        {3, "C:/x", "C:/a", "C@(drive) | a@C:/"},
        {6, nullptr, "dev/a/b", "dev@(drive) | a@dev/ | b@dev/a"},
        {6, nullptr, "noslash", nullptr},
        {2, nullptr, "NODE::DISK:[A.B]F.TXT", "DISK@ | A@DISK:[] | B@DISK:[A]"},
        {2, nullptr, "DISK:F.TXT", nullptr},
        {7, nullptr, "'USER.DATA.SET'", "USER@ | DATA@'USER.' | SET@'USER.DATA'"},
        {9, nullptr, "%s#m1>a>b", "%s#m1@ | a@%s#m1 | b@%s#m1>a"},
        {10, nullptr, "USER.191", "USER@ | 191@USER"},
        {11, "/", "/QSYS.LIB/X.FILE", "/@ | QSYS.LIB@/ | X.FILE@/QSYS.LIB"},
        {11, "QGPL", "LIB/FILE.MBR", "LIB@ | FILE.MBR@LIB"},
        {0, nullptr, "/x", nullptr},
        {3, nullptr, "/x", nullptr},
    };
    for (const Case &c : cases) {
        ServerDialect d = Dialect(c.system, c.pwd);
        FileObjectArray items;
        std::string label = "system " + std::to_string(c.system) + " '" + c.path + "'";
        BOOL ok = d.SplitPath(c.path, items);
        if (c.chain == nullptr) {
            EXPECT_FALSE(ok) << label;
            // What a refused path leaves in the array is not checked, so callers should not rely
            // on it.
            continue;
        }
        ASSERT_TRUE(ok) << label;
        EXPECT_EQ(c.chain, Chain(items)) << label;

        // Each component's path is where its parent lives: the parent's full path, except where
        // UNIX-style paths keep the separators as written.
        if (d.GetPathSyntax() != 1) {
            // Starts at 1 because the root has no parent in the chain.
            for (INT_PTR i = 1; i < items.GetSize(); i++) {
                CString parent;
                // Ties SplitPath to GetFullPath: the drive "C" has the full path "C:\", which must
                // be the path stored in the item "a" below it. A change to how one of the two
                // builds paths has to be matched in the other.
                ASSERT_TRUE(d.GetFullPath(items.ElementAt(i - 1), parent)) << label;
                EXPECT_EQ(Str(parent), items.ElementAt(i).GetPath()) << label << " item " << i;
            }
        }
    }

    FileObject root;
    // 99 is a value the call must overwrite; 3 is what GetCaseFlags gives for system 1 as well.
    DWORD caseFlags = 99;
    ASSERT_TRUE(Dialect(1).MakeRootObject("/x", root, caseFlags));
    EXPECT_EQ(3u, caseFlags);
    EXPECT_NE(nullptr, root.path) << "the root's path is an empty text, not null";
    // An empty path names no root, so there is nothing to make.
    EXPECT_FALSE(Dialect(7).MakeRootObject("", root, caseFlags));
}

// One item has several names. On VMS the entry name of a directory gets ".DIR;" plus the version
// if there is one, so SUB with version 1 becomes "SUB.DIR;1", while its versioned name is "SUB;1"
// and its display name just "SUB". Other systems ignore the version: f.txt with version 3 stays
// "f.txt" on system 1. A drive shows as "C:" under syntax 4 but as plain "dev" under syntax 6.
TEST(ServerDialect, FullPathsAndNamesForTheServer)
{
    struct Case {
        int system;
        const char *pwd;
        FileObject item;
        const char *fullPath;  // nullptr: no path for this syntax
        const char *entryName;
        const char *versioned;
        const char *display;
    };
    // Short names for the attribute values, to keep the table rows readable.
    const DWORD Dir = FileKind::Directory, File = FileKind::File, Drive = FileKind::FixedDrive;
    const Case cases[] = {
        {1, nullptr, Item("pub", "/", Dir), "/pub", "pub", "pub", "pub"},
        {1, nullptr, Item("/", "", Dir), "/", "/", "/", "/"},
        {1, nullptr, Item("f.txt", "/pub", File, 3), "/pub/f.txt", "f.txt", "f.txt", "f.txt"},
        {1, nullptr, Item("bare", nullptr, File), "bare", "bare", "bare", "bare"},
        {2, nullptr, Item("DISK", "", Dir), "DISK:[]", "DISK.DIR;", "DISK", "DISK"},
        {2, nullptr, Item("SUB", "DISK:[A]", Dir, 1), "DISK:[A.SUB]", "SUB.DIR;1", "SUB;1", "SUB"},
        {2, nullptr, Item("A.TXT", "DISK:[A]", File, 3), "DISK:[A]A.TXT;3", "A.TXT;3", "A.TXT;3", "A.TXT"},
        {2, nullptr, Item("A.TXT", "DISK:[A]", File, 0), "DISK:[A]A.TXT;0", "A.TXT;0", "A.TXT;0", "A.TXT"},
        {2, nullptr, Item("A.TXT", "DISK:[A]", File), "DISK:[A]A.TXT", "A.TXT", "A.TXT", "A.TXT"},
        {2, nullptr, Item("X", "BAD", Dir), nullptr, "X.DIR;", "X", "X"},
        {4, nullptr, Item("C", "", Drive), "C:\\", "C", "C", "C:"},
        {4, nullptr, Item("a", "C:\\", Dir), "C:\\a", "a", "a", "a"},
        {6, nullptr, Item("dev", "", Drive), "dev/", "dev", "dev", "dev"},
        {7, nullptr, Item("DATA", "'USER.'", Dir), "'USER.DATA'", "DATA", "DATA", "DATA"},
        {3, nullptr, Item("x", "/", File), nullptr, "x", "x", "x"},
    };
    for (const Case &c : cases) {
        ServerDialect d = Dialect(c.system, c.pwd);
        std::string label = "system " + std::to_string(c.system) + " item '" + c.item.GetName() + "' in '" +
                            c.item.GetPath() + "'";
        CString full("stale");
        // The path fails when the syntax is unknown or the parent path is malformed, like "BAD" on
        // VMS. The output is then empty, not the old text.
        EXPECT_EQ(c.fullPath != nullptr, bool(d.GetFullPath(c.item, full))) << label;
        EXPECT_EQ(c.fullPath ? c.fullPath : "", Str(full)) << label;

        CString path, name, versioned, display, displayFull;
        d.GetEntryPathAndName(c.item, path, name);
        // The path comes back just as stored; only the name is adapted to the server.
        EXPECT_EQ(c.item.GetPath(), Str(path)) << label;
        EXPECT_EQ(c.entryName, Str(name)) << label;
        d.GetVersionedName(c.item, versioned);
        EXPECT_EQ(c.versioned, Str(versioned)) << label;
        d.GetDisplayName(c.item, display, FALSE);
        EXPECT_EQ(c.display, Str(display)) << label;
        // With TRUE the display name is the full path, and it is empty where GetFullPath has none.
        d.GetDisplayName(c.item, displayFull, TRUE);
        EXPECT_EQ(Str(full), Str(displayFull)) << label;
    }
}

// The low nine bits are the usual rwx triples, so 0x1ED, octal 755, gives "rwxr-xr-x". The three
// bits above them replace the execute letters: 0xFED, octal 7755, gives s, s and t, while 0xFA4,
// octal 7644, has no execute bits and gives the capitals S, S and T.
TEST(ServerDialect, PermissionTextsAndNameComparison)
{
    struct Case {
        DWORD mode;
        const char *text;
    };
    const Case cases[] = {
        {0x1ED, "rwxr-xr-x"}, {0xFED, "rwsr-sr-t"}, {0xFA4, "rwSr-Sr-T"},
        {0, "---------"},     {0x1FF, "rwxrwxrwx"}, {0x49, "--x--x--x"},
    };
    ServerDialect unix = Dialect(1);
    for (const Case &c : cases) {
        CString text;
        unix.FormatPermissions(c.mode, text);
        EXPECT_EQ(c.text, Str(text)) << "mode 0x" << std::hex << c.mode;
    }
    CString none("stale");
    // Permission texts are not made for VMS, and the output is cleared instead of being left
    // alone.
    Dialect(2).FormatPermissions(0x1ED, none);
    EXPECT_TRUE(none.IsEmpty());

    EXPECT_NE(0, Dialect(1).CompareNames("Readme", "README"));
    EXPECT_NE(0, Dialect(9).CompareNames("Readme", "README"));
    EXPECT_EQ(0, Dialect(2).CompareNames("Readme", "README"));
    // System 3 has case flags of 2 and still ignores case here, so nonzero flags alone do not mean
    // a case-sensitive comparison.
    EXPECT_EQ(0, Dialect(3).CompareNames("Readme", "README"));
    // By byte value "a" (97) comes after "B" (66); the negative result shows that the order
    // ignores case too, not just equality.
    EXPECT_LT(Dialect(4).CompareNames("a", "B"), 0);
}

// The bias is in minutes and is added to server time to get UTC: 300 turns 12:00 into 17:00, and
// -330 turns it into 06:30. Daylight mode 0 keeps standard time, 1 applies daylight time, and -1
// decides by the current time, not by the date being converted. That is why the same March noon
// gives 10:00 UTC at the July clock and 11:00 at the January clock.
TEST(ServerDialect, ServerTimesAndUtc)
{
    // A fixed clock makes the -1 mode repeatable; with the real time its expected values would
    // change with the seasons.
    CManualClock clock(Utc(2024, 7, 1, 12, 0, 0));
    struct Case {
        const char *id;
        TIME_ZONE_INFORMATION zone;
        int daylightMode;
        SYSTEMTIME january, july;  // UTC now for the -1 mode
        const char *utc;           // of 2024-03-15 12:00 server time, at the July clock
        const char *utcInJanuary;  // the same at the January clock
    };
    const Case cases[] = {
        {"utc", FixedZone(0), 0, Utc(2024, 1, 10), Utc(2024, 7, 1), "2024-03-15 12:00:00", "2024-03-15 12:00:00"},
        {"east-standard", EuropeanZone(-60), 0, Utc(2024, 1, 10), Utc(2024, 7, 1), "2024-03-15 11:00:00",
         "2024-03-15 11:00:00"},
        {"east-daylight", EuropeanZone(-60), 1, Utc(2024, 1, 10), Utc(2024, 7, 1), "2024-03-15 10:00:00",
         "2024-03-15 10:00:00"},
        {"east-decided-now", EuropeanZone(-60), -1, Utc(2024, 1, 10), Utc(2024, 7, 1), "2024-03-15 10:00:00",
         "2024-03-15 11:00:00"},
        {"west", FixedZone(300), 0, Utc(2024, 1, 10), Utc(2024, 7, 1), "2024-03-15 17:00:00", "2024-03-15 17:00:00"},
        {"half-hour", FixedZone(-330), 0, Utc(2024, 1, 10), Utc(2024, 7, 1), "2024-03-15 06:30:00",
         "2024-03-15 06:30:00"},
    };
    for (const Case &c : cases) {
        ServerDialect d = Dialect(1);
        d.SetServerZone(c.zone, c.daylightMode);
        SYSTEMTIME server = Utc(2024, 3, 15, 12, 0, 0);
        FILETIME serverFt;
        ASSERT_TRUE(SystemTimeToFileTime(&server, &serverFt));

        // Must come before the conversions, since the -1 mode reads the clock when converting.
        clock.Set(c.july);
        FILETIME utc, back;
        ASSERT_TRUE(d.ServerTimeToUtc(server, utc)) << c.id;
        EXPECT_EQ(c.utc, FileTimeText(utc)) << c.id;
        // The way back runs under the same clock. In the -1 mode a change of season between the
        // two calls would shift the result by an hour.
        ASSERT_TRUE(d.UtcToServerTime(utc, back)) << c.id;
        EXPECT_EQ("2024-03-15 12:00:00", FileTimeText(back)) << c.id << ": there and back";

        // Just the "east-decided-now" row expects something different from here on.
        clock.Set(c.january);
        ASSERT_TRUE(d.ServerTimeToUtc(server, utc)) << c.id;
        EXPECT_EQ(c.utcInJanuary, FileTimeText(utc)) << c.id << " at the January clock";
    }

    // Times that cannot be formed fail instead of wrapping.
    ServerDialect west = Dialect(1);
    // A zone west of UTC is needed for the last check: its server time is UTC minus 300 minutes,
    // which falls below zero when starting from a FILETIME of 0.
    west.SetServerZone(FixedZone(300), 0);
    FILETIME out;
    // Month 13 cannot be turned into a file time, so the conversion has to report failure.
    SYSTEMTIME invalid = Utc(2024, 13, 1);
    EXPECT_FALSE(west.ServerTimeToUtc(invalid, out));
    EXPECT_FALSE(west.UtcToServerTime(FILETIME{0, 0}, out)) << "before the first representable time";
}

// The zone of the machine running the test is not known, so the checks compare results with each
// other instead of with fixed local times.
TEST(ServerDialect, ServerTimeToLocalGoesThroughUtc)
{
    CManualClock clock(Utc(2024, 7, 1, 12, 0, 0));
    SYSTEMTIME st = Utc(2024, 3, 15, 12, 0, 0);
    FILETIME serverTime;
    ASSERT_TRUE(SystemTimeToFileTime(&st, &serverTime));

    // A server in the local zone shows local times unchanged.
    ServerDialect local = Dialect(1);
    // No zone was set on this dialect, so it uses the local one and the trip through UTC cancels
    // out.
    FILETIME result;
    ASSERT_TRUE(local.ServerTimeToLocal(serverTime, result));
    EXPECT_EQ(FileTimeText(serverTime), FileTimeText(result));
    EXPECT_TRUE(local.IsSameZoneAsLocal());

    // Two servers three hours apart give local times three hours apart, whatever the local zone.
    ServerDialect east = Dialect(1), west = Dialect(1);
    east.SetServerZone(FixedZone(-120), 0);
    west.SetServerZone(FixedZone(60), 0);
    FILETIME fromEast, fromWest;
    ASSERT_TRUE(east.ServerTimeToLocal(serverTime, fromEast));
    ASSERT_TRUE(west.ServerTimeToLocal(serverTime, fromWest));
    // Joins the two halves into one 64-bit count of 100-nanosecond units, so that the times can be
    // subtracted.
    ULONGLONG e = (ULONGLONG(fromEast.dwHighDateTime) << 32) | fromEast.dwLowDateTime;
    ULONGLONG w = (ULONGLONG(fromWest.dwHighDateTime) << 32) | fromWest.dwLowDateTime;
    // Noon in the east zone is 10:00 UTC and noon in the west zone is 13:00 UTC: 180 minutes of
    // 600000000 units each. West is the later one and has to come first, as the values are
    // unsigned.
    EXPECT_EQ(3ULL * 60 * 600000000ULL, w - e);

    TIME_ZONE_INFORMATION other;
    GetTimeZoneInformation(&other);
    // Seven minutes more than the machine's own bias differ from the local zone wherever the test
    // runs.
    other.Bias += 7;
    ServerDialect shifted = Dialect(1);
    shifted.SetServerZone(other, 0);
    EXPECT_FALSE(shifted.IsSameZoneAsLocal());
}

// A name that is found sets the zone and daylight mode 0. Otherwise the dialect goes back to the
// local zone with mode -1, and the return value tells an unknown name from an empty one.
TEST(ServerDialect, ServerZoneByName)
{
    CManualClock clock(Utc(2024, 7, 1, 12, 0, 0));
    TIME_ZONE_INFORMATION local;
    // The fallback is compared with the machine's own zone, which has to be read at run time.
    GetTimeZoneInformation(&local);

    ServerDialect d;
    EXPECT_TRUE(d.SetServerTimeZone("tokyo standard time")) << "names match without regard to case";
    // Tokyo is nine hours ahead of UTC, and the bias is what is added to reach UTC: -9 * 60.
    EXPECT_EQ(-540, d.GetServerZone().Bias);
    EXPECT_EQ(0, d.GetDaylightMode());

    // The call fails and still changes the state: the Tokyo zone set before is gone afterwards.
    EXPECT_FALSE(d.SetServerTimeZone("No Such Zone Time"));
    EXPECT_EQ(-1, d.GetDaylightMode());
    EXPECT_EQ(local.Bias, d.GetServerZone().Bias);

    // Sets a named zone again, so that the reset by the empty name can be seen.
    EXPECT_TRUE(d.SetServerTimeZone("Tokyo Standard Time"));
    EXPECT_TRUE(d.SetServerTimeZone(""));
    EXPECT_EQ(-1, d.GetDaylightMode());
    EXPECT_EQ(local.Bias, d.GetServerZone().Bias);
    // Null counts as a successful request for the local zone, like the empty name.
    EXPECT_TRUE(d.SetServerTimeZone(nullptr));
}
