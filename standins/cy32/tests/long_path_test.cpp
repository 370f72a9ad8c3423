// Names that reach the platform's path limit. Target folder plus entry name make a path longer
// than the platform holds; the platform's 16-bit length would cut such a path back to a prefix
// of the target. Each case pads its target so that the cut-back path names a sibling of the
// target ("ppppp"): an entry that is not refused lands there. Fixtures: long/ of
// make_fixtures.py (one name component of long.txt characters, a file and a folder entry each).
#include <gtest/gtest.h>

#include <algorithm>

#include "test_support.h"

namespace {

const size_t kWrap = 65536;  // the platform's path length counts bytes in 16 bits

struct Result {
    int rc = -1;
    std::vector<std::string> status, violations;
};

Result extract(int type, const std::string &archive, const std::string &target)
{
    cyh::Recorder rec;
    cyh::NameArray none;
    UnzipRequest request = type == 0 ? cyh::extract_request(archive.c_str(), target.c_str(), none)
                                     : cyh::uncompress_request(type, archive.c_str(), target.c_str(), none);
    request.overwrite = 1;
    Result run;
    run.rc = type == 0 ? cyt::dll().unzip(&request) : cyt::dll().uncompress(&request);
    run.status = rec.status;
    run.violations = rec.violations;
    return run;
}

bool mentions(const std::vector<std::string> &lines, const std::string &text)
{
    return std::any_of(lines.begin(), lines.end(), [&](const std::string &s) { return s.find(text) != std::string::npos; });
}

TEST(Cy32LongPaths, EntriesBeyondThePathLimitAreRefusedNeverShortened)
{
    size_t name_len = std::stoul(cyt::read_lines(cyt::fixture("long/long.txt")).at(0));
    struct Case {
        const char *what;
        int type;  // 0: the unzip entry, else the uncompress type
        const char *archive;
        std::vector<std::string> kept;  // what lands in the target
    } cases[] = {
        {"zip file and folder", 0, "long/long.zip", {"corto.txt"}},
        {"gzip stored name", CY_TYPE_GZIP, "long/long.gz", {}},
        {"tar GNU long names", CY_TYPE_TAR, "long/long_gnu.tar", {"corto.txt"}},
        {"tar pax paths", CY_TYPE_TAR, "long/long_pax.tar", {"corto.txt"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string outer = cyt::scratch(std::string("longpath/") + c.what);
        // outer + '\' + pad + '\' + name is kWrap + 6 bytes past outer's end: cut back, "outer\ppppp".
        std::string target = outer + "\\" + std::string(kWrap + 4 - name_len, 'p');
        ASSERT_TRUE(CreateDirectoryA(target.c_str(), nullptr)) << GetLastError();
        Result run = extract(c.type, cyt::fixture(c.archive), target);
        EXPECT_EQ(run.rc, CY_WRITE_ERROR) << cyt::join(run.status);
        EXPECT_TRUE(run.violations.empty()) << cyt::join(run.violations);
        EXPECT_TRUE(mentions(run.status, "demasiado larga")) << cyt::join(run.status);
        std::vector<std::string> inside;
        for (const auto &item : cyt::scan_tree(target))
            inside.push_back(item.first);
        EXPECT_EQ(inside, c.kept);
        EXPECT_EQ(cyt::scan_tree(outer).size(), inside.size() + 1) << "something was written beside the target";
    }
}

TEST(Cy32LongPaths, ATargetBeyondThePathLimitIsRefusedBeforeAnythingIsMade)
{
    struct Case {
        const char *what;
        int type;
        const char *archive;
    } cases[] = {
        {"unzip", 0, "zip/deflated.zip"},
        {"uncompress", CY_TYPE_GZIP, "gz/readme.txt.gz"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string outer = cyt::scratch(std::string("longtarget/") + c.what);
        std::string target = outer + "\\" + std::string(kWrap + 5, 'p');  // cut back: "outer\ppppp"
        Result run = extract(c.type, cyt::fixture(c.archive), target);
        EXPECT_EQ(run.rc, CY_BAD_REQUEST) << cyt::join(run.status);
        EXPECT_TRUE(cyt::scan_tree(outer).empty()) << "something was made beside the target";
    }
}

}  // namespace
