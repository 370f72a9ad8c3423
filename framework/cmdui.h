// CCmdUI: one command's user-interface element being brought up to date.
//
// Before a menu drops down (WM_INITMENUPOPUP) and during idle time (tool and
// status bars), the framework walks the elements that show commands and asks
// the command route (active view, its document, the frame, the application)
// about each one with a CCmdUI: an ON_UPDATE_COMMAND_UI handler on that route
// sets its state with Enable, SetCheck, SetRadio and SetText. When no update
// handler answers and automatic enabling is on, the element is enabled when a
// command handler exists on the route and disabled when none does, so menus
// shared by windows of different kinds show only what the active one can do.
//
// The base class updates menu items (m_hMenu and m_nIndex) and plain windows
// (m_pOther: buttons and other controls); tool and status bars derive their own.
//
// This header also holds the routed-command map entries that msgmap.h lacks:
// update handlers, and the _RANGE and _EX_RANGE forms.
#pragma once

#include <windows.h>

#include "cmdtarget.h"
#include "cstring.h"
#include "msgmap.h"

class CWnd;

class CCmdUI
{
public:
    CCmdUI() = default;
    virtual ~CCmdUI() = default;
    CCmdUI(const CCmdUI&) = delete;
    CCmdUI& operator=(const CCmdUI&) = delete;

    UINT m_nID = 0;              // the command
    UINT m_nIndex = 0;           // menu position, tool bar button or status bar pane index
    UINT m_nIndexMax = 0;        // number of items in the menu or bar
    HMENU m_hMenu = nullptr;     // the menu whose item is updated, else null
    CWnd* m_pOther = nullptr;    // the control or bar being updated, else null
    BOOL m_bEnableChanged = FALSE;    // an update handler called Enable
    BOOL m_bContinueRouting = FALSE;  // the handler passed the update on

    virtual void Enable(BOOL bOn = TRUE);
    // 0 unchecked, 1 checked, 2 indeterminate (shown as checked in menus).
    virtual void SetCheck(int nCheck = 1);
    // A radio mark instead of a check mark.
    virtual void SetRadio(BOOL bOn = TRUE);
    virtual void SetText(LPCSTR lpszText);
    // Called by an update handler that wants the next object on the route to decide.
    void ContinueRouting() { m_bContinueRouting = TRUE; }

    // Asks pTarget's command route about m_nID. Without an update handler and with
    // bDisableIfNoHndler, enables the element exactly when a command handler exists.
    // TRUE when an update handler took it.
    BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);
};

namespace fw {

// Updates every command item of the menu through pTarget's route. Ids of system
// commands (0xF000 and up, the MDI Window list included) are never disabled for
// want of a handler; separators and sub-menu items are left alone.
void UpdateMenuCommands(HMENU hMenu, CCmdTarget* pTarget, BOOL bAutoMenuEnable);

// The part of a command's string resource shown in the status bar (before the
// first "\n") and the part shown as its tool tip (after the last "\n"). FALSE
// when the resource has no such text.
BOOL LoadCommandPrompt(UINT nID, CString& rPrompt);
BOOL LoadCommandTip(UINT nID, CString& rTip);

}  // namespace fw

// void memberFxn(CCmdUI* pCmdUI); the handler may call pCmdUI->ContinueRouting().
#define ON_UPDATE_COMMAND_UI(id, memberFxn) ON_UPDATE_COMMAND_UI_RANGE(id, id, memberFxn)

#define ON_UPDATE_COMMAND_UI_RANGE(idFirst, idLast, memberFxn) \
    ON_MAP_ENTRY(WM_COMMAND, 0, (idFirst), (idLast), ::MsgKind::UpdateUI, \
        [](CCmdTarget* t, ::MsgCall& c) { \
            auto* ui = static_cast<::CCmdUI*>(c.extra); \
            ui->m_bContinueRouting = FALSE; \
            FW_THIS(t)->memberFxn(ui); \
            c.handled = !ui->m_bContinueRouting; })

// BOOL memberFxn(UINT id): FALSE passes the command on.
#define ON_COMMAND_EX_RANGE(idFirst, idLast, memberFxn) \
    ON_MAP_ENTRY(WM_COMMAND, CN_COMMAND, (idFirst), (idLast), ::MsgKind::Command, \
        [](CCmdTarget* t, ::MsgCall& c) { c.handled = FW_THIS(t)->memberFxn(c.id); })

// void memberFxn(UINT id): a control notification from any control of the range.
#define ON_CONTROL_RANGE(wNotifyCode, idFirst, idLast, memberFxn) \
    ON_MAP_ENTRY(WM_COMMAND, (WORD)(wNotifyCode), (idFirst), (idLast), ::MsgKind::Command, \
        [](CCmdTarget* t, ::MsgCall& c) { FW_THIS(t)->memberFxn(c.id); })

// BOOL memberFxn(UINT id, NMHDR*, LRESULT*): FALSE passes the notification on.
#define ON_NOTIFY_EX_RANGE(wNotifyCode, idFirst, idLast, memberFxn) \
    ON_MAP_ENTRY(WM_NOTIFY, (WORD)(wNotifyCode), (idFirst), (idLast), ::MsgKind::Command, \
        [](CCmdTarget* t, ::MsgCall& c) { \
            auto* n = static_cast<::NotifyInfo*>(c.extra); \
            c.handled = FW_THIS(t)->memberFxn(c.id, n->pNMHDR, n->pResult); })
