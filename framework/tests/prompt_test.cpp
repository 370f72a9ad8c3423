// The prompt seam (scripted answers for message boxes and other prompts) and the wait cursor.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>

#include "framework.h"

// Replaces message boxes and other prompts with scripted answers, so code that asks the user can
// run unattended, and checks the wait cursor's nesting. A ScriptedPrompts object takes over for as
// long as it lives: each prompt uses up the next answer and is recorded, and the handler before it
// returns when the object goes. With no handler, or one that returns kPromptShowReal, RunPrompt
// calls the real prompt function. The wait cursor follows the same scoped pattern, with a depth
// counter deciding when the old cursor comes back.
TEST(Prompts, MessageBoxesTakeScriptedAnswersAndAreRecorded)
{
    CWinApp app("PromptApp");
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), "owner", 0, 0, 0, 0, 0, nullptr, nullptr));

    ScriptedPrompts script({ IDYES, IDCANCEL, IDRETRY }, IDABORT);
    struct Case
    {
        const char* name;
        std::function<int()> ask;
        int expectedAnswer;
        const char* expectedText;
        const char* expectedCaption;
        UINT expectedType;
        HWND expectedOwner;
    };
    // The order matters: the script hands out IDYES, IDCANCEL and IDRETRY in turn, and the fourth
    // question finds it empty and gets the fallback IDABORT.
    const Case cases[] = {
        { "application message box",
          [] { return AfxMessageBox("Are you sure you want to delete this session?", MB_YESNO | MB_ICONEXCLAMATION); },
          IDYES, "Are you sure you want to delete this session?", "", MB_YESNO | MB_ICONEXCLAMATION, nullptr },
        { "window message box with its caption",
          [&] { return owner.MessageBox("Connect failed!", "Quillon", MB_OKCANCEL); },
          IDCANCEL, "Connect failed!", "Quillon", MB_OKCANCEL, owner.GetSafeHwnd() },
        { "message box from a missing string resource",
          [] { return AfxMessageBox(60001u, MB_RETRYCANCEL); }, IDRETRY, "", "", MB_RETRYCANCEL, nullptr },
        { "script used up: the fallback answer", [] { return AfxMessageBox("One more?"); }, IDABORT,
          "One more?", "", MB_OK, nullptr },
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.ask(), c.expectedAnswer);
        // Exactly one request per question; as an assertion it also keeps the index below within
        // bounds.
        ASSERT_EQ(script.requests().size(), i + 1);
        const PromptRequest& request = script.requests()[i];
        EXPECT_EQ(request.kind, PromptKind::MessageBox);
        EXPECT_STREQ(request.text, c.expectedText);
        EXPECT_STREQ(request.caption, c.expectedCaption);
        EXPECT_EQ(request.type, c.expectedType);
        // Null in the table means that the owner is not checked, not that it must be null.
        if (c.expectedOwner != nullptr) {
            EXPECT_EQ(request.owner, c.expectedOwner);
        }
    }
    // The box had no text to show, but the resource id it was asked for is still recorded.
    EXPECT_EQ(script.requests()[2].id, 60001u);
    EXPECT_EQ(script.unused(), 0u);
}

TEST(Prompts, HandlersNestAndCanLetTheRealPromptThrough)
{
    int realShown = 0;
    // Counts its calls, so the test can tell a real IDOK from a scripted answer.
    auto real = [&] {
        ++realShown;
        return IDOK;
    };
    PromptRequest request;
    request.kind = PromptKind::Dialog;
    request.text = "Login";
    request.id = 190;

    EXPECT_EQ(RunPrompt(request, real), IDOK);  // no handler: the real prompt
    EXPECT_EQ(realShown, 1);
    {
        ScriptedPrompts outer({ IDNO });
        {
            ScriptedPrompts inner({ IDYES });
            EXPECT_EQ(RunPrompt(request, real), IDYES);
            // The inner script answered alone; the outer one neither saw the prompt nor lost its
            // answer.
            EXPECT_EQ(outer.requests().size(), 0u);
        }
        EXPECT_EQ(RunPrompt(request, real), IDNO);  // the outer script is back
        ASSERT_EQ(outer.requests().size(), 1u);
        EXPECT_EQ(outer.requests()[0].id, 190u);
        EXPECT_EQ(realShown, 1);
    }
    {
        // A handler that wants to see the real prompt for this one.
        PromptHandler previous = SetPromptHandler([](const PromptRequest&) { return kPromptShowReal; });
        EXPECT_EQ(RunPrompt(request, real), IDOK);
        EXPECT_EQ(realShown, 2);
        // A handler set by hand has no scope to end it, so the previous one is put back
        // explicitly, which here means none.
        SetPromptHandler(previous);
    }
    EXPECT_EQ(RunPrompt(request, real), IDOK);
    EXPECT_EQ(realShown, 3);
}

TEST(WaitCursor, NestsAndRestoresTheCursorBefore)
{
    HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
    HCURSOR wait = LoadCursor(nullptr, IDC_WAIT);
    // Sets a known starting cursor, since the last check compares against it.
    SetCursor(arrow);
    ASSERT_EQ(fw::WaitCursorDepth(), 0);
    {
        CWaitCursor outer;
        EXPECT_EQ(GetCursor(), wait);
        {
            CWaitCursor inner;
            EXPECT_EQ(fw::WaitCursorDepth(), 2);
            SetCursor(arrow);  // something else changed it (a message box)
            // Shows the wait cursor again without counting as another level: the depth is 1 once
            // inner has gone.
            inner.Restore();
            EXPECT_EQ(GetCursor(), wait);
        }
        EXPECT_EQ(fw::WaitCursorDepth(), 1);
        EXPECT_EQ(GetCursor(), wait);  // still busy
    }
    EXPECT_EQ(fw::WaitCursorDepth(), 0);
    EXPECT_EQ(GetCursor(), arrow);

    // The same through a command target; an end without a begin changes nothing.
    CCmdTarget target;
    target.BeginWaitCursor();
    EXPECT_EQ(GetCursor(), wait);
    target.EndWaitCursor();
    // One end too many must not take the depth below 0, or the next begin would be out of step.
    target.EndWaitCursor();
    EXPECT_EQ(fw::WaitCursorDepth(), 0);
    EXPECT_EQ(GetCursor(), arrow);
}
