// Message maps: the per-class tables that route window messages, commands
// and notifications to member functions.
//
// A class derived from CCmdTarget declares its table with DECLARE_MESSAGE_MAP
// inside its body and fills it in one .cpp file:
//
//     BEGIN_MESSAGE_MAP(TransferSink, CWnd)
//         ON_WM_TIMER()
//         ON_MESSAGE(WM_USER + 1, OnNextItem)
//     END_MESSAGE_MAP()
//
// Each entry holds the message, the notification code, the control or
// command id range, the kind of entry and a thunk: a small function made by
// the ON_ macro that unpacks wParam/lParam (or the routed command's fields)
// once and calls the handler with typed arguments. Handlers are named
// unqualified, as members of the class whose map it is (ON_COMMAND(ID_X, OnX)).
//
// Look-up walks the class's own table first and then the table of each base
// class in turn (the base is named in BEGIN_MESSAGE_MAP); the first entry
// that matches and does not decline wins.
//
// Two kinds of search use the tables:
// - window messages (CWnd::OnWndMsg): entries of kind Window or Registered;
// - routed commands (CCmdTarget::OnCmdMsg): entries of kind Command (WM_COMMAND
//   ids, WM_NOTIFY codes, and their reflected forms) and UpdateUI (command-UI
//   updates). Routing across objects (view, document, frame, application) is
//   done by overriding OnCmdMsg; the tables stay the same.
//
// Adding a new kind of handler needs only a new macro producing an entry with
// a thunk (ON_MAP_ENTRY); see the ON_ macros here and in wnd.h for the pattern.
#pragma once

#include <windows.h>

class CCmdTarget;

// The arguments of one call through a map entry. For window messages the
// message fields are set; for routed commands id, code and extra (a CCmdUI*
// for command-UI updates, a NotifyInfo* for notifications, else null).
struct MsgCall
{
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    UINT id;
    int code;
    void* extra;
    LRESULT result;
    // A handler may decline the message (an _EX handler returning FALSE, an
    // update handler asking to continue routing); the search then goes on.
    BOOL handled;
};

// Calls one handler: target is the object whose map holds the entry.
using MsgThunk = void (*)(CCmdTarget* target, MsgCall& call);

enum class MsgKind : unsigned char
{
    End,         // terminates a table
    Window,      // a window message, matched by message number
    Registered,  // a registered window message (number known at run time)
    Command,     // a routed command or notification: message, code and id range
    UpdateUI,    // a routed command-UI update for an id range
};

struct MsgMapEntry
{
    UINT message;      // window message; WM_COMMAND, WM_NOTIFY or reflected forms for Command
    UINT code;         // notification code for Command entries (low 16 bits compared), else 0
    UINT idFirst;      // command or control id range for Command and UpdateUI
    UINT idLast;
    MsgKind kind;
    MsgThunk call;
    const UINT* registered;  // Registered entries: where the message number is kept
};

struct MessageMap
{
    const MessageMap* (*base)();  // the base class's table; null for CCmdTarget
    const MsgMapEntry* entries;   // ends with an entry of kind End
};

// Command codes of OnCmdMsg (a notification code, or one of these).
#define CN_COMMAND 0
#define CN_UPDATE_COMMAND_UI (-1)

// Reflected messages: a parent hands a control's notification back to the
// control's own object as message WM_REFLECT_BASE + original message.
#define WM_REFLECT_BASE 0xBC00

// What a WM_NOTIFY handler receives through OnCmdMsg's pExtra.
struct NotifyInfo
{
    NMHDR* pNMHDR;
    LRESULT* pResult;
};

// Filled by OnCmdMsg instead of calling the handler, to ask whether a handler exists.
struct CmdHandlerInfo
{
    CCmdTarget* pTarget;
    const MsgMapEntry* pEntry;
};

// --- Declaring and defining a table -------------------------------------------------------

#define DECLARE_MESSAGE_MAP() \
protected: \
    static const ::MessageMap* GetThisMessageMap(); \
    const ::MessageMap* GetMessageMap() const override;

// Inside the table, ThisClass names the class whose map it is.
#define BEGIN_MESSAGE_MAP(theClass, baseClass) \
    const ::MessageMap* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const ::MessageMap* theClass::GetThisMessageMap() \
    { \
        using ThisClass [[maybe_unused]] = theClass; \
        using TheBaseClass = baseClass; \
        static const ::MsgMapEntry s_entries[] = {

#define END_MESSAGE_MAP() \
            { 0, 0, 0, 0, ::MsgKind::End, nullptr, nullptr } \
        }; \
        static const ::MessageMap s_map = { &TheBaseClass::GetThisMessageMap, s_entries }; \
        return &s_map; \
    }

// A raw entry; thunk is a captureless lambda (CCmdTarget*, MsgCall&).
#define ON_MAP_ENTRY(message, code, nIDFirst, nIDLast, kind, thunk) \
    { (message), (UINT)(code), (nIDFirst), (nIDLast), (kind), (thunk), nullptr },

#define FW_THIS(target) static_cast<ThisClass*>(target)

// --- Window messages that any command target's window may take ----------------------------

// LRESULT memberFxn(WPARAM, LPARAM)
#define ON_MESSAGE(message, memberFxn) \
    ON_MAP_ENTRY(message, 0, 0, 0, ::MsgKind::Window, \
        [](CCmdTarget* t, ::MsgCall& c) { c.result = FW_THIS(t)->memberFxn(c.wParam, c.lParam); })

// LRESULT memberFxn(WPARAM, LPARAM) for a message number from RegisterWindowMessage,
// kept in the UINT variable nMessageVariable.
#define ON_REGISTERED_MESSAGE(nMessageVariable, memberFxn) \
    { 0, 0, 0, 0, ::MsgKind::Registered, \
      [](CCmdTarget* t, ::MsgCall& c) { c.result = FW_THIS(t)->memberFxn(c.wParam, c.lParam); }, \
      &(nMessageVariable) },

// --- Routed commands -----------------------------------------------------------------------

// void memberFxn()
#define ON_COMMAND(nID, memberFxn) \
    ON_MAP_ENTRY(WM_COMMAND, CN_COMMAND, (nID), (nID), ::MsgKind::Command, \
        [](CCmdTarget* t, ::MsgCall&) { FW_THIS(t)->memberFxn(); })

// void memberFxn(UINT id)
#define ON_COMMAND_RANGE(nIDFirst, nIDLast, memberFxn) \
    ON_MAP_ENTRY(WM_COMMAND, CN_COMMAND, (nIDFirst), (nIDLast), ::MsgKind::Command, \
        [](CCmdTarget* t, ::MsgCall& c) { FW_THIS(t)->memberFxn(c.id); })

// BOOL memberFxn(UINT id): FALSE passes the command on.
#define ON_COMMAND_EX(nID, memberFxn) \
    ON_MAP_ENTRY(WM_COMMAND, CN_COMMAND, (nID), (nID), ::MsgKind::Command, \
        [](CCmdTarget* t, ::MsgCall& c) { c.handled = FW_THIS(t)->memberFxn(c.id); })

// void memberFxn(): a control's WM_COMMAND notification (EN_CHANGE, LBN_SELCHANGE, ...).
#define ON_CONTROL(wNotifyCode, nID, memberFxn) \
    ON_MAP_ENTRY(WM_COMMAND, (WORD)(wNotifyCode), (nID), (nID), ::MsgKind::Command, \
        [](CCmdTarget* t, ::MsgCall&) { FW_THIS(t)->memberFxn(); })

#define ON_BN_CLICKED(nID, memberFxn) ON_CONTROL(BN_CLICKED, nID, memberFxn)
#define ON_EN_CHANGE(nID, memberFxn) ON_CONTROL(EN_CHANGE, nID, memberFxn)

// void memberFxn(NMHDR*, LRESULT*)
#define ON_NOTIFY(wNotifyCode, nID, memberFxn) \
    ON_MAP_ENTRY(WM_NOTIFY, (WORD)(wNotifyCode), (nID), (nID), ::MsgKind::Command, \
        [](CCmdTarget* t, ::MsgCall& c) { \
            auto* n = static_cast<::NotifyInfo*>(c.extra); \
            FW_THIS(t)->memberFxn(n->pNMHDR, n->pResult); })

// void memberFxn(UINT id, NMHDR*, LRESULT*)
#define ON_NOTIFY_RANGE(wNotifyCode, nIDFirst, nIDLast, memberFxn) \
    ON_MAP_ENTRY(WM_NOTIFY, (WORD)(wNotifyCode), (nIDFirst), (nIDLast), ::MsgKind::Command, \
        [](CCmdTarget* t, ::MsgCall& c) { \
            auto* n = static_cast<::NotifyInfo*>(c.extra); \
            FW_THIS(t)->memberFxn(c.id, n->pNMHDR, n->pResult); })

// BOOL memberFxn(UINT id, NMHDR*, LRESULT*): FALSE passes the notification on.
#define ON_NOTIFY_EX(wNotifyCode, nID, memberFxn) \
    ON_MAP_ENTRY(WM_NOTIFY, (WORD)(wNotifyCode), (nID), (nID), ::MsgKind::Command, \
        [](CCmdTarget* t, ::MsgCall& c) { \
            auto* n = static_cast<::NotifyInfo*>(c.extra); \
            c.handled = FW_THIS(t)->memberFxn(c.id, n->pNMHDR, n->pResult); })

// Reflected notifications, handled by the control's own object.
// void memberFxn(NMHDR*, LRESULT*)
#define ON_NOTIFY_REFLECT(wNotifyCode, memberFxn) \
    ON_MAP_ENTRY(WM_REFLECT_BASE + WM_NOTIFY, (WORD)(wNotifyCode), 0, 0, ::MsgKind::Command, \
        [](CCmdTarget* t, ::MsgCall& c) { \
            auto* n = static_cast<::NotifyInfo*>(c.extra); \
            FW_THIS(t)->memberFxn(n->pNMHDR, n->pResult); })

// BOOL memberFxn(NMHDR*, LRESULT*): FALSE lets the parent handle it too.
#define ON_NOTIFY_REFLECT_EX(wNotifyCode, memberFxn) \
    ON_MAP_ENTRY(WM_REFLECT_BASE + WM_NOTIFY, (WORD)(wNotifyCode), 0, 0, ::MsgKind::Command, \
        [](CCmdTarget* t, ::MsgCall& c) { \
            auto* n = static_cast<::NotifyInfo*>(c.extra); \
            c.handled = FW_THIS(t)->memberFxn(n->pNMHDR, n->pResult); })

// void memberFxn(): a reflected WM_COMMAND notification of the control.
#define ON_CONTROL_REFLECT(wNotifyCode, memberFxn) \
    ON_MAP_ENTRY(WM_REFLECT_BASE + WM_COMMAND, (WORD)(wNotifyCode), 0, 0, ::MsgKind::Command, \
        [](CCmdTarget* t, ::MsgCall&) { FW_THIS(t)->memberFxn(); })
