// Runs the sample MDI program inside the test process: each test gets a fresh
// application with its main frame and one document window, and helpers to look
// at menus, bars and panes the way the program shows them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child_frame.h"
#include "list_view.h"
#include "log_view.h"
#include "main_frame.h"
#include "prompt_hook.h"
#include "sample_app.h"
#include "sample_doc.h"
#include "sample_ids.h"
#include "trace.h"
#include "tree_view.h"
#include "testing/message_pump.h"

namespace uitest {

// Dispatches what is waiting now (and what handlers post in turn); a WM_QUIT stays for whoever
// looks for it.
inline void Pump()
{
    testenv::pump_idle(10000, testenv::QuitMessage::keep);
}

// Takes a pending WM_QUIT out of the queue; true when there was one.
inline bool TakeQuit()
{
    return testenv::take_messages(nullptr, WM_QUIT, WM_QUIT) > 0;
}

class SampleWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sample::Trace().clear();
        sample::Hooks() = sample::Switches();
        m_app = new SampleApp;
        ASSERT_TRUE(m_app->InitInstance());
        m_main = static_cast<SampleMainFrame*>(m_app->m_pMainWnd);
        Pump();
        Idle();
    }

    void TearDown() override
    {
        {
            ScriptedPrompts discard({}, IDNO);  // any "save changes?" left: no
            if (m_app->m_pMainWnd != nullptr) {
                m_app->CloseAllDocuments(FALSE);
                m_app->m_pMainWnd->DestroyWindow();
            }
            Pump();
        }
        TakeQuit();
        delete m_app;
        m_app = nullptr;
    }

    // One idle pass of the application's loop: command-UI updates, then clean-up.
    void Idle()
    {
        for (LONG count = 0; m_app->OnIdle(count) && count < 10; ++count) {
        }
    }

    SampleChildFrame* Child() const { return dynamic_cast<SampleChildFrame*>(m_main->MDIGetActive()); }
    SampleDoc* Doc() const { return dynamic_cast<SampleDoc*>(m_main->GetActiveDocument()); }
    SampleListView* List() const { return dynamic_cast<SampleListView*>(Child()->m_inner.GetPane(0, 1)); }
    SampleTreeView* Tree() const { return dynamic_cast<SampleTreeView*>(Child()->m_inner.GetPane(0, 0)); }
    SampleLogView* Log() const { return dynamic_cast<SampleLogView*>(Child()->m_outer.GetPane(1, 0)); }

    // A command as the menu sends it to the main frame.
    void Command(UINT id) { m_main->SendMessage(WM_COMMAND, id, 0); }

    // The popup of the main window's menu bar whose title begins with title ("&Sample").
    HMENU Popup(const char* title) const
    {
        HMENU bar = ::GetMenu(m_main->m_hWnd);
        for (int i = 0; i < ::GetMenuItemCount(bar); ++i) {
            char text[64] = {};
            ::GetMenuStringA(bar, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
            if (std::string(text) == title)
                return ::GetSubMenu(bar, i);
        }
        return nullptr;
    }

    // Drops the popup down as far as the program can tell (WM_INITMENUPOPUP) and gives
    // the state of the item with the id.
    UINT MenuStateAfterOpening(HMENU popup, UINT id)
    {
        m_main->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), 0);
        return ::GetMenuState(popup, id, MF_BYCOMMAND);
    }

    std::string MenuText(HMENU popup, UINT id) const
    {
        char text[128] = {};
        ::GetMenuStringA(popup, id, text, sizeof text, MF_BYCOMMAND);
        return text;
    }

    // The TBSTATE_ bits of the main tool bar's button for the command.
    UINT ButtonState(UINT id) const
    {
        return static_cast<UINT>(::SendMessageA(m_main->m_toolBar.m_hWnd, TB_GETSTATE, id, 0));
    }

    SampleApp* m_app = nullptr;
    SampleMainFrame* m_main = nullptr;
};

}  // namespace uitest
