/* The wizard frame: one modal dialog (8109) whose page area shows one page at a time. A page is
 * a dialog template whose controls the frame creates itself as its own children, so the page's
 * procedure receives the frame's messages; the frame's fixed buttons and side bitmap lie outside
 * the page area and stay. */
#include "wizard_internal.h"

#include <commctrl.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>

#include "archiver/ops/ops.h"
#include "archiver/core/coffer.h"
#include "archiver/core/common/common.h"
#include "archiver/core/hooks/ops_hooks.h"
#include "resource_ids.h"

wizard_frame g_wizard;

static const char kWizardProperty[] = "wizard";

/**********************************************************************
 * destroy_page_controls
 *
 * Every child whose rectangle meets the page area, but the area itself.
 */
static void destroy_page_controls(HWND frame)
{
    HWND area = GetDlgItem(frame, IDC_WIZ_PAGE_AREA);
    RECT area_rect, child_rect, meet;
    GetWindowRect(area, &area_rect);
    std::vector<HWND> doomed;
    for (HWND child = GetWindow(frame, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        GetWindowRect(child, &child_rect);
        if (child != area && IntersectRect(&meet, &child_rect, &area_rect))
            doomed.push_back(child);
    }
    for (HWND child : doomed)
        DestroyWindow(child);
    MapWindowPoints(nullptr, frame, reinterpret_cast<POINT *>(&area_rect), 2);
    InflateRect(&area_rect, 0, 0);
    area_rect.left += 10;
    area_rect.top += 15;
    area_rect.right -= 10;
    area_rect.bottom -= 10;
    InvalidateRect(frame, &area_rect, TRUE);
}

/**********************************************************************
 * create_page_controls
 *
 * The template's items in order, after the page area in Z order; an item carrying the page
 * area's id is not created. False when a control cannot be made.
 */
static bool create_page_controls(HWND frame, const page_template &page)
{
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(frame, WM_GETFONT, 0, 0));
    HWND previous = GetDlgItem(frame, IDC_WIZ_PAGE_AREA);
    for (const page_item &item : page.items) {
        if (item.id == IDC_WIZ_PAGE_AREA)
            continue;
        RECT r = {item.x, item.y, item.x + item.cx, item.y + item.cy};
        MapDialogRect(frame, &r);
        HWND control = CreateWindowExA(WS_EX_NOPARENTNOTIFY, item.class_name, item.title, item.style, r.left, r.top,
                                       r.right - r.left, r.bottom - r.top, frame,
                                       reinterpret_cast<HMENU>(UINT_PTR(item.id)), g_coffer.instance,
                                       item.creation_data ? const_cast<BYTE *>(item.creation_data) : nullptr);
        if (!control)
            return false;
        SendMessageA(control, WM_SETFONT, WPARAM(font), FALSE);
        SetWindowPos(control, previous, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        previous = control;
    }
    return true;
}

static void set_frame_caption(HWND frame, const char *page_caption)
{
    char caption[600];
    if (g_wizard.setup_mode)
        lstrcpynA(caption, load_res_string(9001), sizeof caption);
    else {
        char product[128];
        lstrcpynA(product, load_res_string(8004), sizeof product);
        snprintf(caption, sizeof caption, "%s - %s", product, page_caption);
    }
    SetWindowTextA(frame, caption);
}

/**********************************************************************
 * wizard_load_page
 *
 * Replaces the page; with a missing or unusable template "DLGERR_RESOURCE_PROBLEM" is shown and
 * the previous procedure stays. Back and Next come back enabled, Next the default with the
 * focus; then the page initialises itself.
 */
bool wizard_load_page(const char *name, wizard_page_proc proc)
{
    HWND frame = g_wizard.window;
    destroy_page_controls(frame);
    page_template page;
    if (!load_page_template(name, &page) || !create_page_controls(frame, page)) {
        message_box_raw(0, frame, "DLGERR_RESOURCE_PROBLEM", "", MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    set_frame_caption(frame, page.caption);
    g_wizard.page = proc;
    lstrcpynA(g_wizard.page_name, name, sizeof g_wizard.page_name);
    EnableWindow(GetDlgItem(frame, IDC_WIZ_BACK), TRUE);
    EnableWindow(GetDlgItem(frame, IDC_WIZ_NEXT), TRUE);
    /* a page that renames Next (Descomprimir, Install Now) does so for itself only */
    SetDlgItemTextA(frame, IDC_WIZ_NEXT, load_res_string(8013));
    SetFocus(GetDlgItem(frame, IDC_WIZ_NEXT));
    set_default_push_button(frame, IDC_WIZ_NEXT);
    SendDlgItemMessageA(frame, IDC_WIZ_BACK, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    /* the old shell's controls take the normal font first, so that a page's headings stay bold */
    if (!g_coffer.chicago)
        wizard_apply_normal_font(frame);
    proc(frame, WM_INITDIALOG, 0, 0);
    if (g_coffer.chicago)
        wizard_subclass_etched_line(GetDlgItem(frame, IDC_WIZ_PAGE_LINE));
    /* the page's texts and fonts were set after its controls first painted */
    RedrawWindow(frame, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    return true;
}

/**********************************************************************
 * wizard_close
 *
 * In the wizard (but for Classic) the interface question may keep the frame open; in setup an
 * unfinished setup is confirmed first. Then the frame ends with `result`.
 */
bool wizard_close(int result)
{
    HWND frame = g_wizard.window;
    if (!g_wizard.setup_mode) {
        if (result != IDC_WIZ_CLASSIC && !wizard_confirm_mode_switch(frame))
            return false;
        if (g_wiz_options.changed)
            wizard_save_options();
        g_found.current = false;
        if (g_coffer.main_window)
            center_window_over(g_coffer.main_window, frame);
    } else if (!g_wizard.setup_finished) {
        if (message_box(0, frame, load_res_string(9000), MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION) != IDYES)
            return false;
    }
    EndDialog(frame, result);
    return true;
}

/* One dropped file opens as the current archive; more than one, or while busy, is refused. */
static void drop_files(HWND frame, HDROP drop)
{
    UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    char path[MAX_PATH] = "";
    if (count == 1)
        DragQueryFileA(drop, 0, path, sizeof path);
    DragFinish(drop);
    if (count != 1) {
        message_box(0, frame, load_res_string(9002), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (g_coffer.busy_count > 0) {
        message_box(0, frame, load_res_string(9003), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (g_wizard_seams.open_archive(path)) {
        g_found.current = false;
        wizard_load_page("WIZ_GETFILE", getfile_page_proc);
    }
}

static void on_init(HWND frame)
{
    g_wizard.window = frame;
    g_coffer.wizard_window = frame;
    if (g_coffer.main_window)
        SetPropA(g_coffer.main_window, kWizardProperty, frame);
    if (g_coffer.chicago) {
        SetWindowLongPtrA(frame, GWL_EXSTYLE, GetWindowLongPtrA(frame, GWL_EXSTYLE) | WS_EX_APPWINDOW);
        SetWindowLongPtrA(frame, GWL_STYLE, GetWindowLongPtrA(frame, GWL_STYLE) & ~WS_SYSMENU);
        SendMessageA(frame, WM_SETICON, ICON_BIG,
                     LPARAM(LoadIconA(g_coffer.instance, MAKEINTRESOURCEA(IDI_COFFER_WIZARD))));
    }
    if (!g_wizard.centred) {
        g_wizard.centred = true;
        if (g_wizard.setup_mode || !g_coffer.main_window)
            center_dialog(frame);
        else
            center_window_over(frame, g_coffer.main_window);
    }
    if (g_wizard.setup_mode) {
        /* the setup's pages lead into the wizard, never to the classic window */
        for (int id : {IDC_WIZ_HELP, IDC_WIZ_CLASSIC}) {
            ShowWindow(GetDlgItem(frame, id), SW_HIDE);
            EnableWindow(GetDlgItem(frame, id), FALSE);
        }
    }
    wizard_bitmap_show(false, GetDlgItem(frame, IDC_WIZ_BITMAP));
    if (g_coffer.chicago)
        wizard_subclass_etched_line(GetDlgItem(frame, IDC_WIZ_LINE));
    else
        wizard_apply_normal_font(frame);
    PostMessageA(frame, WM_WIZ_START, 0, 0);
}

static BOOL on_command(HWND frame, WPARAM wp, LPARAM lp)
{
    const int id = LOWORD(wp);
    switch (id) {
    case IDC_WIZ_CLASSIC:
        if (g_coffer.busy_count > 0) {
            message_box(0, frame, load_res_string(9047), MB_OK | MB_ICONEXCLAMATION);
            return TRUE;
        }
        /* fall through */
    case IDCANCEL:
    case IDC_WIZ_CLOSE:
        if (g_wizard.page && g_wizard.page(frame, WM_COMMAND, wp, lp))
            return TRUE;
        wizard_close(id);
        return TRUE;
    case IDC_WIZ_HELP:
        PostMessageA(frame, WM_WIZ_F1, 0, 0);
        return TRUE;
    case IDC_WIZ_OPTIONS:
        return wizard_options_sheet(frame, true);
    }
    return FALSE;
}

/**********************************************************************
 * frame_proc
 *
 * F1 first (an override topic opens at once); then the frame's own handlers, then the page;
 * what neither took: F1's default topic and drops.
 */
static INT_PTR CALLBACK frame_proc(HWND frame, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_WIZ_F1) {
        HWND active = GetActiveWindow();
        if (g_wizard.help_override) {
            show_help(active ? active : frame, HELP_CONTEXT, g_wizard.help_override);
            return TRUE;
        }
        if (active && active != frame) {
            PostMessageA(active, msg, wp, lp);
            return TRUE;
        }
    }
    switch (msg) {
    case WM_INITDIALOG:
        on_init(frame);
        return FALSE;
    case WM_COMMAND:
        if (on_command(frame, wp, lp))
            return TRUE;
        break;
    case WM_WIZ_START:
        wizard_subclass_side_bitmap(GetDlgItem(frame, IDC_WIZ_BITMAP));
        wizard_load_page(g_wizard.start_name, g_wizard.start_page);
        return TRUE;
    case WM_ACTIVATE:
        if (LOWORD(wp) != WA_INACTIVE) {
            wizard_bitmap_show(false, GetDlgItem(frame, IDC_WIZ_BITMAP));
            wizard_bitmap_realize(frame);
            PostMessageA(frame, WM_WIZ_REPAINT_BITMAP, 0, 0);
        }
        break;
    case WM_PALETTECHANGED:
        if (HWND(wp) == frame)
            return TRUE;
        /* fall through */
    case WM_WIZ_REPAINT_BITMAP:
        wizard_bitmap_realize(frame);
        return TRUE;
    case WM_DESTROY:
        if (g_coffer.main_window)
            RemovePropA(g_coffer.main_window, kWizardProperty);
        break;
    }
    if (g_wizard.page && g_wizard.page(frame, msg, wp, lp))
        return TRUE;
    if (msg == WM_WIZ_F1) {
        show_help(frame, HELP_CONTEXT, g_wizard.setup_mode ? 20000 : 20);
        return TRUE;
    }
    if (msg == WM_DROPFILES) {
        drop_files(frame, reinterpret_cast<HDROP>(wp));
        return TRUE;
    }
    return FALSE;
}

/**********************************************************************
 * wizard_run_frame
 */
INT_PTR wizard_run_frame(HWND owner)
{
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_WIN95_CLASSES | ICC_PROGRESS_CLASS | ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&icc);
    g_coffer.wizard_mode = true;
    g_wizard.page = nullptr;
    g_wizard.page_name[0] = '\0';
    wizard_create_fonts();
    INT_PTR result = run_dialog(g_coffer.instance, IDD_WIZARD_FRAME, owner, frame_proc);
    if (g_coffer.main_window)
        RemovePropA(g_coffer.main_window, kWizardProperty);
    g_coffer.wizard_window = nullptr;
    g_wizard.window = nullptr;
    wizard_bitmap_free();
    g_wizard.page = nullptr;
    found_list_reset();
    if (g_wiz_options.changed)
        wizard_save_options();
    return result;
}

/**********************************************************************
 * wizard_run
 *
 * The wizard opens archives by their full paths: while it runs an open leaves the current
 * folder alone.
 */
bool wizard_run(HWND owner)
{
    const char *named = g_ops.archive_path();
    g_wizard.named_at_start = named && *named;
    g_wizard.start_name = "WIZ_WELCOME";
    g_wizard.start_page = welcome_page_proc;
    g_wizard.setup_mode = false;
    wizard_load_options();
    if (owner)
        ShowWindow(owner, SW_HIDE);
    set_open_changes_folder(false);
    const bool classic = wizard_run_frame(owner) == IDC_WIZ_CLASSIC;
    set_open_changes_folder(true);
    return classic;
}
