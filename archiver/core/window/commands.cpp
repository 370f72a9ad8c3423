/* The command table of the main window. Guards first (the archive file still there, the
 * external program of the archive type, multi-volume refusals), drag-and-drop acceptance off
 * while a command runs, then one flat switch: one command, one call. */
#include "commands.h"

#include <commctrl.h>

#include "bars/recent_menu.h"
#include "bars/status_bar.h"
#include "bars/toolbar.h"
#include "coffer.h"
#include "dialogs/dialogs.h"
#include "common/common.h"
#include "common/services.h"
#include "hooks/ops_hooks.h"
#include "list/list_view.h"
#include "paths/paths.h"
#include "settings/options.h"
#include "settings/settings.h"
#include "resource_ids.h"
#include "settings/retlist.h"

bool command_needs_archive_file(UINT c)
{
    static const UINT ids[] = {9, 34, 35, 63, 65, 66, 70, 83, 85, 86, 87, 88, 112, 113};
    for (UINT id : ids)
        if (id == c)
            return true;
    return false;
}

bool command_refused_on_spanned(UINT c)
{
    return c == 85 || c == 87 || c == 88 || c == 89 || c == 101;
}

const char *command_external_operation(UINT c)
{
    switch (c) {
    case 7: return "Add";
    case 8: return "Delete";
    case 9: return "Extract";
    case 34: return "View";
    case 35: return "Install";
    case 65: return "Make EXE File";
    case 86: return "Test";
    case 63: return "CheckOut";
    default: return nullptr;
    }
}

static bool shift_down(void)
{
    return (GetKeyState(VK_SHIFT) & 0x8000) != 0;
}

/* Commands that ask the check-out question first. */
static bool checkout_question(void)
{
    return g_ops.checkout_allows();
}

/**********************************************************************
 * dispatch_command
 *
 * The flat table: each command id to its one operation.
 */
static void dispatch_command(HWND hwnd, UINT c, bool from_toolbar)
{
    switch (c) {
    case 3:
        if (checkout_question())
            g_ops.new_archive(hwnd);
        break;
    case 4: g_ops.open_dialog(hwnd, false); break;
    case 114: g_ops.open_dialog(hwnd, true); break;
    case 5: g_ops.about(hwnd); break;
    case 7: g_ops.add(hwnd); break;
    case 8: g_ops.delete_entries(hwnd); break;
    case 9: {
        int mode = 1;
        if (from_toolbar) {
            mode = g_options.prompt_extract ? 1 : 0;
            if (shift_down())
                mode = !mode;
        }
        g_ops.extract(hwnd, mode);
        break;
    }
    case 12: {
        HMENU menu = build_history_menu();
        if (!menu) {
            message_box(0, hwnd, load_res_string(1275), MB_ICONINFORMATION);
            break;
        }
        /* at the bottom-left corner of the history button */
        RECT rc = {};
        HWND tb = toolbar_window();
        POINT pt = {0, 0};
        if (tb && SendMessageA(tb, TB_GETRECT, 12, reinterpret_cast<LPARAM>(&rc))) {
            pt = {rc.left, rc.bottom};
            ClientToScreen(tb, &pt);
        } else {
            GetCursorPos(&pt);
        }
        TrackPopupMenu(menu, TPM_VERTICAL | TPM_RIGHTBUTTON, pt.x, pt.y, 0, hwnd, nullptr);
        DestroyMenu(menu);
        break;
    }
    case 19:
        if (set_program_font()) {
            HFONT f = CreateFontIndirectA(&g_program_font);
            g_list.set_font(f, true);
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        break;
    case 20: save_all_settings(); break;
    case 21: restore_default_options(); break;
    case 22: password_dialog(hwnd, true); break;
    case 24: help_for_command(c); break;
    case 25: g_ops.help_contents(hwnd); break;
    case 26: help_for_command(c); break;
    case 29: g_ops.view_last_output(hwnd); break;
    case 31: g_list.select_all(true); break;
    case 32: g_list.invert_selection(); break;
    case 34: g_ops.view(hwnd); break;
    case 35: g_ops.install(hwnd); break;
    case 43:
        if (checkout_question())
            g_ops.close_archive();
        break;
    case 45: g_ops.config_sheet(hwnd, 0); break;
    case 46:
        g_ops.program_locations(hwnd);
        update_toolbar_states();
        break;
    case 47: PostMessageA(hwnd, WM_CLOSE, 0, 0); break;
    case 50: g_ops.browser_config(hwnd); break;
    case 63: g_ops.checkout(hwnd); break;
    case 65: g_ops.make_exe(hwnd); break;
    case 66:
        if (g_ops.scanner_configured()) {
            g_ops.virus_scan(hwnd);
        } else if (message_box(0, hwnd, load_res_string(906), MB_YESNO | MB_ICONQUESTION) == IDYES) {
            g_ops.program_locations(hwnd);
            if (g_ops.scanner_configured())
                PostMessageA(hwnd, WM_COMMAND, 66, 0);
        }
        break;
    case 70: g_ops.comment(hwnd); break;
    case 71: g_ops.print(hwnd); break;
    case 76: toggle_new_instance(); break;
    case 77: help_for_command(c); break;
    case 78: g_ops.tips(hwnd); break;
    case 83: archive_information_dialog(hwnd); break;
    case 84:
        g_settings.save_settings = !g_settings.save_settings;
        CheckMenuItem(GetMenu(hwnd), 84, g_settings.save_settings ? MF_CHECKED : MF_UNCHECKED);
        settings_write_int("Coffer", "SaveSettings", g_settings.save_settings, kSettingsFile);
        break;
    case 85: g_ops.move_archive(hwnd); break;
    case 86: g_ops.test(hwnd, true); break;
    case 87: g_ops.copy_archive(hwnd); break;
    case 88: g_ops.rename_archive(hwnd); break;
    case 89: g_ops.delete_archive(hwnd); break;
    case 90: {
        int item = int(SendMessageA(g_list.window(), LVM_GETNEXTITEM, WPARAM(-1), LVNI_FOCUSED));
        if (item >= 0) {
            g_list.select_only(item);
            g_ops.open_entry(hwnd, g_list.entry_index_of_item(item), "open");
        }
        break;
    }
    case 100: g_ops.config_sheet(hwnd, IDD_FOLDERS_PAGE); break;
    case 101: mail_archive_command(hwnd, g_ops.archive_path()); break;
    case 107: g_ops.shell_config(hwnd); break;
    case 108: help_for_command(c); break;
    case 110: g_ops.config_sheet(hwnd, IDD_SYSTEM_PAGE); break;
    case 111:
        if (g_ops.wizard_may_run() && checkout_question()) {
            g_coffer.wizard_mode = true;
            if (g_ops.wizard(hwnd)) {
                g_coffer.wizard_mode = false;
                ShowWindow(hwnd, SW_SHOWNORMAL);
            } else {
                g_coffer.exit_code = 1;
                close_main_window();
            }
        }
        break;
    case 112: g_ops.shortcut(hwnd); break;
    case 113: g_ops.decode(hwnd); break;
    case 116: offer_web_page_or_help(IDS_FAQ_QUESTION, IDS_FAQ_URL, 699); break;
    case 117: {
        char browser[MAX_PATH];
        if (find_web_browser(browser))
            open_web_page(browser, 771);
        break;
    }
    case 118: g_ops.test(hwnd, false); break;
    case 121: g_list.set_view_format(3); break;
    case 122: g_list.set_view_format(2); break;
    case 123: g_list.set_view_format(1); break;
    case 124: g_list.set_view_format(0); break;
    case 135: g_list.set_view_format(256); break;
    case 136: g_list.set_view_format(5); break;
    case 139: {
        DWORD ex = DWORD(SendMessageA(g_list.window(), LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
        SendMessageA(g_list.window(), LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_GRIDLINES, ex ^ LVS_EX_GRIDLINES);
        g_list.flags.grid_lines = !(ex & LVS_EX_GRIDLINES);
        break;
    }
    case 140: {
        int item = g_list.focused_selected_item();
        if (item < 0)
            message_box(0, hwnd, load_res_string(328), MB_ICONEXCLAMATION);
        else
            entry_properties_dialog(hwnd, g_list.entry_of_item(item));
        break;
    }
    case 143: g_ops.config_sheet(hwnd, IDD_TOOLBAR_PAGE); break;
    case 144: g_ops.config_sheet(hwnd, IDD_VIEW_PAGE); break;
    case 149: {
        rebuild_toolbar(false);
        recreate_status_bar();
        NONCLIENTMETRICSA ncm = {};
        LOGFONTA lf = {};
        (void)ncm;
        if (SystemParametersInfoA(SPI_GETICONTITLELOGFONT, sizeof lf, &lf, 0))
            g_list.set_font(CreateFontIndirectA(&lf), true);
        RECT rc;
        GetClientRect(hwnd, &rc);
        SendMessageA(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(rc.right, rc.bottom));
        break;
    }
    case 150:
        if (g_ops.archive_has_setup())
            g_ops.install(hwnd);
        else
            g_ops.checkout(hwnd);
        break;
    case 173: InvalidateRect(g_list.window(), nullptr, TRUE); break;
    case 999: internal_error("win", __LINE__); break;
    default:
        if (c >= 125 && c <= 134)
            g_list.set_sort(int(c - 125), false);
        break;
    }
}

/**********************************************************************
 * run_command
 *
 * Guards, then the command with drops refused meanwhile.
 */
void run_command(HWND hwnd, UINT c, bool from_toolbar)
{
    /* a command its rule greys (an accelerator, a stale button, a posted id) is dropped */
    const menu_state state = current_menu_state();
    if (!(from_toolbar ? toolbar_button_enabled(state, c) : main_menu_item_enabled(state, c)))
        return;
    bool open = g_ops.archive_open();
    bool spanned = open && g_ops.archive_spanned();
    if (open && !spanned && command_needs_archive_file(c) && g_ops.archive_entry_count() == 0 &&
        GetFileAttributesA(g_ops.archive_path()) == INVALID_FILE_ATTRIBUTES) {
        /* a new archive nothing was added to yet is not on disk: it has not gone, it stays open */
        message_box(0, hwnd, load_res_string(IDS_MENU_ADD_FIRST), MB_ICONINFORMATION);
        return;
    }
    if (open && !spanned && command_needs_archive_file(c) && !check_archive_still_exists(g_ops.archive_path()))
        return;
    if (open && spanned && command_refused_on_spanned(c)) {
        message_box(0, hwnd, load_res_string(61749), MB_ICONEXCLAMATION);
        return;
    }
    const char *operation = command_external_operation(c);
    if (open && operation && !check_external_archiver(operation))
        return;
    DragAcceptFiles(hwnd, FALSE);
    dispatch_command(hwnd, c, from_toolbar);
    if (IsWindow(hwnd))
        DragAcceptFiles(hwnd, TRUE);
    refresh_command_states();
}
