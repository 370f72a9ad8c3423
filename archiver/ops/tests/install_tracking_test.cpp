// Install with the setup-support library (the cyun95 stand-in) as the program wires it: the
// tracking box, the save before setup.exe runs and the post-setup step after it ended. The
// stand-in and the setup fixture append to one log, so its lines show the order of the calls
// around the setup program's run.
#include <gtest/gtest.h>

#include <windows.h>

#include <sstream>
#include <string>
#include <vector>

#include "archiver/core/app/startup.h"
#include "archiver/core/settings/settings.h"
#include "archiver/ui/ui.h"
#include "ops_test_support.h"
#include "testing/screenshot.h"
#include "whole_archive.h"

using opstest::OpsWorld;
using opstest::PromptRecorder;

namespace {

std::string env_set(const char *name, const std::string &value)
{
    SetEnvironmentVariableA(name, value.empty() ? nullptr : value.c_str());
    return value;
}

// The log's calls of the library and the setup program's start and end, in order.
std::vector<std::string> events(const std::string &log)
{
    static const char *const kept[] = {"is_version_ok", "already_running", "pre_setup_save", "post_setup_uninstall",
                                       "post_setup_cleanup", "run", "exit"};
    std::vector<std::string> out;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::string word = line.substr(0, line.find(' '));
        for (const char *k : kept)
            if (word == k)
                out.push_back(line);
    }
    return out;
}

std::string joined(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &l : lines)
        text += l + "\n";
    return text;
}

class InstallTracking : public ::testing::Test {
protected:
    void SetUp() override
    {
        world = std::make_unique<OpsWorld>("install-tracking");
        dir = opstest::scratch_dir("install-tracking-run");
        log = env_set("CYUN95_LOG", dir + "\\calls.log");
        env_set("SETUP_FIXTURE_LOG", log);
        hold = env_set("SETUP_FIXTURE_HOLD", dir + "\\hold");
        env_set("CYUN95_ANSWERS", "");
        module = LoadLibraryA((testenv::bin_dir() + "\\cyun95.dll").c_str());
        ASSERT_NE(module, nullptr);
        ASSERT_TRUE(bind_setup_support(module, &g_setup_support));
        archive = dir + "\\setup.zip";
        ASSERT_TRUE(CopyFileA((testenv::fixture_dir("arcdrop") + "\\inst\\setup.zip").c_str(), archive.c_str(), FALSE));
        ASSERT_TRUE(open_archive_file(archive.c_str(), false));
        folder = std::string(g_coffer.temp_prefix) + "install";
    }
    void TearDown() override
    {
        DeleteFileA(hold.c_str());
        g_setup_support = setup_support();
        if (module)
            FreeLibrary(module);
        for (const char *name : {"CYUN95_LOG", "CYUN95_ANSWERS", "SETUP_FIXTURE_LOG", "SETUP_FIXTURE_HOLD"})
            env_set(name, "");
        testenv::remove_tree(folder);
        world.reset();
    }
    // Waits (bounded) until setup.exe has written its end.
    std::string log_after_setup_ended()
    {
        std::string text;
        for (int i = 0; i < 400 && (text = opstest::read_file(log)).find("exit 0") == std::string::npos; i++)
            Sleep(25);
        return text;
    }
    std::unique_ptr<OpsWorld> world;
    HMODULE module = nullptr;
    std::string dir, log, hold, archive, folder;
};

}  // namespace

// The box shown and ticked: is_version_ok for the dialog, then the instance check and the save
// with setup.exe's full name before it runs, and the post-setup step after it ended (497 asked
// while it ran); the first tracked install only shows the caution (1277). Unticked, or without
// a library that can track, nothing but the dialog's question.
TEST_F(InstallTracking, CallsInOrderAroundTheSetupProgram)
{
    const std::string setup = folder + "\\setup.exe";
    const std::vector<std::string> tracked = {"is_version_ok", "is_version_ok", "already_running",
                                              "pre_setup_save " + setup, "run", "exit 0",
                                              "post_setup_uninstall 0", "post_setup_cleanup"};
    struct Case {
        const char *name;
        const char *answers;
        bool untick;
        bool box_shown;
        bool caution;
        const char *still_running;   // the question while setup.exe runs
        std::vector<std::string> calls;
    } cases[] = {
        {"box unticked", "", true, true, false, "setup.exe sigue en marcha.  Debe cerrarse",
         {"is_version_ok", "run", "exit 0"}},
        {"tracked", "", false, true, true, "setup.exe sigue en marcha y debe cerrarse antes de desinstalar",
         tracked},
        {"tracked again", "", false, true, false, "setup.exe sigue en marcha y debe cerrarse", tracked},
        {"library cannot track", "is_version_ok=0", false, false, false,
         "setup.exe sigue en marcha.  Debe cerrarse", {"is_version_ok", "run", "exit 0"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        env_set("CYUN95_ANSWERS", c.answers);
        DeleteFileA(log.c_str());
        opstest::write_file(hold, "");
        PromptRecorder boxes;
        testenv::DialogDriver driver;
        driver.WaitDialog("Instalar").Check(
            [&](testenv::DialogDriver &d) {
                EXPECT_EQ(d.IsVisible(1202), c.box_shown);
                EXPECT_EQ(d.CheckState(1202) == BST_CHECKED, c.box_shown);
                if (c.box_shown && !c.untick)
                    testenv::save_screenshot(d.Dialog(), "coffer_ops_install_tracking");
            },
            "tracking box");
        if (c.untick)
            driver.SetCheck(1202, BST_UNCHECKED);
        driver.Click(IDOK);
        if (c.caution)
            driver.ExpectPrompt("Este aviso no se volver", IDOK);
        driver.ExpectPrompt(c.still_running, IDOK)
            .Check([&](testenv::DialogDriver &) { DeleteFileA(hold.c_str()); }, "setup ends");
        driver.Run([&] {
            g_ops.install(world->main());
            return 0;
        });
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        std::string text = log_after_setup_ended();
        EXPECT_EQ(joined(events(text)), joined(c.calls)) << text;
        EXPECT_EQ(GetFileAttributesA(folder.c_str()), INVALID_FILE_ATTRIBUTES) << "cleaned up";
    }
}

// The library's refusals stop before anything is extracted or run: another instance tracking
// (494), a failed save answered No (549). A failed save answered Yes installs untracked (681, no
// post-setup step). Cancel while a tracked setup runs keeps the folder (543) and records nothing
// after the save.
TEST_F(InstallTracking, RefusalsAndStoppingTheWait)
{
    settings_write_int("Coffer", "NoInstallCaution", 1, kSettingsFile);   // the caution was seen
    const std::string setup = folder + "\\setup.exe";
    struct Case {
        const char *name;
        const char *answers;
        std::vector<std::pair<std::string, int>> prompts;
        bool runs;
        std::vector<std::string> calls;
    } cases[] = {
        {"another instance tracks", "already_running=1", {{"Otra copia de Coffer", IDOK}}, false,
         {"is_version_ok", "is_version_ok", "already_running"}},
        {"save fails, stop", "pre_setup_save=0", {{"No se pudo guardar la informaci\xf3n de configuraci\xf3n", IDNO}}, false,
         {"is_version_ok", "is_version_ok", "already_running", "pre_setup_save " + setup}},
        {"save fails, go on",
         "pre_setup_save=0",
         {{"No se pudo guardar la informaci\xf3n de configuraci\xf3n", IDYES}, {"setup.exe sigue en marcha.  Debe cerrarse", IDOK}},
         true,
         {"is_version_ok", "is_version_ok", "already_running", "pre_setup_save " + setup, "run", "exit 0"}},
        {"tracked, waiting stopped",
         "",
         {{"setup.exe sigue en marcha y debe cerrarse", IDCANCEL}, {"Ficheros en carpeta " + folder, IDOK}},
         true,
         {"is_version_ok", "is_version_ok", "already_running", "pre_setup_save " + setup, "run", "exit 0"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        env_set("CYUN95_ANSWERS", c.answers);
        DeleteFileA(log.c_str());
        opstest::write_file(hold, "");
        PromptRecorder boxes;
        testenv::DialogDriver driver;
        driver.WaitDialog("Instalar").Click(IDOK);
        for (const auto &[text, answer] : c.prompts)
            driver.ExpectPrompt(text, answer);
        driver.Check([&](testenv::DialogDriver &) { DeleteFileA(hold.c_str()); }, "setup may end");
        driver.Run([&] {
            g_ops.install(world->main());
            return 0;
        });
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        std::string text = c.runs ? log_after_setup_ended() : opstest::read_file(log);
        EXPECT_EQ(joined(events(text)), joined(c.calls)) << text;
        bool kept = std::string(c.name) == "tracked, waiting stopped";
        EXPECT_EQ(GetFileAttributesA(folder.c_str()) != INVALID_FILE_ATTRIBUTES, kept);
        testenv::remove_tree(folder);
    }
}

// A setup program's "_isdel.exe" still running after it is waited for as well (497 with its
// name), before the clean-up and the post-setup step; Cancel there keeps the folder (543) and
// records nothing more.
TEST_F(InstallTracking, WaitsForTheHelperTheSetupLeftRunning)
{
    settings_write_int("Coffer", "NoInstallCaution", 1, kSettingsFile);
    const std::string setup = folder + "\\setup.exe";
    const std::string helper = dir + "\\_isdel.exe";
    ASSERT_TRUE(CopyFileA((testenv::bin_dir() + "\\setup.exe").c_str(), helper.c_str(), FALSE));
    const std::string helper_hold = dir + "\\hold-helper";
    for (int answer : {IDOK, IDCANCEL}) {
        SCOPED_TRACE(answer == IDOK ? "waited for" : "waiting stopped");
        DeleteFileA(log.c_str());
        opstest::write_file(hold, "");
        opstest::write_file(helper_hold, "");
        // the helper runs with a hold file of its own
        env_set("SETUP_FIXTURE_HOLD", helper_hold);
        STARTUPINFOA si = {};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi = {};
        std::string command = "\"" + helper + "\"";
        ASSERT_TRUE(CreateProcessA(helper.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &si,
                                   &pi));
        CloseHandle(pi.hThread);
        env_set("SETUP_FIXTURE_HOLD", hold);
        for (int i = 0; i < 400 && opstest::read_file(log).find("run") == std::string::npos; i++)
            Sleep(25);

        PromptRecorder boxes;
        testenv::DialogDriver driver;
        driver.WaitDialog("Instalar")
            .Click(IDOK)
            .ExpectPrompt("setup.exe sigue en marcha y debe cerrarse", IDOK)
            .Check([&](testenv::DialogDriver &) { DeleteFileA(hold.c_str()); }, "setup ends")
            .ExpectPrompt("_isdel.exe sigue en marcha y debe cerrarse", answer);
        if (answer == IDCANCEL)
            driver.ExpectPrompt("Ficheros en carpeta " + folder + " no borrados", IDOK);
        else
            driver.Check([&](testenv::DialogDriver &) { DeleteFileA(helper_hold.c_str()); }, "helper ends");
        driver.Run([&] {
            g_ops.install(world->main());
            return 0;
        });
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        DeleteFileA(helper_hold.c_str());
        EXPECT_EQ(WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
        CloseHandle(pi.hProcess);
        std::vector<std::string> calls = {"run",    "is_version_ok", "is_version_ok", "already_running",
                                          "pre_setup_save " + setup, "run", "exit 0", "exit 0"};
        if (answer == IDOK) {
            calls.push_back("post_setup_uninstall 0");
            calls.push_back("post_setup_cleanup");
        }
        std::string text = opstest::read_file(log);
        EXPECT_EQ(joined(events(text)), joined(calls)) << text;
        EXPECT_EQ(GetFileAttributesA(folder.c_str()) != INVALID_FILE_ATTRIBUTES, answer == IDCANCEL);
        testenv::remove_tree(folder);
    }
}

// "View Configuration Changes" (17300) sits under the tracking box, unticked, enabled only while
// tracking is ticked; ticked, the library's post-setup step runs as its change viewer (1). The
// library that cannot track hides it.
TEST_F(InstallTracking, ViewingTheChangesInsteadOfThePostSetupStep)
{
    const std::string setup = folder + "\\setup.exe";
    opstest::write_file(hold, "");
    PromptRecorder boxes;
    testenv::DialogDriver driver;
    driver.WaitDialog("Instalar")
        .Check([](testenv::DialogDriver &d) {
            EXPECT_TRUE(d.IsVisible(17300));
            EXPECT_EQ(d.Text(17300), "&Ver los cambios de configuraci\xf3n para una posible desinstalaci\xf3n");
            EXPECT_EQ(d.CheckState(17300), BST_UNCHECKED);
            EXPECT_TRUE(d.IsEnabled(17300));
        }, "view box")
        .SetCheck(1202, BST_UNCHECKED)
        .Check([](testenv::DialogDriver &d) { EXPECT_FALSE(d.IsEnabled(17300)) << "without tracking"; }, "untracked")
        .SetCheck(1202, BST_CHECKED)
        .SetCheck(17300, BST_CHECKED)
        .Check([](testenv::DialogDriver &d) {
            EXPECT_TRUE(d.IsEnabled(17300));
            testenv::save_screenshot(d.Dialog(), "coffer_ops_install_view_changes");
        }, "ticked")
        .Click(IDOK)
        .ExpectPrompt("Este aviso no se volver", IDOK)
        .ExpectPrompt("setup.exe sigue en marcha y debe cerrarse", IDOK)
        .Check([&](testenv::DialogDriver &) { DeleteFileA(hold.c_str()); }, "setup ends");
    driver.Run([&] {
        g_ops.install(world->main());
        return 0;
    });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    std::string text = log_after_setup_ended();
    EXPECT_EQ(joined(events(text)), joined({"is_version_ok", "is_version_ok", "already_running",
                                            "pre_setup_save " + setup, "run", "exit 0", "post_setup_uninstall 1",
                                            "post_setup_cleanup"}))
        << text;

    env_set("CYUN95_ANSWERS", "is_version_ok=0");
    testenv::DialogDriver hidden;
    hidden.WaitDialog("Instalar")
        .Check([](testenv::DialogDriver &d) { EXPECT_FALSE(d.IsVisible(17300)); }, "cannot track")
        .Click(IDCANCEL)
        .ExpectClosed();
    hidden.Run([&] {
        g_ops.install(world->main());
        return 0;
    });
    EXPECT_TRUE(hidden.Succeeded()) << hidden.Report();
}
