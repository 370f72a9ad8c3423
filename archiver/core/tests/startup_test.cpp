// Start-up of coffer32 as a child program from a folder of its own holding the files chosen by
// each case: required files, the compression engine and the setup-support library.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "child_boxes.h"
#include "core_test_util.h"
#include "testing/fixtures.h"
#include "testing/program_runner.h"

namespace {

const std::vector<std::string> kAllFiles = {"coffer.hlp", "cywizard.hlp", "cy.com", "cycab.dll", "cy.pif", "cy32.dll"};

// A program folder under the artifacts with coffer32.exe and the given files; cyun95 names
// the fixture library copied in as cyun95.dll (empty: none).
std::string make_program_folder(const std::string &name, const std::vector<std::string> &files,
                                const std::string &cyun95)
{
    std::string folder = testenv::artifact_path("startup-" + name);
    CreateDirectoryA(folder.c_str(), nullptr);
    for (const char *f : {"coffer32.exe", "coffer.hlp", "cywizard.hlp", "cy.com", "cycab.dll", "cy.pif", "cy32.dll",
                          "cyun95.dll"})
        DeleteFileA((folder + "\\" + f).c_str());
    std::string bin = testenv::bin_dir();
    CopyFileA((bin + "\\coffer32.exe").c_str(), (folder + "\\coffer32.exe").c_str(), FALSE);
    for (const std::string &f : files)
        CopyFileA((bin + "\\" + f).c_str(), (folder + "\\" + f).c_str(), FALSE);
    if (!cyun95.empty())
        CopyFileA((bin + "\\" + cyun95).c_str(), (folder + "\\cyun95.dll").c_str(), FALSE);
    return folder;
}

std::vector<std::string> without(const std::string &name)
{
    std::vector<std::string> out;
    for (const std::string &f : kAllFiles)
        if (f != name)
            out.push_back(f);
    return out;
}

// The program's own settings root for the child, seeded with the stamp and the classic window;
// the start-up association prompt and the tip of the day are turned off (the prefix's ".zip" is
// not associated).
class ChildRoot {
public:
    explicit ChildRoot(const char *name) : m_scratch(name)
    {
        settings_write_string("WinIni", "win32_version", "7.0", kSettingsFile);
        settings_write_string("Coffer", "Wizard", "0", kSettingsFile);
        settings_write_string("Coffer", "AutoOpen", "0", kSettingsFile);
        settings_write_string("Coffer", "AssocMsg", "0", kSettingsFile);
        settings_write_string("Coffer", "ShowTips", "0", kSettingsFile);
        SetEnvironmentVariableA("COFFER_SETTINGS_ROOT", m_scratch.root().c_str());
    }
    ~ChildRoot() { SetEnvironmentVariableA("COFFER_SETTINGS_ROOT", nullptr); }

private:
    coffertest::ScratchSettings m_scratch;
};

}  // namespace

TEST(Coffer32Startup, CasesByProgramFolder)
{
    struct Case {
        const char *name;
        std::vector<std::string> files;
        const char *cyun95;
        const char *box_text;     // a box whose text holds this, or null for none
        bool window;              // a main window appears (after the box is answered)
    } cases[] = {
        {"all", kAllFiles, "", nullptr, true},
        {"no-pif", without("cy.pif"), "", "cy.pif", false},
        {"no-help", without("coffer.hlp"), "", "coffer.hlp", false},
        {"plain", kAllFiles, "fx_cyun95_plain.dll", nullptr, true},
        {"decorated", kAllFiles, "fx_cyun95_decorated.dll", nullptr, true},
        {"partial", kAllFiles, "fx_cyun95_partial.dll", "cyun95.dll", false},
        {"no-engine", without("cy32.dll"), "", "Error al cargar", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ChildRoot root((std::string("startup-") + c.name).c_str());
        std::string folder = make_program_folder(c.name, c.files, c.cyun95);
        testenv::ProgramRunner app;
        ASSERT_TRUE(app.start("..\\artifacts\\startup-" + std::string(c.name) + "\\coffer32.exe"));
        if (c.box_text) {
            coffertest::ChildBox box = coffertest::wait_child_box(app.process_id());
            ASSERT_NE(box.window, nullptr) << "no message box";
            EXPECT_NE(box.text.find(c.box_text), std::string::npos) << box.text;
            coffertest::press_child_box(box, IDOK);
        }
        if (c.window) {
            HWND main = app.wait_for_window("CofferWClass");
            ASSERT_NE(main, nullptr);
            PostMessageA(main, WM_CLOSE, 0, 0);
        }
        EXPECT_EQ(app.wait_for_exit(), 0);
    }
}

// "/uninstallx" and "/uninstall" reach the uninstall before any window (run from a folder of
// their own: the uninstall removes files beside the program); a syntax error gives 644.
TEST(Coffer32Startup, CommandLinesWithoutWindow)
{
    ChildRoot root("startup-cmdline");
    make_program_folder("uninstall", {}, "");
    struct Case {
        const char *program;
        const char *args;
        std::vector<std::pair<const char *, int>> boxes;   // text part, button pressed
        long exit_code;
    } cases[] = {
        {"..\\artifacts\\startup-uninstall\\coffer32.exe", "/uninstallxyz", {}, 1},
        {"..\\artifacts\\startup-uninstall\\coffer32.exe", "/uninstall",
         {{"desinstalar Coffer?", IDNO}, {"Desinstalaci\xf3n de Coffer cancelada", IDOK}}, 0},
        {"coffer32.exe", "-a -eq arc", {{"Error de validaci\xf3n de par\xe1metros de Coffer", IDOK}}, 0},
        {"coffer32.exe", "/inichange", {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        testenv::ProgramRunner app;
        ASSERT_TRUE(app.start(c.program, c.args));
        for (const auto &[text, button] : c.boxes) {
            coffertest::ChildBox box = coffertest::wait_child_box(app.process_id());
            ASSERT_NE(box.window, nullptr);
            EXPECT_NE(box.text.find(text), std::string::npos) << box.text;
            coffertest::press_child_box(box, button);
            for (DWORD start = GetTickCount(); IsWindow(box.window) && GetTickCount() - start < 15000;)
                Sleep(20);   // the next box is another window
        }
        EXPECT_EQ(app.wait_for_exit(), c.exit_code);
        EXPECT_EQ(FindWindowA("CofferWClass", nullptr), nullptr);
    }
}

// A second start with a file hands it to the first and ends, or asks 528 while the first shows a
// dialog; "/NI" and "newinstance" start anew;
// "/auninstall" while a window exists gives 653.
TEST(Coffer32Startup, SecondInstance)
{
    ChildRoot root("startup-instance");
    testenv::ProgramRunner first;
    ASSERT_TRUE(first.start("coffer32.exe"));
    HWND main = first.wait_for_window("CofferWClass");
    ASSERT_NE(main, nullptr);

    const std::string zip = "\"" + testenv::corpus_path("archives/zip/Zip.deflate.dd.zip") + "\"";
    {
        testenv::ProgramRunner second;
        ASSERT_TRUE(second.start("coffer32.exe", zip));
        EXPECT_EQ(second.wait_for_exit(), 0) << "handed to the first instance";
        // the first instance lists it: its title names the archive
        EXPECT_TRUE(coffertest::pump_until([&] {
            char title[MAX_PATH] = {};
            GetWindowTextA(main, title, sizeof title);
            return strstr(title, "Zip.deflate.dd.zip") != nullptr;
        }));
    }
    {
        // the first instance shows a dialog (the configuration sheet): the second asks 528; No ends it
        PostMessageA(main, WM_COMMAND, 45, 0);
        coffertest::ChildBox sheet = coffertest::wait_child_box(first.process_id());
        ASSERT_NE(sheet.window, nullptr);
        testenv::ProgramRunner second;
        ASSERT_TRUE(second.start("coffer32.exe", zip));
        coffertest::ChildBox box = coffertest::wait_child_box(second.process_id());
        ASSERT_NE(box.window, nullptr);
        EXPECT_NE(box.text.find("La ventana de Coffer que ya existe est\xe1 ocupada"), std::string::npos) << box.text;
        coffertest::press_child_box(box, IDNO);
        EXPECT_EQ(second.wait_for_exit(), 0);
        coffertest::press_child_box(sheet, IDCANCEL);
        EXPECT_TRUE(coffertest::pump_until([&] { return !IsWindow(sheet.window); }));
    }
    {
        testenv::ProgramRunner second;
        ASSERT_TRUE(second.start("coffer32.exe", "/NI " + zip));
        HWND other = second.wait_for_window("CofferWClass");
        ASSERT_NE(other, nullptr) << "/NI starts a new window";
        PostMessageA(other, WM_CLOSE, 0, 0);
        EXPECT_EQ(second.wait_for_exit(), 0);
    }
    {
        testenv::ProgramRunner second;
        ASSERT_TRUE(second.start("coffer32.exe", "/auninstall SomeAddOn"));
        coffertest::ChildBox box = coffertest::wait_child_box(second.process_id());
        ASSERT_NE(box.window, nullptr);
        EXPECT_NE(box.text.find("Los complementos de Coffer no se pueden quitar"), std::string::npos) << box.text;
        coffertest::press_child_box(box, IDOK);
        EXPECT_EQ(second.wait_for_exit(), 0);
    }
    settings_write_string("Coffer", "newinstance", "1", kSettingsFile);
    {
        testenv::ProgramRunner second;
        ASSERT_TRUE(second.start("coffer32.exe", zip));
        HWND other = second.wait_for_window("CofferWClass");
        ASSERT_NE(other, nullptr) << "newinstance starts a new window";
        PostMessageA(other, WM_CLOSE, 0, 0);
        EXPECT_EQ(second.wait_for_exit(), 0);
    }
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(first.wait_for_exit(), 0);
}
