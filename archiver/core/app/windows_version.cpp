/* Which Windows the program runs on: the new shell (Windows 95, 98, NT 4 and later) or NT 3.51
 * without it; older systems are refused. [Coffer] "chicago" overrides the shell decision. */
#include "startup.h"

#include "coffer.h"
#include "common/common.h"
#include "settings/settings.h"

// Decides which shell features apply and puts the result into g_coffer. decide_windows_version
// works on its arguments alone and returns 0 or a message number; detect_windows_version supplies
// the version and the setting, shows the refusal, and leaves the four flags cleared unless the
// decision succeeds.
UINT decide_windows_version(DWORD platform, DWORD major, DWORD minor, int chicago_setting, version_flags *out)
{
    *out = version_flags();
    switch (platform) {
    case VER_PLATFORM_WIN32_WINDOWS:
        out->chicago = true;
        // Windows 95 reports minor version 0 and Windows 98 reports 10.
        out->win98 = minor > 9;
        break;
    case VER_PLATFORM_WIN32_NT:
        // NT 4.0 passes on its major version alone; 3.51 passes without chicago, and 3.50 is
        // refused.
        if (major > 3)
            out->chicago = true;
        else if (!(major == 3 && minor > 50))
            return 798;
        out->win_nt = out->win_nt_common_controls = true;
        break;
    default:   /* Win32s */
        return 798;
    }
    if (chicago_setting >= 0) {
        out->chicago = chicago_setting != 0;
        // Keeps win98 from standing without chicago when the setting is 0.
        if (!out->chicago)
            out->win98 = false;
    }
    return 0;
}

/**********************************************************************
 * detect_windows_version
 */
int detect_windows_version(void)
{
    OSVERSIONINFOA vi = {};
    // GetVersionExA fails unless the size is set beforehand.
    vi.dwOSVersionInfoSize = sizeof vi;   /* 148 bytes */
    g_coffer.chicago = g_coffer.win98 = g_coffer.win_nt = g_coffer.win_nt_common_controls = false;
    if (!GetVersionExA(&vi)) {
        internal_error("win", __LINE__);
        return 1;
    }
    version_flags flags;
    // The default -1 means no setting, which leaves the decision to the version.
    int chicago = settings_get_int("Coffer", "chicago", -1, kSettingsFile);
    UINT refusal = decide_windows_version(vi.dwPlatformId, vi.dwMajorVersion, vi.dwMinorVersion, chicago, &flags);
    if (refusal) {
        error_box(0, nullptr, load_res_string(refusal));
        return 1;
    }
    g_coffer.chicago = flags.chicago;
    g_coffer.win98 = flags.win98;
    g_coffer.win_nt = flags.win_nt;
    g_coffer.win_nt_common_controls = flags.win_nt_common_controls;
    return 0;
}
