// Extraction names: what an archive or a mail message may name, and what reaches the disk.
#include <gtest/gtest.h>

#include "extract_path.h"

namespace {

struct NameCase {
    const char *name;
    const char *expected;  // nullptr: refused
};

const NameCase kNames[] = {
    {"a.txt", "a.txt"},
    {"dir/sub/a.txt", "dir\\sub\\a.txt"},
    {"dir\\sub\\a.txt", "dir\\sub\\a.txt"},
    {"/etc/passwd", "etc\\passwd"},
    {"\\\\server\\share\\x", "server\\share\\x"},
    {"C:\\Windows\\win.ini", "Windows\\win.ini"},
    {"c:rel.txt", "rel.txt"},
    {"./a/./b//c", "a\\b\\c"},
    {"dir/", "dir"},
    {"..", nullptr},
    {"../a", nullptr},
    {"a/../../b", nullptr},
    {"a\\..\\b", nullptr},
    {"a..b", "a..b"},
    {"...a", "...a"},
    {"a.", "a."},  // a single trailing dot: the DOS way of writing "no extension"
    {"a. b", "a. b"},
    // Windows drops trailing dots and blanks: these would land as "..", as the folder itself
    // or under another name.
    {"...", nullptr},
    {".. ", nullptr},
    {". ", nullptr},
    {" ", nullptr},
    {"a/.. /b", nullptr},
    {"dir.. /x", nullptr},
    {"dir.. ", nullptr},
    {"dir...", nullptr},
    {"dir. .", nullptr},
    {"ab:c", nullptr},
    {"dir/file.txt:stream", nullptr},
    {"CON", nullptr},
    {"con.txt", nullptr},
    {"dir/nul", nullptr},
    {"Aux.", nullptr},
    {"COM1", nullptr},
    {"lpt9.log", nullptr},
    {"COM0", "COM0"},
    {"COM10", "COM10"},
    {"console", "console"},
    {"nulled.txt", "nulled.txt"},
    {"", nullptr},
    {"/", nullptr},
    {"C:", nullptr},
    {"./", nullptr},
    {"a\nb", nullptr},
};

TEST(ExtractPath, SanitizeEntryNameTable)
{
    for (const NameCase &c : kNames) {
        std::string rel = "stale", reason;
        bool ok = extract_path::sanitize_entry_name(c.name, rel, &reason);
        if (c.expected) {
            EXPECT_TRUE(ok) << "case \"" << c.name << "\" refused: " << reason;
            EXPECT_EQ(rel, c.expected) << "case \"" << c.name << "\"";
        } else {
            EXPECT_FALSE(ok) << "case \"" << c.name << "\" accepted as \"" << rel << "\"";
            EXPECT_TRUE(rel.empty()) << "case \"" << c.name << "\"";
            EXPECT_FALSE(reason.empty()) << "case \"" << c.name << "\"";
        }
    }
}

TEST(ExtractPath, JoinUnderStaysBelowTarget)
{
    std::string full;
    EXPECT_TRUE(extract_path::join_under("C:\\out", "a\\b.txt", full));
    EXPECT_EQ(full, "C:\\out\\a\\b.txt");
    EXPECT_TRUE(extract_path::join_under("C:\\out\\", "b.txt", full));
    EXPECT_EQ(full, "C:\\out\\b.txt");

    // Anything a caller failed to sanitise is refused, not cleaned up silently.
    const char *const escapes[] = {"..\\x", "a\\..\\..\\x", "\\abs", "D:\\x", "a/b", "nul", ""};
    for (const char *rel : escapes) {
        EXPECT_FALSE(extract_path::join_under("C:\\out", rel, full)) << rel;
        EXPECT_TRUE(full.empty()) << rel;
    }
    EXPECT_FALSE(extract_path::join_under("", "a", full));
}

}  // namespace
