/* The one source of the commands' states: the state record of the running window, filled from
 * the open archive's row of the capability table, and whether the program has each command's
 * operation. The main menu, both right-button menus, the toolbar and the command guard (which
 * accelerators pass too) all judge with the rules of common/menu_states.cpp over this record. */
#include "coffer.h"

#include "bars/toolbar.h"
#include "common/common.h"
#include "common/services.h"
#include "hooks/ops_hooks.h"
#include "resource_ids.h"
#include "run/run.h"
#include "system/system.h"

/**********************************************************************
 * command_operation_installed
 *
 * Whether the operation a command hands over to is installed; commands the window carries out
 * itself always are.
 */
bool command_operation_installed(UINT c)
{
    const ops_hooks &o = g_ops;
    switch (c) {
    case IDM_NEW_ARCHIVE: return o.new_archive != nullptr;
    case IDM_OPEN: case IDM_FAVORITES: return o.open_dialog != nullptr;
    case IDM_ABOUT: return o.about != nullptr;
    case IDM_ADD: return o.add != nullptr;
    case IDM_DELETE: return o.delete_entries != nullptr;
    case IDM_EXTRACT: return o.extract != nullptr;
    case IDM_HELP_CONTENTS: return o.help_contents != nullptr;
    case IDM_VIEW_LAST_OUTPUT: return o.view_last_output != nullptr;
    case IDM_VIEW: return o.view != nullptr;
    case IDM_INSTALL: return o.install != nullptr;
    case IDM_CLOSE_ARCHIVE: return o.close_archive != nullptr;
    case IDM_CONFIGURATION: case IDM_FOLDERS_PAGE: case IDM_SYSTEM_PAGE: case IDM_SELECT_BUTTONS:
    case IDM_VIEW_PAGE:
        return o.config_sheet != nullptr;
    case IDM_PROGRAM_LOCATIONS: return o.program_locations != nullptr;
    case IDM_BROWSER_SUPPORT: return o.browser_config != nullptr;
    case IDM_CHECKOUT: return o.checkout != nullptr;
    case IDM_MAKE_EXE: return o.make_exe != nullptr;
    case IDM_VIRUS_SCAN: return o.virus_scan != nullptr && o.scanner_configured != nullptr;
    case IDM_COMMENT: return o.comment != nullptr;
    case IDM_PRINT: return o.print != nullptr;
    case IDM_TIP_OF_DAY: return o.tips != nullptr;
    case IDM_MOVE_ARCHIVE: return o.move_archive != nullptr;
    case IDM_TEST: case IDM_TEST_NO_CHECK: return o.test != nullptr;
    case IDM_COPY_ARCHIVE: return o.copy_archive != nullptr;
    case IDM_RENAME_ARCHIVE: return o.rename_archive != nullptr;
    case IDM_DELETE_ARCHIVE: return o.delete_archive != nullptr;
    case IDM_OPEN_ENTRY: return o.open_entry != nullptr;
    case IDM_SHELL_INTEGRATION: return o.shell_config != nullptr;
    case IDM_WIZARD: return o.wizard != nullptr && o.wizard_may_run != nullptr;
    case IDM_SHORTCUT: return o.shortcut != nullptr;
    case IDM_DECODE: return o.decode != nullptr;
    case IDM_INSTALL_OR_CHECKOUT: return o.install != nullptr && o.checkout != nullptr;
    }
    return true;
}

/* A fact of the open archive; false while its hook is missing. */
static bool ask(bool (*fact)(void))
{
    return fact && fact();
}

/**********************************************************************
 * current_menu_state
 *
 * What the rules look at now: the open archive and its type's capabilities, the output log,
 * the shell, the display and the installed operations.
 */
menu_state current_menu_state(void)
{
    menu_state s = {};
    s.archive_open = ask(g_ops.archive_open);
    if (s.archive_open) {
        s.type = g_ops.archive_type ? g_ops.archive_type() : 0;
        s.listing = ask(g_ops.archive_listing);
        s.spans_disks = ask(g_ops.archive_spanned);
        if (g_ops.archive_capabilities) {
            const archive_caps caps = g_ops.archive_capabilities();
            s.type_add_delete = caps.add_delete;
            s.type_passwords = caps.passwords;
            s.type_testing = caps.testing;
            s.type_make_program = caps.menu_make_exe;
        }
        s.sfx_configured = ask(g_ops.sfx_configured);
    }
    s.setup_program = ask(g_ops.archive_has_setup);
    s.output_log_lines = output_log_has_lines() != 0;
    s.new_shell = g_coffer.chicago;
    s.high_color_display = display_has_many_colors();
    s.comctl32_470 = g_comctl32_version.at_least_4_70();
    s.installed = command_operation_installed;
    return s;
}

void refresh_command_states(void)
{
    update_toolbar_states();
}
