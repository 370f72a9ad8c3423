// Archives the zip writer refuses rather than rewrite wrongly: a split set, a zip with bytes in
// front (a self-extractor's stub) and a zip64 archive. Each action is refused with
// CY_UNSUPPORTED and one error box, and leaves every file of the archive byte for byte as it
// was, with no temporary beside it. Fixtures: split.zip (zip -s 64k), sfx.exe (a stub joined
// with cat), zip64.zip (zip -fz of more than 4 GB of zeros) of make_fixtures.py.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>

#include "test_support.h"

namespace {

// A one-name CyNameNode list (the node's text runs on past its declared size).
std::unique_ptr<char[]> name_node(const std::string &name)
{
    std::unique_ptr<char[]> block(new char[sizeof(CyNameNode) + name.size()]());
    auto *node = reinterpret_cast<CyNameNode *>(block.get());
    node->next = nullptr;
    std::memcpy(node->text, name.c_str(), name.size() + 1);
    return block;
}

std::map<std::string, std::string> folder_contents(const std::string &folder)
{
    std::map<std::string, std::string> files;
    for (const auto &item : cyt::scan_tree(folder))
        if (!item.second.folder)
            files[item.first] = cyt::read_file(folder + "\\" + item.first);
    return files;
}

TEST(Cy32ZipRefusal, SplitPrefixedAndZip64ArchivesAreLeftAsTheyWere)
{
    struct Case {
        const char *what;
        const char *archive;               // under the fixture folder
        const char *parts;                 // pattern of the other parts, copied beside it
    } cases[] = {
        {"split set", "zip/split.zip", "split.z??"},
        {"bytes in front", "zip/sfx.exe", nullptr},
        {"zip64", "zip/zip64.zip", nullptr},
    };
    const int actions[] = {CY_ZIP_ADD, CY_ZIP_UPDATE, CY_ZIP_FRESHEN, CY_ZIP_DELETE};
    for (const Case &c : cases) {
        for (int action : actions) {
            SCOPED_TRACE(std::string(c.what) + ", action " + std::to_string(action));
            std::string folder = cyt::scratch(std::string("refusal/") + c.what + std::to_string(action));
            std::string source = cyt::fixture(c.archive);
            std::string leaf = source.substr(source.find_last_of('\\') + 1);
            std::string archive = folder + "\\" + leaf;
            ASSERT_TRUE(CopyFileA(source.c_str(), archive.c_str(), FALSE));
            std::string fixture_dir = source.substr(0, source.find_last_of('\\'));
            WIN32_FIND_DATAA fd;
            HANDLE parts = c.parts ? FindFirstFileA((fixture_dir + "\\" + c.parts).c_str(), &fd) : INVALID_HANDLE_VALUE;
            if (c.parts) {
                ASSERT_NE(parts, INVALID_HANDLE_VALUE) << c.parts;
            }
            if (parts != INVALID_HANDLE_VALUE) {
                do {
                    std::string part = fd.cFileName;
                    ASSERT_TRUE(CopyFileA((fixture_dir + "\\" + part).c_str(), (folder + "\\" + part).c_str(), FALSE));
                } while (FindNextFileA(parts, &fd));
                FindClose(parts);
            }
            std::string added = cyt::scratch(std::string("refusal-src/") + c.what + std::to_string(action)) + "\\nuevo.txt";
            HANDLE h = CreateFileA(added.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            ASSERT_NE(h, INVALID_HANDLE_VALUE);
            DWORD wrote = 0;
            WriteFile(h, "nuevo\n", 6, &wrote, nullptr);
            CloseHandle(h);
            auto before = folder_contents(folder);

            auto names = name_node(action == CY_ZIP_DELETE ? std::string("*") : added);
            cyh::Recorder rec;
            ZipRequest request = {};
            request.archive = archive.c_str();
            request.action = action;
            request.method = -1;
            request.names = reinterpret_cast<const CyNameNode *>(names.get());
            EXPECT_EQ(cyt::dll().zip(&request), CY_UNSUPPORTED) << cyt::join(rec.status);
            EXPECT_EQ(request.result, CY_UNSUPPORTED);
            EXPECT_EQ(rec.errors.size(), 1u);
            EXPECT_TRUE(folder_contents(folder) == before) << "the archive or its folder changed";
        }
    }
}

}  // namespace
