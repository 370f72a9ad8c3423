// The program's side of the Program Manager conversation: command building with its quoting and
// refusals, the group-answer parsing, and whole conversations against the PROGMAN stand-in,
// whose log shows exactly what arrived (and the conversation is checked to be the stand-in's).
#include <windows.h>
#include <ddeml.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archiver/core/coffer.h"
#include "archiver/core/common/common.h"
#include "progman.h"
#include "progman_standin.h"

namespace {

// Process id of the server that answered the latest conversation, written by note_partner; 0 means
// none is known yet.
DWORD g_partner_pid;
void note_partner(HCONV conv)
{
    CONVINFO info = {};
    // DDEML reads the structure's size from cb, so it has to be set before the query.
    info.cb = sizeof info;
    // Cleared first, so a failed query leaves 0 and not the process of an earlier conversation.
    g_partner_pid = 0;
    if (DdeQueryConvInfo(conv, QID_SYNC, &info))
        GetWindowThreadProcessId(info.hwndPartner, &g_partner_pid);
}

// Shared state of these tests: the output log, the connect hook and the partner id are globals, so
// SetUp resets them before each test.
class Progman : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_coffer.instance = GetModuleHandleA(nullptr);
        // Later checks that the log has lines count on it starting empty.
        output_log_clear();
        g_progman_connected = note_partner;
        g_partner_pid = 0;
    }
    // The hook is taken out again so that conversations outside this fixture don't write
    // g_partner_pid.
    void TearDown() override { g_progman_connected = nullptr; }
};

// Two groups, each a bracketed name, a header line with the .GRP file, then one line per item. The
// Coffer item has blanks in its command path and a bare icon file name, which the query test
// depends on.
const char kGroups[] = "[Accesorios]\r\n"
                       "\"Accesorios\",C:\\WINDOWS\\ACCESSOR.GRP,2,1\r\n"
                       "\"Bloc de notas\",\"NOTEPAD.EXE\",C:\\WINDOWS,C:\\WINDOWS\\NOTEPAD.EXE,0,0,0\r\n"
                       "[Coffer]\r\n"
                       "\"Coffer\",C:\\WINDOWS\\COFFER.GRP,1,1\r\n"
                       "\"Coffer 7.0\",\"C:\\Archivos de programa\\Coffer\\coffer32.exe\",C:\\Archivos de programa\\Coffer,"
                       "coffer32.exe,0,0,0\r\n";

}  // namespace

TEST_F(Progman, CommandsQuoteEveryArgumentAndRefuseWhatCannotBeCarried)
{
    struct {
        const char *verb;
        std::vector<std::string> args;
        // Text placed as it is after the last quoted argument, before the closing parenthesis;
        // null adds nothing.
        const char *tail;
        // An empty string means the command is built but only its length is compared.
        const char *expected;   // null: refused
    } cases[] = {
        {"DeleteGroup", {"Mi grupo"}, nullptr, "[DeleteGroup(\"Mi grupo\")]"},
        {"AddItem", {"C:\\a b\\x.exe", "Juego (v2), final"}, nullptr, "[AddItem(\"C:\\a b\\x.exe\",\"Juego (v2), final\")]"},
        {"ShowGroup", {"G"}, ",1", "[ShowGroup(\"G\",1)]"},
        {"AddItem", {"C:\\x.exe", "dice \"hola\""}, nullptr, nullptr},
        {"AddItem", {"C:\\x.exe", "[1]"}, nullptr, nullptr},
        {"CreateGroup", {"a]b"}, nullptr, nullptr},
        {"V", {std::string(1018, 'x')}, nullptr, ""},   // 1,025 characters: the most sent
        {"V", {std::string(1019, 'x')}, nullptr, nullptr},
    };
    for (const auto &c : cases) {
        // Emptied per case, so a line found after a refusal belongs to that case.
        output_log_clear();
        // The old content shows that a refusal empties the output string and doesn't just leave it
        // alone.
        std::string out = "stale";
        bool built = progman_build_command(c.verb, c.args, out, c.tail);
        EXPECT_EQ(built, c.expected != nullptr) << c.args.back().substr(0, 40);
        if (c.expected && *c.expected) {
            EXPECT_EQ(out, c.expected);
        } else if (c.expected) {
            // [V(" takes 4 characters and ")] takes 3, so 1018 + 7 = 1025 just fits, while 1019
            // gives 1026 and is refused.
            EXPECT_EQ(out.size(), kProgmanCommandMax);
        } else {
            EXPECT_EQ(out, "");
            EXPECT_TRUE(output_log_has_lines()) << "a refusal is logged";
        }
    }
}

// Group names match a whole line without regard to case: COFFER finds Coffer, Coff doesn't. Item
// texts may leave off the end, as coffer32 does for COFFER32.EXE.
TEST_F(Progman, GroupAnswersAreSearchedLineByLine)
{
    EXPECT_TRUE(progman_groups_text_has("Accesorios\r\nCoffer\r\n", "COFFER"));
    EXPECT_TRUE(progman_groups_text_has("Accesorios\rCoffer", "coffer"));   // CR alone ends a line too
    EXPECT_FALSE(progman_groups_text_has("Accesorios\r\nCoffer\r\n", "Coff"));
    // The first line describes the group itself; the second is the single item the cases below
    // search.
    const char *group = "\"Coffer\",C:\\WINDOWS\\COFFER.GRP,1,1\r\n"
                        "\"Coffer 7.0\",\"C:\\COFFER\\COFFER32.EXE /ni\",C:\\COFFER,CYICON.DLL,0\r\n";
    struct {
        const char *text;
        bool found;
    } cases[] = {
        {"c:\\coffer\\coffer32", true},      // the command up to its first blank
        {"C:\\COFFER\\COFFER32.EXE /ni", false},
        {"C:\\COFFER\\CYICON", true},         // folder and icon file joined
        {"cyicon.dll", true},                // the icon file alone
        {"C:\\WINDOWS\\COFFER.GRP", false},   // the header line is no item
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(progman_group_text_has_item(group, c.text), c.found) << c.text;
}

TEST_F(Progman, SetupGroupCommandsReachTheStandInInOrder)
{
    ProgmanStandIn pm;
    ASSERT_TRUE(pm.start("setup-group"));
    // uninstall_item is left at its default, which the expected list shows to be on.
    progman_setup s;
    // The trailing backslash matters: file names are appended to the folder directly.
    s.program_folder = "C:\\Archivos de programa\\Coffer\\";
    s.program_file = "coffer32.exe";
    s.sfx_item = true;
    EXPECT_EQ(progman_group_operation(1, s, {}), 1);
    ASSERT_EQ(g_partner_pid, pm.process_id()) << "another PROGMAN server answered";
    std::string folder = "C:\\Archivos de programa\\Coffer\\";
    std::string program = folder + "coffer32.exe";
    // The group name goes unquoted in these commands, while item arguments are quoted. The \xed
    // escape is one ANSI byte and ends at the n, which is no hex digit; a following a-f or digit
    // would be taken into it.
    std::vector<std::string> expected = {
        "execute [DeleteGroup(Coffer)]",
        "execute [CreateGroup(Coffer)]",
        "execute [ShowGroup(1)]",
        "execute [AddItem(\"" + program + "\",\"Coffer 7.0\")]",
        "execute [AddItem(\"" + program + " /uninstall\",\"Desinstalar Coffer\",\"" + program + "\",7)]",
        "execute [AddItem(\"" + folder + "Coffer.HLP\",\"Manual en l\xednea\")]",
        "execute [AddItem(\"" + folder + "README.TXT\",\"ReadMe.txt\")]",
        "execute [AddItem(\"" + folder + "WhatsNew.Txt\",\"Novedades\")]",
        "execute [AddItem(\"" + folder + "cysepe32.exe\",\"Crear auto-extractores\")]",
    };
    EXPECT_EQ(pm.executes(), expected);

    // "/nouninstall", no self-extractor; a folder with a comma and parentheses stays one argument
    s.uninstall_item = false;
    s.sfx_item = false;
    s.program_folder = "C:\\Program Files (x86)\\Coffer, 7\\";
    EXPECT_EQ(progman_group_operation(1, s, {}), 1);
    // Operation 4 sends just the group's deletion, the last entry of the list below.
    EXPECT_EQ(progman_group_operation(4, s, {}), 1);
    std::vector<std::string> all = pm.executes();
    std::vector<std::string> later(all.begin() + expected.size(), all.end());
    const std::string f = "C:\\Program Files (x86)\\Coffer, 7\\";
    EXPECT_EQ(later, (std::vector<std::string>{"execute [DeleteGroup(Coffer)]", "execute [CreateGroup(Coffer)]",
                                               "execute [ShowGroup(1)]",
                                               "execute [AddItem(\"" + f + "coffer32.exe\",\"Coffer 7.0\")]",
                                               "execute [AddItem(\"" + f + "Coffer.HLP\",\"Manual en l\xednea\")]",
                                               "execute [AddItem(\"" + f + "README.TXT\",\"ReadMe.txt\")]",
                                               "execute [AddItem(\"" + f + "WhatsNew.Txt\",\"Novedades\")]",
                                               "execute [DeleteGroup(Coffer)]"}));
}

// The browser-support items: the group made when missing (else shown first on the old shell),
// each item replaced then added with every argument quoted; removal deletes both; operation 1
// carries them when the library lies beside the program.
TEST_F(Progman, BrowserSupportItemsAreQuoted)
{
    progman_setup s;
    s.program_folder = "C:\\Program Files (x86)\\Coffer\\";
    s.program_file = "coffer32.exe";
    // p opens a quote and leaves it open, so that a switch such as /inetconfig can follow inside
    // the same argument; lib is closed at both ends.
    const std::string p = "\"C:\\Program Files (x86)\\Coffer\\coffer32.exe", lib = "\"C:\\Program Files (x86)\\Coffer\\CYINET32.DLL\"";
    const std::vector<std::string> items = {
        "[ReplaceItem(\"Configurar soporte del navegador\")]",
        "[AddItem(" + p + " /inetconfig\",\"Configurar soporte del navegador\"," + lib + ",0)]",
        "[ReplaceItem(\"Desinstalar soporte del navegador\")]",
        "[AddItem(" + p + " /inetuninstall\",\"Desinstalar soporte del navegador\"," + lib + ",1)]"};
    // Takes the opening commands by value and appends the four item commands, which are the same
    // in each of the adding cases.
    auto with = [&](std::vector<std::string> head) {
        head.insert(head.end(), items.begin(), items.end());
        return head;
    };
    // The flags are, in order: add or remove, group already there, old shell.
    EXPECT_EQ(progman_browser_commands(s, true, false, true), with({"[CreateGroup(\"Coffer\")]", "[ShowGroup(\"Coffer\",1)]"}));
    EXPECT_EQ(progman_browser_commands(s, true, true, true), with({"[ShowGroup(\"Coffer\",2)]", "[ShowGroup(\"Coffer\",1)]"}));
    // ShowGroup stays even here because Program Manager applies item commands to the active group.
    EXPECT_EQ(progman_browser_commands(s, true, true, false), with({"[ShowGroup(\"Coffer\",1)]"}));
    EXPECT_EQ(progman_browser_commands(s, false, true, false),
              (std::vector<std::string>{"[ShowGroup(\"Coffer\",1)]", "[DeleteItem(\"Configurar soporte del navegador\")]",
                                        "[DeleteItem(\"Desinstalar soporte del navegador\")]"}));
    s.browser_items = true;
    std::vector<std::string> group = progman_setup_commands(s);
    // Guards the iterator arithmetic below, which steps back items.size() places from the end.
    ASSERT_GE(group.size(), items.size());
    // Compares just the tail: the browser items come after the other setup commands.
    EXPECT_EQ(std::vector<std::string>(group.end() - items.size(), group.end()), items);
}

TEST_F(Progman, CheckOutCommandsAreSentAsBuiltAndOverlongOnesAreNot)
{
    ProgmanStandIn pm;
    ASSERT_TRUE(pm.start("checkout-group"));
    std::string del, create, item, show;
    ASSERT_TRUE(progman_build_command("DeleteGroup", {"Juegos (1997)"}, del));
    ASSERT_TRUE(progman_build_command("CreateGroup", {"Juegos (1997)"}, create));
    ASSERT_TRUE(progman_build_command("AddItem", {"C:\\SALIDA\\mi juego.exe", "mi juego, v2"}, item));
    ASSERT_TRUE(progman_build_command("ShowGroup", {"Juegos (1997)"}, show, ",1"));
    // Written by hand because progman_build_command would refuse it: 10 + 1100 + 3 = 1113
    // characters, over the 1,025 limit.
    std::string overlong = "[AddItem(\"" + std::string(1100, 'x') + "\")]";
    // The result counts the commands sent, 4 of 5. The overlong one is passed over and the
    // ShowGroup behind it still goes out.
    EXPECT_EQ(progman_send_commands({del, create, item, overlong, show}), 4);
    EXPECT_EQ(g_partner_pid, pm.process_id());
    EXPECT_EQ(pm.executes(), (std::vector<std::string>{
                                 "execute [DeleteGroup(\"Juegos (1997)\")]", "execute [CreateGroup(\"Juegos (1997)\")]",
                                 "execute [AddItem(\"C:\\SALIDA\\mi juego.exe\",\"mi juego, v2\")]",
                                 "execute [ShowGroup(\"Juegos (1997)\",1)]"}));
    // The builds above all succeeded, so the logged line comes from sending.
    EXPECT_TRUE(output_log_has_lines());
}

TEST_F(Progman, GroupQueriesAskTheStandIn)
{
    ProgmanStandIn pm;
    ASSERT_TRUE(pm.start("queries", kGroups));
    EXPECT_TRUE(progman_group_exists("coffer"));
    EXPECT_EQ(g_partner_pid, pm.process_id());
    EXPECT_FALSE(progman_group_exists("Juegos"));
    // The command cut at its first blank is just C:\Archivos, so this match has to come from the
    // folder joined with the icon file.
    EXPECT_TRUE(progman_find_item("C:\\Archivos de programa\\Coffer\\coffer32"));
    EXPECT_TRUE(progman_find_item("notepad.exe"));
    EXPECT_FALSE(progman_find_item("C:\\OTRO"));
    std::vector<std::string> log = pm.log();
    // Asserted before entries 0 and 2 are indexed; entry 1 isn't compared.
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[0], "request GROUPS");
    EXPECT_EQ(log[2], "request GROUPS");
}

namespace {
LRESULT CALLBACK plain_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcA(hwnd, msg, wp, lp); }
}  // namespace

// On the old shell a visible Program Manager window takes no input while the commands arrive;
// on the new shell it is left alone. Either way it is enabled afterwards.
TEST_F(Progman, TheOldShellDisablesProgramManagerDuringTheConversation)
{
    // Stays null when the desktop already has a visible PROGMAN window, so the end of the test
    // destroys nothing it didn't create.
    HWND own = nullptr;
    HWND window = FindWindowA("PROGMAN", nullptr);
    if (!window || !IsWindowVisible(window)) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = plain_proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "PROGMAN";
        RegisterClassA(&wc);
        own = CreateWindowA("PROGMAN", "Program Manager", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                            nullptr, wc.hInstance, nullptr);
        ASSERT_NE(own, nullptr);
        window = FindWindowA("PROGMAN", nullptr);
    }
    ProgmanStandIn pm;
    ASSERT_TRUE(pm.start("old-shell"));
    struct {
        bool chicago;
        const char *state;
    } cases[] = {{false, "window disabled"}, {true, "window enabled"}};
    for (const auto &c : cases) {
        g_coffer.chicago = c.chicago;
        // The log runs on over both cases; the count marks where this case's lines begin.
        size_t before = pm.log().size();
        EXPECT_EQ(progman_send_commands({"[ShowGroup(Coffer,1)]"}), 1);
        // log() is read here, not executes(), because the window state line is needed as well.
        std::vector<std::string> log = pm.log();
        // One send leaves two lines, the command and then the window's state; both are indexed
        // next.
        ASSERT_EQ(log.size(), before + 2) << c.state;
        EXPECT_EQ(log[before], "execute [ShowGroup(Coffer,1)]");
        EXPECT_EQ(log[before + 1], c.state);
        EXPECT_TRUE(IsWindowEnabled(window));
    }
    // g_coffer outlives the test and SetUp doesn't reset this flag, so the true of the last case
    // would carry over into later tests.
    g_coffer.chicago = false;
    if (own)
        DestroyWindow(own);
}
