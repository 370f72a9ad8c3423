// The fixture of the tests that run coffer32.exe as a user does: a fresh settings root where
// setup is already done and the start-up questions are answered, a work folder with a copy of
// the fixture archives, the program started and attached, and the steps every test takes with it
// (pressing a dialog's buttons, ticking boxes, the Extract and Add dialogs, the right-button
// View, a double-click on an entry, closing the program).
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "coffer_driver.h"
#include "resource_ids.h"
#include "testing/coffer_settings.h"
#include "testing/fixtures.h"
#include "testing/files.h"
#include "testing/program_runner.h"
#include "testing/screenshot.h"
#include "testing/unix_tools.h"

namespace e2e {

// A fresh settings root for the program (testenv::CofferSettings: setup already done, the
// start-up questions answered; each test program has its own, its name, so that two of them can
// run side by side); a temporary folder of its own (CYTMP) and a work folder holding a copy of the
// fixture archives.
class CofferSession : public ::testing::Test {
protected:
    explicit CofferSession(const char *name) : m_name(name) {}

    std::string prefix() const { return std::string("coffer_") + m_name + "_"; }   // of screenshots
    std::string root() const { return m_settings->root(); }
    void set_value(const char *section, const char *name, const char *value) const
    {
        m_settings->set(section, name, value);
    }
    // A value the program wrote, or the fallback when there is none.
    std::string get_value(const char *section, const char *name, const char *fallback = "") const
    {
        char value[1024];
        DWORD size = sizeof value;
        if (RegGetValueA(HKEY_CURRENT_USER, (root() + "\\" + section).c_str(), name, RRF_RT_REG_SZ, nullptr, value,
                         &size) != ERROR_SUCCESS)
            return fallback;
        return value;
    }

    void SetUp() override
    {
        m_settings.reset(new testenv::CofferSettings(m_name));
        fixtures = testenv::fixture_dir("coffer_e2e");
        /* a folder of the test's own (cases run alone may run side by side), named by the
         * initials of the test's name: the external archivers' command lines name files in its
         * temporary folder, and a DOS command line is short */
        std::string initials;
        for (const char *p = ::testing::UnitTest::GetInstance()->current_test_info()->name(); *p; ++p)
            if (isupper(static_cast<unsigned char>(*p)))
                initials += *p;
        work = testenv::artifact_path(std::string("coffer_") + m_name + "\\" + initials);
        testenv::remove_tree(work);
        CreateDirectoryA(work.c_str(), nullptr);
        temp = work + "\\tmp";
        m_settings->use_temp_folder(temp);
        ASSERT_TRUE(CopyFileA((fixtures + "\\sample.zip").c_str(), (work + "\\sample.zip").c_str(), FALSE))
            << "fixture archive missing in " << fixtures;
    }
    void TearDown() override
    {
        m_settings.reset();
    }

    // Starts coffer32.exe with the arguments and attaches to its main window. With a question,
    // the message box holding it comes first (before the main window shows) and is answered Yes.
    Coffer &start(const std::string &args, const char *question = nullptr)
    {
        EXPECT_TRUE(app.start("coffer32.exe", args));
        program.reset(new Coffer(app.process_id()));
        if (question) {
            HWND box = program->wait_message_box(question, 60000);
            EXPECT_NE(box, nullptr) << "no question \"" << question << "\" on opening" << program->describe();
            if (box)
                press(box, IDYES);
        }
        HWND main = app.wait_for_window("CofferWClass", 60000);
        EXPECT_NE(main, nullptr) << "no main window";
        EXPECT_TRUE(main && program->attach(main));
        return *program;
    }

    // Alt+F4 on the main window (repeated when a first one was not taken) and the exit code.
    // A program still running after that is ended, so that it cannot take the next test's
    // command line as its second instance; the test fails with what was on the screen.
    long close_program(const std::string &step)
    {
        long code = -1;
        for (int attempt = 0; attempt < 3 && code == -1; ++attempt) {
            program->bring_to_front(program->main());
            Coffer::key(VK_F4, {VK_MENU});
            code = app.wait_for_exit(20000);
        }
        if (code == -1) {
            testenv::save_screenshot(program->main(), prefix() + step + "_not_closed");
            ADD_FAILURE() << "Alt+F4 did not end the program" << program->describe();
            if (HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, app.process_id())) {
                TerminateProcess(process, 99);
                CloseHandle(process);
            }
            app.wait_for_exit(20000);
        }
        return code;
    }

    void shot(const std::string &name)
    {
        app.wait_until_painted(program->main(), 20000);
        testenv::save_screenshot(program->main(), prefix() + name);
    }

    // Presses the dialog's button with the mouse and waits until the dialog is gone. A click that
    // only brought a box forward (it came up inactive) is repeated.
    void press(HWND dialog, int id)
    {
        auto gone = [&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); };
        for (int attempt = 0; attempt < 3 && !gone(); ++attempt) {
            program->bring_to_front(dialog);
            Coffer::click_control(GetDlgItem(dialog, id));
            poll(gone, 10000);
        }
        EXPECT_TRUE(gone()) << "dialog \"" << Coffer::text_of(dialog) << "\" stayed after button " << id
                            << program->describe();
    }

    // Ticks or clears a check box of a dialog with the mouse (a greyed one is left alone).
    void set_check(HWND dialog, int id, bool checked)
    {
        HWND box = GetDlgItem(dialog, id);
        if (!IsWindowEnabled(box))
            return;   /* an option this archive type does not offer */
        if ((SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED) != checked)
            program->click_to_focus(box);
        EXPECT_TRUE(poll([&] { return (SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED) == checked; }, 5000))
            << "check box " << id << " did not follow its click" << program->input_state() << program->describe();
    }

    // Extract through the accelerator (or the toolbar button) and the Extract dialog: all
    // entries or the selection.
    void extract_to(const std::string &folder, bool all, const std::string &step, bool by_button = false)
    {
        CreateDirectoryA(folder.c_str(), nullptr);
        program->bring_to_front(program->main());
        if (by_button)
            ASSERT_TRUE(program->click_button(IDM_EXTRACT)) << "no Extract button";
        else
            Coffer::key('E', {VK_SHIFT});
        HWND dialog = program->wait_dialog("Extraer");
        ASSERT_NE(dialog, nullptr) << "Extract showed no dialog" << program->describe();
        Coffer::click_control(GetDlgItem(dialog, all ? IDC_EX_ALL : IDC_EX_SELECTED));
        set_check(dialog, IDC_EX_USE_FOLDERS, true);
        set_check(dialog, IDC_EX_OVERWRITE, true);
        HWND field = FindWindowExA(GetDlgItem(dialog, IDC_EX_FOLDER), nullptr, "Edit", nullptr);
        program->replace_text(field, folder);
        testenv::save_screenshot(dialog, prefix() + step + "_extract_dialog");
        press(dialog, IDOK);
    }

    // The name field of a file dialog: edt1, or the edit inside the name box cmb13.
    static HWND name_field(HWND dialog)
    {
        HWND edit = Coffer::descendant(dialog, 0x480, "Edit");
        return edit ? edit : Coffer::descendant(dialog, 0x47C, "Edit");
    }

    // The Add dialog (a file dialog): the file's full name typed into its name field.
    void add_file(HWND dialog, const std::string &file)
    {
        HWND field = name_field(dialog);
        ASSERT_NE(field, nullptr) << "the Add dialog has no name field" << Coffer::describe_children(dialog);
        program->replace_text(field, file);
        testenv::save_screenshot(dialog, "coffer_e2e_add_dialog");
        Coffer::key(VK_RETURN);
        EXPECT_TRUE(poll([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }))
            << "the Add dialog stayed" << program->describe();
    }

    // The entry's right-button menu, "Ver" by its key, the internal viewer chosen: the viewer
    // window showing the entry, or null (with the failure said).
    HWND view_from_context_menu(const std::string &name, const std::string &step)
    {
        POINT at;
        EXPECT_TRUE(program->click_row(program->row_of(name))) << name << " could not be selected";
        EXPECT_TRUE(program->row_point(program->row_of(name), &at));
        /* the selection's updates done first: a busy program drops the mouse's input */
        EXPECT_TRUE(program->wait_idle()) << program->describe();
        Coffer::click_at(at, true);
        EXPECT_TRUE(poll([&] {
            for (HWND w : program->top_level())
                if (Coffer::class_of(w) == "#32768" && IsWindowVisible(w))
                    return true;
            return false;
        })) << "no right-button menu";
        shot(step + "_context_menu");
        Coffer::key('V');
        HWND choice = program->wait_dialog("Ver");
        EXPECT_NE(choice, nullptr) << "View showed no choice" << program->describe();
        if (!choice)
            return nullptr;
        Coffer::click_control(GetDlgItem(choice, 803));
        press(choice, IDOK);
        HWND viewer = program->wait_dialog("Ver: " + name, true);
        EXPECT_NE(viewer, nullptr) << name << " was not shown" << program->describe();
        return viewer;
    }

    // A double-click on the entry's row, selected first by a click of its own.
    void double_click_row(const std::string &name)
    {
        POINT at;
        ASSERT_TRUE(program->click_row(program->row_of(name))) << name << " could not be selected";
        Sleep(GetDoubleClickTime() + 200);   /* the selecting click is not the double-click's first */
        ASSERT_TRUE(program->row_point(program->row_of(name), &at));
        Coffer::click_at(at, false, true);
    }

    // A double-click on the entry: its copy in the temporary folder must hold the expected
    // bytes. The test prefix associates no program with .txt, which the program says
    // (SE_ERR_NOASSOC, 31); that box is dismissed.
    void open_by_double_click(const std::string &name, const std::string &expected_file)
    {
        const std::string copy = temp + "\\" + name;
        DeleteFileA(copy.c_str());
        double_click_row(name);
        EXPECT_TRUE(poll([&] { return e2e::read_bytes(copy) == e2e::read_bytes(expected_file); }))
            << "the double-clicked entry was not extracted for opening" << program->describe();
        if (HWND no_program = program->wait_message_box("31", 5000))
            press(no_program, IDOK);
        EXPECT_EQ(program->message_box("problemas"), nullptr) << program->describe();
    }

    std::string unzip(const std::vector<std::string> &args, const std::string &archive)
    {
        std::vector<std::string> all = args;
        all.push_back(testenv::unix_path(archive));
        return testenv::run_unix_tool("unzip", all);
    }

    const char *m_name;
    std::unique_ptr<testenv::CofferSettings> m_settings;
    testenv::ProgramRunner app;
    std::unique_ptr<Coffer> program;
    std::string fixtures, work, temp;
};

}  // namespace e2e
