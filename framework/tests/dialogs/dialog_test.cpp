// Modal and modeless dialogs driven like a person: data exchange for every
// control kind, validation that keeps the dialog, the prompt seam, templates.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "testing/dialog_driver_prompts.h"
#include "ddx.h"
#include "dialog.h"
#include "testing/dialog_driver.h"
#include "dialog_ids.h"
#include "prompt_hook.h"
#include "template_builder.h"

namespace {

// Every kind of field the data exchange knows, with the fixture's validation rules.
class FieldsDialog : public CDialog
{
public:
    FieldsDialog() : CDialog(IDD_FIELDS) {}

    // These starting values double as expectations: EveryControlKindRoundTrips compares them with
    // what the controls show after loading, and the cancel test expects "alpha" to survive. Change
    // both sides together.
    CString name = "alpha";
    int count = 42;
    UINT size = 7;
    double ratio = 0.25;
    // BST_INDETERMINATE is 2, the third state, which only a three-state check box can show.
    int keep = BST_INDETERMINATE;
    int mode = 1;
    // Zero-based position in the list filled by OnInitDialog: 2 is "Ask". This holds only while
    // the combo keeps the order of insertion; sorted, position 2 would be "Text".
    int kind = 2;
    CString host = "ftp.example.org";
    CString fruit = "Pear";
    CString note;
    // Tells a dialog that really opened (1) from one answered through the prompt seam (0).
    int initCalls = 0;

protected:
    BOOL OnInitDialog() override
    {
        ++initCalls;
        // The lists are filled before the base call below, because that call loads the members
        // into the controls: index 2 or the string "Pear" can only be selected once the items
        // exist.
        for (LPCSTR item : { "Text", "Binary", "Ask" })
            SendDlgItemMessage(IDC_KIND, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        for (LPCSTR item : { "ftp.example.org", "files.example.net" })
            SendDlgItemMessage(IDC_HOST, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        for (LPCSTR item : { "Apple", "Pear", "Plum" })
            SendDlgItemMessage(IDC_FRUIT, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        return CDialog::OnInitDialog();
    }

    // Runs in both directions, loading and saving. Each DDV call directly follows the DDX call for
    // its field, so that a refusal puts the focus on that field. A refusal also ends the exchange,
    // leaving later members unsaved; note comes last so that the tests can observe this.
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Text(pDX, IDC_NAME, name);
        // "ten chars!" has exactly 10 characters and passes; "eleven char" has 11 and is refused.
        DDV_MaxChars(pDX, name, 10);
        DDX_Text(pDX, IDC_COUNT, count);
        // Both ends are allowed: 0 and 100 pass, while -1 and 101 bring up the message.
        DDV_MinMaxInt(pDX, count, 0, 100);
        // No range check follows; the limits come from the conversion to UINT itself, which
        // refuses "-5" and "4294967296".
        DDX_Text(pDX, IDC_BYTES, size);
        DDX_Text(pDX, IDC_RATIO, ratio);
        DDV_MinMaxDouble(pDX, ratio, 0.0, 1.0);
        DDX_Check(pDX, IDC_KEEP, keep);
        DDX_Radio(pDX, IDC_MODE_FIRST, mode);
        DDX_CBIndex(pDX, IDC_KIND, kind);
        // Exchanges the text of the edit part, so a host that is not in the list, such as
        // "other.example.com", is saved too.
        DDX_CBString(pDX, IDC_HOST, host);
        DDX_LBString(pDX, IDC_FRUIT, fruit);
        DDX_Text(pDX, IDC_NOTE, note);
    }
};

std::string Str(const CString& s)
{
    return static_cast<LPCSTR>(s);
}

// The message boxes among what the driver saw (dialog requests left out).
std::vector<testenv::DialogDriver::SeenPrompt> Boxes(const testenv::DialogDriver& driver)
{
    std::vector<testenv::DialogDriver::SeenPrompt> boxes;
    for (const auto& seen : driver.Prompts()) {
        // DoModal is itself offered to the prompt seam, so a plain count of the prompts could
        // include the dialog under test.
        if (!seen.prompt.isDialog)
            boxes.push_back(seen);
    }
    return boxes;
}

}  // namespace

// One run: what each control shows after loading, what the user does to it, and
// what the member holds after OK.
TEST(DialogData, EveryControlKindRoundTrips)
{
    // The three functions run at different times: act while the steps are being queued, shown
    // while the dialog is open, and saved after DoModal has returned.
    struct Case
    {
        const char* name;
        std::function<std::string(testenv::DialogDriver&)> shown;  // the control as loaded
        std::string expectedShown;
        std::function<void(testenv::DialogDriver&)> act;           // appends the user's steps
        std::function<std::string(const FieldsDialog&)> saved;      // the member after OK
        std::string expectedSaved;
    };
    // Each row works on a control of its own, so all of them share one dialog run. Some inputs
    // differ from their saved form on purpose: " 17 " loses its blanks, and "5e-1" becomes 0.5,
    // which std::to_string prints as "0.500000".
    const std::vector<Case> cases = {
        // DDV_MaxChars limits the field when loading: the eleventh character is refused.
        { "edit text, limited", [](auto& d) { return d.Text(IDC_NAME); }, "alpha",
          [](auto& d) { d.Type(IDC_NAME, "beta gamma!"); }, [](auto& f) { return Str(f.name); }, "beta gamma" },
        { "edit int", [](auto& d) { return d.Text(IDC_COUNT); }, "42",
          [](auto& d) { d.Type(IDC_COUNT, " 17 "); }, [](auto& f) { return std::to_string(f.count); }, "17" },
        { "edit unsigned", [](auto& d) { return d.Text(IDC_BYTES); }, "7",
          [](auto& d) { d.Type(IDC_BYTES, "4294967295"); }, [](auto& f) { return std::to_string(f.size); },
          "4294967295" },
        { "edit double", [](auto& d) { return d.Text(IDC_RATIO); }, "0.25",
          [](auto& d) { d.Type(IDC_RATIO, "5e-1"); }, [](auto& f) { return std::to_string(f.ratio); }, "0.500000" },
        { "three-state check", [](auto& d) { return std::to_string(d.CheckState(IDC_KEEP)); }, "2",
          [](auto& d) { d.SetCheck(IDC_KEEP, BST_CHECKED); }, [](auto& f) { return std::to_string(f.keep); }, "1" },
        { "radio group", [](auto& d) { return std::to_string(d.CheckState(IDC_MODE_SECOND)); }, "1",
          [](auto& d) { d.Click(IDC_MODE_THIRD); }, [](auto& f) { return std::to_string(f.mode); }, "2" },
        { "combo index", [](auto& d) { return d.Selection(IDC_KIND); }, "Ask",
          [](auto& d) { d.PickCombo(IDC_KIND, "Binary"); }, [](auto& f) { return std::to_string(f.kind); }, "1" },
        { "combo string (edit field)", [](auto& d) { return d.Text(IDC_HOST); }, "ftp.example.org",
          [](auto& d) { d.Type(IDC_HOST, "other.example.com"); }, [](auto& f) { return Str(f.host); },
          "other.example.com" },
        { "list string", [](auto& d) { return d.Selection(IDC_FRUIT); }, "Pear",
          [](auto& d) { d.PickList(IDC_FRUIT, "Plum"); }, [](auto& f) { return Str(f.fruit); }, "Plum" },
        { "empty edit text", [](auto& d) { return d.Text(IDC_NOTE); }, "",
          [](auto& d) { d.Type(IDC_NOTE, "x"); }, [](auto& f) { return Str(f.note); }, "x" },
    };

    FieldsDialog dialog;
    DriverPrompts prompts;
    testenv::DialogDriver driver;
    // The calls on the driver only queue steps; they are played once Run starts the dialog.
    // Whatever a step captures by reference must therefore live until Run returns.
    driver.WaitDialogId(IDD_FIELDS);
    driver.Check(
        [&](testenv::DialogDriver& d) {
            for (const Case& c : cases)
                EXPECT_EQ(c.expectedShown, c.shown(d)) << "loaded: " << c.name;
        },
        "loaded values");
    // Queued after the check of the loaded values, so no typing can disturb what that check sees.
    for (const Case& c : cases)
        c.act(driver);
    driver.Click(IDOK).ExpectClosed();

    EXPECT_EQ(IDOK, driver.Run([&] { return dialog.DoModal(); }));
    // Asked separately from the result of DoModal, since the dialog could end with IDOK although a
    // step of the script had failed.
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    EXPECT_EQ(1, dialog.initCalls);
    for (const Case& c : cases)
        EXPECT_EQ(c.expectedSaved, c.saved(dialog)) << "saved: " << c.name;
}

// A value that cannot be read or is out of range: the user is told, the dialog stays
// open with the focus on the field, nothing after the field is saved, and a good value
// then closes the dialog.
TEST(DialogData, BadValueKeepsTheDialogAndFocusesTheField)
{
    struct Case
    {
        const char* name;
        int field;
        const char* typed;
        // A part of the expected message is enough: "between 0 and 100" stands for "Please enter
        // an integer between 0 and 100."
        const char* message;
        const char* good;
        bool pasted = false;  // set as a program would, past the field's length limit
    };
    // "99999999999" is reported with the limits of int, not with 0 to 100, because DDX_Text
    // already fails to convert it and DDV_MinMaxInt is never reached. The good values 100 and 0
    // show that the ends of the range are accepted.
    const Case cases[] = {
        { "not a number", IDC_COUNT, "12a", "Please enter an integer.", "12" },
        { "above the range", IDC_COUNT, "101", "between 0 and 100", "100" },
        { "below the range", IDC_COUNT, "-1", "between 0 and 100", "0" },
        { "beyond int", IDC_COUNT, "99999999999", "between -2147483648 and 2147483647", "1" },
        { "negative unsigned", IDC_BYTES, "-5", "not negative", "5" },
        { "beyond unsigned", IDC_BYTES, "4294967296", "between 0 and 4294967295", "6" },
        { "hexadecimal real", IDC_RATIO, "0x1", "Please enter a number.", "1" },
        { "real out of range", IDC_RATIO, "1.5", "between 0 and 1", "0.5" },
        { "empty number", IDC_COUNT, "", "Please enter an integer.", "7" },
        { "longer than allowed", IDC_NAME, "eleven char", "no more than 10 characters", "ten chars!", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FieldsDialog dialog;
        // Differs from the text typed into the control below, so a member saved too early would
        // show up in the check.
        dialog.note = "untouched";
        // While this object is in scope, message boxes go to the driver through the prompt hook
        // instead of opening as system boxes.
        DriverPrompts prompts;
        testenv::DialogDriver driver;
        driver.WaitDialogId(IDD_FIELDS).Type(IDC_NOTE, "typed later");
        // Typing would stop at ten characters because of the limit set on loading, and the message
        // would never appear. SetWindowTextA is not bound by an edit control's limit, so all
        // eleven characters arrive.
        if (c.pasted)
            driver.Check([&](testenv::DialogDriver& d) { SetWindowTextA(d.Control(c.field), c.typed); }, "set text");
        else
            driver.Type(c.field, c.typed);
        // The IDOK given to ExpectPrompt answers the message box; the dialog itself ends only with
        // the second click on OK.
        driver.Click(IDOK)
            .ExpectPrompt(c.message, IDOK)
            .Check(
                [&](testenv::DialogDriver& d) {
                    EXPECT_EQ(c.field, d.FocusId());
                    EXPECT_TRUE(IsWindowVisible(d.Dialog()));
                    EXPECT_EQ("untouched", Str(dialog.note));  // fields after the bad one are not saved
                },
                "dialog kept")
            .Type(c.field, c.good)
            .Click(IDOK)
            .ExpectClosed();
        EXPECT_EQ(IDOK, driver.Run([&] { return dialog.DoModal(); }));
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        // The refused OK left the controls as they were, so the text typed before it is saved by
        // the second OK.
        EXPECT_EQ("typed later", Str(dialog.note));
        const auto boxes = Boxes(driver);
        ASSERT_EQ(1u, boxes.size());
        EXPECT_EQ(static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION), boxes[0].prompt.type);
    }
}

// Without the prompt hook the message is a real system box; the driver reads and answers it.
TEST(DialogData, RealMessageBoxIsAnsweredByTheDriver)
{
    FieldsDialog dialog;
    testenv::DialogDriver driver;
    driver.WaitDialog("Fields")
        .Type(IDC_COUNT, "500")
        .Click(IDOK)
        .ExpectPrompt("between 0 and 100", IDOK)
        .Check([](testenv::DialogDriver& d) { EXPECT_EQ(IDC_COUNT, d.FocusId()); }, "focus back on the field")
        .Click(IDCANCEL)
        .ExpectClosed();
    EXPECT_EQ(IDCANCEL, driver.Run([&] { return dialog.DoModal(); }));
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    const auto boxes = Boxes(driver);
    ASSERT_EQ(1u, boxes.size());
    EXPECT_TRUE(boxes[0].real);
}

TEST(DialogData, CancelAndEscapeLeaveTheMembersAlone)
{
    struct Case
    {
        const char* name;
        std::function<void(testenv::DialogDriver&)> close;
        INT_PTR result;
    };
    // The Enter row is the counterpart: it ends with IDOK and saves "changed", which shows that
    // the typed text was there to be saved when Cancel and Escape dropped it.
    const Case cases[] = {
        { "Cancel button", [](auto& d) { d.Click(IDCANCEL); }, IDCANCEL },
        { "Escape key", [](auto& d) { d.PressKey(VK_ESCAPE); }, IDCANCEL },
        { "Enter key on a field", [](auto& d) { d.PressKey(VK_RETURN); }, IDOK },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FieldsDialog dialog;
        testenv::DialogDriver driver;
        driver.WaitDialogId(IDD_FIELDS).Type(IDC_NAME, "changed");
        c.close(driver);
        driver.ExpectClosed();
        EXPECT_EQ(c.result, driver.Run([&] { return dialog.DoModal(); }));
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        EXPECT_EQ(c.result == IDOK ? "changed" : "alpha", Str(dialog.name));
    }
}

// A test can answer a whole dialog through the prompt seam: no window opens.
TEST(DialogModal, IsOfferedToThePromptSeamFirst)
{
    FieldsDialog dialog;
    // The scripted IDOK becomes the return value of DoModal, just as if the user had pressed the
    // button.
    ScriptedPrompts prompts({ IDOK });
    EXPECT_EQ(IDOK, dialog.DoModal());
    ASSERT_EQ(1u, prompts.requests().size());
    const PromptRequest& request = prompts.requests()[0];
    EXPECT_EQ(PromptKind::Dialog, request.kind);
    EXPECT_EQ(static_cast<UINT>(IDD_FIELDS), request.id);
    EXPECT_EQ(&dialog, request.subject);
    // OnInitDialog never ran, which confirms that no dialog was set up behind the scripted answer.
    EXPECT_EQ(0, dialog.initCalls);
}

TEST(DialogModal, MissingTemplateFailsWithoutAWindow)
{
    // No dialog id in dialog_ids.h has this value. The failure result -1 cannot be mistaken for
    // IDOK or IDCANCEL.
    CDialog dialog(9999);
    EXPECT_EQ(-1, dialog.DoModal());
    EXPECT_EQ(nullptr, dialog.m_hWnd);
}

// The owner is disabled while the dialog runs and gets both its input and the activation back
// when the dialog ends.
TEST(DialogModal, OwnerIsDisabledWhileItRunsAndActiveAfterwards)
{
    HWND hOwner = CreateWindowExA(0, "STATIC", "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 300, 200,
                                  nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(nullptr, hOwner);
    // The owner has to be active beforehand, otherwise the check of the activation at the end
    // would not show that it was given back.
    SetActiveWindow(hOwner);
    CWnd owner;
    ASSERT_TRUE(owner.Attach(hOwner));
    struct OwnedDialog : CDialog
    {
        explicit OwnedDialog(CWnd* parent) : CDialog(IDD_FIELDS, parent) {}
    } dialog(&owner);
    testenv::DialogDriver driver;
    driver.WaitDialog("Fields")
        .Check([&](testenv::DialogDriver& d) {
            // The state is checked from within a step, since the owner is disabled only while
            // DoModal is running.
            EXPECT_EQ(hOwner, GetWindow(d.Dialog(), GW_OWNER));
            EXPECT_FALSE(IsWindowEnabled(hOwner));
        }, "owner disabled")
        .Click(IDCANCEL)
        .ExpectClosed();
    EXPECT_EQ(IDCANCEL, driver.Run([&] { return dialog.DoModal(); }));
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    EXPECT_TRUE(IsWindowEnabled(hOwner));
    EXPECT_EQ(hOwner, GetActiveWindow());
    // Unties the CWnd from the handle first, so that the window is destroyed here, once, by the
    // test that created it.
    owner.Detach();
    DestroyWindow(hOwner);
}

// A template made in memory, with the id the driver finds it by.
TEST(DialogModal, TemplateInMemory)
{
    // Declared before the dialog and alive until the test ends, so the pointer passed to
    // InitModalIndirect stays valid throughout DoModal.
    DialogTemplateBuilder tpl("In Memory", 160, 60);
    tpl.AddEdit(IDC_NAME, 7, 7, 100, 12);
    tpl.AddButton(IDOK, "OK", 50, 40, 50, 14, true);
    tpl.AddButton(IDCANCEL, "Cancel", 103, 40, 50, 14, false);

    struct MemoryDialog : CDialog
    {
        CString text = "start";
        void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, IDC_NAME, text); }
    } dialog;
    ASSERT_TRUE(dialog.InitModalIndirect(tpl.Get(), nullptr, 4242));
    testenv::DialogDriver driver;
    driver.WaitDialogId(4242)
        .Check([](testenv::DialogDriver& d) { EXPECT_EQ("In Memory", testenv::DialogDriver::WindowText(d.Dialog())); },
               "caption")
        .Type(IDC_NAME, "finish")
        .Click(IDOK)
        .ExpectClosed();
    EXPECT_EQ(IDOK, driver.Run([&] { return dialog.DoModal(); }));
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    EXPECT_EQ("finish", Str(dialog.text));
}

// A modeless dialog on the heap that deletes itself when its window goes, from
// inside its own OK handler.
namespace {
// Kept outside the dialog because the object is already deleted when the test looks at the
// results.
int g_palettesDestroyed = 0;
CString g_paletteSaved;
}  // namespace

TEST(DialogModeless, DeletesItselfFromItsOwnHandler)
{
    // The counter outlives the test, so a repeated run in the same process would otherwise start
    // from 1.
    g_palettesDestroyed = 0;
    struct Palette : CDialog
    {
        Palette() : CDialog(IDD_FIELDS) {}
        ~Palette() override { ++g_palettesDestroyed; }
        CString name;
        void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, IDC_NAME, name); }
        // Does not call the base handler, whose EndDialog is meant for modal dialogs; a modeless
        // one has to be destroyed. The name is read and copied to the global first, because
        // DestroyWindow leads to PostNcDestroy and its delete: no member may be used after that
        // call.
        void OnOK() override
        {
            UpdateData(TRUE);
            g_paletteSaved = name;
            DestroyWindow();
        }
        // Requires the object to come from new. It runs once the window is gone, so nothing else
        // may delete the palette.
        void PostNcDestroy() override { delete this; }
    };
    // Ownership passes to the window's lifetime: the test never deletes the palette and must not
    // touch the pointer after RunSteps.
    auto* palette = new Palette;
    ASSERT_TRUE(palette->Create(IDD_FIELDS));
    ShowWindow(palette->m_hWnd, SW_SHOW);
    testenv::DialogDriver driver;
    driver.WaitDialog("Fields").Type(IDC_NAME, "modeless").Click(IDOK).ExpectClosed();
    // No DoModal call blocks here, so the queued steps are played directly rather than around a
    // function passed to Run.
    driver.RunSteps();
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    EXPECT_EQ(1, g_palettesDestroyed);
    EXPECT_EQ("modeless", Str(g_paletteSaved));
}
