// Shared by the session database tests: every test runs in a fresh folder of its own that is the
// current folder (the engine writes its status log "PLSTATUS.QDS" there), and leaves the engine
// stopped and the fault plan disarmed behind it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace krtest {

class FolderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Full path of a file in the test's folder.
    std::string Path(const std::string& name) const { return m_folder + "\\" + name; }
    const std::string& Folder() const { return m_folder; }

private:
    std::string m_folder;
    std::string m_previous;
};

std::vector<uint8_t> ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
bool FileExists(const std::string& path);
void CopyFile(const std::string& from, const std::string& to);
// Lines of the status log in the current folder ("" when there is none).
std::string StatusLogText();

// Handles held by files without the permanent bit (the engine's configuration report).
int NonPermanentHandles();

uint32_t Le32(const std::vector<uint8_t>& b, size_t off);
uint16_t Le16(const std::vector<uint8_t>& b, size_t off);

// A fixed clock for the engine (status log and close times): the tests never read the real time.
time_t FixedClock();

}  // namespace krtest
