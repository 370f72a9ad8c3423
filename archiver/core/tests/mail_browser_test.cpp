// Mailing the archive through a stand-in MAPI library (only with WIN.INI [Mail] MAPI=1), and the
// web browser's probe file and command line.
#include <gtest/gtest.h>
#include <windows.h>

#include <mapi.h>

#include <string>

#include "common/services.h"
#include "core_test_util.h"
#include "resource_ids.h"
#include "testing/fixtures.h"

namespace {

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
    return 33;
}
HINSTANCE WINAPI failing_shell_execute(HWND, LPCSTR, LPCSTR, LPCSTR, LPCSTR, INT)
{
    return reinterpret_cast<HINSTANCE>(2);
}

}  // namespace

TEST_F(MailBrowserTest, ArchiveIsMailedAsTheOneAttachmentOnlyWithMapiOn)
{
    std::string record = testenv::artifact_path("fx_mapi_record.txt");
    SetEnvironmentVariableA("FX_MAPI_RECORD", record.c_str());
    strcpy(g_mapi_library, (testenv::bin_dir() + "\\fx_mapi32.dll").c_str());
    const char *archive = "C:\\archivos\\fotos de julio.zip";

    DeleteFileA(record.c_str());
    WriteProfileStringA("Mail", "MAPI", "0");
    EXPECT_FALSE(mail_archive(archive));
    EXPECT_EQ(GetFileAttributesA(record.c_str()), INVALID_FILE_ATTRIBUTES) << "no MAPI: not called";

    WriteProfileStringA("Mail", "MAPI", "1");
    static std::string status;
    status = "unset";
    g_coffer.hooks.set_status_text = [](const char *text) { status += std::string("|") + text; };
    ASSERT_TRUE(mail_archive(archive));
    EXPECT_EQ(status, "unset|Mailing ...|") << "status text 540 while the mail program runs";
    EXPECT_EQ(coffertest::read_file(record),
              "ui=0 flags=" + std::to_string(MAPI_LOGON_UI | MAPI_DIALOG) +
                  " subject=fotos de julio.zip note=[ ] files=1\n"
                  "file path=C:\\archivos\\fotos de julio.zip name=fotos de julio.zip\n");
    EXPECT_EQ(g_coffer.busy_count, 0);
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

    HANDLE h = CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD n;
    WriteFile(h, "<p>mine</p>", 11, &n, nullptr);
    CloseHandle(h);
    find_web_browser(browser);
    EXPECT_EQ(coffertest::read_file(probe), "<p>mine</p>") << "a user's file of that name stays";
    DeleteFileA(probe.c_str());

    g_shell_execute = failing_shell_execute;
    g_win_exec = fake_win_exec;
    EXPECT_TRUE(open_web_page("C:\\Program Files\\Browser\\browse.exe", IDS_WEB_PAGE_URL));
    EXPECT_EQ(g_exec_command, "\"C:\\Program Files\\Browser\\browse.exe\" http://www.dorvallabs.example/coffer/");
}
