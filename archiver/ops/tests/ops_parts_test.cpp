// The pure parts of the archive operations as tables: the engine's status buffer, the progress
// scale, the help contexts of the engine's error codes, 8.3 names, titles, wildcard matching,
// the bounded external test command and where an inner archive's copy goes.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "ops.h"
#include "ops_test_support.h"

namespace {

struct StatusStep {
    const char *piece;
    bool reset;
    bool keep_blanks;
    const char *line;    // the completed line, or null
    const char *shown;   // the buffer afterwards
};

}  // namespace

TEST(EngineStatus, PiecesBecomeLines)
{
    const StatusStep steps[] = {
        {"Extrayendo ", false, false, nullptr, "Extrayendo "},
        {"a.txt", false, false, nullptr, "Extrayendo a.txt"},
        {"  OK \r\n", false, false, "Extrayendo a.txt  OK", "Extrayendo a.txt  OK"},
        {"\r\n", false, false, nullptr, "Extrayendo a.txt  OK"},   // a lone line end after a line: dropped
        {"   b.txt", false, false, nullptr, "b.txt"},                // leading blanks of the next line skipped
        {"\n", false, false, "b.txt", "b.txt"},
        {"   c.txt\n", false, true, "   c.txt", "   c.txt"},         // test setting 2 keeps them
        {nullptr, true, false, nullptr, ""},                         // reset empties
        {"d\r", false, false, "d", "d"},
    };
    EngineStatusBuffer buffer;
    int n = 0;
    for (const StatusStep &s : steps) {
        char line[EngineStatusBuffer::kSize] = "";
        bool done = buffer.add(s.piece, s.reset, s.keep_blanks, line);
        EXPECT_EQ(done, s.line != nullptr) << "step " << n;
        if (s.line) {
            EXPECT_STREQ(line, s.line) << "step " << n;
        }
        EXPECT_STREQ(buffer.text(), s.shown) << "step " << n;
        n++;
    }
}

TEST(EngineStatus, AnOverlongLineIsCutNotAnError)
{
    EngineStatusBuffer buffer;
    std::string big(1000, 'x');
    EXPECT_FALSE(buffer.add(big.c_str(), false, false, nullptr));
    char line[EngineStatusBuffer::kSize];
    EXPECT_FALSE(buffer.add(big.c_str(), false, false, line));   // cut at 1025: the line end is lost
    EXPECT_EQ(strlen(buffer.text()), 1025u);
    EXPECT_TRUE(buffer.add(nullptr, true, false, nullptr) == false);
    EXPECT_TRUE(buffer.add("ok\n", false, false, line));
    EXPECT_STREQ(line, "ok");
}

TEST(EngineProgress, DivisorKeepsTheMeterIn16Bits)
{
    const struct {
        uint64_t total, divisor;
    } cases[] = {
        {0, 10240},
        {10240ull * 32767, 10240},
        {10240ull * 32767 + 10240, 20480},
        {100000, 10240},
        {1ull << 32, 163840},
        {0xFFFFFFFFFFFFFFFFull, 0x8000000000000000ull / 16384 * 2 /* 2^50 */},
    };
    for (const auto &c : cases) {
        uint64_t d = progress_divisor(c.total);
        EXPECT_LE(c.total / d, 32767u) << c.total;
        if (c.total < (1ull << 62)) {
            EXPECT_EQ(d, c.divisor) << c.total;
        }
    }
}

// The meter's moves over a run of 1,000 units: the first, then one per interval or per tenth of
// the way, and any move back; a position waits neither longer than the interval nor a tenth.
TEST(EngineProgress, MeterMovesPacedByTimeAndByATenth)
{
    MeterPacer pacer(200);
    pacer.begin(1000);
    const struct {
        DWORD now;
        uint64_t position;
        bool drawn;
    } steps[] = {
        {5000, 1, true},      // the first
        {5010, 50, false},    // too soon, too near
        {5100, 100, false},   // 99 from the last drawn: still near
        {5110, 101, true},    // a tenth from the last drawn
        {5150, 150, false},
        {5310, 160, true},    // the interval has passed since 5110
        {5320, 120, true},    // back: a new count
        {5330, 125, false},
    };
    for (const auto &s : steps)
        EXPECT_EQ(pacer.due(s.now, s.position), s.drawn) << s.now << " " << s.position;
    pacer.begin(1000);
    EXPECT_TRUE(pacer.due(5340, 126)) << "a new run draws its first position";
    // The tick count wraps after 49 days: the interval still counts across the wrap.
    pacer.begin(1000);
    EXPECT_TRUE(pacer.due(0xFFFFFFF0u, 1));
    EXPECT_FALSE(pacer.due(0x00000010u, 2));
    EXPECT_TRUE(pacer.due(0x000000C0u, 3));
    // Totals under ten units: every position is drawn.
    pacer.begin(5);
    EXPECT_TRUE(pacer.due(7000, 1));
    EXPECT_TRUE(pacer.due(7001, 2));
}

TEST(EngineErrors, HelpContextsOfBothTables)
{
    const struct {
        int code;
        WORD zip, unzip;
    } cases[] = {
        {0, 107, 107},    {2, 0, 107},      {3, 0, 107},      {4, 0, 110},      {8, 0, 110},
        {9, 0, 106},      {10, 0, 106},     {11, 0, 105},     {50, 0, 103},     {51, 0, 103},
        {52, 0, 0},       {53, 0, 344},     {80, 0, 80},      {7000, 62, 7000}, {7001, 110, 7001},
        {7002, 105, 7002}, {7003, 106, 7003}, {7004, 103, 7004}, {7005, 174, 7005}, {7006, 205, 7006},
        {7007, 60, 7007}, {7008, 0, 7008},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(zip_error_help_context(c.code), c.zip) << c.code;
        EXPECT_EQ(unzip_error_help_context(c.code), c.unzip) << c.code;
    }
    // The overwrite dialog's buttons as the library reads them.
    EXPECT_EQ(engine_unzip_overwrite_answer(1), 0);
    EXPECT_EQ(engine_unzip_overwrite_answer(2), 2);
    EXPECT_EQ(engine_unzip_overwrite_answer(3), 1);
    EXPECT_EQ(engine_unzip_overwrite_answer(4), 5);
    EXPECT_EQ(engine_unzip_overwrite_answer(0), 5);
}

TEST(ArchiveNames, ShortNamesAndTypesByExtension)
{
    const struct {
        const char *path;
        bool short_name;
        int type;
    } cases[] = {
        {"C:\\ARCHIVE\\A.LZH", true, 2},
        {"c:\\a.b.c\\x.arj", true, 3},          // several dots are accepted
        {"c:\\longfolder1\\a.arc", false, 4},  // 9 characters
        {"c:\\f\\abcdefgh.tar", true, 5},
        {"c:\\f\\a.tara", false, 0},            // extension of 4
        {"c:\\f\\my file.zip", false, 1},       // a blank is not an 8.3 character
        {"c:\\f\\{a}~1@!.cab", true, 9},
        {"c:\\f\\x.uue", true, 8},
        {"c:\\f\\x.tgz", true, 0},
        {"c:\\f\\noext", true, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(is_short_name(c.path), c.short_name) << c.path;
        EXPECT_EQ(archive_type_of_path_extension(c.path), c.type) << c.path;
    }
}

TEST(ArchiveNames, Titles)
{
    const struct {
        const char *path;
        bool drive, capitals;
        const char *title;
    } cases[] = {
        {"", false, false, "Coffer"},
        {"C:\\data\\a.zip", false, false, "Coffer - \\data\\a.zip"},
        {"C:\\data\\a.zip", true, false, "Coffer - C:\\data\\a.zip"},
        {"C:\\data\\a.zip", false, true, "Coffer - \\DATA\\A.ZIP"},
        {"\\\\server\\share\\a.zip", false, false, "Coffer - \\\\server\\share\\a.zip"},
    };
    for (const auto &c : cases) {
        char title[MAX_PATH + 16];
        main_title_for(c.path, c.drive, c.capitals, title);
        EXPECT_STREQ(title, c.title) << c.path;
    }
}

TEST(Extract, WildcardsIgnoreCase)
{
    const struct {
        const char *pattern, *name;
        bool match;
    } cases[] = {
        {"*.txt", "READ.TXT", true}, {"*.txt", "read.txt.bak", false}, {"r?ad*", "Read.me", true},
        {"*", "", true},             {"?", "", false},                 {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXbYY", false},  {"sub\\*.c", "SUB\\x.c", true},     {"*.*", "noext", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(wildcard_match(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(Test, ExternalCommandStaysWithin128Characters)
{
    char out[129];
    ASSERT_TRUE(build_test_command("C:\\LHA.EXE", " t /m1 /n1 ", "C:\\A\\B.LZH", out));
    EXPECT_STREQ(out, "C:\\LHA.EXE t /m1 /n1 C:\\A\\B.LZH");
    // A long folder: retried with the name alone (the archive's folder is current).
    std::string folder = "C:\\" + std::string(120, 'f') + "\\";
    ASSERT_TRUE(build_test_command("C:\\ARJ.EXE", " t -i ", (folder + "X.ARJ").c_str(), out));
    EXPECT_STREQ(out, "C:\\ARJ.EXE t -i X.ARJ");
    // A program path so long that even the name does not fit: refused, nothing built.
    std::string program = "C:\\" + std::string(124, 'p') + ".EXE";
    EXPECT_FALSE(build_test_command(program.c_str(), " t -i ", "C:\\X.ARJ", out));
    EXPECT_STREQ(out, "");
    // Exactly 128 fits.
    std::string arch = "C:\\" + std::string(128 - 3 - 17, 'a');
    ASSERT_TRUE(build_test_command("P", " t /m1 /n1 ", arch.c_str(), out));
    EXPECT_EQ(strlen(out), 128u - 3 - 17 + 1 + 11 + 3);
}

TEST(InnerArchive, TheCopyGoesIntoAFolderOfItsOwnUnderTheTempFolder)
{
    std::string root = opstest::scratch_dir("inner");
    std::string planted = root + "\\victim.tar";
    HANDLE h = CreateFileA(planted.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    char folder[MAX_PATH], file[MAX_PATH];
    const char *hostile[] = {"..\\..\\victim.tar", "../../victim.tar", "C:\\victim.tar", "sub/victim.tar"};
    for (const char *name : hostile) {
        ASSERT_TRUE(make_inner_archive_target(root.c_str(), name, folder, file)) << name;
        EXPECT_EQ(std::string(folder).rfind(root + "\\cyin", 0), 0u) << folder;
        EXPECT_EQ(std::string(file), std::string(folder) + "\\victim.tar") << name;
        // Closing removes exactly what was made: the planted file of the same name stays.
        h = CreateFileA(file, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        CloseHandle(h);
        remove_inner_archive_copy(file, folder);
        EXPECT_EQ(GetFileAttributesA(folder), INVALID_FILE_ATTRIBUTES);
        EXPECT_NE(GetFileAttributesA(planted.c_str()), INVALID_FILE_ATTRIBUTES);
    }
    for (const char *name : {"..", "CON", "nul.tar", ""})
        EXPECT_FALSE(make_inner_archive_target(root.c_str(), name, folder, file)) << name;
    testenv::remove_tree(root);
}
