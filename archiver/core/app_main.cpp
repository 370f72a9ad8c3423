/* coffer32 start-up: WinMain, app_main and main_routine, the message loop and the exit sequence. */
#include "coffer.h"

#include <commctrl.h>
#include <ole2.h>

#include <cstdio>

#include "bars/status_bar.h"
#include "common/common.h"
#include "common/services.h"
#include "app/startup.h"
#include "cmdline/cmdline.h"
#include "hooks/ops_hooks.h"
#include "list/list_view.h"
#include "resource_ids.h"
#include "dialogs/dialogs.h"
#include "run/run.h"
#include "settings/options.h"
#include "settings/settings.h"
#include "system/system.h"

coffer_globals g_coffer;
current_archive g_current_archive;

/**********************************************************************
 * run_message_loop
 *
 * The main message loop: Enter and Alt+Enter for the archive list go to it untranslated (so the
 * list sees them); the rest through the accelerators of "CofferAcc", then the usual
 * translation and dispatch. Returns the WM_QUIT code.
 */
static int run_message_loop(void)
{
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if ((msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) && msg.wParam == VK_RETURN &&
            msg.hwnd && msg.hwnd == g_list.window()) {
            DispatchMessageA(&msg);
            continue;
        }
        if (g_coffer.main_window && g_coffer.accelerators &&
            TranslateAcceleratorA(g_coffer.main_window, g_coffer.accelerators, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return int(msg.wParam);
}

/* Requests of the command line that end the start without a window. */
static int run_command_line_request(const command_line_result &r)
{
    switch (r.request) {
    case cl_syntax_error:
        error_box(0, nullptr, load_res_string(644));
        break;
    case cl_inichange: {
        DWORD_PTR result;
        SendMessageTimeoutA(HWND_BROADCAST, WM_WININICHANGE, 0, 0, SMTO_ABORTIFHUNG, 2000, &result);
        break;
    }
    case cl_addx: g_ops.add_list_file(r.text.c_str()); break;
    case cl_fm_config: g_ops.shell_config(nullptr); break;
    case cl_fm_about: g_ops.about(nullptr); break;
    case cl_dump: write_state_dump_file(); break;
    case cl_inet_config: g_ops.browser_support(0); break;
    case cl_inet_install: g_ops.browser_support(1); break;
    case cl_inet_uninstall: g_ops.browser_support(2); break;
    case cl_addon_uninstall:
        if (FindWindowA(kMainWindowClass, nullptr))
            error_box(0, nullptr, load_res_string(653));
        else
            g_ops.addon_uninstall(r.text.c_str());
        break;
    default: break;
    }
    return 0;
}

/**********************************************************************
 * show_main_window_first_time
 *
 * Before the first show the faulty comctl32 4.71 build is named in a caution; its Cancel ends
 * the start (false). The saved maximised state is restored.
 */
static bool show_main_window_first_time(HWND main, int show)
{
    if (is_bad_comctl32_471() &&
        !show_caution_dialog(nullptr, load_res_string(IDS_BAD_COMCTL32), "BadComctl32", 0))
        return false;
    /* a window closed maximised comes back maximised (unless asked to start minimised) */
    if (g_main_rect.maximized && (show == SW_SHOWNORMAL || show == SW_SHOWDEFAULT || show == SW_SHOW))
        show = SW_SHOWMAXIMIZED;
    ShowWindow(main, show);
    if (show != SW_SHOWMINNOACTIVE && show != SW_SHOWMINIMIZED && show != SW_MINIMIZE && show != SW_HIDE)
        SetForegroundWindow(main);
    UpdateWindow(main);
    return true;
}

/* The exit sequence after a start that ends before the message loop. */
static int end_start(void)
{
    main_window_hold_drops(false);
    if (HDROP drop = main_window_take_held_drop())
        DragFinish(drop);
    close_main_window();
    unload_libraries();
    return g_coffer.exit_code;
}

/**********************************************************************
 * main_routine
 *
 * The program folder, uninstall, class and start-up settings, the command line, the hand-over
 * to a running instance, the main window, the archive named on the command line, the first
 * command, the message loop and the exit sequence. Returns the exit code.
 */
int main_routine(HINSTANCE instance, HINSTANCE prev, LPSTR cmdline, int show)
{
    const char *text = cmdline ? cmdline : "";
    if (!GetCurrentDirectoryA(sizeof g_coffer.start_folder, g_coffer.start_folder))
        g_coffer.start_folder[0] = 0;
    g_coffer.wizard_mode = settings_get_int("Coffer", "Wizard", 0, kSettingsFile) != 0;
    int debug = settings_get_int("Coffer", "DebugX", 0, kSettingsFile);
    (void)debug;
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    if (!init_program_folder())
        internal_error("win", __LINE__);
    if (!_strnicmp(text, "/uninstallx", 11))
        return g_ops.uninstall(true);
    if (!_strnicmp(text, "/uninstall", 10))
        return g_ops.uninstall(false);
    read_international_settings();
    if (!register_main_window_class(instance) || !load_startup_settings()) {
        unload_libraries();
        return 0;
    }
    command_line_state st;
    command_line_result r = parse_command_line_text(text, &st);
    if (r.request != cl_open) {
        run_command_line_request(r);
        close_main_window();
        unload_libraries();
        return 0;
    }
    /* A plain argument may be a browser download the support library takes over. */
    if (!r.text.empty() && r.text[0] != '-' && r.text[0] != '/' && r.text.size() <= 260) {
        char argument[MAX_PATH + 1];
        lstrcpynA(argument, r.text.c_str(), sizeof argument);
        if (g_ops.is_download(argument))
            r.text = argument;
    }
    g_coffer.setup_no_icon = st.no_icon || st.no_group;
    g_coffer.setup_no_uninstall = st.no_uninstall;
    g_coffer.setup_quiet = st.auto_install || st.clean_install;
    g_windowless_run = st.action;
    if (st.action)
        g_coffer.wizard_mode = false;
    if (st.wizard)
        g_coffer.wizard_mode = true;
    if (st.no_wizard)
        g_coffer.wizard_mode = false;
    if (find_running_instance(r.text.c_str(), st.no_forwarding)) {
        unload_libraries();
        return 0;
    }
    g_coffer.accelerators = LoadAcceleratorsA(instance, "CofferAcc");
    if (!create_main_window(instance, prev, show, r.text.c_str())) {
        unload_libraries();
        return 0;
    }
    HWND main = g_coffer.main_window;
    main_window_hold_drops(true);
    if (!r.text.empty())
        log_printf("cl:%s", r.text.c_str());
    g_settings.save_settings = settings_get_int("Coffer", "SaveSettings", 1, kSettingsFile);
    CheckMenuItem(GetMenu(main), IDM_SAVE_AND_EXIT, g_settings.save_settings ? MF_CHECKED : MF_UNCHECKED);
    g_list.set_sort(g_options.opt_sort, true);
    HMENU system = GetSystemMenu(main, FALSE);
    AppendMenuA(system, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(system, MF_STRING, IDM_ALWAYS_ON_TOP, load_res_string(468));
    DragAcceptFiles(main, TRUE);
    main_window_register_ole_drop(main);

    const bool setup = g_setup_mode || st.setup;
    if (setup) {
        /* an uninstall since Windows started may have scheduled this program's removal */
        char program[MAX_PATH];
        snprintf(program, sizeof program, "%s%s", g_program_folder, g_program_file);
        cancel_file_at_restart(program, "remove coffer32.exe");
        if (!g_ops.run_setup(main) && !(st.clean_install && st.run_after))
            return end_start();
    }

    int shown = st.run_minimized ? SW_SHOWMINNOACTIVE : (st.start_minimized ? SW_SHOWMINIMIZED : show);
    bool opened = false;
    if (!r.text.empty() && !st.setup) {
        opened = g_ops.open_file(r.text.c_str(), true);
        if (!IsWindow(main))
            return end_start();
    }
    if (!g_coffer.wizard_mode && !show_main_window_first_time(main, shown))
        return end_start();
    if (setup) {
        g_status.set_text(0, load_res_string(624));
        g_ops.complete_setup(main);
        g_status.show_selection_summary();
    }
    if (opened && st.extract_at_start && g_ops.archive_entry_count() > 0) {
        if (!st.extract_dialog)
            g_ops.set_pending_extract(st.extract_folder.c_str(), st.junk_folders, st.overwrite, st.password.c_str());
        PostMessageA(main, WM_COMMAND, IDM_EXTRACT, 0);
    }
    else if (!g_ops.archive_open() && g_options.auto_open && !st.fm_start && !g_coffer.wizard_mode)
        PostMessageA(main, WM_COMMAND, IDM_OPEN, 0);
    if (st.action && !st.extract_at_start && !st.archive.empty())
        run_command_line_action(st);
    char no_scan[4];
    settings_get_string("Coffer", "nopathscan", "", no_scan, sizeof no_scan, kSettingsFile);
    g_coffer.no_path_scan_drive = no_scan[0];
    /* a drop that arrived during start-up, now that the window is shown */
    main_window_hold_drops(false);
    if (HDROP drop = main_window_take_held_drop()) {
        if (IsWindow(main))
            PostMessageA(main, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
        else
            DragFinish(drop);
    }
    if (!setup && !st.action && !g_coffer.wizard_mode && IsWindow(main))
        g_ops.association_check(main);
    if (st.virus_scan && g_ops.archive_open())
        PostMessageA(main, WM_COMMAND, IDM_VIRUS_SCAN, 0);
    if (g_coffer.wizard_mode && IsWindow(main)) {
        if (!g_ops.wizard_may_run() || !g_ops.wizard(main)) {
            g_coffer.exit_code = 1;
            close_main_window();
        } else {
            g_coffer.wizard_mode = false;
            ShowWindow(main, SW_SHOWNORMAL);
        }
    }
    run_message_loop();
    unload_libraries();
    return g_coffer.exit_code;
}

/**********************************************************************
 * app_main
 *
 * Application set-up around main_routine. Returns the exit code, 0 when start-up is refused.
 */
int app_main(HINSTANCE instance, HINSTANCE prev, LPSTR cmdline, int show)
{
    g_coffer = coffer_globals();
    g_coffer.instance = instance;
    run_install_hooks();
    config_install_hooks();
    /* access violations and divisions by zero reach the internal-error reporter; a failed
       allocation ends the program with its box instead of returning null */
    SetUnhandledExceptionFilter(unhandled_exception_filter);
    install_out_of_memory_handler();
    migrate_ini_to_registry(kSettingsFile);
    if (detect_windows_version())
        return 0;
    if (!check_system_year())
        return 0;
    g_comctl32_version.set_dll("comctl32.dll", 0);
    /* OLE for the drops of file managers and the drag of entries out of the list */
    HRESULT ole = OleInitialize(nullptr);
    int rc = main_routine(instance, prev, cmdline, show);
    list_shell_icons_warm_up_end();
    if (SUCCEEDED(ole))
        OleUninitialize();
    g_coffer = coffer_globals();
    return rc;
}
