// Tips (9000): the sequence with its conditions and wrap, the start-up choice as stored, the
// dialog driven with a screenshot; the About box (700) and its "Ver Sistema" report.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "../../core/tests/core_test_util.h"
#include "resource_ids.h"
#include "archiver/core/settings/settings.h"
#include "testing/screenshot.h"
#include "tips.h"
#include "ui_test_util.h"

namespace {

class TipsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        coffertest::reset_program_state();
        s_bits = 24;
        m_saved_bits = g_display_bits;
        g_display_bits = [] { return s_bits; };
    }
    void TearDown() override { g_display_bits = m_saved_bits; }
    static std::string setting(const char *key)
    {
        char value[32];
        settings_get_string("Coffer", key, "(none)", value, sizeof value, kSettingsFile);
        return value;
    }
    static inline int s_bits = 24;
    int (*m_saved_bits)(void) = nullptr;
    coffertest::ScratchSettings m_settings{"ui-tips"};
    uitest::ScratchHives m_hives{::testing::UnitTest::GetInstance()->current_test_info()->name()};
    coffertest::PromptRecorder m_prompts;
};

// From 0 the first tip; conditional tips are passed over when their condition fails and shown
// when it holds; after the last the sequence wraps. The program's tips: 10000, 10010 ?QV,
// 10020 @40, 10030 ?HC, 10040 ?MA, 10050.
TEST_F(TipsTest, SequenceConditionsAndWrap)
{
    EXPECT_EQ(tip_next(0), 10000);
    EXPECT_EQ(tip_next(10000), 10010) << "QuikviewSeen unset";
    EXPECT_EQ(tip_next(10020), 10050) << "24 bits, no mail program";
    EXPECT_EQ(tip_next(10050), 10000) << "wraps";
    EXPECT_EQ(tip_next(12345), 10000);

    settings_write_string("Coffer", "QuikviewSeen", "1", kSettingsFile);
    EXPECT_EQ(tip_next(10000), 10020);
    s_bits = 8;
    EXPECT_EQ(tip_next(10020), 10030);
    s_bits = 24;
    settings_write_string("Coffer", "LowRes", "1", kSettingsFile);
    EXPECT_EQ(tip_next(10020), 10030);
    settings_write_string("Coffer", "LowRes", "0", kSettingsFile);
    uitest::set_string(g_shell.classes, "mailto\\shell\\open\\command", nullptr, "mail.exe %1");
    EXPECT_EQ(tip_next(10030), 10040);

    std::string text;
    WORD topic = 99;
    ASSERT_TRUE(tip_text(10010, &text, &topic));
    EXPECT_EQ(text.rfind("Con QuickView", 0), 0u) << "the condition mark is not shown: " << text;
    EXPECT_EQ(topic, 0);
    ASSERT_TRUE(tip_text(10020, &text, &topic));
    EXPECT_EQ(topic, 40);
    EXPECT_EQ(text.rfind("Las carpetas", 0), 0u) << text;
}

// ShowTips 7 counts as 1: the middle entry is selected and 1 is written back on closing; Next
// moves on and LastTip follows the tip shown.
TEST_F(TipsTest, DialogShowsAndWritesBack)
{
    settings_write_string("Coffer", "ShowTips", "7", kSettingsFile);
    settings_write_string("Coffer", "LastTip", "0", kSettingsFile);
    testenv::DialogDriver driver;
    driver.WaitDialogId(IDD_TIPS)
        .Check([](testenv::DialogDriver &d) {
            EXPECT_EQ(d.Selection(IDC_TIP_SHOW), "Mostrar al empezar si el archivo no es Zip");
            EXPECT_EQ(d.Text(IDC_TIP_TEXT).rfind("Puede arrastrar", 0), 0u) << d.Text(IDC_TIP_TEXT);
            EXPECT_EQ(d.Text(IDC_TIP_HEADING), "  Sabias  que....");
            testenv::save_screenshot(d.Dialog(), "coffer_ui_9000_tips");
        }, "first tip")
        .Click(IDOK)
        .Check([](testenv::DialogDriver &d) {
            EXPECT_EQ(d.Text(IDC_TIP_TEXT).rfind("Con QuickView", 0), 0u) << d.Text(IDC_TIP_TEXT);
        }, "next tip")
        .Click(IDCANCEL)
        .ExpectClosed();
    driver.Run([] {
        tips_show(nullptr, true, false);
        return INT_PTR(0);
    });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    EXPECT_EQ(setting("ShowTips"), "1");
    EXPECT_EQ(setting("LastTip"), "10010");

    // Choosing "never" is stored as 0, and a start-up then shows nothing.
    testenv::DialogDriver never;
    never.WaitDialogId(IDD_TIPS).PickComboIndex(IDC_TIP_SHOW, 2).Click(IDCANCEL).ExpectClosed();
    never.Run([] {
        tips_show(nullptr, true, false);
        return INT_PTR(0);
    });
    EXPECT_TRUE(never.Succeeded()) << never.Report();
    EXPECT_EQ(setting("ShowTips"), "0");
    tips_show(nullptr, false, false);   // returns at once: a dialog would block the test
    settings_write_string("Coffer", "ShowTips", "1", kSettingsFile);
    tips_show(nullptr, false, true);    // an archive was named: none either
}

// The About box with its texts; "Ver Sistema" reports the program, Windows, memory and display
// first, then the browser, the folder options and the libraries.
TEST_F(TipsTest, AboutBoxAndSystemReport)
{
    testenv::DialogDriver driver;
    driver.WaitDialogId(IDD_ABOUT)
        .Check([](testenv::DialogDriver &d) {
            EXPECT_EQ(d.Text(IDC_ABOUT_CAPTION), "Coffer 7.0");
            EXPECT_NE(d.Text(IDC_ABOUT_TEXT), "");
            testenv::save_screenshot(d.Dialog(), "coffer_ui_700_about");
        }, "texts")
        .Click(IDC_ABOUT_SYSTEM)
        .WaitDialog("Ver: Sistema")
        .Check([](testenv::DialogDriver &d) {
            const int text_control = 2703;   // the viewer's text
            EXPECT_NE(d.Text(text_control).find("Pantalla:"), std::string::npos) << d.Text(text_control);
            PostMessageA(d.Dialog(), WM_CLOSE, 0, 0);   // the viewer's caption close
        }, "system report in the viewer")
        .ExpectClosed()
        .WaitDialogId(IDD_ABOUT)
        .Click(IDOK)
        .ExpectClosed();
    driver.Run([] {
        about_show_dialog(nullptr);
        return INT_PTR(0);
    });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();

    const std::string report = about_system_report();
    size_t last = 0;
    for (const char *part : {"Carpeta:", "Windows:", "Memoria:", "Pantalla:", "Internet Explorer", "Folder Options:",
                             "riched32.dll", "comctl32.dll\tver: "}) {
        size_t at = report.find(part);
        EXPECT_NE(at, std::string::npos) << part << "\n" << report;
        if (at != std::string::npos) {
            EXPECT_GE(at, last) << part << " out of order";
            last = at;
        }
    }
}

}  // namespace
