// The main window's command dispatch in the test process: every command reaches its operation
// hook with its arguments, the guards refuse what they must, and closing and the end of the
// session follow their rules. The operation hooks record their calls (tests/support/recording_hooks.cpp).
#include <gtest/gtest.h>

#include <functional>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "recording_hooks.h"
#include "core_test_util.h"
#include "bars/toolbar.h"
#include "archiver/core/common/services.h"
#include "archiver/core/dialogs/dialogs.h"
#include "archiver/core/hooks/ops_hooks.h"
#include "archiver/core/list/list_view.h"
#include "resource_ids.h"
#include "archiver/core/settings/options.h"
#include "testing/message_pump.h"

namespace {

std::string g_archive;
bool g_spanned;
bool g_scanner;
int g_locations_calls;

/* A zip holding a setup program is open: every rule offers its command. */
void zip_open()
{
    g_ops.archive_open = [] { return true; };
    g_ops.archive_type = [] { return 1; };
    g_ops.archive_capabilities = [] { return archive_caps{true, true, true, true}; };
    g_ops.archive_has_setup = [] { return true; };
    g_ops.sfx_configured = [] { return true; };
    g_ops.archive_path = [] { return g_archive.c_str(); };
    g_ops.archive_spanned = [] { return g_spanned; };
    g_ops.scanner_configured = [] { return g_scanner; };
    g_coffer.chicago = true;
    output_log_printf("a line of the last operation");
}

class MainWindowFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        coffertest::reset_program_state();
        ops_reset_hooks();
        char temp[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        g_archive = std::string(temp) + "cmd-test-archive.zip";
        HANDLE h = CreateFileA(g_archive.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        CloseHandle(h);
        g_spanned = false;
        g_scanner = false;
        g_locations_calls = 0;
        zip_open();
        ASSERT_TRUE(coffertest::main_window_class_ready());
        ASSERT_TRUE(create_main_window(g_coffer.instance, nullptr, SW_SHOWNORMAL, nullptr));
        m_main = g_coffer.main_window;
        ShowWindow(m_main, SW_SHOWNORMAL);
        ops_recorded_calls().clear();
    }
    void TearDown() override
    {
        set_shift(false);
        g_coffer.busy_count = 0;
        g_ops.archive_open = [] { return false; };
        if (IsWindow(m_main))
            DestroyWindow(m_main);
        testenv::take_messages(nullptr, 0, 0);
        DeleteFileA(g_archive.c_str());
        ops_reset_hooks();
    }
    static void set_shift(bool down)
    {
        BYTE keys[256];
        GetKeyboardState(keys);
        keys[VK_SHIFT] = down ? 0x80 : 0;
        SetKeyboardState(keys);
    }
    std::vector<std::string> command(UINT id, HWND from = nullptr)
    {
        ops_recorded_calls().clear();
        SendMessageA(m_main, WM_COMMAND, id, reinterpret_cast<LPARAM>(from));
        return ops_recorded_calls();
    }
    coffertest::ScratchSettings m_settings{"window-commands"};
    coffertest::PromptRecorder m_prompts;
    HWND m_main = nullptr;
};

using Calls = std::vector<std::string>;

}  // namespace

TEST_F(MainWindowFixture, EveryCommandReachesItsOperation)
{
    struct Case {
        UINT id;
        const char *call;
    } cases[] = {
        {3, "new_archive"}, {4, "open_dialog"}, {114, "open_dialog favourites"}, {5, "about"}, {7, "add"},
        {8, "delete_entries"}, {9, "extract 1"}, {25, "help_contents"},
        {29, "view_last_output"}, {34, "view"}, {35, "install"}, {43, "close_archive"}, {45, "config_sheet 0"},
        {46, "program_locations"}, {50, "browser_config"}, {63, "checkout"}, {65, "make_exe"}, {70, "comment"},
        {71, "print"}, {78, "tips"}, {85, "move_archive"}, {86, "test 1"},
        {87, "copy_archive"}, {88, "rename_archive"}, {89, "delete_archive"}, {100, "config_sheet 4500"},
        {107, "shell_config"}, {110, "config_sheet 2800"}, {112, "shortcut"}, {113, "decode"}, {118, "test 0"},
        {143, "config_sheet 203"}, {144, "config_sheet 4526"}, {150, "install"}, {111, "wizard"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(command(c.id), Calls{c.call}) << "command " << c.id;
    EXPECT_TRUE(m_prompts.boxes().empty());
}

// A command its rule greys is dropped however it arrives (an accelerator, a toolbar button left
// enabled, a posted id): the same rules as the menus, over the open archive's type row.
TEST_F(MainWindowFixture, GreyedCommandsAreDropped)
{
    struct Case {
        const char *state;
        std::function<void()> set;
        std::vector<UINT> dropped, kept;
    } cases[] = {
        {"no archive", [] { g_ops.archive_open = [] { return false; }; g_ops.archive_has_setup = [] { return false; }; },
         {7, 8, 9, 34, 35, 65, 70, 71, 85, 86, 90, 118, 150}, {3, 4, 45}},
        {"a tar", [] {
             g_ops.archive_type = [] { return 5; };
             g_ops.archive_capabilities = [] { return archive_caps{false, false, false, false}; };
             g_ops.sfx_configured = [] { return false; };
         },
         {7, 8, 65, 70, 86, 118}, {9, 34, 71}},
        {"a zip being listed", [] { g_ops.archive_listing = [] { return true; }; }, {8, 9, 34, 86, 71}, {7, 43}},
        {"no help operation", [] { g_ops.help_contents = nullptr; }, {25}, {5}},
    };
    for (const Case &c : cases) {
        ops_reset_hooks();
        zip_open();
        c.set();
        for (UINT id : c.dropped)
            EXPECT_TRUE(command(id).empty()) << c.state << ": command " << id << " ran";
        for (UINT id : c.kept)
            EXPECT_FALSE(command(id).empty()) << c.state << ": command " << id << " was dropped";
    }
}

// A vanished archive: 550 naming it, closed, the command dropped.
TEST_F(MainWindowFixture, GuardArchiveGone)
{
    g_ops.archive_entry_count = [] { return 4; };   /* it was listed with entries */
    DeleteFileA(g_archive.c_str());
    for (UINT id : {9u, 34u, 83u, 86u}) {
        EXPECT_EQ(command(id), Calls{"close_archive"}) << id;
    }
    ASSERT_EQ(m_prompts.boxes().size(), 4u);
    EXPECT_NE(m_prompts.boxes()[0].text.find("cmd-test-archive.zip ya no existe"), std::string::npos);
    EXPECT_EQ(command(7), Calls{"add"}) << "add does not need the file";
    g_ops.archive_entry_count = [] { return 0; };
}

// A new archive nothing was added to yet is not on disk: the commands that act on its file say
// to add files first, and the archive stays open (it has not vanished).
TEST_F(MainWindowFixture, GuardNewArchiveNotWrittenYet)
{
    g_ops.archive_entry_count = [] { return 0; };
    DeleteFileA(g_archive.c_str());
    for (UINT id : {9u, 63u, 83u, 86u}) {
        EXPECT_TRUE(command(id).empty()) << id;
    }
    ASSERT_EQ(m_prompts.boxes().size(), 4u);
    EXPECT_NE(m_prompts.boxes()[0].text.find("Debe a"), std::string::npos) << m_prompts.boxes()[0].text;
    EXPECT_EQ(command(7), Calls{"add"}) << "the new archive takes Add";
}

// A multi-volume archive: the file is not checked; archive-file commands give 61749.
TEST_F(MainWindowFixture, GuardMultiVolume)
{
    g_spanned = true;
    DeleteFileA(g_archive.c_str());
    EXPECT_EQ(command(9), Calls{"extract 1"});
    for (UINT id : {85u, 87u, 88u, 89u})
        EXPECT_TRUE(command(id).empty()) << id;
    ASSERT_EQ(m_prompts.boxes().size(), 4u);
    EXPECT_NE(m_prompts.boxes()[0].text.find("no puede ejecutarse en varios vol"), std::string::npos);
}

// Extract from the toolbar takes the saved mode, inverted with Shift; from the menu mode 1.
TEST_F(MainWindowFixture, ToolbarExtractWithShift)
{
    HWND toolbar = GetDlgItem(GetDlgItem(m_main, 9996) ? GetDlgItem(m_main, 9996) : m_main, 9997);
    ASSERT_NE(toolbar, nullptr);
    g_options.prompt_extract = 1;
    EXPECT_EQ(command(9, toolbar), Calls{"extract 1"});
    set_shift(true);
    EXPECT_EQ(command(9, toolbar), Calls{"extract 0"});
    EXPECT_EQ(command(9), Calls{"extract 1"}) << "the menu ignores Shift";
}

// 66 without a scanner: question 906; Yes opens Program Locations and, once one is configured,
// the scan runs through the posted command; No does nothing.
TEST_F(MainWindowFixture, VirusScanWithoutScanner)
{
    m_prompts.answer_next(IDNO);
    EXPECT_TRUE(command(66).empty());
    m_prompts.answer_next(IDYES);
    g_ops.program_locations = [](HWND) {
        g_scanner = true;
        ops_recorded_calls().push_back("program_locations");
    };
    EXPECT_EQ(command(66), Calls{"program_locations"});
    ASSERT_TRUE(coffertest::pump_until([] { return !ops_recorded_calls().empty() &&
                                                   ops_recorded_calls().back() == "virus_scan"; }));
    EXPECT_EQ(m_prompts.boxes().size(), 2u);
}

TEST_F(MainWindowFixture, ClosingRules)
{
    g_coffer.busy_count = 1;
    SendMessageA(m_main, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(m_main)) << "busy ignores the request";
    g_coffer.busy_count = 0;
    set_shift(true);
    SendMessageA(m_main, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(m_main)) << "Shift saves and stays";
    set_shift(false);
    g_ops.checkout_allows = [] { return false; };
    SendMessageA(m_main, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(m_main)) << "the check-out question refused";
    g_ops.checkout_allows = [] { return true; };
    ops_recorded_calls().clear();
    SendMessageA(m_main, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(m_main));
    EXPECT_EQ(ops_recorded_calls(), Calls{"close_archive"});
}

TEST_F(MainWindowFixture, QueryEndSession)
{
    g_coffer.busy_count = 1;
    EXPECT_EQ(SendMessageA(m_main, WM_QUERYENDSESSION, 0, 0), FALSE);
    ASSERT_EQ(m_prompts.boxes().size(), 1u);
    EXPECT_TRUE(m_prompts.boxes()[0].style & MB_SYSTEMMODAL);
    g_coffer.busy_count = 0;
    EXPECT_EQ(SendMessageA(m_main, WM_QUERYENDSESSION, 0, 0), TRUE);
    g_ops.install_in_progress = [] { return true; };
    m_prompts.answer_next(IDNO);
    EXPECT_EQ(SendMessageA(m_main, WM_QUERYENDSESSION, 0, 0), FALSE);
    m_prompts.answer_next(IDYES);
    EXPECT_EQ(SendMessageA(m_main, WM_QUERYENDSESSION, 0, 0), TRUE);
}

// The end of the session saves the settings as closing does.
TEST_F(MainWindowFixture, EndSessionSavesTheSettings)
{
    g_settings.save_settings = 1;
    g_options.opt_sort = 5;
    SendMessageA(m_main, WM_ENDSESSION, TRUE, 0);
    EXPECT_EQ(settings_get_int("Coffer", "OptSort", 0, kSettingsFile), 5);
}

// 106 on the system menu toggles always-on-top.
TEST_F(MainWindowFixture, AlwaysOnTopToggles)
{
    g_settings.always_on_top = 0;
    SendMessageA(m_main, WM_SYSCOMMAND, 106, 0);
    EXPECT_TRUE(GetWindowLongA(m_main, GWL_EXSTYLE) & WS_EX_TOPMOST);
    SendMessageA(m_main, WM_SYSCOMMAND, 106, 0);
    EXPECT_FALSE(GetWindowLongA(m_main, GWL_EXSTYLE) & WS_EX_TOPMOST);
}

// Ten selection changes give one deferred summary.
TEST_F(MainWindowFixture, SelectionChangesGiveOneSummary)
{
    const UINT summary = WM_USER + 323;
    testenv::take_messages(m_main, summary, summary);
    DateTime d;
    d.init_from_fields(2001, 1, 1, 0, 0, 0, 0);
    for (int i = 0; i < 10; i++)
        g_list.add_entry(("f" + std::to_string(i)).c_str(), false, d, 10, 5, 0, 0);
    g_list.show_entries();
    testenv::take_messages(m_main, summary, summary);
    for (int i = 0; i < 10; i++)
        g_list.select_only(i);
    EXPECT_EQ(testenv::take_messages(m_main, summary, summary), 1);
}

#include "archiver/core/bars/recent_menu.h"
#include "archiver/core/settings/retlist.h"

namespace {
void seed_recent(int count)
{
    retlist list;
    retlist_init(&list, 15);
    for (int i = 0; i < count; i++) {
        char path[MAX_PATH];
        snprintf(path, sizeof path, "C:\\arc\\r%02d.zip", i);
        retlist_add(&list, path, int(strlen(path)), false);
    }
    retlist_save("filemenu", &list);
    retlist_clear(&list);
}
}  // namespace

// With 15 recent archives the File menu shows the newest four; the history lists all 15,
// newest first, ids 158..172, without numbers.
TEST_F(MainWindowFixture, RecentArchivesMenus)
{
    seed_recent(15);
    HMENU menu = GetMenu(m_main);
    SendMessageA(m_main, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
    HMENU file = GetSubMenu(menu, 0);
    char text[300];
    for (int i = 0; i < 4; i++)
        EXPECT_GT(GetMenuStringA(file, 158 + i, text, sizeof text, MF_BYCOMMAND), 0) << i;
    EXPECT_EQ(GetMenuStringA(file, 162, text, sizeof text, MF_BYCOMMAND), 0);
    GetMenuStringA(file, 158, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text, "&1 C:\\arc\\r14.zip");
    SendMessageA(m_main, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
    EXPECT_EQ(GetMenuItemCount(file), GetMenuItemCount(file)) << "rebuilding does not add items";
    int before = GetMenuItemCount(file);
    SendMessageA(m_main, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
    EXPECT_EQ(GetMenuItemCount(file), before);

    HMENU history = build_history_menu();
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(GetMenuItemCount(history), 15);
    EXPECT_EQ(GetMenuItemID(history, 0), 158u);
    EXPECT_EQ(GetMenuItemID(history, 14), 172u);
    GetMenuStringA(history, 0, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "C:\\arc\\r14.zip");
    DestroyMenu(history);
}

// The history with no entries says so (1275); a vanished recent archive gives 21002 and leaves
// the list; an index beyond the list (another instance shortened it) opens nothing.
TEST_F(MainWindowFixture, RecentArchiveCommands)
{
    seed_recent(0);
    EXPECT_TRUE(command(12).empty());
    ASSERT_EQ(m_prompts.boxes().size(), 1u);
    EXPECT_NE(m_prompts.boxes()[0].text.find("Lista Historial vacia"), std::string::npos);

    seed_recent(2);
    recent_archives_add(g_archive.c_str());
    EXPECT_EQ(command(158), Calls{"open_file " + g_archive});
    EXPECT_TRUE(command(161).empty()) << "the list holds three";
    EXPECT_EQ(m_prompts.boxes().size(), 1u) << "beyond the list: a beep, no box";
    DeleteFileA(g_archive.c_str());
    EXPECT_TRUE(command(158).empty());
    ASSERT_EQ(m_prompts.boxes().size(), 2u);
    char first[MAX_PATH];
    ASSERT_TRUE(recent_archive_at(0, first));
    EXPECT_STREQ(first, "C:\\arc\\r01.zip") << "the vanished archive left the list";
}

#include "archiver/core/bars/status_bar.h"
#include "testing/screenshot.h"

// Lamps idle and busy (screenshots); a click on the lamps explains them (442); a click on the
// text with an archive open opens the archive information.
TEST_F(MainWindowFixture, StatusBarLampsAndClicks)
{
    HWND status = GetDlgItem(m_main, kStatusBarId);
    ASSERT_NE(status, nullptr);
    g_status.show_selection_summary();
    EXPECT_EQ(SendMessageA(status, SB_GETPARTS, 0, 0), 4) << "archive open: four parts";
    busy_begin();
    EXPECT_TRUE(g_status.busy_lamp_on());
    UpdateWindow(m_main);
    EXPECT_FALSE(testenv::save_screenshot(m_main, "coffer32_lamps_busy").empty());
    busy_end();
    EXPECT_FALSE(g_status.busy_lamp_on());
    UpdateWindow(m_main);
    EXPECT_FALSE(testenv::save_screenshot(m_main, "coffer32_lamps_idle").empty());

    RECT lamp;
    SendMessageA(status, SB_GETRECT, 2, reinterpret_cast<LPARAM>(&lamp));
    SendMessageA(status, WM_LBUTTONUP, 0, MAKELPARAM(lamp.left + 3, lamp.top + 3));
    ASSERT_EQ(m_prompts.boxes().size(), 1u);
    EXPECT_NE(m_prompts.boxes()[0].text.find("luz roja"), std::string::npos);
    ASSERT_TRUE(g_list.add_entry("a.txt", false, DateTime(), 10, 5, 0, 0));
    g_list.show_entries();
    testenv::DialogDriver driver;
    driver.WaitDialogId(IDD_ARCHIVE_INFO).Click(IDOK).ExpectClosed();
    driver.Run([&] {
        SendMessageA(status, WM_LBUTTONUP, 0, MAKELPARAM(5, lamp.top + 3));
        return INT_PTR(0);
    });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
}

namespace {
DWORD g_fake_tick;
DWORD WINAPI fake_tick(void)
{
    return g_fake_tick;
}
}  // namespace

// The meter over the status bar: the native bar by default ("Meter" "New"), the own "CyMeter"
// otherwise, painted with its percent (screenshot).
TEST_F(MainWindowFixture, NativeAndOwnMeter)
{
    struct Case {
        const char *setting, *window_class;
    } cases[] = {{nullptr, "msctls_progress32"}, {"Old", "CyMeter"}};
    auto saved_tick = g_meter_tick;
    g_meter_tick = fake_tick;
    for (const Case &c : cases) {
        if (c.setting)
            settings_write_string("Coffer", "Meter", c.setting, kSettingsFile);
        g_status.meter.destroy();
        g_fake_tick = 1000;
        g_status.meter.begin(0, 1000);
        g_status.meter.set_position(1);
        g_fake_tick = 2000;
        EXPECT_EQ(g_status.meter.set_position(400), 40);
        EXPECT_FALSE(g_status.meter.visible());
        g_status.meter.destroy();
        g_fake_tick = 1000;
        g_status.meter.begin(0, 1000);
        g_status.meter.set_position(1);
        g_fake_tick = 2000;
        g_status.meter.set_position(250);
        ASSERT_TRUE(g_status.meter.visible()) << c.window_class;
        HWND meter = g_status.meter.window();
        ASSERT_NE(meter, nullptr);
        EXPECT_EQ(GetDlgCtrlID(meter), kMeterId);
        char cls[32] = "";
        GetClassNameA(meter, cls, sizeof cls);
        EXPECT_STREQ(cls, c.window_class);
        UpdateWindow(m_main);
        EXPECT_FALSE(testenv::save_screenshot(m_main, std::string("coffer32_meter_") + c.window_class).empty());
    }
    g_status.meter.destroy();
    g_meter_tick = saved_tick;
}

// Dialog 5100 from command 83 over a file of known size and date: folder, name, size, entries,
// saving and date; a spanned set shows 691 for its size, an unknown original size 614.
TEST_F(MainWindowFixture, ArchiveInformation)
{
    HANDLE h = CreateFileA(g_archive.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    std::string bytes(1234, 'z');
    DWORD written = 0;
    WriteFile(h, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    SYSTEMTIME st = {2003, 4, 0, 5, 12, 0, 0, 0};
    FILETIME local, utc;
    SystemTimeToFileTime(&st, &local);
    LocalFileTimeToFileTime(&local, &utc);
    SetFileTime(h, nullptr, nullptr, &utc);
    CloseHandle(h);
    std::string folder = g_archive.substr(0, g_archive.rfind('\\'));

    struct Case {
        bool spanned;
        int64_t second_original;
        const char *size, *ratio;
    } cases[] = {
        {false, 3000, "1,234", "75%"},
        {true, 3000, "Ocupa varios discos", "75%"},
        {false, kUnknownSize, "1,234", "Desconocido"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size + std::string(" ") + c.ratio);
        g_spanned = c.spanned;
        g_list.clear();
        ASSERT_TRUE(g_list.add_entry("docs\\one.txt", false, DateTime(), 1000, 400, 1, 0));
        ASSERT_TRUE(g_list.add_entry("two.bin", false, DateTime(), c.second_original, 600, 2, 0));
        g_list.show_entries();
        testenv::DialogDriver driver;
        driver.WaitDialogId(IDD_ARCHIVE_INFO)
            .Check([&](testenv::DialogDriver &d) {
                char caption[64];
                GetWindowTextA(d.Dialog(), caption, sizeof caption);
                EXPECT_STREQ(caption, "ZIP Propiedades");
                EXPECT_EQ(d.Text(IDC_PROP_FOLDER), folder);
                EXPECT_EQ(d.Text(IDC_PROP_NAME), "cmd-test-archive.zip");
                EXPECT_EQ(d.Text(IDC_PROP_SIZE), c.size);
                EXPECT_EQ(d.Text(IDC_PROP_ENTRIES), "2");
                EXPECT_EQ(d.Text(IDC_PROP_ARC_RATIO), c.ratio);
                EXPECT_NE(d.Text(IDC_PROP_DATE).find("2003"), std::string::npos) << d.Text(IDC_PROP_DATE);
                if (!c.spanned && c.second_original > 0)
                    testenv::save_screenshot(d.Dialog(), "coffer_archive_info_5100");
            }, "fields")
            .Click(IDOK)
            .ExpectClosed();
        driver.Run([&] { return INT_PTR(command(83).size()); });
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    }
    EXPECT_TRUE(m_prompts.boxes().empty());
}

// The file gone since the listing (reached from the status bar, which has no guard): 369 and
// no dialog. Without entries nothing opens.
TEST_F(MainWindowFixture, ArchiveInformationRefusals)
{
    archive_information_dialog(m_main);
    EXPECT_TRUE(m_prompts.boxes().empty()) << "no entries: nothing shown";
    ASSERT_TRUE(g_list.add_entry("a.txt", false, DateTime(), 10, 5, 0, 0));
    g_list.show_entries();
    DeleteFileA(g_archive.c_str());
    archive_information_dialog(m_main);
    ASSERT_EQ(m_prompts.boxes().size(), 1u);
    EXPECT_EQ(m_prompts.boxes()[0].text.find("Archivo no encontrado"), 0u);
}

// The caption's type name.
TEST(ArchiveTypeCaption, ByTypeOrExtension)
{
    struct Case {
        int type;
        const char *path, *caption;
    } cases[] = {
        {1, "C:\\a\\b.zip", "ZIP Propiedades"},   {10, "C:\\setup.Exe", "EXE Propiedades"},
        {6, "C:\\x.tgz", "gzip Propiedades"},       {7, "C:\\x.tx_", "Compress Propiedades"},
        {8, "C:\\mail.uue", "Coded file Propiedades"}, {9, "C:\\d.cab", "Cabinet file Propiedades"},
        {5, "C:\\dir.v2\\plain", "Propiedades"},
    };
    coffertest::reset_program_state();
    for (const Case &c : cases) {
        char out[64];
        archive_type_caption(c.type, c.path, out);
        EXPECT_STREQ(out, c.caption) << c.path;
    }
}

namespace {
std::vector<ULONG_PTR> g_help_topics;
BOOL WINAPI record_help(HWND, LPCSTR, UINT command, ULONG_PTR topic)
{
    g_help_topics.push_back(command == HELP_CONTEXT ? topic : 100000 + command);
    return TRUE;
}
}  // namespace

// F1 requests the message hook posts to the main window: in a dialog or box the current topic
// (a setup page's), else the dialog's own, else 1; in a menu the last item selected, but not a
// popup or an item of the system menu.
TEST_F(MainWindowFixture, F1RequestsOpenTheirTopics)
{
    auto *saved = g_win_help;
    g_win_help = record_help;
    const bool chicago = g_coffer.chicago;
    g_coffer.chicago = false;   // topic 1 stays a topic (the new shell opens the finder instead)
    struct Case {
        WORD help_topic, dialog_id;
        ULONG_PTR want;
    } dialog_cases[] = {
        {182, IDD_PASSWORD, 182},   // the current topic wins
        {0, IDD_PASSWORD, 41},      // else the dialog's
        {0, 0, 1},                  // else topic 1
    };
    for (const Case &c : dialog_cases) {
        g_help_topics.clear();
        g_coffer.help_topic = c.help_topic;
        g_coffer.dialog_id = c.dialog_id;
        PostMessageA(m_main, WM_COFFER_F1, 0, 0);
        ASSERT_TRUE(coffertest::pump_until([] { return !g_help_topics.empty(); })) << c.help_topic;
        EXPECT_EQ(g_help_topics, std::vector<ULONG_PTR>{c.want}) << c.help_topic << "/" << c.dialog_id;
    }
    g_coffer.help_topic = 0;
    g_coffer.dialog_id = 0;

    struct MenuCase {
        UINT item, flags;
        WPARAM wp;
        std::vector<ULONG_PTR> want;
    } menu_cases[] = {
        {IDM_ADD, MF_STRING, 2, {12}},
        {IDM_WIZARD, MF_STRING, 2, {20001}},
        {0, MF_POPUP, 2, {}},
        {IDM_ALWAYS_ON_TOP, MF_SYSMENU, 2, {}},
        {IDM_ADD, MF_STRING, 1, {}},
    };
    for (const MenuCase &c : menu_cases) {
        g_help_topics.clear();
        SendMessageA(m_main, WM_MENUSELECT, MAKEWPARAM(c.item, c.flags), reinterpret_cast<LPARAM>(GetMenu(m_main)));
        // the menu closing does not forget the item
        SendMessageA(m_main, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
        SendMessageA(m_main, WM_COFFER_MENU_HELP, c.wp, 0);
        EXPECT_EQ(g_help_topics, c.want) << c.item << " flags " << c.flags;
    }
    g_coffer.chicago = chicago;
    g_win_help = saved;
}

namespace {
INT_PTR CALLBACK plain_dialog_proc(HWND dialog, UINT msg, WPARAM wp, LPARAM)
{
    if (msg == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
        EndDialog(dialog, LOWORD(wp));
        return TRUE;
    }
    return msg == WM_INITDIALOG;
}
}  // namespace

// F1 pressed in a dialog of the program goes through the start-up's message-filter hook to the
// main window, which opens the dialog's topic; without the hook nothing opens.
TEST_F(MainWindowFixture, F1InADialogReachesTheHelp)
{
    auto *saved = g_win_help;
    g_win_help = record_help;
    for (bool hooked : {true, false}) {
        SCOPED_TRACE(hooked ? "hooked" : "not hooked");
        g_help_topics.clear();
        if (hooked) {
            ASSERT_TRUE(install_f1_hook());
        }
        testenv::DialogDriver driver;
        driver.WaitDialogId(IDD_PASSWORD).PressKey(VK_F1);
        if (hooked)
            driver.WaitUntil([](testenv::DialogDriver &) { return !g_help_topics.empty(); }, "help opened");
        driver.Click(IDCANCEL).ExpectClosed();
        driver.Run([&] { return run_dialog(g_coffer.instance, IDD_PASSWORD, m_main, plain_dialog_proc); });
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        // a request the hook posted is in the queue by the time the dialog has closed
        testenv::pump_idle();
        EXPECT_EQ(g_help_topics, hooked ? std::vector<ULONG_PTR>{41} : std::vector<ULONG_PTR>{});
        remove_f1_hook();
    }
    g_win_help = saved;
}

// "Usar ventana Coffer" (76) is ticked when the menu opens while "newinstance" is not "1".
TEST_F(MainWindowFixture, UseThisWindowTickFollowsItsSetting)
{
    HMENU menu = GetMenu(m_main);
    for (const char *value : {"", "1", "0"}) {
        settings_write_string("Coffer", "newinstance", value[0] ? value : nullptr, kSettingsFile);
        SendMessageA(m_main, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
        EXPECT_EQ((GetMenuState(menu, IDM_NEW_INSTANCE, MF_BYCOMMAND) & MF_CHECKED) != 0, strcmp(value, "1") != 0)
            << "newinstance=\"" << value << "\"";
    }
}

// Restore Defaults (21), answered Yes: the list goes back to the original order (key 9, its
// menu item ticked) and the toolbar's default buttons are what is stored.
TEST_F(MainWindowFixture, RestoreDefaultsSortsInOriginalOrderAndStoresTheDefaultButtons)
{
    settings_write_string("ToolBar", "Buttons", "new open help", kSettingsFile);
    rebuild_toolbar(false);
    g_list.set_sort(0, true);
    ASSERT_EQ(g_list.sort_key(), 0);
    m_prompts.answer_next(IDYES);
    command(IDM_DEFAULT_OPTIONS);
    EXPECT_EQ(g_list.sort_key(), 9);
    EXPECT_NE(GetMenuState(GetMenu(m_main), 134, MF_BYCOMMAND) & MF_CHECKED, 0u);
    EXPECT_EQ(GetMenuState(GetMenu(m_main), 125, MF_BYCOMMAND) & MF_CHECKED, 0u);
    char stored[200] = "";
    settings_get_string("ToolBar", "Buttons", "", stored, sizeof stored, kSettingsFile);
    EXPECT_EQ(std::string(stored), button_names_text(parse_button_names("", nullptr)));
}

// Saving the settings (command 20, Shift+close, save on exit) keeps the list's layout: its
// view flags and each column, a hidden one as hidden.
TEST_F(MainWindowFixture, SaveAllSettingsKeepsTheListLayout)
{
    SendMessageA(g_list.window(), LVM_SETCOLUMNWIDTH, 6, 0);   // the CRC column hidden
    g_list.flags.grid_lines = true;
    save_all_settings();
    char value[60] = "";
    settings_get_string("ListView", "GridLines", "", value, sizeof value, kSettingsFile);
    EXPECT_STREQ(value, "1");
    settings_get_string("ListView", g_list_columns[6].key, "", value, sizeof value, kSettingsFile);
    EXPECT_NE(strstr(value, ",F"), nullptr) << value;
}
