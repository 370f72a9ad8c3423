// Install's change tracking through the cyun95 stand-in, both builds (decorated and plain
// names): 1202's availability, 494 while another instance tracks, 549 on a failed save (No
// stops, Yes installs untracked), and the post-setup step only once the setup program ended.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "../../../core/tests/core_test_util.h"
#include "archiver/core/app/startup.h"
#include "setup/setup.h"

namespace {

// Builds a path beside the test executable: the cut at the last backslash plus one keeps the
// separator, so C:\out\tests.exe and cyun95.dll give C:\out\cyun95.dll.
std::string bin_file(const char *name)
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string p = path;
    return p.substr(0, p.find_last_of('\\') + 1) + name;
}

class TrackingTest : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override
    {
        coffertest::reset_program_state();
        char temp[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        // For the plain build this is a folder named tracking-cyun95_plain.dll under the temp
        // folder, so the two builds don't share a log or a library copy.
        m_dir = std::string(temp) + "tracking-" + GetParam() + "\\";
        CreateDirectoryA(m_dir.c_str(), nullptr);
        m_log = m_dir + "cyun95.log";
        DeleteFileA(m_log.c_str());
        SetEnvironmentVariableA("CYUN95_LOG", m_log.c_str());
        SetEnvironmentVariableA("CYUN95_ANSWERS", nullptr);
        const std::string dll = m_dir + "cyun95.dll";
        // Either build is copied under the one name cyun95.dll, and FALSE lets the copy replace
        // one left by an earlier run.
        ASSERT_TRUE(CopyFileA(bin_file(GetParam()).c_str(), dll.c_str(), FALSE));
        m_module = LoadLibraryA(dll.c_str());
        ASSERT_NE(m_module, nullptr);
        ASSERT_TRUE(bind_setup_support(m_module, &g_setup_support)) << "every entry bound";
        ASSERT_NE(g_setup_support.deinstal_about, nullptr);
    }
    void TearDown() override
    {
        // The entry table is emptied before the library is unloaded, so no pointer into it
        // outlives the module. The unload must also come before the deletions, since Windows won't
        // delete a loaded DLL and RemoveDirectoryA needs an empty folder.
        g_setup_support = setup_support();
        if (m_module)
            FreeLibrary(m_module);
        SetEnvironmentVariableA("CYUN95_LOG", nullptr);
        SetEnvironmentVariableA("CYUN95_ANSWERS", nullptr);
        DeleteFileA(m_log.c_str());
        DeleteFileA((m_dir + "cyun95.dll").c_str());
        RemoveDirectoryA(m_dir.c_str());
    }
    // Reading also deletes the log, so each call returns just what was logged since the previous
    // one.
    std::string calls()
    {
        std::string text = coffertest::read_file(m_log);
        DeleteFileA(m_log.c_str());
        return text;
    }
    std::string m_dir, m_log;
    HMODULE m_module = nullptr;
};

}  // namespace

TEST_P(TrackingTest, AvailabilityAndTheSaveBeforeSetup)
{
    // Each expected log covers tracking_available and tracking_before_setup together, because
    // calls() is read once, at the end of the row.
    struct Case {
        const char *name;
        const char *answers;
        int prompt_answer;
        bool go_on, tracking;
        const char *box;   // the message shown, null: none
        const char *log;
    } cases[] = {
        {"tracked", "", 0, true, true, nullptr,
         "is_version_ok\r\nis_version_ok\r\nalready_running\r\npre_setup_save C:\\inst\\SETUP.EXE\r\n"},
        {"another instance tracks", "already_running=1", 0, false, false, "Otra copia de Coffer",
         "is_version_ok\r\nis_version_ok\r\nalready_running\r\n"},
        {"save fails, stop", "pre_setup_save=0", IDNO, false, false, "No se pudo guardar la informaci\xf3n de configuraci\xf3n",
         "is_version_ok\r\nis_version_ok\r\nalready_running\r\npre_setup_save C:\\inst\\SETUP.EXE\r\n"},
        {"save fails, go on", "pre_setup_save=0", IDYES, true, false, "No se pudo guardar la informaci\xf3n de configuraci\xf3n",
         "is_version_ok\r\nis_version_ok\r\nalready_running\r\npre_setup_save C:\\inst\\SETUP.EXE\r\n"},
        {"cannot track", "is_version_ok=0", 0, true, false, nullptr, "is_version_ok\r\nis_version_ok\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetEnvironmentVariableA("CYUN95_ANSWERS", c.answers);
        coffertest::PromptRecorder prompts;
        if (c.prompt_answer)
            prompts.answer_next(c.prompt_answer);
        EXPECT_EQ(tracking_available(), std::string(c.answers) != "is_version_ok=0") << "1202 shown and ticked";
        // Starts as true so that the rows expecting false prove the function cleared it.
        bool tracking = true;
        EXPECT_EQ(tracking_before_setup(nullptr, "C:\\inst\\SETUP.EXE", &tracking), c.go_on);
        EXPECT_EQ(tracking, c.tracking);
        if (c.box) {
            ASSERT_EQ(prompts.boxes().size(), 1u);
            // A find result of 0 means the box text starts with the expected words; more may
            // follow them.
            EXPECT_EQ(prompts.boxes()[0].text.find(c.box), 0u) << prompts.boxes()[0].text;
        } else {
            EXPECT_TRUE(prompts.boxes().empty());
        }
        EXPECT_EQ(calls(), c.log);
    }
}

// The post-setup step waits for the setup program: not while it runs, once after it ended.
TEST_P(TrackingTest, PostSetupStepOnceTheSetupProgramHasEnded)
{
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    // Created suspended, the copy of this test program never runs its tests, yet counts as a
    // running process until it is terminated.
    ASSERT_TRUE(CreateProcessA(self, nullptr, nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr, &si, &pi));
    EXPECT_FALSE(tracking_after_setup(nullptr, pi.hProcess, false));
    EXPECT_EQ(calls(), "");
    TerminateProcess(pi.hProcess, 0);
    // TerminateProcess only starts the ending, so the wait makes sure the process is over before
    // the second call asks about it.
    WaitForSingleObject(pi.hProcess, 10000);
    EXPECT_TRUE(tracking_after_setup(nullptr, pi.hProcess, true));
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    EXPECT_EQ(calls(), "post_setup_uninstall 1\r\npost_setup_cleanup\r\n");
}

// The suffix goes by position in Values, so the decorated build must stay first; a third entry
// would repeat the name Plain, and test names must be unique.
INSTANTIATE_TEST_SUITE_P(Builds, TrackingTest, ::testing::Values("cyun95.dll", "cyun95_plain.dll"),
                         [](const auto &info) { return std::string(info.index == 0 ? "Decorated" : "Plain"); });
