/*
 * Gives a test an empty folder under the temp path as its current folder, with the engine on a
 * fixed clock, and undoes both afterwards. Tests can therefore use bare file names, which resolve
 * to that folder. The other functions read and write whole files and take little-endian numbers
 * from their bytes, so that tests can compare what the engine left on disk.
 */
#include "kr_test_support.h"

#include <direct.h>
#include <windows.h>

#include <cstdio>

#include "engine/kr_engine.h"
#include "engine/kr_os.h"
#include "testing/files.h"

namespace krtest {

time_t FixedClock() { return 946684800; }   // 2000-01-01 00:00:00 UTC

void FolderTest::SetUp()
{
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
        if (c == '/' || c == '\\' || c == ':')
            c = '_';
    std::string root = std::string(temp) + "keyreg-tests";
    CreateDirectoryA(root.c_str(), nullptr);
    m_folder = root + "\\" + name;
    // A failed test leaves its folder behind, and creating it again below would then fail.
    testenv::remove_tree(m_folder);
    ASSERT_TRUE(CreateDirectoryA(m_folder.c_str(), nullptr)) << m_folder;
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(sizeof cwd, cwd);
    m_previous = cwd;
    ASSERT_TRUE(SetCurrentDirectoryA(m_folder.c_str()));
    kr::SetEngineClock(FixedClock);
}

void FolderTest::TearDown()
{
    kr::os::DisarmFaults();
    // Ends once no engine is running, whether or not the test stopped it itself.
    while (kr::StopEngine() != kr::kErrNoInstance) {
    }
    kr::SetEngineClock(nullptr);
    // Windows does not remove a folder that is a process's current one, so this comes before the
    // removal.
    SetCurrentDirectoryA(m_previous.c_str());
    if (!HasFailure())
        testenv::remove_tree(m_folder);
}

int NonPermanentHandles()
{
    unsigned char report[1024];
    EXPECT_EQ(kr::ConfigurationReport(report), 0);
    return report[52];
}

// A file that cannot be opened gives an empty vector, just as an empty file does.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::vector<uint8_t> out;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return out;
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        out.insert(out.end(), buf, buf + n);
    fclose(f);
    return out;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

bool FileExists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void CopyFile(const std::string& from, const std::string& to)
{
    // Through the runtime (which shares read and write), so that files the engine holds open can
    // be copied: a copy taken between two operations is what a crash at that point leaves.
    auto bytes = ReadFile(from);
    ASSERT_TRUE(FileExists(from)) << from;
    WriteFile(to, bytes);
}

std::string StatusLogText()
{
    // Written in text mode: line ends are CR LF on disk.
    auto bytes = ReadFile("PLSTATUS.QDS");
    std::string text;
    for (uint8_t b : bytes)
        if (b != '\r')
            text += static_cast<char>(b);
    return text;
}

// The low byte comes first: 78 56 34 12 gives 0x12345678. An offset past the end makes at() throw.
uint32_t Le32(const std::vector<uint8_t>& b, size_t off)
{
    return static_cast<uint32_t>(b.at(off)) | (static_cast<uint32_t>(b.at(off + 1)) << 8) |
           (static_cast<uint32_t>(b.at(off + 2)) << 16) | (static_cast<uint32_t>(b.at(off + 3)) << 24);
}

uint16_t Le16(const std::vector<uint8_t>& b, size_t off)
{
    return static_cast<uint16_t>(b.at(off) | (b.at(off + 1) << 8));
}

}  // namespace krtest
