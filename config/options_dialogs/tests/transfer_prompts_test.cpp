// The transfer prompts on the test desktop: the replace prompt's buttons (a pure layout checked
// against the window), every answer and its effect on "Overwrite Action", Rename..., the time
// lines by zone, Choose Transfer Type with the file-type table, and the unverified, upload and
// resume questions.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "choose_transfer_type_dialog.h"
#include "confirm_replace_dialogs.h"
#include "config/mime_type_manager.h"
#include "dialog_test_support.h"
#include "ftp/fileobject.h"
#include "ftp/server_dialect.h"
#include "options_dialogs_ids.h"
#include "testing/screenshot.h"
#include "upload_resume_dialogs.h"

using dlgtest::AppTest;
using dlgtest::PromptRouter;
using testenv::DialogDriver;

namespace {

// ComputeReplaceButtons returns its buttons in exactly this order, and the "visible" and "enabled"
// strings of the layout cases are read by the same index. A change in one place must be made in
// all of them.
const int kReplaceButtons[] = { IDYES, IDC_REP_YES_TO_ALL, IDNO, IDC_REP_NO_TO_ALL, IDCANCEL, IDC_REP_RESUME,
                                IDC_REP_RENAME };

FILETIME MakeUtc(WORD year, WORD month, WORD day, WORD hour, WORD minute)
{
    // The fields not set stay 0. That includes the day of week, which SystemTimeToFileTime
    // ignores.
    SYSTEMTIME st = {};
    st.wYear = year;
    st.wMonth = month;
    st.wDay = day;
    st.wHour = hour;
    st.wMinute = minute;
    FILETIME ft;
    SystemTimeToFileTime(&st, &ft);
    return ft;
}

// A server five hours east of UTC without daylight time.
void SetEastZone(ServerDialect& dialect)
{
    TIME_ZONE_INFORMATION zone = {};
    // The bias is in minutes and is added to local time to get UTC, so -300 means UTC+5. The rest
    // of the structure stays zero, which means no switch to daylight time.
    zone.Bias = -300;
    dialect.SetServerZone(zone, 0);
}

// Builds one file on each side. The dialect goes to the incoming file only; the existing one has
// none and so counts as local, and passing null makes both local. The question keeps only the
// pointer, so the dialect must outlive it. The button set is left to the caller.
ReplaceQuestion SampleQuestion(const ServerDialect* remote)
{
    ReplaceQuestion q;
    // The "&" is deliberate: the prompt has to double it for display, while the paths that are
    // handed back must keep it single.
    q.name = "report & summary.txt";
    q.existing.path = "C:\\downloads\\report & summary.txt";
    q.existing.size = 5000000000ULL;  // above 4 GiB: shown whole
    q.existing.time = MakeUtc(2026, 3, 4, 10, 30);
    q.incoming.dialect = remote;
    q.incoming.path = "/pub/reports/report & summary.txt";
    q.incoming.size = 1234;
    q.incoming.time = MakeUtc(2026, 3, 5, 22, 15);
    return q;
}

RECT ClientRectOf(HWND dialog, int id)
{
    RECT rect = {};
    GetWindowRect(GetDlgItem(dialog, id), &rect);
    // Converts from screen to dialog coordinates; the 2 is for the rectangle's two corner points.
    // Without this, places from two dialogs opened at different screen positions could not be
    // compared.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<LPPOINT>(&rect), 2);
    return rect;
}

// Most tests here set up a question, queue the clicks on a DialogDriver and call an Ask function
// inside driver.Run. The prompt is modal, so the clicks happen during that call, and the answer is
// compared once Run has returned.
class TransferPrompts : public AppTest
{
};

}  // namespace

// The layout as a pure function: which buttons show, which work, which move where.
TEST(ReplaceButtonsLayout, VisibilityStateAndPlaceByButtonSet)
{
    struct Case
    {
        DWORD set;
        BOOL toAll;
        const char* visible;  // one letter per button in kReplaceButtons order: 1 shown, 0 hidden
        const char* enabled;  // hidden buttons keep the state of their set
        std::map<int, int> moved;  // id -> place
    };
    // In these rows bit 2 enables Yes and Yes to All, 4 enables No and No to All, 16 enables
    // Resume, and 32 both shows and enables Rename. Cancel is enabled throughout. With toAll
    // FALSE, the to-all buttons and Cancel are hidden; Yes then moves to the place of No, No to
    // that of Cancel, and Resume to that of No to All.
    const Case cases[] = {
        { 2 | 4 | 16 | 32, TRUE, "1111111", "1111111", {} },
        { 6, TRUE, "1111110", "1111100", {} },
        { 6, FALSE, "1010010", "1111100", { { IDYES, IDNO }, { IDNO, IDCANCEL }, { IDC_REP_RESUME, IDC_REP_NO_TO_ALL } } },
        { 2 | 16, FALSE, "1010010", "1100110", { { IDYES, IDNO }, { IDNO, IDCANCEL }, { IDC_REP_RESUME, IDC_REP_NO_TO_ALL } } },
        { 4 | 32, TRUE, "1111111", "0011101", {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("set " + std::to_string(c.set) + " toAll " + std::to_string(c.toAll));
        const std::vector<ReplaceButtonState> buttons = ComputeReplaceButtons(c.set, c.toAll);
        // Fatal on purpose: the loop below reads seven entries by index.
        ASSERT_EQ(buttons.size(), 7u);
        for (size_t i = 0; i < 7; ++i) {
            SCOPED_TRACE("button " + std::to_string(kReplaceButtons[i]));
            EXPECT_EQ(buttons[i].id, kReplaceButtons[i]);
            EXPECT_EQ(buttons[i].visible, c.visible[i] == '1');
            EXPECT_EQ(buttons[i].enabled, c.enabled[i] == '1');
            auto moved = c.moved.find(buttons[i].id);
            // A button that is not in the map must name itself as its place, which means it does
            // not move.
            EXPECT_EQ(buttons[i].place, moved == c.moved.end() ? buttons[i].id : moved->second);
        }
    }
}

// The window follows the layout: the full set fixes the places, the others are checked on them.
TEST_F(TransferPrompts, ReplacePromptButtonsOnTheWindow)
{
    PromptRouter router;
    // Filled by the first case and read by the later ones. The full set must therefore stay first
    // in the table, because it is the layout in which no button moves.
    std::map<int, RECT> places;
    struct Case
    {
        DWORD set;
        BOOL toAll;
        const char* picture;
    };
    const Case cases[] = { { 2 | 4 | 16 | 32, TRUE, "transfer-replace-full" },
                           { 6, TRUE, "transfer-replace-set6" },
                           { 6, FALSE, "transfer-replace-no-to-all" },
                           { 2 | 4 | 16, FALSE, "transfer-replace-resume-no-to-all" } };
    ServerDialect remote;
    remote.SetSystemType(SystemType::Unix);
    SetEastZone(remote);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        // The dialog takes the address of the set, so each round gives it a copy of its own and
        // the table entry stays constant.
        DWORD set = c.set;
        // -1 is not an answer the prompt gives, so the later check for 2 shows that the click on
        // No was really stored.
        int choice = -1;
        BOOL toAll = -1;
        ConfirmFileReplaceDialog dialog(&choice, &toAll, &set, c.toAll);
        const ReplaceQuestion q = SampleQuestion(&remote);
        dialog.SetName(q.name);
        dialog.SetIncoming(q.incoming);
        dialog.SetExisting(q.existing);
        DialogDriver driver;
        driver.WaitDialogId(IDD_CONFIRM_FILE_REPLACE)
            .Check(
                [&](DialogDriver& d) {
                    const std::vector<ReplaceButtonState> layout = ComputeReplaceButtons(c.set, c.toAll);
                    for (const ReplaceButtonState& b : layout) {
                        SCOPED_TRACE("button " + std::to_string(b.id));
                        HWND h = GetDlgItem(d.Dialog(), b.id);
                        EXPECT_EQ(IsWindowVisible(h) != FALSE, b.visible);
                        EXPECT_EQ(IsWindowEnabled(h) != FALSE, b.enabled);
                        const RECT rect = ClientRectOf(d.Dialog(), b.id);
                        // The map grows by one with each of the seven buttons of the first case,
                        // so this stays true for exactly that round. From then on, each visible
                        // button is compared with the recorded corner of the place that the layout
                        // names.
                        if (places.size() < 7)
                            places[b.id] = rect;  // the first case moves nothing
                        else if (b.visible) {
                            EXPECT_EQ(rect.left, places[b.place].left);
                            EXPECT_EQ(rect.top, places[b.place].top);
                        }
                    }
                    testenv::save_screenshot(d.Dialog(), c.picture);
                },
                "layout")
            .Click(IDNO)
            .ExpectClosed();
        // No closes the dialog with IDOK, not IDNO; the actual answer is in the choice, where 2
        // stands for No.
        EXPECT_EQ(driver.Run([&] { return dialog.DoModal(); }), IDOK);
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        EXPECT_EQ(choice, 2);
    }
}

// Each button's choice, to-all flag, result and effect on "Overwrite Action" with "Do not show".
TEST_F(TransferPrompts, ReplaceAnswersAndTheOverwriteAction)
{
    PromptRouter router;
    struct Case
    {
        int button;
        bool doNotShow;
        INT_PTR result;
        int choice;
        BOOL toAll;
        int overwriteAction;  // after the answer; starts at 0
    };
    // "Do not show" stores the choice as the overwrite action: 1 for Yes, 2 for No, with or
    // without "to all". Resume (4) is never stored, even with the box ticked, and Cancel ignores
    // the box. Unticked, the setting stays 0.
    const Case cases[] = {
        { IDYES, false, IDOK, 1, FALSE, 0 },           { IDYES, true, IDOK, 1, FALSE, 1 },
        { IDC_REP_YES_TO_ALL, true, IDOK, 1, TRUE, 1 }, { IDNO, true, IDOK, 2, FALSE, 2 },
        { IDC_REP_NO_TO_ALL, false, IDOK, 2, TRUE, 0 }, { IDC_REP_NO_TO_ALL, true, IDOK, 2, TRUE, 2 },
        { IDC_REP_RESUME, true, IDOK, 4, FALSE, 0 },    { IDCANCEL, true, IDCANCEL, 0, FALSE, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("button " + std::to_string(c.button) + (c.doNotShow ? " do not show" : ""));
        // The setting outlives a single prompt, so it is reset for each case; otherwise a 1 or 2
        // from the row before would still be there.
        Config().m_overwriteAction.Set(0);
        ReplaceQuestion q = SampleQuestion(nullptr);
        // The full set, so that each button named in the table is shown and enabled.
        q.buttonSet = 2 | 4 | 16 | 32;
        DialogDriver driver;
        driver.WaitDialogId(IDD_CONFIRM_FILE_REPLACE);
        if (c.doNotShow)
            driver.SetCheck(IDC_REP_DO_NOT_SHOW, BST_CHECKED);
        driver.Click(c.button).ExpectClosed();
        ReplaceAnswer answer;
        // The answer is a structure, but Run passes on a single result. The lambda therefore
        // stores the whole answer outside and returns only its result.
        driver.Run([&] {
            answer = AskFileReplace(nullptr, q);
            return answer.result;
        });
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        EXPECT_EQ(answer.result, c.result);
        EXPECT_EQ(answer.choice, c.choice);
        EXPECT_EQ(answer.toAll, c.toAll);
        EXPECT_EQ(static_cast<int>(Config().m_overwriteAction), c.overwriteAction);
        // Without Rename the target path comes back as it went in, with its "&" not doubled.
        EXPECT_EQ(std::string(answer.existingPath), std::string(q.existing.path));
    }
}

// Rename... asks for a new target in the existing file's folder; the chosen path comes back.
TEST_F(TransferPrompts, RenameChoosesANewTarget)
{
    dlgtest::TempFolder folder("rename");
    const std::string existing = folder.File("old.txt");
    PromptRouter router;
    // One path is set for one file dialog. The second prompt further down is given none, so its
    // save dialog ends as cancelled.
    router.AnswerPath(folder.path() + "\\new name.txt");
    ReplaceQuestion q = SampleQuestion(nullptr);
    q.existing.path = existing.c_str();
    // Bit 32 is what makes the Rename button available.
    q.buttonSet = 2 | 4 | 32;
    DialogDriver driver;
    driver.WaitDialogId(IDD_CONFIRM_FILE_REPLACE).Click(IDC_REP_RENAME).ExpectClosed();
    ReplaceAnswer answer;
    driver.Run([&] {
        answer = AskFileReplace(nullptr, q);
        return answer.result;
    });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    EXPECT_EQ(answer.result, IDOK);
    // A rename is answered like Yes: the transfer goes ahead, and the new target is found in
    // existingPath. A caller must therefore use the returned path, not the one it passed in.
    EXPECT_EQ(answer.choice, 1);
    EXPECT_FALSE(answer.toAll);
    EXPECT_EQ(std::string(answer.existingPath), folder.path() + "\\new name.txt");
    // Exactly one save dialog was opened, and it started with the old file's name and folder, so
    // the user only needs to edit the name.
    EXPECT_EQ(router.fileDialogs, 1);
    EXPECT_EQ(router.lastFileName, "old.txt");
    EXPECT_EQ(router.lastInitialFolder, folder.path());

    // Cancelling the save dialog keeps the prompt open.
    DialogDriver again;
    again.WaitDialogId(IDD_CONFIRM_FILE_REPLACE)
        .Click(IDC_REP_RENAME)
        .Check([](DialogDriver& d) { EXPECT_TRUE(IsWindowVisible(d.Dialog())); }, "still open")
        .Click(IDNO)
        .ExpectClosed();
    again.Run([&] {
        answer = AskFileReplace(nullptr, q);
        return answer.result;
    });
    EXPECT_TRUE(again.Succeeded()) << again.Report();
    EXPECT_EQ(answer.choice, 2);
    // After a cancelled rename and then No, the original path is returned, with nothing left over
    // from the attempt.
    EXPECT_EQ(std::string(answer.existingPath), existing);
}

// The time lines: a server in another zone shows its own clock and the local time beside it;
// a server in the local zone, a local file, or the local-time option show the local time alone.
TEST(ReplaceTimes, ServerZoneLocalZoneAndLocalFiles)
{
    const FILETIME utc = MakeUtc(2026, 7, 1, 12, 0);
    FILETIME local, east = utc;
    FileTimeToLocalFileTime(&utc, &local);
    // A FILETIME is two 32-bit halves, so the hours are added through a 64-bit integer that
    // carries from the low half into the high one.
    ULARGE_INTEGER shifted;
    shifted.LowPart = utc.dwLowDateTime;
    shifted.HighPart = utc.dwHighDateTime;
    // File times count steps of 100 nanoseconds, 10,000,000 to the second. Five hours are 18,000
    // seconds or 180,000,000,000 steps, too many for 32 bits, hence the ULL.
    shifted.QuadPart += 5ULL * 3600 * 10000000;
    east.dwLowDateTime = shifted.LowPart;
    east.dwHighDateTime = shifted.HighPart;
    CString localText, eastText;
    FormatFileTime(localText, local, TRUE);
    FormatFileTime(eastText, east, TRUE);
    // Two empty texts would compare equal, so this makes sure that the formatting produced
    // something before the cases rely on it.
    ASSERT_FALSE(localText.IsEmpty());

    ServerDialect other, same;
    SetEastZone(other);
    same.SetServerTimeZone("");
    // On a machine in UTC+5 the first case would have no second time to show, so the test stops
    // here with a clear message.
    ASSERT_FALSE(other.IsSameZoneAsLocal()) << "the test machine's zone must not be UTC+5";
    struct Case
    {
        const char* name;
        const ServerDialect* dialect;
        BOOL displayLocal;
        CString shown;
        CString extra;
    };
    // 12:00 UTC is 17:00 on the server's clock. That time is shown first and the local time goes
    // into the extra line. In the other rows the local time is the only one needed, and the extra
    // line has to be empty.
    const Case cases[] = {
        { "other zone", &other, FALSE, eastText, "(Local time: " + localText + ")" },
        { "other zone, local time option", &other, TRUE, localText, "" },
        { "local zone", &same, FALSE, localText, "" },
        { "local file", nullptr, FALSE, localText, "" },
        { "local file, option", nullptr, TRUE, localText, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReplaceFileInfo file;
        file.dialect = c.dialect;
        file.time = utc;
        CString shown, extra;
        FormatReplaceTimes(file, c.displayLocal, shown, extra);
        EXPECT_STREQ(shown, c.shown);
        EXPECT_STREQ(extra, c.extra);
    }
}

// The prompt shows the sizes in full (64 bits), the escaped name and both time lines.
TEST_F(TransferPrompts, ReplacePromptShowsBothFiles)
{
    PromptRouter router;
    ServerDialect remote;
    remote.SetSystemType(SystemType::Unix);
    SetEastZone(remote);
    ReplaceQuestion q = SampleQuestion(&remote);
    q.buttonSet = 2 | 4 | 16;
    DialogDriver driver;
    driver.WaitDialogId(IDD_CONFIRM_FILE_REPLACE)
        .Check(
            [&](DialogDriver& d) {
                // 5000000000 does not fit into 32 bits, so this also checks that the size is not
                // cut on its way to the window.
                EXPECT_EQ(d.Text(IDC_REP_OLD_SIZE), "5000000000 bytes");
                EXPECT_EQ(d.Text(IDC_REP_NEW_SIZE), "1234 bytes");
                EXPECT_EQ(d.Text(IDC_REP_NAME), "report && summary.txt");
                // The existing file is local and has only one time, so its second line stays
                // empty. The incoming file comes from the UTC+5 server and gets one.
                EXPECT_EQ(d.Text(IDC_REP_OLD_LOCAL_TIME), "");
                // A search that may only match at position 0 is a "starts with" test; the rest of
                // the line depends on the machine's zone and date format.
                EXPECT_EQ(d.Text(IDC_REP_NEW_LOCAL_TIME).rfind("(Local time: ", 0), 0u);
                EXPECT_FALSE(d.Text(IDC_REP_NEW_TIME).empty());
            },
            "texts")
        .Click(IDYES)
        .ExpectClosed();
    driver.Run([&] { return AskFileReplace(nullptr, q).result; });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
}

// Names without an extension hide the extension box; the choice and the to-all flag come back.
TEST_F(TransferPrompts, ChooseTransferTypeChoiceAndExtensionBox)
{
    PromptRouter router;
    struct Case
    {
        const char* name;
        int typeIn;
        bool extensionBox;
        int click;  // radio to click, 0 none
        bool all;
        int typeOut;
    };
    // A name that ends in a dot counts as having no extension, just like "name". The first two
    // rows click no radio button and get their type back unchanged; "readme.txt" starts at 0, with
    // ASCII not checked, and gets 1 from the click.
    const Case cases[] = {
        { "name", 1, false, 0, false, 1 },        { "name.", 2, false, 0, true, 2 },
        { "readme.txt", 0, true, IDC_CTT_ASCII, false, 1 }, { "data.bin", 1, true, IDC_CTT_BINARY, true, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int type = c.typeIn;
        BOOL all = FALSE;
        DialogDriver driver;
        driver.WaitDialogId(IDD_CHOOSE_TRANSFER_TYPE).Check(
            [&](DialogDriver& d) {
                EXPECT_EQ(d.IsVisible(IDC_CTT_ALWAYS_EXTENSION), c.extensionBox);
                EXPECT_EQ(d.CheckState(IDC_CTT_ASCII), c.typeIn == 1 ? BST_CHECKED : BST_UNCHECKED);
                EXPECT_EQ(d.CheckState(IDC_CTT_ALL_UNKNOWN), BST_UNCHECKED);
                if (std::string(c.name) == "name")
                    testenv::save_screenshot(d.Dialog(), "transfer-choose-type-no-extension");
                if (std::string(c.name) == "readme.txt")
                    testenv::save_screenshot(d.Dialog(), "transfer-choose-type");
            },
            "opening");
        if (c.click != 0)
            driver.Click(c.click);
        if (c.all)
            driver.SetCheck(IDC_CTT_ALL_UNKNOWN, BST_CHECKED);
        driver.Click(IDOK).ExpectClosed();
        // Type and flag are passed by reference and serve as both start value and result; the
        // return value says only how the dialog was closed.
        EXPECT_EQ(driver.Run([&] { return AskTransferType(nullptr, c.name, type, all); }), IDOK);
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        EXPECT_EQ(type, c.typeOut);
        EXPECT_EQ(all != FALSE, c.all);
    }
    // Cancel leaves the caller's values.
    int type = 1;
    // The box opens unticked, so a Cancel that wrote back would turn this TRUE into FALSE, just as
    // the clicked Binary would turn the type from 1 into 2.
    BOOL all = TRUE;
    DialogDriver driver;
    driver.WaitDialogId(IDD_CHOOSE_TRANSFER_TYPE).Click(IDC_CTT_BINARY).Click(IDCANCEL).ExpectClosed();
    EXPECT_EQ(driver.Run([&] { return AskTransferType(nullptr, "x.y", type, all); }), IDCANCEL);
    EXPECT_EQ(type, 1);
    EXPECT_TRUE(all);
}

// "Always use": an existing type gets the type; an unknown extension gets "X File", then
// "X File (2)" when that name is taken; an extension the table cannot store is refused with a
// message, adds nothing, and the chosen type still stands.
TEST_F(TransferPrompts, AlwaysUseUpdatesTheFileTypeTable)
{
    // Planted before the load, so that "txt" is already in the table and the first choice updates
    // an entry instead of adding one.
    PlantClass("txt", "txtfile", "Text Document", "notepad.exe %1");
    LoadFileTypes();
    MIMETypeManager& table = *App().GetMIMETypeManager();
    PromptRouter router;

    // Answers the dialog for one name with "Always use" ticked and returns the chosen type. The
    // type starts at 0, so the radio click decides it. A null prompt text means that no message is
    // expected; otherwise the message follows OK and has to be dismissed before the dialog can
    // close.
    auto choose = [&](const char* name, int radio, const char* expectedPrompt) {
        int type = 0;
        BOOL all = FALSE;
        DialogDriver driver;
        driver.WaitDialogId(IDD_CHOOSE_TRANSFER_TYPE).Click(radio).SetCheck(IDC_CTT_ALWAYS_EXTENSION, BST_CHECKED);
        driver.Click(IDOK);
        if (expectedPrompt != nullptr)
            driver.ExpectPrompt(expectedPrompt, IDOK);
        driver.ExpectClosed();
        EXPECT_EQ(driver.Run([&] { return AskTransferType(nullptr, name, type, all); }), IDOK);
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        return type;
    };

    // Existing type.
    ASSERT_NE(table.FindByExtension("txt"), nullptr);
    // The extension is given in capitals but the planted class is in lower case, so finding it
    // shows that case does not matter.
    EXPECT_EQ(choose("notes.TXT", IDC_CTT_BINARY, nullptr), 2);
    EXPECT_EQ(static_cast<int>(table.FindByExtension("txt")->m_transferType), 2);

    // New types: "XYZ File", then "QQ File" is taken by hand, so "QQ File (2)".
    const int before = table.GetCount();
    EXPECT_EQ(choose("a.XYZ", IDC_CTT_ASCII, nullptr), 1);
    ASSERT_EQ(table.GetCount(), before + 1);
    FileTypeRecord* xyz = table.FindByExtension("XYZ");
    ASSERT_NE(xyz, nullptr);
    // The new name is made from the extension as written, so "XYZ" keeps its capitals. The fields
    // that the dialog does not ask for get fixed values: open action 1 and no application.
    EXPECT_STREQ(xyz->m_name, "XYZ File");
    EXPECT_EQ(static_cast<int>(xyz->m_transferType), 1);
    EXPECT_EQ(static_cast<int>(xyz->m_remoteOpenAction), 1);
    EXPECT_STREQ(xyz->m_application, "");

    FileTypeRecord taken;
    taken.SetName("qq File");
    // The name is taken by a type that does not own the extension, so "qq" still counts as unknown
    // and a new type is needed, but under another name.
    ASSERT_GE(table.Merge(taken), 0);
    EXPECT_EQ(choose("b.qq", IDC_CTT_BINARY, nullptr), 2);
    FileTypeRecord* qq = table.FindByExtension("qq");
    ASSERT_NE(qq, nullptr);
    EXPECT_STREQ(qq->m_name, "qq File (2)");
    FileTypeRecord second;
    second.SetName("rr File");
    table.Merge(second);
    // The same local record is merged twice under two names. With "rr File" and "rr File (2)" both
    // in use, the numbering has to go on to 3.
    second.SetName("rr File (2)");
    table.Merge(second);
    EXPECT_EQ(choose("c.rr", IDC_CTT_BINARY, nullptr), 2);
    ASSERT_NE(table.FindByExtension("rr"), nullptr);
    EXPECT_STREQ(table.FindByExtension("rr")->m_name, "rr File (3)");

    // Extensions the table cannot store: nothing is added, the choice stands.
    for (const char* name : { "x.a|b", "x.a b", "x.a/b" }) {
        SCOPED_TRACE(name);
        // Taken again for each name, so the check concerns this refusal alone.
        const int count = table.GetCount();
        EXPECT_EQ(choose(name, IDC_CTT_BINARY, "A new file type could not be added for this extension."), 2);
        EXPECT_EQ(table.GetCount(), count);
    }
}

// The unverified-target question, the upload question and the resume question, as tables.
TEST_F(TransferPrompts, UnverifiedUploadAndResumeAnswers)
{
    PromptRouter router;
    struct Unverified
    {
        int button;
        INT_PTR result;
        BOOL toAll;
    };
    // The "to all" buttons return plain IDYES or IDNO and differ only in the flag. Cancel does not
    // touch the flag, so the -1 it started with is still there.
    for (const Unverified& c : { Unverified{ IDYES, IDYES, FALSE }, Unverified{ IDC_REP_YES_TO_ALL, IDYES, TRUE },
                                 Unverified{ IDNO, IDNO, FALSE }, Unverified{ IDC_REP_NO_TO_ALL, IDNO, TRUE },
                                 Unverified{ IDCANCEL, IDCANCEL, -1 } }) {
        SCOPED_TRACE("unverified " + std::to_string(c.button));
        BOOL toAll = -1;
        DialogDriver driver;
        driver.WaitDialogId(IDD_CONFIRM_UNVERIFIED);
        if (c.button == IDYES)
            driver.Check([](DialogDriver& d) { testenv::save_screenshot(d.Dialog(), "transfer-unverified"); }, "pic");
        driver.Click(c.button).ExpectClosed();
        EXPECT_EQ(driver.Run([&] { return AskUnverifiedReplace(nullptr, "/pub/a&b.txt", toAll); }), c.result);
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        EXPECT_EQ(toAll, c.toAll);
    }

    ServerDialect dialect;
    dialect.SetSystemType(SystemType::Unix);
    // The name and path come from the item through the dialect, which needs a system type and a
    // path syntax before it can join "/var/www" and "index.html" with a slash.
    dialect.DetectPathSyntax("/home/ann");
    FileObject item;
    item.SetName("index.html");
    item.SetPath("/var/www");
    struct Upload
    {
        bool withSession;
        BOOL flagIn;
        bool toggle;
        int button;
        BOOL flagOut;
    };
    // The flag is handed back with No just as with Yes, as the second row shows. In the last row
    // there is no dialect, so the name and path stay empty while the host is still shown, and the
    // ticked box is cleared.
    for (const Upload& c : { Upload{ true, FALSE, false, IDYES, FALSE }, Upload{ true, FALSE, true, IDNO, TRUE },
                             Upload{ true, TRUE, false, IDNO, TRUE }, Upload{ false, TRUE, true, IDYES, FALSE } }) {
        SCOPED_TRACE("upload " + std::to_string(c.button));
        BOOL flag = c.flagIn;
        DialogDriver driver;
        driver.WaitDialogId(IDD_CONFIRM_UPLOAD).Check(
            [&](DialogDriver& d) {
                EXPECT_EQ(d.CheckState(IDC_REP_DO_NOT_SHOW), c.flagIn ? BST_CHECKED : BST_UNCHECKED);
                EXPECT_EQ(d.Text(IDC_REP_NAME), c.withSession ? "index.html" : "");
                EXPECT_EQ(d.Text(IDC_UPL_PATH), c.withSession ? "/var/www/index.html" : "");
                EXPECT_EQ(d.Text(IDC_UPL_HOST), "127.0.0.1");
                if (c.withSession && !c.toggle)
                    testenv::save_screenshot(d.Dialog(), "transfer-confirm-upload");
            },
            "opening");
        // Sets the opposite of the incoming state, so both directions are covered.
        if (c.toggle)
            driver.SetCheck(IDC_REP_DO_NOT_SHOW, c.flagIn ? BST_UNCHECKED : BST_CHECKED);
        driver.Click(c.button).ExpectClosed();
        // Here the return value is the id of the clicked button itself.
        EXPECT_EQ(driver.Run([&] {
            return AskConfirmUpload(nullptr, &item, c.withSession ? &dialect : nullptr, "127.0.0.1", flag);
        }),
                  c.button);
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        EXPECT_EQ(flag, c.flagOut);
    }

    struct Resume
    {
        int radio;  // 0: leave the preselected one
        bool clearShow;
        int answer;
        BOOL show;
    };
    // The answers are 0 for now, 1 for later and 2 for never. "Now" is preselected, so a plain OK
    // gives 0. The last row also clears "show again", which comes back as FALSE.
    for (const Resume& c : { Resume{ 0, false, 0, TRUE }, Resume{ IDC_RES_LATER, false, 1, TRUE },
                             Resume{ IDC_RES_NEVER, true, 2, FALSE } }) {
        SCOPED_TRACE("resume " + std::to_string(c.answer));
        // Starts at -1 because 0 is a real answer; the first row would otherwise pass without
        // anything being written.
        int answer = -1;
        BOOL show = TRUE;
        DialogDriver driver;
        driver.WaitDialogId(IDD_RESUME_TRANSFER).Check(
            [&](DialogDriver& d) {
                EXPECT_EQ(d.CheckState(IDC_RES_NOW), BST_CHECKED);
                EXPECT_EQ(d.CheckState(IDC_RES_SHOW_AGAIN), BST_CHECKED);
                EXPECT_EQ(d.Text(IDC_RES_FROM), "/pub/big && small.iso");
                if (c.radio == 0)
                    testenv::save_screenshot(d.Dialog(), "transfer-resume");
            },
            "opening");
        if (c.radio != 0)
            driver.Click(c.radio);
        if (c.clearShow)
            driver.SetCheck(IDC_RES_SHOW_AGAIN, BST_UNCHECKED);
        driver.Click(IDOK).ExpectClosed();
        EXPECT_EQ(driver.Run([&] {
            return AskResumeTransfer(nullptr, "/pub/big & small.iso", "C:\\downloads\\big.iso", answer, show);
        }),
                  IDOK);
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(show, c.show);
    }
}

namespace {

// A timer callback has no parameter for data of our own, so the test and EndDrag share their state
// through these two variables. The test sets both before it starts the timer.
ClientApp* g_dragApp = nullptr;
bool g_dragCleared = false;

void CALLBACK EndDrag(HWND, UINT, UINT_PTR id, DWORD)
{
    // Windows timers repeat, so the first tick stops the timer. It belongs to no window and is
    // known only by the id that SetTimer returned.
    KillTimer(nullptr, id);
    // Set before the drag flag drops, so by the time the prompt sees the drag as over, the check
    // in the driver's step finds this true.
    g_dragCleared = true;
    g_dragApp->m_dragInProgress = 0;
}

}  // namespace

// During an OLE drag of the explorer views the prompt waits; it shows once the drag returned.
TEST_F(TransferPrompts, ReplacePromptWaitsForTheDragToEnd)
{
    PromptRouter router;
    g_dragApp = &App();
    g_dragCleared = false;
    // Set before the prompt is asked for, so that AskFileReplace finds a drag running and has to
    // wait.
    App().m_dragInProgress = 1;
    // The drag "returns" at the first tick of a timer, from inside the prompt's wait.
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, EndDrag);
    ASSERT_NE(timer, 0u);
    DialogDriver driver;
    driver.WaitDialogId(IDD_CONFIRM_FILE_REPLACE)
        .Check([](DialogDriver&) { EXPECT_TRUE(g_dragCleared) << "shown while the drag ran"; }, "after the drag")
        .Click(IDYES)
        .ExpectClosed();
    ReplaceAnswer answer;
    driver.Run([&] {
        answer = AskFileReplace(nullptr, SampleQuestion(nullptr));
        return answer.result;
    });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    // The wait does not change the outcome: Yes is still choice 1.
    EXPECT_EQ(answer.choice, 1);
}
