// The six login prompts under the dialog driver: caption, explanation, masking, what the caller's
// text holds after OK and after Cancel.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "testing/dialog_driver_prompts.h"
#include "login_prompts.h"
#include "session_dialogs_ids.h"
#include "testing/dialog_driver.h"
#include "testing/screenshot.h"

namespace {

struct PromptCase
{
    const char* name;
    UINT templateId;
    int editId;
    std::string caption;
    std::string text;
    bool masked;
    std::function<int(CString&)> run;
};

std::vector<PromptCase> Cases()
{
    const std::string failed = "The login information you entered failed authentication on the remote server.  ";
    return {
        { "enter-username", IDD_ENTER_USERNAME, IDC_USER, "Enter Username",
          "User authentication is required at this site.  Please enter a login ID now.", false,
          [](CString& t) { return PromptEnterUsername(t); } },
        { "verify-username", IDD_VERIFY_USERNAME, IDC_USER, "Verify Username",
          failed + "Please verify the login ID or enter another one.", false,
          [](CString& t) { return PromptVerifyUsername(t); } },
        { "enter-password", IDD_ENTER_PASSWORD, IDC_PASSWORD, "Enter Password",
          "This account requires a password.  Please enter a password now.", true,
          [](CString& t) { return PromptEnterPassword(t, true); } },
        { "enter-password-clear", IDD_ENTER_PASSWORD, IDC_PASSWORD, "Enter Password",
          "This account requires a password.  Please enter a password now.", false,
          [](CString& t) { return PromptEnterPassword(t, false); } },
        { "verify-password", IDD_VERIFY_PASSWORD, IDC_PASSWORD, "Verify Password",
          failed + "Please verify the password.", true, [](CString& t) { return PromptVerifyPassword(t, true); } },
        { "verify-password-clear", IDD_VERIFY_PASSWORD, IDC_PASSWORD, "Verify Password",
          failed + "Please verify the password.", false, [](CString& t) { return PromptVerifyPassword(t, false); } },
        { "enter-account", IDD_ENTER_ACCOUNT, IDC_ACCOUNT, "Enter Account",
          "The remote server requires an account name for further access to the file system.  Please enter an "
          "account name now.",
          true, [](CString& t) { return PromptEnterAccount(t); } },
        { "verify-account", IDD_VERIFY_ACCOUNT, IDC_ACCOUNT, "Verify Account",
          failed + "Please verify the account name or enter another one.", true,
          [](CString& t) { return PromptVerifyAccount(t); } },
    };
}

char PasswordChar(testenv::DialogDriver& d, int id)
{
    return static_cast<char>(SendMessageA(d.Control(id), EM_GETPASSWORDCHAR, 0, 0));
}

}  // namespace

// Each prompt opens with the caller's text (a Verify form shows the refused value), masked as
// its kind says; OK returns what was typed, Cancel leaves the caller's text as it was.
TEST(LoginPrompts, EveryPromptShowsMasksAndReturns)
{
    DriverPrompts prompts;
    for (const PromptCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        {
            CString target = "refused-value";
            testenv::DialogDriver driver;
            driver.WaitDialogId(c.templateId)
                .Check(
                    [&](testenv::DialogDriver& d) {
                        EXPECT_EQ(c.caption, testenv::DialogDriver::WindowText(d.Dialog()));
                        EXPECT_EQ(c.text, d.Text(IDC_PROMPT_TEXT));
                        EXPECT_EQ("refused-value", d.Text(c.editId));
                        EXPECT_EQ(c.masked ? '*' : '\0', PasswordChar(d, c.editId));
                        // No length limit beyond the control's largest.
                        EXPECT_GT(SendMessageA(d.Control(c.editId), EM_GETLIMITTEXT, 0, 0), 60000);
                        testenv::save_screenshot(d.Dialog(), std::string("login-") + c.name);
                    },
                    "opened")
                .Type(c.editId, "new value")
                .Click(IDOK)
                .ExpectClosed();
            EXPECT_EQ(IDOK, driver.Run([&] { return c.run(target); }));
            EXPECT_TRUE(driver.Succeeded()) << driver.Report();
            EXPECT_STREQ("new value", target);
        }
        {
            CString target = "kept";
            testenv::DialogDriver driver;
            driver.WaitDialogId(c.templateId).Type(c.editId, "typed").Click(IDCANCEL).ExpectClosed();
            EXPECT_EQ(IDCANCEL, driver.Run([&] { return c.run(target); }));
            EXPECT_TRUE(driver.Succeeded()) << driver.Report();
            EXPECT_STREQ("kept", target);
        }
    }
}

// An empty field is accepted: OK on an empty Enter Password returns IDOK and an empty text.
TEST(LoginPrompts, EmptyTextIsAccepted)
{
    DriverPrompts prompts;
    CString password = "";
    testenv::DialogDriver driver;
    driver.WaitDialogId(IDD_ENTER_PASSWORD).Click(IDOK).ExpectClosed();
    EXPECT_EQ(IDOK, driver.Run([&] { return PromptEnterPassword(password, true); }));
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    EXPECT_STREQ("", password);
}

// Each prompt offers itself to the prompt seam with its template id, so a caller's test can
// answer it without a window; the caller's text is then left as it was.
TEST(LoginPrompts, OfferedToThePromptSeam)
{
    for (const PromptCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        ScriptedPrompts script({ IDCANCEL });
        CString target = "as-is";
        EXPECT_EQ(IDCANCEL, c.run(target));
        ASSERT_EQ(1u, script.requests().size());
        EXPECT_EQ(PromptKind::Dialog, script.requests()[0].kind);
        EXPECT_EQ(c.templateId, script.requests()[0].id);
        EXPECT_STREQ("as-is", target);
    }
}
