/* The setup actions and the setup-pending flag. The actions run in a fixed order: Program
 * Locations, the Program Manager group, the start folder, the options, the shell integration,
 * the shortcuts. */
#include "setup.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "archiver/ops/progman/progman.h"
#include "archiver/core/coffer.h"
#include "archiver/core/common/common.h"
#include "archiver/core/common/services.h"
#include "pages/pages.h"
#include "archiver/core/settings/options.h"
#include "archiver/core/settings/settings.h"
#include "shell/shell.h"

setup_state g_setup;

void setup_enter_mode(void)
{
    g_setup_mode = true;
    settings_write_string("Coffer", "Setup", "1", kSettingsFile);
}

bool setup_read_pending_flag(void)
{
    return settings_get_int("Coffer", "Setup", 0, kSettingsFile) != 0;
}

/**********************************************************************
 * setup_finish
 *
 * Setup mode ends; the shell hears of the associations once, App Paths are registered. The
 * browser-download support registered by Netscape in another folder is named (1267);
 * otherwise the library is loaded and freed once.
 */
void setup_finish(void)
{
    g_setup_mode = false;
    g_setup.finished = true;
    settings_write_string("Coffer", "Setup", "0", kSettingsFile);
    if (g_coffer.chicago)
        SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
    app_paths_register();

    char registered[MAX_PATH] = "";
    DWORD size = sizeof registered;
    if (RegGetValueA(g_shell.user, "Software\\Netscape\\Netscape Navigator\\Viewers", "application/x-coffer",
                     RRF_RT_REG_SZ, nullptr, registered, &size) == ERROR_SUCCESS && registered[0]) {
        char *slash = strrchr(registered, '\\');
        if (slash)
            slash[1] = '\0';
        char theirs[MAX_PATH], ours[MAX_PATH];
        if (!get_long_path(registered, theirs, sizeof theirs))
            lstrcpynA(theirs, registered, sizeof theirs);
        if (!get_long_path(g_program_folder, ours, sizeof ours))
            lstrcpynA(ours, g_program_folder, sizeof ours);
        if (lstrcmpiA(theirs, ours) != 0) {
            message_box_printf(0, g_coffer.main_window, MB_OK | MB_ICONINFORMATION, load_res_string(1267), theirs,
                               ours);
            return;
        }
    }
    char library[MAX_PATH + 16];
    snprintf(library, sizeof library, "%scyinet32.dll", g_program_folder);
    if (HMODULE module = LoadLibraryA(library))
        FreeLibrary(module);
}

/* Program Locations during setup: every empty row gets the proposal the page would show. */
void setup_program_locations_quiet(void)
{
    program_proposal p = {};
    static const struct {
        const char *key;
        size_t offset;
    } rows[] = {{"viewer", offsetof(program_proposal, viewer)}, {"arj", offsetof(program_proposal, arj)},
                {"arc", offsetof(program_proposal, arc)},       {"scan", offsetof(program_proposal, scan)},
                {"lha", offsetof(program_proposal, lha)}};
    for (const auto &r : rows)
        settings_get_string("Programs", r.key, "", reinterpret_cast<char *>(&p) + r.offset, MAX_PATH, kSettingsFile);
    const bool had_scanner = p.scan[0] != 0;
    propose_setup_programs(&p);
    for (const auto &r : rows) {
        const char *value = reinterpret_cast<const char *>(&p) + r.offset;
        if (value[0])
            settings_write_string("Programs", r.key, value, kSettingsFile);
    }
    if (!had_scanner && p.scan[0]) {
        settings_write_string("Programs", "scanp", p.scanp, kSettingsFile);
        settings_write_string("Programs", "scanicon", p.scanicon ? "1" : "0", kSettingsFile);
    }
    char zip2exe[MAX_PATH] = "";
    sfx_maker_first_lookup(zip2exe, sizeof zip2exe);
}

namespace {
void step_program_group(bool sfx_item)
{
    progman_setup s;
    s.program_folder = g_program_folder;
    s.program_file = g_program_file;
    s.uninstall_item = !g_coffer.setup_no_uninstall;
    s.sfx_item = sfx_item;
    s.browser_items = ibs_helper_present();
    progman_group_operation(1, s, {});   /* no Program Manager: setup goes on */
}

void step_start_folder(void)
{
    if (!g_folders.def_dir.folder[0])
        lstrcpyA(g_folders.def_dir.folder, "c:\\");
}

void step_shortcuts(void)
{
    if (!g_coffer.chicago)
        return;
    shortcut_create(CSIDL_DESKTOPDIRECTORY);
    shortcut_create(CSIDL_STARTMENU);
}

void step_shell_integration(void)
{
    /* the uninstall entry goes with the integration unless "/nouninstall" */
    shell_configure_integration(g_coffer.main_window);
    win95_register_uninstall(g_coffer.setup_no_uninstall);
}
}  // namespace

setup_steps g_setup_steps;

void setup_reset_steps(void)
{
    g_setup_steps.program_locations = setup_program_locations_quiet;
    g_setup_steps.program_group = step_program_group;
    g_setup_steps.start_folder = step_start_folder;
    g_setup_steps.save_options = save_options;
    g_setup_steps.shell_integration = step_shell_integration;
    g_setup_steps.shortcuts = step_shortcuts;
}

/**********************************************************************
 * complete_setup
 *
 * The setup actions, once per setup. The Program Manager group is left out with "/noicon";
 * the self-extractor item is only the custom page's.
 */
void complete_setup(HWND)
{
    if (g_setup.actions_done)
        return;
    g_setup.actions_done = true;
    if (!g_setup_steps.program_locations)
        setup_reset_steps();
    g_setup_steps.program_locations();
    if (!g_coffer.setup_no_icon)
        g_setup_steps.program_group(false);
    g_setup_steps.start_folder();
    g_setup_steps.save_options();
    g_setup_steps.shell_integration();
    g_setup_steps.shortcuts();
}

void setup_run_quiet(HWND owner)
{
    setup_enter_mode();
    g_setup.quiet = true;
    g_setup.wizard_start = false;
    complete_setup(owner);
    setup_finish();
}

/**********************************************************************
 * setup_run
 *
 * The start-up hook. Setup mode is entered; a quiet setup leaves its actions to start-up's
 * complete_setup (once the window shows), otherwise the pages run. False: declined.
 */
bool setup_run(HWND owner)
{
    const bool first_install = g_setup.first_install;   /* given by start-up */
    g_setup = setup_state();
    g_setup.first_install = first_install;
    setup_enter_mode();
    if (g_coffer.setup_quiet) {
        g_setup.quiet = true;
        return true;
    }
    /* a first installation starts with the (hidden) main window in the middle of the screen */
    if (g_setup.first_install && owner)
        center_window_over(owner, nullptr);
    return setup_run_pages(owner);
}
