/* The wizard's pages: welcome, choose archive, the action page the archive leads to (extract,
 * install, or the page that sends the user to the classic interface), and unzip complete. Each
 * page procedure gets the frame's messages; the frame's Back (8101) and Next (8102) are the
 * pages' to answer. */
#include "wizard_internal.h"

#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "archiver/ops/ops.h"
#include "archiver/ui/viewer/viewer.h"
#include "archiver/core/bars/status_bar.h"
#include "archiver/core/coffer.h"
#include "archiver/core/common/common.h"
#include "archiver/core/hooks/ops_hooks.h"
#include "archiver/core/list/list_view.h"
#include "resource_ids.h"

// The page procedures form a chain: WM_INITDIALOG fills a page's controls, WM_COMMAND answers its
// buttons, and wizard_load_page puts the next page and its procedure in the frame. TRUE means the
// message was dealt with here, FALSE leaves it to the frame, which is how Close and Classic get
// through. What must outlive a page is kept in statics and globals: s_target goes from the extract
// page to the unzip complete page, while s_install_folder and s_setup_process go from preparing an
// installation to its clean-up. Operations set s_running for as long as they last, since the
// page's procedure can be entered again meanwhile.
static char s_target[MAX_PATH];   /* the extraction target folder */
static bool s_running;            /* an operation of the page runs */

// Gives the text as a std::string, so that callers can join several texts with + in one
// expression.
static std::string res_text(UINT id)
{
    return load_res_string(id);
}

// Returns a pointer into the path g_ops holds, not a copy, so it must be used before the archive
// is closed or changed. "C:\in\a.zip" gives "a.zip", a path without a backslash is returned whole,
// and no path gives "".
static const char *archive_file_name(void)
{
    const char *path = g_ops.archive_path();
    if (!path)
        return "";
    const char *name = strrchr(path, '\\');
    return name ? name + 1 : path;
}

// Builds the caption as text 8004, " - " and the page's own text; anything past 599 characters is
// cut off.
static void set_frame_caption_text(HWND frame, UINT id)
{
    char caption[600];
    snprintf(caption, sizeof caption, "%s - %s", res_text(8004).c_str(), res_text(id).c_str());
    SetWindowTextA(frame, caption);
}

/* An archive path is set, it has entries and its file exists; else the archive is closed. */
static bool archive_usable(void)
{
    // More than a test: an open archive that fails any of the conditions is closed here, so after
    // false no archive is left open for later pages to pick up.
    const char *path = g_ops.archive_path();
    if (g_ops.archive_open() && path && *path && g_ops.archive_entry_count() > 0 &&
        GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES)
        return true;
    if (g_ops.archive_open())
        g_ops.close_archive();
    return false;
}

// Takes the archive's name without its folder and last extension and puts it under the configured
// extraction folder: with extract_to "C:\Out", "D:\in\tools.v2.zip" becomes "C:\Out\tools.v2". The
// caller's buffer must hold MAX_PATH characters, the size the result is cut to.
void extraction_target_for(const char *archive_path, char *out)
{
    const char *name = strrchr(archive_path, '\\');
    name = name ? name + 1 : archive_path;
    char base[MAX_PATH];
    lstrcpynA(base, name, sizeof base);
    // The dot is looked for in the bare name, so a dot in a folder's name cannot cut the path
    // short.
    if (char *dot = strrchr(base, '.'))
        *dot = '\0';
    wizard_load_options();
    snprintf(out, MAX_PATH, "%s\\%s", g_wiz_options.extract_to, base);
}

/**********************************************************************
 * offer_folder_to_favourites
 *
 * Floppy folders only when allowed; by AutoAddDir: added silently, asked (8003), or never. A
 * folder already a favourite is neither added again nor asked about.
 */
void offer_folder_to_favourites(HWND owner, const char *archive_path)
{
    wizard_load_options();
    char folder[MAX_PATH];
    lstrcpynA(folder, archive_path, sizeof folder);
    // A folder loses its closing backslash except at a drive's root, where it belongs to the path:
    // "C:\in\a.zip" gives "C:\in", but in "C:\a.zip" the backslash is at index 2 and stays, giving
    // "C:\".
    if (char *slash = strrchr(folder, '\\'))
        *(slash == folder + 2 ? slash + 1 : slash) = '\0';
    normalize_favourite_folder(folder, folder);
    if (is_floppy_path(folder) && !g_wiz_options.allow_floppy)
        return;
    // This test comes before the question, so a folder that is already listed never brings up the
    // 8003 prompt.
    if (g_wiz_options.auto_add_dir == kAutoAddNever || is_favourite_folder(folder))
        return;
    if (g_wiz_options.auto_add_dir == kAutoAddAsk) {
        char text[700];
        snprintf(text, sizeof text, load_res_string(8003), folder);
        if (message_box_raw(20007, owner, text, res_text(8004).c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
    }
    retlist_add(&g_wiz_options.favourites, folder, int(strlen(folder)), false);
    // The options are marked as changed, and the found list is marked as out of date so that the
    // list page fills it again with the new favourite in it.
    g_wiz_options.changed = true;
    g_found.current = false;
}

/**********************************************************************
 * wizard_choose_action_page
 */
void wizard_choose_action_page(HWND)
{
    // The order of the tests matters: an archive the wizard cannot handle goes to the unsupported
    // page even when it is marked as an installer or to be run directly. An archive with
    // own_installation set is extracted like a plain one unless run_directly is set too.
    const current_archive &a = g_current_archive;
    if (a.type != 1 || a.entries == 0 || g_ops.archive_spanned())
        wizard_load_page("WIZ_GENERIC", unsupported_page_proc);
    else if (a.run_directly || (a.holds_installer && !a.own_installation))
        wizard_load_page("WIZ_INSTALL1", install_page_proc);
    else
        wizard_load_page("WIZ_EXTRACT1", extract_page_proc);
}

/* The archive the user named or chose: its folder offered to the favourites, then its page. */
static void go_to_action_page(HWND frame)
{
    // The offer comes first because it reads the path of the open archive and may show a question,
    // which belongs to the page still on screen.
    offer_folder_to_favourites(frame, g_ops.archive_path());
    wizard_choose_action_page(frame);
}

/**********************************************************************
 * welcome_page_proc
 */
BOOL welcome_page_proc(HWND frame, UINT msg, WPARAM wp, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG: {
        wizard_set_bold_font(frame, IDC_WIZ_WELCOME_HEADING);
        EnableWindow(GetDlgItem(frame, IDC_WIZ_BACK), FALSE);
        DragAcceptFiles(frame, TRUE);
        // One-shot flag: it is cleared on first sight, so a later return to the welcome page does
        // not repeat this. Clearing named_at_start also skips the block below and makes Next lead
        // to the list, or to the search if that has not been done.
        if (g_wizard.setup_just_completed) {
            /* straight from the setup: the classic window is offered again */
            g_wizard.setup_just_completed = false;
            HWND classic = GetDlgItem(frame, IDC_WIZ_CLASSIC);
            ShowWindow(classic, SW_SHOW);
            EnableWindow(classic, TRUE);
            g_wizard.named_at_start = false;
            g_wizard.setup_finished = true;
        }
        // An archive named at start changes the text beside Next only when it can be used. If it
        // cannot, archive_usable has closed it, and clearing named_at_start sends Next to the list
        // page instead.
        if (wizard_search_done() && g_wizard.named_at_start) {
            if (!archive_usable()) {
                g_wizard.named_at_start = false;
                return TRUE;
            }
            const current_archive &a = g_current_archive;
            const char *name = archive_file_name();
            // The buffer fits both parts: each is cut to 599 characters, so two of them take at
            // most 1198 plus the closing zero.
            char text[1200] = "", part[600];
            // An installer gets 9006 followed by 9009, an archive with own_installation set gets
            // 9005 followed by 9008, and a plain archive gets 9008 alone.
            if (a.own_installation || a.holds_installer) {
                snprintf(part, sizeof part, load_res_string(a.own_installation ? 9005 : 9006), name);
                lstrcatA(text, part);
            }
            const bool install = a.holds_installer && !a.own_installation;
            snprintf(part, sizeof part, load_res_string(install ? 9009 : 9008), name);
            lstrcatA(text, part);
            SetDlgItemTextA(frame, IDC_WIZ_WELCOME_NEXT, text);
        }
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        // Next has three ways on: without a finished search, any open archive is closed and the
        // search page comes first; an archive named at start and still open goes straight to its
        // action page; otherwise the user picks from the list.
        case IDC_WIZ_NEXT:
            if (!wizard_search_done()) {
                if (g_ops.archive_open())
                    g_ops.close_archive();
                wizard_load_page("SETUP_WIZSEARCH", wizsearch_page_proc);
            } else if (g_wizard.named_at_start && g_ops.archive_open())
                go_to_action_page(frame);
            else
                wizard_load_page("WIZ_GETFILE", getfile_page_proc);
            return TRUE;
        case IDC_WIZ_ABOUT:
            g_ops.about(frame);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

/* Next needs a selection; the caption above the list names the list and its sort. */
static void update_getfile_state(HWND frame)
{
    // Called after whatever may change the selection or the sort, since the state of Next, the
    // list caption and the window title all follow from the selected row.
    HWND list = GetDlgItem(frame, IDC_WIZ_FOUND_LIST);
    std::string selected = found_list_get_selection(list);
    EnableWindow(GetDlgItem(frame, IDC_WIZ_NEXT), !selected.empty());
    if (selected.empty()) {
        SetDlgItemTextA(frame, IDC_WIZ_LIST_CAPTION, load_res_string(8001));
        set_frame_caption_text(frame, 9059);
        return;
    }
    // Indexed by the sort column, so sort_column must stay within 0 to 2; a new sortable column
    // needs its text added here.
    static const UINT sort_texts[] = {9064, 9063, 9065};
    const UINT list_text = g_found.kind == 1 ? 9098 : g_found.kind == 3 ? 9062 : 9060;
    std::string caption = res_text(list_text) + res_text(sort_texts[g_found.sort_column]);
    SetDlgItemTextA(frame, IDC_WIZ_LIST_CAPTION, caption.c_str());
    char title[700];
    const char *name = strrchr(selected.c_str(), '\\');
    snprintf(title, sizeof title, "%s - %s [%s]", res_text(8004).c_str(), res_text(9059).c_str(),
             name ? name + 1 : selected.c_str());
    SetWindowTextA(frame, title);
}

/* Opens the selected archive unless it is the open one; false when the open failed. */
static bool open_selected(HWND frame)
{
    // The selected path is compared with the open archive's without regard to case, and a match
    // returns true without opening it again. With no archive open the comparison is against "",
    // which a selection can never equal, so the archive gets opened.
    std::string selected = found_list_get_selection(GetDlgItem(frame, IDC_WIZ_FOUND_LIST));
    if (selected.empty())
        return false;
    const char *current = g_ops.archive_open() ? g_ops.archive_path() : "";
    if (current && !lstrcmpiA(current, selected.c_str()))
        return true;
    return g_wizard_seams.open_archive(selected.c_str());
}

/* Posted by the list page when it lists nothing: the search dialog follows. */
constexpr UINT WM_WIZ_NOTHING_LISTED = WM_APP + 41;

/**********************************************************************
 * getfile_page_proc
 *
 * The list is filled from the favourites unless it is current; an open archive outside every
 * favourite folder is listed alone. When nothing is listed the search dialog opens (8023).
 */
BOOL getfile_page_proc(HWND frame, UINT msg, WPARAM wp, LPARAM lp)
{
    HWND list = GetDlgItem(frame, IDC_WIZ_FOUND_LIST);
    switch (msg) {
    case WM_INITDIALOG: {
        SetDlgItemTextA(frame, IDC_WIZ_NEXT, load_res_string(8013));
        wizard_set_bold_font(frame, IDC_WIZ_PROMPT);
        SetDlgItemTextA(frame, IDC_WIZ_LIST_CAPTION, load_res_string(8007));
        DragAcceptFiles(frame, TRUE);
        std::string current = g_ops.archive_open() && g_ops.archive_path() ? g_ops.archive_path() : "";
        // While the list is current it is shown as it stands, so coming back to this page neither
        // searches again nor loses the rows of an earlier search.
        if (!g_found.current) {
            char folder[MAX_PATH];
            lstrcpynA(folder, current.c_str(), sizeof folder);
            if (char *slash = strrchr(folder, '\\'))
                *slash = '\0';
            if (!current.empty() && !is_favourite_folder(folder)) {
                g_found.rows.clear();
                found_archive a;
                a.folder = folder;
                // Takes what follows the folder and its backslash: for "D:\work\a.zip" the folder
                // is the 7 characters "D:\work", so the name starts at index 8 and is "a.zip".
                // This relies on the path holding a backslash.
                a.name = current.substr(strlen(folder) + 1);
                a.size = 0;
                WIN32_FILE_ATTRIBUTE_DATA data;
                FILETIME local;
                // The row carries the file's last write time in local time; if any of the three
                // steps fails, the present time stands in, so a.time is filled in either way.
                if (!GetFileAttributesExA(current.c_str(), GetFileExInfoStandard, &data) ||
                    !FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) || !FileTimeToSystemTime(&local, &a.time))
                    GetLocalTime(&a.time);
                g_found.rows.push_back(a);
                g_found.kind = 3;
                g_found.current = true;
            } else
                found_list_fill_from_favourites();
        }
        found_list_show(list);
        // Selecting comes after showing, because the row must be in the control before it can be
        // found; the state is updated last, from the selection that results.
        found_list_select_path(list, current);
        update_getfile_state(frame);
        // Posted rather than called, so that WM_INITDIALOG finishes and the page is set up before
        // the search dialog opens on top of it.
        if (g_found.rows.empty())
            PostMessageA(frame, WM_WIZ_NOTHING_LISTED, 0, 0);
        return TRUE;
    }
    case WM_WIZ_NOTHING_LISTED:
        /* still this page, still empty: where to look is asked */
        if (list && g_found.rows.empty() && search_dialog(frame, 8023)) {
            found_list_show(list);
            found_list_select_path(list, "");
            update_getfile_state(frame);
        }
        return TRUE;
    case WM_NOTIFY: {
        const NMHDR *hdr = reinterpret_cast<const NMHDR *>(lp);
        if (hdr->idFrom != IDC_WIZ_FOUND_LIST)
            break;
        if (hdr->code == LVN_ITEMCHANGED)
            update_getfile_state(frame);
        else if (hdr->code == NM_DBLCLK || hdr->code == NM_RETURN) {
            // A double click or Enter acts as Next, but only while Next is enabled. The command is
            // posted so that the list's notification returns before the page it belongs to is
            // replaced.
            if (IsWindowEnabled(GetDlgItem(frame, IDC_WIZ_NEXT)))
                PostMessageA(frame, WM_COMMAND, IDC_WIZ_NEXT, 0);
        } else if (hdr->code == LVN_COLUMNCLICK) {
            // The click is passed on with its column number; the caption names the sort, so it has
            // to be renewed afterwards.
            found_list_column_click(list, reinterpret_cast<const NMLISTVIEW *>(lp)->iSubItem);
            update_getfile_state(frame);
        }
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDC_WIZ_NEXT:
            /* copies handed to other programs go back into the archive (or away) first */
            if (!view_check_changed_files(true, nullptr))
                return TRUE;
            // When the open fails the page stays as it is, and the user can choose another
            // archive.
            if (open_selected(frame))
                go_to_action_page(frame);
            return TRUE;
        case IDC_WIZ_BACK:
            // As for Next, false from the check means stay here: the archive must not be closed
            // while copies of its files are unsettled.
            if (!view_check_changed_files(true, nullptr))
                return TRUE;
            if (g_ops.archive_open())
                g_ops.close_archive();
            wizard_load_page("WIZ_WELCOME", welcome_page_proc);
            return TRUE;
        case IDC_WIZ_SEARCH:
            if (search_dialog(frame, 693)) {
                found_list_show(list);
                found_list_select_path(list, "");
                update_getfile_state(frame);
            }
            return TRUE;
        case IDC_WIZ_CLASSIC:
            // The result is not looked at: the classic interface is entered with or without the
            // selected archive open.
            open_selected(frame);
            return FALSE;   /* the frame closes into the classic interface */
        }
        break;
    case WM_WIZ_F1:
        show_help(frame, HELP_CONTEXT, 20004);
        return TRUE;
    }
    return FALSE;
}

/**********************************************************************
 * unsupported_page_proc
 *
 * Not a zip, spanning disks, or empty: the classic interface is needed.
 */
BOOL unsupported_page_proc(HWND frame, UINT msg, WPARAM wp, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG: {
        set_frame_caption_text(frame, 9023);
        wizard_append_archive_name(frame);
        // Next leads nowhere from here. Disabling it is not enough: Back is made the default
        // button, Next loses its default look and the focus moves to Back, so that the keyboard
        // does not stay on a disabled button.
        EnableWindow(GetDlgItem(frame, IDC_WIZ_NEXT), FALSE);
        set_default_push_button(frame, IDC_WIZ_BACK);
        SendDlgItemMessageA(frame, IDC_WIZ_NEXT, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
        SetFocus(GetDlgItem(frame, IDC_WIZ_BACK));
        wizard_set_bold_font(frame, IDC_WIZ_GENERIC_HEADING);
        SetDlgItemTextA(frame, IDC_WIZ_GENERIC_HEADING, load_res_string(9024));
        const current_archive &a = g_current_archive;
        // These are the conditions of wizard_choose_action_page in order of weight: a wrong type
        // is named before spanning, and 8028 is what remains, an archive without entries. A new
        // reason for sending archives here needs its own text in this choice.
        UINT reason = a.type != 1 ? 8025 : g_ops.archive_spanned() ? 8027 : 8028;
        std::string text = res_text(reason) + res_text(8029);
        SetDlgItemTextA(frame, IDC_WIZ_GENERIC_TEXT, text.c_str());
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wp) == IDC_WIZ_BACK) {
            // An archive without entries is closed on the way back, so the list page does not take
            // it up as the current one.
            if (g_current_archive.entries == 0 && g_ops.archive_open())
                g_ops.close_archive();
            wizard_load_page("WIZ_GETFILE", getfile_page_proc);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

/**********************************************************************
 * documentation_item
 *
 * The list item of the archive's documentation: the entry named exactly "file_id.diz" (any
 * case), else the first text file; -1 when there is none.
 */
static int documentation_item(void)
{
    // One pass serves both choices: "file_id.diz" returns at once, while the first ".txt" is only
    // remembered until the end. With "readme.txt", "notes.txt" and "FILE_ID.DIZ" the result is 2;
    // without the last it is 0. Items without an entry are skipped.
    const int count = g_list.entry_count();
    int first_text = -1;
    for (int item = 0; item < count; item++) {
        const ListEntry *e = g_list.entry_of_item(item);
        if (!e)
            continue;
        if (!lstrcmpiA(e->name(), "file_id.diz"))
            return item;
        const char *dot = strrchr(e->name(), '.');
        if (first_text < 0 && dot && !lstrcmpiA(dot, ".txt"))
            first_text = item;
    }
    return first_text;
}

/* The buttons while an operation of the page runs: Close becomes Stop. */
static void set_running(HWND frame, bool running)
{
    // Must be called in pairs, true then false, because busy_begin and busy_end have to balance.
    // The property put on the Close button while running is taken off again at the end, together
    // with the Stop text.
    s_running = running;
    for (int id : {IDC_WIZ_BACK, IDC_WIZ_NEXT, IDC_WIZ_CLASSIC})
        EnableWindow(GetDlgItem(frame, id), !running);
    HWND close = GetDlgItem(frame, IDC_WIZ_CLOSE);
    if (running) {
        SetPropA(close, kCancelProperty, reinterpret_cast<HANDLE>(1));
        SetWindowTextA(close, load_res_string(9010));
        busy_begin();
    } else {
        busy_end();
        SetWindowTextA(close, load_res_string(9011));
        RemovePropA(close, kCancelProperty);
    }
}

/* Close while running: the program's stop question; yes stops the operation after its current
 * step. */
static void ask_stop(void)
{
    // Without a stop_prompt hook the stop is taken as confirmed. Only a flag is set here; the
    // running operation ends when it looks at it.
    if (!g_coffer.hooks.stop_prompt || g_coffer.hooks.stop_prompt())
        g_stop_requested = true;
}

/* The Windows folder's explorer.exe with the folder quoted: never a program of that name in
 * the archive's folder. */
static void show_folder_window(const char *folder)
{
    char application[MAX_PATH];
    // The 14 held back are the 13 characters of "\explorer.exe" and the closing zero. With
    // MAX_PATH at 260 the folder may have up to 245 characters, giving 259 with the zero. A folder
    // that does not fit makes the call return the size it needs, which the next test refuses.
    UINT n = GetWindowsDirectoryA(application, MAX_PATH - 14);
    if (!n || n >= MAX_PATH - 14)
        return;
    lstrcatA(application, "\\explorer.exe");
    char line[2 * MAX_PATH + 16];
    snprintf(line, sizeof line, "explorer.exe \"%s\"", folder);
    // wizard_take_started_process hands over the process handle; nothing waits for this window, so
    // the handle is closed at once.
    if (g_wizard_seams.start_program(application, line))
        if (HANDLE process = wizard_take_started_process())
            CloseHandle(process);
}

static void store_extract_checkboxes(HWND frame)
{
    g_wiz_options.overwrite = IsDlgButtonChecked(frame, IDC_WIZ_OVERWRITE) == BST_CHECKED;
    // The icon box is shown only when chicago is set, so otherwise its state says nothing and the
    // stored option is left alone.
    if (g_coffer.chicago)
        g_wiz_options.show_icon = IsDlgButtonChecked(frame, IDC_WIZ_SHOW_ICON) == BST_CHECKED;
    g_wiz_options.changed = true;
}

static void show_target(HWND frame)
{
    HWND text = GetDlgItem(frame, IDC_WIZ_TARGET);
    // Only this copy is shortened with an ellipsis; s_target keeps the full path for the
    // extraction.
    char shown[MAX_PATH];
    lstrcpynA(shown, s_target, sizeof shown);
    HDC dc = GetDC(text);
    // The control's own font is selected first, since the shortening depends on text widths.
    // DT_CALCRECT makes DrawText measure without painting, and DT_MODIFYSTRING writes the
    // shortened path back into the copy. The old font goes back before the DC is released.
    HFONT old = static_cast<HFONT>(SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(text, WM_GETFONT, 0, 0))));
    RECT r;
    GetClientRect(text, &r);
    DrawTextA(dc, shown, -1, &r, DT_PATH_ELLIPSIS | DT_MODIFYSTRING | DT_CALCRECT | DT_SINGLELINE);
    SelectObject(dc, old);
    ReleaseDC(text, dc);
    SetWindowTextA(text, shown);
}

static void run_extraction(HWND frame)
{
    // The check boxes are read before they are hidden, and the options they set are used further
    // down for overwriting and for showing the folder.
    store_extract_checkboxes(frame);
    for (int id : {IDC_WIZ_OVERWRITE, IDC_WIZ_SHOW_ICON, IDC_WIZ_VIEW_DOC, IDC_WIZ_CHOOSE_FOLDER})
        wizard_show_control(frame, id, false);
    wizard_show_control(frame, IDC_WIZ_PROGRESS, true);
    wizard_show_control(frame, IDC_WIZ_PROGRESS_TEXT, true);
    set_running(frame, true);
    // Cleared before and after the operation: a stop left over from an earlier run would end this
    // one, and one asked for during this run must not reach the next.
    g_stop_requested = false;
    char target[MAX_PATH];
    lstrcpynA(target, s_target, sizeof target);
    /* the operation's progress meter shows in the page */
    g_status.meter.redirect_to(GetDlgItem(frame, IDC_WIZ_PROGRESS));
    bool ok = g_wizard_seams.extract_all(target, g_wiz_options.overwrite);
    // The meter is taken off the page's control right after the operation, before another page can
    // replace the control it draws in.
    g_status.meter.redirect_to(nullptr);
    g_stop_requested = false;
    // This comes before the window test so that busy_end runs and s_running is cleared even when
    // the frame was destroyed during the operation.
    set_running(frame, false);
    // The frame can be gone by now, as messages may have been handled meanwhile; no page can be
    // loaded into it then.
    if (!IsWindow(frame))
        return;
    if (ok) {
        SendDlgItemMessageA(frame, IDC_WIZ_PROGRESS, PBM_SETPOS, 100, 0);
        if (g_wiz_options.show_icon && g_coffer.chicago)
            show_folder_window(target);
        wizard_load_page("WIZ_GENERIC", unzip_complete_page_proc);
    } else
        wizard_load_page("WIZ_EXTRACT1", extract_page_proc);
}

static int CALLBACK browse_callback(HWND hwnd, UINT msg, LPARAM, LPARAM data)
{
    // Once the dialog is ready it selects the folder passed in lParam; TRUE says that the data is
    // a path string and not an item list.
    if (msg == BFFM_INITIALIZED)
        SendMessageA(hwnd, BFFM_SETSELECTIONA, TRUE, data);
    return 0;
}

static void choose_folder(HWND frame)
{
    char title[128];
    lstrcpynA(title, load_res_string(9025), sizeof title);
    char chosen[MAX_PATH];
    BROWSEINFOA bi = {};
    bi.hwndOwner = frame;
    bi.pszDisplayName = chosen;
    bi.lpszTitle = title;
    bi.ulFlags = BIF_RETURNONLYFSDIRS;
    bi.lpfn = browse_callback;
    bi.lParam = LPARAM(s_target);
    // Set only around the modal call, so that help asked for inside the folder dialog opens this
    // topic; it has to be reset on cancel too, hence before the pidl test.
    g_wizard.help_override = 20010;
    LPITEMIDLIST pidl = SHBrowseForFolderA(&bi);
    g_wizard.help_override = 0;
    if (!pidl)
        return;
    // A chosen item that has no file system path leaves the target as it was. The item list
    // belongs to the caller and is freed in either case.
    if (SHGetPathFromIDListA(pidl, chosen) && chosen[0]) {
        lstrcpynA(s_target, chosen, sizeof s_target);
        show_target(frame);
    }
    CoTaskMemFree(pidl);
}

/**********************************************************************
 * extract_page_proc
 */
BOOL extract_page_proc(HWND frame, UINT msg, WPARAM wp, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        SetWindowTextA(frame, (res_text(8004) + " - " + res_text(8014)).c_str());
        wizard_append_archive_name(frame);
        wizard_set_bold_font(frame, IDC_WIZ_EXTRACT_HEADING);
        wizard_show_control(frame, IDC_WIZ_PROGRESS, false);
        wizard_show_control(frame, IDC_WIZ_PROGRESS_TEXT, false);
        // Without a documentation entry the button is removed altogether; its command handler
        // looks the item up again instead of relying on this result.
        if (documentation_item() < 0)
            DestroyWindow(GetDlgItem(frame, IDC_WIZ_VIEW_DOC));
        CheckDlgButton(frame, IDC_WIZ_OVERWRITE, g_wiz_options.overwrite ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(frame, IDC_WIZ_SHOW_ICON, g_wiz_options.show_icon ? BST_CHECKED : BST_UNCHECKED);
        wizard_show_control(frame, IDC_WIZ_SHOW_ICON, g_coffer.chicago);
        // The target is worked out anew on each load of this page, so a folder picked with
        // choose_folder lasts only until the page is loaded again.
        extraction_target_for(g_ops.archive_path(), s_target);
        show_target(frame);
        SetDlgItemTextA(frame, IDC_WIZ_NEXT, load_res_string(8014));
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDC_WIZ_NEXT:
            if (!s_running)
                run_extraction(frame);
            return TRUE;
        case IDC_WIZ_BACK:
            store_extract_checkboxes(frame);
            wizard_load_page("WIZ_GETFILE", getfile_page_proc);
            return TRUE;
        case IDC_WIZ_CHOOSE_FOLDER:
            choose_folder(frame);
            return TRUE;
        case IDC_WIZ_VIEW_DOC: {
            int item = documentation_item();
            if (item >= 0) {
                // View acts on the list's selection, so the documentation item must be the only
                // one selected before the call.
                g_list.select_only(item);
                g_ops.view(frame);
            }
            return TRUE;
        }
        case IDC_WIZ_CLOSE:
        case IDCANCEL:
            // While an operation runs the button is a stop request, and TRUE keeps the frame from
            // closing. Otherwise the command falls through to FALSE and the frame closes as usual.
            if (s_running) {
                ask_stop();
                return TRUE;
            }
            break;
        }
        break;
    case WM_DROPFILES:
        // A drop during the operation is refused, and the page must then free the drop handle
        // itself. With nothing running FALSE is returned and the handle stays with the frame.
        if (s_running) {
            DragFinish(reinterpret_cast<HDROP>(wp));
            message_box(0, frame, load_res_string(9004), MB_OK | MB_ICONEXCLAMATION);
            return TRUE;
        }
        break;
    case WM_WIZ_F1:
        show_help(frame, HELP_CONTEXT, 20005);
        return TRUE;
    }
    return FALSE;
}

/**********************************************************************
 * unzip_complete_page_proc
 */
BOOL unzip_complete_page_proc(HWND frame, UINT msg, WPARAM wp, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG: {
        set_frame_caption_text(frame, 9019);
        wizard_append_archive_name(frame);
        wizard_set_bold_font(frame, IDC_WIZ_GENERIC_HEADING);
        SetDlgItemTextA(frame, IDC_WIZ_GENERIC_HEADING, load_res_string(9020));
        char text[1400];
        // s_target still holds the folder the extract page used, since that page's reload is what
        // would reset it.
        snprintf(text, sizeof text, load_res_string(9097), s_target);
        if (g_wiz_options.show_icon && g_coffer.chicago)
            lstrcatA(text, load_res_string(9021));
        else if (!g_coffer.chicago)
            lstrcatA(text, load_res_string(9096));
        lstrcatA(text, load_res_string(9022));
        SetDlgItemTextA(frame, IDC_WIZ_GENERIC_TEXT, text);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDC_WIZ_BACK:
            wizard_load_page("WIZ_EXTRACT1", extract_page_proc);
            return TRUE;
        case IDC_WIZ_NEXT:
            wizard_load_page("WIZ_GETFILE", getfile_page_proc);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

/* The installation's temporary folder, "" when none. */
static char s_install_folder[MAX_PATH];

/* Removes the installation's temporary folder and everything in it. */
static void remove_install_folder(void)
{
    if (!s_install_folder[0])
        return;
    // SHFileOperation expects a list of names closed by a second zero. The buffer is zeroed and
    // two bytes longer than a path: with at most 259 characters copied into 262 bytes, zeros
    // remain after the name's own.
    char from[MAX_PATH + 2] = {};
    lstrcpynA(from, s_install_folder, MAX_PATH);
    SHFILEOPSTRUCTA op = {};
    op.wFunc = FO_DELETE;
    op.pFrom = from;
    op.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
    SHFileOperationA(&op);
    // Forgotten whether or not the deletion worked, so the same folder is not tried again and the
    // next installation starts afresh.
    s_install_folder[0] = '\0';
}

/* A fresh folder under the temporary folder for the archive's installation files. */
static bool make_install_folder(void)
{
    for (int i = 0; i < 1000; i++) {
        // The number is added straight after temp_prefix, so the prefix must end in a backslash:
        // "C:\Temp\" gives "C:\Temp\cywiz000". CreateDirectory both tests and creates, so a folder
        // that already exists is passed over and never shared; up to 999 is tried, and any other
        // error ends the search.
        snprintf(s_install_folder, sizeof s_install_folder, "%scywiz%03d", g_coffer.temp_prefix, i);
        if (CreateDirectoryA(s_install_folder, nullptr))
            return true;
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    // The caller shows the last error after this returns, so no call that could change it should
    // be put in between.
    s_install_folder[0] = '\0';
    return false;
}

/* The installation program inside the extracted files; false when it is not there. */
static bool setup_program_path(char *out)
{
    char relative[MAX_PATH];
    lstrcpynA(relative, g_current_archive.setup_program, sizeof relative);
    for (char *c = relative; *c; c++)
        if (*c == '/')
            *c = '\\';
    // The name comes from the archive and has to stay below the temporary folder: empty names, any
    // "..", a leading backslash and a colon are refused. "disk1/setup.exe" becomes
    // "disk1\setup.exe" and passes; "c:setup.exe" does not. The ".." test is a plain search, so a
    // name like "a..b.exe" is refused too.
    if (!relative[0] || strstr(relative, "..") || relative[0] == '\\' || strchr(relative, ':'))
        return false;
    snprintf(out, MAX_PATH, "%s\\%s", s_install_folder, relative);
    return GetFileAttributesA(out) != INVALID_FILE_ATTRIBUTES;
}

static int uninstall_entry_count(void)
{
    // Counts the subkeys of the Uninstall key, one for each registered program; a key that cannot
    // be opened counts as 0. Only the difference between two calls matters.
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall", 0, KEY_READ,
                      &key) != ERROR_SUCCESS)
        return 0;
    DWORD count = 0;
    RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr);
    RegCloseKey(key);
    return int(count);
}
// -1 until a count is taken when the installation page starts; clean_up_install compares only when
// it is 0 or more.
int g_wizard_uninstall_entries = -1;

static void show_install_status(HWND frame, const std::string &text)
{
    SetDlgItemTextA(frame, IDC_WIZ_GENERIC_TEXT, text.c_str());
    // Painted at once, because what follows waits or deletes files and would leave the old text on
    // screen.
    UpdateWindow(GetDlgItem(frame, IDC_WIZ_GENERIC_TEXT));
}

// Owned here: filled from wizard_take_started_process and closed only through
// forget_setup_process, which clears it so that it cannot be closed twice.
static HANDLE s_setup_process;   /* the running page's installation program, null when none */

static void forget_setup_process(void)
{
    if (s_setup_process)
        CloseHandle(s_setup_process);
    s_setup_process = nullptr;
}

/* The installation program must have ended before its files go: 681 while it runs (OK waits on
 * with the frame's messages dispatched, Cancel keeps the folder with 543: false). */
static bool wait_for_setup_end(HWND frame, const char *name)
{
    // No process, because none was started or no handle was handed over, means there is nothing to
    // wait for.
    if (!s_setup_process)
        return true;
    char text[900];
    snprintf(text, sizeof text, load_res_string(681), name);
    // Polls without waiting, so a program that has already ended brings up no question. While it
    // runs, each OK starts one round of waiting, after which this test decides whether to ask
    // again.
    while (WaitForSingleObject(s_setup_process, 0) == WAIT_TIMEOUT) {
        if (message_box(0, frame, text, MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK) {
            message_box_printf(0, frame, MB_ICONINFORMATION, load_res_string(543), s_install_folder);
            return false;
        }
        const DWORD start = GetTickCount();
        // The wait returns WAIT_OBJECT_0 + 1 when messages are pending; they are dispatched and
        // the wait goes on. The end of the process or the timeout gives another value and leaves
        // the loop, and the outer test then tells the two apart.
        while (GetTickCount() - start < 30000
               && MsgWaitForMultipleObjects(1, &s_setup_process, FALSE, 30000 - (GetTickCount() - start),
                                            QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
            MSG msg;
            // The queue is emptied completely, since the wait wakes only for new input and a
            // message left behind could sit there unhandled.
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        }
    }
    return true;
}

static bool s_cleaning_up;   /* the clean-up waits: the frame's commands are ignored meanwhile */

/* Removes the installation's temporary files once the installation program has ended, telling
 * it in the page's text (9051 while waiting, 9052 while removing), after 9050 when the program
 * added an uninstall entry. When the user stops waiting the files stay (543). */
static void clean_up_install(HWND frame)
{
    // No folder means nothing to remove; the handle is still let go.
    if (!s_install_folder[0]) {
        forget_setup_process();
        return;
    }
    std::string lead;
    // More uninstall entries than at the program's start are taken as a sign that it installed
    // something: 40 before and 41 now puts 9050 ahead of the status text.
    if (g_wizard_uninstall_entries >= 0 && uninstall_entry_count() > g_wizard_uninstall_entries)
        lead = res_text(9050) + "\n\n";
    show_install_status(frame, lead + res_text(9051));
    char program[MAX_PATH];
    // The path built by setup_program_path contains the backslash it adds itself, so strrchr finds
    // one here. If the program is no longer there, the name stored for the archive is shown as it
    // is.
    const char *name = setup_program_path(program) ? strrchr(program, '\\') + 1 : g_current_archive.setup_program;
    // The wait dispatches the frame's messages, so a click on Next or Close could enter this
    // clean-up a second time; the flag makes the page swallow commands until the wait is over.
    s_cleaning_up = true;
    const bool ended = wait_for_setup_end(frame, name);
    s_cleaning_up = false;
    forget_setup_process();
    if (!ended) {
        // Forgetting the name is what keeps the files: remove_install_folder does nothing without
        // it, and make_install_folder passes over the existing folder.
        s_install_folder[0] = '\0';   /* left for the user */
        return;
    }
    show_install_status(frame, lead + res_text(9052));
    remove_install_folder();
}

/**********************************************************************
 * install_running_page_proc
 *
 * The installation program starts on entry; Next, Close, Cancel or Classic remove the
 * temporary files first.
 */
BOOL install_running_page_proc(HWND frame, UINT msg, WPARAM wp, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG: {
        set_frame_caption_text(frame, 9012);
        wizard_append_archive_name(frame);
        EnableWindow(GetDlgItem(frame, IDC_WIZ_BACK), FALSE);
        wizard_set_bold_font(frame, IDC_WIZ_GENERIC_HEADING);
        SetDlgItemTextA(frame, IDC_WIZ_GENERIC_HEADING, load_res_string(9016));
        SetDlgItemTextA(frame, IDC_WIZ_GENERIC_TEXT, load_res_string(9017));
        // Counted before the program starts; taken later, an entry it adds could already be
        // included and 9050 would not appear.
        g_wizard_uninstall_entries = uninstall_entry_count();
        char program[MAX_PATH], line[MAX_PATH + 3];
        // When the program is not found nothing starts, and the clean-up later finds no process to
        // wait for.
        if (setup_program_path(program)) {
            snprintf(line, sizeof line, "\"%s\"", program);
            // Any handle from an earlier run is closed before the new one takes its place.
            forget_setup_process();
            if (!g_wizard_seams.start_program(program, line))
                show_last_error_box(frame);
            else
                s_setup_process = wizard_take_started_process();
        }
        return TRUE;
    }
    case WM_COMMAND:
        if (s_cleaning_up)
            return TRUE;
        switch (LOWORD(wp)) {
        case IDC_WIZ_NEXT:
            // The clean-up runs while this page's text control is still there to show its
            // progress; the list page follows even when the user chose to keep the files.
            clean_up_install(frame);
            wizard_load_page("WIZ_GETFILE", getfile_page_proc);
            return TRUE;
        case IDC_WIZ_CLOSE:
        case IDCANCEL:
        case IDC_WIZ_CLASSIC:
            // FALSE after the clean-up lets the frame carry out the close or the change to the
            // classic interface.
            clean_up_install(frame);
            return FALSE;
        }
        break;
    case WM_DROPFILES:
        // Drops are refused for as long as this page is up, not only while a process runs: a new
        // archive would replace the one whose installation is under way.
        DragFinish(reinterpret_cast<HDROP>(wp));
        message_box(0, frame, load_res_string(9004), MB_OK | MB_ICONEXCLAMATION);
        return TRUE;
    }
    return FALSE;
}

/**********************************************************************
 * install_ready_page_proc
 */
BOOL install_ready_page_proc(HWND frame, UINT msg, WPARAM wp, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        set_frame_caption_text(frame, 9012);
        wizard_append_archive_name(frame);
        wizard_set_bold_font(frame, IDC_WIZ_GENERIC_HEADING);
        SetDlgItemTextA(frame, IDC_WIZ_GENERIC_HEADING, load_res_string(9013));
        SetDlgItemTextA(frame, IDC_WIZ_GENERIC_TEXT, load_res_string(9014));
        SetDlgItemTextA(frame, IDC_WIZ_NEXT, load_res_string(9015));
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDC_WIZ_NEXT:
            wizard_load_page("WIZ_GENERIC", install_running_page_proc);
            return TRUE;
        case IDC_WIZ_BACK:
            // Going back gives up the extracted files; Next on the install page extracts them
            // again into a new folder.
            remove_install_folder();
            wizard_load_page("WIZ_INSTALL1", install_page_proc);
            return TRUE;
        // Unlike the running page, this one calls wizard_close itself and returns TRUE, because it
        // needs the outcome: if the close is refused, the page stays and Next still needs the
        // extracted files.
        case IDC_WIZ_CLOSE:
        case IDCANCEL:
        case IDC_WIZ_CLASSIC:
            /* the frame's close handling; the files go only when the frame closes */
            if (wizard_close(LOWORD(wp)))
                remove_install_folder();
            return TRUE;
        }
        break;
    case WM_DROPFILES:
        DragFinish(reinterpret_cast<HDROP>(wp));
        message_box(0, frame, load_res_string(9004), MB_OK | MB_ICONEXCLAMATION);
        return TRUE;
    }
    return FALSE;
}

/* Extracts the archive into a fresh temporary folder, then the install-ready page. */
static void prepare_installation(HWND frame)
{
    wizard_show_control(frame, IDC_WIZ_VIEW_DOC, false);
    wizard_show_control(frame, IDC_WIZ_PROGRESS, true);
    wizard_show_control(frame, IDC_WIZ_PROGRESS_TEXT, true);
    // s_install_folder remembers a single folder, so one left from an earlier attempt must go
    // before its name is overwritten.
    remove_install_folder();
    if (!make_install_folder()) {
        show_last_error_box(frame);
        return;
    }
    set_running(frame, true);
    g_stop_requested = false;
    g_status.meter.redirect_to(GetDlgItem(frame, IDC_WIZ_PROGRESS));
    // Overwriting is on whatever the user's option says, so the extraction has nothing to ask
    // about in a folder made for it alone.
    bool ok = g_wizard_seams.extract_all(s_install_folder, true);
    g_status.meter.redirect_to(nullptr);
    g_stop_requested = false;
    set_running(frame, false);
    if (!IsWindow(frame))
        return;
    if (ok)
        wizard_load_page("WIZ_GENERIC", install_ready_page_proc);
    else {
        // A failed or stopped extraction leaves a partial set of files, which must not be offered
        // for installation; the user is back at the page to try again.
        remove_install_folder();
        wizard_load_page("WIZ_INSTALL1", install_page_proc);
    }
}

/**********************************************************************
 * install_page_proc
 *
 * A self-extractor to be run directly is started itself, by its full name.
 */
BOOL install_page_proc(HWND frame, UINT msg, WPARAM wp, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG: {
        wizard_append_archive_name(frame);
        wizard_set_bold_font(frame, IDC_WIZ_INSTALL_HEADING);
        wizard_show_control(frame, IDC_WIZ_PROGRESS, false);
        wizard_show_control(frame, IDC_WIZ_PROGRESS_TEXT, false);
        wizard_show_control(frame, IDC_WIZ_VIEW_DOC, false);
        // The self-extractor needs no extraction first, so Next gets the same text, 9015, as on
        // the install-ready page, where it also starts a program.
        if (g_current_archive.run_directly) {
            SetDlgItemTextA(frame, IDC_WIZ_INSTALL_HEADING, load_res_string(6));
            SetDlgItemTextA(frame, IDC_WIZ_INSTALL_TEXT, load_res_string(10));
            SetDlgItemTextA(frame, IDC_WIZ_NEXT, load_res_string(9015));
        } else {
            std::string text = res_text(8030) + res_text(8031);
            SetDlgItemTextA(frame, IDC_WIZ_INSTALL_TEXT, text.c_str());
        }
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDC_WIZ_NEXT:
            if (g_current_archive.run_directly) {
                char path[MAX_PATH], line[MAX_PATH + 3];
                // The same path is given as the program to start and, in quotes, as its command
                // line, so a space in it cannot split the name. The line fits: at most 259
                // characters, two quotes and the closing zero take 262 of 263 bytes.
                lstrcpynA(path, g_current_archive.path, sizeof path);
                snprintf(line, sizeof line, "\"%s\"", path);
                if (!g_wizard_seams.start_program(path, line))
                    show_last_error_box(frame);
                else if (HANDLE process = wizard_take_started_process())
                    CloseHandle(process);
                // The wizard returns to the list whether or not the start worked; it keeps no
                // handle and does not wait for the self-extractor.
                wizard_load_page("WIZ_GETFILE", getfile_page_proc);
            } else if (!s_running) {
                prepare_installation(frame);
            }
            return TRUE;
        case IDC_WIZ_CLOSE:
        case IDCANCEL:
            // Only the extraction in prepare_installation sets s_running on this page; during it
            // Close asks to stop, and at other times the frame closes.
            if (s_running) {
                ask_stop();
                return TRUE;
            }
            break;
        case IDC_WIZ_BACK:
            wizard_load_page("WIZ_GETFILE", getfile_page_proc);
            return TRUE;
        }
        break;
    case WM_WIZ_F1:
        show_help(frame, HELP_CONTEXT, 20006);
        return TRUE;
    }
    return FALSE;
}
