/* The program's WH_MSGFILTER hook: F1 in a dialog or message box asks the main window (or the
 * wizard) for help; F1 in a menu asks for menu help. */
#include "services.h"

#include "coffer.h"

dialog_key_registration g_dialog_keys;

static const UINT kOpenKeyCommand = 2903;

/* The registered dialog keys of step 2: true when the key was one of them. */
static bool post_dialog_key(const MSG *msg)
{
    if (!g_dialog_keys.key || msg->message != WM_KEYDOWN)
        return false;
    HWND parent = GetParent(msg->hwnd);
    if (!parent)
        parent = msg->hwnd;
    const WPARAM key = msg->wParam;
    if (key == g_dialog_keys.key) {
        PostMessageA(parent, WM_COFFER_DIALOG_KEY, 0, 0);
        return true;
    }
    UINT command = 0;
    if (g_dialog_keys.first_command_key && key == g_dialog_keys.first_command_key)
        command = g_dialog_keys.first_command;
    else if (key == 'Q')
        command = g_dialog_keys.q_command;
    else if (key == 'O')
        command = kOpenKeyCommand;
    if (!command)
        return false;
    PostMessageA(parent, WM_COMMAND, command, 0);
    return true;
}

static int primary_mouse_button_vk(void)
{
    return GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
}

/**********************************************************************
 * f1_message_hook
 *
 * Returns 1 when the message was taken (F1 requests), else 0.
 */
LRESULT f1_message_hook(int code, WPARAM, const MSG *msg)
{
    if (!msg)
        return 0;
    const bool f1 = (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) && msg->wParam == VK_F1;
    if (code == MSGF_DIALOGBOX && f1) {
        if (GetKeyState(primary_mouse_button_vk()) < 0)
            PostMessageA(msg->hwnd, WM_LBUTTONUP, 0, 0);
        HWND target = g_coffer.wizard_mode && g_coffer.wizard_window ? g_coffer.wizard_window : g_coffer.main_window;
        PostMessageA(target, WM_COFFER_F1, 0, reinterpret_cast<LPARAM>(msg->hwnd));
        return 1;
    }
    if (code == MSGF_DIALOGBOX && post_dialog_key(msg))
        return 1;
    if (code == MSGF_MENU && msg->message == WM_KEYDOWN && msg->wParam == VK_F1) {
        PostMessageA(g_coffer.main_window, WM_COFFER_MENU_HELP, 2, reinterpret_cast<LPARAM>(msg->hwnd));
        return 1;
    }
    return 0;
}

LRESULT CALLBACK f1_filter_proc(int code, WPARAM wp, LPARAM lp)
{
    if (code >= 0 && f1_message_hook(code, wp, reinterpret_cast<const MSG *>(lp)))
        return 1;
    return CallNextHookEx(nullptr, code, wp, lp);
}

static HHOOK s_f1_hook;

bool install_f1_hook(void)
{
    if (!s_f1_hook)
        s_f1_hook = SetWindowsHookExA(WH_MSGFILTER, f1_filter_proc, nullptr, GetCurrentThreadId());
    return s_f1_hook != nullptr;
}

void remove_f1_hook(void)
{
    if (s_f1_hook)
        UnhookWindowsHookEx(s_f1_hook);
    s_f1_hook = nullptr;
}
