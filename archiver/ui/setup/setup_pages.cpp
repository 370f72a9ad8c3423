/* The setup pages: intro, start-up interface, express or custom, the shell page of this shell,
 * the Program Manager group and the finish page. Each page is a dialog of its own; the
 * sequence below moves between them on Back and Next. */
#include "setup.h"

#include <utility>

#include "archiver/ops/progman/progman.h"
#include "archiver/core/coffer.h"
#include "archiver/core/common/common.h"
#include "archiver/core/common/services.h"
#include "archiver/core/hooks/ops_hooks.h"
#include "pages/pages.h"
#include "resource_ids.h"
#include "archiver/core/settings/settings.h"
#include "setup_wizard.h"
#include "shell/shell.h"

// Runs an interactive setup as a loop of modal dialogs. setup_run_pages picks a page and show
// displays it; page_proc fills it through init_page, applies it through apply_page on Next and
// hands the choice back as the dialog result, from which the loop picks the following page. The
// page on display is shared through s_page, which show must set before the dialog is created
// because init_page already switches on it. The shell and group pages take effect at their own
// Next, so a later Cancel does not undo them. Express leaves the work to complete_setup, while the
// custom path marks that work as done.
enum {
    IDD_SETUP_INTRO = 10090, IDD_SETUP_FINISH = 10091, IDD_SETUPTYPE = 10100, IDD_SETUP_EXPRESSCUSTOM = 10110,
    IDD_SETUPEXPLORER = 10120, IDD_SETUP_FILEMAN = 10130, IDD_SETUPLOC = 10300,
    IDC_SETUP_HEADING = 10092, IDC_SETUP_TEXT = 10093, IDC_SETUP_BACK = 12323, IDC_SETUP_NEXT = 12324,
    // An id has a meaning only together with its page: 10102 is Classic on the start-up page and
    // Express on the next one. The values handed to EndDialog must differ from one another,
    // though, as 2 (Cancel), 12323, 12324, 10101 and 10103 do.
    IDC_TYPE_WIZARD = 10101, IDC_TYPE_CLASSIC = 10102, IDC_EXPRESS = 10102, IDC_CUSTOM = 10103,
    IDC_EXPLANATION = 201, IDC_LOC_GROUP = 10302, IDC_LOC_SFX = 202, IDC_LOC_PROGRAMS = 10303,
    IDC_FM_ASSOC = 306, IDC_FM_INCLUDE = 303, IDC_FM_START = 301,
    IDS_THANKS = 9033, IDS_CHOOSE_TYPE = 9034, IDS_COMPLETE = 9038, IDS_FINISHED = 9039, IDS_NO_WIZARD = 9056,
    IDS_FEATURES = 10094, IDS_FINISH_TEXT = 10095,
};

namespace {
/* The page shown: its template and whether the express path was taken. */
struct page_state {
    UINT page;
    // Found while the group page is filled and read again at its Next, so that the self-extractor
    // item is asked for only when its maker was there.
    bool sfx_maker_found;
};
page_state s_page;

// Shows the heading in a bold copy of the dialog's own font. WM_GETFONT answers null for a dialog
// that uses the system font, and the heading then keeps its normal weight.
void set_heading(HWND page, UINT heading, UINT text)
{
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(page, WM_GETFONT, 0, 0));
    LOGFONTA lf;
    if (font && GetObjectA(font, sizeof lf, &lf)) {
        lf.lfWeight = FW_BOLD;
        HFONT bold = CreateFontIndirectA(&lf);
        // The property carries the font to WM_DESTROY, which removes it and deletes the font; a
        // control does not own the font that WM_SETFONT gives it.
        SetPropA(page, "setup.bold", bold);
        SendDlgItemMessageA(page, IDC_SETUP_HEADING, WM_SETFONT, reinterpret_cast<WPARAM>(bold), FALSE);
    }
    SetDlgItemTextA(page, IDC_SETUP_HEADING, load_res_string(heading));
    SetDlgItemTextA(page, IDC_SETUP_TEXT, load_res_string(text));
}

// Runs afresh whenever a page opens, because each showing is a new dialog. Choices made before a
// Back are gone and the defaults are set again.
void init_page(HWND page)
{
    switch (s_page.page) {
    case IDD_SETUP_INTRO:
        center_window_over(page, nullptr);   /* on the screen */
        set_heading(page, IDS_THANKS, IDS_FEATURES);
        EnableWindow(GetDlgItem(page, IDC_SETUP_BACK), FALSE);
        break;
    case IDD_SETUPTYPE:
        CheckRadioButton(page, IDC_TYPE_WIZARD, IDC_TYPE_CLASSIC, IDC_TYPE_CLASSIC);
        break;
    case IDD_SETUP_EXPRESSCUSTOM:
        CheckRadioButton(page, IDC_EXPRESS, IDC_CUSTOM, IDC_EXPRESS);
        if (!g_coffer.chicago)
            DestroyWindow(GetDlgItem(page, IDC_EXPLANATION));
        break;
    case IDD_SETUPEXPLORER:
        // Loaded when the page opens, because apply_page compares the associate box with the
        // loaded value to decide whether to ask 662. The boxes below start checked whatever was
        // loaded.
        shell_load_integration_options();
        CheckDlgButton(page, IDC_SYS_ASSOC, BST_CHECKED);
        CheckDlgButton(page, IDC_SYS_STARTMENU, BST_CHECKED);
        CheckDlgButton(page, IDC_SYS_DESKTOP, BST_CHECKED);
        CheckDlgButton(page, IDC_SYS_SHLEXT, BST_CHECKED);
        break;
    case IDD_SETUP_FILEMAN:
        CheckDlgButton(page, IDC_FM_ASSOC, BST_CHECKED);
        CheckDlgButton(page, IDC_FM_INCLUDE, BST_CHECKED);
        break;
    case IDD_SETUPLOC: {
        CheckDlgButton(page, IDC_LOC_GROUP, BST_CHECKED);
        char maker[MAX_PATH];
        s_page.sfx_maker_found = sfx_maker_own_path(maker, sizeof maker);
        ShowWindow(GetDlgItem(page, IDC_LOC_SFX), s_page.sfx_maker_found ? SW_SHOW : SW_HIDE);
        break;
    }
    case IDD_SETUP_FINISH:
        set_heading(page, IDS_COMPLETE, IDS_FINISH_TEXT);
        SetDlgItemTextA(page, IDC_SETUP_NEXT, load_res_string(IDS_FINISHED));
        // The actions have run by the time this page shows, and setup_run_pages takes any result
        // from it as the end.
        EnableWindow(GetDlgItem(page, IDC_SETUP_BACK), FALSE);
        break;
    }
    /* controls that follow a check box */
    if (s_page.page == IDD_SETUP_FILEMAN)
        EnableWindow(GetDlgItem(page, IDC_FM_START), IsDlgButtonChecked(page, IDC_FM_INCLUDE) == BST_CHECKED);
}

/* The help topic of a page: the shell pages and the finish page their own, the others the
 * setup's. */
WORD page_help_topic(UINT page)
{
    switch (page) {
    case IDD_SETUPEXPLORER:
        return 182;
    case IDD_SETUP_FILEMAN:
        return 134;
    case IDD_SETUP_FINISH:
        return g_setup.first_install ? 5 : 226;
    }
    return 20000;
}

void follow_checks(HWND page)
{
    if (s_page.page == IDD_SETUP_FILEMAN)
        EnableWindow(GetDlgItem(page, IDC_FM_START), IsDlgButtonChecked(page, IDC_FM_INCLUDE) == BST_CHECKED);
    // Without the group there is nowhere to put the self-extractor item, so its box is greyed
    // together with the group's.
    if (s_page.page == IDD_SETUPLOC)
        EnableWindow(GetDlgItem(page, IDC_LOC_SFX), IsDlgButtonChecked(page, IDC_LOC_GROUP) == BST_CHECKED);
}

bool checked(HWND page, int id)
{
    return IsDlgButtonChecked(page, id) == BST_CHECKED;
}

/* Next on a page: false keeps the page (a refusal was shown). */
bool apply_page(HWND page)
{
    switch (s_page.page) {
    case IDD_SETUPEXPLORER: {
        const bool include_before = g_integration.include;
        // Asks only when the association was on and its box is now clear. Any answer but Yes
        // checks the box again and keeps the page, before anything on it has been applied.
        if (!checked(page, IDC_SYS_ASSOC) && g_integration.assoc &&
            message_box(0, page, load_res_string(662), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) {
            CheckDlgButton(page, IDC_SYS_ASSOC, BST_CHECKED);
            return false;
        }
        g_integration.assoc = checked(page, IDC_SYS_ASSOC);
        g_integration.shlext = checked(page, IDC_SYS_SHLEXT);
        // Takes effect at once. A clear box also removes a shortcut that was there before this
        // setup.
        for (auto [id, csidl] : {std::pair{IDC_SYS_STARTMENU, CSIDL_STARTMENU}, std::pair{IDC_SYS_DESKTOP, CSIDL_DESKTOPDIRECTORY}}) {
            if (checked(page, id))
                shortcut_create(csidl);
            else
                shortcut_remove(csidl);
        }
        shell_apply_integration(true, include_before);
        // The custom path does not go through the shell step of complete_setup, which makes this
        // call otherwise.
        win95_register_uninstall(g_coffer.setup_no_uninstall);
        return true;
    }
    case IDD_SETUP_FILEMAN: {
        // The stored options come in first, so that include_before is the former value and the
        // three fields below replace what was loaded.
        shell_load_integration_options();
        const bool include_before = g_integration.include;
        g_integration.assoc = checked(page, IDC_FM_ASSOC);
        g_integration.include = checked(page, IDC_FM_INCLUDE);
        // A greyed box can still be checked, so include counts as well: include clear with start
        // checked gives start false.
        g_integration.start = g_integration.include && checked(page, IDC_FM_START);
        shell_apply_integration(false, include_before);
        return true;
    }
    case IDD_SETUPLOC:
        // "/noicon" wins over the box. The group is made before the program locations here, the
        // reverse of the order in complete_setup.
        if (checked(page, IDC_LOC_GROUP) && !g_coffer.setup_no_icon)
            g_setup_steps.program_group(s_page.sfx_maker_found && checked(page, IDC_LOC_SFX));
        g_setup_steps.program_locations();
        return true;
    }
    // The other pages have nothing to apply; their choice travels in the dialog result.
    return true;
}

INT_PTR CALLBACK page_proc(HWND page, UINT msg, WPARAM wp, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        init_page(page);
        return TRUE;
    case WM_DESTROY:
        if (HFONT bold = static_cast<HFONT>(RemovePropA(page, "setup.bold")))
            DeleteObject(bold);
        return FALSE;
    case WM_COFFER_F1:
    case WM_HELP:
        show_help(page, HELP_CONTEXT, page_help_topic(s_page.page));
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDC_SETUP_NEXT:
            if (s_page.page == IDD_SETUPTYPE && !checked(page, IDC_TYPE_WIZARD) && !checked(page, IDC_TYPE_CLASSIC)) {
                error_box(0, page, load_res_string(IDS_CHOOSE_TYPE));
                return TRUE;
            }
            if (s_page.page == IDD_SETUPTYPE && checked(page, IDC_TYPE_WIZARD) &&
                !(g_coffer.chicago || g_coffer.win_nt)) {
                message_box(0, page, load_res_string(IDS_NO_WIZARD), MB_OK | MB_ICONINFORMATION);
                return TRUE;
            }
            if (!apply_page(page))
                return TRUE;
            {
                /* the choice of a page is handed back through the result */
                INT_PTR result = IDC_SETUP_NEXT;
                if (s_page.page == IDD_SETUPTYPE && checked(page, IDC_TYPE_WIZARD))
                    result = IDC_TYPE_WIZARD;
                if (s_page.page == IDD_SETUP_EXPRESSCUSTOM && checked(page, IDC_CUSTOM))
                    result = IDC_CUSTOM;
                EndDialog(page, result);
            }
            return TRUE;
        case IDC_SETUP_BACK:
        case IDCANCEL:
            // Leaves without apply_page, so whatever was changed on the page is dropped.
            EndDialog(page, LOWORD(wp));
            return TRUE;
        case IDC_LOC_PROGRAMS:
            g_ops.program_locations(page);
            return TRUE;
        case IDC_FM_INCLUDE:
        case IDC_LOC_GROUP:
            follow_checks(page);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

/* While a page shows, F1 routed through the program's help asks for the page's topic. */
INT_PTR show(UINT page, HWND owner)
{
    s_page.page = page;
    const WORD saved_topic = g_coffer.help_topic;
    g_coffer.help_topic = page_help_topic(page);
    INT_PTR r = run_dialog(g_coffer.instance, page, owner, page_proc);
    g_coffer.help_topic = saved_topic;
    return r;
}
}  // namespace

/**********************************************************************
 * setup_run_pages
 *
 * Intro, start-up interface, express or custom, the custom pages, finish. Express runs the
 * setup actions quietly; the wizard start-up goes on in the wizard's frame (its result is
 * whether Classic ended it). Cancel on any page before the finish declines the
 * setup; the finish page ends it either way.
 */
bool setup_run_pages(HWND owner)
{
    // A null first step means that the table has not been filled yet; steps put there beforehand
    // are left alone.
    if (!g_setup_steps.program_locations)
        setup_reset_steps();
    UINT page = IDD_SETUP_INTRO;
    const UINT shell_page = g_coffer.chicago ? IDD_SETUPEXPLORER : IDD_SETUP_FILEMAN;
    for (;;) {
        INT_PTR r = show(page, owner);
        // Tested before Cancel, so that closing the finish page in any way still stores "Wizard"
        // and ends setup mode.
        if (page == IDD_SETUP_FINISH) {
            settings_write_string("Coffer", "Wizard", g_setup.wizard_start ? "1" : "0", kSettingsFile);
            setup_finish();
            return true;
        }
        // A dialog that could not be shown gives 0 or -1 and counts as a cancel. setup_finish is
        // not reached, so "Setup" keeps the "1" written by setup_enter_mode.
        if (r == IDCANCEL || r <= 0)
            return false;
        const bool back = r == IDC_SETUP_BACK;
        switch (page) {
        case IDD_SETUP_INTRO:
            page = IDD_SETUPTYPE;
            break;
        case IDD_SETUPTYPE:
            if (back) {
                page = IDD_SETUP_INTRO;
            } else if (r == IDC_TYPE_WIZARD) {
                // With a branch set the loop ends here, and setup_wizard_actions and
                // setup_wizard_finish are there to store "Wizard" and leave setup mode. Without
                // one, the actions run here and the finish page does both.
                g_setup.quiet = true;
                g_setup.wizard_start = true;
                /* the wizard's frame takes over: the favourite folders, the actions, the wizard */
                if (g_setup_wizard_branch)
                    return g_setup_wizard_branch(owner);
                complete_setup(owner);
                page = IDD_SETUP_FINISH;
            } else {
                page = IDD_SETUP_EXPRESSCUSTOM;
            }
            break;
        case IDD_SETUP_EXPRESSCUSTOM:
            g_setup.wizard_start = false;
            if (back) {
                page = IDD_SETUPTYPE;
            } else if (r == IDC_CUSTOM) {
                page = shell_page;
            } else {
                g_setup.quiet = true;
                complete_setup(owner);
                page = IDD_SETUP_FINISH;
            }
            break;
        case IDD_SETUPEXPLORER:
        case IDD_SETUP_FILEMAN:
            page = back ? IDD_SETUP_EXPRESSCUSTOM : IDD_SETUPLOC;
            break;
        case IDD_SETUPLOC:
            if (back) {
                page = shell_page;
            } else {
                // Keeps a later complete_setup from running, which would make both shortcuts again
                // after the Explorer page had removed them. The other choices were applied page by
                // page, so just these two steps remain.
                g_setup.actions_done = true;
                g_setup_steps.start_folder();
                g_setup_steps.save_options();
                page = IDD_SETUP_FINISH;
            }
            break;
        }
    }
}
