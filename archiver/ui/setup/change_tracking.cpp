/* Install's tracking of the changes a setup program makes, through the setup-support library
 * (cyun95.dll): whether it can track, the save before the setup program runs and the step after
 * it has ended. */
#include "setup.h"

#include "archiver/core/app/startup.h"
#include "archiver/core/common/common.h"

namespace {
typedef int(WINAPI *int_void_fn)(void);
typedef int(WINAPI *pre_save_fn)(HWND, const char *);
typedef int(WINAPI *post_setup_fn)(HWND, int);

template <typename F> F entry(FARPROC p)
{
    return reinterpret_cast<F>(reinterpret_cast<void (*)(void)>(p));
}
}  // namespace

bool tracking_available(void)
{
    return g_setup_support.module && g_setup_support.is_version_ok &&
           entry<int_void_fn>(g_setup_support.is_version_ok)() != 0;
}

/**********************************************************************
 * tracking_before_setup
 *
 * With tracking asked for: another instance already tracking refuses (494); a failed save asks
 * whether to install without it (549). *tracking tells whether this install is tracked.
 */
bool tracking_before_setup(HWND owner, const char *setup_program, bool *tracking)
{
    *tracking = false;
    if (!tracking_available())
        return true;
    if (entry<int_void_fn>(g_setup_support.already_running)()) {
        message_box(0, owner, load_res_string(494), MB_OK | MB_ICONSTOP);
        return false;
    }
    if (!entry<pre_save_fn>(g_setup_support.pre_setup_save)(owner, setup_program))
        return message_box(0, owner, load_res_string(549), MB_YESNO | MB_ICONQUESTION) == IDYES;
    *tracking = true;
    return true;
}

/* The post-setup step records what the setup program changed: only once it has ended. */
bool tracking_after_setup(HWND owner, HANDLE setup_process, bool view_changes)
{
    if (!g_setup_support.module || !g_setup_support.post_setup_uninstall)
        return false;
    if (setup_process && WaitForSingleObject(setup_process, 0) != WAIT_OBJECT_0)
        return false;
    entry<post_setup_fn>(g_setup_support.post_setup_uninstall)(owner, view_changes ? 1 : 0);
    entry<int_void_fn>(g_setup_support.post_setup_cleanup)();
    return true;
}
