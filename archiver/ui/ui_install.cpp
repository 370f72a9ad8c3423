/* The hooks this part gives the window. */
#include "ui.h"

#include <cstdlib>

#include "button_images.h"
#include "archiver/core/coffer.h"
#include "archiver/core/common/common.h"
#include "archiver/core/hooks/ops_hooks.h"
#include "pages/pages.h"
#include "resource_ids.h"
#include "archiver/core/settings/options.h"
#include "setup/setup.h"
#include "shell/shell.h"
#include "tips.h"

void ui_install(void)
{
    /* the button-style image drawing's contexts and brush live for the whole run */
    static bool images = button_images_init() && atexit(button_images_free) == 0;
    (void)images;
    g_ops.config_page_proc = [](int page_id) -> DLGPROC {
        switch (page_id) {
        case IDD_FOLDERS_PAGE:
            return folders_page_proc;
        case IDD_PROGRAMS_PAGE:
            return programs_page_proc;
        case IDD_SYSTEM_PAGE:
            return system_page_proc;
        }
        return nullptr;
    };
    /* The checks of a normal start once the window shows: the associations, then the tip of
     * the day (ShowTips 2, or 1 when no archive was named). */
    g_ops.association_check = [](HWND owner) {
        assoc_check_at_startup(owner);
        tips_show(owner, false, g_ops.archive_open());
    };
    g_ops.shell_config = [](HWND owner) { shell_configure_integration(owner); };
    g_ops.tips = [](HWND owner) { tips_show(owner, true, false); };
    g_ops.about = [](HWND owner) { about_show_dialog(owner); };
    g_ops.help_contents = [](HWND owner) { help_show_contents(owner); };
    g_ops.shortcut = [](HWND owner) {
        char made[MAX_PATH];
        const char *archive = g_ops.archive_path();
        if (!win95_create_archive_shortcut(archive, made))
            message_box_printf(0, owner, MB_ICONEXCLAMATION, load_res_string(IDS_SHORTCUT_FAILED), archive);
    };
    g_ops.browser_config = [](HWND owner) { ibs_configure(owner); };
    g_ops.browser_support = [](int request) {
        if (request == 0)
            ibs_configure(g_coffer.main_window);
        else if (request == 1)
            ibs_install(g_coffer.main_window);
        else
            ibs_uninstall(g_coffer.main_window, true);
    };
    g_ops.program_locations = [](HWND owner) { g_ops.config_sheet(owner, IDD_PROGRAMS_PAGE); };

    /* Setup and uninstall: the pages (or a quiet setup) at start-up, the actions of a quiet
     * setup once the window shows, and the uninstall switches. */
    g_ops.run_setup = [](HWND owner) {
        g_setup.first_install = g_first_install;   /* the options found no version stamp */
        return setup_run(owner);
    };
    g_ops.complete_setup = [](HWND owner) {
        if (g_setup.quiet)
            complete_setup(owner);
        if (!g_setup.finished)
            setup_finish();
    };
    g_ops.uninstall = [](bool quiet) { return uninstall_run(quiet); };
    g_ops.addon_uninstall = [](const char *name) { uninstall_addon(name, 1); };   /* quiet */
    g_ops.is_download = [](char *argument) { return ibs_is_download(g_coffer.main_window, argument, 0, 0); };
    g_ops.listview_styles = [] { return ieopts_listview_styles(); };
}
