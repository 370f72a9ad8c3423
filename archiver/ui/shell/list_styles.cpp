/* The list's extended styles from the shell's folder options: one-click activation and the
 * underline the user chose for icons. */
#include "shell.h"

#include <commctrl.h>
#include <shlobj.h>

#include "reg.h"

namespace {

/* SHGetSettings when the shell has it; a fault in it leaves the flags clear. */
bool call_shell_settings(shell_view_flags *flags)
{
    typedef void(WINAPI * get_settings_fn)(SHELLFLAGSTATE *, DWORD);
    // GetModuleHandleA finds shell32.dll only when it is already loaded and takes no reference, so
    // nothing is freed here. Looking the function up at run time lets the program start on a shell
    // without it.
    HMODULE shell = GetModuleHandleA("shell32.dll");
    get_settings_fn get = shell ? reinterpret_cast<get_settings_fn>(
                                      reinterpret_cast<void *>(GetProcAddress(shell, "SHGetSettings")))
                                : nullptr;
    if (!get)
        return false;
    // Cleared first, since the call fills only the fields its mask asks for.
    SHELLFLAGSTATE state = {};
    get(&state, SSF_DOUBLECLICKINWEBVIEW | SSF_WIN95CLASSIC);
    flags->classic = state.fWin95Classic;
    flags->double_click = state.fDoubleClickInWebView;
    return true;
}

}  // namespace

// A replaceable pointer, so that ieopts_listview_styles can run with chosen flags or, when null,
// with none.
bool (*g_shell_get_settings)(shell_view_flags *flags) = call_shell_settings;

constexpr DWORD kHoverUnderline = LVS_EX_ONECLICKACTIVATE | LVS_EX_UNDERLINEHOT | LVS_EX_TRACKSELECT;   /* 2120 */
constexpr DWORD kAlwaysUnderline =
    LVS_EX_ONECLICKACTIVATE | LVS_EX_UNDERLINEHOT | LVS_EX_UNDERLINECOLD | LVS_EX_TRACKSELECT;   /* 6216 */
constexpr DWORD kNoUnderline = LVS_EX_ONECLICKACTIVATE | LVS_EX_TRACKSELECT;                            /* 72 */

/* IconUnderline 2 follows hover; 3 follows the browser's "Anchor Underline". */
DWORD list_styles_for(int icon_underline, const char *anchor_underline)
{
    if (icon_underline == 2)
        return kHoverUnderline;
    // Covers the -1 that stands for a missing IconUnderline: no extended styles.
    if (icon_underline != 3)
        return 0;
    if (lstrcmpiA(anchor_underline, "hover") == 0)
        return kHoverUnderline;
    if (lstrcmpiA(anchor_underline, "no") == 0)
        return kNoUnderline;
    // Other text, including the empty string of a missing "Anchor Underline", means underlined at
    // all times.
    return kAlwaysUnderline;
}

DWORD ieopts_listview_styles(void)
{
    if (!g_shell_get_settings)
        return 0;
    shell_view_flags flags = {};
    // A failed call does not end the work: the flags are cleared and the registry values decide.
    if (!g_shell_get_settings(&flags))
        flags = shell_view_flags();
    // One-click styles make no sense with the classic shell or double-click activation, so the
    // registry is not consulted.
    if (flags.classic || flags.double_click)
        return 0;
    int underline = -1;
    HKEY key;
    if (RegOpenKeyExA(g_shell.user, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer", 0, KEY_QUERY_VALUE,
                      &key) == ERROR_SUCCESS) {
        BYTE bytes[16];
        DWORD size = sizeof bytes, type = 0;
        // The first byte carries the choice. Data shorter than two bytes, or too long for the
        // 16-byte buffer, leaves underline at -1.
        if (RegQueryValueExA(key, "IconUnderline", nullptr, &type, bytes, &size) == ERROR_SUCCESS && size >= 2)
            underline = bytes[0];
        RegCloseKey(key);
    }
    char anchor[11];
    reg_get_string(g_shell.user, "Software\\Microsoft\\Internet Explorer\\Main", "Anchor Underline", anchor,
                   sizeof anchor);
    return list_styles_for(underline, anchor);
}
