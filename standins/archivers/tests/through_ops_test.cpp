// coffer32's road to the external archivers with the working stand-ins: the program's extract,
// test, add and delete on an open .lzh and .arj build their lines and response files, run them
// through a batch file and the real cy.com, and the stand-ins do the work: the files come out
// byte-identical to what Debian's tools packed, the test passes without a message, a damaged
// archive's test is reported with the program's exit-code message, and what the stand-ins wrote
// is tested clean and extracted byte-identical by Debian's lhasa and arj.
#include <gtest/gtest.h>

#include <windows.h>

#include "archiver_test_support.h"
#include "add_test_support.h"
#include "dos_test_support.h"

namespace {

// The program state with the working LHA.EXE and ARJ.EXE where fakearc stood.
struct RealArchivers {
    explicit RealArchivers(const std::string &name) : w(name)
    {
        // as the program decides at start-up: ARJ's version line must agree with it
        g_coffer.win_nt = (GetVersion() & 0x80000000) == 0;
        for (const char *program : {"LHA.EXE", "ARJ.EXE"})
            CopyFileA((testenv::bin_dir() + "\\" + program).c_str(), (w.bin + program).c_str(), FALSE);
    }
    void open(const std::string &fixture, const std::string &as)
    {
        std::string path = w.dir + "\\" + as;
        CopyFileA(arctest::fixture(fixture).c_str(), path.c_str(), FALSE);
        ASSERT_TRUE(open_archive_file(path.c_str(), false)) << path;
    }
    // The fixture copied under its own name and opened; the copy's path.
    std::string open_copy(const std::string &fixture)
    {
        std::string as = arctest::file_name(fixture);
        open(fixture, as);
        return w.dir + "\\" + as;
    }
    dostest::DosWorld w;
};

// Debian's tool tests the archive clean (exit status 0) and extracts it into a scratch folder of
// the name given; the folder.
std::string natively_tested_and_extracted(const std::string &check, const std::string &extract,
                                          const std::string &archive, const std::string &scratch)
{
    std::string unix_archive = addtest::unix_path(archive);
    std::string tested = addtest::run_tool("sh", {"-c", check + " \"$0\"; echo status=$?", unix_archive});
    EXPECT_NE(tested.find("status=0"), std::string::npos) << archive << "\n" << tested;
    std::string out = arctest::scratch(scratch);
    addtest::run_tool("sh", {"-c", "cd \"$0\" && " + extract + " \"$1\"", addtest::unix_path(out), unix_archive});
    return out;
}

}  // namespace

TEST(ArchiversThroughCoffer, ExtractAndTestLzhAndArj)
{
    for (const char *archive : {"lzh\\level2.lzh", "lzh\\level0.lzh", "arj\\m1.arj", "arj\\m4.arj"}) {
        RealArchivers r(std::string("x") + archive[0] + archive[strlen(archive) - 5]);
        opstest::PromptRecorder boxes;
        r.open(archive, arctest::file_name(archive));
        ASSERT_EQ(g_list.entry_count(), 6) << archive;
        std::string target = r.w.dir + "\\out";
        CreateDirectoryA(target.c_str(), nullptr);
        EXPECT_EQ(external_extract_with_retry({}, target.c_str(), true, true), 0) << archive << boxes.all();
        EXPECT_EQ(arctest::diff_trees(arctest::fixture("src"), target), "") << archive << "\n"
                                                                             << opstest::output_log_text();
        test_archive_command(r.w.world.main());
        EXPECT_EQ(boxes.boxes().size(), 0u) << archive << boxes.all();
        r.w.expect_nothing_left(archive);
    }
}

// The selected entries only, without folders, into the target itself.
TEST(ArchiversThroughCoffer, SelectedEntriesWithoutFolders)
{
    for (const char *archive : {"lzh\\level1.lzh", "arj\\m2.arj"}) {
        RealArchivers r(std::string("s") + archive[0]);
        opstest::PromptRecorder boxes;
        r.open(archive, arctest::file_name(archive));
        std::string target = r.w.dir + "\\out";
        CreateDirectoryA(target.c_str(), nullptr);
        std::vector<std::string> names;
        for (int i = 0; i < g_list.entry_count(); i++) {
            std::string n = g_list.entry_at(i)->path;
            if (n.find("inner") != std::string::npos || n.find("small") != std::string::npos)
                names.push_back(n);
        }
        ASSERT_EQ(names.size(), 2u) << archive;
        EXPECT_EQ(external_extract_with_retry(names, target.c_str(), false, true), 0) << archive << boxes.all();
        EXPECT_EQ(arctest::files_in(target), (std::vector<std::string>{"inner.txt", "small.txt"}))
            << archive << "\n" << opstest::output_log_text();
        EXPECT_EQ(arctest::read_file(target + "\\inner.txt"), arctest::read_file(arctest::fixture("src\\sub\\inner.txt")));
    }
}

// A damaged archive's test: the exit code's message (LHA 1, ARJ 3) and the output log.
TEST(ArchiversThroughCoffer, DamagedArchiveTestIsReported)
{
    const struct {
        const char *archive, *message;
    } cases[] = {{"lzh\\damaged.lzh", "Error 1:"}, {"arj\\damaged.arj", "Error 3:"}};
    for (const auto &c : cases) {
        RealArchivers r(std::string("d") + c.archive[0]);
        opstest::PromptRecorder boxes;
        r.open(c.archive, arctest::file_name(c.archive));
        test_archive_command(r.w.world.main());
        EXPECT_NE(boxes.all().find(c.message), std::string::npos) << c.archive << boxes.all();
        EXPECT_NE(opstest::output_log_text().find("text.txt: CRC error"), std::string::npos)
            << opstest::output_log_text();
    }
}

// Add (a file, then a folder with its subfolders) and delete through the program's add and delete
// roads; Debian's lhasa and arj then test the archive clean and extract exactly the expected
// files.
TEST(ArchiversThroughCoffer, AddAndDeleteCheckedByDebianTools)
{
    const struct {
        const char *archive, *check, *extract;
    } cases[] = {{"lzh\\level1.lzh", "lhasa t", "lhasa xq"}, {"arj\\m1.arj", "arj t", "arj x -y"}};
    for (const auto &c : cases) {
        RealArchivers r(std::string("w") + c.archive[0]);
        opstest::PromptRecorder boxes;
        const std::string archive = r.open_copy(c.archive), name = arctest::file_name(archive);
        std::string added = r.w.dir + "\\new";
        CreateDirectoryA(added.c_str(), nullptr);
        CreateDirectoryA((added + "\\deep").c_str(), nullptr);
        arctest::write_file(added + "\\added.txt", std::string(5000, 'a') + "added\r\n");
        arctest::write_file(added + "\\deep\\leaf.txt", "leaf\r\n");

        g_options.add_action = 0;
        g_options.add_recurse = 0;
        g_options.add_save_path = 0;
        add_names_to_archive(r.w.world.main(), {added + "\\added.txt"});
        g_options.add_recurse = 1;
        add_names_to_archive(r.w.world.main(), {added + "\\deep"});
        EXPECT_EQ(external_delete_with_retry({"text.txt", "rand.bin"}), 0) << name << boxes.all();
        EXPECT_EQ(boxes.boxes().size(), 0u) << name << boxes.all() << opstest::output_log_text();

        std::string out = natively_tested_and_extracted(c.check, c.extract, archive, std::string("native-") + c.archive[0]);
        // the folder added with its subfolders keeps its own name below the base folder
        std::vector<std::string> expected = {"added.txt", "deep", "empty.txt", "small.txt", "sub", "zeros.bin"};
        EXPECT_EQ(arctest::files_in(out), expected) << name;
        EXPECT_EQ(arctest::read_file(out + "\\added.txt"), std::string(5000, 'a') + "added\r\n") << name;
        EXPECT_EQ(arctest::read_file(out + "\\deep\\leaf.txt"), "leaf\r\n") << name;
        EXPECT_EQ(arctest::read_file(out + "\\zeros.bin"), arctest::read_file(arctest::fixture("src\\zeros.bin")));
        EXPECT_EQ(arctest::read_file(out + "\\sub\\inner.txt"), arctest::read_file(arctest::fixture("src\\sub\\inner.txt")));
    }
}

// Freshen, update and move through the program's add road: freshen replaces only an entry older
// than its file and adds nothing new; update adds what is missing and keeps an entry newer than its
// file; move adds and then removes the file. A file that does not shrink is stored (-lh0-, ARJ
// method 0). Debian's tools then test the archive clean and give back exactly the expected bytes.
TEST(ArchiversThroughCoffer, FreshenUpdateAndMoveCheckedByDebianTools)
{
    const struct {
        const char *archive, *check, *extract, *verbose;
    } cases[] = {{"lzh\\level1.lzh", "lhasa t", "lhasa xq", "lhasa v"}, {"arj\\m1.arj", "arj t", "arj x -y", "arj v"}};
    std::string random_bytes(20000, '\0');
    uint32_t seed = 44;
    for (char &b : random_bytes) {
        seed = seed * 1103515245u + 12345u;
        b = char(seed >> 23);
    }
    for (const auto &c : cases) {
        RealArchivers r(std::string("u") + c.archive[0]);
        opstest::PromptRecorder boxes;
        const std::string archive = r.open_copy(c.archive), name = arctest::file_name(archive);
        std::string src = r.w.dir + "\\new";
        CreateDirectoryA(src.c_str(), nullptr);
        arctest::write_file(src + "\\text.txt", "newer text\r\n");
        arctest::write_file(src + "\\small.txt", "older than the entry\r\n");
        arctest::write_file(src + "\\fresh.bin", random_bytes);
        arctest::write_file(src + "\\moved.txt", "moved in\r\n");
        /* small.txt from 1990: older than the archive's entry */
        HANDLE h = CreateFileA((src + "\\small.txt").c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        SYSTEMTIME old_time = {1990, 6, 0, 15, 12, 0, 0, 0};
        FILETIME old_file_time;
        SystemTimeToFileTime(&old_time, &old_file_time);
        SetFileTime(h, nullptr, nullptr, &old_file_time);
        CloseHandle(h);

        g_options.add_recurse = 0;
        g_options.add_save_path = 0;
        const std::vector<std::string> three = {src + "\\text.txt", src + "\\small.txt", src + "\\fresh.bin"};
        g_options.add_action = 1;   // freshen
        add_names_to_archive(r.w.world.main(), three);
        g_options.add_action = 3;   // update
        add_names_to_archive(r.w.world.main(), three);
        g_options.add_action = 2;   // move
        add_names_to_archive(r.w.world.main(), {src + "\\moved.txt"});
        g_options.add_action = 0;
        EXPECT_EQ(boxes.boxes().size(), 0u) << name << boxes.all() << opstest::output_log_text();
        EXPECT_EQ(GetFileAttributesA((src + "\\moved.txt").c_str()), INVALID_FILE_ATTRIBUTES) << name << ": not moved";
        EXPECT_NE(GetFileAttributesA((src + "\\fresh.bin").c_str()), INVALID_FILE_ATTRIBUTES) << name;

        std::string out = natively_tested_and_extracted(c.check, c.extract, archive, std::string("fresh-") + c.archive[0]);
        std::vector<std::string> expected = {"empty.txt", "fresh.bin", "moved.txt", "rand.bin", "small.txt",
                                             "sub",       "text.txt",  "zeros.bin"};
        EXPECT_EQ(arctest::files_in(out), expected) << name;
        EXPECT_EQ(arctest::read_file(out + "\\text.txt"), "newer text\r\n") << name << ": freshen did not replace";
        EXPECT_EQ(arctest::read_file(out + "\\small.txt"), arctest::read_file(arctest::fixture("src\\small.txt")))
            << name << ": an older file replaced its entry";
        EXPECT_TRUE(arctest::read_file(out + "\\fresh.bin") == random_bytes) << name;
        EXPECT_EQ(arctest::read_file(out + "\\moved.txt"), "moved in\r\n") << name;

        /* the random file stored: -lh0-, or ARJ's packed size equal to the original (ratio 1.000) */
        std::string listing = addtest::run_tool("sh", {"-c", std::string(c.verbose) + " \"$0\"", addtest::unix_path(archive)});
        size_t at = listing.find("fresh.bin");
        ASSERT_NE(at, std::string::npos) << listing;
        size_t line_start = listing.rfind('\n', at) + 1;
        size_t line_end = listing.find('\n', at);
        std::string row = c.archive[0] == 'l' ? listing.substr(line_start, line_end - line_start)
                                              : listing.substr(line_end + 1, listing.find('\n', line_end + 1) - line_end - 1);
        EXPECT_NE(row.find(c.archive[0] == 'l' ? "-lh0-" : " 20000      20000 1.000"), std::string::npos)
            << name << ": the random file was not stored\n" << listing;
    }
}

// Make .EXE of an .lzh and an .arj: LHA "s" and ARJ "y -je" make "<archive>.exe" beside the
// archive; run, it extracts every file byte-identical into the folder it is given.
TEST(ArchiversThroughCoffer, MakeExeThenTheProgramExtracts)
{
    for (const char *archive : {"lzh\\level2.lzh", "arj\\m1.arj"}) {
        RealArchivers r(std::string("e") + archive[0]);
        opstest::PromptRecorder boxes;
        std::string name = arctest::file_name(archive);
        r.open(archive, name);
        make_exe_command(r.w.world.main());
        std::string base = name.substr(0, name.rfind('.'));
        EXPECT_EQ(boxes.count("Archivo auto-extra\xed" "ble " + base + ".exe creado"), 1) << name << boxes.all();
        std::string exe = r.w.dir + "\\" + base + ".exe";
        ASSERT_NE(GetFileAttributesA(exe.c_str()), INVALID_FILE_ATTRIBUTES) << exe << "\n" << opstest::output_log_text();
        std::string out = arctest::scratch(std::string("sfx-") + archive[0]);
        arctest::ProgramRun run = arctest::run_program(exe, out);
        EXPECT_EQ(run.exit_code, 0u) << name << "\n" << run.output;
        EXPECT_EQ(arctest::diff_trees(arctest::fixture("src"), out), "") << name << "\n" << run.output;
    }
}

// A multivolume .arj made by Debian's arj, opened from its first volume and extracted whole
// through the program's road ("-v" passed): every file of the set, the split ones joined; its
// test passes without a message.
TEST(ArchiversThroughCoffer, MultivolumeArjExtractsTheWholeSet)
{
    RealArchivers r("mv");
    opstest::PromptRecorder boxes;
    for (const char *volume : {"VOL.A01", "VOL.A02"})
        ASSERT_TRUE(CopyFileA(arctest::fixture(std::string("arj\\vol\\") + volume).c_str(),
                              (r.w.dir + "\\" + volume).c_str(), FALSE));
    r.open("arj\\vol\\VOL.ARJ", "VOL.ARJ");
    std::string target = r.w.dir + "\\out";
    CreateDirectoryA(target.c_str(), nullptr);
    EXPECT_EQ(external_extract_with_retry({}, target.c_str(), true, true), 0) << boxes.all();
    EXPECT_EQ(arctest::diff_trees(arctest::fixture("src"), target), "") << opstest::output_log_text();
    test_archive_command(r.w.world.main());
    EXPECT_EQ(boxes.boxes().size(), 0u) << boxes.all() << opstest::output_log_text();
    r.w.expect_nothing_left("multivolume");
}
