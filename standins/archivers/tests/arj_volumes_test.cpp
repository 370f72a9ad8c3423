// ARJ.EXE on a multivolume set made by Debian's arj (VOL.ARJ, VOL.A01, VOL.A02; one stored and
// one packed file split over volumes): extract and test read the whole set and join the split
// files byte-identical; with a volume missing, the files it would complete are reported and
// never written, the others still are.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "archiver_test_support.h"

using namespace arctest;

namespace {

// The set copied into a scratch folder; the first volume's path.
std::string copy_set(const std::string &name)
{
    std::string dir = scratch(name);
    for (const char *volume : {"VOL.ARJ", "VOL.A01", "VOL.A02"})
        EXPECT_TRUE(CopyFileA(fixture(std::string("arj\\vol\\") + volume).c_str(), (dir + "\\" + volume).c_str(), FALSE))
            << volume;
    return dir + "\\VOL.ARJ";
}

}  // namespace

TEST(ArjVolumes, SetExtractsWholeAndTestsClean)
{
    std::string archive = copy_set("vol");
    std::string out = scratch("vol-out");
    // as coffer32 passes it: folders, overwrite, "-v"
    ProgramRun x = run_program("ARJ.EXE", "x -i -jyco -v " + archive + " " + out + "\\");
    EXPECT_EQ(x.exit_code, 0u) << x.output;
    EXPECT_EQ(diff_trees(fixture("src"), out), "") << x.output;
    ProgramRun t = run_program("ARJ.EXE", "t -i " + archive);
    EXPECT_EQ(t.exit_code, 0u) << t.output;
    EXPECT_NE(t.output.find("text.txt"), std::string::npos) << t.output;
}

TEST(ArjVolumes, MissingVolumeIsReportedAndItsFilesNotWritten)
{
    std::string archive = copy_set("volm");
    DeleteFileA((archive.substr(0, archive.size() - 4) + ".A02").c_str());
    std::string out = scratch("volm-out");
    ProgramRun x = run_program("ARJ.EXE", "x -i -jyco -v " + archive + " " + out + "\\");
    EXPECT_EQ(x.exit_code, 3u) << x.output;
    EXPECT_NE(x.output.find("VOL.A02 is missing"), std::string::npos) << x.output;
    EXPECT_NE(x.output.find("text.txt: CRC error"), std::string::npos) << x.output;
    EXPECT_EQ(files_in(out), (std::vector<std::string>{"empty.txt", "rand.bin", "small.txt", "sub"})) << x.output;
    EXPECT_EQ(read_file(out + "\\rand.bin"), read_file(fixture("src\\rand.bin"))) << "joined from two volumes";
}
