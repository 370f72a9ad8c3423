/* coffer32 start-up: WinMain, app_main and main_routine, the message loop and the exit sequence. */
#include "coffer.h"

#include <commctrl.h>

#include "common/common.h"
#include "common/services.h"
#include "list/list_view.h"
#include "resource_ids.h"
#include "settings/options.h"
#include "settings/settings.h"

coffer_globals g_coffer;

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

/**********************************************************************
 * main_routine
 *
 * Registers the main window class, creates and shows the main window, runs the message
 * loop. Returns the exit code.
 */
int main_routine(HINSTANCE instance, HINSTANCE prev, LPSTR cmdline, int show)
{
    (void)cmdline;
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    init_program_folder();
    if (!register_main_window_class(instance))
        return 0;
    g_coffer.accelerators = LoadAcceleratorsA(instance, "CofferAcc");
    if (!create_main_window(instance, prev, show, nullptr))
        return 0;
    HWND main = g_coffer.main_window;
    g_settings.save_settings = settings_get_int("Coffer", "SaveSettings", 1, kSettingsFile);
    CheckMenuItem(GetMenu(main), IDM_SAVE_AND_EXIT, g_settings.save_settings ? MF_CHECKED : MF_UNCHECKED);
    g_list.set_sort(g_options.opt_sort, true);
    HMENU system = GetSystemMenu(main, FALSE);
    AppendMenuA(system, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(system, MF_STRING, IDM_ALWAYS_ON_TOP, load_res_string(468));
    DragAcceptFiles(main, TRUE);
    ShowWindow(main, show);
    UpdateWindow(main);
    run_message_loop();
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
    /* access violations and divisions by zero reach the internal-error reporter; a failed
       allocation ends the program with its box instead of returning null */
    SetUnhandledExceptionFilter(unhandled_exception_filter);
    install_out_of_memory_handler();
    int rc = main_routine(instance, prev, cmdline, show);
    g_coffer = coffer_globals();
    return rc;
}
