// Mailing the archive through a stand-in MAPI library (only with WIN.INI [Mail] MAPI=1), and the
// web browser's probe file and command line.
#include <gtest/gtest.h>
#include <windows.h>

#include <mapi.h>

#include <string>
#include <vector>

#include "archiver/core/common/services.h"
#include "core_test_util.h"
#include "resource_ids.h"
#include "testing/fixtures.h"
#include "window/commands.h"

namespace {

// Checks mailing, the browser search and the menu insertions without a real mail program or
// browser. Tests point g_mapi_library at a small DLL that writes its arguments to a record file,
// and replace g_win_exec and g_shell_execute with functions that record or fail. The DLL is
// steered through environment variables and the MAPI switch through WIN.INI, state that outlives a
// single test. TearDown therefore calls mail_unload, clears the DLL path, deletes the switch and
// puts the real functions back.
class MailBrowserTest : public ::testing::Test {
protected:
    void SetUp() override { coffertest::reset_program_state(); }
    void TearDown() override
    {
        mail_unload();
        g_mapi_library[0] = '\0';
        WriteProfileStringA("Mail", "MAPI", nullptr);
        g_win_exec = WinExec;
        g_shell_execute = ShellExecuteA;
    }
};

std::string g_exec_command;
UINT WINAPI fake_win_exec(LPCSTR command, UINT)
{
    g_exec_command = command;
    // WinExec reports success with a value above 31, so 33 passes as a started program.
    return 33;
}
HINSTANCE WINAPI failing_shell_execute(HWND, LPCSTR, LPCSTR, LPCSTR, LPCSTR, INT)
{
    // ShellExecute reports failure with a value of 32 or less; 2 is its code for a file not found.
    return reinterpret_cast<HINSTANCE>(2);
}

}  // namespace

TEST_F(MailBrowserTest, ArchiveIsMailedAsTheOneAttachmentOnlyWithMapiOn)
{
    std::string record = testenv::artifact_path("fx_mapi_record.txt");
    SetEnvironmentVariableA("FX_MAPI_RECORD", record.c_str());
    strcpy(g_mapi_library, (testenv::bin_dir() + "\\fx_mapi32.dll").c_str());
    const char *archive = "C:\\archivos\\fotos de julio.zip";

    // A record left by an earlier run would make the check for a missing file fail, so it is
    // deleted first.
    DeleteFileA(record.c_str());
    WriteProfileStringA("Mail", "MAPI", "0");
    EXPECT_EQ(mail_archive(archive), kMailUnavailable);
    EXPECT_EQ(GetFileAttributesA(record.c_str()), INVALID_FILE_ATTRIBUTES) << "no MAPI: not called";

    WriteProfileStringA("Mail", "MAPI", "1");
    static std::string status;
    status = "unset";
    // The lambda captures nothing and reaches the text because it is static. Each call adds a bar
    // and its text, so the expected value shows two calls: the message, then an empty text.
    g_coffer.hooks.set_status_text = [](const char *text) { status += std::string("|") + text; };
    ASSERT_EQ(mail_archive(archive), ULONG(SUCCESS_SUCCESS));
    EXPECT_EQ(status, "unset|Enviando por correo ...|") << "status text 540 while the mail program runs";
    // The two flags are 1 and 8, so the record reads flags=9. ui=0 means a null parent window, and
    // the attachment's name is the path after its last backslash.
    EXPECT_EQ(coffertest::read_file(record),
              "ui=0 flags=" + std::to_string(MAPI_LOGON_UI | MAPI_DIALOG) +
                  " subject=fotos de julio.zip note=[ ] files=1\n"
                  "file path=C:\\archivos\\fotos de julio.zip name=fotos de julio.zip\n");
    EXPECT_EQ(g_coffer.busy_count, 0);
}

// Command 101 says "no mail system" only when there is none: a send the user cancelled in the
// mail program says nothing, a failed one says it failed.
TEST_F(MailBrowserTest, MailCommandTellsCancelAndFailureFromNoMailSystem)
{
    std::string record = testenv::artifact_path("fx_mapi_record.txt");
    SetEnvironmentVariableA("FX_MAPI_RECORD", record.c_str());
    strcpy(g_mapi_library, (testenv::bin_dir() + "\\fx_mapi32.dll").c_str());
    const char *archive = "C:\\archivos\\fotos.zip";
    struct Case {
        const char *mapi_on;
        const char *result;
        const char *box;   // the start of the box shown, or "" for none
    } cases[] = {
        {"0", "0", "Esta funci\xf3n necesita un sistema de correo compatible con MAPI"},
        {"1", "0", ""},
        {"1", "1", ""},   // MAPI_USER_ABORT
        {"1", "2", "No se pudo enviar C:\\archivos\\fotos.zip por correo (error MAPI 2)."},
    };
    for (const Case &c : cases) {
        WriteProfileStringA("Mail", "MAPI", c.mapi_on);
        // The DLL turns this text into its return code, which is how a send ends as cancelled or
        // failed.
        SetEnvironmentVariableA("FX_MAPI_RESULT", c.result);
        coffertest::PromptRecorder boxes;
        mail_archive_command(nullptr, archive);
        if (!c.box[0]) {
            // The streamed text is evaluated only when the check fails, so boxes()[0] is not
            // touched while the list is empty.
            EXPECT_TRUE(boxes.boxes().empty()) << "MAPI result " << c.result << ": " << boxes.boxes()[0].text;
        } else {
            ASSERT_EQ(boxes.boxes().size(), 1u) << "MAPI result " << c.result;
            EXPECT_EQ(boxes.boxes()[0].text.find(c.box), 0u) << boxes.boxes()[0].text;
        }
        mail_unload();
    }
    // TearDown does not clear this variable; left at 2, it would make later sends in this process
    // fail.
    SetEnvironmentVariableA("FX_MAPI_RESULT", nullptr);
}

TEST_F(MailBrowserTest, BrowserProbeLeavesAUsersFileAndQuotesTheBrowser)
{
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    std::string probe = std::string(temp) + "$cytemp$.htm";
    DeleteFileA(probe.c_str());
    char browser[MAX_PATH];
    find_web_browser(browser);
    EXPECT_EQ(GetFileAttributesA(probe.c_str()), INVALID_FILE_ATTRIBUTES) << "our own probe is removed";

    // Share mode 0 shuts out other opens until CloseHandle, which therefore comes before the
    // second search.
    HANDLE h = CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD n;
    // 11 is the text's length without the terminating zero: 3 + 4 + 4.
    WriteFile(h, "<p>mine</p>", 11, &n, nullptr);
    CloseHandle(h);
    find_web_browser(browser);
    EXPECT_EQ(coffertest::read_file(probe), "<p>mine</p>") << "a user's file of that name stays";
    DeleteFileA(probe.c_str());

    // With ShellExecute failing, the page has to be opened through WinExec, whose command line is
    // recorded.
    g_shell_execute = failing_shell_execute;
    g_win_exec = fake_win_exec;
    EXPECT_TRUE(open_web_page("C:\\Program Files\\Browser\\browse.exe", IDS_WEB_PAGE_URL));
    // The quotes keep the space in the path from ending the program name at C:\Program; the
    // address follows unquoted.
    EXPECT_EQ(g_exec_command, "\"C:\\Program Files\\Browser\\browse.exe\" http://www.dorvallabs.example/coffer/");
}

namespace {

// Lists one menu level by position, so that neighbours can be compared; a separator counts as 0.
std::vector<UINT> menu_ids(HMENU menu)
{
    std::vector<UINT> ids;
    for (int i = 0; i < GetMenuItemCount(menu); i++)
        ids.push_back((GetMenuState(menu, i, MF_BYPOSITION) & MF_SEPARATOR) ? 0 : GetMenuItemID(menu, i));
    return ids;
}

// The position of a command in the list of ids, or -1.
int position_of(const std::vector<UINT> &ids, UINT id)
{
    for (size_t i = 0; i < ids.size(); i++)
        if (ids[i] == id)
            return int(i);
    return -1;
}

}  // namespace

// The main menu grows by what the system has: "Programa Mail" and a separator before Exit only
// with a MAPI mail system; the web page before About (its address is in the strings).
TEST_F(MailBrowserTest, MenuInsertionsFollowWhatTheSystemHas)
{
    strcpy(g_mapi_library, (testenv::bin_dir() + "\\fx_mapi32.dll").c_str());
    for (const char *mapi : {"0", "1"}) {
        SCOPED_TRACE(std::string("MAPI=") + mapi);
        WriteProfileStringA("Mail", "MAPI", mapi);
        // Each setting gets a fresh window and menu, as the insertions change the menu.
        // DestroyWindow frees the menu along with its window.
        HWND main = CreateWindowA("STATIC", "Coffer", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr,
                                  LoadMenuA(GetModuleHandleA(nullptr), "CofferMenu"), nullptr, nullptr);
        ASSERT_NE(main, nullptr);
        add_menu_insertions(main);
        HMENU bar = GetMenu(main);
        std::vector<UINT> file = menu_ids(GetSubMenu(bar, 0));
        const int exit_at = position_of(file, IDM_EXIT);
        // Also stops the test when Exit is missing (-1), before the two entries ahead of it are
        // indexed.
        ASSERT_GE(exit_at, 2);
        if (mapi[0] == '1') {
            EXPECT_EQ(file[exit_at - 2], UINT(IDM_MAIL));
            EXPECT_EQ(file[exit_at - 1], 0u) << "a separator between mailing and Exit";
            char text[64] = "";
            GetMenuStringA(bar, IDM_MAIL, text, sizeof text, MF_BYCOMMAND);
            EXPECT_STREQ(text, "Programa M&ail...\tShift+M");
        } else {
            EXPECT_EQ(position_of(file, IDM_MAIL), -1);
        }
        // Help is taken as the last popup of the bar, whatever its number.
        std::vector<UINT> help = menu_ids(GetSubMenu(bar, GetMenuItemCount(bar) - 1));
        const int about_at = position_of(help, IDM_ABOUT);
        ASSERT_GE(about_at, 1);
        EXPECT_EQ(help[about_at - 1], UINT(IDM_WEB_PAGE));
        // The entry must be present exactly when browser_support_configurable() says so, so either
        // answer can pass.
        EXPECT_EQ(position_of(menu_ids(GetSubMenu(bar, 3)), IDM_BROWSER_SUPPORT) >= 0, browser_support_configurable());
        DestroyWindow(main);
    }
}
