/* The About box (700) and the system-information report of "Ver Sistema". */
#include "tips.h"

#include <cstdarg>
#include <cstdio>

#include "archiver/core/coffer.h"
#include "archiver/core/common/common.h"
#include "archiver/core/common/services.h"
#include "resource_ids.h"
#include "archiver/core/settings/options.h"
#include "archiver/core/settings/settings.h"
#include "archiver/ui/viewer/viewer.h"
#include "shell/reg.h"
#include "shell/shell.h"
#include "ui.h"

// May be null. A null result counts as "not shown", and show_about_picture then falls back to the
// classic picture.
const char *(*g_about_wizard_picture)(HWND control);

namespace {

/* The classic picture: the bitmap resource "about" stretched over the control. */
LRESULT CALLBACK classic_picture_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    // The control's state travels in two window properties: the procedure it had before and the
    // bitmap it owns.
    WNDPROC old = reinterpret_cast<WNDPROC>(GetPropA(hwnd, "about.old"));
    HBITMAP picture = static_cast<HBITMAP>(GetPropA(hwnd, "about.bmp"));
    if (msg == WM_PAINT && picture) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT r;
        GetClientRect(hwnd, &r);
        BITMAP bm;
        // The bitmap's own size is the source of the stretch, the client area its target, so the
        // picture fills the control without keeping its proportions.
        GetObjectA(picture, sizeof bm, &bm);
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ previous = SelectObject(memory, picture);
        SetStretchBltMode(dc, COLORONCOLOR);
        StretchBlt(dc, 0, 0, r.right, r.bottom, memory, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
        // The bitmap has to leave the memory context before the context goes: a bitmap still
        // selected into one cannot be deleted later.
        SelectObject(memory, previous);
        DeleteDC(memory);
        EndPaint(hwnd, &ps);
        return 0;
    }
    // The last message the control gets: the properties must be removed and the bitmap freed here.
    // The old procedure was read into a local at the top, so it can still be handed this message
    // after its property is gone.
    if (msg == WM_NCDESTROY) {
        RemovePropA(hwnd, "about.old");
        if (HBITMAP b = static_cast<HBITMAP>(RemovePropA(hwnd, "about.bmp")))
            DeleteObject(b);
        SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
    }
    return CallWindowProcA(old, hwnd, msg, wp, lp);
}

/* In the wizard interface the wizard's picture in 11019; otherwise (or when it cannot be
 * shown) the classic picture in 713 with the caption line 714. */
void show_about_picture(HWND dialog)
{
    HWND side = GetDlgItem(dialog, IDC_ABOUT_SIDE);
    HWND classic = GetDlgItem(dialog, IDC_ABOUT_BITMAP);
    // The order of the tests matters: the picture function is called last, when wizard mode is on
    // and both the function and the control exist.
    const bool wizard = g_coffer.wizard_mode && g_about_wizard_picture && side && g_about_wizard_picture(side);
    ShowWindow(side, wizard ? SW_SHOW : SW_HIDE);
    ShowWindow(classic, wizard ? SW_HIDE : SW_SHOW);
    ShowWindow(GetDlgItem(dialog, IDC_ABOUT_CAPTION), wizard ? SW_HIDE : SW_SHOW);
    if (wizard || !classic)
        return;
    if (HBITMAP picture = LoadBitmapA(g_coffer.instance, "about")) {
        // From here the control owns the bitmap; classic_picture_proc deletes it at WM_NCDESTROY.
        SetPropA(classic, "about.bmp", picture);
        LONG_PTR old = SetWindowLongPtrA(classic, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(classic_picture_proc));
        SetPropA(classic, "about.old", reinterpret_cast<HANDLE>(old));
        // Asks for a repaint with the background erased, so that the new procedure draws over
        // whatever the control showed before.
        InvalidateRect(classic, nullptr, TRUE);
    }
}

std::string printf_text(const char *format, ...)
{
    // Longer text is cut at 1023 characters. The report is joined from several calls, so the limit
    // applies to a piece and not to the whole.
    char buffer[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

std::string file_date(const char *path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    SYSTEMTIME st;
    // The time is not converted to local time, so the date is the UTC day of the last write. A
    // file that cannot be queried gives an empty string.
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data) || !FileTimeToSystemTime(&data.ftLastWriteTime, &st))
        return "";
    return printf_text("%04u-%02u-%02u", st.wYear, st.wMonth, st.wDay);
}

std::string version_line(const char *path)
{
    DWORD high, low;
    // A file without a readable version, or one that is missing, gets the text of resource 917 in
    // place of numbers.
    if (!get_file_version(path, true, &high, &low))
        return load_res_string(917);
    // Two numbers are packed in each half: high 0x00060001 and low 0x1DB10000 print as 6.1.7601.0.
    // The date follows after a tab.
    return printf_text("ver: %d.%d.%d.%d\t%s", HIWORD(high), LOWORD(high), HIWORD(low), LOWORD(low),
                       file_date(path).c_str());
}

INT_PTR CALLBACK about_proc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp)
{
    // The shared handling comes first; what it takes does not reach the switch below.
    if (dialog_common_messages(dialog, msg, wp, lp))
        return TRUE;
    switch (msg) {
    case WM_INITDIALOG: {
        SetDlgItemTextA(dialog, IDC_ABOUT_TEXT, load_res_string(673));
        char caption[64];
        snprintf(caption, sizeof caption, "Coffer %s", kProgramVersion);
        SetDlgItemTextA(dialog, IDC_ABOUT_CAPTION, caption);
        show_about_picture(dialog);
        // Holds while the box is open; WM_DESTROY sets it back to 0.
        g_coffer.help_topic = 1;
        char browser[MAX_PATH];
        if (!find_web_browser(browser))
            DestroyWindow(GetDlgItem(dialog, IDC_ABOUT_WEB));   /* no browser: no web button */
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDOK:
        case IDCANCEL:
            EndDialog(dialog, IDOK);
            return TRUE;
        case IDC_ABOUT_THANKS:
            show_help(dialog, HELP_CONTEXT, 219);
            return TRUE;
        case IDC_ABOUT_FAQ:
            offer_web_page_or_help(IDS_FAQ_QUESTION, IDS_FAQ_URL, 217);
            return TRUE;
        case IDC_ABOUT_WEB: {
            char browser[MAX_PATH];
            // The browser is looked up again at the click, as the path found at WM_INITDIALOG is
            // not kept.
            if (find_web_browser(browser))
                open_web_page(browser, IDS_WEB_PAGE_URL);
            return TRUE;
        }
        case IDC_ABOUT_SYSTEM:
            // The report is a temporary string that lives until this call returns, so the viewer
            // may use the pointer during the call but not after it.
            show_text_viewer(dialog, "Sistema", about_system_report().c_str());
            return TRUE;
        }
        break;
    case WM_ACTIVATE:
    case WM_PALETTECHANGED:
    case WM_QUERYNEWPALETTE:
    case WM_SYSCOLORCHANGE:
    {
        /* the wizard's picture realises its palette when it paints; a change it caused itself
           is not answered, or the two would repaint each other for ever */
        HWND side = GetDlgItem(dialog, IDC_ABOUT_SIDE);
        // For WM_PALETTECHANGED, wp is the window that changed the palette.
        const bool own_change = msg == WM_PALETTECHANGED && (HWND(wp) == side || HWND(wp) == dialog);
        // The low word alone tells the activation; the high word says whether the window is
        // minimised.
        const bool inactive = msg == WM_ACTIVATE && LOWORD(wp) == WA_INACTIVE;
        // The control is visible when the wizard's picture was shown, so the classic picture is
        // not repainted here. FALSE keeps the background from being erased, which would flicker.
        if (side && IsWindowVisible(side) && !own_change && !inactive)
            InvalidateRect(side, nullptr, FALSE);
        break;
    }
    case WM_DESTROY:
        g_coffer.help_topic = 0;
        break;
    }
    return FALSE;
}

}  // namespace

/**********************************************************************
 * about_system_report
 *
 * The program and its folder, Windows, memory and display, then the browser, the folder
 * options and the versions of the system libraries the program depends on.
 */
std::string about_system_report(void)
{
    std::string r = printf_text("Coffer %s\nCarpeta:\t%s", kProgramVersion, g_program_folder);
    OSVERSIONINFOA os = {};
    // The size must be filled in before the call, which uses it to tell which form of the
    // structure it was given; mem.dwLength below works the same way.
    os.dwOSVersionInfoSize = sizeof os;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    GetVersionExA(&os);
#pragma GCC diagnostic pop
    // On Windows 95 and 98 the high word of the build number repeats the version, so the low word
    // is kept: 0x040A08AE gives 2222. Later systems with builds below 65536 are unchanged by the
    // mask.
    r += printf_text("\nWindows:\t%lu.%lu.%lu %s", os.dwMajorVersion, os.dwMinorVersion, os.dwBuildNumber & 0xFFFF,
                     os.szCSDVersion);
    MEMORYSTATUSEX mem = {};
    mem.dwLength = sizeof mem;
    GlobalMemoryStatusEx(&mem);
    // Bytes to megabytes: 8589934592 >> 20 is 8192.
    r += printf_text("\nMemoria:\t%llu MB, %llu MB libres", mem.ullTotalPhys >> 20, mem.ullAvailPhys >> 20);
    r += printf_text("\nPantalla:\t%d x %d, %d bits", GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                     g_display_bits());

    char iexplore[MAX_PATH];
    r += "\nInternet Explorer";
    if (find_app_path("IEXPLORE", iexplore, sizeof iexplore))
        r += printf_text("\t%s\t%s", iexplore, version_line(iexplore).c_str());
    else
        r += printf_text("\t%s", load_res_string(917));

    // A pointer that may be null; the report then says that the folder options are not available.
    if (g_shell_get_settings) {
        shell_view_flags flags = {};
        g_shell_get_settings(&flags);
        const bool use_system = settings_get_int("ListView", "UseExplorerSettings", 1, kSettingsFile) != 0;
        // Zeroed, so that a value missing from the registry is reported as 0. The value is binary,
        // and its first byte is the one printed.
        BYTE underline[16] = {};
        DWORD size = sizeof underline;
        RegGetValueA(g_shell.user, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer", "IconUnderline",
                     RRF_RT_REG_BINARY, nullptr, underline, &size);
        char anchor[11] = "";
        reg_get_string(g_shell.user, "Software\\Microsoft\\Internet Explorer\\Main", "Anchor Underline", anchor,
                       sizeof anchor);
        r += printf_text("\nFolder Options: %s\n\tClassic Style:\t%d\n\tDblClk in Web:\t%d\n\tIconUnderline:\t%d"
                         "\n\tBrowser ULine:\t%s",
                         use_system ? "Using System Settings" : "Not Used", flags.classic ? 1 : 0,
                         flags.double_click ? 1 : 0, int(underline[0]), anchor);
    } else {
        r += "\nFolder Option Settings not available";
    }
    char system[MAX_PATH];
    GetSystemDirectoryA(system, sizeof system);
    // The versions are read from the files in the system folder, which need not be the copies this
    // process has loaded.
    for (const char *dll : {"riched32.dll", "riched20.dll", "shell32.dll", "comdlg32.dll", "comctl32.dll"}) {
        std::string path = std::string(system) + "\\" + dll;
        r += printf_text("\n%s\t%s", dll, version_line(path.c_str()).c_str());
    }
    char override_text[32];
    // The line appears when the setting holds some text; an absent or empty one adds nothing to
    // the report.
    if (settings_get_string("Coffer", "comctl32.dll", "", override_text, sizeof override_text, kSettingsFile) &&
        override_text[0])
        r += printf_text("\n[Coffer] comctl32.dll=%s", override_text);
    return r;
}

void about_show_dialog(HWND owner)
{
    run_dialog(g_coffer.instance, IDD_ABOUT, owner, about_proc);
}
