/* The start-up association check and its prompt (3300). */
#include "shell.h"

#include <cstdio>
#include <cstring>

#include "archiver/core/coffer.h"
#include "archiver/core/common/common.h"
#include "archiver/core/common/services.h"
#include "resource_ids.h"
#include "archiver/core/settings/settings.h"
#include "reg.h"

namespace {

// Shared by the whole prompt: assoc_prompt fills it, prompt_proc picks its wording from it and
// show_information displays it. As there is one buffer, only one prompt may be open at a time.
char s_current_line[MAX_PATH + 16];   /* the win.ini [extensions] "zip" line, read before the prompt */

// The arguments must keep the order of string 660: this program's path, the win.ini line, then the
// type registered for ".zip".
void show_information(HWND dialog)
{
    char program[MAX_PATH], zip_type[MAX_PATH];
    GetModuleFileNameA(nullptr, program, sizeof program);
    reg_get_string(g_shell.classes, ".zip", nullptr, zip_type, sizeof zip_type);
    message_box_printf(0, dialog, MB_OK | MB_ICONINFORMATION, load_res_string(660), program, s_current_line,
                       zip_type);
}

INT_PTR CALLBACK prompt_proc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp)
{
    if (dialog_common_messages(dialog, msg, wp, lp))
        return TRUE;
    switch (msg) {
    case WM_INITDIALOG: {
        char text[1024];
        // strstr is case-sensitive, hence the three spellings. A line such as
        // "C:\COFFER\coffer32.exe ^.ZIP" selects string 656, one naming another program 657.
        const bool ours = strstr(s_current_line, "coffer") || strstr(s_current_line, "Coffer") ||
                          strstr(s_current_line, "COFFER");
        snprintf(text, sizeof text, "%s%s%s", load_res_string(655), load_res_string(ours ? 656 : 657),
                 load_res_string(659));
        SetDlgItemTextA(dialog, IDC_ASSOC_TEXT, text);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDYES:
        case IDOK:
        case IDNO:
        case IDCANCEL: {
            // Enter can arrive as IDOK, and Esc or the close box as IDCANCEL; they are folded into
            // yes and no, so callers need only compare with IDYES.
            const bool yes = LOWORD(wp) == IDYES || LOWORD(wp) == IDOK;
            // Saved with either answer. From then on assoc_check_at_startup returns without
            // asking, even when the registry is wrong.
            if (IsDlgButtonChecked(dialog, IDC_ASSOC_NO_MORE) == BST_CHECKED)
                settings_write_string("Coffer", "AssocMsg", "0", kSettingsFile);
            EndDialog(dialog, yes ? IDYES : IDNO);
            return TRUE;
        }
        case IDC_ASSOC_INFO:
            // The information and help buttons do not call EndDialog, so the question stays open
            // behind them.
            show_information(dialog);
            return TRUE;
        case IDC_ASSOC_HELP:
            show_help(dialog, HELP_CONTEXT, 194);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

}  // namespace

int assoc_prompt(HWND owner)
{
    // Read before run_dialog, because WM_INITDIALOG already uses the line while the dialog is
    // being created.
    settings_get_win_ini_string("extensions", "zip", "", s_current_line, sizeof s_current_line);
    return int(run_dialog(g_coffer.instance, IDD_ASSOC_PROMPT, owner, prompt_proc));
}

/**********************************************************************
 * assoc_check_at_startup
 *
 * ".zip" must be our type and its open command ours; otherwise the prompt (unless turned off)
 * applies the integration with the current options. A right registry with another win.ini line
 * rewrites the lines.
 */
void assoc_check_at_startup(HWND owner)
{
    char type[MAX_PATH + 1], command[2 * MAX_PATH], ours[2 * MAX_PATH];
    reg_get_string(g_shell.classes, ".zip", nullptr, type, sizeof type);
    shell_open_command(ours, sizeof ours);
    // The order matters: command is compared only after it was read successfully. As the expected
    // command holds the full program path, a program moved to another folder also counts as wrong.
    const bool registry_right =
        lstrcmpiA(type, kTypeName) == 0 &&
        reg_get_string(g_shell.classes, "Coffer\\shell\\open\\command", nullptr, command, sizeof command) &&
        lstrcmpiA(command, ours) == 0;
    if (!registry_right) {
        // A missing setting counts as 1, so the question is asked until the user turns it off.
        if (settings_get_int("Coffer", "AssocMsg", 1, kSettingsFile) != 1)
            return;
        if (assoc_prompt(owner) == IDYES) {
            shell_load_integration_options();
            // Set after loading, since the saved options may have associations off and would undo
            // the answer just given.
            g_integration.assoc = true;
            // Passing the current include value as the earlier one means "unchanged", so File
            // Manager is told to reload only during setup or an installation.
            shell_apply_integration(false, g_integration.include);
        }
        return;
    }
    char line[MAX_PATH + 16], our_line[MAX_PATH + 16];
    settings_get_win_ini_string("extensions", "zip", "", line, sizeof line);
    shell_extension_line("ZIP", our_line, sizeof our_line);
    // Only the ZIP line is tested, as a sample for all 18 extensions; one difference has every
    // line checked and those that differ rewritten. Case is ignored, so "^.zip" equals "^.ZIP".
    if (lstrcmpiA(line, our_line) != 0)
        shell_rewrite_extension_lines();
}
