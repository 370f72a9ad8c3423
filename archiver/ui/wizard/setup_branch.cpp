/* The setup in the wizard's frame (setup mode), taken when the setup's start-up interface page
 * chooses the wizard: the favourite-folder search page, then the count of favourite folders
 * (Back searches again), the setup actions with the wizard as start-up interface, a last page,
 * and then the wizard's welcome page in the same frame. Until the actions ran, leaving asks
 * whether to end an unfinished installation (the frame's close handling). */
#include "wizard_internal.h"

#include <cstdio>

#include "archiver/ops/ops.h"
#include "archiver/ui/setup/setup_wizard.h"
#include "archiver/core/coffer.h"
#include "archiver/core/common/common.h"
#include "archiver/core/hooks/ops_hooks.h"
#include "resource_ids.h"

static void show_heading(HWND frame, const char *heading, UINT text)
{
    wizard_set_bold_font(frame, IDC_WIZ_GENERIC_HEADING);
    SetDlgItemTextA(frame, IDC_WIZ_GENERIC_HEADING, heading);
    SetDlgItemTextA(frame, IDC_WIZ_GENERIC_TEXT, load_res_string(text));
}

/**********************************************************************
 * setup_done_page_proc
 *
 * The setup has ended: Next ends setup mode and goes on with the wizard (Back and Help come
 * back); Close or Cancel end the setup and leave the frame without the unfinished-setup
 * question.
 */
static BOOL setup_done_page_proc(HWND frame, UINT msg, WPARAM wp, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        show_heading(frame, load_res_string(9043), 9042);
        EnableWindow(GetDlgItem(frame, IDC_WIZ_BACK), FALSE);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDC_WIZ_NEXT: {
            setup_wizard_finish();
            g_wizard.setup_finished = true;
            g_wizard.setup_mode = false;
            EnableWindow(GetDlgItem(frame, IDC_WIZ_BACK), TRUE);
            HWND help = GetDlgItem(frame, IDC_WIZ_HELP);
            ShowWindow(help, SW_SHOW);
            EnableWindow(help, TRUE);
            wizard_load_page("WIZ_WELCOME", welcome_page_proc);
            return TRUE;
        }
        case IDC_WIZ_CLOSE:
        case IDCANCEL:
            g_wizard.setup_finished = true;
            setup_wizard_finish();
            return FALSE;   /* the frame's close handling ends it */
        }
        break;
    }
    return FALSE;
}

/**********************************************************************
 * setup_favourites_count_page_proc
 *
 * How many favourite folders the search left; Back searches again, Next runs the setup
 * actions with the wizard start-up and shows the last page.
 */
BOOL setup_favourites_count_page_proc(HWND frame, UINT msg, WPARAM wp, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG: {
        wizard_load_options();
        char heading[300];
        snprintf(heading, sizeof heading, load_res_string(9041), g_wiz_options.favourites.count);
        show_heading(frame, heading, 9040);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDC_WIZ_BACK:
            wizard_load_page("SETUP_WIZSEARCH", wizsearch_page_proc);
            return TRUE;
        case IDC_WIZ_NEXT:
            if (g_wiz_options.changed)
                wizard_save_options();
            setup_wizard_actions(frame);
            /* read again: the start-up interface is now the wizard */
            wizard_forget_options();
            wizard_load_options();
            g_wizard.setup_just_completed = true;
            wizard_load_page("WIZ_GENERIC", setup_done_page_proc);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

/**********************************************************************
 * setup_run_wizard
 *
 * The frame in setup mode from the search page. Afterwards the wizard interface is no longer
 * in use; true when Classic ended the frame.
 */
bool setup_run_wizard(HWND owner)
{
    const char *named = g_ops.archive_path();
    g_wizard.named_at_start = named && *named;
    g_wizard.start_name = "SETUP_WIZSEARCH";
    g_wizard.start_page = wizsearch_page_proc;
    g_wizard.setup_mode = true;
    g_wizard.setup_finished = false;
    g_wizard.setup_just_completed = false;
    wizard_load_options();
    set_open_changes_folder(false);
    const INT_PTR result = wizard_run_frame(owner);
    set_open_changes_folder(true);
    g_wizard.setup_mode = false;
    g_coffer.wizard_mode = false;
    return result == IDC_WIZ_CLASSIC;
}
