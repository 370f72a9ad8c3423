/* pump_messages_during_operation: keeps the program alive while a long operation runs on the
 * user-interface thread. Input that could start another command is filtered out; input on the
 * operation's own window (or a child of it) is a stop request; the operation's Stop or Cancel
 * control carries the property "cycancel" and gets its clicks. */
#include "common.h"

#include "coffer.h"

const char kCancelProperty[] = "cycancel";

static bool has_cancel_property(HWND hwnd)
{
    return hwnd && GetPropA(hwnd, kCancelProperty) != nullptr;
}

static void dispatch(MSG *msg)
{
    TranslateMessage(msg);
    DispatchMessageA(msg);
}

/* Messages that are never dispatched as they come: they would start work of their own. */
static bool is_filtered_input(UINT message)
{
    switch (message) {
    case WM_VKEYTOITEM:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
    case WM_KEYDOWN:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_LBUTTONDOWN:
        return true;
    }
    return false;
}

/* Modifier keys alone are never a stop request. */
static bool is_modifier_key(WPARAM vk)
{
    return vk == VK_CONTROL || vk == VK_SHIFT || vk == VK_CAPITAL || vk == VK_LWIN || vk == VK_RWIN;
}

/**********************************************************************
 * pump_messages_during_operation
 *
 * Empties the thread's message queue. Returns nonzero when the user asked to stop: the answer
 * of WM_USER+321 sent to the operation window when ask_through_message is set, else of the
 * program's stop prompt. Returns 1 at once while pumping is suspended.
 */
int pump_messages_during_operation(HWND operation_window, int ask_through_message)
{
    if (g_coffer.pumping_suspended)
        return 1;
    const HCURSOR wait = LoadCursorA(nullptr, MAKEINTRESOURCEA(32514));    /* IDC_WAIT */
    const HCURSOR arrow = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));   /* IDC_ARROW */
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            /* keep the quit request for the main loop */
            PostQuitMessage(int(msg.wParam));
            return 0;
        }
        switch (msg.message) {
        case WM_SETCURSOR:
        case WM_NCMOUSEMOVE:
        case WM_MOUSEMOVE:
            SetCursor(has_cancel_property(msg.hwnd) ? arrow : wait);
            continue;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
            if (has_cancel_property(msg.hwnd)) {
                dispatch(&msg);
                continue;
            }
            if (msg.message == WM_LBUTTONUP) {
                if (!g_coffer.wizard_mode)
                    dispatch(&msg);
                continue;   /* the wizard drops it */
            }
            break;
        }
        if (!is_filtered_input(msg.message)) {
            dispatch(&msg);
            continue;
        }

        /* A filtered message. */
        if ((msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) && is_modifier_key(msg.wParam))
            continue;
        if (msg.message == WM_SYSKEYDOWN &&
            (msg.wParam == VK_TAB || msg.wParam == VK_MENU || msg.wParam == VK_ESCAPE)) {
            dispatch(&msg);   /* task switching stays possible */
            continue;
        }
        if (msg.message == WM_CHAR && !(msg.lParam & (1L << 30)))
            continue;
        if (g_coffer.wizard_mode)
            continue;
        if (operation_window && (msg.hwnd == operation_window || IsChild(operation_window, msg.hwnd))) {
            if (ask_through_message)
                return int(SendMessageA(operation_window, WM_COFFER_STOP_REQUEST, 0, 0));
            return g_coffer.hooks.stop_prompt ? g_coffer.hooks.stop_prompt() : 1;
        }
    }
    return 0;
}
