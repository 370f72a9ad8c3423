// The command-log pane: the window-free store as tables, then the pane in a remote window:
// colours per kind, a scroll range past 16 bits, Copy's bytes and the document's hints.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/global_configuration.h"
#include "debug_view.h"
#include "explorer_frame.h"
#include "log_store.h"
#include "shell_harness.h"
#include "testing/screenshot.h"

using shelltest::ShellTest;

namespace {

// Checks the command-log store on its own and then the pane that shows it in a running
// application. The store tests feed numbered or prefixed lines through AppendLines and read them
// back with GetLine and CopyText, to pin down trimming, stored text and copied bytes. The pane
// tests write their settings, open the log through the fixture, push lines in by document hint or
// direct call, and then look at pixels, scroll positions, the clipboard and command states. Line
// entries only borrow their text, so each test keeps the source strings alive in a named variable
// while the entries are in use.
std::string LineText(const LogStore& store, int index)
{
    const LineEntry& line = store.GetLine(index);
    return line.text != nullptr ? std::string(line.text, static_cast<size_t>(line.length)) : "(null)";
}

// The entries point into the strings of texts and own nothing. Passing a temporary, such as
// Batch(Numbered(0, 3), kind), would leave dangling pointers once the full expression ends, so
// callers store the strings first.
std::vector<LineEntry> Batch(const std::vector<std::string>& texts, int kind)
{
    std::vector<LineEntry> entries;
    for (const std::string& text : texts)
        entries.push_back(LineEntry{ text.c_str(), static_cast<int>(text.size()), kind });
    return entries;
}

std::vector<std::string> Numbered(int first, int count)
{
    std::vector<std::string> texts;
    for (int i = first; i < first + count; ++i)
        texts.push_back("line " + std::to_string(i));
    return texts;
}

}  // namespace

TEST(LogStore, KeepsTheNewestLinesWithinTheLimit)
{
    struct Case
    {
        const char* name;
        int limit;
        int held;      // lines 0.. appended first
        int batch;     // then lines held.. in one batch
        int newLimit;  // then the limit changes to this (0: unchanged)
        int count;
        int first;     // number of the oldest line left
    };
    const Case cases[] = {
        { "full, three more", 500, 500, 3, 0, 500, 3 },
        { "a batch larger than the limit", 5, 2, 8, 0, 5, 5 },
        { "a batch exactly the limit", 5, 4, 5, 0, 5, 4 },
        { "limit lowered below the count", 500, 40, 0, 10, 10, 30 },
        { "limit raised", 10, 10, 0, 20, 10, 0 },
        { "default limit", LogStore::kDefaultMaxLines, 60, 0, 0, 50, 10 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogStore store;
        store.SetMaxLines(c.limit);
        const std::vector<std::string> held = Numbered(0, c.held);
        // One call per line fills the store gradually, while the batch below goes in with a single
        // call, so both ways of reaching the limit are covered.
        for (const std::string& text : held) {
            const LineEntry entry{ text.c_str(), static_cast<int>(text.size()), LINE_INFO };
            store.AppendLines(&entry, 1);
        }
        const std::vector<std::string> texts = Numbered(c.held, c.batch);
        const std::vector<LineEntry> batch = Batch(texts, LINE_INFO);
        // Rows with a batch of 0 pass an empty vector here, whose data() may be null, with a count
        // of 0.
        store.AppendLines(batch.data(), static_cast<int>(batch.size()));
        if (c.newLimit != 0)
            store.SetMaxLines(c.newLimit);
        ASSERT_EQ(store.GetCount(), c.count);
        EXPECT_EQ(LineText(store, 0), "i line " + std::to_string(c.first));
        EXPECT_EQ(LineText(store, c.count - 1), "i line " + std::to_string(c.held + c.batch - 1));
    }
}

TEST(LogStore, PrefixesEmptyLinesAndCopy)
{
    // The stored length includes the two-character prefix: "USER x" has 6 characters and becomes
    // 8. Kinds 7 and LINE_NONE get no prefix, so an empty text of kind 1 leaves nothing to store,
    // while an empty LINE_INFO still keeps "i ".
    struct Case
    {
        int kind;
        const char* text;
        const char* stored;  // null: no text kept
        int length;
    };
    const Case cases[] = {
        { LINE_SENT, "USER x", "> USER x", 8 },   { LINE_RECEIVED, "220 hi", "< 220 hi", 8 },
        { LINE_INFO, "", "i ", 2 },                { LINE_WARNING, "w", "! w", 3 },
        { LINE_ERROR, "e", "X e", 3 },             { 1, "", nullptr, 0 },
        { 7, "plain", "plain", 5 },                { LINE_NONE, "tab\there", "tab\there", 8 },
    };
    LogStore store;
    std::vector<LineEntry> entries;
    for (const Case& c : cases)
        entries.push_back(LineEntry{ c.text, static_cast<int>(std::string(c.text).size()), c.kind });
    store.AppendLines(entries.data(), static_cast<int>(entries.size()));
    ASSERT_EQ(store.GetCount(), static_cast<int>(std::size(cases)));
    for (int i = 0; i < store.GetCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(store.GetLine(i).length, cases[i].length);
        // The null case is compared directly because LineText would turn it into "(null)".
        if (cases[i].stored == nullptr) {
            EXPECT_EQ(store.GetLine(i).text, nullptr);
        } else {
            EXPECT_EQ(LineText(store, i), cases[i].stored);
        }
    }
    // The width counts characters, not columns: "tab\there" is 8 with its tab counted as one,
    // level with "> USER x".
    EXPECT_EQ(store.GetWidestLength(), 8);
    store.AppendLines(entries.data(), 0);  // nothing
    EXPECT_EQ(store.GetCount(), static_cast<int>(std::size(cases)));

    LogStore two;
    const std::vector<std::string> texts = { "USER anonymous", "PASS x" };
    const std::vector<LineEntry> commands = Batch(texts, LINE_SENT);
    two.AppendLines(commands.data(), 2);
    // The explicit length keeps the final NUL, which a plain C string constructor would drop: 16 +
    // 2 for the first line, 8 + 2 for the second, plus 1 makes 29.
    EXPECT_EQ(two.CopyText(), std::string("> USER anonymous\r\n> PASS x\r\n\0", 29));
    two.Clear();
    EXPECT_EQ(two.GetCount(), 0);
    // An empty store still yields the terminator, so the result has length 1 rather than 0.
    EXPECT_EQ(two.CopyText(), std::string(1, '\0'));
}

class LogPaneTest : public ShellTest
{
protected:
    // Returns null when any step fails, because the fatal ASSERT macros cannot be used in a
    // function that returns a value. Callers must assert the result before using it. Settings a
    // test needs are written before this call, since it starts the application.
    DebugView* OpenLog()
    {
        // A window tall enough for the log row: the row above it gets 200 pixels.
        SetString("Global", "Remote ExplorerFrame State", "1,200,150");
        if (!Start())
            return nullptr;
        if (m_app->OpenDocumentFile("/Log") == nullptr)
            return nullptr;
        auto* frame = dynamic_cast<ExplorerTriFrame*>(m_main->MDIGetActive());
        if (frame == nullptr)
            return nullptr;
        ::MoveWindow(frame->m_hWnd, 0, 0, 900, 600, TRUE);
        // Lets the messages caused by the resize run before the view is handed out.
        testenv::pump_idle();
        return dynamic_cast<DebugView*>(frame->GetLogView());
    }
};

// Each kind in its colour; the response colour set to -1 draws in the window-text colour.
TEST_F(LogPaneTest, ColoursPerKind)
{
    SetDword("Global", "Log Command Text Color", RGB(255, 0, 0));
    SetDword("Global", "Log Response Text Color", static_cast<DWORD>(-1));
    SetDword("Global", "Log Status Text Color", RGB(0, 128, 0));
    SetDword("Global", "Log Warning Text Color", RGB(200, 120, 0));
    SetDword("Global", "Log Error Text Color", RGB(0, 0, 255));
    DebugView* log = OpenLog();
    ASSERT_NE(log, nullptr);
    // Forty dense glyphs per line give the pixel search below plenty of ink to hit.
    const std::string wide(40, '#');
    const std::vector<LineEntry> lines = {
        { wide.c_str(), 40, LINE_SENT }, { wide.c_str(), 40, LINE_RECEIVED }, { wide.c_str(), 40, LINE_INFO },
        { wide.c_str(), 40, LINE_WARNING }, { wide.c_str(), 40, LINE_ERROR },
    };
    LogLinesHint hint;
    hint.entries = lines.data();
    hint.count = 5;
    // The null sender means no view is skipped, so the lines reach the log by the document's route
    // rather than through AppendLines on the view.
    log->GetDocument()->UpdateAllViews(nullptr, kLogLinesHint, &hint);
    ASSERT_EQ(log->GetStore().GetCount(), 5);
    // With the origin at the top, line i starts at client y = i * line height, which the pixel
    // search relies on.
    log->ScrollToPosition(CPoint(0, 0));
    log->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    testenv::pump_idle();

    const COLORREF expected[] = { RGB(255, 0, 0), ::GetSysColor(COLOR_WINDOWTEXT), RGB(0, 128, 0), RGB(200, 120, 0),
                                  RGB(0, 0, 255) };
    HDC dc = ::GetDC(log->m_hWnd);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // One exact match within the first 200 pixels of the line's band is enough, and both loops
        // stop there.
        bool found = false;
        const int top = i * log->GetLineHeight();
        for (int y = top; y < top + log->GetLineHeight() && !found; ++y) {
            for (int x = 0; x < 200 && !found; ++x)
                found = ::GetPixel(dc, x, y) == expected[i];
        }
        EXPECT_TRUE(found) << "no pixel of the kind's colour in its line";
    }
    ::ReleaseDC(log->m_hWnd, dc);
    EXPECT_FALSE(testenv::save_screenshot(m_main->m_hWnd, "quillon-log-colours").empty());
}

// 5000 lines make a range past 65,535 pixels: the pane follows the end and scrolls the whole
// range.
TEST_F(LogPaneTest, ScrollsPastSixteenBits)
{
    // The limit has to exceed the 5000 lines appended, or trimming would shorten the range under
    // test.
    SetDword("Global", "Log Buffer Size", 6000);
    DebugView* log = OpenLog();
    ASSERT_NE(log, nullptr);
    const std::vector<std::string> texts = Numbered(0, 5000);
    const std::vector<LineEntry> lines = Batch(texts, LINE_RECEIVED);
    log->AppendLines(lines.data(), 5000);
    testenv::pump_idle();
    const int total = 5000 * log->GetLineHeight();
    // Guards the premise of the test: at 14 pixels a line the total is 70,000, but at 13 it would
    // be 65,000 and prove nothing.
    ASSERT_GT(total, 65535);
    EXPECT_EQ(log->GetTotalSize().cy, total);
    const int bottom = log->GetDeviceScrollPosition().y;
    EXPECT_GT(bottom, 65535) << "the view follows the newest line";
    SCROLLINFO info = { sizeof info, SIF_ALL };
    ::GetScrollInfo(log->m_hWnd, SB_VERT, &info);
    EXPECT_EQ(info.nPos, bottom);
    log->SendMessage(WM_VSCROLL, SB_TOP, 0);
    EXPECT_EQ(log->GetDeviceScrollPosition().y, 0);
    log->SendMessage(WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_EQ(log->GetDeviceScrollPosition().y, bottom);
    EXPECT_FALSE(testenv::save_screenshot(m_main->m_hWnd, "quillon-log-5000").empty());
}

// Copy puts exactly the lines with CR LF and one NUL on the clipboard as text.
TEST_F(LogPaneTest, CopyPutsTheLinesOnTheClipboard)
{
    DebugView* log = OpenLog();
    ASSERT_NE(log, nullptr);
    const std::vector<std::string> texts = { "USER anonymous", "PASS x" };
    const std::vector<LineEntry> lines = Batch(texts, LINE_SENT);
    log->AppendLines(lines.data(), 2);
    ASSERT_TRUE(log->CopyToClipboard());
    ASSERT_TRUE(::OpenClipboard(nullptr));
    HANDLE data = ::GetClipboardData(CF_TEXT);
    ASSERT_NE(data, nullptr);
    const char* text = static_cast<const char*>(::GlobalLock(data));
    const std::string expected("> USER anonymous\r\n> PASS x\r\n\0", 29);
    // GlobalSize may be larger than the size requested, so only a lower bound is checked and the
    // comparison takes exactly the expected 29 bytes. The handle belongs to the clipboard, so it
    // is unlocked but not freed.
    ASSERT_GE(::GlobalSize(data), expected.size());
    EXPECT_EQ(std::string(text, expected.size()), expected);
    ::GlobalUnlock(data);
    ::CloseClipboard();

    // Copy and Clear are enabled only while lines are held.
    struct State : CCmdUI
    {
        // -1 equals neither TRUE nor FALSE, so a state that was never set fails either
        // expectation.
        BOOL enabled = -1;
        void Enable(BOOL on) override { enabled = on; }
    };
    // The order matters: the first pass uses the two lines appended above, and the second clears
    // them before asking again.
    for (bool held : { true, false }) {
        if (!held)
            log->ClearLines();
        for (UINT id : { ID_LOG_COPY, ID_LOG_CLEAR }) {
            State state;
            state.m_nID = id;
            state.DoUpdate(log, TRUE);
            EXPECT_EQ(state.enabled, held ? TRUE : FALSE) << id;
        }
    }
}
