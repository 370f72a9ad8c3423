// Message boxes and the caution dialog on the screen, driven as a person would (screenshots
// coffer_box_*.png and coffer_caution_1400.png).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "archiver/core/common/services.h"
#include "core_test_util.h"
#include "archiver/core/datetime/datetime.h"
#include "resource_ids.h"
#include "testing/screenshot.h"

using coffertest::ScratchSettings;

// Shows real message boxes and dialogs and answers them from a script. Each test first queues
// steps on a DialogDriver (wait, check, click, expect closed), then hands Run the call that opens
// the dialog. Run gives back that call's result, and Succeeded and Report tell how the script
// went. Values that exist only while a dialog is open are copied out by Check steps and compared
// afterwards. Message boxes are found by this callback and find_box, the other dialogs by their
// ids.
static BOOL CALLBACK match_coffer_box(HWND hwnd, LPARAM param)
{
    char cls[16] = "", caption[16] = "";
    GetClassNameA(hwnd, cls, sizeof cls);
    GetWindowTextA(hwnd, caption, sizeof caption);
    // #32770 is the class Windows gives to dialogs and message boxes alike, so the caption is
    // needed as well.
    if (IsWindowVisible(hwnd) && !strcmp(cls, "#32770") && !strcmp(caption, "Coffer")) {
        *reinterpret_cast<HWND *>(param) = hwnd;
        // FALSE ends the enumeration, so the first match is kept.
        return FALSE;
    }
    return TRUE;
}

// The visible message box of this thread captioned "Coffer".
static HWND find_box()
{
    // Stays null when no window matches, which lets a caller poll until the box is up.
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), match_coffer_box, reinterpret_cast<LPARAM>(&found));
    return found;
}

class MessagesGuiTest : public ::testing::Test {
protected:
    void SetUp() override { coffertest::reset_program_state(); }
};

TEST_F(MessagesGuiTest, RealBoxHasAHelpButtonOnlyFromTopicTwo)
{
    struct Case {
        WORD topic;
        bool help;
    } cases[] = {{0, false}, {1, false}, {2, true}};
    for (const Case &c : cases) {
        testenv::DialogDriver driver;
        // Starts as the opposite of the expected answer, so a Check step that never ran fails the
        // comparison below.
        bool has_help = !c.help;
        HWND box = nullptr;
        // The condition also stores the handle, which the Check step after it needs.
        driver.WaitUntil([&](testenv::DialogDriver &) { return (box = find_box()) != nullptr; }, "the box")
            .Check([&](testenv::DialogDriver &) {
                has_help = GetDlgItem(box, IDHELP) != nullptr;
                testenv::save_screenshot(box, "coffer_box_topic_" + std::to_string(c.topic));
            }, "look at the box")
            .ExpectPrompt("Archivo no encontrado.", IDOK);
        // The text goes in without a full stop, while the script expects the box to show one.
        INT_PTR result = driver.Run([&] { return message_box(c.topic, nullptr, "Archivo no encontrado", MB_OK); });
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(has_help, c.help) << "topic " << c.topic;
    }
}

TEST_F(MessagesGuiTest, CautionAsksUntilTickedThenAnswersAtOnce)
{
    // All calls below share this store and depend on their order: the first two must leave the
    // caution on, and the third turns it off for the last.
    ScratchSettings store("caution");
    const char *text = "Los ficheros seleccionados se borrar\xe1n del archivo.";
    {
        testenv::DialogDriver driver;   // Cancel: 0, nothing stored
        driver.WaitDialogId(IDD_CAUTION).Click(IDCANCEL).ExpectClosed();
        INT_PTR result = driver.Run([&] { return show_caution_dialog(nullptr, text, "DeleteCaution", 40); });
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        EXPECT_EQ(result, 0);
        // A missing key reads as 0 here, the same as a stored 0.
        EXPECT_EQ(settings_get_int("caution", "DeleteCaution", 0, kSettingsFile), 0);
    }
    {
        testenv::DialogDriver driver;   // OK without the tick: 1, still asked next time
        driver.WaitDialogId(IDD_CAUTION).Click(IDOK).ExpectClosed();
        EXPECT_EQ(driver.Run([&] { return show_caution_dialog(nullptr, text, "DeleteCaution", 40); }), 1);
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        EXPECT_EQ(settings_get_int("caution", "DeleteCaution", 0, kSettingsFile), 0);
    }
    {
        testenv::DialogDriver driver;   // OK with the tick: "1" written
        // Both are filled while the dialog is open; after it closes, the globals they copy must be
        // back at 0.
        WORD topic_inside = 0, dialog_inside = 0;
        driver.WaitDialogId(IDD_CAUTION)
            .Check([&](testenv::DialogDriver &d) {
                EXPECT_EQ(d.Text(IDC_CAUTION_TEXT), text);
                // STM_GETICON returns 0 when the static control has no icon.
                EXPECT_NE(SendMessageA(d.Control(IDC_CAUTION_ICON), STM_GETICON, 0, 0), 0);
                topic_inside = g_coffer.help_topic;
                dialog_inside = g_coffer.dialog_id;
            }, "text, icon, help topic")
            .SetCheck(IDC_CAUTION_DONT_SHOW, BST_CHECKED)
            .Check([](testenv::DialogDriver &d) { testenv::save_screenshot(d.Dialog(), "coffer_caution_1400"); },
                   "screenshot")
            .Click(IDOK)
            .ExpectClosed();
        EXPECT_EQ(driver.Run([&] { return show_caution_dialog(nullptr, text, "DeleteCaution", 40); }), 1);
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        EXPECT_EQ(topic_inside, 40);
        EXPECT_EQ(dialog_inside, IDD_CAUTION);
        EXPECT_EQ(g_coffer.help_topic, 0);
        EXPECT_EQ(g_coffer.dialog_id, 0);
        char value[8] = "";
        // Read as text, since the exact string written matters here and not just its number.
        settings_get_string("caution", "DeleteCaution", "", value, sizeof value, kSettingsFile);
        EXPECT_STREQ(value, "1");
    }
    // Turned off: answered at once, no dialog.
    EXPECT_EQ(show_caution_dialog(nullptr, text, "DeleteCaution", 40), 1);
}

// With "InvalidDateAssert" set, repairing a date reports the caller's place first.
static UINT g_exit_code_seen;
// Returns instead of ending the process, so control goes back to the date code, which can then
// finish the repair. The hook is passed nothing but the code, hence the global.
static void record_exit(UINT code)
{
    g_exit_code_seen = code;
}

TEST_F(MessagesGuiTest, InvalidDateIsReportedUnderInvalidDateAssert)
{
    ScratchSettings store("datetime_assert");
    settings_write_string("Coffer", "InvalidDateAssert", "1", kSettingsFile);
    g_exit_code_seen = 0;
    g_exit_process = record_exit;   // the reporter ends the process after a declined report
    testenv::DialogDriver driver;
    std::string shown;
    driver.WaitDialogId(IDD_INTERNAL_ERROR)
        .Check([&](testenv::DialogDriver &d) { shown = d.Text(IDC_IE_MESSAGE); }, "read")
        .Click(IDCANCEL)
        .ExpectClosed();
    DateTime d;
    driver.Run([&] {
        // 2001 is not a leap year, so 29 February does not exist and the fields are invalid.
        d.init_from_fields(2001, 2, 29, 0, 0, 0, 0);
        return INT_PTR(0);
    });
    // Put back here because the fixture has no TearDown; a later test would otherwise record an
    // exit instead of making it.
    g_exit_process = [](UINT code) { ExitProcess(code); };
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    // The number 81 is part of the expected text, so this fails if the reported place changes.
    // \xed is the accented i in code page 1252.
    EXPECT_EQ(shown, "Error interno de Coffer en el fichero datetime l\xednea 81");
    EXPECT_EQ(g_exit_code_seen, 1u);
    EXPECT_TRUE(d.is_valid()) << "repaired to now after the report";
}

TEST_F(MessagesGuiTest, WebOrHelpDialogAnswersWithTheButtonPressed)
{
    // An empty shot name means no screenshot, so the dialog is pictured once and not for each
    // button.
    struct Case {
        int button;
        const char *shot;
    } cases[] = {{IDC_WOH_WEB, "coffer_dialog_100_driven"}, {IDC_WOH_HELP, ""}, {IDCANCEL, ""}};
    for (const Case &c : cases) {
        testenv::DialogDriver driver;
        std::string text, caption;
        driver.WaitDialogId(IDD_WEB_OR_HELP)
            .Check([&](testenv::DialogDriver &d) {
                text = d.Text(IDC_WOH_TEXT);
                caption = testenv::DialogDriver::WindowText(d.Dialog());
                if (c.shot[0])
                    testenv::save_screenshot(d.Dialog(), c.shot);
            }, "read")
            .Click(c.button)
            .ExpectClosed();
        INT_PTR answer = driver.Run([] { return INT_PTR(web_or_help_question(IDS_FAQ_QUESTION, IDS_WEB_OR_HELP_CAPTION)); });
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        // The answer is the id of the pressed control itself, with IDCANCEL for a cancel.
        EXPECT_EQ(answer, c.button);
        EXPECT_NE(text.find("preguntas m\xe1s frecuentes"), std::string::npos) << text;
        EXPECT_EQ(caption, "P\xe1gina web o ayuda");
    }
}

TEST_F(MessagesGuiTest, FontDialogChoosesTheProgramsFont)
{
    // Cleared first, so that finding it true below proves that OK set it.
    g_program_font_set = false;
    testenv::DialogDriver driver;
    WORD dialog_inside = 0;
    driver.WaitDialogId(DLGID_FONT)
        .Check([&](testenv::DialogDriver &d) {
            // The dialog id is published while the dialog is open and must be 0 again once it has
            // closed.
            dialog_inside = g_coffer.dialog_id;
            testenv::save_screenshot(d.Dialog(), "coffer_font_dialog");
        }, "look")
        .Click(IDOK)
        .ExpectClosed();
    INT_PTR chosen = driver.Run([] { return INT_PTR(set_program_font()); });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    EXPECT_EQ(chosen, 1);
    EXPECT_TRUE(g_program_font_set);
    EXPECT_NE(g_program_font.lfFaceName[0], '\0');
    EXPECT_EQ(dialog_inside, DLGID_FONT);
    EXPECT_EQ(g_coffer.dialog_id, 0);

    // A second driver with its own script; the first one has already played its steps.
    testenv::DialogDriver cancel;
    cancel.WaitDialogId(DLGID_FONT).Click(IDCANCEL).ExpectClosed();
    // The common dialogs return FALSE for a cancel and for an error alike, so an error box shown
    // for a plain cancel would be caught here.
    coffertest::PromptRecorder boxes;
    EXPECT_EQ(cancel.Run([] { return INT_PTR(set_program_font()); }), 0);
    EXPECT_TRUE(cancel.Succeeded()) << cancel.Report();
    EXPECT_TRUE(boxes.boxes().empty()) << "a cancel is not a failure";
}
