/* coffer32's main window: class registration, creation with its children (band and toolbar,
 * archive list, status bar), the layout, and the window procedure with its closing rules. The
 * commands themselves are in commands.cpp. */
#include "coffer.h"

#include <commctrl.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "bars/recent_menu.h"
#include "bars/status_bar.h"
#include "bars/toolbar.h"
#include "cmdline/cmdline.h"
#include "common/common.h"
#include "common/services.h"
#include "hooks/ops_hooks.h"
#include "list/list_view.h"
#include "paths/paths.h"
#include "resource_ids.h"
#include "run/run.h"
#include "settings/options.h"
#include "settings/settings.h"
#include "system/system.h"
#include "window/commands.h"

const char kMainWindowClass[] = "CofferWClass";
constexpr UINT WM_COFFER_ASK_STOP = WM_USER + 321;
constexpr UINT WM_COFFER_OWN_DROP1 = WM_USER + 356;
constexpr UINT WM_COFFER_OWN_DROP2 = WM_USER + 357;
constexpr UINT WM_COFFER_CLOSE_IF_EMPTY = WM_USER + 358;
/* Posted on activation: the copies handed to other programs are checked for changes. */
constexpr UINT WM_COFFER_CHECK_VIEWED = WM_USER + 305;
/* Posted when a move or size by the mouse has ended: the names handed over meanwhile are opened. */
constexpr UINT WM_COFFER_TAKE_HANDED_OVER = WM_APP + 1;

static bool g_drop_in_progress;
static bool s_holding_drops;
static HDROP s_held_drop;

void main_window_hold_drops(bool hold)
{
    s_holding_drops = hold;
}

HDROP main_window_take_held_drop(void)
{
    HDROP drop = s_held_drop;
    s_held_drop = nullptr;
    return drop;
}

/**********************************************************************
 * layout_main_window
 *
 * The list between the band and the status bar.
 */
static void layout_main_window(HWND hwnd)
{
    RECT rc;
    GetClientRect(hwnd, &rc);
    int top = toolbar_band_height();
    if (top < 0)
        top = 0;
    int bottom = g_status.height();
    if (g_list.window())
        MoveWindow(g_list.window(), 0, top, rc.right, rc.bottom - top - bottom > 0 ? rc.bottom - top - bottom : 0,
                   TRUE);
}

/* Busy lamps and the status text for the foundations. */
static bool hook_busy_lamp_on(void)
{
    return g_status.busy_lamp_on();
}
static void hook_set_busy_lamps(bool busy)
{
    g_status.set_busy_lamps(busy);
}
static void hook_set_status_text(const char *text)
{
    g_status.set_text(0, text);
}
static void hook_close_archive(void)
{
    g_ops.close_archive();
}
static const char *hook_archive_path(void)
{
    return g_ops.archive_path();
}

static int hook_archive_entry_count(void)
{
    return g_ops.archive_open() ? g_ops.archive_entry_count() : 0;
}

/* What the options ask of the window when they compute the default size. */
static int env_metric(int index)
{
    return GetSystemMetrics(index);
}
static int env_list_font_height(void)
{
    TEXTMETRICA tm = {};
    HWND list = g_list.window();
    HDC dc = GetDC(list);
    HGDIOBJ old = list ? SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(list, WM_GETFONT, 0, 0))) : nullptr;
    GetTextMetricsA(dc, &tm);
    if (old)
        SelectObject(dc, old);
    ReleaseDC(list, dc);
    return tm.tmHeight;
}
static void env_reset_window(void)
{
    g_list.set_sort(9, true);
    g_list.reset_columns();
    rebuild_toolbar(true);
}

static void env_save_layout(void)
{
    g_list.save_layout();
    save_toolbar_buttons();
}

/* The minimum track size: 1.6 times the system's width; room for menu, band and status bar. */
static void min_max_info(MINMAXINFO *mm)
{
    mm->ptMinTrackSize.x = LONG(GetSystemMetrics(SM_CXMINTRACK) * 1.6);
    mm->ptMinTrackSize.y = GetSystemMetrics(SM_CYHSCROLL) + GetSystemMetrics(SM_CYMINTRACK) + toolbar_band_height() +
                           3 * GetSystemMetrics(SM_CYMENU) + g_status.height();
}

/**********************************************************************
 * on_activate
 *
 * WM_ACTIVATE: a message box of the program that takes the activation from the main window is
 * centred over it (once per box); coming active, the window re-asserts its always-on-top state.
 */
static void on_activate(HWND hwnd, UINT state, HWND other)
{
    if (state != WA_INACTIVE) {
        apply_always_on_top();
        return;
    }
    if (!g_coffer.message_box_pending || !other)
        return;
    DWORD pid = 0;
    GetWindowThreadProcessId(other, &pid);
    if (pid != GetCurrentProcessId())
        return;
    g_coffer.message_box_pending = false;
    center_window_over(other, hwnd);
}

/**********************************************************************
 * on_close
 *
 * WM_CLOSE: install running restores instead; busy ignores; Shift saves and stays; otherwise
 * the check-out question, closing the archive, the wizard switch, then the settings are saved
 * and the window goes.
 */
static void on_close(HWND hwnd)
{
    if (g_ops.install_in_progress()) {
        PostMessageA(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
        return;
    }
    if (g_coffer.busy_count > 0)
        return;
    if (GetKeyState(VK_SHIFT) & 0x8000) {
        save_all_settings();
        return;
    }
    if (!g_ops.checkout_allows())
        return;
    if (g_ops.archive_open())
        g_ops.close_archive();
    if (!g_ops.wizard_confirm_switch())
        return;
    if (g_settings.save_settings)
        save_all_settings();
    save_folder_settings();
    DestroyWindow(hwnd);
}

/**********************************************************************
 * query_end_session
 *
 * Consent to the end of the Windows session (boxes system-modal).
 */
static BOOL query_end_session(HWND hwnd)
{
    if (g_ops.install_in_progress())
        return message_box(0, hwnd, load_res_string(1273), MB_YESNO | MB_SYSTEMMODAL | MB_ICONQUESTION) == IDYES;
    if (g_coffer.busy_count > 0) {
        message_box(0, hwnd, load_res_string(1274), MB_SYSTEMMODAL | MB_ICONEXCLAMATION);
        return FALSE;
    }
    if (g_coffer.wizard_mode)
        return TRUE;
    HWND popup = GetLastActivePopup(hwnd);
    if (popup && popup != hwnd) {
        if (IsIconic(hwnd))
            ShowWindow(hwnd, SW_RESTORE);
        message_box(0, popup, load_res_string(536), MB_SYSTEMMODAL | MB_ICONEXCLAMATION);
        SetForegroundWindow(popup);
        return FALSE;
    }
    return TRUE;
}

/* Drops: refused while busy, during another drop (301) or while a dialog is up (1425). */
static void on_drop(HWND hwnd, HDROP drop, UINT message = WM_DROPFILES)
{
    if (s_holding_drops) {
        if (s_held_drop)
            DragFinish(s_held_drop);
        s_held_drop = drop;
        return;
    }
    if (g_coffer.busy_count > 0) {
        DragFinish(drop);
        return;
    }
    if (g_drop_in_progress) {
        message_box(0, hwnd, load_res_string(301), MB_ICONEXCLAMATION);
        DragFinish(drop);
        return;
    }
    HWND popup = GetLastActivePopup(hwnd);
    if (popup && popup != hwnd) {
        message_box(0, popup, load_res_string(1425), MB_ICONEXCLAMATION);
        DragFinish(drop);
        return;
    }
    if (g_coffer.wizard_mode && g_coffer.wizard_window) {
        PostMessageA(g_coffer.wizard_window, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
        return;
    }
    g_drop_in_progress = true;
    g_ops.drop_message(hwnd, message, drop);
    g_drop_in_progress = false;
}

/* Names handed over by a second start (WM_COPYDATA): refused as a drop would be, else opened. */
static void on_handed_over(HWND hwnd, const char *text)
{
    HWND popup = GetLastActivePopup(hwnd);
    if (g_coffer.busy_count > 0 || g_drop_in_progress || (popup && popup != hwnd))
        return;
    g_drop_in_progress = true;
    g_ops.handed_over(hwnd, text);
    g_drop_in_progress = false;
}

static void toggle_always_on_top(void)
{
    g_settings.always_on_top = !g_settings.always_on_top;
    apply_always_on_top();
}

/* Menu states after the open archive (WM_INITMENU). */
static void update_menus(HMENU menu)
{
    update_menu_states(menu, current_menu_state());
    CheckMenuItem(menu, 84, g_settings.save_settings ? MF_CHECKED : MF_UNCHECKED);
    CheckMenuItem(menu, IDM_NEW_INSTANCE, new_instance_setting() ? MF_UNCHECKED : MF_CHECKED);
}

/* WM_MENUSELECT: the item's help line in the status bar while a menu is open; the selection
 * summary again once the menu closes. */
/* The menu item last selected, for F1 pressed in a menu (WM_USER+304). */
static UINT s_menu_item;
static UINT s_menu_flags;
/* The window is being moved or sized by the mouse: Windows' own loop runs until the button is
   released. A question asked inside it takes the release, and the loop would then run on until a
   quit, which it swallows; so the opened copies' check and names handed over by a second start
   wait until the loop has ended. */
static bool s_in_size_move;
static bool s_check_after_size_move;
static std::vector<std::string> s_handed_over_in_move;

static void on_menu_select(UINT item, UINT flags, HMENU menu)
{
    if (!(flags == 0xFFFF && menu == nullptr)) {
        s_menu_item = item;
        s_menu_flags = flags;
    }
    if (!g_status.window())
        return;
    if (flags == 0xFFFF && menu == nullptr) {
        g_status.show_selection_summary();
        return;
    }
    const char *path = g_ops.archive_open() ? g_ops.archive_path() : nullptr;
    const char *name = path ? file_name_part(path) : nullptr;
    char text[600];
    if (menu_item_help_text(current_menu_state(), item, flags, name, text))
        g_status.set_text(0, text);
    else
        g_status.set_text(0, "");
}

/* The display or the system's settings changed: colours and metrics are tested again and the
 * bars rebuilt (WM_SYSCOLORCHANGE, WM_WININICHANGE). */
static void on_display_change(HWND hwnd, bool rebuild_bars)
{
    forget_display_colors();
    if (g_list.window())
        InvalidateRect(g_list.window(), nullptr, TRUE);
    if (rebuild_bars)
        PostMessageA(hwnd, WM_COMMAND, IDM_REBUILD_BARS, 0);
}

/**********************************************************************
 * main_wnd_proc
 */
static LRESULT CALLBACK main_wnd_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_CREATE:
        g_coffer.main_window = hwnd;
        return 0;
    case WM_DESTROY:
        main_window_revoke_ole_drop(hwnd);
        if (!g_setup_mode)
            help_quit(hwnd);
        destroy_toolbar();
        g_status.destroy();
        g_list.destroy();
        g_coffer.main_window = nullptr;
        PostQuitMessage(g_coffer.exit_code);
        return 0;
    case WM_MOVE:
        if (!IsIconic(hwnd) && !IsZoomed(hwnd))
            remember_window_rect(hwnd);
        break;
    case WM_SIZE:
        /* maximised: only the state is noted (the normal rectangle stays what it was) */
        remember_window_rect(hwnd);
        toolbar_band_set_width(LOWORD(lp));
        if (g_status.window()) {
            SendMessageA(g_status.window(), WM_SIZE, wp, lp);
            g_status.layout_parts();
        }
        layout_main_window(hwnd);
        return 0;
    case WM_SETFOCUS:
        if (g_list.window())
            SetFocus(g_list.window());
        return 0;
    case WM_CLOSE:
        on_close(hwnd);
        return 0;
    case WM_QUERYENDSESSION:
        return query_end_session(hwnd);
    case WM_ENDSESSION:
        /* the session ends without WM_CLOSE: keep the settings as closing would */
        if (wp) {
            if (g_settings.save_settings)
                save_all_settings();
            save_folder_settings();
        }
        return 0;
    case WM_GETMINMAXINFO:
        min_max_info(reinterpret_cast<MINMAXINFO *>(lp));
        return 0;
    case WM_SETCURSOR:
        if (g_coffer.busy_count > 0) {
            SetCursor(LoadCursorA(nullptr, MAKEINTRESOURCEA(32514)));   /* IDC_WAIT */
            return 1;
        }
        if (LOWORD(lp) == HTCLIENT) {
            SetCursor(LoadCursorA(nullptr, MAKEINTRESOURCEA(32512)));   /* IDC_ARROW */
            return 1;
        }
        break;
    case WM_DRAWITEM: {
        const DRAWITEMSTRUCT *di = reinterpret_cast<const DRAWITEMSTRUCT *>(lp);
        if (di->hwndItem == g_status.window()) {
            g_status.draw_lamp(di);
            return TRUE;
        }
        break;
    }
    case WM_NOTIFY: {
        NMHDR *nm = reinterpret_cast<NMHDR *>(lp);
        if (nm->idFrom == UINT_PTR(kListViewId) || (nm->code >= HDN_LAST && nm->code <= HDN_FIRST))
            return g_list.on_notify(nm);
        return toolbar_on_notify(nm);
    }
    case WM_COMMAND: {
        UINT c = LOWORD(wp);
        if (c >= IDM_RECENT_FIRST && c <= IDM_RECENT_LAST) {
            open_recent_archive(hwnd, c);
            return 0;
        }
        bool from_toolbar = lp && reinterpret_cast<HWND>(lp) == toolbar_window();
        run_command(hwnd, c, from_toolbar);
        return 0;
    }
    case WM_SYSCOMMAND:
        if ((wp & 0xFFF0) == IDM_ALWAYS_ON_TOP || wp == IDM_ALWAYS_ON_TOP) {
            toggle_always_on_top();
            return 0;
        }
        break;
    case WM_MENUSELECT:
        on_menu_select(LOWORD(wp), HIWORD(wp), reinterpret_cast<HMENU>(lp));
        return 0;
    case WM_MOUSEACTIVATE:
        /* busy with another window active: a click in the client area does not activate */
        if (g_coffer.busy_count > 0 && GetActiveWindow() != hwnd && LOWORD(lp) == HTCLIENT)
            return MA_NOACTIVATE;
        break;
    case WM_SYSCOLORCHANGE:
        on_display_change(hwnd, true);
        break;
    case WM_WININICHANGE:
        /* "intl": separators and date order; the list's dates are formatted again on repaint */
        read_international_settings();
        on_display_change(hwnd, wp == SPI_SETNONCLIENTMETRICS);
        break;
    case WM_INITMENU:
        update_menus(reinterpret_cast<HMENU>(wp));
        if (reinterpret_cast<HMENU>(wp) == GetMenu(hwnd))
            recent_menu_build(GetSubMenu(GetMenu(hwnd), 0));
        break;
    case WM_DROPFILES:
    case WM_COFFER_OWN_DROP1:
    case WM_COFFER_OWN_DROP2:
        on_drop(hwnd, reinterpret_cast<HDROP>(wp), msg);
        return 0;
    case WM_COPYDATA: {
        const COPYDATASTRUCT *cd = reinterpret_cast<const COPYDATASTRUCT *>(lp);
        if (cd->dwData != kHandOverMagic || !cd->cbData || static_cast<const char *>(cd->lpData)[cd->cbData - 1])
            return FALSE;
        /* answer the sender first: the open may take long or show boxes */
        std::string text(static_cast<const char *>(cd->lpData));
        ReplyMessage(TRUE);
        if (s_in_size_move)
            s_handed_over_in_move.push_back(std::move(text));
        else
            on_handed_over(hwnd, text.c_str());
        return TRUE;
    }
    case WM_COFFER_TAKE_HANDED_OVER: {
        std::vector<std::string> texts;
        texts.swap(s_handed_over_in_move);
        for (const std::string &text : texts)
            on_handed_over(hwnd, text.c_str());
        return 0;
    }
    case WM_COFFER_F1:
        /* F1 in a dialog or box of the program: its current topic, else its dialog's */
        help_for_active_dialog();
        return 0;
    case WM_COFFER_MENU_HELP:
        /* F1 in a menu: the last item selected, but not a popup or the system menu's */
        if (wp == 2 && !(s_menu_flags & (MF_POPUP | MF_SYSMENU)))
            help_for_command(s_menu_item);
        return 0;
    case WM_COFFER_STATUS:
        if (lp)
            g_status.set_text(int(wp), reinterpret_cast<const char *>(lp));
        else
            g_status.show_selection_summary();
        return 0;
    case WM_COFFER_ASK_STOP:
        return g_coffer.hooks.stop_prompt ? g_coffer.hooks.stop_prompt() : 0;
    case WM_ACTIVATE:
        on_activate(hwnd, LOWORD(wp), reinterpret_cast<HWND>(lp));
        break;
    case WM_ACTIVATEAPP:
        if (wp) {
            apply_always_on_top();
            PostMessageA(hwnd, WM_COFFER_CHECK_VIEWED, 0, 0);
        }
        break;
    case WM_ENTERSIZEMOVE:
        s_in_size_move = true;
        break;
    case WM_EXITSIZEMOVE:
        s_in_size_move = false;
        if (s_check_after_size_move) {
            s_check_after_size_move = false;
            PostMessageA(hwnd, WM_COFFER_CHECK_VIEWED, 0, 0);
        }
        if (!s_handed_over_in_move.empty())
            PostMessageA(hwnd, WM_COFFER_TAKE_HANDED_OVER, 0, 0);
        break;
    case WM_COFFER_CHECK_VIEWED: {
        if (s_in_size_move) {
            s_check_after_size_move = true;
            return 0;
        }
        /* not while a dialog of the program is up: the check may ask */
        HWND popup = GetLastActivePopup(hwnd);
        if (!popup || popup == hwnd)
            g_ops.check_viewed_files();
        return 0;
    }
    case WM_COFFER_CLOSE_IF_EMPTY:
        if (!g_ops.archive_open())
            PostMessageA(hwnd, WM_CLOSE, 0, 0);
        return 0;
    case WM_COFFER_PROGRAM_ENDED:
        /* dispatched by a loop other than the wait's (a dialog's): the wait sees it later */
        run_note_end(UINT(wp));
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

/**********************************************************************
 * register_main_window_class
 *
 * "CofferWClass" with the menu "CofferMenu", icon resource 1 and its 16 x 16 form.
 */
bool register_main_window_class(HINSTANCE instance)
{
    INITCOMMONCONTROLSEX icc = {sizeof icc, 0x4FF};
    if (!InitCommonControlsEx(&icc))
        InitCommonControls();

    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = main_wnd_proc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_COFFER));
    wc.hIconSm = static_cast<HICON>(LoadImageA(instance, MAKEINTRESOURCEA(IDI_COFFER), IMAGE_ICON, 16, 16, 0));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszMenuName = "CofferMenu";
    wc.lpszClassName = kMainWindowClass;
    return RegisterClassExA(&wc) != 0;
}

/**********************************************************************
 * create_main_window
 *
 * The window (hidden) with "busy" 2 and "ViewChain" 1, the options, the status bar, the
 * toolbar in its band and the archive list. True on success.
 */
bool create_main_window(HINSTANCE instance, HINSTANCE, int show, const char *)
{
    static const char *const bitmaps[] = {"Red", "Green", "DGray", "Gray"};
    for (const char *name : bitmaps) {
        HBITMAP b = LoadBitmapA(instance, name);
        if (!b)
            message_box(0, nullptr, load_res_string(561), MB_ICONEXCLAMATION);
        else
            DeleteObject(b);
    }
    if (!g_coffer.accelerators)
        g_coffer.accelerators = LoadAcceleratorsA(instance, "CofferAcc");
    HWND hwnd = CreateWindowExA(WS_EX_APPWINDOW | WS_EX_WINDOWEDGE | WS_EX_ACCEPTFILES, kMainWindowClass, "Coffer",
                                WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                nullptr, nullptr, instance, nullptr);
    if (!hwnd)
        return false;
    SetPropA(hwnd, "busy", reinterpret_cast<HANDLE>(2));
    SetPropA(hwnd, "ViewChain", reinterpret_cast<HANDLE>(1));
    g_options_env.system_metric = env_metric;
    g_options_env.band_width = toolbar_band_width;
    g_options_env.band_height = toolbar_band_height;
    g_options_env.status_bar_height = status_bar_height;
    g_options_env.list_font_height = env_list_font_height;
    g_options_env.reset_window_to_defaults = env_reset_window;
    g_options_env.save_window_layout = env_save_layout;
    /* a first run (or settings that cannot be upgraded) goes through setup */
    if (load_all_options())
        g_setup_mode = true;
    list_shell_icons_warm_up_start();
    /* the temporary folder (for viewing, inner archives, installs) and where new archives are built */
    lstrcpynA(g_coffer.zip_temp, g_folders.zip_temp, MAX_PATH);
    g_coffer.zip_temp_removable_only = g_folders.zip_temp_removable_only;
    init_temp_folders();

    g_coffer.hooks.busy_lamp_on = hook_busy_lamp_on;
    g_coffer.hooks.set_busy_lamps = hook_set_busy_lamps;
    g_coffer.hooks.set_status_text = hook_set_status_text;
    g_coffer.hooks.close_archive = hook_close_archive;
    g_coffer.hooks.open_archive_path = hook_archive_path;
    g_coffer.hooks.open_archive_entry_count = hook_archive_entry_count;

    create_status_bar(hwnd);
    create_toolbar(hwnd);
    add_menu_insertions(hwnd);

    /* the default size is computed again now that the bars exist */
    int width = 0, height = 0;
    default_window_size(&width, &height);
    window_rect_setting placement = g_main_rect;
    RECT rc;
    GetWindowRect(hwnd, &rc);
    if (placement.left == kUnsetEdge || placement.width <= 0) {
        placement.width = width;
        placement.height = height;
    }
    if (placement.left != kUnsetEdge) {
        rc.left = placement.left;
        rc.top = placement.top;
    }
    MoveWindow(hwnd, rc.left, rc.top, placement.width, placement.height, FALSE);

    if (!g_list.create(hwnd))
        return false;
    if (show != SW_SHOWMINIMIZED && show != SW_MINIMIZE && show != SW_SHOWMINNOACTIVE)
        SetFocus(g_list.window());
    GetClientRect(hwnd, &rc);
    SendMessageA(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(rc.right, rc.bottom));
    /* placing the window noted a normal one: the saved state decides the first show */
    g_main_rect.maximized = placement.maximized;
    g_status.show_selection_summary();
    return true;
}

/**********************************************************************
 * close_main_window
 *
 * Destroys the main window when there is one; else releases the list directly. Returns 0.
 */
int close_main_window(void)
{
    if (g_coffer.main_window)
        DestroyWindow(g_coffer.main_window);
    else
        g_list.destroy();
    return 0;
}
