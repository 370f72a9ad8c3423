// Options: keys and defaults, what is stored, the window placement, the folders, the version
// stamp and the restore of the defaults. The stamp lives in WIN.INI and the machine hive's
// "WinIni" mirror, so these tests run one at a time.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core_test_util.h"
#include "archiver/core/settings/options.h"

using coffertest::PromptRecorder;
using coffertest::ScratchSettings;

namespace {

// Checks how options, window placement and folders are read from and written to the settings
// store. The screen measures come from this function and a few lambdas placed in g_options_env, so
// the expected sizes do not depend on the machine. A test opens a ScratchSettings store, usually
// writes a version stamp and some values, calls the load or save function, and reads the store
// back through value(). The stamp has to be there before load_all_options, since it decides
// whether stored options are kept. SetUp and TearDown reset the shared globals.
int fake_metric(int index)
{
    switch (index) {
    case SM_CXSCREEN: return 1280;
    case SM_CYSCREEN: return 1024;
    case SM_CYFRAME: return 4;
    case SM_CYCAPTION: return 19;
    case SM_CYMENU: return 20;
    }
    // Any other measure reads as 0.
    return 0;
}

class OptionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        coffertest::reset_program_state();
        g_options = g_default_options;
        g_setup_mode = false;
        g_windowless_run = false;
        // The whole table is filled first and then a few entries are replaced, so functions not
        // listed below keep their normal version.
        g_options_env = options_environment();
        g_options_env.system_metric = fake_metric;
        g_options_env.band_width = [] { return 600; };
        g_options_env.band_height = [] { return 40; };
        g_options_env.status_bar_height = [] { return 22; };
        g_options_env.list_font_height = [] { return 13; };
    }
    void TearDown() override
    {
        // The fake measures must not stay in the global table after the test.
        g_options_env = options_environment();
        g_options = g_default_options;
        // A null value deletes the key, so no stamp is left in WIN.INI for the next start to find.
        WriteProfileStringA("Coffer", "win32_version", nullptr);
    }
    static void set_stamp(const char *stamp) { settings_write_string("WinIni", "win32_version", stamp, kSettingsFile); }
    static std::string value(const char *section, const char *key)
    {
        char text[300];
        // The default text tells a missing key from one stored as empty.
        settings_get_string(section, key, "<absent>", text, sizeof text, kSettingsFile);
        return text;
    }
};

}  // namespace

TEST_F(OptionsTest, KeysAndDefaultsOfTheBlock)
{
    // The rows stand in the order of kOptionFields, as they are compared by index; a new option
    // needs its row at the same place.
    struct Row {
        const char *key;
        int def;
    } rows[] = {
        {"OptSort", 9}, {"ZipCompression", 1}, {"ArjCompression", 1}, {"Span", 0}, {"AddAction", 0},
        {"AddRecurse", 0}, {"AddSavePath", 0}, {"ExtractOverlayNewer", 0}, {"ExtractUsePath", 1}, {"Lower", 1},
        {"Log", 0}, {"Beep", 0}, {"AutoOpen", 0}, {"NewTunnelAdd", 1}, {"CheckOutMax", 50}, {"DefaultFormat", 1},
        {"LogDrive", 'c'}, {"3DBorder", 0}, {"CheckOutScan", 0}, {"ExtractOverlay", 0}, {"LargeBtn", 1},
        {"PromptDrop", 1}, {"PromptDrag", 1}, {"PromptView", 1}, {"PromptExtract", 1}, {"PatternBackground", 1},
        {"ViewButton", 802}, {"DropDos", 1}, {"SmartDoc", 1}, {"BitmapAssoc", 1}, {"InstallMinimize", 1},
        {"TarCrLf", 1}, {"RightButtonPopup", 1}, {"256ColorBtn", 1}, {"ShowBtnText", 1}, {"ToolTips", 1},
        {"BkGrndBmpID", 0}, {"FlatBtns", 1}, {"AltDrag", 0}, {"Adjustable", 0}, {"SortAscending", 0},
    };
    // ASSERT, because the loop below would run past the end of rows if the table had more fields.
    ASSERT_EQ(kOptionFieldCount, int(sizeof rows / sizeof rows[0]));
    ScratchSettings store("options_keys");
    set_stamp("7.0");
    EXPECT_FALSE(load_all_options());
    for (int i = 0; i < kOptionFieldCount; i++) {
        EXPECT_STREQ(kOptionFields[i].key, rows[i].key);
        // Checked in the default block and in the loaded one: with an empty store, loading must
        // end at the defaults.
        EXPECT_EQ(option_get(&g_default_options, kOptionFields[i]), rows[i].def) << rows[i].key;
        EXPECT_EQ(option_get(&g_options, kOptionFields[i]), rows[i].def) << rows[i].key;
    }

    // Stored values are read; out-of-range ones read as the default.
    struct Stored {
        // OptSort 12 falls back to 9 and ViewButton 70000 to 802. A negative number is not refused
        // as such: LargeBtn keeps -1, while CheckOutMax -4 becomes 50.
        const char *key;
        const char *text;
        int read;
    } stored[] = {{"OptSort", "3", 3}, {"OptSort", "12", 9}, {"ZipCompression", "5", 1}, {"ViewButton", "70000", 802},
                  {"LargeBtn", "-1", -1}, {"Beep", "1", 1}, {"CheckOutMax", "-4", 50}};
    for (const Stored &s : stored) {
        // A new store for each value keeps one stored option from reaching the next case.
        ScratchSettings again("options_read");
        set_stamp("7.0");
        settings_write_string("Coffer", s.key, s.text, kSettingsFile);
        load_all_options();
        for (int i = 0; i < kOptionFieldCount; i++) {
            if (!strcmp(kOptionFields[i].key, s.key)) {
                EXPECT_EQ(option_get(&g_options, kOptionFields[i]), s.read) << s.key << "=" << s.text;
            }
        }
    }
}

TEST_F(OptionsTest, OnlyValuesOtherThanTheirDefaultsAreStored)
{
    ScratchSettings store("options_save");
    set_stamp("7.0");
    settings_write_string("Coffer", "Beep", "0", kSettingsFile);         // equal to its default: deleted
    settings_write_string("Coffer", "FlatBtns", "0", kSettingsFile);     // read, then changed back
    // Both stored values are read in first, so the save has existing keys to delete and not just
    // new ones to write.
    load_all_options();
    EXPECT_EQ(g_options.flat_btns, 0);
    g_options.flat_btns = 1;
    g_options.zip_compression = 0;
    g_options.log_drive = 'd';
    save_options();
    EXPECT_EQ(value("Coffer", "ZipCompression"), "0");
    // Stored as a number, not a letter: 'd' is 100.
    EXPECT_EQ(value("Coffer", "LogDrive"), std::to_string(int('d')));
    EXPECT_EQ(value("Coffer", "Beep"), "<absent>");
    EXPECT_EQ(value("Coffer", "FlatBtns"), "<absent>");
    EXPECT_EQ(value("Coffer", "OptSort"), "<absent>");
    // These two are not in the option table and are written by the save in any case.
    EXPECT_EQ(value("Coffer", "AlwaysOnTop"), "0");
    EXPECT_EQ(value("Coffer", "CheckOutIconOnly"), "1");
    EXPECT_EQ(value("WinIni", "win32_version"), "7.0");
}

TEST_F(OptionsTest, PlacementCountsOnlyOnTheSameScreenSize)
{
    int width, height;
    default_window_size(&width, &height);
    // 600 + 8 + 9 = 617, with the band width and the frame measure taken from the fakes.
    EXPECT_EQ(width, 600 + 2 * 4 + 9);
    // 61 for caption, status bar and menu, then 2 * (4 + 112) = 232, then 41, which makes 334. The
    // fake font height of 13 would give less.
    EXPECT_EQ(height, 19 + 22 + 20 + 2 * (4 + 7 * 16) + 40 + 1) << "font heights below 16 count as 16";
    // This stays in force for the rest of the test, so the default height used below is 61 + 288 +
    // 41 = 390.
    g_options_env.list_font_height = [] { return 20; };
    default_window_size(&width, &height);
    EXPECT_EQ(height, 19 + 22 + 20 + 2 * (4 + 7 * 20) + 40 + 1);

    ScratchSettings store("options_placement");
    struct Case {
        const char *display;
        bool used;
    } cases[] = {{"1280,1024", true}, {"1024,768", false}, {"", false}};
    for (const Case &c : cases) {
        // An empty display text counts as a different screen, just like another size.
        settings_write_string("Coffer", "Display", c.display, kSettingsFile);
        settings_write_string("Coffer", "Main", "0,10,20,700,500", kSettingsFile);
        read_window_placement();
        if (c.used) {
            EXPECT_EQ(g_main_rect.left, 10);
            EXPECT_EQ(g_main_rect.width, 700);
        } else {
            // When the placement is refused, the edge is left unset and the size is the default
            // worked out above, not the stored 700 by 500.
            EXPECT_EQ(g_main_rect.left, kUnsetEdge) << c.display;
            EXPECT_EQ(g_main_rect.width, width) << c.display;
            EXPECT_EQ(g_main_rect.height, height) << c.display;
        }
    }
    // Written out in member order, so the saved text must be the same five numbers with commas.
    g_main_rect = {1, 5, 6, 800, 600};
    save_window_placement();
    EXPECT_EQ(value("Coffer", "Display"), "1280,1024");
    EXPECT_EQ(value("Coffer", "Main"), "1,5,6,800,600");
}

TEST_F(OptionsTest, FolderModeTwoKeepsNoFolderKey)
{
    ScratchSettings store("options_folders");
    // Nothing is stored yet, so these are the defaults.
    read_folder_settings();
    EXPECT_STREQ(g_folders.def_dir.folder, "c:\\");
    EXPECT_EQ(g_folders.zip_temp_removable_only, 1);
    settings_write_string("directories", "DefDir", "c:\\old", kSettingsFile);
    settings_write_string("directories", "ExtractTo", "c:\\out", kSettingsFile);
    settings_write_string("directories", "AddDir", "c:\\in", kSettingsFile);
    // The first member is the mode, stored under the key with a leading z, and the second the
    // folder. Mode 2 deletes the folder key even when the member holds a path; mode 1 writes it.
    g_folders.def_dir = {2, "c:\\ignored"};
    g_folders.extract_to = {2, ""};
    g_folders.add_dir = {1, "c:\\in2"};
    save_folder_settings();
    EXPECT_EQ(value("directories", "zDefDir"), "2");
    EXPECT_EQ(value("directories", "DefDir"), "<absent>");
    EXPECT_EQ(value("directories", "ExtractTo"), "<absent>");
    EXPECT_EQ(value("directories", "AddDir"), "c:\\in2");
    EXPECT_EQ(value("directories", "TempDir"), "<absent>") << "only when set in this run";

    g_windowless_run = true;   // a windowless command-line run saves nothing
    g_folders.add_dir = {1, "c:\\other"};
    save_folder_settings();
    // Still the folder from the earlier save, which shows that the second save wrote nothing.
    EXPECT_EQ(value("directories", "AddDir"), "c:\\in2");
}

TEST_F(OptionsTest, VersionStampDecidesBetweenSetupUpgradeAndNormalStart)
{
    // The answer is true when the stored options were not taken over. The upgrade from 6.0 answers
    // false but turns g_setup_mode on, keeps Beep and drops the window placement.
    struct Case {
        const char *stamp;
        bool setup;          // load_all_options' answer
        bool setup_mode;
        bool keeps_options;  // a stored option survives
        const char *main;    // "Main" afterwards
        bool first_install;  // only a missing stamp is a first installation
    } cases[] = {
        {"", true, false, false, "0,10,20,700,500", true},        // first run
        {"4.1", true, false, false, "0,10,20,700,500", false},    // too old to upgrade: defaults
        {"6.0", false, true, true, "<absent>", false},            // in-place upgrade
        {"7.0", false, false, true, "0,10,20,700,500", false},    // this version
    };
    for (const Case &c : cases) {
        ScratchSettings store("options_stamp");
        // The cases share one SetUp, so the flag a 6.0 case turns on has to be cleared by hand.
        g_setup_mode = false;
        // For the first case no key is written at all, as a missing stamp is what is tested there.
        if (c.stamp[0])
            set_stamp(c.stamp);
        // Beep is 0 by default, so a 1 after loading proves that the stored value was taken.
        settings_write_string("Coffer", "Beep", "1", kSettingsFile);
        settings_write_string("Coffer", "Main", "0,10,20,700,500", kSettingsFile);
        // 40 is the size that makes the upgrade drop the face stored below.
        settings_write_string("Coffer", "Size", "40", kSettingsFile);
        settings_write_string("Coffer", "Face", "Arial", kSettingsFile);
        EXPECT_EQ(load_all_options(), c.setup) << c.stamp;
        EXPECT_EQ(g_setup_mode, c.setup_mode) << c.stamp;
        EXPECT_EQ(g_first_install, c.first_install) << c.stamp;
        EXPECT_EQ(g_options.beep, c.keeps_options ? 1 : 0) << c.stamp;
        EXPECT_EQ(value("Coffer", "Main"), c.main) << c.stamp;
        // After the upgrade the stamp names this version, so the next start is a normal one.
        if (!strcmp(c.stamp, "6.0")) {
            EXPECT_EQ(value("WinIni", "win32_version"), "7.0");
            EXPECT_EQ(value("Coffer", "Face"), "<absent>") << "an oversized list font loses its face";
        }
    }
}

TEST_F(OptionsTest, RestoringDefaultsAsksFirstAndClearsOnYes)
{
    ScratchSettings store("options_restore");
    set_stamp("7.0");
    settings_write_string("directories", "DefDir", "c:\\mine", kSettingsFile);
    settings_write_string("caution", "DeleteCaution", "1", kSettingsFile);
    settings_write_string("ListView", "OneClickActivate", "1", kSettingsFile);
    settings_write_string("ListView", "Other", "kept", kSettingsFile);
    settings_write_string("Coffer", "Beep", "1", kSettingsFile);
    load_all_options();
    // Static so that the lambda, which captures nothing, can count in it.
    static int resets;
    resets = 0;
    g_options_env.reset_window_to_defaults = [] { resets++; };
    {
        PromptRecorder boxes;
        // The answer is queued before the call, because the recorder replies as soon as the
        // question is asked.
        boxes.answer_next(IDNO);
        restore_default_options();
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_NE(boxes.boxes()[0].text.find("Reemplazar"), std::string::npos);
        EXPECT_EQ(boxes.boxes()[0].style & MB_DEFMASK, UINT(MB_DEFBUTTON2)) << "No is the default";
        // After No, the loaded option, the stored caution and the window must all be as before.
        EXPECT_EQ(g_options.beep, 1);
        EXPECT_EQ(value("caution", "DeleteCaution"), "1");
        EXPECT_EQ(resets, 0);
    }
    PromptRecorder boxes;
    boxes.answer_next(IDYES);
    restore_default_options();
    // Compares the whole block at once, so options added later are covered too.
    EXPECT_EQ(memcmp(&g_options, &g_default_options, sizeof g_options), 0);
    EXPECT_EQ(value("directories", "DefDir"), "<absent>");
    EXPECT_STREQ(g_folders.def_dir.folder, "c:\\");
    EXPECT_EQ(value("caution", "DeleteCaution"), "<absent>");
    EXPECT_EQ(value("ListView", "OneClickActivate"), "<absent>");
    // Other keys of the section survive, so the restore removes single keys here and not the
    // section.
    EXPECT_EQ(value("ListView", "Other"), "kept");
    // These two are not just cleared: the restore writes them as 1, although this test never
    // stored them.
    EXPECT_EQ(value("cyshlext", "CabCheckFixed"), "1");
    EXPECT_EQ(value("cyshlext", "CabCheckOther"), "1");
    EXPECT_EQ(value("Coffer", "Beep"), "<absent>") << "saved: the default is not stored";
    EXPECT_EQ(value("Coffer", "CheckOutIconOnly"), "1");
    EXPECT_EQ(value("Coffer", "AlwaysOnTop"), "0");
    EXPECT_EQ(resets, 1);
}
