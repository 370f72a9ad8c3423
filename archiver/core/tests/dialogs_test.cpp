// The password and entry-properties dialogs, driven as a person would, with a screenshot each.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "recording_hooks.h"
#include "core_test_util.h"
#include "archiver/core/dialogs/dialogs.h"
#include "archiver/core/hooks/ops_hooks.h"
#include "archiver/core/list/list_view.h"
#include "resource_ids.h"
#include "testing/screenshot.h"

namespace {

// Puts the core's modal dialogs through scripted sessions. A test first queues steps on a
// DialogDriver, because the dialog function does not come back until its dialog has closed. Run
// then calls that function, plays the steps against the open dialog and hands back the function's
// result. Succeeded and Report tell how the script itself fared. The dialogs work on program-wide
// state, namely g_password, g_coffer, the settings and the recorded hooks, so the fixture resets
// it before a test starts.
class DialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        coffertest::reset_program_state();
        // The password dialog opens with the current g_password in its edit, so a password left by
        // one test would otherwise show up in the next.
        g_password[0] = 0;
    }
    // Members are built before SetUp runs, so the scratch settings are already in place when the
    // program state is reset.
    coffertest::ScratchSettings m_settings{"window-dialogs"};
    coffertest::PromptRecorder m_prompts;
};

}  // namespace

// A 99-character password is taken; the edit refuses the hundredth character.
TEST_F(DialogsTest, PasswordLimit)
{
    // The script types these 99 letters plus a different one, "X". Reading back exactly 99 k's
    // shows that the last character was dropped and did not replace an earlier one.
    std::string pw(99, 'k');
    testenv::DialogDriver driver;
    driver.WaitDialogId(IDD_PASSWORD)
        .Check([](testenv::DialogDriver &d) {
            EXPECT_EQ(IsDlgButtonChecked(d.Dialog(), IDC_PW_MASK), BST_CHECKED);
            testenv::save_screenshot(d.Dialog(), "coffer_password_4600");
        }, "masked by default")
        .Type(IDC_PW_EDIT, pw + "X")
        .Check([&](testenv::DialogDriver &d) { EXPECT_EQ(d.Text(IDC_PW_EDIT), pw); }, "99 characters at most")
        .Click(IDOK)
        .ExpectClosed();
    EXPECT_EQ(driver.Run([] { return INT_PTR(password_dialog(nullptr, false)); }), 1);
    // The result 1 only says that the dialog ended with OK. A step that failed or never ran shows
    // up here, with the driver's log as the message.
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    EXPECT_EQ(std::string(g_password), pw);
}

// Masking off: no confirmation; "PasswordMask" 0 is written. ARJ refuses a blank (445), a zip
// takes it.
TEST_F(DialogsTest, PasswordUnmaskedAndTheArjRule)
{
    {
        // Type 3 brings the ARJ rule into force. The first OK raises the prompt and leaves the
        // dialog open, so the script can type again; Type replaces the text already there, and the
        // second OK closes.
        g_coffer.open_archive_type = 3;
        testenv::DialogDriver driver;
        driver.WaitDialogId(IDD_PASSWORD)
            .SetCheck(IDC_PW_MASK, BST_UNCHECKED)
            .Type(IDC_PW_EDIT, "two words")
            .Click(IDOK)
            .ExpectPrompt("No se permiten espacios", IDOK)
            .Type(IDC_PW_EDIT, "oneword")
            .Click(IDOK)
            .ExpectClosed();
        EXPECT_EQ(driver.Run([] { return INT_PTR(password_dialog(nullptr, true)); }), 1);
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        EXPECT_STREQ(g_password, "oneword");
        // The default passed is 1, so a missing key would read as 1 and fail: only a 0 really
        // written by the dialog passes.
        EXPECT_EQ(settings_get_int("Coffer", "PasswordMask", 1, kSettingsFile), 0);
    }
    {
        // This block depends on the one before it. SetUp does not run in between, so the stored
        // mask choice 0 and the password "oneword" are what the new dialog must open with.
        g_coffer.open_archive_type = 1;
        testenv::DialogDriver driver;
        driver.WaitDialogId(IDD_PASSWORD)
            .Check([](testenv::DialogDriver &d) {
                EXPECT_EQ(IsDlgButtonChecked(d.Dialog(), IDC_PW_MASK), BST_UNCHECKED);
                EXPECT_EQ(d.Text(IDC_PW_EDIT), "oneword");
            }, "the stored choice and the current password")
            .Type(IDC_PW_EDIT, "two words")
            .Click(IDOK)
            .ExpectClosed();
        EXPECT_EQ(driver.Run([] { return INT_PTR(password_dialog(nullptr, true)); }), 1);
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        EXPECT_STREQ(g_password, "two words");
    }
}

TEST_F(DialogsTest, EntryProperties)
{
    ListEntry e = {};
    strcpy(e.path, "docs\\read.me");
    // The offset is the length of "docs\\", which is 5 characters: the name field shows the path
    // from there on, "read.me", and the folder field shows the part before it.
    e.name_offset = 5;
    e.icon_index = -1;   // as the list adds it: its image not known yet
    e.original_size = 123456;
    // The unknown size and the ratio of -1 are markers, not numbers to print: both fields must
    // show "?".
    e.packed_size = kUnknownSize;
    e.ratio = -1;
    e.crc = 0xabcdef12;
    // The letters have a fixed order, R before A, whatever the order of the flags here.
    e.attributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY;
    e.date.init_from_fields(2004, 5, 6, 7, 8, 9, 0);
    testenv::DialogDriver driver;
    driver.WaitDialogId(IDD_ENTRY_PROPERTIES)
        .Check([](testenv::DialogDriver &d) {
            EXPECT_EQ(d.Text(IDC_PROP_NAME), "read.me");
            // The type text is the extension of "read.me" in capitals, followed by "Archivo".
            EXPECT_EQ(d.Text(IDC_PROP_TYPE), "ME Archivo");
            EXPECT_EQ(d.Text(IDC_PROP_FOLDER), "docs\\");
            EXPECT_EQ(d.Text(IDC_PROP_SIZE), "123,456");
            EXPECT_EQ(d.Text(IDC_PROP_PACKED), "?");
            EXPECT_EQ(d.Text(IDC_PROP_RATIO), "?");
            EXPECT_EQ(d.Text(IDC_PROP_CRC), "ABCDEF12");
            EXPECT_EQ(d.Text(IDC_PROP_ATTRIBUTES), "RA");
            testenv::save_screenshot(d.Dialog(), "coffer_entry_properties_4530");
        }, "fields")
        .Click(IDOK)
        .ExpectClosed();
    // The test takes no result from this dialog, so the lambda returns a plain 0 and the verdict
    // rests on the driver alone.
    driver.Run([&] {
        entry_properties_dialog(nullptr, &e);
        return INT_PTR(0);
    });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
}

// The input box takes no more than its buffer holds.
TEST_F(DialogsTest, InputBoxKeepsToItsBuffer)
{
    // Eight bytes hold seven characters and the terminator. Of the ten digits typed, "0123456" is
    // kept and "789" is lost.
    char buffer[8] = "abc";
    testenv::DialogDriver driver;
    driver.WaitDialogId(IDD_INPUT)
        .Check([](testenv::DialogDriver &d) {
            EXPECT_EQ(d.Text(IDC_INPUT_TEXT), "abc");
            testenv::save_screenshot(d.Dialog(), "coffer_input_1700");
        }, "the text given")
        .Type(IDC_INPUT_TEXT, "0123456789")
        .Click(IDOK)
        .ExpectClosed();
    EXPECT_EQ(driver.Run([&] { return INT_PTR(input_box("Escriba el nombre del fichero que contiene:", buffer,
                                                        sizeof buffer)); }),
              1);
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    EXPECT_STREQ(buffer, "0123456");
}

// The DOS-command error shows the whole command; "Ver Comando" ends with 1 and shows the last
// output, "Aceptar" and Escape end with 2 and show nothing.
TEST_F(DialogsTest, DosCommandError)
{
    // The command has blanks, quotes and a long run of letters, and " END" comes last so that a
    // text cut short anywhere would fail the comparison.
    const std::string command = "C:\\ARJ\\ARJ.EXE x -y \"C:\\Mis documentos\\copia de seguridad.arj\" " +
                                std::string(60, 'n') + " END";
    struct Case {
        int button;   /* 0: the Escape key */
        int result;
        bool output_shown;
    } cases[] = {{IDC_DOS_VIEW, 1, true}, {IDOK, 2, false}, {0, 2, false}};
    for (const Case &c : cases) {
        // Clears the calls recorded in the previous round. Without this the "view_last_output" of
        // the first case would still be listed in the two cases that expect none.
        ops_reset_hooks();
        testenv::DialogDriver driver;
        driver.WaitDialogId(IDD_DOS_ERROR)
            .Check([&](testenv::DialogDriver &d) {
                EXPECT_EQ(d.Text(IDC_DOS_COMMAND), command);
                char caption[64];
                GetWindowTextA(d.Dialog(), caption, sizeof caption);
                EXPECT_STREQ(caption, "Comando DOS Error");
                if (c.button == IDC_DOS_VIEW)
                    testenv::save_screenshot(d.Dialog(), "coffer_dos_error_2400");
            }, "the command");
        // Zero is no button here but the mark for Escape, so it must not reach Click.
        if (c.button)
            driver.Click(c.button);
        else
            driver.PressKey(VK_ESCAPE);
        driver.ExpectClosed();
        EXPECT_EQ(driver.Run([&] { return INT_PTR(dos_error_dialog(command.c_str())); }), c.result) << c.button;
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        // The whole list is compared, so a second call to the viewer would fail as well as a
        // missing one.
        EXPECT_EQ(ops_recorded_calls(),
                  c.output_shown ? std::vector<std::string>{"view_last_output"} : std::vector<std::string>{})
            << c.button;
    }
}

// The wait dialog names the program in its text and on its second button; the first button
// stops waiting (1), the second brings the program forward (2), losing the activation ends it
// with 1342 (go on waiting).
TEST_F(DialogsTest, WaitForProgram)
{
    enum How { kStop, kActivate, kDeactivate };
    struct Case {
        How how;
        int result;
    } cases[] = {{kStop, 1}, {kActivate, 2}, {kDeactivate, 1342}};
    for (const Case &c : cases) {
        testenv::DialogDriver driver;
        // The lambda holds c by reference. That works because Run plays the step within the same
        // round of the loop.
        driver.WaitDialogId(IDD_WAIT).Check([&](testenv::DialogDriver &d) {
            EXPECT_EQ(d.Text(IDC_WAIT_TEXT), "Coffer espera NOTEPAD.EXE para acabar.");
            EXPECT_EQ(d.Text(IDCANCEL), "&Activado NOTEPAD.EXE");
            EXPECT_EQ(d.Text(IDOK), "Detener E&spera");
            if (c.how == kStop)
                testenv::save_screenshot(d.Dialog(), "coffer_wait_400");
        }, "texts");
        // Declared outside the branch because the script fills it in during Run, and the window
        // must still be reachable for the clean-up afterwards.
        HWND other = nullptr;
        if (c.how == kStop) {
            driver.Click(IDOK);
        } else if (c.how == kActivate) {
            driver.Click(IDCANCEL);
        } else {
            driver.Check([&](testenv::DialogDriver &d) {
                // The dialog has to hold the activation before it can lose it, so it is made
                // active first.
                SetActiveWindow(d.Dialog());
                other = CreateWindowExA(0, "STATIC", "other", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                                        nullptr, nullptr);
                SetActiveWindow(other);
            }, "another window takes the activation");
        }
        // In the deactivation case no button was clicked, so the dialog has to close by itself for
        // this step to pass.
        driver.ExpectClosed();
        EXPECT_EQ(driver.Run([] { return INT_PTR(wait_dialog("NOTEPAD.EXE")); }), c.result);
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        // Only the deactivation case creates the window; in the other two the handle is still
        // null.
        if (other)
            DestroyWindow(other);
    }
}
