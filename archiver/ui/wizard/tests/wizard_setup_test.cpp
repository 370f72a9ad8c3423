// The favourite-folder search of the classic interface (dialog 5400, run by the favourites
// dialog 11000 while there is no favourite folder) and the file-type filter of both dialogs,
// over a temporary tree standing for the hard disks; the setup's wizard branch, driven from the
// setup's first page through the wizard frame into the wizard; the About box's pictures.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "../../../ops/tests/ops_test_support.h"
#include "../../tests/ui_test_util.h"
#include "archiver/ui/setup/setup_wizard.h"
#include "archiver/ui/ui.h"
#include "resource_ids.h"
#include "archiver/core/settings/settings.h"
#include "setup/setup.h"
#include "testing/files.h"
#include "testing/screenshot.h"
#include "tips.h"
#include "wizard_internal.h"

using opstest::OpsWorld;
using opstest::PromptRecorder;
using opstest::fixture;
using opstest::scratch_dir;

namespace {

std::string g_disk;   // the folder the searches take for the hard disks

class WizardSearchSetup : public ::testing::Test {
protected:
    WizardSearchSetup() : m_world("wizard-setup") {}
    void SetUp() override
    {
        g_coffer.chicago = true;
        wizard_reset_seams();
        wizard_forget_options();
        found_list_reset();
        g_wizard = wizard_frame();
        // the hard disks: zips\a.zip, lzh\b.lzh and an empty download folder
        g_disk = scratch_dir("wizard-disk");
        testenv::remove_tree(g_disk);
        for (const char *dir : {"", "\\zips", "\\lzh", "\\download"})
            CreateDirectoryA((g_disk + dir).c_str(), nullptr);
        const std::string zip = opstest::read_file(fixture("zip\\plain.zip"));
        EXPECT_TRUE(opstest::write_file(g_disk + "\\zips\\a.zip", zip));
        EXPECT_TRUE(opstest::write_file(g_disk + "\\lzh\\b.lzh", "-lh0-"));
        m_saved_roots = g_search_disk_roots;
        g_search_disk_roots = [] { return std::vector<std::string>{g_disk}; };
        settings_write_string("WIZARD", "AutoAddDir", "8121", kSettingsFile);
        settings_write_string("WIZARD", "ExtractTo", scratch_dir("wizard-setup-unzipped").c_str(), kSettingsFile);
    }
    void TearDown() override
    {
        g_search_disk_roots = m_saved_roots;
        wizard_forget_options();
        wizard_reset_seams();
        g_coffer.wizard_mode = false;
        testenv::remove_tree(g_disk);
    }
    static std::vector<std::string> rows()
    {
        std::vector<std::string> out;
        for (const found_archive &a : g_found.rows)
            out.push_back(a.folder + "\\" + a.name);
        return out;
    }
    OpsWorld m_world;
    PromptRecorder m_boxes;
    uitest::ScratchHives m_hives{"wizard-setup"};   // the setup's registry writes
    std::vector<std::string> (*m_saved_roots)(void) = nullptr;
};

int combo_selection(testenv::DialogDriver &d, int id)
{
    return int(SendMessageA(d.Control(id), CB_GETCURSEL, 0, 0));
}

}  // namespace

// Without favourite folders the favourites dialog first runs the favourite-folder search
// (5400); its filter chooses the file type (stored as FilterIndex) and the folders holding such
// files become favourites, counted by 9041. In 11000 another type lists the favourites again;
// search results are searched again after 694, in the dialog that replaces results (8800).
TEST_F(WizardSearchSetup, FavouriteSearchDialogAndTheFilter)
{
    const std::string lzh = g_disk + "\\lzh\\b.lzh", zip = g_disk + "\\zips\\a.zip";
    // the dialog each walk of the disks ran in
    static std::vector<UINT_PTR> s_walked_in;
    s_walked_in.clear();
    g_search_disk_roots = [] {
        s_walked_in.push_back(reinterpret_cast<UINT_PTR>(GetPropA(GetActiveWindow(), "Fw.DialogTemplate")));
        return std::vector<std::string>{g_disk};
    };
    testenv::DialogDriver driver;
    driver.WaitDialogId(IDD_WIZ_FAVOURITE_SEARCH)
        .Check([](testenv::DialogDriver &d) {
            EXPECT_EQ(d.CheckState(IDC_WIZ_SEARCH_FULL), BST_CHECKED);
            EXPECT_EQ(combo_selection(d, IDC_WIZ_FAV_FILTER), 0) << "FilterIndex 1 by default";
            testenv::save_screenshot(d.Dialog(), "coffer_wizard_5400_search");
        }, "search dialog")
        .PickComboIndex(IDC_WIZ_FAV_FILTER, 4)   // "Archivos LZH y ARJ"
        .Click(IDOK)
        .ExpectPrompt("carpetas en sus Carpetas Favoritos Zip", IDOK)
        .WaitDialogId(IDD_WIZ_FAVOURITES)
        .WaitUntil([&](testenv::DialogDriver &) { return rows() == std::vector<std::string>{lzh}; }, "lzh listed")
        .Check([&](testenv::DialogDriver &d) {
            EXPECT_EQ(settings_get_int("Coffer", "FilterIndex", 0, kSettingsFile), 5);
            EXPECT_EQ(combo_selection(d, IDC_WIZ_FAV_FILTER), 4);
            EXPECT_TRUE(is_favourite_folder((g_disk + "\\lzh").c_str()));
            EXPECT_TRUE(is_favourite_folder((g_disk + "\\download").c_str())) << "a download folder";
            EXPECT_FALSE(is_favourite_folder((g_disk + "\\zips").c_str())) << "no file of the chosen type";
            testenv::save_screenshot(d.Dialog(), "coffer_wizard_11000_after_search");
        }, "favourites")
        // another type over the favourites: listed again, none of them holds a zip
        .PickComboIndex(IDC_WIZ_FAV_FILTER, 0)
        .Check([](testenv::DialogDriver &d) {
            EXPECT_TRUE(rows().empty());
            EXPECT_EQ(d.Text(IDC_WIZ_LIST_CAPTION), "No se encontraron archivos Zip en sus carpetas favoritas.");
            EXPECT_FALSE(d.IsEnabled(IDOK));
        }, "no zip among the favourites")
        // a search of the disks for zips, then the type changed over its results: 694, again
        .Click(IDC_WIZ_SEARCH)
        .WaitDialogId(IDD_WIZ_SEARCH)
        .Click(IDOK)
        .WaitDialogId(IDD_WIZ_FAVOURITES)
        .WaitUntil([&](testenv::DialogDriver &) { return rows() == std::vector<std::string>{zip}; }, "zip found")
        .PickComboIndex(IDC_WIZ_FAV_FILTER, 4)
        .ExpectPrompt("ha cambiado a LZH y ARJ", IDYES)
        .WaitUntil([&](testenv::DialogDriver &) { return rows() == std::vector<std::string>{lzh}; }, "searched again")
        .Check([](testenv::DialogDriver &d) {
            EXPECT_EQ(g_found.kind, 2);
            EXPECT_NE(d.Text(IDC_WIZ_LIST_CAPTION).find("Resultados"), std::string::npos) << d.Text(IDC_WIZ_LIST_CAPTION);
            testenv::save_screenshot(d.Dialog(), "coffer_wizard_11000_filter_searched_again");
        }, "results of the new type")
        .Click(IDOK)
        .ExpectClosed();
    char path[MAX_PATH] = "";
    EXPECT_EQ(driver.Run([&] { return INT_PTR(favorites_choose_archive(nullptr, path)); }), 1);
    EXPECT_TRUE(driver.Succeeded()) << driver.Report() << m_boxes.all();
    EXPECT_EQ(std::string(path), lzh);
    EXPECT_EQ(settings_get_int("Coffer", "FilterIndex", 0, kSettingsFile), 5);
    EXPECT_EQ(s_walked_in, (std::vector<UINT_PTR>{IDD_WIZ_FAVOURITE_SEARCH, IDD_WIZ_SEARCH, IDD_WIZ_SEARCH_AGAIN}))
        << "5400, the search dialog, then the one that replaces its results";
}

// Cancel on 5400 leaves the favourites empty and the dialog listing nothing; a search stopped
// with Cancel (9028, Yes) stores no favourite either.
TEST_F(WizardSearchSetup, FavouriteSearchCancelledAndStopped)
{
    testenv::DialogDriver driver;
    driver.WaitDialogId(IDD_WIZ_FAVOURITE_SEARCH)
        .Click(IDCANCEL)
        .WaitDialogId(IDD_WIZ_FAVOURITES)
        .Check([](testenv::DialogDriver &d) {
            EXPECT_TRUE(rows().empty());
            EXPECT_FALSE(d.IsEnabled(IDOK));
        }, "nothing listed")
        .Click(IDCANCEL)
        .ExpectClosed();
    char path[MAX_PATH] = "";
    EXPECT_EQ(driver.Run([&] { return INT_PTR(favorites_choose_archive(nullptr, path)); }), 0);
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    EXPECT_EQ(g_wiz_options.favourites.count, 0);

    // A stop asked at the first folder of the walk: the search ends without favourites.
    static HWND s_dialog;
    g_search_disk_roots = [] {
        favourite_search_ask_stop(s_dialog);
        return std::vector<std::string>{g_disk};
    };
    m_boxes.clear();
    testenv::DialogDriver stopped;
    stopped.WaitDialogId(IDD_WIZ_FAVOURITE_SEARCH)
        .Check([](testenv::DialogDriver &d) { s_dialog = d.Dialog(); }, "dialog")
        .Click(IDOK)
        .ExpectPrompt("detener", IDYES)
        .ExpectClosed();
    EXPECT_FALSE(stopped.Run([] { return INT_PTR(favourite_search_dialog(nullptr)); }));
    EXPECT_TRUE(stopped.Succeeded()) << stopped.Report();
    EXPECT_EQ(m_boxes.count("carpetas en sus Carpetas Favoritos"), 0) << m_boxes.all();
    wizard_forget_options();
    wizard_load_options();
    EXPECT_EQ(g_wiz_options.favourites.count, 0);
}

namespace {

std::vector<std::string> g_steps;

void record_setup_steps()
{
    setup_reset_steps();
    g_setup_steps.program_locations = [] { g_steps.push_back("locations"); };
    g_setup_steps.program_group = [](bool sfx) { g_steps.push_back(sfx ? "group+sfx" : "group"); };
    g_setup_steps.start_folder = [] { g_steps.push_back("start folder"); };
    g_setup_steps.save_options = [] { g_steps.push_back("save"); };
    g_setup_steps.shell_integration = [] { g_steps.push_back("shell"); };
    g_setup_steps.shortcuts = [] { g_steps.push_back("shortcuts"); };
}

std::string setting(const char *section, const char *key)
{
    char value[MAX_PATH];
    settings_get_string(section, key, "(none)", value, sizeof value, kSettingsFile);
    return value;
}

// From the setup's first page to its start-up interface page, the wizard chosen.
void to_the_wizard_branch(testenv::DialogDriver &driver)
{
    driver.WaitDialogId(10090).Click(12324).WaitDialogId(10100).Click(10101).Click(12324);
}

}  // namespace

// The wizard chosen at setup: the frame ("Instalaci\xf3n de Coffer", no Help, no Classic) runs the search,
// counts the favourite folders (Back searches again), runs the setup actions with the wizard as
// start-up interface, ends the setup on its last page and goes on with the wizard, whose
// welcome page offers Classic again.
TEST_F(WizardSearchSetup, SetupWizardBranchRunsIntoTheWizard)
{
    g_steps.clear();
    record_setup_steps();
    g_setup_wizard_branch = setup_run_wizard;
    settings_write_string("Coffer", "Wizard", "0", kSettingsFile);
    auto page_is = [](const char *name, wizard_page_proc proc) {
        return [name, proc](testenv::DialogDriver &) { return !strcmp(g_wizard.page_name, name) && g_wizard.page == proc; };
    };
    testenv::DialogDriver driver;
    to_the_wizard_branch(driver);
    driver.WaitDialogId(IDD_WIZARD_FRAME)
        .WaitUntil(page_is("SETUP_WIZSEARCH", wizsearch_page_proc), "search page")
        .Check([](testenv::DialogDriver &d) {
            char caption[100];
            GetWindowTextA(d.Dialog(), caption, sizeof caption);
            EXPECT_STREQ(caption, "Instalaci\xf3n de Coffer");
            EXPECT_FALSE(d.IsVisible(IDC_WIZ_HELP));
            EXPECT_FALSE(d.IsVisible(IDC_WIZ_CLASSIC));
            EXPECT_EQ(setting("Coffer", "Setup"), "1");
            testenv::save_screenshot(d.Dialog(), "coffer_setup_wizard_search");
        }, "setup mode")
        .Click(IDC_WIZ_NEXT)
        .WaitUntil(page_is("WIZ_GENERIC", setup_favourites_count_page_proc), "count page")
        .Check([](testenv::DialogDriver &d) {
            const std::string want = "Hay " + std::to_string(g_wiz_options.favourites.count) +
                                     " carpetas en sus Carpetas Favoritos Zip.";
            EXPECT_EQ(d.Text(IDC_WIZ_GENERIC_HEADING), want);
            EXPECT_GE(g_wiz_options.favourites.count, 2) << "zips and download";
            EXPECT_NE(d.Text(IDC_WIZ_GENERIC_TEXT).find("Atr"), std::string::npos);
            EXPECT_TRUE(d.IsEnabled(IDC_WIZ_BACK));
            EXPECT_TRUE(g_steps.empty()) << "no action yet";
            testenv::save_screenshot(d.Dialog(), "coffer_setup_wizard_count");
        }, "count")
        .Click(IDC_WIZ_BACK)
        .WaitUntil(page_is("SETUP_WIZSEARCH", wizsearch_page_proc), "searched again")
        .Click(IDC_WIZ_SEARCH_QUICK)
        .Click(IDC_WIZ_NEXT)
        .WaitUntil(page_is("WIZ_GENERIC", setup_favourites_count_page_proc), "count again")
        .Check([](testenv::DialogDriver &) {
            EXPECT_FALSE(is_favourite_folder((g_disk + "\\zips").c_str())) << "the quick search walks no disk";
        }, "quick search")
        .Click(IDC_WIZ_NEXT)
        .WaitUntil([](testenv::DialogDriver &) { return g_wizard.setup_just_completed; }, "actions ran")
        .Check([](testenv::DialogDriver &d) {
            EXPECT_EQ(g_steps,
                      (std::vector<std::string>{"locations", "group", "start folder", "save", "shell", "shortcuts"}));
            EXPECT_EQ(setting("Coffer", "Wizard"), "1");
            EXPECT_EQ(d.Text(IDC_WIZ_GENERIC_HEADING), "La instalaci\xF3n de Coffer ha terminado.");
            EXPECT_FALSE(d.IsEnabled(IDC_WIZ_BACK));
            EXPECT_EQ(setting("Coffer", "Setup"), "1") << "finished only by the next step";
            testenv::save_screenshot(d.Dialog(), "coffer_setup_wizard_done");
        }, "done page")
        .Click(IDC_WIZ_NEXT)
        .WaitUntil(page_is("WIZ_WELCOME", welcome_page_proc), "welcome")
        .Check([](testenv::DialogDriver &d) {
            EXPECT_EQ(setting("Coffer", "Setup"), "0");
            EXPECT_FALSE(g_setup_mode);
            EXPECT_TRUE(d.IsVisible(IDC_WIZ_CLASSIC));
            EXPECT_TRUE(d.IsEnabled(IDC_WIZ_CLASSIC));
            EXPECT_TRUE(d.IsVisible(IDC_WIZ_HELP));
            EXPECT_TRUE(d.IsEnabled(IDC_WIZ_HELP));
            char caption[100];
            GetWindowTextA(d.Dialog(), caption, sizeof caption);
            EXPECT_STREQ(caption, "Coffer M\xE1gico - Bienvenido");
            testenv::save_screenshot(d.Dialog(), "coffer_setup_wizard_welcome");
        }, "the wizard")
        .Click(IDC_WIZ_CLASSIC)
        .ExpectClosed();
    bool ran = false;
    driver.Run([&] {
        ran = setup_run(nullptr);
        return INT_PTR(0);
    });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report() << m_boxes.all();
    EXPECT_TRUE(ran) << "Classic hands over to the classic window";
    EXPECT_FALSE(g_coffer.wizard_mode);
    EXPECT_EQ(m_boxes.count("La instalaci\xf3n no ha terminado"), 0);
    EXPECT_EQ(settings_get_int("WIZARD", "WizSearchDone", 0, kSettingsFile), 1);
    g_setup_wizard_branch = nullptr;
    setup_reset_steps();
}

// Leaving the branch before its actions asks 9000: No keeps the frame, Yes ends it with the
// setup still pending and no action run. Close on the last page ends the setup without asking.
TEST_F(WizardSearchSetup, SetupWizardBranchLeftEarlyOrAtTheEnd)
{
    g_setup_wizard_branch = setup_run_wizard;
    struct Case {
        const char *name;
        bool at_end;
    } cases[] = {{"before the actions", false}, {"on the last page", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        g_steps.clear();
        record_setup_steps();
        g_setup = setup_state();
        m_boxes.clear();
        testenv::DialogDriver driver;
        to_the_wizard_branch(driver);
        driver.WaitDialogId(IDD_WIZARD_FRAME)
            .WaitUntil([](testenv::DialogDriver &) { return !strcmp(g_wizard.page_name, "SETUP_WIZSEARCH"); }, "search")
            .Click(IDC_WIZ_SEARCH_QUICK)
            .Click(IDC_WIZ_NEXT)
            .WaitUntil([](testenv::DialogDriver &) { return g_wizard.page == setup_favourites_count_page_proc; }, "count");
        if (c.at_end) {
            driver.Click(IDC_WIZ_NEXT)
                .WaitUntil([](testenv::DialogDriver &) { return g_wizard.setup_just_completed; }, "done page")
                .Click(IDC_WIZ_CLOSE);
        } else {
            driver.Click(IDC_WIZ_CLOSE)
                .ExpectPrompt("La instalaci\xf3n no ha terminado", IDNO)
                .Check([](testenv::DialogDriver &d) { EXPECT_TRUE(IsWindowVisible(d.Dialog())); }, "kept")
                .Click(IDC_WIZ_CLOSE)
                .ExpectPrompt("La instalaci\xf3n no ha terminado", IDYES);
        }
        driver.ExpectClosed();
        bool ran = true;
        driver.Run([&] {
            ran = setup_run(nullptr);
            return INT_PTR(0);
        });
        EXPECT_TRUE(driver.Succeeded()) << driver.Report() << m_boxes.all();
        EXPECT_FALSE(ran) << "closed, not Classic";
        EXPECT_EQ(setting("Coffer", "Setup"), c.at_end ? "0" : "1");
        EXPECT_EQ(g_steps.size(), c.at_end ? 6u : 0u);
        EXPECT_EQ(m_boxes.count("La instalaci\xf3n no ha terminado"), c.at_end ? 0 : 2);
    }
    g_setup_wizard_branch = nullptr;
    setup_reset_steps();
}

namespace {

// The About box's picture pair by the settings, the display depth and the control's size: the
// large picture (96x180) only where it fits the control less 12 pixels.
TEST(WizardAboutPicture, ChoiceByDepthSettingsAndSize)
{
    g_coffer.instance = GetModuleHandleA(nullptr);
    const struct {
        bool colour, low_res;
        int bits, cx, cy;
        const char *want;
    } cases[] = {
        {true, false, 24, 108, 192, "ABOUT_BMP256B"},   // exactly 12 to spare
        {true, false, 24, 107, 200, "ABOUT_BMP256"},
        {true, false, 24, 120, 191, "ABOUT_BMP256"},
        {true, false, 8, 120, 200, "ABOUT_BMP256B"},
        {true, true, 24, 120, 200, "ABOUT_BMP16"},      // LowRes
        {true, false, 4, 120, 200, "ABOUT_BMP16"},
        {false, false, 24, 120, 200, "ABOUT_BMP16"},    // "bmp" 0
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits " + std::to_string(c.cx) + "x" + std::to_string(c.cy));
        EXPECT_STREQ(about_bitmap_choice(c.colour, c.low_res, c.bits, c.cx, c.cy), c.want);
    }
}

}  // namespace

// The About box in the wizard interface shows the wizard's picture of its pair (the depth
// through the seam) in 11019, without the classic picture and caption line; in the classic
// interface the classic picture "about" is drawn in 713 with the caption line.
TEST_F(WizardSearchSetup, AboutBoxPictureByInterfaceAndDepth)
{
    g_about_wizard_picture = about_bitmap_show;
    const struct {
        const char *name;
        bool wizard;
        int bits;
        const char *want;   // the wizard picture, null for the classic one
    } cases[] = {
        {"wizard_24bits", true, 24, "ABOUT_BMP256"},
        {"wizard_4bits", true, 4, "ABOUT_BMP16"},
        {"classic", false, 24, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        g_coffer.wizard_mode = c.wizard;
        static int s_bits;
        s_bits = c.bits;
        g_wizard_seams.display_bits = [] { return s_bits; };
        testenv::DialogDriver driver;
        driver.WaitDialogId(IDD_ABOUT)
            .Check([&](testenv::DialogDriver &d) {
                HWND side = GetDlgItem(d.Dialog(), IDC_ABOUT_SIDE);
                HWND classic = GetDlgItem(d.Dialog(), IDC_ABOUT_BITMAP);
                EXPECT_EQ(IsWindowVisible(side) != FALSE, c.wizard);
                EXPECT_EQ(IsWindowVisible(classic) != FALSE, !c.wizard);
                EXPECT_EQ(d.IsVisible(IDC_ABOUT_CAPTION), !c.wizard);
                if (c.wizard) {
                    EXPECT_NE(GetPropA(side, "wiz.about"), nullptr) << "painted by the wizard's loader";
                    EXPECT_STREQ(about_bitmap_show(side), c.want);
                } else {
                    EXPECT_NE(GetPropA(classic, "about.bmp"), nullptr) << "the classic picture is loaded";
                }
                testenv::save_screenshot(d.Dialog(), std::string("coffer_about_") + c.name);
            }, "picture")
            .Click(IDOK)
            .ExpectClosed();
        driver.Run([] {
            about_show_dialog(nullptr);
            return INT_PTR(0);
        });
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    }
    g_coffer.wizard_mode = false;
    g_about_wizard_picture = nullptr;
}

// Without the new shell or Windows NT the wizard cannot be the start-up interface: choosing it
// at setup answers 9056 and the setup stays on its page (no frame, nothing run).
TEST_F(WizardSearchSetup, SetupWizardBranchNeedsTheNewShellOrNT)
{
    g_steps.clear();
    record_setup_steps();
    g_setup_wizard_branch = setup_run_wizard;
    g_coffer.chicago = false;
    g_coffer.win_nt = false;
    testenv::DialogDriver driver;
    to_the_wizard_branch(driver);
    driver.ExpectPrompt("necesita Windows 95 o Windows NT", IDOK)
        .WaitDialogId(10100)
        .Check([](testenv::DialogDriver &d) { EXPECT_EQ(d.CheckState(10101), BST_CHECKED); }, "still the choice")
        .Click(IDCANCEL)
        .ExpectClosed();
    bool ran = true;
    driver.Run([&] {
        ran = setup_run(nullptr);
        return INT_PTR(0);
    });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report() << m_boxes.all();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(g_steps.empty());
    EXPECT_EQ(setting("Coffer", "Setup"), "1");
    g_setup_wizard_branch = nullptr;
    setup_reset_steps();
}
