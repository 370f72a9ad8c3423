// Command routing through message-map tables: own table first, then the base
// class's; id ranges, notification codes, declining handlers, update-UI entries.
#include <gtest/gtest.h>

#include <string>

#include <windows.h>
#include <commctrl.h>

#include "framework.h"

namespace {

// Sends commands, notifications and update requests through a two-level pair of message maps and
// checks who answered. The handlers of BaseTarget and DerivedTarget append a word to one inherited
// log string, so the log shows which handlers ran and in what order. The table-driven tests build
// a fresh DerivedTarget per row, call OnCmdMsg, and compare its return value with the expected
// one. Notifications are judged by the result value they write instead of by the log, and the last
// test uses OnCmdMsg purely as a look-up.
constexpr UINT kNotifyClick = static_cast<UINT>(NM_CLICK);
constexpr UINT kNotifyDoubleClick = static_cast<UINT>(NM_DBLCLK);

// What an update-UI entry hands its handler; the user-interface layer has the
// real one, this is enough to show the routing.
struct UpdateProbe
{
    UINT id;
    // The macro below clears this before the handler runs, so an update entry counts as handled
    // unless its handler sets it to TRUE.
    BOOL continueRouting;
};

// An update-UI entry as the user-interface layer would define it on top of ON_MAP_ENTRY.
#define ON_TEST_UPDATE(id, memberFxn) \
    ON_MAP_ENTRY(WM_COMMAND, 0, (id), (id), ::MsgKind::UpdateUI, [](CCmdTarget* t, ::MsgCall& c) { \
        auto* probe = static_cast<UpdateProbe*>(c.extra); \
        probe->continueRouting = FALSE; \
        FW_THIS(t)->memberFxn(probe); \
        c.handled = !probe->continueRouting; })

class BaseTarget : public CCmdTarget
{
public:
    // Each word ends in a space, so two handlers in a row give text such as "decline101 base101 ",
    // which the tests compare exactly.
    std::string log;

protected:
    void OnBase100() { log += "base100 "; }
    void OnBase101() { log += "base101 "; }
    void OnRange(UINT id) { log += "range" + std::to_string(id) + " "; }
    // Writes 5 through result; a test that starts from -1 can therefore tell an answered
    // notification from one that found no entry.
    void OnClick(NMHDR* header, LRESULT* result)
    {
        log += "click" + std::to_string(header->idFrom) + " ";
        *result = 5;
    }
    void OnUpdate101(UpdateProbe*) { log += "update101 "; }

    DECLARE_MESSAGE_MAP()
};

// Id 101 has both a command entry and an update entry; the entry kind keeps them apart, so an
// update request for 101 reaches OnUpdate101 and not OnBase101.
BEGIN_MESSAGE_MAP(BaseTarget, CCmdTarget)
    ON_COMMAND(100, OnBase100)
    ON_COMMAND(101, OnBase101)
    ON_COMMAND_RANGE(200, 209, OnRange)
    ON_NOTIFY(NM_CLICK, 300, OnClick)
    ON_TEST_UPDATE(101, OnUpdate101)
END_MESSAGE_MAP()

class DerivedTarget : public BaseTarget
{
public:
    // Lets a test choose what OnEx102 returns. With FALSE the handler has still run and logged,
    // yet OnCmdMsg reports the command as unhandled because no base entry exists for 102.
    BOOL ex102Answer = TRUE;

protected:
    void OnDerived100() { log += "derived100 "; }
    BOOL OnDecline101(UINT) { log += "decline101 "; return FALSE; }
    BOOL OnEx102(UINT) { log += "ex102 "; return ex102Answer; }
    void OnEditChange() { log += "editchange "; }
    void OnUpdate100(UpdateProbe*) { log += "update100 "; }
    // Setting the flag makes the macro store FALSE in c.handled, so the search goes on to the base
    // table and OnUpdate101 runs as well.
    void OnUpdatePassOn(UpdateProbe* probe)
    {
        log += "passon101 ";
        probe->continueRouting = TRUE;
    }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(DerivedTarget, BaseTarget)
    ON_COMMAND(100, OnDerived100)
    ON_COMMAND_EX(101, OnDecline101)
    ON_COMMAND_EX(102, OnEx102)
    ON_CONTROL(EN_CHANGE, 400, OnEditChange)
    ON_TEST_UPDATE(100, OnUpdate100)
    ON_TEST_UPDATE(101, OnUpdatePassOn)
END_MESSAGE_MAP()

BOOL RouteNotify(CCmdTarget& target, UINT id, UINT code, LRESULT* result)
{
    // The header and info live on the stack, which is enough because the handler runs before
    // OnCmdMsg returns.
    NMHDR header = { nullptr, id, code };
    NotifyInfo info = { &header, result };
    // The message and the notification code travel packed in the one code argument, which is how a
    // WM_NOTIFY entry is told from a plain command with the same id.
    return target.OnCmdMsg(id, CCmdTarget::MakeNotifyCode(WM_NOTIFY, code), &info, nullptr);
}

}  // namespace

TEST(CommandRouting, TableOfCommands)
{
    struct Case
    {
        const char* name;
        UINT id;
        int code;
        BOOL ex102Answer;
        BOOL expectedHandled;
        const char* expectedLog;
    };
    const Case cases[] = {
        { "derived entry hides the base entry", 100, CN_COMMAND, TRUE, TRUE, "derived100 " },
        { "declining _EX handler passes on to the base", 101, CN_COMMAND, TRUE, TRUE, "decline101 base101 " },
        { "_EX handler that takes the command", 102, CN_COMMAND, TRUE, TRUE, "ex102 " },
        { "_EX handler declining with nothing behind", 102, CN_COMMAND, FALSE, FALSE, "ex102 " },
        { "range, first id", 200, CN_COMMAND, TRUE, TRUE, "range200 " },
        { "range, last id", 209, CN_COMMAND, TRUE, TRUE, "range209 " },
        { "just past the range", 210, CN_COMMAND, TRUE, FALSE, "" },
        { "unknown id", 999, CN_COMMAND, TRUE, FALSE, "" },
        { "control notification with its code", 400, EN_CHANGE, TRUE, TRUE, "editchange " },
        { "control id with another code", 400, EN_KILLFOCUS, TRUE, FALSE, "" },
        { "plain command for a control-code entry", 400, CN_COMMAND, TRUE, FALSE, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new target per row keeps the log from carrying words over from the row before.
        DerivedTarget target;
        target.ex102Answer = c.ex102Answer;
        EXPECT_EQ(target.OnCmdMsg(c.id, c.code, nullptr, nullptr), c.expectedHandled);
        EXPECT_EQ(target.log, c.expectedLog);
    }
}

TEST(CommandRouting, UpdateEntriesAreSeparateFromCommandEntries)
{
    struct Case
    {
        const char* name;
        UINT id;
        BOOL expectedHandled;
        const char* expectedLog;
    };
    const Case cases[] = {
        { "own update handler", 100, TRUE, "update100 " },
        { "update handler asking to go on reaches the base's", 101, TRUE, "passon101 update101 " },
        { "a command handler alone does not answer an update", 200, FALSE, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DerivedTarget target;
        UpdateProbe probe = { c.id, FALSE };
        // The probe goes in as the extra argument, which the update entry casts back to
        // UpdateProbe; another type here would be misread.
        EXPECT_EQ(target.OnCmdMsg(c.id, CN_UPDATE_COMMAND_UI, &probe, nullptr), c.expectedHandled);
        EXPECT_EQ(target.log, c.expectedLog);
    }
}

TEST(CommandRouting, NotificationsMatchCodeAndId)
{
    struct Case
    {
        const char* name;
        UINT id;
        UINT code;
        BOOL expectedHandled;
        LRESULT expectedResult;
    };
    const Case cases[] = {
        { "matching code and id (from the base table)", 300, kNotifyClick, TRUE, 5 },
        { "other code", 300, kNotifyDoubleClick, FALSE, -1 },
        { "other id", 301, kNotifyClick, FALSE, -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DerivedTarget target;
        LRESULT result = -1;
        EXPECT_EQ(RouteNotify(target, c.id, c.code, &result), c.expectedHandled);
        EXPECT_EQ(result, c.expectedResult);
    }
}

TEST(CommandRouting, HandlerQueryCallsNothing)
{
    DerivedTarget target;
    CmdHandlerInfo info = {};
    // Id 205 lies inside 200 to 209, so the entry found is the range entry and its idFirst is 200,
    // not 205. Passing info makes the call report the target and entry without running OnRange,
    // hence the empty log.
    ASSERT_TRUE(target.OnCmdMsg(205, CN_COMMAND, nullptr, &info));
    EXPECT_EQ(info.pTarget, &target);
    ASSERT_NE(info.pEntry, nullptr);
    EXPECT_EQ(info.pEntry->idFirst, 200u);
    EXPECT_EQ(target.log, "");
    EXPECT_FALSE(target.OnCmdMsg(777, CN_COMMAND, nullptr, &info));
}
