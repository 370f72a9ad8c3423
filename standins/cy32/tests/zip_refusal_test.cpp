// Archives the zip writer refuses rather than rewrite wrongly: a split set, a zip with bytes in
// front (a self-extractor's stub) and a zip64 archive. Each action is refused with
// CY_UNSUPPORTED and one error box, and leaves every file of the archive byte for byte as it
// was, with no temporary beside it. Fixtures: split.zip (zip -s 64k), sfx.exe (a stub joined
// with cat), zip64.zip (zip -fz of more than 4 GB of zeros) of make_fixtures.py.
// A run whose archive would hold more than 65,535 entries is refused before any file is read,
// on the entries it would write (a replaced entry counts once): full.zip holds 65,535.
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

void write_bytes(const std::string &path, const std::string &bytes)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
    DWORD wrote = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr);
    CloseHandle(h);
}

// The entry count of the end record (the archive's last 22 bytes: no comment here).
unsigned end_record_count(const std::string &archive)
{
    std::string bytes = cyt::read_file(archive);
    if (bytes.size() < 22)
        return 0;
    const unsigned char *end = reinterpret_cast<const unsigned char *>(bytes.data() + bytes.size() - 22);
    return end[10] | (end[11] << 8);
}

TEST(Cy32ZipRefusal, EntryLimitIsCheckedBeforeAnyFileIsCompressed)
{
    std::string folder = cyt::scratch("refusal/full");
    std::string archive = folder + "\\full.zip";
    ASSERT_TRUE(CopyFileA(cyt::fixture("zip/full.zip").c_str(), archive.c_str(), FALSE));
    std::string sources = cyt::scratch("refusal-src/full");
    // Big enough that compressing it reports progress: a late check would show it.
    std::string data(300 * 1024, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>('a' + (i * 7 + i / 13) % 26);
    std::string extra = sources + "\\nuevo.txt";
    write_bytes(extra, data);
    auto before = folder_contents(folder);
    {
        SCOPED_TRACE("a 65,536th entry");
        auto names = name_node(extra);
        cyh::Recorder rec;
        ZipRequest request = {};
        request.archive = archive.c_str();
        request.action = CY_ZIP_ADD;
        request.method = -1;
        request.names = reinterpret_cast<const CyNameNode *>(names.get());
        EXPECT_EQ(cyt::dll().zip(&request), CY_UNSUPPORTED) << cyt::join(rec.calls);
        ASSERT_EQ(rec.errors.size(), 1u) << cyt::join(rec.calls);
        EXPECT_NE(rec.errors[0].second.find("65536"), std::string::npos) << rec.errors[0].second;
        for (const std::string &call : rec.calls) {
            EXPECT_EQ(call.find("zip.progress"), std::string::npos) << "compressing began: " << call;
            EXPECT_EQ(call.find("adiendo"), std::string::npos) << "a file was added first: " << call;
        }
        EXPECT_TRUE(folder_contents(folder) == before) << "the archive or its folder changed";
    }
    {
        SCOPED_TRACE("a newer file in place of an entry: still 65,535");
        std::string replacement = sources + "\\e00007.txt";
        write_bytes(replacement, "newer\n");
        auto names = name_node(replacement);
        cyh::Recorder rec;
        ZipRequest request = {};
        request.archive = archive.c_str();
        request.action = CY_ZIP_UPDATE;
        request.method = -1;
        request.names = reinterpret_cast<const CyNameNode *>(names.get());
        EXPECT_EQ(cyt::dll().zip(&request), CY_OK) << cyt::join(rec.calls);
        EXPECT_TRUE(rec.errors.empty()) << cyt::join(rec.calls);
        EXPECT_EQ(end_record_count(archive), 65535u);
        EXPECT_FALSE(folder_contents(folder) == before) << "the entry was not replaced";
    }
}

}  // namespace
