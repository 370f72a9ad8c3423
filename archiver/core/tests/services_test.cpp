// The small common services as tables: menu, toolbar and context states, menu help, the F1
// hook, numbers, names, exit codes and text fitting.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "archiver/core/common/services.h"
#include "core_test_util.h"
#include "resource_ids.h"

using coffertest::PromptRecorder;

namespace {

// Runs the small common services through tables of rows: each test builds states, windows or
// strings, calls the service for each row and compares the result with that row's expectation.
// Inputs travel partly through globals such as g_coffer, g_thousands_separator and g_dialog_keys,
// so the fixture resets the program state before each test. Two tests replace a function pointer,
// g_text_width or g_win_help, to measure or record without a font or a help viewer, and set it
// again at their end. The keyboard tests call the hook directly and then read what it posted from
// the message queue of their own thread.
class ServicesTest : public ::testing::Test {
protected:
    void SetUp() override { coffertest::reset_program_state(); }
    // Runs even when a fatal assertion leaves a test early, so a separator such as "." or ""
    // cannot reach the next test.
    void TearDown() override { strcpy(g_thousands_separator, ","); }
};

// The base state the tests copy and then spoil one field at a time. Fields not set here, such as
// listing, spans_disks, output_log_lines and setup_program, stay false through the empty
// initializer.
menu_state zip_ready()
{
    menu_state s = {};
    s.archive_open = true;
    s.type = 1;
    s.type_add_delete = s.type_passwords = s.type_testing = s.type_make_program = true;
    s.sfx_configured = s.new_shell = true;
    s.high_color_display = s.comctl32_470 = true;
    return s;
}

}  // namespace

TEST_F(ServicesTest, MenuToolbarAndContextStatesFollowTheOpenArchive)
{
    menu_state none = {};
    menu_state zip = zip_ready();
    // The archive stays open in this copy, so a difference from the zip rows comes from the
    // running listing alone.
    menu_state listing = zip;
    listing.listing = true;
    menu_state spanned = zip;
    spanned.spans_disks = true;
    menu_state tar = zip;
    // type_testing stays true here: the rows expect IDM_TEST to be enabled for this state while
    // IDM_TEST_NO_CHECK is greyed.
    tar.type = 5;
    tar.type_add_delete = tar.type_passwords = tar.type_make_program = false;
    // Differs from tar only in the type number, so the change of IDM_DECODE from enabled to greyed
    // can come only from type 8.
    menu_state encoded = tar;
    encoded.type = 8;
    menu_state no_sfx = zip;
    no_sfx.sfx_configured = false;
    // Built on the state without an archive, to show that the last output can be viewed with
    // nothing open.
    menu_state with_log = none;
    with_log.output_log_lines = true;
    menu_state setup = none;
    setup.setup_program = true;

    // The three expectations are kept apart because the menus and the toolbar may disagree: for
    // the spanned state IDM_MOVE_ARCHIVE is enabled in both menus but not on the toolbar. The
    // other rows expect one answer from all three functions.
    struct Row {
        const char *state_name;
        const menu_state *state;
        UINT command;
        bool menu, toolbar, context;
    } rows[] = {
        {"none", &none, IDM_EXTRACT, false, false, false},
        {"none", &none, IDM_OPEN, true, true, true},
        {"none", &none, IDM_ADD, false, false, false},
        {"none", &none, IDM_CLOSE_ARCHIVE, false, false, false},
        {"none", &none, IDM_SELECT_BUTTONS, true, true, true},
        {"zip", &zip, IDM_EXTRACT, true, true, true},
        {"zip", &zip, IDM_COMMENT, true, true, true},
        {"zip", &zip, IDM_TEST_NO_CHECK, true, true, true},
        {"zip", &zip, IDM_MAKE_EXE, true, true, true},
        {"zip", &zip, IDM_INSTALL_OR_CHECKOUT, true, true, true},
        {"zip", &zip, IDM_ENTRY_PROPERTIES, true, true, true},
        {"listing", &listing, IDM_EXTRACT, false, false, false},
        {"listing", &listing, IDM_ADD, true, true, true},   // open is enough to add
        {"listing", &listing, IDM_CLOSE_ARCHIVE, true, true, true},
        {"listing", &listing, IDM_OPEN_ENTRY, false, false, false},   // not while the listing runs
        {"spanned", &spanned, IDM_MOVE_ARCHIVE, true, false, true},
        {"spanned", &spanned, IDM_DECODE, false, false, false},
        {"spanned", &spanned, IDM_MAKE_EXE, false, false, false},
        {"tar", &tar, IDM_DELETE, false, false, false},
        {"tar", &tar, IDM_PASSWORD, false, false, false},
        {"tar", &tar, IDM_COMMENT, false, false, false},
        {"tar", &tar, IDM_TEST_NO_CHECK, false, false, false},
        {"tar", &tar, IDM_TEST, true, true, true},
        {"tar", &tar, IDM_DECODE, true, true, true},
        {"encoded", &encoded, IDM_DECODE, false, false, false},
        {"no sfx", &no_sfx, IDM_MAKE_EXE, false, false, false},
        {"with log", &with_log, IDM_VIEW_LAST_OUTPUT, true, true, true},
        {"none", &none, IDM_VIEW_LAST_OUTPUT, false, false, false},
        {"setup", &setup, IDM_INSTALL, true, true, true},
        {"zip", &zip, IDM_INSTALL, false, false, false},
    };
    // The checks do not stop at a failure, so one run reports each wrong row; the state name and
    // command number in the message identify it.
    for (const Row &r : rows) {
        EXPECT_EQ(main_menu_item_enabled(*r.state, r.command), r.menu) << r.state_name << " menu " << r.command;
        EXPECT_EQ(toolbar_button_enabled(*r.state, r.command), r.toolbar) << r.state_name << " button " << r.command;
        EXPECT_EQ(context_menu_item_enabled(*r.state, r.command), r.context) << r.state_name << " context " << r.command;
    }

    // Applied to the real menus.
    HMENU menu = LoadMenuA(GetModuleHandleA(nullptr), "CofferMenu");
    update_menu_states(menu, none);
    EXPECT_TRUE(GetMenuState(menu, IDM_EXTRACT, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_FALSE(GetMenuState(menu, IDM_OPEN, MF_BYCOMMAND) & MF_GRAYED);
    // The 3 is an offset from IDM_SORT_FIRST: the item at IDM_SORT_FIRST + 3 gets the check mark
    // and the first sort item must not have one.
    update_list_menu_states(menu, zip, 3);
    EXPECT_TRUE(GetMenuState(menu, IDM_SORT_FIRST + 3, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_FALSE(GetMenuState(menu, IDM_SORT_FIRST, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_FALSE(check_menu_radio(menu, IDM_SORT_FIRST, IDM_SORT_LAST, 200, MF_UNCHECKED));
    // Here the wanted item lies inside the range given, but the menu has no such command, so the
    // failure has to come from the menu itself.
    EXPECT_FALSE(check_menu_radio(menu, 900, 901, 900, MF_UNCHECKED));
    // Read directly after the failing call, because a later API call may overwrite the thread's
    // last error.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MENU_ITEM_NOT_FOUND));
    DestroyMenu(menu);
    HMENU context = LoadMenuA(GetModuleHandleA(nullptr), "RButtonMenu1");
    // A popup menu loaded from a resource hangs below an outer menu, so the items to update are
    // those of submenu 0.
    update_context_menu_states(GetSubMenu(context, 0), zip);
    // FALSE asks for the default item by command identifier and not by position, which is why the
    // result can be compared with IDM_OPEN_ENTRY.
    EXPECT_EQ(GetMenuDefaultItem(GetSubMenu(context, 0), FALSE, 0), UINT(IDM_OPEN_ENTRY));
    // Destroying the outer menu also destroys its submenu, so the handle from GetSubMenu needs no
    // call of its own.
    DestroyMenu(context);
}

TEST_F(ServicesTest, MenuHelpGivesTheReasonOfAGreyedItem)
{
    menu_state none = {};
    menu_state zip = zip_ready();
    // Only the type number changes; the abilities copied from zip stay on. That is enough to give
    // a greyed IDM_EXTRACT its ordinary text in place of the advice to add files.
    menu_state tar = zip;
    tar.type = 5;
    menu_state low_color = zip;
    low_color.high_color_display = false;
    menu_state old_comctl = zip;
    old_comctl.comctl32_470 = false;
    // One command can give several texts, depending on flags and state. IDM_EXTRACT names
    // datos.zip when enabled; greyed, it asks for an archive to be opened if none is, and for
    // files to be added if the zip state is open. Some literals are split after \xf1 because a hex
    // escape takes in every hex digit that follows, so the "ad" of the next piece would otherwise
    // become part of the character.
    struct Row {
        const menu_state *state;
        UINT command, flags;
        const char *text;
    } rows[] = {
        {&zip, 0, MF_POPUP, "Pulsa tecla ESC para salir del modo men\xfa"},
        {&zip, 160, 0, "Abrir archivo seleccionado"},
        {&zip, 170, 0, "Abrir archivo seleccionado"},
        {&zip, 0, MF_SEPARATOR, ""},
        {&zip, IDM_EXTRACT, 0, "Extraer ficheros de datos.zip"},
        {&none, IDM_EXTRACT, MF_GRAYED, "Debe abrir un archivo antes de usar esta opci\xf3n del men\xfa"},
        {&zip, IDM_EXTRACT, MF_GRAYED, "Debe a\xf1" "adir ficheros antes de usar esta opci\xf3n del men\xfa"},
        {&tar, IDM_EXTRACT, MF_GRAYED, "Extraer ficheros de datos.zip"},
        {&zip, IDM_INSTALL, MF_GRAYED, "El archivo no contiene programa instalar"},
        {&none, IDM_VIEW_LAST_OUTPUT, MF_GRAYED, "Ver \xfaltimos resultados"},
        {&low_color, IDM_TB_HIGH_COLOR, MF_GRAYED, "Esta opci\xf3n necesita una pantalla de alto color"},
        {&old_comctl, IDM_TB_FLAT, MF_GRAYED, "Esta opci\xf3n necesita Comctl32.dll versi\xf3n 4.70 o posterior"},
        {&none, IDM_ALWAYS_ON_TOP, MF_GRAYED | MF_SYSMENU, "Mantener la ventana de Coffer encima de las dem\xe1s"},
    };
    // Stands by during all the lookups, so that the last check can prove that none of them, not
    // even the failing one, put up a message box.
    PromptRecorder boxes;
    for (const Row &r : rows) {
        char text[600];
        EXPECT_TRUE(menu_item_help_text(*r.state, r.command, r.flags, "datos.zip", text)) << r.command;
        EXPECT_STREQ(text, r.text) << r.command << " flags " << r.flags;
    }
    char text[600];
    EXPECT_FALSE(menu_item_help_text(zip, 4321, 0, "datos.zip", text)) << "no help string: nothing shown";
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(ServicesTest, F1PostsHelpRequestsFromDialogsAndMenus)
{
    // The windows are never shown. They are created on the test's own thread, so messages posted
    // to them wait in the queue that PeekMessageA reads below.
    HWND main = CreateWindowExA(0, "STATIC", "main", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    HWND wizard = CreateWindowExA(0, "STATIC", "wiz", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    HWND control = CreateWindowExA(0, "STATIC", "c", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    g_coffer.main_window = main;
    g_coffer.wizard_window = wizard;
    // A posted value of 0 marks a key the hook must let through; target is then unused. The wizard
    // flag redirects only the dialog case: with MSGF_MENU the request still goes to the main
    // window.
    struct Row {
        int code;
        UINT message;
        WPARAM key;
        bool wizard;
        HWND target;
        UINT posted;
        WPARAM posted_wp;
    } rows[] = {
        {MSGF_DIALOGBOX, WM_KEYDOWN, VK_F1, false, main, WM_COFFER_F1, 0},
        {MSGF_DIALOGBOX, WM_SYSKEYDOWN, VK_F1, false, main, WM_COFFER_F1, 0},
        {MSGF_DIALOGBOX, WM_KEYDOWN, VK_F1, true, wizard, WM_COFFER_F1, 0},
        {MSGF_MENU, WM_KEYDOWN, VK_F1, false, main, WM_COFFER_MENU_HELP, 2},
        {MSGF_MENU, WM_KEYDOWN, VK_F1, true, main, WM_COFFER_MENU_HELP, 2},
        {MSGF_DIALOGBOX, WM_KEYDOWN, VK_F2, false, nullptr, 0, 0},
        {MSGF_MENU, WM_CHAR, VK_F1, false, nullptr, 0, 0},
    };
    for (const Row &r : rows) {
        g_coffer.wizard_mode = r.wizard;
        MSG msg = {control, r.message, r.key, 0, 0, {0, 0}};
        // Called as a plain function and not installed as a hook; a result other than zero means
        // the key was taken and must go no further.
        LRESULT taken = f1_message_hook(r.code, 0, &msg);
        EXPECT_EQ(taken != 0, r.posted != 0) << r.code << " " << r.message;
        MSG got;
        bool posted = false;
        // Both windows are searched, so a request sent to the wrong one fails the target check
        // instead of going unnoticed.
        for (HWND w : {main, wizard}) {
            // Loops until the window has no more messages in this range, because one left behind
            // would be counted for the next row.
            while (PeekMessageA(&got, w, WM_USER, WM_USER + 400, PM_REMOVE)) {
                posted = true;
                EXPECT_EQ(w, r.target);
                EXPECT_EQ(got.message, r.posted);
                EXPECT_EQ(got.wParam, r.posted_wp);
                // lParam carries the window the key was meant for, which is the control and not
                // the window that receives the request.
                EXPECT_EQ(reinterpret_cast<HWND>(got.lParam), control);
            }
        }
        EXPECT_EQ(posted, r.posted != 0) << r.code << " " << r.message;
    }
    DestroyWindow(control);
    DestroyWindow(wizard);
    DestroyWindow(main);
}

TEST_F(ServicesTest, NumbersRatiosAndNames)
{
    // Covers the edges of grouping: 999 has no separator and 1000 has the first one, an empty
    // separator leaves the digits together, and a negative value gives "?". The largest value
    // needs 19 digits and 6 separators, 25 characters, which fits the 32-byte buffer.
    struct Thousands {
        int64_t value;
        const char *separator;
        const char *text;
    } thousands[] = {{0, ",", "0"}, {999, ",", "999"}, {1000, ",", "1,000"}, {1234567, ",", "1,234,567"},
                     {1234567, ".", "1.234.567"}, {1234567, "", "1234567"}, {5368709120LL, ",", "5,368,709,120"},
                     {-1, ",", "?"}, {INT64_MAX, ",", "9,223,372,036,854,775,807"}};
    for (const Thousands &t : thousands) {
        strcpy(g_thousands_separator, t.separator);
        char out[32];
        format_with_thousands(t.value, out);
        EXPECT_STREQ(out, t.text) << t.value;
    }
    // The percentage is the part saved: 1000 packed to 250 gives 75. It is rounded to the nearest
    // whole, so 3 to 1 (66.7) gives 67 and 1000 to 995 (0.5) gives 1. A packed size of 0 stops at
    // 99, growth counts as 0, and a negative size on either side gives -1. In the last row,
    // multiplying by 100 in 64 bits would overflow.
    struct Ratio {
        int64_t original, packed;
        int percent;
    } ratios[] = {{1000, 250, 75}, {1000, 1000, 0}, {0, 0, 0},  {1000, 1200, 0}, {-1, 5, -1}, {5, -1, -1},
                  {1000, 0, 99},   {3, 1, 67},      {1000, 995, 1},
                  {6LL << 30, 3LL << 30, 50},       // over 4 GiB: no overflow
                  {5368709120LL, 1073741824LL, 80}, {INT64_MAX / 2, INT64_MAX / 4, 50}};
    for (const Ratio &r : ratios)
        EXPECT_EQ(compute_ratio_percent(r.original, r.packed), r.percent) << r.original << " " << r.packed;

    // Case and a leading folder do not matter, but the name must begin with the known word, so
    // "myreadme.txt" fails. The extension can also rule a name out, as .exe, .DLL and .TX_ do.
    struct Readme {
        const char *name;
        bool readme;
    } readmes[] = {{"LIESMICH.TXT", true}, {"README", true}, {"c:\\x\\Read.me", true}, {"readme.exe", false},
                   {"README.TX_", false},  {"readme.DLL", false}, {"myreadme.txt", false}, {"ReadFirst.doc", true}};
    for (const Readme &r : readmes)
        EXPECT_EQ(is_readme_file(r.name), r.readme) << r.name;
    // Kind 2 is a setup program without a folder, kind 1 one inside a folder, and 0 anything else.
    // The whole name has to match: "setup1.exe", "installer.exe" and "setup.com" all give 0.
    struct Setup {
        const char *name;
        int kind;
    } setups[] = {{"SETUP.EXE", 2}, {"install.exe", 2}, {"disk1\\Setup.exe", 1}, {"setup.com", 0},
                  {"setup1.exe", 0}, {"installer.exe", 0}};
    for (const Setup &s : setups)
        EXPECT_EQ(setup_program_kind(s.name), s.kind) << s.name;
}

TEST_F(ServicesTest, ExitCodesReportTheirMessageAnd219IsSilent)
{
    // Pairs of exit code and message number, ended by {0, 0}. A message number of 0 means the one
    // from the nearest earlier row that has one: code 2 uses 359 from code 1, and code 7 uses 1417
    // from code 3.
    static const exit_code_row table[] = {{1, 359}, {2, 0}, {3, 1417}, {7, 0}, {0, 0}};
    struct Row {
        unsigned code;
        bool shown;
        const char *text;
    } rows[] = {
        {1, true, "Error 1:\r\nError al crear el fichero BAT"},
        {2, true, "Error 2:\r\nError al crear el fichero BAT"},   // the message before carries over
        {7, true, "Error 7:\r\nLo siento, no se pueden a\xf1" "adir ficheros a este tipo de archivo."},
        {9, true, "Error desconocido 9"},
        {219, false, ""},
    };
    for (const Row &r : rows) {
        char out[600];
        // For 219 the function returns false and must still leave an empty string, since the
        // buffer starts out uninitialized and is compared in either case.
        EXPECT_EQ(exit_code_text(table, r.code, out), r.shown) << r.code;
        EXPECT_STREQ(out, r.text) << r.code;
    }
    // The first row has no earlier message to take over, so the general "not recognized" text is
    // expected.
    static const exit_code_row starts_without_message[] = {{4, 0}, {0, 0}};
    char out[600];
    exit_code_text(starts_without_message, 4, out);
    EXPECT_STREQ(out, "Error 4:\r\nError no reconocido");
}

TEST_F(ServicesTest, TextsAreShortenedToTheWidth)
{
    // Measures each character as one unit, so the widths below are character counts and do not
    // depend on a font. As with the real measurer, a negative count means the whole string.
    g_text_width = [](HDC, const char *text, int count) { return count < 0 ? int(strlen(text)) : count; };
    // The path is 22 characters long. At width 12 the dots take 3 and leave 9: style 1 keeps the
    // last nine, "chero.zip", and style 2 the first nine, "c:\carpet". Style 4 keeps the file name
    // and shortens the folder: "c:" + "..." + "\fichero.zip" is exactly 17. At width 14 even
    // "...\fichero.zip" is 15, so its last character goes too.
    struct Row {
        const char *text;
        int width, style;
        const char *fitted;
    } rows[] = {
        {"c:\\carpeta\\fichero.zip", 30, 1, "c:\\carpeta\\fichero.zip"},   // fits: unchanged
        {"c:\\carpeta\\fichero.zip", 12, 1, "...chero.zip"},
        {"c:\\carpeta\\fichero.zip", 12, 2, "c:\\carpet..."},
        {"c:\\carpeta\\fichero.zip", 17, 4, "c:...\\fichero.zip"},
        {"c:\\carpeta\\fichero.zip", 14, 4, "...\\fichero.zi"},   // then cut from the end
        {"sinseparador.txt", 10, 4, "sinsepa..."},   // style 4 without a separator works as 2
        {"abc", 2, 2, ".."},                         // three characters or fewer: dots, then cut
        {"abcdef", 2, 2, ".."},
    };
    for (const Row &r : rows) {
        char buffer[64];
        // The function gets a writable copy, which is compared with the row afterwards to show
        // that the input was not changed.
        strcpy(buffer, r.text);
        char *fitted = shorten_text_to_width(nullptr, buffer, r.width, r.style);
        // Fatal, because the checks that follow read the returned string.
        ASSERT_NE(fitted, nullptr);
        EXPECT_LE(int(strlen(fitted)), r.width) << r.text;
        EXPECT_STREQ(fitted, r.fitted) << r.text << " style " << r.style << " width " << r.width;
        EXPECT_STREQ(buffer, r.text) << "a copy unless 0x4000";
        // Without 0x4000 the result is a separate allocation that the caller releases with free.
        free(fitted);
    }
    char in_place[64] = "c:\\carpeta\\fichero.zip";
    // With 0x4000 the text is changed in the caller's buffer and that same pointer comes back, so
    // it must not be freed.
    EXPECT_EQ(shorten_text_to_width(nullptr, in_place, 12, 2 | 0x4000), in_place);
    EXPECT_STREQ(in_place, "c:\\carpet...");
    // Puts a GDI measurer back, so that tests run later in the same process do not measure by
    // counting characters.
    g_text_width = [](HDC dc, const char *text, int count) {
        SIZE size = {};
        GetTextExtentPoint32A(dc, text, count < 0 ? int(strlen(text)) : count, &size);
        return int(size.cx);
    };

    // Each ampersand is doubled on its own, even in an existing pair: one becomes two and two
    // become four, 9 characters in all.
    char amps[16] = "a&b&&c";
    double_ampersands(amps, sizeof amps);
    EXPECT_STREQ(amps, "a&&b&&&&c");
    char tight[7] = "a&b&c";   // needs 8 bytes doubled
    double_ampersands(tight, sizeof tight);
    EXPECT_STREQ(tight, "a&b&c") << "left as it is when the result would not fit";
    // Works on the doubled text and drops every ampersand; a pair does not survive as a single
    // one.
    remove_ampersands(amps);
    EXPECT_STREQ(amps, "abc");
    char spaces[16] = "  x y  ";
    trim_trailing_spaces(spaces);
    // The trailing trim changes the buffer, while the leading trim hands back its result, so the
    // return value is what must be used.
    EXPECT_STREQ(trim_leading_spaces(spaces), "x y");
    // Leading blanks are passed first and a quoted part counts as one word despite its space. The
    // result begins at the blank after the word, not at the next word.
    EXPECT_STREQ(skip_word("  \"a b\" c"), " c");
    EXPECT_STREQ(skip_word("ab cd"), " cd");
    EXPECT_STREQ(skip_blanks(" \t x"), "x");
}

namespace {
// Keeps the file name as a string of its own, so the record stays valid whatever happens to the
// caller's pointer.
struct HelpCall {
    std::string file;
    UINT command;
    ULONG_PTR data;
};
// Global because record_help is a plain callback with no argument through which the test could
// pass a container.
std::vector<HelpCall> g_help_calls;
BOOL WINAPI record_help(HWND, LPCSTR file, UINT command, ULONG_PTR data)
{
    g_help_calls.push_back({file, command, data});
    return TRUE;
}
}  // namespace

TEST_F(ServicesTest, HelpTopicsByDialogAndCommandGoToTheirFiles)
{
    g_win_help = record_help;
    g_help_calls.clear();
    // The order of choice is the topic set for the box, then the dialog's own, then topic 1. The
    // number also selects the file: 20005 goes to cywizard.hlp, the others to coffer.hlp.
    struct Row {
        WORD topic, dialog;
        const char *file;
        ULONG_PTR expected;
    } rows[] = {
        {0, IDD_PASSWORD, "coffer.hlp", 41},   // no topic: the dialog's
        {77, IDD_PASSWORD, "coffer.hlp", 77},  // a topic set for the box wins
        {0, 0, "coffer.hlp", 1},               // nothing matches: topic 1
        {20005, 0, "cywizard.hlp", 20005},        // the wizard's file from 20000 on
    };
    for (const Row &r : rows) {
        g_coffer.help_topic = r.topic;
        g_coffer.dialog_id = r.dialog;
        help_for_active_dialog();
        // Fatal, because back() on an empty vector is undefined.
        ASSERT_FALSE(g_help_calls.empty());
        EXPECT_EQ(g_help_calls.back().file, r.file);
        EXPECT_EQ(g_help_calls.back().command, UINT(HELP_CONTEXT));
        EXPECT_EQ(g_help_calls.back().data, r.expected);
    }
    help_for_command(IDM_HELP_ON_HELP);
    EXPECT_EQ(g_help_calls.back().command, UINT(HELP_HELPONHELP));
    help_for_command(IDM_HINTS);
    EXPECT_EQ(g_help_calls.back().data, 54u);
    g_coffer.chicago = true;   // the new shell opens the finder for topic 1
    help_for_command(4444);
    EXPECT_EQ(g_help_calls.back().command, UINT(HELP_FINDER));
    // Restores the real function, since record_help would otherwise swallow help calls made later
    // in the process.
    g_win_help = WinHelpA;
}

TEST_F(ServicesTest, RegisteredDialogKeysPostTheirRequestsToTheDialog)
{
    HWND dialog = CreateWindowExA(0, "STATIC", "dlg", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    // A true child of the dialog: the key messages name this control, yet the requests are
    // expected at its parent.
    HWND control = CreateWindowExA(0, "STATIC", "c", WS_CHILD, 0, 0, 1, 1, dialog, nullptr, nullptr, nullptr);
    // With keys registered, F5 posts its own message and X posts command 4711. Q and O are not
    // named in the registration but still give 4712 and 2903, while Z passes through. Without a
    // registration neither F5 nor O is taken.
    struct Row {
        bool registered;
        WPARAM key;
        UINT posted;
        WPARAM wp;
    } rows[] = {
        {true, VK_F5, WM_COFFER_DIALOG_KEY, 0},
        {true, 'X', WM_COMMAND, 4711},
        {true, 'Q', WM_COMMAND, 4712},
        {true, 'O', WM_COMMAND, 2903},
        {true, 'Z', 0, 0},
        {false, VK_F5, 0, 0},
        {false, 'O', 0, 0},
    };
    for (const Row &r : rows) {
        g_dialog_keys = r.registered ? dialog_key_registration{VK_F5, 'X', 4711, 4712} : dialog_key_registration{};
        MSG msg = {control, WM_KEYDOWN, r.key, 0, 0, {0, 0}};
        EXPECT_EQ(f1_message_hook(MSGF_DIALOGBOX, 0, &msg) != 0, r.posted != 0) << r.key;
        MSG got;
        if (r.posted) {
            // The filter admits only the expected message. The check is fatal because got is not
            // filled in when nothing is found.
            ASSERT_TRUE(PeekMessageA(&got, dialog, r.posted, r.posted, PM_REMOVE)) << r.key;
            EXPECT_EQ(got.wParam, r.wp) << r.key;
        } else {
            // Both possible messages are looked for by number: a range of 0 to 0, as the row's
            // posted value would give, means no filter to PeekMessageA and would match unrelated
            // messages.
            EXPECT_FALSE(PeekMessageA(&got, dialog, WM_COMMAND, WM_COMMAND, PM_REMOVE)) << r.key;
            EXPECT_FALSE(PeekMessageA(&got, dialog, WM_COFFER_DIALOG_KEY, WM_COFFER_DIALOG_KEY, PM_REMOVE)) << r.key;
        }
    }
    g_dialog_keys = dialog_key_registration{};
    // Also destroys the control, which is a child of this window.
    DestroyWindow(dialog);
}
