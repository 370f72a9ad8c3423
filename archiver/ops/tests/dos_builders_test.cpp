// The external DOS archivers' command lines and response files as exact text: LHA lines per
// operation, action and flag; ARJ response files; the ARC family by program name; the 128 limit;
// names a command line cannot carry; the password masked in what is logged; batch text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos_archivers.h"

namespace {

// Each test case starts from these parts and changes only what it is about. Fields not set here
// keep their defaults, and the expected texts rely on them: an untouched action builds an add
// ("a").
dos_command_parts base_parts(const char *program)
{
    dos_command_parts p;
    p.program = program;
    p.archive = "C:\\A\\B.LZH";
    p.list_file = "C:\\T\\CYT1";
    return p;
}

// One row of the LHA table: set adjusts fresh base parts, build writes the line through its
// pointer and returns whether it may run. Both are plain function pointers, so a row's lambda
// cannot capture anything.
struct LineCase {
    const char *label;
    void (*set)(dos_command_parts &);
    bool (*build)(const dos_command_parts &, std::string *);
    const char *expected;
};

}  // namespace

TEST(DosBuilders, LhaLines)
{
    // Whole lines are compared, so the order of the switches and the single blanks between them
    // count as much as the switches themselves.
    const LineCase cases[] = {
        {"add", [](dos_command_parts &) {}, lha_add_line, "C:\\LHA.EXE a /m1 /n1 C:\\A\\B.LZH @C:\\T\\CYT1"},
        {"freshen", [](dos_command_parts &p) { p.action = 1; }, lha_add_line,
         "C:\\LHA.EXE f /m1 /n1 C:\\A\\B.LZH @C:\\T\\CYT1"},
        {"freshen while the list is marked for reload adds",
         [](dos_command_parts &p) {
             // Action 1 alone gives "f", as in the row above; reload_pending turns the same action
             // into "a".
             p.action = 1;
             p.reload_pending = true;
         },
         lha_add_line, "C:\\LHA.EXE a /m1 /n1 C:\\A\\B.LZH @C:\\T\\CYT1"},
        {"move", [](dos_command_parts &p) { p.action = 2; }, lha_add_line,
         "C:\\LHA.EXE m /m1 /n1 C:\\A\\B.LZH @C:\\T\\CYT1"},
        {"update with subfolders and a base folder",
         [](dos_command_parts &p) {
             p.action = 3;
             p.recurse = true;
             p.base_folder = "C:\\SRC";
         },
         lha_add_line, "C:\\LHA.EXE u /m1 /n1 /r1x1 C:\\A\\B.LZH C:\\SRC\\ @C:\\T\\CYT1"},
        {"delete listed names", [](dos_command_parts &) {}, lha_delete_line,
         "C:\\LHA.EXE d /m1 /p C:\\A\\B.LZH @C:\\T\\CYT1"},
        {"delete listed patterns", [](dos_command_parts &p) { p.names_have_star = true; }, lha_delete_line,
         "C:\\LHA.EXE d /m1 C:\\A\\B.LZH @C:\\T\\CYT1"},
        {"extract listed names with folders, overwriting, into a folder",
         [](dos_command_parts &p) {
             // use_paths brings /x1, overwrite /m1 and the list file /p. The next row sets none of
             // them and keeps just /c1 and /n1, so those two do not depend on overwriting.
             p.use_paths = true;
             p.overwrite = true;
             p.target = "C:\\OUT";
         },
         lha_extract_line, "C:\\LHA.EXE e /x1 /c1 /m1 /n1 /p C:\\A\\B.LZH C:\\OUT\\ @C:\\T\\CYT1"},
        {"extract all into the current folder", [](dos_command_parts &p) { p.list_file.clear(); }, lha_extract_line,
         "C:\\LHA.EXE e /c1 /n1 C:\\A\\B.LZH"},
        {"test", [](dos_command_parts &) {}, lha_test_line, "C:\\LHA.EXE t /m1 /n1 C:\\A\\B.LZH"},
        {"make .EXE", [](dos_command_parts &) {}, lha_make_exe_line, "C:\\LHA.EXE s /M1 C:\\A\\B.LZH"},
        {"make .EXE of entries in folders", [](dos_command_parts &p) { p.entry_has_folder = true; },
         lha_make_exe_line, "C:\\LHA.EXE s /M1 /x1 C:\\A\\B.LZH"},
        {"a program path with a blank is quoted",
         [](dos_command_parts &p) { p.program = "C:\\Program Files\\LHA.EXE"; }, lha_test_line,
         "\"C:\\Program Files\\LHA.EXE\" t /m1 /n1 C:\\A\\B.LZH"},
    };
    for (const LineCase &c : cases) {
        // The parts are built anew for each row, so a flag set by one row cannot reach the next.
        dos_command_parts p = base_parts("C:\\LHA.EXE");
        c.set(p);
        std::string line;
        EXPECT_TRUE(c.build(p, &line)) << c.label;
        EXPECT_EQ(line, c.expected) << c.label;
    }
}

// A line of 128 characters is refused, 127 pass; names with the interpreter's characters are
// refused wherever they would go inline.
TEST(DosBuilders, LimitAndRefusedNames)
{
    dos_command_parts p = base_parts("C:\\LHA.EXE");
    const std::string head = "C:\\LHA.EXE t /m1 /n1 ";
    std::string line;
    // The head is 21 characters and "C:\" takes 3, which leaves 103 for the x's: 21 + 3 + 103 =
    // 127. The name has no blank, as quotes would add two more characters.
    p.archive = "C:\\" + std::string(127 - head.size() - 3, 'x');
    EXPECT_TRUE(lha_test_line(p, &line));
    EXPECT_EQ(line.size(), 127u);
    p.archive += "y";
    EXPECT_FALSE(lha_test_line(p, &line));
    EXPECT_EQ(line.size(), 128u) << "the too-long line is handed back for the message";

    for (const char *bad : {"C:\\A&B.LZH", "C:\\A|B.LZH", "C:\\A<B.LZH", "C:\\A>B.LZH", "C:\\A^B.LZH", "C:\\A\"B.LZH"}) {
        dos_command_parts q = base_parts("C:\\LHA.EXE");
        q.archive = bad;
        // A short text is put in first because the previous step left 128 characters in line. A
        // size below the limit afterwards shows that the name was refused for its characters, not
        // for its length.
        line = "unchanged";
        EXPECT_FALSE(lha_test_line(q, &line)) << bad;
        EXPECT_LT(line.size(), size_t(kDosCommandLimit)) << bad;
        // Starts again with a good archive name, so that the target alone can cause the refusal.
        q = base_parts("C:\\LHA.EXE");
        q.target = bad;
        EXPECT_FALSE(lha_extract_line(q, &line)) << "target " << bad;
        // An empty result is how dos_inline_name reports a name it cannot carry; a usable name
        // comes back as it is, or in quotes if it holds a blank.
        EXPECT_EQ(dos_inline_name(bad), "") << bad;
    }
    EXPECT_EQ(dos_inline_name("C:\\100%\\A.LZH"), "C:\\100%\\A.LZH") << "'%' is doubled in the batch file instead";
    EXPECT_EQ(dos_inline_name("C:\\My Files\\A.LZH"), "\"C:\\My Files\\A.LZH\"");

    // The first name is fine and the second is not: one bad name refuses the whole line, it is not
    // skipped. The ARC family gets its names inline, so each one matters here.
    std::vector<std::string> names = {"ONE.TXT", "TW&O.TXT"};
    dos_command_parts arc = base_parts("C:\\ARC.EXE");
    EXPECT_FALSE(arc_extract_line(arc, names, &line));
    // Thirty names of 12 characters are 360 characters even before the blanks between them. The
    // short program and archive names below add almost nothing, so it is the names that overflow.
    std::vector<std::string> many(30, "ABCDEFGH.TXT");
    arc.archive = "B.ARC";
    arc.program = "ARC";
    EXPECT_FALSE(arc_extract_line(arc, many, &line)) << "ARC's names stop at 260 characters";
}

TEST(DosBuilders, ArjResponseFiles)
{
    // These builders return the text of a file, not a command line, so there is no refusal to
    // report. The text has one item per line: switches, archive, an optional folder, then the list
    // file after "!".
    struct Case {
        const char *label;
        void (*set)(dos_command_parts &);
        std::string (*build)(const dos_command_parts &);
        const char *expected;
    };
    const Case cases[] = {
        {"add with subfolders, temp folder and password",
         [](dos_command_parts &p) {
             // recurse gives -ire1 where the rows without it have -ie, or -i with full paths. The
             // password follows -g directly, and masking later depends on that form.
             p.recurse = true;
             p.temp_folder = "C:\\T\\";
             p.password = "pw";
         },
         arj_add_response, " a -wC:\\T\\ -gpw -ire1 -m3 \nC:\\A\\B.ARJ\n!C:\\T\\CYT1\n"},
        {"freshen with full paths, no subfolders",
         [](dos_command_parts &p) {
             p.action = 1;
             p.full_paths = true;
         },
         arj_add_response, " f -i -m3 \nC:\\A\\B.ARJ\n!C:\\T\\CYT1\n"},
        {"freshen while the list is marked for reload",
         [](dos_command_parts &p) {
             p.action = 1;
             p.reload_pending = true;
         },
         arj_add_response, " a -ie -m3 \nC:\\A\\B.ARJ\n!C:\\T\\CYT1\n"},
        {"move and update", [](dos_command_parts &p) { p.action = 2; }, arj_add_response,
         " m -ie -m3 \nC:\\A\\B.ARJ\n!C:\\T\\CYT1\n"},
        {"update, long names with the option, removable, maximum compression, base folder",
         [](dos_command_parts &p) {
             // arj_compression 0 replaces -m3 with -jm1. " -@" is added after a switch that
             // already ends in a blank, hence the two blanks. The base folder stays unquoted
             // despite its blank, since it has a line to itself.
             p.action = 3;
             p.long_names = true;
             p.long_name_option = true;
             p.removable = true;
             p.arj_compression = 0;
             p.base_folder = "C:\\Source Files";
         },
         arj_add_response, " u -ie -jm1 -vva -hf  -@\nC:\\A\\B.ARJ\nC:\\Source Files\\\n!C:\\T\\CYT1\n"},
        {"long names without the option: no -hf",
         [](dos_command_parts &p) { p.long_names = true; }, arj_add_response,
         " a -ie -m3  -@\nC:\\A\\B.ARJ\n!C:\\T\\CYT1\n"},
        {"delete listed names with a temp folder",
         [](dos_command_parts &p) { p.temp_folder = "C:\\T\\"; }, arj_delete_response,
         "d -i -p -wC:\\T\\ \nC:\\A\\B.ARJ\n!C:\\T\\CYT1\n"},
        {"extract listed names with folders, overwriting, password, into a folder",
         [](dos_command_parts &p) {
             // use_paths chooses "x" over "e", and overwrite turns -jyc into -jyco. The target
             // gets its closing backslash here too.
             p.use_paths = true;
             p.overwrite = true;
             p.password = "pw";
             p.target = "C:\\OUT";
         },
         arj_extract_response, "x -i -jyco -p -gpw -v -b5 \nC:\\A\\B.ARJ\nC:\\OUT\\\n!C:\\T\\CYT1\n"},
        {"extract all, without -b5, into a drive's root",
         [](dos_command_parts &p) {
             // Without a list file both -p and the last "!" line go. "D:" must become "D:\",
             // because a bare drive letter means the current folder of that drive, not its root.
             p.list_file.clear();
             p.no_b5 = true;
             p.target = "D:";
         },
         arj_extract_response, "e -i -jyc -v \nC:\\A\\B.ARJ\nD:\\\n"},
        {"extract with long names: item mode switch",
         [](dos_command_parts &p) {
             // This target already ends in a backslash, and no second one may be added.
             p.long_names = true;
             p.target = "C:\\OUT\\";
         },
         arj_extract_response, "e -i -jyc -p -v -b5  -@\nC:\\A\\B.ARJ\nC:\\OUT\\\n!C:\\T\\CYT1\n"},
    };
    for (const Case &c : cases) {
        dos_command_parts p = base_parts("C:\\ARJ.EXE");
        p.archive = "C:\\A\\B.ARJ";
        c.set(p);
        EXPECT_EQ(c.build(p), c.expected) << c.label;
    }
}

TEST(DosBuilders, ArjAndArcLines)
{
    dos_command_parts p = base_parts("C:\\ARJ.EXE");
    p.archive = "C:\\A\\B.ARJ";
    std::string line;
    // The command line holds just the program and the response file, so archive names, folders and
    // passwords stay clear of the interpreter and of the length limit.
    ASSERT_TRUE(arj_response_line(p, "C:\\T\\CYT2", &line));
    EXPECT_EQ(line, "C:\\ARJ.EXE @C:\\T\\CYT2");
    ASSERT_TRUE(arj_test_line(p, &line));
    EXPECT_EQ(line, "C:\\ARJ.EXE t -i C:\\A\\B.ARJ");
    p.password = "pw";
    ASSERT_TRUE(arj_test_line(p, &line));
    EXPECT_EQ(line, "C:\\ARJ.EXE t -i -gpw C:\\A\\B.ARJ");
    // The test line has no response file, so the password goes inline and must pass the same
    // character check as a name.
    p.password = "p&w";
    EXPECT_FALSE(arj_test_line(p, &line)) << "a password the interpreter would cut is refused";
    // The bad password is still set, yet this succeeds: the line that makes an .EXE does not carry
    // the password.
    ASSERT_TRUE(arj_make_exe_line(p, &line));
    EXPECT_EQ(line, "C:\\ARJ.EXE y -je1 C:\\A\\B.ARJ");
    p.long_names = true;
    p.archive = "C:\\My Files\\B.ARJ";
    ASSERT_TRUE(arj_make_exe_line(p, &line));
    EXPECT_EQ(line, "C:\\ARJ.EXE y -je \"C:\\My Files\\B.ARJ\"");

    struct ArcCase {
        const char *program;
        bool overwrite;
        std::vector<std::string> names;
        const char *expected;
    };
    // The program's file name alone picks the syntax. ARC takes a verb, "x" or "xo" to overwrite;
    // PKXARC and PKUNPAK take no verb and put -r before the archive; ARCE and ARC-E put /r last,
    // after any names.
    const ArcCase arc[] = {
        {"C:\\BIN\\ARC.EXE", false, {}, "C:\\BIN\\ARC.EXE x C:\\A\\B.ARC"},
        {"C:\\BIN\\ARC.EXE", true, {"ONE.TXT", "TWO.TXT"}, "C:\\BIN\\ARC.EXE xo C:\\A\\B.ARC ONE.TXT TWO.TXT"},
        {"C:\\BIN\\PKXARC.COM", true, {}, "C:\\BIN\\PKXARC.COM -r C:\\A\\B.ARC"},
        {"C:\\BIN\\PKUNPAK.EXE", true, {}, "C:\\BIN\\PKUNPAK.EXE -r C:\\A\\B.ARC"},
        {"C:\\BIN\\PKXARC.EXE", false, {"ONE.TXT"}, "C:\\BIN\\PKXARC.EXE C:\\A\\B.ARC ONE.TXT"},
        {"C:\\BIN\\ARCE.COM", true, {}, "C:\\BIN\\ARCE.COM C:\\A\\B.ARC /r"},
        {"C:\\BIN\\ARC-E.COM", true, {"ONE.TXT"}, "C:\\BIN\\ARC-E.COM C:\\A\\B.ARC ONE.TXT /r"},
        {"C:\\BIN\\ARC-E.COM", false, {}, "C:\\BIN\\ARC-E.COM C:\\A\\B.ARC"},
    };
    for (const ArcCase &c : arc) {
        dos_command_parts q = base_parts(c.program);
        q.archive = "C:\\A\\B.ARC";
        q.overwrite = c.overwrite;
        ASSERT_TRUE(arc_extract_line(q, c.names, &line)) << c.expected;
        EXPECT_EQ(line, c.expected);
    }
}

TEST(DosBuilders, PasswordMaskedAndBatchText)
{
    // A password switch counts at the start of the text or after a blank, so "\-gz.LZH" inside a
    // path stays whole. The mask runs to the next blank and is three stars for any password, which
    // hides its length as well.
    const struct {
        const char *in, *out;
    } masks[] = {
        {"C:\\ARJ.EXE t -i -gsecret C:\\A.ARJ", "C:\\ARJ.EXE t -i -g*** C:\\A.ARJ"},
        {" a -wC:\\T\\ -gpw -ire1 -m3 \nC:\\A.ARJ\n", " a -wC:\\T\\ -g*** -ire1 -m3 \nC:\\A.ARJ\n"},
        {"-gx", "-g***"},
        {"C:\\LHA.EXE a C:\\GAMES\\-gz.LZH", "C:\\LHA.EXE a C:\\GAMES\\-gz.LZH"},
        {"C:\\ARJ.EXE t -i C:\\A.ARJ", "C:\\ARJ.EXE t -i C:\\A.ARJ"},
    };
    for (const auto &m : masks)
        EXPECT_EQ(mask_arj_password(m.in), m.out) << m.in;

    // With the flag false, the drive and folder arguments leave no trace in the text. A single "%"
    // would start a variable in a batch file, so it is doubled.
    EXPECT_EQ(dos_batch_text("C:\\LHA.EXE e C:\\100%\\A.LZH", false, 'C', ""),
              "@echo off\nC:\\LHA.EXE e C:\\100%%\\A.LZH");
    // The drive gets its own line before "cd", because "cd" alone does not switch the current
    // drive. No line break follows the last line.
    EXPECT_EQ(dos_batch_text("ARJ.EXE @C:\\T\\CYT2", true, 'D', "D:\\WORK"), "@echo off\nD:\ncd D:\\WORK\nARJ.EXE @C:\\T\\CYT2");
}
