// The connection's prompts answered by the real dialogs: each credential prompt the engine asks
// for opens its own dialog (kind, Enter or Verify form, masking), OK hands back what was typed
// and Cancel leaves the engine's text as it was.
#include <gtest/gtest.h>
#include <windows.h>

#include "connection_prompt_dialogs.h"
#include "session_dialogs_ids.h"
#include "testing/dialog_driver.h"
#include "testing/dialog_driver_prompts.h"

namespace {

struct MappingCase
{
    int kind;
    BOOL verify;
    UINT templateId;
};

const MappingCase kMapping[] = {
    { CREDENTIAL_USER_NAME, FALSE, IDD_ENTER_USERNAME }, { CREDENTIAL_USER_NAME, TRUE, IDD_VERIFY_USERNAME },
    { CREDENTIAL_PASSWORD, FALSE, IDD_ENTER_PASSWORD },  { CREDENTIAL_PASSWORD, TRUE, IDD_VERIFY_PASSWORD },
    { CREDENTIAL_ACCOUNT, FALSE, IDD_ENTER_ACCOUNT },    { CREDENTIAL_ACCOUNT, TRUE, IDD_VERIFY_ACCOUNT },
};

}  // namespace

TEST(ConnectionPromptDialogs, EachCredentialOpensItsDialogAndCancelKeepsTheText)
{
    DialogConnectionPrompts dialogs;
    for (const MappingCase& c : kMapping) {
        SCOPED_TRACE(c.templateId);
        ScriptedPrompts script({ IDCANCEL });
        CredentialPrompt prompt;
        prompt.kind = c.kind;
        prompt.verify = c.verify;
        prompt.text = "sent before";
        EXPECT_EQ(IDCANCEL, dialogs.PromptForCredential(prompt));
        ASSERT_EQ(1u, script.requests().size());
        EXPECT_EQ(PromptKind::Dialog, script.requests()[0].kind);
        EXPECT_EQ(c.templateId, script.requests()[0].id);
        EXPECT_STREQ("sent before", prompt.text);
    }
    // A kind the dialogs do not know is cancelled without a window.
    ScriptedPrompts none({});
    CredentialPrompt odd;
    odd.kind = 7;
    EXPECT_EQ(IDCANCEL, dialogs.PromptForCredential(odd));
    EXPECT_TRUE(none.requests().empty());
}

TEST(ConnectionPromptDialogs, OkHandsBackWhatWasTypedInTheVerifyForm)
{
    DriverPrompts prompts;
    DialogConnectionPrompts dialogs;
    CredentialPrompt prompt;
    prompt.kind = CREDENTIAL_PASSWORD;
    prompt.verify = TRUE;
    prompt.masked = FALSE;
    prompt.text = "refused";
    testenv::DialogDriver driver;
    driver.WaitDialogId(IDD_VERIFY_PASSWORD)
        .Check([](testenv::DialogDriver& d) {
            EXPECT_EQ("refused", d.Text(IDC_PASSWORD));
            EXPECT_EQ(0, SendMessageA(d.Control(IDC_PASSWORD), EM_GETPASSWORDCHAR, 0, 0)) << "shown unmasked";
        }, "pre-filled")
        .Type(IDC_PASSWORD, "second try")
        .Click(IDOK)
        .ExpectClosed();
    EXPECT_EQ(IDOK, driver.Run([&] { return dialogs.PromptForCredential(prompt); }));
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    EXPECT_STREQ("second try", prompt.text);
}
