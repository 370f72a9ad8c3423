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

// A linear search through a fixed list. run_command asks it twice, for the new archive not yet on
// disk and for the file that has gone, both times only when the archive is not spanned. Add is
// left out because adding is what first puts a new archive on disk.
bool command_needs_archive_file(UINT c)
{
    static const UINT ids[] = {IDM_EXTRACT,      IDM_VIEW,       IDM_INSTALL,        IDM_CHECKOUT,
                               IDM_MAKE_EXE,     IDM_VIRUS_SCAN, IDM_COMMENT,        IDM_ARCHIVE_PROPERTIES,
                               IDM_MOVE_ARCHIVE, IDM_TEST,       IDM_COPY_ARCHIVE,   IDM_RENAME_ARCHIVE,
                               IDM_SHORTCUT,     IDM_DECODE};
    for (UINT id : ids)
        if (id == c)
            return true;
    return false;
}

// Has an effect only while a spanned archive is open. Move, Copy and Rename are also in
// command_needs_archive_file, but the two tests never meet: that one is skipped for spanned
// archives, this one for all others.
bool command_refused_on_spanned(UINT c)
{
    return c == IDM_MOVE_ARCHIVE || c == IDM_COPY_ARCHIVE || c == IDM_RENAME_ARCHIVE || c == IDM_DELETE_ARCHIVE ||
           c == IDM_MAIL;
}

// The result is both a flag and an argument: null makes run_command skip the external program
// check, anything else is passed on to check_external_archiver. The names are string literals, so
// nobody frees them.
const char *command_external_operation(UINT c)
{
    switch (c) {
    case IDM_ADD: return "Add";
    case IDM_DELETE: return "Delete";
    case IDM_EXTRACT: return "Extract";
    case IDM_VIEW: return "View";
    case IDM_INSTALL: return "Install";
    case IDM_MAKE_EXE: return "Make EXE File";
    case IDM_TEST: return "Test";
    case IDM_CHECKOUT: return "CheckOut";
    default: return nullptr;
    }
}

static bool shift_down(void)
{
    // The high bit means the key is down; the low bit is only the toggle state and must be masked
    // out. GetKeyState reflects the input messages already taken from the queue, so it tells how
    // Shift stood at the click.
    return (GetKeyState(VK_SHIFT) & 0x8000) != 0;
}

/* Commands that ask the check-out question first. */
static bool checkout_question(void)
{
    // On false the New, Close and Wizard commands end without doing anything. on_close puts the
    // same question through the hook itself.
    return g_ops.checkout_allows();
}

/**********************************************************************
 * dispatch_command
 *
 * The flat table: each command id to its one operation.
 */
static void dispatch_command(HWND hwnd, UINT c, bool from_toolbar)
{
    // The hooks are called here without a null test. That test is command_operation_installed,
    // which current_menu_state puts in the record run_command judges first, so a case that calls a
    // new hook needs its line there too.
    switch (c) {
    case IDM_NEW_ARCHIVE:
        if (checkout_question())
            g_ops.new_archive(hwnd);
        break;
    case IDM_OPEN: g_ops.open_dialog(hwnd, false); break;
    case IDM_FAVORITES: g_ops.open_dialog(hwnd, true); break;
    case IDM_ABOUT: g_ops.about(hwnd); break;
    case IDM_ADD: g_ops.add(hwnd); break;
    case IDM_DELETE: g_ops.delete_entries(hwnd); break;
    case IDM_EXTRACT: {
        // From the menu the mode stays 1. From the toolbar it follows the prompt_extract option
        // and Shift reverses it: option on gives 1, with Shift 0; option off gives 0, with Shift
        // 1.
        int mode = 1;
        if (from_toolbar) {
            mode = g_options.prompt_extract ? 1 : 0;
            if (shift_down())
                mode = !mode;
        }
        g_ops.extract(hwnd, mode);
        break;
    }
    case IDM_HISTORY: {
        HMENU menu = build_history_menu();
        if (!menu) {
            message_box(0, hwnd, load_res_string(1275), MB_ICONINFORMATION);
            break;
        }
        /* at the bottom-left corner of the history button */
        RECT rc = {};
        HWND tb = toolbar_window();
        POINT pt = {0, 0};
        // TB_GETRECT takes the command id and fails when the button is not on the toolbar; the
        // menu then opens at the mouse pointer. The rectangle is in toolbar coordinates, while
        // TrackPopupMenu wants screen ones.
        if (tb && SendMessageA(tb, TB_GETRECT, IDM_HISTORY, reinterpret_cast<LPARAM>(&rc))) {
            pt = {rc.left, rc.bottom};
            ClientToScreen(tb, &pt);
        } else {
            GetCursorPos(&pt);
        }
        // Without TPM_RETURNCMD the choice reaches the window as a WM_COMMAND message, so the menu
        // can be destroyed as soon as this call returns.
        TrackPopupMenu(menu, TPM_VERTICAL | TPM_RIGHTBUTTON, pt.x, pt.y, 0, hwnd, nullptr);
        DestroyMenu(menu);
        break;
    }
    case IDM_FONT:
        if (set_program_font()) {
            HFONT f = CreateFontIndirectA(&g_program_font);
            g_list.set_font(f, true);
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        break;
    case IDM_SAVE_OPTIONS: save_all_settings(); break;
    case IDM_DEFAULT_OPTIONS: restore_default_options(); break;
    case IDM_PASSWORD: password_dialog(hwnd, true); break;
    case IDM_HELP_ON_HELP: help_for_command(c); break;
    case IDM_HELP_CONTENTS: g_ops.help_contents(hwnd); break;
    case IDM_HELP_SEARCH: help_for_command(c); break;
    case IDM_VIEW_LAST_OUTPUT: g_ops.view_last_output(hwnd); break;
    case IDM_SELECT_ALL: g_list.select_all(true); break;
    case IDM_INVERT_SELECTION: g_list.invert_selection(); break;
    case IDM_VIEW: g_ops.view(hwnd); break;
    case IDM_INSTALL: g_ops.install(hwnd); break;
    case IDM_CLOSE_ARCHIVE:
        if (checkout_question())
            g_ops.close_archive();
        break;
    case IDM_CONFIGURATION: g_ops.config_sheet(hwnd, 0); break;
    case IDM_PROGRAM_LOCATIONS:
        g_ops.program_locations(hwnd);
        update_toolbar_states();
        break;
    // Posted, not sent: run_command finishes first, and on_close then decides whether the window
    // really goes.
    case IDM_EXIT: PostMessageA(hwnd, WM_CLOSE, 0, 0); break;
    case IDM_BROWSER_SUPPORT: g_ops.browser_config(hwnd); break;
    case IDM_CHECKOUT: g_ops.checkout(hwnd); break;
    case IDM_MAKE_EXE: g_ops.make_exe(hwnd); break;
    case IDM_VIRUS_SCAN:
        if (g_ops.scanner_configured()) {
            g_ops.virus_scan(hwnd);
        } else if (message_box(0, hwnd, load_res_string(906), MB_YESNO | MB_ICONQUESTION) == IDYES) {
            g_ops.program_locations(hwnd);
            // Posting the command again sends it through all the guards of run_command with the
            // new setting. If the scanner is still not configured nothing is posted, so the
            // question does not repeat by itself.
            if (g_ops.scanner_configured())
                PostMessageA(hwnd, WM_COMMAND, IDM_VIRUS_SCAN, 0);
        }
        break;
    case IDM_COMMENT: g_ops.comment(hwnd); break;
    case IDM_PRINT: g_ops.print(hwnd); break;
    case IDM_NEW_INSTANCE: toggle_new_instance(); break;
    case IDM_HINTS: help_for_command(c); break;
    case IDM_TIP_OF_DAY: g_ops.tips(hwnd); break;
    case IDM_ARCHIVE_PROPERTIES: archive_information_dialog(hwnd); break;
    case IDM_SAVE_AND_EXIT:
        g_settings.save_settings = !g_settings.save_settings;
        CheckMenuItem(GetMenu(hwnd), IDM_SAVE_AND_EXIT, g_settings.save_settings ? MF_CHECKED : MF_UNCHECKED);
        // Written at once because on_close saves the settings only while this flag is on;
        // switching it off would otherwise not be stored.
        settings_write_int("Coffer", "SaveSettings", g_settings.save_settings, kSettingsFile);
        break;
    case IDM_MOVE_ARCHIVE: g_ops.move_archive(hwnd); break;
    case IDM_TEST: g_ops.test(hwnd, true); break;
    case IDM_COPY_ARCHIVE: g_ops.copy_archive(hwnd); break;
    case IDM_RENAME_ARCHIVE: g_ops.rename_archive(hwnd); break;
    case IDM_DELETE_ARCHIVE: g_ops.delete_archive(hwnd); break;
    case IDM_OPEN_ENTRY: {
        // Gives the item with the focus, or -1 when there is none, and then nothing is opened.
        int item = int(SendMessageA(g_list.window(), LVM_GETNEXTITEM, WPARAM(-1), LVNI_FOCUSED));
        if (item >= 0) {
            g_list.select_only(item);
            // The hook wants an entry index, not a list position, hence the conversion.
            g_ops.open_entry(hwnd, g_list.entry_index_of_item(item), "open");
        }
        break;
    }
    case IDM_FOLDERS_PAGE: g_ops.config_sheet(hwnd, IDD_FOLDERS_PAGE); break;
    case IDM_MAIL: mail_archive_command(hwnd, g_ops.archive_path()); break;
    case IDM_SHELL_INTEGRATION: g_ops.shell_config(hwnd); break;
    case IDM_TUTORIAL: help_for_command(c); break;
    case IDM_SYSTEM_PAGE: g_ops.config_sheet(hwnd, IDD_SYSTEM_PAGE); break;
    case IDM_WIZARD:
        // The order matters: the check-out question is put only when the wizard may run.
        if (g_ops.wizard_may_run() && checkout_question()) {
            // Set before the call because on_drop and query_end_session look at it while the
            // wizard is running.
            g_coffer.wizard_mode = true;
            if (g_ops.wizard(hwnd)) {
                g_coffer.wizard_mode = false;
                ShowWindow(hwnd, SW_SHOWNORMAL);
            } else {
                // Must precede the closing, since WM_DESTROY hands this code to PostQuitMessage.
                // close_main_window destroys the window directly, so the questions and the saving
                // in on_close do not take place.
                g_coffer.exit_code = 1;
                close_main_window();
            }
        }
        break;
    case IDM_SHORTCUT: g_ops.shortcut(hwnd); break;
    case IDM_DECODE: g_ops.decode(hwnd); break;
    case IDM_FAQ: offer_web_page_or_help(IDS_FAQ_QUESTION, IDS_FAQ_URL, 699); break;
    case IDM_WEB_PAGE: {
        char browser[MAX_PATH];
        if (find_web_browser(browser))
            open_web_page(browser, 771);
        break;
    }
    case IDM_TEST_NO_CHECK: g_ops.test(hwnd, false); break;
    case IDM_LIST_MODE_LIST: g_list.set_view_format(3); break;
    case IDM_LIST_MODE_SMALL: g_list.set_view_format(2); break;
    case IDM_LIST_MODE_REPORT: g_list.set_view_format(1); break;
    case IDM_LIST_MODE_ICON: g_list.set_view_format(0); break;
    case IDM_LIST_MODE_COMPACT: g_list.set_view_format(256); break;
    case IDM_LIST_MODE_TILE: g_list.set_view_format(5); break;
    case IDM_LIST_FLAG: {
        DWORD ex = DWORD(SendMessageA(g_list.window(), LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
        // The mask limits the change to the grid line bit, so the other bits of the value are
        // ignored. With ex 0x21 the value is 0x20: the grid lines go off, 0x20 stays, and the flag
        // below becomes false.
        SendMessageA(g_list.window(), LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_GRIDLINES, ex ^ LVS_EX_GRIDLINES);
        g_list.flags.grid_lines = !(ex & LVS_EX_GRIDLINES);
        break;
    }
    case IDM_ENTRY_PROPERTIES: {
        int item = g_list.focused_selected_item();
        if (item < 0)
            message_box(0, hwnd, load_res_string(328), MB_ICONEXCLAMATION);
        else
            entry_properties_dialog(hwnd, g_list.entry_of_item(item));
        break;
    }
    case IDM_SELECT_BUTTONS: g_ops.config_sheet(hwnd, IDD_TOOLBAR_PAGE); break;
    case IDM_VIEW_PAGE: g_ops.config_sheet(hwnd, IDD_VIEW_PAGE); break;
    case IDM_REBUILD_BARS: {
        rebuild_toolbar(false);
        recreate_status_bar();
        NONCLIENTMETRICSA ncm = {};
        LOGFONTA lf = {};
        (void)ncm;
        if (SystemParametersInfoA(SPI_GETICONTITLELOGFONT, sizeof lf, &lf, 0))
            g_list.set_font(CreateFontIndirectA(&lf), true);
        RECT rc;
        GetClientRect(hwnd, &rc);
        // The new bars may differ in height; WM_SIZE with the unchanged client size makes the
        // window procedure lay out the bars and the list again.
        SendMessageA(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(rc.right, rc.bottom));
        break;
    }
    case IDM_INSTALL_OR_CHECKOUT:
        // The choice falls only here, which is why command_operation_installed demands both hooks
        // for this command.
        if (g_ops.archive_has_setup())
            g_ops.install(hwnd);
        else
            g_ops.checkout(hwnd);
        break;
    case IDM_RELOAD_ARROWS: InvalidateRect(g_list.window(), nullptr, TRUE); break;
    case IDM_DEBUG_REPORT: internal_error("win", __LINE__); break;
    default:
        // The offset in the range is the sort number: IDM_SORT_FIRST + 2 gives 2. Other unknown
        // ids do nothing.
        if (c >= IDM_SORT_FIRST && c <= IDM_SORT_LAST)
            g_list.set_sort(int(c - IDM_SORT_FIRST), false);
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
    // The toolbar and the menu have separate rules, so the origin of the command decides which one
    // applies.
    if (!(from_toolbar ? toolbar_button_enabled(state, c) : main_menu_item_enabled(state, c)))
        return;
    bool open = g_ops.archive_open();
    bool spanned = open && g_ops.archive_spanned();
    // Must come before the check for a vanished file, which would otherwise meet the new archive.
    // Both conditions count: an empty archive that is on disk passes, and one with entries whose
    // file is missing goes on to the next check.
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
    // Asked only with an archive open; Add without one goes straight to its operation.
    if (open && operation && !check_external_archiver(operation))
        return;
    // Every refusal above returns before this line, so drops are never left switched off by a
    // command that did not run.
    DragAcceptFiles(hwnd, FALSE);
    dispatch_command(hwnd, c, from_toolbar);
    // The command may have destroyed the window, as the wizard does when it returns false.
    if (IsWindow(hwnd))
        DragAcceptFiles(hwnd, TRUE);
    refresh_command_states();
}
