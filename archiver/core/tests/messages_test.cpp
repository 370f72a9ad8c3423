// The string table loader, message boxes through the prompt seam, the busy state and the
// output log.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core_test_util.h"
#include "resource_ids.h"

using coffertest::PromptRecorder;

// Checks the program's texts, boxes, busy state and output log without anyone at the screen. A
// PromptRecorder takes the place of the real message box while it is in scope and keeps text,
// caption and style of what would have been shown. Its list grows through a test, so the index of
// a box is the number of boxes before it. The busy and centring tests use plain STATIC windows as
// the main window. SetUp resets the program state these tests share through g_coffer.
class MessagesTest : public ::testing::Test {
protected:
    void SetUp() override { coffertest::reset_program_state(); }
};

TEST_F(MessagesTest, JoinsTextsMarkedWithExclamationAndRotatesThreeBuffers)
{
    PromptRecorder boxes;
    // One call returns the whole joined text; the marks that ask for a continuation do not appear
    // in it.
    char *joined = load_res_string(64000);
    EXPECT_STREQ(joined, "Primera parte, segunda parte, tercera.");
    char *second = load_res_string(64003);
    char *third = load_res_string(IDS_COFFER);
    EXPECT_STREQ(joined, "Primera parte, segunda parte, tercera.") << "valid until the third next call";
    EXPECT_STREQ(second, "suelto");
    EXPECT_STREQ(third, "Coffer");
    char *fourth = load_res_string(IDS_SI);
    // Compares pointers, not texts: with three buffers in rotation, the fourth result lies where
    // the first was, and joined now reads "si" as well.
    EXPECT_EQ(fourth, joined) << "the fourth call reuses the first buffer";
    EXPECT_STREQ(fourth, "si");
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(MessagesTest, MissingOrOverlongStringsAreReportedAndYieldWhatWasCollected)
{
    std::string first_piece;   // the too-long chain keeps its first piece of 290 characters
    // 29 rounds of 10 digits give the 290 characters.
    for (int i = 0; i < 29; i++)
        first_piece += "0123456789";
    struct Case {
        // The box names the id that failed, which can be a later one than was asked for: loading
        // 64020 reports 64021, its missing continuation, and still returns the first piece.
        UINT id;
        const char *box;
        std::string result;
    } cases[] = {
        {64100, "Internal error: string resource not found: 64100.", ""},
        // texts of the table reach the program in code page 1252
        {64020, "Internal error: string resource not found: 64021.", "sin continuaci\xf3n: "},
        {64010, "Internal error: string resource too long: 64011.", first_piece},
    };
    for (const Case &c : cases) {
        PromptRecorder boxes;
        // Copied into a string at once, because the returned buffer is reused by later calls.
        std::string result = load_res_string(c.id);
        EXPECT_EQ(result, c.result) << c.id;
        ASSERT_EQ(boxes.boxes().size(), 1u) << c.id;
        EXPECT_EQ(boxes.boxes()[0].text, c.box);
        EXPECT_EQ(boxes.boxes()[0].caption, "Coffer");
        EXPECT_EQ(boxes.boxes()[0].style & MB_ICONMASK, UINT(MB_ICONHAND));
    }
}

TEST_F(MessagesTest, MessageBoxEndsTextsWithAFullStopAndBoundsThem)
{
    // A full stop is added after a letter or a space, but not after a full stop or a question
    // mark, and an empty text stays empty.
    struct Case {
        std::string text;
        std::string shown;
    } cases[] = {
        {"Archivo no encontrado", "Archivo no encontrado."},
        {"Listo.", "Listo."},
        {"¿Reemplazar?", "¿Reemplazar?"},
        {"", ""},
        {"termina en espacio ", "termina en espacio ."},
    };
    for (const Case &c : cases) {
        PromptRecorder boxes;
        message_box(0, nullptr, c.text.c_str(), MB_OK);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, c.shown);
        EXPECT_EQ(boxes.boxes()[0].caption, "Coffer");
    }

    // Long texts from callers (a 2,000-character path list) are cut, never fatal.
    PromptRecorder boxes;
    std::string longer(2000, 'x');
    message_box(0, nullptr, longer.c_str(), MB_OK);
    // The formatted text would be 2000 + 1 + 3 = 2004 characters; the cut falls inside the first
    // argument, so "fin" is lost.
    message_box_printf(0, nullptr, MB_OK, "%s|%s", longer.c_str(), "fin");
    ASSERT_EQ(boxes.boxes().size(), 2u);
    EXPECT_LE(boxes.boxes()[0].text.size(), 898u);
    EXPECT_EQ(boxes.boxes()[0].text.back(), '.');
    EXPECT_EQ(boxes.boxes()[1].text.size(), 560u) << "559 characters of the formatted text and the full stop";
    // The reentry counter must be back at 0, also after texts that were cut.
    EXPECT_EQ(g_coffer.error_reentry_count, 0);
}

TEST_F(MessagesTest, HelpButtonOnlyFromTopicTwoAndTopicRestoredAfterwards)
{
    // 77 is none of the topics below, so a topic left behind by a box would show.
    g_coffer.help_topic = 77;
    struct Case {
        WORD topic;
        UINT style_in;
        bool help;
    } cases[] = {{0, MB_OK | MB_HELP, false}, {1, MB_OK, false}, {2, MB_OK, true}, {342, MB_YESNO, true}};
    // The first case passes MB_HELP in and expects it removed: the topic alone decides, not the
    // caller's style.
    for (const Case &c : cases) {
        PromptRecorder boxes;
        message_box_raw(c.topic, nullptr, "texto", "Coffer", c.style_in);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ((boxes.boxes()[0].style & MB_HELP) != 0, c.help) << c.topic;
        // The help bit is masked on both sides; the other style bits must come through unchanged.
        EXPECT_EQ(boxes.boxes()[0].style & ~UINT(MB_HELP), c.style_in & ~UINT(MB_HELP));
        EXPECT_EQ(g_coffer.help_topic, 77);
    }
}

TEST_F(MessagesTest, SmallBoxesUseTheirStringsOnce)
{
    PromptRecorder boxes;
    EXPECT_STREQ(yes_no_text(1), "si");
    EXPECT_STREQ(yes_no_text(0), "no");

    g_coffer.low_resources_warning = true;
    warn_low_resources();
    // The second call must stay silent, so one box is expected from the two.
    warn_low_resources();
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].style & MB_ICONMASK, UINT(MB_ICONINFORMATION));
    EXPECT_NE(boxes.boxes()[0].text.find("Quedan muy pocos recursos"), std::string::npos);

    // SYSTEMTIME puts the day of the week between month and day, so this is 31 December 2099, one
    // second before the next value.
    SYSTEMTIME y2099 = {2099, 12, 5, 31, 23, 59, 59, 0};
    SYSTEMTIME y2100 = {2100, 1, 5, 1, 0, 0, 0, 0};
    EXPECT_EQ(check_system_year_at(&y2099), 1);
    EXPECT_EQ(check_system_year_at(&y2100), 0);
    // The year 2099 added no box; the second one belongs to 2100.
    ASSERT_EQ(boxes.boxes().size(), 2u);
    EXPECT_NE(boxes.boxes()[1].text.find("a\xf1o\n\n\t2100\n\n"), std::string::npos) << boxes.boxes()[1].text;

    // 0x3002 is 3 * 4096 + 2 = 12290, the decimal number the box shows.
    show_common_dialog_error(0x3002);
    ASSERT_EQ(boxes.boxes().size(), 3u);
    EXPECT_EQ(boxes.boxes()[2].text, "CommDlgExtendedError 12290");
}

// Busy state against a real window that stands for the main window.
TEST_F(MessagesTest, BusyStateNestsAndMarksTheMainWindow)
{
    HWND main = CreateWindowExA(0, "STATIC", "main", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(main, nullptr);
    g_coffer.main_window = main;
    // Static because the hook lambdas capture nothing. They are assigned again below, as a
    // static's initialiser runs just once per process.
    static bool lamp;
    static int lamp_changes;
    lamp = false;
    lamp_changes = 0;
    g_coffer.hooks.busy_lamp_on = [] { return lamp; };
    g_coffer.hooks.set_busy_lamps = [](bool busy) { lamp = busy; lamp_changes++; };
    // The window property reads 1 while busy, 2 when idle again, and 0 before it was ever set.
    auto prop = [&] { return reinterpret_cast<UINT_PTR>(GetPropA(main, "busy")); };

    EXPECT_EQ(prop(), 0u) << "absent before the first busy state";
    busy_begin();
    busy_begin();
    EXPECT_EQ(prop(), 1u);
    EXPECT_TRUE(lamp);
    EXPECT_EQ(lamp_changes, 1) << "the lamp is lit once";
    busy_end();
    EXPECT_EQ(prop(), 1u) << "still busy after one of two ends";
    EXPECT_TRUE(g_coffer.busy_cursor_active);
    busy_end();
    EXPECT_EQ(prop(), 2u);
    EXPECT_FALSE(lamp);
    EXPECT_FALSE(g_coffer.busy_cursor_active);

    // Marks the window busy by hand while the count is 0, which sets up an end without a begin.
    SetPropA(main, "busy", reinterpret_cast<HANDLE>(1));
    busy_end();   // unmatched: idle again, counter stays 0
    EXPECT_EQ(prop(), 2u);
    EXPECT_EQ(g_coffer.busy_count, 0);
    // Reaching 1 shows that the unmatched end did not take the count to -1, from where this call
    // would give 0.
    busy_begin();
    EXPECT_EQ(g_coffer.busy_count, 1);
    busy_end();
    DestroyWindow(main);
}

TEST_F(MessagesTest, OutputLogKeepsLinesInOrderAndCutsFormattedOnes)
{
    output_log_clear();
    EXPECT_EQ(output_log_has_lines(), 0);
    output_log_add_line("uno");
    output_log_printf("%s %d", "dos", 2);
    // 1000 characters go in and 299 are kept; the line added without formatting is not used to
    // test a limit.
    output_log_printf("%s", std::string(1000, 'z').c_str());
    EXPECT_EQ(output_log_has_lines(), 1);
    // output_log_first starts the walk and output_log_next moves it on, returning null after the
    // last line, so these calls depend on their order.
    EXPECT_STREQ(output_log_first(), "uno");
    EXPECT_STREQ(output_log_next(), "dos 2");
    EXPECT_EQ(std::string(output_log_next()), std::string(299, 'z'));
    EXPECT_EQ(output_log_next(), nullptr);
    output_log_clear();
    EXPECT_EQ(output_log_has_lines(), 0);
    EXPECT_EQ(output_log_first(), nullptr);
}

static INT_PTR CALLBACK plain_dialog_proc(HWND, UINT msg, WPARAM, LPARAM)
{
    // TRUE for WM_INITDIALOG lets Windows set the focus; 0 for the rest leaves them to the default
    // handling.
    return msg == WM_INITDIALOG;
}

TEST_F(MessagesTest, DefaultButtonAndTheBoxCentredWhenItTakesActivation)
{
    HWND dialog = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_CAUTION), nullptr,
                                     plain_dialog_proc, 0);
    ASSERT_NE(dialog, nullptr);
    // DM_GETDEFID returns the id in the low word and a flag in the high word, hence LOWORD.
    EXPECT_EQ(LOWORD(SendMessageA(dialog, DM_GETDEFID, 0, 0)), IDOK);
    set_default_push_button(dialog, IDCANCEL);
    EXPECT_EQ(LOWORD(SendMessageA(dialog, DM_GETDEFID, 0, 0)), IDCANCEL);
    // The low four bits of the style hold the button type. Both buttons are checked, since the old
    // default must lose its heavy border when the new one gains it.
    EXPECT_EQ(GetWindowLongA(GetDlgItem(dialog, IDCANCEL), GWL_STYLE) & 0xF, BS_DEFPUSHBUTTON);
    EXPECT_EQ(GetWindowLongA(GetDlgItem(dialog, IDOK), GWL_STYLE) & 0xF, BS_PUSHBUTTON);
    DestroyWindow(dialog);

    HWND main = CreateWindowExA(0, "STATIC", "main", WS_POPUP, 100, 100, 400, 300, nullptr, nullptr, nullptr, nullptr);
    HWND box = CreateWindowExA(0, "STATIC", "box", WS_POPUP, 0, 0, 100, 50, nullptr, nullptr, nullptr, nullptr);
    g_coffer.main_window = main;
    g_coffer.message_box_pending = true;
    // With WA_INACTIVE, lParam is the window being activated, here the box. It is centred over the
    // main window: left 100 + 150 = 250, top 100 + 125 = 225.
    EXPECT_EQ(dialog_common_messages(main, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(box)), 0);
    RECT r;
    GetWindowRect(box, &r);
    EXPECT_EQ(r.left, 100 + (400 - 100) / 2);
    EXPECT_EQ(r.top, 100 + (300 - 50) / 2);
    EXPECT_FALSE(g_coffer.message_box_pending);
    // Back to the corner, so that the same message, now with the pending flag cleared, can be seen
    // to move nothing.
    SetWindowPos(box, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    dialog_common_messages(main, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(box));
    GetWindowRect(box, &r);
    EXPECT_EQ(r.left, 0) << "only while a box is pending";
    DestroyWindow(box);
    DestroyWindow(main);

    PromptRecorder boxes;
    // Set directly before the call and after the recorder exists, because other calls in between
    // could overwrite the thread's last error.
    SetLastError(ERROR_FILE_NOT_FOUND);
    show_last_error_box(nullptr);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].style & MB_ICONMASK, UINT(MB_ICONHAND));
    EXPECT_FALSE(boxes.boxes()[0].text.empty());
}
