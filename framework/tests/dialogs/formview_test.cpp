// A form view: a dialog template shown as a view of a document inside a frame.
#include <gtest/gtest.h>

#include <string>

#include "testing/dialog_driver_prompts.h"
#include "ddx.h"
#include "testing/dialog_driver.h"
#include "dialog_ids.h"
#include "document.h"
#include "formview.h"
#include "frame.h"

namespace {

class SettingsForm : public CFormView
{
    DECLARE_DYNCREATE(SettingsForm)
public:
    SettingsForm() : CFormView(IDD_FIELDS) {}
    CString name = "form";
    int count = 5;

protected:
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Text(pDX, IDC_NAME, name);
        DDX_Text(pDX, IDC_COUNT, count);
        DDV_MinMaxInt(pDX, count, 0, 100);
    }
};

IMPLEMENT_DYNCREATE(SettingsForm, CFormView)

// A frame showing the form as the view of the document; null when it could not be made.
CFrameWnd* OpenForm(CDocument& document)
{
    document.m_bAutoDelete = FALSE;
    CCreateContext context;
    context.m_pNewViewClass = RUNTIME_CLASS(SettingsForm);
    context.m_pCurrentDoc = &document;
    auto* frame = new CFrameWnd;
    if (!frame->Create(nullptr, "Form Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(40, 40, 640, 480), nullptr, nullptr, 0,
                       &context))
        return nullptr;
    frame->InitialUpdateFrame(&document, TRUE);
    return frame;
}

}  // namespace

TEST(FormView, ShowsTheTemplateAsAViewOfTheDocument)
{
    CDocument document;
    CFrameWnd* frame = OpenForm(document);
    ASSERT_NE(nullptr, frame);

    auto* form = dynamic_cast<SettingsForm*>(frame->GetDescendantWindow(AFX_IDW_PANE_FIRST, TRUE));
    ASSERT_NE(nullptr, form);
    EXPECT_EQ(&document, form->GetDocument());
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrA(form->m_hWnd, GWL_STYLE));
    EXPECT_NE(0u, style & WS_CHILD);
    EXPECT_EQ(0u, style & (WS_POPUP | WS_CAPTION)) << "the popup frame of the template is dropped";
    EXPECT_EQ(frame->m_hWnd, GetParent(form->m_hWnd));
    EXPECT_EQ(static_cast<UINT>(IDD_FIELDS), testenv::DialogDriver::TemplateIdOf(form->m_hWnd));

    // Loaded at the initial update.
    EXPECT_EQ("form", testenv::DialogDriver::WindowText(GetDlgItem(form->m_hWnd, IDC_NAME)));
    EXPECT_EQ("5", testenv::DialogDriver::WindowText(GetDlgItem(form->m_hWnd, IDC_COUNT)));

    // Saving reads the controls and validates like a dialog.
    SetDlgItemTextA(form->m_hWnd, IDC_NAME, "changed");
    SetDlgItemTextA(form->m_hWnd, IDC_COUNT, "500");
    {
        ScriptedPrompts prompts({ IDOK });
        EXPECT_FALSE(form->UpdateData(TRUE));
        ASSERT_EQ(1u, prompts.requests().size());
        EXPECT_STREQ("Please enter an integer between 0 and 100.", prompts.requests()[0].text);
    }
    EXPECT_EQ(GetDlgItem(form->m_hWnd, IDC_COUNT), GetFocus()) << "the bad field has the focus";
    SetDlgItemTextA(form->m_hWnd, IDC_COUNT, "50");
    EXPECT_TRUE(form->UpdateData(TRUE));
    EXPECT_EQ("changed", std::string(form->name));
    EXPECT_EQ(50, form->count);

    // The view goes with its frame and leaves the document.
    frame->DestroyWindow();
    EXPECT_EQ(nullptr, document.GetFirstViewPosition());
}

// The form's scroll bars follow the room its frame gives it, also when the frame grows again:
// a bar shown while the frame was small goes once the form fits.
TEST(FormView, ScrollBarsFollowTheRoom)
{
    CDocument document;
    CFrameWnd* frame = OpenForm(document);
    ASSERT_NE(nullptr, frame);
    auto* form = dynamic_cast<SettingsForm*>(frame->GetDescendantWindow(AFX_IDW_PANE_FIRST, TRUE));
    ASSERT_NE(nullptr, form);

    // The frame's outer size for a room of the form's size plus the given margin.
    const CSize total = form->GetTotalSize();
    ASSERT_GT(total.cx, 0);
    auto outer = [&](int dx, int dy) {
        RECT rect = { 0, 0, total.cx + dx, total.cy + dy };
        AdjustWindowRectEx(&rect, DWORD(GetWindowLongA(form->m_hWnd, GWL_STYLE)) & ~DWORD(WS_HSCROLL | WS_VSCROLL), FALSE,
                           DWORD(GetWindowLongA(form->m_hWnd, GWL_EXSTYLE)));
        AdjustWindowRectEx(&rect, DWORD(GetWindowLongA(frame->m_hWnd, GWL_STYLE)), FALSE,
                           DWORD(GetWindowLongA(frame->m_hWnd, GWL_EXSTYLE)));
        return CSize(rect.right - rect.left, rect.bottom - rect.top);
    };
    const int bar = GetSystemMetrics(SM_CXVSCROLL);
    struct Step
    {
        int dx, dy;
        DWORD bars;
    } steps[] = {
        { 0, 0, 0 },
        { -40, -40, WS_HSCROLL | WS_VSCROLL },
        { 0, 0, 0 },                          // back to the form's size: both go
        { bar + 10, -20, WS_VSCROLL },        // wider than the form and its bar: only the vertical one
        { 20, 20, 0 },
        { -5, bar + 10, WS_HSCROLL },         // taller than the form and its bar: only the horizontal one
        { 0, 0, 0 },
    };
    for (const Step& step : steps) {
        const CSize size = outer(step.dx, step.dy);
        SetWindowPos(frame->m_hWnd, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        EXPECT_EQ(DWORD(GetWindowLongA(form->m_hWnd, GWL_STYLE)) & (WS_HSCROLL | WS_VSCROLL), step.bars)
            << "room " << step.dx << ", " << step.dy << " beyond the form";
    }
    frame->DestroyWindow();
}
