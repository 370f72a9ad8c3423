/* The program's start-up installs a real operation into every hook the window calls: none is
 * left empty unless its command is never offered, and none is a test's recording default. */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "archiver/core/common/services.h"
#include "install_operations.h"
#include "recording_hooks.h"
#include "resource_ids.h"

namespace {

using hook_slot = void (*)(void);

// One hook by name and place, so that the test can walk ops_hooks as a table and name the hook
// that fails.
struct hook_row {
    const char *name;
    size_t offset;
    UINT commands[3];   /* the commands that hand over to it (0 ends); none: a fact or a service */
};

// The name gives both the text and the offset, so the two cannot disagree. Commands left out
// become 0: HOOK(test, IDM_TEST, IDM_TEST_NO_CHECK) ends in one 0, HOOK(archive_open) holds three.
#define HOOK(name, ...) {#name, offsetof(ops_hooks, name), {__VA_ARGS__}}
const hook_row kHooks[] = {
    HOOK(archive_open), HOOK(archive_path), HOOK(archive_type), HOOK(archive_spanned), HOOK(archive_has_setup), HOOK(archive_setup_program),
    HOOK(checkout_allows), HOOK(install_in_progress), HOOK(archive_capabilities), HOOK(archive_listing),
    HOOK(sfx_configured), HOOK(open_file), HOOK(close_archive, IDM_CLOSE_ARCHIVE),
    HOOK(new_archive, IDM_NEW_ARCHIVE), HOOK(open_dialog, IDM_OPEN, IDM_FAVORITES), HOOK(add, IDM_ADD),
    HOOK(delete_entries, IDM_DELETE), HOOK(extract, IDM_EXTRACT), HOOK(view, IDM_VIEW), HOOK(install, IDM_INSTALL),
    HOOK(checkout, IDM_CHECKOUT), HOOK(make_exe, IDM_MAKE_EXE), HOOK(test, IDM_TEST, IDM_TEST_NO_CHECK),
    HOOK(comment, IDM_COMMENT), HOOK(move_archive, IDM_MOVE_ARCHIVE), HOOK(copy_archive, IDM_COPY_ARCHIVE),
    HOOK(rename_archive, IDM_RENAME_ARCHIVE), HOOK(delete_archive, IDM_DELETE_ARCHIVE), HOOK(decode, IDM_DECODE),
    HOOK(print, IDM_PRINT), HOOK(shortcut, IDM_SHORTCUT), HOOK(virus_scan, IDM_VIRUS_SCAN),
    HOOK(scanner_configured, IDM_VIRUS_SCAN), HOOK(about, IDM_ABOUT), HOOK(tips, IDM_TIP_OF_DAY),
    HOOK(help_contents, IDM_HELP_CONTENTS), HOOK(view_last_output, IDM_VIEW_LAST_OUTPUT),
    HOOK(browser_config, IDM_BROWSER_SUPPORT), HOOK(shell_config, IDM_SHELL_INTEGRATION),
    HOOK(program_locations, IDM_PROGRAM_LOCATIONS), HOOK(config_sheet, IDM_CONFIGURATION, IDM_SELECT_BUTTONS),
    HOOK(open_entry, IDM_OPEN_ENTRY), HOOK(wizard, IDM_WIZARD), HOOK(wizard_may_run, IDM_WIZARD),
    HOOK(wizard_confirm_switch), HOOK(uninstall), HOOK(addon_uninstall), HOOK(browser_support),
    HOOK(add_list_file), HOOK(command_line_add), HOOK(archive_entry_count), HOOK(extract_all_to),
    HOOK(config_page_proc), HOOK(run_setup), HOOK(complete_setup), HOOK(association_check),
    HOOK(set_pending_extract), HOOK(check_viewed_files), HOOK(drop_message), HOOK(add_dropped), HOOK(handed_over),
    HOOK(list_drag), HOOK(is_download), HOOK(listview_styles),
};
#undef HOOK

// Reads a hook as a bare function pointer whatever its signature. The bytes are copied because the
// hooks have different types; the value is for comparing, not for calling.
hook_slot slot(const ops_hooks &hooks, const hook_row &row)
{
    hook_slot value;
    memcpy(&value, reinterpret_cast<const char *>(&hooks) + row.offset, sizeof value);
    return value;
}

TEST(ProgramOperations, StartUpLeavesNoHookEmptyOrAtATestDefault)
{
    static_assert(sizeof(hook_slot) == sizeof(void *), "hooks are plain function pointers");
    // Compares sizes: with n rows the struct must be n pointers long. A hook added to ops_hooks
    // without a row here stops the test before the loop could pass over it.
    ASSERT_EQ(sizeof kHooks / sizeof kHooks[0] * sizeof(hook_slot), sizeof(ops_hooks))
        << "every hook of ops_hooks is named in the table above";

    ops_reset_hooks();
    const ops_hooks recording = g_ops;
    // Emptied first, so that a hook install_operations leaves out shows as null and not as the
    // recording default from the reset above.
    g_ops = ops_hooks();
    install_operations();
    const ops_hooks installed = g_ops;

    /* The commands of an empty hook are judged with a zip open, where every rule allows them. */
    g_ops.archive_open = [] { return true; };
    g_ops.archive_type = [] { return 1; };
    g_ops.archive_capabilities = [] { return archive_caps{true, true, true, true}; };
    g_ops.archive_has_setup = [] { return true; };
    g_ops.sfx_configured = [] { return true; };
    g_ops.archive_spanned = [] { return false; };
    g_ops.archive_listing = [] { return false; };
    const menu_state state = current_menu_state();

    for (const hook_row &row : kHooks) {
        const hook_slot value = slot(installed, row);
        // Recognised by address: a slot that still holds the recording function was filled by the
        // reset, not by the start-up.
        EXPECT_NE(value, slot(recording, row)) << row.name << " is a test's recording default";
        if (value)
            continue;
        // An empty hook needs at least one command in its row, or nothing shows that it stays out
        // of reach. EXPECT and not ASSERT, so one run reports the other rows too.
        EXPECT_NE(row.commands[0], 0u) << row.name << " is never installed and no command guards it";
        // Stops at the first 0; a row with three commands has no 0 and ends with the array.
        for (UINT c : row.commands) {
            if (!c)
                break;
            EXPECT_FALSE(main_menu_item_enabled(state, c)) << row.name << " is empty but command " << c << " is offered";
            EXPECT_FALSE(toolbar_button_enabled(state, c)) << row.name << " is empty but button " << c << " is enabled";
            EXPECT_FALSE(context_menu_item_enabled(state, c)) << row.name << " is empty but command " << c
                                                              << " is offered in the list's menu";
        }
    }
    ops_reset_hooks();
}

}  // namespace
