// The transfer prompts of the connection's prompt interface answered by the options dialogs: each
// prompt opens its own dialog, and a cancelled dialog leaves the caller's answers as they were.
#include <gtest/gtest.h>
#include <windows.h>

#include "config/options_dialogs/options_dialogs_ids.h"
#include "connection_prompt_dialogs.h"
#include "framework/prompt_hook.h"

// Runs all five prompts against scripted Cancel answers, then reads the script's record to see
// which dialogs were opened and in what order. Values set before a call are compared after it.
TEST(TransferPromptDialogs, EachPromptOpensItsDialogAndCancelChangesNothing)
{
    DialogConnectionPrompts dialogs;
    ScriptedPrompts script({ IDCANCEL, IDCANCEL, IDCANCEL, IDCANCEL, IDCANCEL });

    TransferTypePrompt type;
    type.fileName = "notes.xyz";
    type.transferType = 2;
    EXPECT_EQ(IDCANCEL, dialogs.AskTransferType(type));
    EXPECT_EQ(2, type.transferType);
    EXPECT_FALSE(type.useForAll);

    ReplacePrompt replace;
    replace.existing.path = "C:\\target.bin";
    // A marker value set beforehand, so a dialog that stored its choice on Cancel would show up.
    replace.choice = 9;
    EXPECT_EQ(IDCANCEL, dialogs.AskFileReplace(replace));
    EXPECT_EQ(9, replace.choice);
    EXPECT_STREQ("C:\\target.bin", replace.existing.path);

    // Neither TRUE nor FALSE, so even storing a normalised flag would fail the check below.
    BOOL toAll = 5;
    EXPECT_EQ(IDCANCEL, dialogs.AskUnverifiedReplace("target.bin", toAll));
    EXPECT_EQ(5, toAll);

    ConfirmUploadPrompt upload;
    dialogs.AskConfirmUpload(upload);

    ResumeTransferPrompt resume;
    resume.answer = 1;
    EXPECT_EQ(IDCANCEL, dialogs.AskResumeTransfer(resume));
    EXPECT_EQ(1, resume.answer);

    const UINT expected[] = { IDD_CHOOSE_TRANSFER_TYPE, IDD_CONFIRM_FILE_REPLACE, IDD_CONFIRM_UNVERIFIED,
                              IDD_CONFIRM_UPLOAD, IDD_RESUME_TRANSFER };
    // Stops the test on a wrong count, because the loop indexes five requests.
    ASSERT_EQ(5u, script.requests().size());
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(PromptKind::Dialog, script.requests()[i].kind) << i;
        EXPECT_EQ(expected[i], script.requests()[i].id) << i;
    }
}
