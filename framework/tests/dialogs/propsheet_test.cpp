// Property sheets and wizards driven like a person: validation on leaving a page,
// OK and Cancel, the remembered page, Back/Next/Finish with the button masks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/dialog_driver_prompts.h"
#include "ddx.h"
#include "testing/dialog_driver.h"
#include "dialog_ids.h"
#include "propsheet.h"
#include "testing/screenshot.h"
#include "template_builder.h"

namespace {

// As a std::string the text is compared by its characters and printed when a check fails.
std::string Str(const CString& s)
{
    return static_cast<LPCSTR>(s);
}

// The members are both the starting values of the controls and the result after OK. The two
// counters replace the base handlers, so a test can tell how often the page was confirmed or
// cancelled.
class GeneralPage : public CPropertyPage
{
public:
    GeneralPage() : CPropertyPage(IDD_PAGE_GENERAL) {}
    CString title = "first";
    int loud = 0;
    int applied = 0;
    int reset = 0;

protected:
    // One function serves both directions: it fills the controls from the members when the page
    // opens and reads them back when the data is saved.
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Text(pDX, IDC_TITLE, title);
        DDX_Check(pDX, IDC_LOUD, loud);
    }
    void OnOK() override { ++applied; }
    void OnCancel() override { ++reset; }
};

// The second constructor argument names a string for the tab's caption, used in place of the
// template's own.
class LimitsPage : public CPropertyPage
{
public:
    LimitsPage() : CPropertyPage(IDD_PAGE_LIMITS, IDS_PAGE_LIMITS) {}
    int retries = 10;
    int delay = 5;

protected:
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Text(pDX, IDC_RETRIES, retries);
        // The range check follows directly after its field's exchange, because a failure puts the
        // focus back on the control exchanged last. Both ends are allowed: 32000 passes and 40000
        // is refused.
        DDV_MinMaxInt(pDX, retries, 0, 32000);
        DDX_Text(pDX, IDC_DELAY, delay);
        DDV_MinMaxInt(pDX, delay, 0, 60);
    }
};

// The pages are members, so they live as long as the sheet that is given their addresses, and
// their values can be read after it closes. The order of AddPage sets the indices: general is 0,
// limits is 1.
class OptionsSheet : public CPropertySheet
{
public:
    explicit OptionsSheet(UINT startPage = 0) : CPropertySheet("Options", nullptr, startPage)
    {
        // Takes away the Apply button; the flag has to be set before the sheet is created.
        m_psh.dwFlags |= PSH_NOAPPLYNOW;
        AddPage(&general);
        AddPage(&limits);
    }
    GeneralPage general;
    LimitsPage limits;
};

}  // namespace

// The bad value keeps the page and the focus; a good value closes with IDOK.
TEST(Sheet, RangeValidationKeepsThePageUntilTheValueIsGood)
{
    OptionsSheet sheet;
    // Present in just the two tests that expect a message box through ExpectPrompt.
    DriverPrompts prompts;
    // The chain below only records steps, since no sheet exists yet. They are played while Run has
    // the sheet open.
    testenv::DialogDriver driver;
    driver.WaitDialog("Options")
        .Check([](testenv::DialogDriver& d) { EXPECT_EQ("first", d.Text(IDC_TITLE)); }, "first page loaded")
        .Type(IDC_TITLE, "second")
        .SetCheck(IDC_LOUD, BST_CHECKED)
        .SelectTab(1)
        .WaitPage(IDD_PAGE_LIMITS)
        .Check(
            [](testenv::DialogDriver& d) {
                EXPECT_EQ("10", d.Text(IDC_RETRIES));
                testenv::save_screenshot(d.Dialog(), "property-sheet-limits");
            },
            "second page loaded")
        .Type(IDC_RETRIES, "40000")
        .Click(IDOK)
        .ExpectPrompt("between 0 and 32000", IDOK)
        .Check(
            [](testenv::DialogDriver& d) {
                EXPECT_EQ(IDD_PAGE_LIMITS, static_cast<int>(d.ActivePageTemplate()));
                // The focus must return to the field at fault, not merely to its page.
                EXPECT_EQ(IDC_RETRIES, d.FocusId());
                EXPECT_TRUE(IsWindowVisible(d.Dialog()));
            },
            "page and focus kept")
        // Leaving the page by its tab is refused the same way.
        .SelectTab(0)
        .ExpectPrompt("between 0 and 32000", IDOK)
        .Check([](testenv::DialogDriver& d) { EXPECT_EQ(1, d.ActivePageIndex()); }, "still on the page")
        .Type(IDC_RETRIES, "32000")
        .Type(IDC_DELAY, "61")
        .Click(IDOK)
        .ExpectPrompt("between 0 and 60", IDOK)
        .Check([](testenv::DialogDriver& d) { EXPECT_EQ(IDC_DELAY, d.FocusId()); }, "focus on the second field")
        .Type(IDC_DELAY, "60")
        .Click(IDOK)
        .ExpectClosed();

    // Run returns what DoModal returned. A step that went wrong is kept in the driver and shows up
    // through Succeeded and Report.
    EXPECT_EQ(IDOK, driver.Run([&] { return sheet.DoModal(); }));
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    EXPECT_EQ("second", Str(sheet.general.title));
    EXPECT_EQ(1, sheet.general.loud);
    // 32000 and 60 are the upper limits themselves, so this also shows that they are accepted,
    // while 61 was refused.
    EXPECT_EQ(32000, sheet.limits.retries);
    EXPECT_EQ(60, sheet.limits.delay);
    // OK was clicked three times, with 40000, with 61 and with 60, but the refused clicks must not
    // reach OnOK, even on the page whose values were good.
    EXPECT_EQ(1, sheet.general.applied);
    EXPECT_EQ(0, sheet.general.reset);
    // The page that was on top when the sheet closed, for the next opening.
    EXPECT_EQ(1, sheet.GetActiveIndex());
    // The windows are gone and the objects remain, which is why the members can still be read
    // here.
    EXPECT_EQ(nullptr, sheet.m_hWnd);
    EXPECT_EQ(nullptr, sheet.limits.m_hWnd);
}

TEST(Sheet, CancelKeepsTheMembersAndReportsCancel)
{
    // The way of closing is a plain function pointer; lambdas without captures convert to it.
    struct Case
    {
        const char* name;
        void (*close)(testenv::DialogDriver&);
    };
    const Case cases[] = {
        { "Cancel button", [](testenv::DialogDriver& d) { d.Click(IDCANCEL); } },
        { "Escape key", [](testenv::DialogDriver& d) { d.PressKey(VK_ESCAPE); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a new sheet, because the members and counters of the last one would
        // carry over.
        OptionsSheet sheet;
        testenv::DialogDriver driver;
        driver.WaitDialog("Options").Type(IDC_TITLE, "changed");
        // Adds the closing step to the queue, so it must stand between the typing and
        // ExpectClosed.
        c.close(driver);
        driver.ExpectClosed();
        EXPECT_EQ(IDCANCEL, driver.Run([&] { return sheet.DoModal(); }));
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        // The typed "changed" stays in the control and is dropped with it: Cancel does not copy
        // controls to members.
        EXPECT_EQ("first", Str(sheet.general.title));
        EXPECT_EQ(0, sheet.general.applied);
        EXPECT_EQ(1, sheet.general.reset);
    }
}

// A caller reopens the sheet on the page the user left it on.
TEST(Sheet, OpensOnTheRememberedPage)
{
    // Kept outside the inner block, because the first sheet is destroyed before the second one is
    // made.
    UINT remembered = 0;
    {
        OptionsSheet sheet;
        testenv::DialogDriver driver;
        driver.WaitDialog("Options").SelectTab(1).WaitPage(IDD_PAGE_LIMITS).Click(IDCANCEL).ExpectClosed();
        driver.Run([&] { return sheet.DoModal(); });
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        // The index is read after the sheet has closed, and by Cancel, so remembering the page
        // does not depend on OK.
        remembered = static_cast<UINT>(sheet.GetActiveIndex());
    }
    EXPECT_EQ(1u, remembered);
    OptionsSheet again(remembered);
    testenv::DialogDriver driver;
    driver.WaitDialog("Options")
        .Check(
            [](testenv::DialogDriver& d) {
                EXPECT_EQ(IDD_PAGE_LIMITS, static_cast<int>(d.ActivePageTemplate()));
                // The tab's caption comes from the string table.
                HWND tab = reinterpret_cast<HWND>(SendMessageA(d.Dialog(), PSM_GETTABCONTROL, 0, 0));
                char text[64] = {};
                TCITEMA item = {};
                item.mask = TCIF_TEXT;
                // The caller supplies the buffer and its size for the caption. The size is in
                // characters, which equals sizeof for an ANSI buffer.
                item.pszText = text;
                item.cchTextMax = sizeof text;
                // Item 1 is the limits page, the second one added.
                SendMessageA(tab, TCM_GETITEMA, 1, reinterpret_cast<LPARAM>(&item));
                EXPECT_STREQ("Limits", text);
            },
            "start page")
        .Click(IDOK)
        .ExpectClosed();
    EXPECT_EQ(IDOK, driver.Run([&] { return again.DoModal(); }));
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
}

// --- Wizards ----------------------------------------------------------------------------------

namespace {

// One log for all the pages of a wizard, so that the order of events across pages can be checked.
struct WizardState
{
    std::vector<std::string> events;
};

// Host page: Next only; an empty host stays; the host "skip" jumps to the last page.
class HostPage : public CPropertyPage
{
public:
    explicit HostPage(WizardState& state) : CPropertyPage(IDD_WIZ_HOST), m_state(state) {}
    CString host;

protected:
    void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, IDC_WIZ_HOST, host); }
    BOOL OnSetActive() override
    {
        m_state.events.push_back("host active");
        // The button mask belongs to the sheet, not to the page, so each page sets its own
        // whenever it becomes active. Without this, coming back from the login page would leave
        // Back enabled here.
        GetSheet()->SetWizardButtons(PSWIZB_NEXT);
        return CPropertyPage::OnSetActive();
    }
    LRESULT OnWizardNext() override
    {
        // Reads the edit control first; the member would otherwise still hold the text from before
        // the typing.
        UpdateData(TRUE);
        if (host.IsEmpty()) {
            AfxMessageBox("You must fill in the host.", MB_ICONEXCLAMATION);
            // -1 keeps the wizard on this page.
            return -1;
        }
        // 0 means the next page in order, and another value is the template of the page to show,
        // so "skip" passes over the login page.
        return host == "skip" ? IDD_WIZ_NAME : 0;
    }

private:
    WizardState& m_state;
};

// Does not override OnWizardNext, so Next goes on to the following page without a check of its
// own. The preset user is what the control shows on the first visit.
class LoginPage : public CPropertyPage
{
public:
    explicit LoginPage(WizardState& state) : CPropertyPage(IDD_WIZ_LOGIN), m_state(state) {}
    CString user = "anonymous";

protected:
    void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, IDC_WIZ_USER, user); }
    BOOL OnSetActive() override
    {
        m_state.events.push_back("login active");
        GetSheet()->SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
        return CPropertyPage::OnSetActive();
    }

private:
    WizardState& m_state;
};

// Finish is enabled only while a name is typed; an empty name refuses to finish.
class NamePage : public CPropertyPage
{
public:
    explicit NamePage(WizardState& state) : CPropertyPage(IDD_WIZ_NAME), m_state(state) {}
    CString name;

protected:
    void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, IDC_WIZ_NAME, name); }
    BOOL OnSetActive() override
    {
        m_state.events.push_back("name active");
        // Finish is enabled as soon as the page is shown, even with no name; the empty name is
        // turned away in OnWizardFinish.
        GetSheet()->SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
        return CPropertyPage::OnSetActive();
    }
    // FALSE keeps the wizard open. Both outcomes are logged, so a refused attempt leaves a trace
    // although no message is shown.
    BOOL OnWizardFinish() override
    {
        UpdateData(TRUE);
        m_state.events.push_back(name.IsEmpty() ? "finish refused" : "finish");
        return !name.IsEmpty();
    }

private:
    WizardState& m_state;
};

// The pages keep a reference to the state, so it is declared before them and is built first and
// destroyed last. The order of AddPage is the order in which Next walks.
class SessionWizard : public CPropertySheet
{
public:
    SessionWizard() : CPropertySheet("New Session"), host(state), login(state), name(state)
    {
        AddPage(&host);
        AddPage(&login);
        AddPage(&name);
        SetWizardMode();
    }
    WizardState state;
    HostPage host;
    LoginPage login;
    NamePage name;
};

}  // namespace

TEST(Wizard, BackNextFinishFlow)
{
    SessionWizard wizard;
    DriverPrompts prompts;
    testenv::DialogDriver driver;
    // A wizard's title bar shows the caption of the page on top.
    driver.WaitDialogId(IDD_WIZ_HOST)
        .Check([](testenv::DialogDriver& d) { EXPECT_EQ("Server", testenv::DialogDriver::WindowText(d.Dialog())); },
               "caption")
        .Check(
            [](testenv::DialogDriver& d) {
                // The host page's mask holds just PSWIZB_NEXT, which leaves Back disabled.
                EXPECT_FALSE(d.IsEnabled(ID_WIZBACK)) << "Back on the first page";
                EXPECT_TRUE(d.IsEnabled(ID_WIZNEXT));
            },
            "first page buttons")
        .Click(ID_WIZNEXT)
        .ExpectPrompt("fill in the host", IDOK)
        .Check([](testenv::DialogDriver& d) { EXPECT_EQ(IDD_WIZ_HOST, static_cast<int>(d.ActivePageTemplate())); },
               "stayed on the host page")
        .Type(IDC_WIZ_HOST, "ftp.example.org")
        .Click(ID_WIZNEXT)
        .WaitPage(IDD_WIZ_LOGIN)
        .Check(
            [](testenv::DialogDriver& d) {
                EXPECT_TRUE(d.IsEnabled(ID_WIZBACK));
                EXPECT_TRUE(d.IsEnabled(ID_WIZNEXT));
                EXPECT_EQ("anonymous", d.Text(IDC_WIZ_USER));
            },
            "login page")
        .Type(IDC_WIZ_USER, "alice")
        .Click(ID_WIZBACK)
        .WaitPage(IDD_WIZ_HOST)
        .Check([](testenv::DialogDriver& d) { EXPECT_EQ("ftp.example.org", d.Text(IDC_WIZ_HOST)); },
               "Back keeps the host")
        .Click(ID_WIZNEXT)
        .WaitPage(IDD_WIZ_LOGIN)
        .Check([](testenv::DialogDriver& d) { EXPECT_EQ("alice", d.Text(IDC_WIZ_USER)); }, "and the user")
        .Click(ID_WIZNEXT)
        .WaitPage(IDD_WIZ_NAME)
        .Check(
            [](testenv::DialogDriver& d) {
                EXPECT_TRUE(d.IsEnabled(ID_WIZFINISH));
                // The page's mask asks for Finish instead of Next, and the wizard then hides the
                // Next button.
                EXPECT_FALSE(d.IsVisible(ID_WIZNEXT)) << "Finish takes the place of Next";
            },
            "last page buttons")
        .Check([](testenv::DialogDriver& d) { testenv::save_screenshot(d.Dialog(), "wizard-last-page"); }, "picture")
        .Click(ID_WIZFINISH)
        .Check([](testenv::DialogDriver& d) { EXPECT_TRUE(IsWindowVisible(d.Dialog())); }, "refused finish stays")
        .Type(IDC_WIZ_NAME, "Example")
        .Click(ID_WIZFINISH)
        .ExpectClosed();

    // A finished wizard reports the Finish button's id, not IDOK as an ordinary sheet does.
    EXPECT_EQ(ID_WIZFINISH, driver.Run([&] { return wizard.DoModal(); }));
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    EXPECT_EQ("ftp.example.org", Str(wizard.host.host));
    EXPECT_EQ("alice", Str(wizard.login.user));
    EXPECT_EQ("Example", Str(wizard.name.name));
    // The first Next with an empty host adds no entry, because the page never stopped being
    // active. The second "host active" comes from Back, and the second "login active" from the
    // Next after it.
    const std::vector<std::string> expected = { "host active",  "login active", "host active",    "login active",
                                                "name active",  "finish refused", "finish" };
    EXPECT_EQ(expected, wizard.state.events);
}

// OnWizardNext may name the page to go to; Cancel ends the wizard with IDCANCEL.
TEST(Wizard, NextJumpsToTheNamedPageAndCancelEnds)
{
    SessionWizard wizard;
    testenv::DialogDriver driver;
    driver.WaitDialogId(IDD_WIZ_HOST)
        .Type(IDC_WIZ_HOST, "skip")
        .Click(ID_WIZNEXT)
        .WaitPage(IDD_WIZ_NAME)
        .Click(IDCANCEL)
        .ExpectClosed();
    EXPECT_EQ(IDCANCEL, driver.Run([&] { return wizard.DoModal(); }));
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    // There is no "login active": the jump goes straight to the name page, without activating the
    // page in between.
    const std::vector<std::string> expected = { "host active", "name active" };
    EXPECT_EQ(expected, wizard.state.events);
}

// Pages made from templates in memory, and pages added while the sheet is shown.
TEST(Sheet, PagesFromMemoryAndAddedWhileShown)
{
    // Both builders stay in scope until the test ends, past DoModal, where the pages made from
    // their templates are shown.
    DialogTemplateBuilder first("Alpha", 200, 100, true);
    first.AddCheck(IDC_LOUD, "Loud", 7, 7, 80, 10);
    DialogTemplateBuilder second("Beta", 200, 100, true);
    second.AddEdit(IDC_TITLE, 7, 7, 100, 12);

    // Built without a template; ConstructIndirect supplies one before the page is added to the
    // sheet.
    struct AlphaPage : CPropertyPage
    {
        int loud = 1;
        void DoDataExchange(CDataExchange* pDX) override { DDX_Check(pDX, IDC_LOUD, loud); }
    } alpha;
    struct BetaPage : CPropertyPage
    {
        CString title = "beta";
        void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, IDC_TITLE, title); }
    } beta;
    // The numbers are ids chosen for pages that have no resource. The driver waits for the same
    // 5001 and 5002 below.
    alpha.ConstructIndirect(first.Get(), 5001);
    beta.ConstructIndirect(second.Get(), 5002);

    struct GrowingSheet : CPropertySheet
    {
        CPropertyPage* later = nullptr;
        // Runs when the sheet's window already exists with Alpha alone. Beta is therefore added to
        // a live sheet, yet before the driver selects tab 1.
        BOOL OnInitDialog() override
        {
            AddPage(later);
            return TRUE;
        }
    } sheet;
    sheet.SetTitle("Growing");
    sheet.AddPage(&alpha);
    // OnInitDialog reads this pointer, so it has to be set before DoModal.
    sheet.later = &beta;

    testenv::DialogDriver driver;
    driver.WaitDialogId(5001)
        .Check([](testenv::DialogDriver& d) { EXPECT_EQ(BST_CHECKED, d.CheckState(IDC_LOUD)); }, "alpha loaded")
        .SetCheck(IDC_LOUD, BST_UNCHECKED)
        .SelectTab(1)
        .WaitPage(5002)
        .Type(IDC_TITLE, "gamma")
        .Click(IDOK)
        .ExpectClosed();
    EXPECT_EQ(IDOK, driver.Run([&] { return sheet.DoModal(); }));
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    // One page added before the sheet was shown and one while it was opening.
    EXPECT_EQ(2, sheet.GetPageCount());
    EXPECT_EQ(0, alpha.loud);
    // The late page takes part in the data exchange on OK like the first one.
    EXPECT_EQ("gamma", Str(beta.title));
}

// A sheet and a dialog that sizes itself in its initialisation both open in the middle of
// their owner, not at its top-left corner; one that places itself stays where it put itself.
TEST(Sheet, SheetsAndSizedDialogsAreCentredOnTheirOwner)
{
    // Placed away from the screen's corner, so a dialog left at the owner's top-left or at the
    // origin is clearly off. With these numbers the middle would be (410, 320): 60 + 700 / 2 and
    // 40 + 560 / 2.
    HWND hOwner = CreateWindowExA(0, "STATIC", "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 40, 700, 560,
                                  nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(nullptr, hOwner);
    CWnd owner;
    ASSERT_TRUE(owner.Attach(hOwner));
    RECT area = {};
    // The rectangle is read back instead of trusting the numbers above, as the system may adjust a
    // window it creates.
    GetWindowRect(hOwner, &area);
    const POINT middle = { (area.left + area.right) / 2, (area.top + area.bottom) / 2 };
    // Integer halves can be off by a pixel on either side, hence the tolerance of 2 in the checks.
    auto centreOf = [](HWND hWnd) {
        RECT r = {};
        GetWindowRect(hWnd, &r);
        return POINT{ (r.left + r.right) / 2, (r.top + r.bottom) / 2 };
    };

    struct Sheet : OptionsSheet
    {
        // OptionsSheet passes no parent to its base, so the owner is set here, before DoModal uses
        // it.
        explicit Sheet(CWnd* parent) { m_pParentWnd = parent; }
    } sheet(&owner);
    // Filled in by a step while the sheet is open; after Run its window is gone and could not be
    // measured.
    POINT sheetCentre = {};
    testenv::DialogDriver sheetDriver;
    sheetDriver.WaitDialog("Options")
        .Check([&](testenv::DialogDriver& d) { sheetCentre = centreOf(d.Dialog()); }, "where")
        .Click(IDCANCEL)
        .ExpectClosed();
    sheetDriver.Run([&] { return sheet.DoModal(); });
    EXPECT_TRUE(sheetDriver.Succeeded()) << sheetDriver.Report();
    EXPECT_NEAR(sheetCentre.x, middle.x, 2);
    EXPECT_NEAR(sheetCentre.y, middle.y, 2);

    // One class for both cases: it either moves itself or changes its size during initialisation,
    // never both, so the test can see which of the two keeps the framework from centring.
    struct SizedDialog : CDialog
    {
        SizedDialog(CWnd* parent, bool place) : CDialog(IDD_FIELDS, parent), m_place(place) {}
        BOOL OnInitDialog() override
        {
            CDialog::OnInitDialog();
            // SWP_NOSIZE makes the call ignore the zero size, and SWP_NOMOVE makes the other
            // ignore the zero position. Without those flags the first would shrink the dialog and
            // the second would move it.
            if (m_place)
                ::SetWindowPos(m_hWnd, nullptr, 5, 6, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
            else
                ::SetWindowPos(m_hWnd, nullptr, 0, 0, 420, 330, SWP_NOMOVE | SWP_NOZORDER);
            return TRUE;
        }
        bool m_place;
    };
    for (bool place : { false, true }) {
        SCOPED_TRACE(place ? "placed by itself" : "sized by itself");
        SizedDialog dialog(&owner, place);
        RECT where = {};
        testenv::DialogDriver driver;
        driver.WaitDialog("Fields")
            .Check([&](testenv::DialogDriver& d) { GetWindowRect(d.Dialog(), &where); }, "where")
            .Click(IDCANCEL)
            .ExpectClosed();
        driver.Run([&] { return dialog.DoModal(); });
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        if (place) {
            EXPECT_EQ(where.left, 5);
            EXPECT_EQ(where.top, 6);
        } else {
            // The centring has to use the size set in OnInitDialog, not the template's. With an
            // owner's middle at x = 410, a width of 420 puts the left edge near 200.
            EXPECT_EQ(where.right - where.left, 420);
            EXPECT_NEAR((where.left + where.right) / 2, middle.x, 2);
            EXPECT_NEAR((where.top + where.bottom) / 2, middle.y, 2);
        }
    }
    // The handle was created outside the CWnd, so it is detached first and destroyed directly; the
    // object must not keep a handle to a dead window.
    owner.Detach();
    DestroyWindow(hOwner);
}
