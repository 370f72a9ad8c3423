// Documents, templates and views in the sample program: what a template makes,
// how documents reach their views, what a failed open leaves (nothing), and the
// close protocol for one window and for the whole application.
#include "sample_harness.h"

#include "doctemplate.h"

namespace uitest {
namespace {

// A document that counts its live instances, to show that failures leak none.
class CountedDoc : public CDocument
{
    DECLARE_DYNCREATE(CountedDoc)
public:
    CountedDoc() { ++s_live; }
    ~CountedDoc() override { --s_live; }
    // Raised and lowered by each instance, so 0 after a failed opening shows that its document was
    // destroyed.
    static int s_live;
};
int CountedDoc::s_live = 0;
IMPLEMENT_DYNCREATE(CountedDoc, CDocument)

// A document window that cannot make its panes.
class PanelessFrame : public CMDIChildWnd
{
    DECLARE_DYNCREATE(PanelessFrame)
protected:
    // Refusing here makes the creation of the frame fail at a point where the document already
    // exists.
    BOOL OnCreateClient(LPCREATESTRUCTA, CCreateContext*) override { return FALSE; }
};
IMPLEMENT_DYNCREATE(PanelessFrame, CMDIChildWnd)

// A view whose window can never be made.
class UnmakeableView : public CView
{
    DECLARE_DYNCREATE(UnmakeableView)
protected:
    // Returning FALSE cancels the creation before there is a window, so the frame around the view
    // fails in turn.
    BOOL PreCreateWindow(CREATESTRUCTA&) override { return FALSE; }
    void OnDraw(CDC*) override {}
};
IMPLEMENT_DYNCREATE(UnmakeableView, CView)

BOOL CALLBACK CountChildFrames(HWND hWnd, LPARAM lParam)
{
    // EnumChildWindows visits descendants at all depths, including panes and controls, so only
    // windows with the MDI child style are counted.
    if (::GetWindowLongPtrA(hWnd, GWL_EXSTYLE) & WS_EX_MDICHILD)
        ++*reinterpret_cast<int*>(lParam);
    // TRUE keeps the enumeration going.
    return TRUE;
}

// Adds to the sample window the questions these tests ask again and again: how many document
// windows exist, whether a document is still open, and which views it has.
class DocViewTest : public SampleWindow
{
protected:
    int ChildFrameCount() const
    {
        int count = 0;
        ::EnumChildWindows(m_main->m_hWndMDIClient, CountChildFrames, reinterpret_cast<LPARAM>(&count));
        return count;
    }

    // Compares addresses and never reads through pDoc, so it also works for a document that has
    // already been destroyed.
    bool IsOpen(CDocument* pDoc) const
    {
        POSITION pos = m_app->m_pTemplate->GetFirstDocPosition();
        while (pos != nullptr) {
            if (m_app->m_pTemplate->GetNextDoc(pos) == pDoc)
                return true;
        }
        return false;
    }

    // Returns the views in the order of the document's own list, which the tests compare with the
    // creation order.
    std::vector<CView*> ViewsOf(CDocument* pDoc) const
    {
        std::vector<CView*> views;
        POSITION pos = pDoc->GetFirstViewPosition();
        while (pos != nullptr)
            views.push_back(pDoc->GetNextView(pos));
        return views;
    }

    static std::string Caption(CWnd* pWnd)
    {
        CString text;
        pWnd->GetWindowText(text);
        return std::string(text);
    }
};

// Checks the first document as start-up left it: the title, the nested splitters, the order and
// links of the views, the window captions and the template's document string.
TEST_F(DocViewTest, TemplateMakesDocumentFrameAndNestedPanes)
{
    SampleDoc* pDoc = Doc();
    ASSERT_NE(nullptr, pDoc);
    EXPECT_EQ(1, m_app->GetOpenDocumentCount());
    EXPECT_EQ("Sample1", std::string(pDoc->GetTitle()));

    SampleChildFrame* pFrame = Child();
    EXPECT_EQ(2, pFrame->m_outer.GetRowCount());
    EXPECT_EQ(&pFrame->m_inner, pFrame->m_outer.GetPane(0, 0)) << "a splitter as the pane of another";
    ASSERT_NE(nullptr, Tree());
    ASSERT_NE(nullptr, List());
    ASSERT_NE(nullptr, Log());
    EXPECT_EQ((std::vector<CView*>{ Tree(), List(), Log() }), ViewsOf(pDoc)) << "views join in creation order";
    for (CView* pView : ViewsOf(pDoc)) {
        EXPECT_EQ(pDoc, pView->GetDocument());
        EXPECT_EQ(pFrame, pView->GetParentFrame());
    }
    EXPECT_EQ(List(), pFrame->GetActiveView());

    // Start-up must have sent each view exactly one initial update.
    for (const char* view : { "tree", "list", "log" })
        EXPECT_EQ(1u, sample::TraceOf(std::string(view) + ":initial-update").size()) << view;

    EXPECT_EQ("Sample1", Caption(pFrame));
    EXPECT_EQ("Framework Sample - Sample1", Caption(m_main));

    // The document string, part by part.
    struct Part
    {
        CDocTemplate::DocStringIndex index;
        const char* text;
    };
    const Part parts[] = {
        { CDocTemplate::windowTitle, "" },         { CDocTemplate::docName, "Sample" },
        { CDocTemplate::fileNewName, "Sample" },   { CDocTemplate::filterName, "" },
        { CDocTemplate::regFileTypeId, "FwSample.Document" }, { CDocTemplate::regFileTypeName, "Sample Document" },
    };
    for (const Part& part : parts) {
        CString text;
        // GetDocString is expected to return FALSE for an empty part, so the expected result
        // follows from whether the text is empty.
        EXPECT_EQ(*part.text != '\0', m_app->m_pTemplate->GetDocString(text, part.index) != FALSE) << part.index;
        EXPECT_EQ(part.text, std::string(text)) << part.index;
    }
}

// Opens an untitled and a named document beside the first and checks that each has its own window,
// title and items.
TEST_F(DocViewTest, MoreDocumentsGetTheirOwnWindowsAndTitles)
{
    CDocument* pSecond = m_app->OpenDocumentFile(nullptr);
    ASSERT_NE(nullptr, pSecond);
    EXPECT_EQ("Sample2", std::string(pSecond->GetTitle()));
    // Doc() follows the active window, so its result changes with each document opened.
    EXPECT_EQ(pSecond, Doc()) << "the new window is the active one";

    CDocument* pNamed = m_app->OpenDocumentFile("report");
    ASSERT_NE(nullptr, pNamed);
    EXPECT_EQ("report", std::string(pNamed->GetTitle())) << "the title is the path's file name";
    EXPECT_EQ((std::vector<CString>{ "report.1", "report.2" }), static_cast<SampleDoc*>(pNamed)->m_items);
    EXPECT_EQ(3, m_app->GetOpenDocumentCount());
    EXPECT_EQ(3, ChildFrameCount());

    // Iterating the templates and their documents reaches all three.
    int seen = 0;
    POSITION pos = m_app->GetFirstDocTemplatePosition();
    while (pos != nullptr) {
        CDocTemplate* pTemplate = m_app->GetNextDocTemplate(pos);
        POSITION docPos = pTemplate->GetFirstDocPosition();
        while (docPos != nullptr) {
            // The result is not needed; the call moves docPos on, and without it the loop would
            // not end.
            pTemplate->GetNextDoc(docPos);
            ++seen;
        }
    }
    EXPECT_EQ(3, seen);
}

TEST_F(DocViewTest, UpdatesReachEveryViewButTheSender)
{
    SampleDoc* pDoc = Doc();
    // Entries from start-up would otherwise stand before the expected ones.
    sample::Trace().clear();
    // The sender is left out, so the list view adds no entry. 7 and 8 are not SampleHint values,
    // and the log view only notes them.
    pDoc->UpdateAllViews(List(), 7);
    EXPECT_EQ((std::vector<std::string>{ "tree:update:7", "log:update:7" }), sample::Trace());

    sample::Trace().clear();
    pDoc->UpdateAllViews(nullptr, 8);
    EXPECT_EQ((std::vector<std::string>{ "tree:update:8", "list:update:8", "log:update:8" }), sample::Trace());

    // AddLogLine sends an object that is gone once the call returns, so the lines compared below
    // are the view's own copies.
    pDoc->AddLogLine("first line");
    pDoc->AddLogLine("second line");
    EXPECT_EQ((std::vector<CString>{ "first line", "second line" }), Log()->m_lines) << "the hint object arrives";
}

// Opening can fail in the document, in the frame or in the view. In each case the count of windows
// must return to the one from start-up and no new document may remain.
TEST_F(DocViewTest, FailedOpeningLeavesNothingBehind)
{
    // A document that refuses its path.
    {
        ScriptedPrompts prompts;
        // The path begins with "fail", which SampleDoc refuses.
        EXPECT_EQ(nullptr, m_app->OpenDocumentFile("failing path"));
        EXPECT_EQ(1u, sample::TraceOf("doc:open-refused").size());
        EXPECT_EQ(1, m_app->GetOpenDocumentCount());
        EXPECT_EQ(1, ChildFrameCount());
        // The windows are counted again once pending messages are handled, to catch a change that
        // comes late.
        Pump();
        EXPECT_EQ(1, ChildFrameCount());
    }

    // Frames that cannot be completed: their documents go with them.
    struct Case
    {
        const char* name;
        CRuntimeClass* frame;
        CRuntimeClass* view;
    };
    const Case cases[] = {
        { "frame cannot make its panes", RUNTIME_CLASS(PanelessFrame), RUNTIME_CLASS(SampleListView) },
        { "view cannot be made", RUNTIME_CLASS(CMDIChildWnd), RUNTIME_CLASS(UnmakeableView) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* pTemplate = new CMultiDocTemplate(IDR_SAMPLETYPE, RUNTIME_CLASS(CountedDoc), c.frame, c.view);
        // The application owns the template from here on, so the test does not delete it.
        m_app->AddDocTemplate(pTemplate);
        // The failure is reported in one message box, which this answer dismisses.
        ScriptedPrompts prompts({ IDOK });
        EXPECT_EQ(nullptr, pTemplate->OpenDocumentFile(nullptr));
        ASSERT_EQ(1u, prompts.requests().size());
        EXPECT_EQ("Failed to create the document's window.", std::string(prompts.requests()[0].text));
        EXPECT_EQ(nullptr, pTemplate->GetFirstDocPosition());
        // The template has no document left, and the instance count shows that it was destroyed
        // and not merely removed from the list.
        EXPECT_EQ(0, CountedDoc::s_live);
        EXPECT_EQ(1, ChildFrameCount());
    }
}

// Runs each answer to the save question on a fresh document and compares whether it was asked,
// whether the window closed and how many saves took place.
TEST_F(DocViewTest, ClosingTheWindowOfAModifiedDocumentAsksToSave)
{
    struct Case
    {
        const char* name;
        bool modified;
        int answer;
        bool saveFails;
        bool asked;
        bool closed;
        int saves;
    };
    const Case cases[] = {
        { "unmodified: no question", false, 0, false, false, true, 0 },
        { "cancel keeps the window", true, IDCANCEL, false, true, false, 0 },
        { "no discards the changes", true, IDNO, false, true, true, 0 },
        { "yes saves, then closes", true, IDYES, false, true, true, 1 },
        { "a failed save keeps the window", true, IDYES, true, true, false, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* pDoc = static_cast<SampleDoc*>(m_app->OpenDocumentFile(nullptr));
        ASSERT_NE(nullptr, pDoc);
        // The document just opened is the active one, so List() belongs to its window.
        CFrameWnd* pFrame = List()->GetParentFrame();
        // The handle is kept because the frame object may be gone after closing, while IsWindow
        // can still be asked about a handle.
        const HWND hFrame = pFrame->m_hWnd;
        pDoc->SetModifiedFlag(c.modified);
        // Set in each round, so the failing save of one case does not carry over to another.
        sample::Hooks().refuseSave = c.saveFails;
        // Copied before closing, since the document may not exist when the question is compared.
        const std::string title(pDoc->GetTitle());

        ScriptedPrompts prompts({ c.answer });
        ::SendMessageA(hFrame, WM_CLOSE, 0, 0);
        Pump();

        // Checked before requests()[0] is read, which needs at least one entry.
        ASSERT_EQ(c.asked ? 1u : 0u, prompts.requests().size());
        if (c.asked) {
            EXPECT_EQ("Save changes to " + title + "?", std::string(prompts.requests()[0].text));
            EXPECT_EQ(static_cast<UINT>(MB_YESNOCANCEL), prompts.requests()[0].type & MB_TYPEMASK);
        }
        EXPECT_EQ(!c.closed, ::IsWindow(hFrame) != FALSE);
        EXPECT_EQ(!c.closed, IsOpen(pDoc));
        // m_nSaves can be read only while the document is open; for a closed one the trace tells
        // how often it was saved.
        if (!c.closed) {
            EXPECT_EQ(c.saves, pDoc->m_nSaves);
            // The document stays open after this round, and clearing the flag means that closing
            // it later asks nothing.
            pDoc->SetModifiedFlag(FALSE);
        } else {
            EXPECT_EQ(static_cast<size_t>(c.saves), sample::TraceOf("doc:saved").size());
        }
        // The count of "doc:saved" entries is per case, so the trace must start empty each time.
        sample::Trace().clear();
    }
}

// Gives one document two windows. Closing the first must go through without a question, and only
// the close that would end the document may ask.
TEST_F(DocViewTest, OnlyTheLastWindowOfADocumentAsks)
{
    SampleDoc* pDoc = Doc();
    CFrameWnd* pFirst = Child();
    CFrameWnd* pSecond = m_app->m_pTemplate->CreateNewFrame(pDoc, pFirst);
    ASSERT_NE(nullptr, pSecond);
    // CreateNewFrame only builds the window; this call gives its views their initial update.
    m_app->m_pTemplate->InitialUpdateFrame(pSecond, pDoc);
    // Three views from each of the two windows.
    EXPECT_EQ(6u, ViewsOf(pDoc).size());
    pDoc->SetModifiedFlag(TRUE);

    {
        // The prepared answer must stay unused. Were the question asked, cancelling would keep the
        // window and the view count below would be 6.
        ScriptedPrompts prompts({ IDCANCEL });
        pFirst->SendMessage(WM_CLOSE);
        Pump();
        EXPECT_TRUE(prompts.requests().empty()) << "another window still shows the document";
        EXPECT_TRUE(IsOpen(pDoc));
        EXPECT_EQ(3u, ViewsOf(pDoc).size());
    }
    {
        ScriptedPrompts prompts({ IDCANCEL });
        pSecond->SendMessage(WM_CLOSE);
        Pump();
        // Cancelling keeps the document and its last window, which the next block then closes.
        EXPECT_EQ(1u, prompts.requests().size());
        EXPECT_TRUE(IsOpen(pDoc));
    }
    {
        ScriptedPrompts prompts({ IDNO });
        Command(ID_FILE_CLOSE);  // the document's own close command asks the same
        Pump();
        EXPECT_EQ(1u, prompts.requests().size());
        EXPECT_FALSE(IsOpen(pDoc));
        EXPECT_EQ(0, ChildFrameCount());
    }
}

// Exit asks about each modified document first and closes only when no answer was a cancel.
TEST_F(DocViewTest, ApplicationExitAsksEveryDocumentBeforeClosingAny)
{
    auto* pFirst = Doc();
    auto* pSecond = static_cast<SampleDoc*>(m_app->OpenDocumentFile(nullptr));
    pFirst->SetModifiedFlag(TRUE);
    pSecond->SetModifiedFlag(TRUE);

    {
        // The first is saved, the second cancels: nothing closes.
        ScriptedPrompts prompts({ IDYES, IDCANCEL });
        Command(ID_APP_EXIT);
        Pump();
        ASSERT_EQ(2u, prompts.requests().size());
        EXPECT_EQ("Save changes to Sample1?", std::string(prompts.requests()[0].text));
        EXPECT_EQ("Save changes to Sample2?", std::string(prompts.requests()[1].text));
        // The save made before the cancel is not undone, and it leaves the first document
        // unmodified for the second attempt.
        EXPECT_EQ(1, pFirst->m_nSaves);
        EXPECT_EQ(2, m_app->GetOpenDocumentCount());
        ASSERT_NE(nullptr, m_app->m_pMainWnd);
        // No quit message may be pending, or the program would end despite the cancel.
        EXPECT_FALSE(TakeQuit());
    }
    {
        // Only the document still modified asks; then everything closes and the loop ends.
        ScriptedPrompts prompts({ IDNO });
        Command(ID_APP_EXIT);
        Pump();
        // Sample1 was saved in the first attempt, so only Sample2 asks.
        EXPECT_EQ(1u, prompts.requests().size());
        EXPECT_EQ(0, m_app->GetOpenDocumentCount());
        EXPECT_EQ(nullptr, m_app->m_pMainWnd);
        EXPECT_TRUE(TakeQuit()) << "the main window's end ends the message loop";
        // One entry for each document: the cancelled attempt closed none, and this one closed
        // both.
        EXPECT_EQ(2u, sample::TraceOf("doc:close:").size());
    }
}

}  // namespace
}  // namespace uitest

namespace uitest {
namespace {

class SessionEndTest : public SampleWindow
{
};

// Windows ends a session in two steps: it asks with WM_QUERYENDSESSION, where FALSE objects, and
// then reports the outcome with WM_ENDSESSION. The save question belongs to the first step, the
// closing of the documents to the second.
TEST_F(SessionEndTest, EndingTheSessionAsksLikeExitThenClosesTheDocuments)
{
    Doc()->SetModifiedFlag(TRUE);
    {
        ScriptedPrompts prompts({ IDCANCEL });
        EXPECT_EQ(FALSE, m_main->SendMessage(WM_QUERYENDSESSION)) << "a cancelled save keeps the session";
        EXPECT_EQ(1u, prompts.requests().size());
    }
    {
        ScriptedPrompts prompts({ IDNO });
        EXPECT_EQ(TRUE, m_main->SendMessage(WM_QUERYENDSESSION));
        // TRUE in wParam says that the session really is ending.
        m_main->SendMessage(WM_ENDSESSION, TRUE);
        EXPECT_EQ(0, m_app->GetOpenDocumentCount());
    }
}

}  // namespace
}  // namespace uitest
