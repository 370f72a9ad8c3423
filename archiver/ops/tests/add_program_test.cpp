// The real coffer32.exe: Actions/Add and File/Rename reached from its window's commands on the
// new shell, and File/Rename and File/Delete on the old shell, which Wine gives the program through its
// per-program Windows version (NT 3.51).
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <dlgs.h>

#include <string>

#include "add_test_support.h"
#include "resource_ids.h"
#include "testing/message_pump.h"
#include "testing/program_runner.h"
#include "testing/screenshot.h"

namespace {

// Both enumeration callbacks receive a pointer to this through their LPARAM. found has to start as
// null, because it stays untouched when no window matches and the callers read null as "not
// there".
struct WindowSearch {
    DWORD process;
    std::string caption;
    HWND found;
};

// Returning FALSE ends EnumWindows at the first match, so found is not overwritten by a later
// window. The caption is matched as a substring: "Renombrar" also matches a longer title that
// contains it, and an empty caption would match any visible window of the process.
BOOL CALLBACK match_caption(HWND w, LPARAM lp)
{
    auto *s = reinterpret_cast<WindowSearch *>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    char text[256] = "";
    GetWindowTextA(w, text, sizeof text);
    if (pid == s->process && IsWindowVisible(w) && std::string(text).find(s->caption) != std::string::npos) {
        s->found = w;
        return FALSE;
    }
    return TRUE;
}

// Matches by window class instead of caption: "#32770" is the class Windows gives to dialogs and
// message boxes. The caption field is ignored, which is why dialog_of passes an empty one.
BOOL CALLBACK match_dialog(HWND w, LPARAM lp)
{
    auto *s = reinterpret_cast<WindowSearch *>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    char cls[32] = "";
    GetClassNameA(w, cls, sizeof cls);
    if (pid == s->process && IsWindowVisible(w) && !strcmp(cls, "#32770")) {
        s->found = w;
        return FALSE;
    }
    return TRUE;
}

// A visible top-level window of the process whose caption holds the text.
HWND window_of(DWORD process, const std::string &caption)
{
    WindowSearch s = {process, caption, nullptr};
    EnumWindows(match_caption, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

std::string title_of(HWND w)
{
    char text[MAX_PATH + 32] = "";
    GetWindowTextA(w, text, sizeof text);
    return text;
}

// A visible dialog-class window of the process (a message box).
HWND dialog_of(DWORD process)
{
    WindowSearch s = {process, "", nullptr};
    EnumWindows(match_dialog, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

// The texts of a box's static controls.
std::string box_text(HWND box)
{
    std::string text;
    // Passing the previous child as the second argument makes FindWindowExA continue after it, so
    // the loop visits the direct children of class "Static" in z-order and ends on null.
    for (HWND c = FindWindowExA(box, nullptr, "Static", nullptr); c; c = FindWindowExA(box, c, "Static", nullptr))
        text += title_of(c) + "\n";
    return text;
}

// Looks for the window repeatedly for up to 20000 ms and returns null when it never appears, so
// callers assert on the result before using it.
HWND wait_window(DWORD process, const std::string &caption)
{
    HWND w = nullptr;
    testenv::pump_until([&] { return (w = window_of(process, caption)) != nullptr; }, 20000);
    return w;
}


// The program's settings under a key of this test; the wizard and first-run steps off.
struct ProgramSettings {
    // The same root is set in this process and handed to the program through the environment. A
    // child copies its environment when it starts, so this object must exist before
    // ProgramRunner::start. Deleting the key first clears values left behind by an interrupted
    // run.
    explicit ProgramSettings(const std::string &name) : root("Software\\CofferOpsTests\\" + name + "\\Coffer")
    {
        settings_set_root(root.c_str());
        delete_settings_key();
        settings_write_string("WinIni", "win32_version", "7.0", kSettingsFile);
        settings_write_string("Coffer", "Wizard", "0", kSettingsFile);
        settings_write_string("Coffer", "AssocMsg", "0", kSettingsFile);
        settings_write_string("Coffer", "ShowTips", "0", kSettingsFile);
        SetEnvironmentVariableA("COFFER_SETTINGS_ROOT", root.c_str());
    }
    ~ProgramSettings()
    {
        // The key is deleted while the test root is still set. Resetting the root first would aim
        // the deletion at the default settings.
        SetEnvironmentVariableA("COFFER_SETTINGS_ROOT", nullptr);
        delete_settings_key();
        settings_set_root(nullptr);
    }
    std::string root;
};

// Wine's per-program Windows version of coffer32.exe for the scope.
struct WineVersionFor {
    // Wine reads this value when a process starts, so the object has to be built before the
    // program is launched. The size written includes the terminating zero, as REG_SZ data should.
    explicit WineVersionFor(const char *version)
    {
        HKEY key;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) == ERROR_SUCCESS) {
            RegSetValueExA(key, "Version", 0, REG_SZ, reinterpret_cast<const BYTE *>(version), DWORD(strlen(version) + 1));
            RegCloseKey(key);
        }
    }
    ~WineVersionFor() { RegDeleteKeyA(HKEY_CURRENT_USER, kKey); }
    static constexpr const char *kKey = "Software\\Wine\\AppDefaults\\coffer32.exe";
};

}  // namespace

// The two blocks depend on each other: the first leaves renamed.zip with two entries, and the
// second opens that file, renames it to viejo.zip and finally deletes it.
TEST(Coffer32Program, AddRenameAndDeleteFromTheWindow)
{
    ProgramSettings settings("program-add");
    std::string dir = opstest::scratch_dir("program-add");
    opstest::write_file(dir + "\\first.txt", "first");
    opstest::write_file(dir + "\\second.txt", "second");
    std::string archive = dir + "\\prog.zip";
    // The -j switch drops the folder part, so the entry is stored as plain "first.txt", which the
    // next check and the later comparison after the add both expect.
    addtest::run_tool("zip", {"-j", "-q", addtest::unix_path(archive), addtest::unix_path(dir + "\\first.txt")});
    ASSERT_EQ(addtest::stored_names(archive), (std::vector<std::string>{"first.txt"}));
    {
        testenv::ProgramRunner app;
        // The quotes keep the path a single argument if the scratch folder contains a space.
        ASSERT_TRUE(app.start("coffer32.exe", "\"" + archive + "\""));
        HWND main = app.wait_for_window("CofferWClass");
        ASSERT_NE(main, nullptr);
        HWND list = GetDlgItem(main, 9999);
        // Waiting for the one entry shows that the archive has been loaded before a command is
        // posted to the window.
        ASSERT_TRUE(testenv::pump_until([&] { return SendMessageA(list, LVM_GETITEMCOUNT, 0, 0) == 1; }, 20000));

        // Posted, not sent: a sent message would not return while the command's dialog is open,
        // and the test could not go on to fill it in.
        PostMessageA(main, WM_COMMAND, 7, 0);   // Actions/Add: the Explorer-style dialog
        // The literal is split because a hex escape takes every hex digit that follows: "\xf1adir"
        // would swallow the "ad" as well.
        HWND add = wait_window(app.process_id(), "A\xf1" "adir");
        ASSERT_NE(add, nullptr);
        // cmb13 is the file name box of an Explorer-style dialog. When it has no direct Edit
        // child, the text is set on the control itself.
        HWND name_edit = FindWindowExA(GetDlgItem(add, cmb13), nullptr, "Edit", nullptr);
        SendMessageA(name_edit ? name_edit : GetDlgItem(add, cmb13), WM_SETTEXT, 0,
                     reinterpret_cast<LPARAM>((dir + "\\second.txt").c_str()));
        SendMessageA(GetDlgItem(add, IDOK), BM_CLICK, 0, 0);
        EXPECT_TRUE(testenv::pump_until([&] { return SendMessageA(list, LVM_GETITEMCOUNT, 0, 0) == 2; }, 20000));
        EXPECT_EQ(addtest::stored_names(archive), (std::vector<std::string>{"first.txt", "second.txt"}));

        PostMessageA(main, WM_COMMAND, 88, 0);   // File/Rename
        HWND rename = wait_window(app.process_id(), "Renombrar");
        ASSERT_NE(rename, nullptr);
        SetDlgItemTextA(rename, IDC_REN_NAME, "renamed");
        SendMessageA(GetDlgItem(rename, IDOK), BM_CLICK, 0, 0);
        // The new title is the sign that the rename is finished; only then is the old path tested
        // for absence. The name was typed without an extension, and the file is later expected as
        // renamed.zip.
        EXPECT_TRUE(testenv::pump_until([&] { return title_of(main).find("renamed") != std::string::npos; }, 20000))
            << title_of(main);
        EXPECT_EQ(GetFileAttributesA(archive.c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_TRUE(app.wait_until_painted(main));
        testenv::save_screenshot(main, "coffer_program_after_add_rename");
        PostMessageA(main, WM_CLOSE, 0, 0);
        // The program has to be gone before the zip tools check the file below and a second
        // instance opens it.
        EXPECT_EQ(app.wait_for_exit(), 0);
    }
    std::string renamed = dir + "\\renamed.zip";
    addtest::expect_sound_zip(renamed);
    {
        // the old shell: File/Rename, then File/Delete asks 349 (No keeps the archive) and deletes it
        WineVersionFor version("nt351");
        testenv::ProgramRunner app;
        ASSERT_TRUE(app.start("coffer32.exe", "\"" + renamed + "\""));
        HWND main = app.wait_for_window("CofferWClass");
        ASSERT_NE(main, nullptr);
        HWND list = GetDlgItem(main, 9999);
        ASSERT_TRUE(testenv::pump_until([&] { return SendMessageA(list, LVM_GETITEMCOUNT, 0, 0) == 2; }, 20000));
        // the old shell's rename moves the file itself
        PostMessageA(main, WM_COMMAND, 88, 0);
        HWND rename = wait_window(app.process_id(), "Renombrar");
        ASSERT_NE(rename, nullptr);
        SetDlgItemTextA(rename, IDC_REN_NAME, "viejo");
        SendMessageA(GetDlgItem(rename, IDOK), BM_CLICK, 0, 0);
        EXPECT_TRUE(testenv::pump_until([&] { return title_of(main).find("viejo") != std::string::npos; }, 20000))
            << title_of(main);
        EXPECT_EQ(GetFileAttributesA(renamed.c_str()), INVALID_FILE_ATTRIBUTES);
        renamed = dir + "\\viejo.zip";
        addtest::expect_sound_zip(renamed);
        // No comes first so that the archive survives for the second round; Yes then really
        // removes it. Each round posts the command again and expects a new question.
        for (int answer : {IDNO, IDYES}) {
            PostMessageA(main, WM_COMMAND, 89, 0);
            HWND box = nullptr;
            testenv::pump_until([&] { return (box = dialog_of(app.process_id())) != nullptr; }, 20000);
            ASSERT_NE(box, nullptr) << "349 was not asked";
            EXPECT_NE(box_text(box).find("\xbfSeguro que desea borrar todo el archivo"), std::string::npos)
                << box_text(box);
            SendMessageA(GetDlgItem(box, answer), BM_CLICK, 0, 0);
            // After No the old box must be gone before the next round, or dialog_of could find it
            // again and the Yes click would go to a closing box. After Yes the wait for the file's
            // disappearance follows the loop.
            if (answer == IDNO) {
                EXPECT_TRUE(testenv::pump_until([&] { return !IsWindow(box); }, 20000));
            }
        }
        EXPECT_TRUE(testenv::pump_until(
            [&] { return GetFileAttributesA(renamed.c_str()) == INVALID_FILE_ATTRIBUTES; }, 20000));
        // The list falling from two entries to none shows that the window also let go of the
        // deleted archive.
        EXPECT_TRUE(testenv::pump_until([&] { return SendMessageA(list, LVM_GETITEMCOUNT, 0, 0) == 0; }, 20000));
        PostMessageA(main, WM_CLOSE, 0, 0);
        EXPECT_EQ(app.wait_for_exit(), 0);
    }
}
