// The command sweep: with the local window active, and with a remote window (not connected) whose
// list or tree pane is active, every menu of the bar is prepared as its opening prepares it, and
// every item it then offers, every enabled toolbar button and every enabled item of the panes'
// context menus must reach a handler. Commands that need the connection are greyed
// while the remote window is not connected.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <set>
#include <string>
#include <vector>

#include "explorer_frame.h"
#include "explorer_views.h"
#include "framework/msgmap.h"
#include "main_frame.h"
#include "resource.h"
#include "shell_harness.h"

using shelltest::ShellTest;

namespace {

std::string ItemText(HMENU menu, int position)
{
    char text[128] = "";
    ::GetMenuStringA(menu, static_cast<UINT>(position), text, sizeof text, MF_BYPOSITION);
    return text;
}

class CommandSweepTest : public ShellTest
{
protected:
    bool HasHandler(UINT id)
    {
        CmdHandlerInfo info = {};
        return m_main->OnCmdMsg(id, CN_COMMAND, nullptr, &info) != FALSE;
    }

    // Prepares the bar's menu at position as its opening does (the frame's update handlers).
    void Prepare(int position)
    {
        HMENU popup = ::GetSubMenu(::GetMenu(m_main->m_hWnd), position);
        m_main->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), position);
    }

    // Every enabled command item of the menu (and its sub-menus) reaches a handler; the greyed
    // ones are collected.
    void CheckItems(HMENU menu, const std::string& where, std::set<UINT>& greyed)
    {
        for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
            MENUITEMINFOA info = {};
            info.cbSize = sizeof info;
            info.fMask = MIIM_ID | MIIM_STATE | MIIM_SUBMENU | MIIM_FTYPE;
            ::GetMenuItemInfoA(menu, static_cast<UINT>(i), TRUE, &info);
            if (info.fType & MFT_SEPARATOR)
                continue;
            if (info.hSubMenu != nullptr) {
                CheckItems(info.hSubMenu, where + " > " + ItemText(menu, i), greyed);
                continue;
            }
            if (info.fState & MFS_GRAYED) {
                greyed.insert(info.wID);
                continue;
            }
            // The Window menu's list of windows belongs to the MDI client, not to a command map.
            if (info.wID >= 0xFF00)
                continue;
            EXPECT_TRUE(HasHandler(info.wID))
                << where << " > \"" << ItemText(menu, i) << "\" (" << info.wID << ") is offered without a handler";
        }
    }

    // The whole sweep in the present state; the greyed menu commands.
    std::set<UINT> Sweep(const std::string& state)
    {
        std::set<UINT> greyed;
        HMENU bar = ::GetMenu(m_main->m_hWnd);
        for (int position = 0; position < ::GetMenuItemCount(bar); ++position) {
            const std::string where = state + ": " + ItemText(bar, position);
            Prepare(position);
            CheckItems(::GetSubMenu(bar, position), where, greyed);
        }
        // The toolbar as the idle update left it.
        Idle();
        HWND toolbar = m_main->m_toolBar.GetSafeHwnd();
        const int buttons = static_cast<int>(::SendMessageA(toolbar, TB_BUTTONCOUNT, 0, 0));
        EXPECT_GT(buttons, 0);
        for (int i = 0; i < buttons; ++i) {
            TBBUTTON button = {};
            ::SendMessageA(toolbar, TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&button));
            if ((button.fsStyle & BTNS_SEP) || !::SendMessageA(toolbar, TB_ISBUTTONENABLED, button.idCommand, 0))
                continue;
            EXPECT_TRUE(HasHandler(static_cast<UINT>(button.idCommand)))
                << state << ": toolbar button " << button.idCommand << " is enabled without a handler";
        }
        // The panes' context menus, prepared by the frame as when they open.
        HMENU menus = ::LoadMenuA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_CONTEXT_MENUS));
        EXPECT_NE(menus, nullptr);
        CFrameWnd* frame = m_main->GetActiveFrame();
        for (int i = 0; menus != nullptr && i < ::GetMenuItemCount(menus) && i < 3; ++i) {
            HMENU popup = ::GetSubMenu(menus, i);
            frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), i);
            std::set<UINT> ignored;
            CheckItems(popup, state + ": context menu " + std::to_string(i), ignored);
        }
        if (menus != nullptr)
            ::DestroyMenu(menus);
        return greyed;
    }
};

}  // namespace

TEST_F(CommandSweepTest, EveryOfferedCommandHasAHandler)
{
    ASSERT_TRUE(Start());
    ASSERT_NE(m_main->MDIGetActive(), nullptr) << "the local window";
    Sweep("local window");

    auto* document = dynamic_cast<RemoteDocument*>(m_app->OpenUrlWindow("ftp://127.0.0.1:1/"));
    ASSERT_NE(document, nullptr);
    testenv::pump_idle();
    auto* frame = dynamic_cast<ExplorerFrame*>(m_main->MDIGetActive());
    ASSERT_NE(frame, nullptr);
    frame->SetActiveView(static_cast<CView*>(frame->GetListView()));
    const std::set<UINT> greyed = Sweep("remote window, list");
    // Not connected: what needs the connection is greyed.
    for (UINT id : { static_cast<UINT>(ID_FILE_CREATE_DIRECTORY), static_cast<UINT>(ID_FILE_MANUAL_DOWNLOAD),
                     static_cast<UINT>(ID_FILE_MANUAL_UPLOAD) })
        EXPECT_EQ(greyed.count(id), 1u) << "command " << id << " offered while not connected";
    frame->SetActiveView(static_cast<CView*>(frame->GetTreeView()));
    Sweep("remote window, tree");
}
