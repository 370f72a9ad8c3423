// CCmdTarget: the base of every object that has a message map.
//
// It owns the routing loop for commands and notifications (OnCmdMsg): the
// object's own table first, then each base class's table. Windows add the
// window-message search on top (CWnd::OnWndMsg); frames, views, documents and
// the application extend command routing by overriding OnCmdMsg and passing
// the command on to the next object.
#pragma once

#include "msgmap.h"
#include "object.h"

class CCmdTarget : public CObject
{
    DECLARE_DYNAMIC(CCmdTarget)
public:
    CCmdTarget() = default;

    // Routes a command (nCode CN_COMMAND), a command-UI update (CN_UPDATE_COMMAND_UI,
    // pExtra a CCmdUI*), a control notification (nCode the WM_COMMAND notification
    // code) or a WM_NOTIFY notification (nCode MakeNotifyCode(WM_NOTIFY, code), pExtra
    // a NotifyInfo*) through this object's tables. With pHandlerInfo set, nothing is
    // called: the handler found is described there. TRUE when handled.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, CmdHandlerInfo* pHandlerInfo);

    // The OnCmdMsg code for a notification carried by a message other than WM_COMMAND.
    static int MakeNotifyCode(UINT message, UINT notifyCode)
    {
        return static_cast<int>(MAKELONG(LOWORD(notifyCode), message));
    }

    // The wait cursor for long operations (see CWaitCursor, which uses these).
    void BeginWaitCursor();
    void EndWaitCursor();
    void RestoreWaitCursor();

protected:
    static const MessageMap* GetThisMessageMap();
    virtual const MessageMap* GetMessageMap() const;

    // Calls the window-message handlers of this object's tables for one
    // message, most derived first, until one takes it. TRUE when handled.
    BOOL DispatchWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
};
