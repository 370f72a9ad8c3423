// coffer32's road to the external archivers with the working stand-ins: the program's extract
// and test of an open .lzh and .arj build their lines and response files, run them through a
// batch file and the real cy.com, and the stand-ins do the work: the files come out
// byte-identical to what Debian's tools packed, the test passes without a message, and a damaged
// archive's test is reported with the program's exit-code message.
#include <gtest/gtest.h>

#include <windows.h>

#include "archiver_test_support.h"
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
    dostest::DosWorld w;
};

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
