// LHA.EXE and ARJ.EXE on their own: archives made by Debian's jlha and arj
// (make_archiver_fixtures.py) extract byte-identical and test clean; a damaged entry is reported,
// its file never written and an older file of its name kept; names that lead outside the
// target are refused.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "archiver_test_support.h"

using namespace arctest;

namespace {

struct Case {
    const char *program, *archive, *extract, *test;
};

const Case kArchives[] = {
    {"LHA.EXE", "lzh\\level0.lzh", "x /m1", "t /m1 /n1"}, {"LHA.EXE", "lzh\\level1.lzh", "e /x1 /c1 /m1 /n1", "t"},
    {"LHA.EXE", "lzh\\level2.lzh", "e /x1 /m1", "t"},      {"LHA.EXE", "lzh\\lh6.lzh", "e /x1 /m1", "t"},
    {"LHA.EXE", "lzh\\lh7.lzh", "e /x1 /m1", "t"},         {"LHA.EXE", "lzh\\stored.lzh", "e /x1 /m1", "t"},
    {"ARJ.EXE", "arj\\m0.arj", "x -i -jyco", "t -i"},      {"ARJ.EXE", "arj\\m1.arj", "x -i -jyco", "t -i"},
    {"ARJ.EXE", "arj\\m2.arj", "x -i -jyco", "t -i"},      {"ARJ.EXE", "arj\\m3.arj", "x -i -jyco", "t -i"},
    {"ARJ.EXE", "arj\\m4.arj", "x -i -jyco", "t -i"},
};

}  // namespace

TEST(ArchiverStandIns, DebianArchivesExtractByteIdenticalAndTestClean)
{
    for (const Case &c : kArchives) {
        std::string out = scratch("rt-" + std::string(c.program) + "-" + file_name(c.archive));
        std::string archive = fixture(c.archive);
        ProgramRun x = run_program(c.program, std::string(c.extract) + " " + archive + " " + out + "\\");
        EXPECT_EQ(x.exit_code, 0u) << c.archive << "\n" << x.output;
        EXPECT_EQ(diff_trees(fixture("src"), out), "") << c.archive << "\n" << x.output;
        ProgramRun t = run_program(c.program, std::string(c.test) + " " + archive);
        EXPECT_EQ(t.exit_code, 0u) << c.archive << "\n" << t.output;
    }
}

// Without folders ("e" without /x1, ARJ's "e") every file lands in the target itself; without
// overwrite (no /m1, no "o") a file that exists is kept.
TEST(ArchiverStandIns, FlatExtractAndNoOverwrite)
{
    for (const char *program : {"LHA.EXE", "ARJ.EXE"}) {
        bool lha = program[1] == 'H';
        std::string out = scratch(std::string("flat-") + program);
        write_file(out + "\\small.txt", "mine");
        std::string archive = fixture(lha ? "lzh\\level1.lzh" : "arj\\m1.arj");
        ProgramRun x = run_program(program, std::string(lha ? "e /c1 /n1 " : "e -i -jyc ") + archive + " " + out + "\\");
        EXPECT_EQ(x.exit_code, 0u) << program << "\n" << x.output;
        EXPECT_EQ(read_file(out + "\\inner.txt"), read_file(fixture("src\\sub\\inner.txt"))) << program;
        EXPECT_EQ(GetFileAttributesA((out + "\\sub").c_str()), INVALID_FILE_ATTRIBUTES) << program;
        EXPECT_EQ(read_file(out + "\\small.txt"), "mine") << program << ": kept without overwrite";
    }
}

// A damaged entry: test and extract fail with the program's CRC code; the good entries are
// written, the damaged one is not, and the file of its name from before stays as it was.
TEST(ArchiverStandIns, DamagedEntryIsReportedAndNeverReplacesAFile)
{
    const struct {
        const char *program, *archive, *extract, *test;
        unsigned code;
    } cases[] = {{"LHA.EXE", "lzh\\damaged.lzh", "e /x1 /m1", "t", 1},
                 {"ARJ.EXE", "arj\\damaged.arj", "x -i -jyco", "t -i", 3}};
    for (const auto &c : cases) {
        std::string out = scratch(std::string("dmg-") + c.program);
        write_file(out + "\\text.txt", "older");
        ProgramRun t = run_program(c.program, std::string(c.test) + " " + fixture(c.archive));
        EXPECT_EQ(t.exit_code, c.code) << t.output;
        EXPECT_NE(t.output.find("text.txt: CRC error"), std::string::npos) << t.output;
        ProgramRun x = run_program(c.program, std::string(c.extract) + " " + fixture(c.archive) + " " + out + "\\");
        EXPECT_EQ(x.exit_code, c.code) << x.output;
        EXPECT_EQ(read_file(out + "\\text.txt"), "older") << c.program;
        EXPECT_EQ(read_file(out + "\\zeros.bin"), read_file(fixture("src\\zeros.bin"))) << c.program;
        EXPECT_EQ(files_in(out).size(), 6u) << c.program << ": no part file left\n" << x.output;
    }
}

// Entries of several megabytes (many write buffers, the last one partly filled) extract
// byte-identical; in the archive whose middle entry is damaged near its end, the entries before
// and after it are still written whole, the damaged one is reported, no part of it is left and
// the older file of its name stays.
TEST(ArchiverStandIns, LargeEntriesAndADamagedOneBetweenSoundOnes)
{
    const struct {
        const char *program, *extract, *archive, *damaged;
        unsigned code;
    } cases[] = {{"LHA.EXE", "e /x1 /m1", "lzh\\big.lzh", "lzh\\bigdamaged.lzh", 1},
                 {"ARJ.EXE", "x -i -jyco", "arj\\big.arj", "arj\\bigdamaged.arj", 3}};
    for (const auto &c : cases) {
        std::string whole = scratch(std::string("big-") + c.program);
        ProgramRun x = run_program(c.program, std::string(c.extract) + " " + fixture(c.archive) + " " + whole + "\\");
        EXPECT_EQ(x.exit_code, 0u) << x.output;
        EXPECT_EQ(diff_trees(fixture("big"), whole), "") << c.program << "\n" << x.output;

        std::string out = scratch(std::string("bigdmg-") + c.program);
        write_file(out + "\\bigB.bin", "older");
        ProgramRun d = run_program(c.program, std::string(c.extract) + " " + fixture(c.damaged) + " " + out + "\\");
        EXPECT_EQ(d.exit_code, c.code) << d.output;
        EXPECT_NE(d.output.find("bigB.bin: CRC error"), std::string::npos) << d.output;
        EXPECT_EQ(read_file(out + "\\bigB.bin"), "older") << c.program;
        EXPECT_TRUE(read_file(out + "\\bigA.bin") == read_file(fixture("big\\bigA.bin"))) << c.program;
        EXPECT_TRUE(read_file(out + "\\bigC.txt") == read_file(fixture("big\\bigC.txt"))) << c.program;
        EXPECT_EQ(files_in(out).size(), 3u) << c.program << ": no part file left\n" << d.output;
    }
}

// One name twice (a large entry, then a small one of the same name, extracted without folders):
// as when each entry is written after the one before, with overwrite the later entry is what
// stays, and without it the later one is skipped and the earlier one stays whole.
TEST(ArchiverStandIns, OneNameTwiceLeavesWhatTheArchiveOrderGives)
{
    const struct {
        const char *program, *archive, *overwrite, *keep;
    } cases[] = {{"LHA.EXE", "lzh\\dup.lzh", "e /m1", "e /c1 /n1"},
                 {"ARJ.EXE", "arj\\dup.arj", "e -i -jyco", "e -i -jyc"}};
    for (const auto &c : cases) {
        std::string out = scratch(std::string("dup-") + c.program);
        ProgramRun x = run_program(c.program, std::string(c.overwrite) + " " + fixture(c.archive) + " " + out + "\\");
        EXPECT_EQ(x.exit_code, 0u) << c.program << "\n" << x.output;
        EXPECT_TRUE(read_file(out + "\\same.bin") == read_file(fixture("dup\\b\\same.bin")))
            << c.program << ": the later entry stays\n" << x.output;
        EXPECT_EQ(files_in(out).size(), 1u) << c.program << ": no part file left";

        std::string kept = scratch(std::string("dupkeep-") + c.program);
        ProgramRun k = run_program(c.program, std::string(c.keep) + " " + fixture(c.archive) + " " + kept + "\\");
        EXPECT_NE(k.output.find("same.bin: Skipped"), std::string::npos) << c.program << "\n" << k.output;
        EXPECT_TRUE(read_file(kept + "\\same.bin") == read_file(fixture("dup\\a\\same.bin"))) << c.program;
        EXPECT_EQ(files_in(kept).size(), 1u) << c.program << ": no part file left";
    }
}

// An entry name with ".." is refused; one with a drive loses it and lands in the target; nothing
// is written outside the target.
TEST(ArchiverStandIns, NamesLeadingOutsideTheTargetAreRefused)
{
    std::string base = scratch("hostile");
    std::string out = base + "\\out";
    CreateDirectoryA(out.c_str(), nullptr);
    ProgramRun x = run_program("LHA.EXE", "e /x1 /m1 " + fixture("lzh\\hostile.lzh") + " " + out + "\\");
    EXPECT_EQ(x.exit_code, 1u) << x.output;
    EXPECT_EQ(files_in(base), std::vector<std::string>{"out"}) << x.output;
    EXPECT_EQ(files_in(out), (std::vector<std::string>{"abs.txt", "ok.txt"})) << x.output;
    EXPECT_EQ(GetFileAttributesA("C:\\abs.txt"), INVALID_FILE_ATTRIBUTES);
}

// The ARC family: every program name with its own command form extracts the corpus's stored,
// packed, squeezed, crunched and squashed entries into the current folder, byte-identical to the
// reference files, and Debian's arc's crunched archive likewise; ARC's "t" tests it.
TEST(ArchiverStandIns, ArcFamilyExtractsEveryMethod)
{
    const struct {
        const char *program, *before, *after;
    } forms[] = {{"ARC.EXE", "xo ", ""},       {"ARCE.COM", "", " /r"},        {"ARC-E.COM", "", " /r"},
                 {"PKXARC.COM", "-r ", ""},    {"PKXARC.EXE", "-r ", ""},      {"PKUNPAK.EXE", "-r ", ""}};
    const char *archives[] = {"Arc.uncompressed.arc", "Arc.squeezed.arc", "Arc.crunched.arc", "Arc.squashed.arc"};
    for (const auto &f : forms)
        for (const char *a : archives) {
            std::string out = scratch("arc");
            std::string archive = testenv::corpus_path(std::string("archives/arc/") + a);
            ProgramRun x = run_program(f.program, std::string(f.before) + archive + f.after, out);
            EXPECT_EQ(x.exit_code, 0u) << f.program << " " << a << "\n" << x.output;
            const char *ref = "archives/arc-arj-reference/";
            EXPECT_EQ(read_file(out + "\\TEST.EXE"), read_file(testenv::corpus_path(std::string(ref) + "test.exe")))
                << f.program << " " << a;
            EXPECT_EQ(read_file(out + "\\TEST.JPG"), read_file(testenv::corpus_path(std::string(ref) + "test.jpg")))
                << f.program << " " << a;
            EXPECT_EQ(files_in(out).size(), 3u) << f.program << " " << a << "\n" << x.output;
        }
    std::string out = scratch("arc-debian");
    ProgramRun x = run_program("ARC.EXE", "x " + fixture("arc\\plain.arc"), out);
    EXPECT_EQ(x.exit_code, 0u) << x.output;
    for (const char *name : {"text.txt", "rand.bin", "zeros.bin", "small.txt", "empty.txt"})
        EXPECT_EQ(read_file(out + "\\" + name), read_file(fixture(std::string("src\\") + name))) << name;
    ProgramRun t = run_program("ARC.EXE", "t " + fixture("arc\\plain.arc"));
    EXPECT_EQ(t.exit_code, 0u) << t.output;
}

// Garbled ARJ entries: tested and extracted with the password, reported as not processed
// without one (exit code 1) and as damaged with a wrong one (3), nothing written then.
TEST(ArchiverStandIns, GarbledArjNeedsItsPassword)
{
    std::string archive = fixture("arj\\garbled.arj");
    ProgramRun t = run_program("ARJ.EXE", "t -i -gsecret " + archive);
    EXPECT_EQ(t.exit_code, 0u) << t.output;
    std::string out = scratch("garbled");
    ProgramRun x = run_program("ARJ.EXE", "e -i -jyco -gsecret " + archive + " " + out + "\\");
    EXPECT_EQ(x.exit_code, 0u) << x.output;
    for (const char *name : {"text.txt", "rand.bin", "zeros.bin", "small.txt", "empty.txt"})
        EXPECT_EQ(read_file(out + "\\" + name), read_file(fixture(std::string("src\\") + name))) << name;
    EXPECT_EQ(run_program("ARJ.EXE", "t -i " + archive).exit_code, 1u);
    std::string wrong = scratch("garbled-wrong");
    ProgramRun w = run_program("ARJ.EXE", "e -i -jyco -gother " + archive + " " + wrong + "\\");
    EXPECT_EQ(w.exit_code, 3u) << w.output;
    EXPECT_EQ(files_in(wrong).size(), 1u) << "only the empty file, which has no data to garble\n" << w.output;
}
