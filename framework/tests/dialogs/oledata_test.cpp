// OLE data transfer: registered formats through the clipboard (in one process
// and between two), drop-target callbacks and their effects, a real drag.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "droptarget.h"
#include "testing/fixtures.h"
#include "testing/message_pump.h"
#include "ole_init.h"
#include "oledata.h"
#include "wnd.h"

namespace {

// Registered formats are matched by name. The peer gets this same string on its command line, so
// both processes arrive at the same format number.
const char kFormatName[] = "FilePropertyList";

// A fatal failure in SetUp makes gtest skip the test body, so no test goes on without OLE. SetUp
// runs again for each test, so AfxOleInit must succeed on repeated calls in one process.
class OleTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(AfxOleInit()); }
};

// Copies exactly the string's bytes, embedded NULs included, and adds no terminator: "items" gives
// a request for 5 bytes, std::string("text", 5) one that carries its NUL. The block comes back
// unlocked, and the tests hand it to CacheGlobalData without freeing it themselves.
HGLOBAL MakeBlock(const std::string& bytes)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE | GMEM_ZEROINIT, bytes.size());
    void* p = GlobalLock(block);
    std::memcpy(p, bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

// Takes the length from GlobalSize rather than from a terminator, so bytes behind a NUL are
// compared too. A null handle becomes a readable marker that fails the comparison instead of being
// locked. The block still belongs to the caller.
std::string ReadBlock(HGLOBAL block)
{
    if (block == nullptr)
        return "<none>";
    const SIZE_T size = GlobalSize(block);
    const char* p = static_cast<const char*>(GlobalLock(block));
    // The bytes must be copied before GlobalUnlock, because the pointer is not valid for use after
    // it.
    std::string bytes(p, p + size);
    GlobalUnlock(block);
    return bytes;
}

// Shared by the whole test program, so a test that counts has to set it back to zero first.
int g_sourcesDestroyed = 0;

// Makes the end of a source visible: the tests hold no reference they could check, so the
// destructor does the counting. It overrides a virtual one, so deletion through a base pointer
// counts as well.
class CountedSource : public COleDataSource
{
public:
    ~CountedSource() override { ++g_sourcesDestroyed; }
};

// Runs a program of the build and pumps this thread's messages meanwhile (the
// clipboard asks the owner of delayed data to render it); its exit code, -1 on time-out.
long RunPumping(const std::string& commandLine)
{
    STARTUPINFOA startup = { sizeof startup };
    PROCESS_INFORMATION process = {};
    // CreateProcessA takes the command line as a non-const buffer, so it gets a writable copy.
    std::string line = commandLine;
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return -1;
    // The thread handle is not used; the process handle stays open for the wait and the exit code.
    CloseHandle(process.hThread);
    long code = -1;
    DWORD exitCode = 0;
    // The exit code is read only after the process handle is signaled; before that,
    // GetExitCodeProcess would report STILL_ACTIVE. On failure the child is ended so that it
    // cannot linger and disturb later clipboard tests. The caller then sees -1, not the 99 given
    // to the child.
    if (testenv::pump_until_signaled(process.hProcess, 30000) && GetExitCodeProcess(process.hProcess, &exitCode))
        code = static_cast<long>(exitCode);
    else
        TerminateProcess(process.hProcess, 99);
    CloseHandle(process.hProcess);
    return code;
}

std::string PeerCommand(const std::string& arguments)
{
    // CreateProcessA gets no separate program name and takes it from the first token, so the
    // quotes keep a directory with spaces in one piece.
    return "\"" + testenv::bin_dir() + "\\framework_clipboard_peer.exe\" " + arguments;
}

}  // namespace

TEST_F(OleTest, RegisteredFormatRoundTripsThroughTheClipboard)
{
    const CLIPFORMAT format = AfxRegisterClipboardFormat(kFormatName);
    // Zero is the failure value of registration; the peer program gives up on the same value.
    ASSERT_NE(0, format);
    EXPECT_EQ(format, AfxRegisterClipboardFormat(kFormatName)) << "one number per name";
    EXPECT_EQ(0, AfxRegisterClipboardFormat(""));

    const std::string payload("\x14\0\0\0header and items", 22);
    g_sourcesDestroyed = 0;
    // Allocated with new and not deleted here, because its life ends when the clipboard lets it
    // go. The counts below watch for that.
    auto* source = new CountedSource;
    source->CacheGlobalData(format, MakeBlock(payload));
    ASSERT_TRUE(source->SetClipboard());
    EXPECT_EQ(source, COleDataSource::GetClipboardOwner());

    COleDataObject data;
    ASSERT_TRUE(data.AttachClipboard());
    EXPECT_TRUE(data.IsDataAvailable(format));
    // The source cached one format, and nothing may turn a private format into text.
    EXPECT_FALSE(data.IsDataAvailable(CF_TEXT));
    // Each reader gets its own copy: freeing one leaves the next intact.
    HGLOBAL first = data.GetGlobalData(format);
    EXPECT_EQ(payload, ReadBlock(first));
    GlobalFree(first);
    HGLOBAL second = data.GetGlobalData(format);
    EXPECT_EQ(payload, ReadBlock(second));
    GlobalFree(second);
    // A format that is not offered gives a null handle, not an empty block.
    EXPECT_EQ(nullptr, data.GetGlobalData(CF_TEXT));
    data.BeginEnumFormats();
    FORMATETC offered = {};
    bool listed = false;
    // The enumeration may list several formats, so a match is remembered while the loop runs on to
    // the end.
    while (data.GetNextFormat(&offered))
        listed = listed || offered.cfFormat == format;
    EXPECT_TRUE(listed) << "the format is enumerated";
    // The reader lets go before the clipboard changes hands, so that it cannot keep the first
    // source alive and upset the count below.
    data.Release();

    // Replacing the clipboard's data frees the source it owned.
    auto* next = new CountedSource;
    next->CacheGlobalData(CF_TEXT, MakeBlock(std::string("text", 5)));
    ASSERT_TRUE(next->SetClipboard());
    EXPECT_EQ(1, g_sourcesDestroyed);
    // A null object empties the clipboard and drops its hold on the second source, which takes the
    // count from 1 to 2.
    OleSetClipboard(nullptr);
    EXPECT_EQ(2, g_sourcesDestroyed);
    EXPECT_EQ(nullptr, COleDataSource::GetClipboardOwner());
}

// A peer process puts data on the clipboard and ends; the data stays (flushed when
// its OLE ended). Then this process puts data there and the peer reads it.
TEST_F(OleTest, RegisteredFormatRoundTripsBetweenProcesses)
{
    const CLIPFORMAT format = AfxRegisterClipboardFormat(kFormatName);
    ASSERT_EQ(0, RunPumping(PeerCommand(std::string("put ") + kFormatName + " from-the-peer")));
    COleDataObject data;
    ASSERT_TRUE(data.AttachClipboard());
    ASSERT_TRUE(data.IsDataAvailable(format));
    HGLOBAL block = data.GetGlobalData(format);
    // Comparing as a C string stops at the NUL that the peer stored with the text, so a block
    // larger than those 14 bytes does not matter.
    EXPECT_STREQ("from-the-peer", ReadBlock(block).c_str());
    GlobalFree(block);
    data.Release();

    auto* source = new COleDataSource;
    source->CacheGlobalData(format, MakeBlock(std::string("from-the-test", 14)));
    ASSERT_TRUE(source->SetClipboard());
    const std::string output = testenv::artifact_path("clipboard-peer.out");
    // A file left by an earlier run could otherwise pass for the peer's answer.
    DeleteFileA(output.c_str());
    // The output path is quoted because the peer insists on exactly three arguments, and a space
    // in the path would split it.
    ASSERT_EQ(0, RunPumping(PeerCommand(std::string("get ") + kFormatName + " \"" + output + "\"")));
    std::ifstream in(output, std::ios::binary);
    // The extra parentheses around the first iterator keep the line from being parsed as a
    // function declaration.
    const std::string received((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The peer writes as many bytes as GlobalSize reports, which may be more than were asked for,
    // so just the 13 characters and their NUL are compared.
    EXPECT_EQ(std::string("from-the-test", 14), received.substr(0, 14));
    OleSetClipboard(nullptr);
}

// --- Drop targets -------------------------------------------------------------------------------

namespace {

// A window with a drop target that takes only data in the format, with the usual
// key rules: Ctrl copies, Shift moves, both link, nothing moves.
class DropWindow : public CWnd
{
public:
    DropWindow(DWORD style = 0)
    {
        // The constructor cannot return a failure, so a failed creation shows as a null m_hWnd.
        // Casting COLOR_WINDOW + 1 to a brush is the Win32 way to name a system colour for a
        // window class.
        CreateEx(0, AfxRegisterWndClass(0, nullptr, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1)), "Drop here",
                 WS_POPUP | WS_VISIBLE | WS_BORDER | style, 100, 100, 300, 200, nullptr, nullptr);
    }
};

// The target writes here through a reference and the test reads it afterwards, so it has to
// outlive the target; the tests declare it first.
struct Calls
{
    std::vector<std::string> events;
    POINT lastPoint = {};
    DWORD lastKeys = 0;
    std::string dropped;
};

// Enter and over both answer through Rule and so cannot disagree. Rule says what the keys ask for
// and never sees which effects the source allows; holding the answer against those is left to
// COleDropTarget.
class RuleTarget : public COleDropTarget
{
public:
    RuleTarget(CLIPFORMAT format, Calls& calls) : m_format(format), m_calls(calls) {}

    DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* data, DWORD keys, CPoint point) override
    {
        m_calls.events.push_back("enter");
        return Rule(pWnd, data, keys, point);
    }
    DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* data, DWORD keys, CPoint point) override
    {
        m_calls.events.push_back("over");
        return Rule(pWnd, data, keys, point);
    }
    void OnDragLeave(CWnd*) override { m_calls.events.push_back("leave"); }
    BOOL OnDrop(CWnd*, COleDataObject* data, DROPEFFECT effect, CPoint) override
    {
        // The effect goes into the log as its number: copy is 1 and move is 2, so a copying drop
        // reads "drop 1".
        m_calls.events.push_back("drop " + std::to_string(effect));
        HGLOBAL block = data->GetGlobalData(m_format);
        m_calls.dropped = ReadBlock(block);
        // The block from GetGlobalData is the reader's own copy, so it is freed here.
        GlobalFree(block);
        return TRUE;
    }

private:
    DROPEFFECT Rule(CWnd*, COleDataObject* data, DWORD keys, CPoint point)
    {
        // Recorded before the format is looked at, so the point and keys can be checked even when
        // the data is refused.
        m_calls.lastPoint = point;
        m_calls.lastKeys = keys;
        if (!data->IsDataAvailable(m_format))
            return DROPEFFECT_NONE;
        const bool ctrl = (keys & MK_CONTROL) != 0;
        const bool shift = (keys & MK_SHIFT) != 0;
        // Both keys are tested together first; otherwise Ctrl+Shift would end as a plain copy.
        // Shift alone needs no branch, since it gives the same move as no key.
        if (ctrl && shift)
            return DROPEFFECT_LINK;
        return ctrl ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
    }

    CLIPFORMAT m_format;
    Calls& m_calls;
};

// IDropTarget takes screen coordinates while the handlers receive client ones. A point made from
// (40, 50) must therefore reach the handler as (40, 50) again, wherever the window stands.
POINTL ScreenPoint(HWND hWnd, int x, int y)
{
    POINT point = { x, y };
    ClientToScreen(hWnd, &point);
    return POINTL{ point.x, point.y };
}

}  // namespace

TEST_F(OleTest, DropTargetEffectsFollowTheKeysAndTheAllowedEffects)
{
    const CLIPFORMAT format = AfxRegisterClipboardFormat(kFormatName);
    COleDataSource source;
    source.CacheGlobalData(format, MakeBlock("items"));
    COleDataSource textOnly;
    textOnly.CacheGlobalData(CF_TEXT, MakeBlock("text"));

    DropWindow window;
    ASSERT_NE(nullptr, window.m_hWnd);
    Calls calls;
    RuleTarget target(format, calls);
    ASSERT_TRUE(target.Register(&window));
    EXPECT_FALSE(target.Register(&window)) << "registered twice";
    // Calls go through the interface as OLE would make them, so no mouse or drag loop is needed.
    IDropTarget* ole = &target;

    const DWORD all = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    struct Case
    {
        const char* name;
        IDataObject* data;
        DWORD keys;
        DWORD allowed;
        DWORD expected;
    };
    // An answer outside the allowed effects becomes none and is not replaced by another. In "move
    // not allowed" the rule says move, the source permits copy, and the result is DROPEFFECT_NONE.
    const Case cases[] = {
        { "no keys move", &source, MK_LBUTTON, all, DROPEFFECT_MOVE },
        { "ctrl copies", &source, MK_LBUTTON | MK_CONTROL, all, DROPEFFECT_COPY },
        { "shift moves", &source, MK_LBUTTON | MK_SHIFT, all, DROPEFFECT_MOVE },
        { "ctrl+shift links", &source, MK_LBUTTON | MK_CONTROL | MK_SHIFT, all, DROPEFFECT_LINK },
        { "right button, no keys", &source, MK_RBUTTON, all, DROPEFFECT_MOVE },
        { "move not allowed", &source, MK_LBUTTON, DROPEFFECT_COPY, DROPEFFECT_NONE },
        { "copy allowed", &source, MK_LBUTTON | MK_CONTROL, DROPEFFECT_COPY, DROPEFFECT_COPY },
        { "link not allowed", &source, MK_LBUTTON | MK_CONTROL | MK_SHIFT, DROPEFFECT_COPY | DROPEFFECT_MOVE,
          DROPEFFECT_NONE },
        { "wrong format", &textOnly, MK_LBUTTON, all, DROPEFFECT_NONE },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The target keeps its reference to this same object, so assigning a fresh value clears
        // the log between cases.
        calls = Calls();
        // The effect is both input and output: allowed effects go in, the chosen one comes out. It
        // has to be loaded again before the next call.
        DWORD effect = c.allowed;
        ASSERT_EQ(S_OK, ole->DragEnter(c.data, c.keys, ScreenPoint(window.m_hWnd, 40, 50), &effect));
        EXPECT_EQ(c.expected, effect) << "enter";
        EXPECT_EQ(c.keys, calls.lastKeys);
        EXPECT_EQ(40, calls.lastPoint.x) << "client coordinates";
        EXPECT_EQ(50, calls.lastPoint.y);
        effect = c.allowed;
        // DragOver is given no data object, so the target must remember the one from DragEnter;
        // "wrong format" is still refused here because of that.
        ASSERT_EQ(S_OK, ole->DragOver(c.keys, ScreenPoint(window.m_hWnd, 60, 70), &effect));
        EXPECT_EQ(c.expected, effect) << "over";
        EXPECT_EQ(60, calls.lastPoint.x);
        ASSERT_EQ(S_OK, ole->DragLeave());
        const std::vector<std::string> expected = { "enter", "over", "leave" };
        EXPECT_EQ(expected, calls.events);
    }
}

TEST_F(OleTest, DropUsesTheKeysOfTheMomentAndDeliversTheData)
{
    const CLIPFORMAT format = AfxRegisterClipboardFormat(kFormatName);
    COleDataSource source;
    source.CacheGlobalData(format, MakeBlock(std::string("dropped items", 14)));
    DropWindow window;
    Calls calls;
    RuleTarget target(format, calls);
    ASSERT_TRUE(target.Register(&window));
    IDropTarget* ole = &target;

    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    ole->DragEnter(&source, MK_LBUTTON, ScreenPoint(window.m_hWnd, 10, 10), &effect);
    EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_MOVE), effect);
    // Ctrl pressed as the button is released: the drop copies.
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    // The left button is already missing from the keys, as at a real release.
    ASSERT_EQ(S_OK, ole->Drop(&source, MK_CONTROL, ScreenPoint(window.m_hWnd, 12, 12), &effect));
    EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_COPY), effect);
    // The test never calls DragOver. Drop itself asks OnDragOver once more with the keys of the
    // release, which turns the earlier move into a copy, effect 1.
    const std::vector<std::string> expected = { "enter", "over", "drop 1" };
    EXPECT_EQ(expected, calls.events);
    EXPECT_EQ(std::string("dropped items", 14), calls.dropped);
}

TEST_F(OleTest, EdgeOfAScrollingWindowScrollsInsteadOfAskingTheHandler)
{
    const CLIPFORMAT format = AfxRegisterClipboardFormat(kFormatName);
    COleDataSource source;
    source.CacheGlobalData(format, MakeBlock("items"));
    DropWindow window(WS_VSCROLL);
    // Position 50 in a range of 0 to 100 with a page of 10 leaves room to scroll both ways; at an
    // end there might be nothing to scroll.
    SCROLLINFO info = { sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 10, 50, 0 };
    SetScrollInfo(window.m_hWnd, SB_VERT, &info, FALSE);
    Calls calls;
    RuleTarget target(format, calls);
    // With no delay and no interval, a single DragOver near the edge is enough to scroll, and the
    // test need not wait.
    target.m_nScrollDelay = 0;
    target.m_nScrollInterval = 0;
    ASSERT_TRUE(target.Register(&window));
    IDropTarget* ole = &target;

    RECT client;
    GetClientRect(window.m_hWnd, &client);
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    ole->DragEnter(&source, MK_LBUTTON, ScreenPoint(window.m_hWnd, 50, 50), &effect);
    EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_MOVE), effect) << "middle: the handler decides";
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    // Three pixels above the bottom edge with Ctrl down: the copy in the result comes from the
    // target's own key rule, since OnDragOver is not called.
    ole->DragOver(MK_LBUTTON | MK_CONTROL, ScreenPoint(window.m_hWnd, 50, client.bottom - 3), &effect);
    EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_SCROLL | DROPEFFECT_COPY), effect) << "bottom edge";
    const std::vector<std::string> expected = { "enter" };
    EXPECT_EQ(expected, calls.events) << "the handler is not asked while scrolling";
    ole->DragLeave();
}

// A window that handles its drops itself gets them through the default target.
TEST_F(OleTest, DefaultTargetPassesCallsToTheWindow)
{
    // Deriving from CDropTargetWindow as well is what lets a plain COleDropTarget find handlers in
    // the window. DropWindow alone lacks that base and is refused further down.
    struct SelfDropWindow : DropWindow, CDropTargetWindow
    {
        std::vector<std::string> events;
        DROPEFFECT OnDragEnter(COleDataObject*, DWORD, CPoint) override
        {
            events.push_back("enter");
            return DROPEFFECT_COPY;
        }
        void OnDragLeave() override { events.push_back("leave"); }
    } window;
    COleDataSource source;
    source.CacheGlobalData(CF_TEXT, MakeBlock("x"));
    COleDropTarget target;
    ASSERT_TRUE(target.Register(&window));
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    static_cast<IDropTarget*>(&target)->DragEnter(&source, 0, ScreenPoint(window.m_hWnd, 5, 5), &effect);
    static_cast<IDropTarget*>(&target)->DragLeave();
    EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_COPY), effect);
    const std::vector<std::string> expected = { "enter", "leave" };
    EXPECT_EQ(expected, window.events);

    // A plain window refuses.
    DropWindow plain;
    COleDropTarget plainTarget;
    ASSERT_TRUE(plainTarget.Register(&plain));
    // Copy is allowed on entry, so the none that comes back is the target's answer and not a
    // leftover.
    effect = DROPEFFECT_COPY;
    static_cast<IDropTarget*>(&plainTarget)->DragEnter(&source, 0, ScreenPoint(plain.m_hWnd, 5, 5), &effect);
    EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_NONE), effect);
}

// A whole drag through the system's drag loop: the drag source moves the cursor
// over the registered window and drops there.
TEST_F(OleTest, RealDragDropsOnTheRegisteredWindow)
{
    const CLIPFORMAT format = AfxRegisterClipboardFormat(kFormatName);
    DropWindow window;
    Calls calls;
    RuleTarget target(format, calls);
    ASSERT_TRUE(target.Register(&window));
    UpdateWindow(window.m_hWnd);

    // Stands in for the user's hand. Each query puts the cursor at client point (150, 100), near
    // the middle of the 300 by 200 window, and the button and Escape states are ignored, so no
    // button has to be held.
    class ScriptedSource : public COleDropSource
    {
    public:
        explicit ScriptedSource(HWND target) : m_target(target) {}
        STDMETHOD(QueryContinueDrag)(BOOL, DWORD) override
        {
            POINT point = { 150, 100 };
            ClientToScreen(m_target, &point);
            SetCursorPos(point.x, point.y);
            // Calls 1 to 5 continue the drag and the sixth drops, which gives the loop time to
            // notice the window and enter it first.
            return ++m_calls < 6 ? S_OK : DRAGDROP_S_DROP;
        }
        int m_calls = 0;

    private:
        HWND m_target;
    } dropSource(window.m_hWnd);

    COleDataSource source;
    source.CacheGlobalData(format, MakeBlock(std::string("dragged", 8)));
    const DROPEFFECT effect = source.DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE, nullptr, &dropSource);
    // With neither Ctrl nor Shift down the rule answers move, effect 2. The same value comes back
    // to the source and appears in "drop 2".
    EXPECT_EQ(static_cast<DROPEFFECT>(DROPEFFECT_MOVE), effect);
    // front and back need a non-empty vector. How many "over" events lie between depends on the
    // system's loop, so just the two ends are checked.
    ASSERT_FALSE(calls.events.empty());
    EXPECT_EQ("enter", calls.events.front());
    EXPECT_EQ("drop 2", calls.events.back());
    EXPECT_EQ(std::string("dragged", 8), calls.dropped);
}
