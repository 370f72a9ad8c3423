// The prompt seam: every dialog and sheet of this folder offers itself as a dialog request before
// it opens, so a hook answers it without a window.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "choose_transfer_type_dialog.h"
#include "config/file_type_record.h"
#include "confirm_replace_dialogs.h"
#include "dialog_test_support.h"
#include "edit_file_type_dialog.h"
#include "framework/prompt_hook.h"
#include "ftp/fileobject.h"
#include "global_config_dialog.h"
#include "open_with_dialog.h"
#include "options_dialogs_ids.h"
#include "remote_command_dialogs.h"
#include "remote_properties_dialog.h"
#include "upload_resume_dialogs.h"

namespace {

// Adds nothing to the base fixture and gives these tests a name of their own. The test below lets
// a ScriptedPrompts object answer in place of the user and then reads the requests it recorded.
class PromptSeam : public dlgtest::AppTest
{
};

}  // namespace

// Every dialog offers itself to the prompt seam as a dialog request with its template id, so a
// test or a caller's hook can answer it without a window.
TEST_F(PromptSeam, EveryDialogOffersItselfWithItsTemplate)
{
    std::vector<UINT> seen;
    // Without scripted answers every request gets IDCANCEL, so no dialog opens and waits for
    // input. It must exist before the first dialog is run.
    ScriptedPrompts script({}, IDCANCEL);
    CString text;
    // The lambdas capture these variables by reference and many dialogs get their addresses, so
    // they have to outlive the loop.
    int number = 0;
    BOOL flag = FALSE;
    DWORD word = 0;
    CPtrArray none;
    FileObject item;
    item.SetName("a.txt");
    CPtrArray one;
    // The array stores the bare pointer and does not own the object; item must stay alive as long
    // as the array is used.
    one.Add(&item);
    FileTypeRecord record;
    record.SetName("T");
    // Wrapping each call in a lambda puts off the construction, so a dialog is built and destroyed
    // within its own pass of the loop. OpenWithDialog appears twice, because its template depends
    // on whether a number pointer is passed.
    const std::vector<std::pair<UINT, std::function<INT_PTR()>>> dialogs = {
        { IDD_CHANGE_DIRECTORY, [&] { return ChangeDirectoryDialog("/", &text).DoModal(); } },
        { IDD_CREATE_DIRECTORY, [&] { return CreateDirectoryDialog("/", &text).DoModal(); } },
        { IDD_DELETE, [&] { return DeleteDialog(&none, "/", TRUE).DoModal(); } },
        { IDD_RENAME, [&] { return RenameDialog(TRUE, "/", &none, &text).DoModal(); } },
        { IDD_QUOTE_COMMAND, [&] { return QuoteCommandDialog(&text).DoModal(); } },
        { IDD_QUOTE_RESPONSE, [&] { return QuoteCommandResponseDialog(nullptr, 0).DoModal(); } },
        { IDD_MANUAL_DOWNLOAD, [&] { return ManualDownloadDialog(&text, &text, &number).DoModal(); } },
        { IDD_OPEN_REMOTE_FILE, [&] { return OpenRemoteFileDialog(&record, &number, &flag).DoModal(); } },
        { IDD_OPEN_UNKNOWN_REMOTE, [&] { return OpenUnknownRemoteFileDialog(&number).DoModal(); } },
        { IDD_CHOOSE_TRANSFER_TYPE, [&] { return AskTransferType(nullptr, "a.txt", number, flag); } },
        { IDD_CONFIRM_FILE_REPLACE, [&] { return AskFileReplace(nullptr, ReplaceQuestion()).result; } },
        { IDD_CONFIRM_UNVERIFIED, [&] { return AskUnverifiedReplace(nullptr, "a.txt", flag); } },
        { IDD_CONFIRM_UPLOAD, [&] { return AskConfirmUpload(nullptr, &item, nullptr, "h", flag); } },
        { IDD_RESUME_TRANSFER, [&] { return AskResumeTransfer(nullptr, "a", "b", number, flag); } },
        { IDD_EDIT_FILE_TYPE, [&] { return EditFileTypeDialog(&record, nullptr).DoModal(); } },
        { IDD_ADD_EXTENSION, [&] { return AddExtensionDialog(&text).DoModal(); } },
        { IDD_CHANGE_ICON, [&] { return ChangeIconDialog(&text, &number).DoModal(); } },
        { IDD_OPEN_WITH, [&] { return OpenWithDialog(&text).DoModal(); } },
        { IDD_OPEN_WITH_TYPE, [&] { return OpenWithDialog(&text, &number).DoModal(); } },
    };
    for (const auto& [id, run] : dialogs) {
        SCOPED_TRACE(id);
        // Taken before the call, so that the growth by exactly one shows that the dialog offered
        // itself once and asked nothing else.
        const size_t before = script.requests().size();
        EXPECT_EQ(run(), IDCANCEL);
        // Stops the test when no request arrived, since back() on an empty vector is undefined and
        // would otherwise describe the previous dialog.
        ASSERT_EQ(script.requests().size(), before + 1);
        EXPECT_EQ(script.requests().back().kind, PromptKind::Dialog);
        EXPECT_EQ(script.requests().back().id, id);
    }
    // The sheets: by their class, with the caption.
    RemoteFilePropertiesDialog properties(nullptr, &one, &word, &word, "Properties");
    // A property sheet has no dialog template of its own, so the caption is what identifies the
    // request here.
    EXPECT_EQ(properties.DoModal(), IDCANCEL);
    EXPECT_EQ(script.requests().back().kind, PromptKind::Dialog);
    EXPECT_STREQ(script.requests().back().caption, "Properties");
    EXPECT_EQ(RunGlobalOptions(nullptr), IDCANCEL);
    // The sheet's own request is still the last one, so no further question follows when it is
    // cancelled.
    EXPECT_STREQ(script.requests().back().caption, "Global Configuration");
}
