/* The status bar: text parts, the two lamps (idle green and grey, busy grey and red) drawn by the
 * main window's WM_DRAWITEM, the selection summary and its deferred update (one posted
 * WM_USER+323 at a time). */
#include "status_bar.h"

#include <commctrl.h>
#include <cstdio>
#include <cstring>

#include "coffer.h"
#include "common/common.h"
#include "common/services.h"
#include "dialogs/dialogs.h"
#include "hooks/ops_hooks.h"
#include "list/list_view.h"
#include "settings/options.h"
#include "system/system.h"

// Runs the one status bar: its window, fonts and lamp bitmaps, the division into parts and the
// texts in them. refresh_status_summary is the way in for updates; it either posts a message or
// calls show_selection_summary directly, which picks the layout by whether an archive is open and
// then fills the text parts. layout_parts marks the last two parts as owner-drawn, and draw_lamp
// paints them from the busy flag. The window procedure reads the old procedure from g_status
// itself, so the code serves a single CySBar.
CySBar g_status;

int status_part_edges(int w, int lamp, int scroll, bool archive_mode, int edges[4])
{
    // With w 600, lamp 14 and scroll 17, text_end is 545 and lamp_end 563, so the first lamp part
    // is lamp + 4 wide. The last edge, -1, runs to the window's border and leaves room for the
    // size grip. With an archive the text is halved at 272.
    int text_end = w - 2 * lamp - scroll - 10;
    int lamp_end = w - scroll - lamp - 6;
    if (!archive_mode) {
        edges[0] = text_end;
        edges[1] = lamp_end;
        edges[2] = -1;
        return 3;
    }
    edges[0] = text_end / 2;
    edges[1] = text_end;
    edges[2] = lamp_end;
    edges[3] = -1;
    return 4;
}

void format_size_kb(int64_t size, char *out)
{
    if (size < 0) {
        strcpy(out, "?");
        return;
    }
    char number[32];
    if (size < 1024) {
        snprintf(out, 64, "%d%s", int(size), load_res_string(525));
        return;
    }
    // Adding 1023 rounds up: 1024 bytes give 1, 1025 give 2.
    format_with_thousands((size + 1023) / 1024, number);
    snprintf(out, 64, "%s%s", number, load_res_string(526));
}

static void format_count_text(UINT format_id, UINT plural_id, unsigned count, int64_t size, char *out)
{
    char sz[64], plural[8];
    format_size_kb(size, sz);
    // Only a count of exactly 1 goes without the plural ending; 0 takes it. The loaded format must
    // take the count, the ending and the size text in this order.
    lstrcpynA(plural, count == 1 ? "" : load_res_string(plural_id), sizeof plural);
    char format[128];
    lstrcpynA(format, load_res_string(format_id), sizeof format);
    snprintf(out, 300, format, count, plural, sz);
}

void format_selection_text(unsigned count, int64_t size, char *out)
{
    format_count_text(669, 670, count, size, out);
}

void format_total_text(unsigned count, int64_t size, char *out)
{
    format_count_text(671, 672, count, size, out);
}

// The first index is m_big, the second the order of m_lamps, which draw_lamp relies on.
static const char *const kLampNames[2][3] = {{"Red", "Green", "DGray"}, {"RedBig", "GreenBig", "DGrayBig"}};

/**********************************************************************
 * CySBar::create
 */
bool CySBar::create(HWND parent)
{
    m_hwnd = CreateWindowExA(0, STATUSCLASSNAMEA, "StatusBar", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0, 0,
                             parent, reinterpret_cast<HMENU>(INT_PTR(kStatusBarId)), g_coffer.instance, nullptr);
    if (!m_hwnd)
        return false;
    /* the big lamps go with the high-colour buttons */
    m_big = g_options.color_btn_256 && display_has_many_colors() && g_comctl32_version.at_least_4_70();
    for (int i = 0; i < 3; i++)
        load_bitmap_on_colour(m_hwnd, kLampNames[m_big][i], &m_lamps[i], RGB(0xC0, 0xC0, 0xC0),
                              GetSysColor(COLOR_BTNFACE));
    HDC screen = GetDC(nullptr);
    // A negative height asks for character height, not cell height: 8 points at 96 dpi give -11.
    int pixels = -MulDiv(8, GetDeviceCaps(screen, LOGPIXELSY), 72);
    ReleaseDC(nullptr, screen);
    m_font = CreateFontA(pixels, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
    if (!m_font)
        m_font = static_cast<HFONT>(GetStockObject(ANSI_VAR_FONT));
    SendMessageA(m_hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
    SendMessageA(m_hwnd, SB_SETMINHEIGHT, m_big ? 16 : 14, 0);
    m_old_proc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(m_hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(subclass_proc)));
    meter.attach_to(m_hwnd);
    // A recreated bar starts with three parts again. layout_parts is called directly because
    // set_archive_mode returns early when the mode is unchanged.
    m_archive_mode = false;
    layout_parts();
    return true;
}

void CySBar::destroy(void)
{
    // The meter goes first: its own window is a child of this bar, and a redirected meter must get
    // that window back before it can be destroyed.
    meter.destroy();
    if (m_hwnd && IsWindow(m_hwnd))
        DestroyWindow(m_hwnd);
    m_hwnd = nullptr;
    for (HBITMAP &b : m_lamps) {
        if (b)
            DeleteObject(b);
        b = nullptr;
    }
    // The fallback from create is a stock font, which is not ours to delete.
    if (m_font && m_font != GetStockObject(ANSI_VAR_FONT))
        DeleteObject(m_font);
    m_font = nullptr;
}

/* Parts after the client width; the two lamp parts are owner-drawn. */
void CySBar::layout_parts(void)
{
    if (!m_hwnd)
        return;
    RECT rc;
    GetClientRect(m_hwnd, &rc);
    int edges[4];
    int n = status_part_edges(rc.right, m_big ? 16 : 14, GetSystemMetrics(SM_CXHSCROLL), m_archive_mode, edges);
    SendMessageA(m_hwnd, SB_SETPARTS, n, reinterpret_cast<LPARAM>(edges));
    // The lamps are the last two parts in either layout. The values 1 and 2 come back as itemData
    // in draw_lamp. Changing the mode moves the lamps to other parts, so they are marked again
    // each time.
    SendMessageA(m_hwnd, SB_SETTEXTA, (n - 2) | SBT_OWNERDRAW, 1);
    SendMessageA(m_hwnd, SB_SETTEXTA, (n - 1) | SBT_OWNERDRAW, 2);
}

void CySBar::set_archive_mode(bool archive)
{
    if (archive == m_archive_mode)
        return;
    m_archive_mode = archive;
    layout_parts();
}

void CySBar::set_text(int part, const char *text)
{
    if (m_hwnd)
        SendMessageA(m_hwnd, SB_SETTEXTA, WPARAM(part), reinterpret_cast<LPARAM>(text ? text : ""));
}

void CySBar::set_text_id(int part, UINT id)
{
    set_text(part, load_res_string(id));
}

void CySBar::set_busy_lamps(bool busy)
{
    m_busy = busy;
    if (m_hwnd)
        InvalidateRect(m_hwnd, nullptr, FALSE);
}

/* Lamp 1 (first lamp part): green idle, grey busy; lamp 2: grey idle, red busy. */
void CySBar::draw_lamp(const DRAWITEMSTRUCT *di)
{
    int lamp = int(di->itemData);
    HBITMAP bmp = lamp == 1 ? (m_busy ? m_lamps[2] : m_lamps[1]) : (m_busy ? m_lamps[0] : m_lamps[2]);
    if (!bmp)
        return;
    BITMAP bm;
    GetObjectA(bmp, sizeof bm, &bm);
    HDC mem = CreateCompatibleDC(di->hDC);
    HGDIOBJ old = SelectObject(mem, bmp);
    // Centred without scaling: a 16 pixel lamp in a part 20 wide starts 2 pixels in.
    int x = di->rcItem.left + (di->rcItem.right - di->rcItem.left - bm.bmWidth) / 2;
    int y = di->rcItem.top + (di->rcItem.bottom - di->rcItem.top - bm.bmHeight) / 2;
    BitBlt(di->hDC, x, y, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
    // The lamp must be out of the memory DC before that is deleted, as the bitmap is kept for the
    // next drawing.
    SelectObject(mem, old);
    DeleteDC(mem);
}

/**********************************************************************
 * CySBar::show_selection_summary
 */
void CySBar::show_selection_summary(void)
{
    // Cleared before the early returns; otherwise one update that shows nothing would block every
    // later deferred one.
    update_pending = false;
    if (!m_hwnd)
        return;
    if (!g_ops.archive_open()) {
        set_archive_mode(false);
        set_text_id(0, 430);
        return;
    }
    // During an operation the texts stay as they are until a later refresh.
    if (g_coffer.busy_count > 0)
        return;
    // The layout must change before the texts: with three parts, part 1 is a lamp and not the
    // place for the totals.
    set_archive_mode(true);
    char text[300];
    format_selection_text(unsigned(g_list.selected_count()), g_list.selected_size(), text);
    set_text(0, text);
    format_total_text(unsigned(g_list.entry_count()), g_list.total_original(), text);
    set_text(1, text);
}

int CySBar::height(void)
{
    // IsWindowVisible also looks at the parents, so the height is 0 while the main window is
    // hidden.
    if (!m_hwnd || !IsWindowVisible(m_hwnd))
        return 0;
    // An empty WM_SIZE makes the control fit itself to its parent before it is measured.
    SendMessageA(m_hwnd, WM_SIZE, 0, 0);
    RECT rc;
    GetWindowRect(m_hwnd, &rc);
    return rc.bottom - rc.top + 1;
}

/* Clicks: on the lamps message 442, on the text with an archive the archive information. */
LRESULT CALLBACK CySBar::subclass_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    WNDPROC old = g_status.m_old_proc;
    switch (msg) {
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_LBUTTONUP: {
        POINT pt = {short(LOWORD(lp)), short(HIWORD(lp))};
        int n = int(SendMessageA(hwnd, SB_GETPARTS, 0, 0));
        // Everything from the first lamp's left edge on counts as lamps, the size grip included.
        RECT lamp1;
        SendMessageA(hwnd, SB_GETRECT, n - 2, reinterpret_cast<LPARAM>(&lamp1));
        if (pt.x >= lamp1.left)
            message_box(0, g_coffer.main_window, load_res_string(442), MB_ICONINFORMATION);
        else if (g_ops.archive_open())
            archive_information_dialog(g_coffer.main_window);
        break;
    }
    case WM_NCDESTROY:
        SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
        break;
    }
    return CallWindowProcA(old, hwnd, msg, wp, lp);
}

bool create_status_bar(HWND parent)
{
    return g_status.create(parent);
}

void recreate_status_bar(void)
{
    // The parent must be read before destroy clears the window.
    HWND parent = g_status.window() ? GetParent(g_status.window()) : g_coffer.main_window;
    g_status.destroy();
    g_status.create(parent);
    refresh_status_summary(true);
}

int status_bar_height(void)
{
    return g_status.height();
}

/**********************************************************************
 * refresh_status_summary
 *
 * Deferred (now false): one WM_USER+323 in flight at most. Now: drop the queued ones, show the
 * summary, then let the queued messages run.
 */
void refresh_status_summary(bool now)
{
    HWND main = g_coffer.main_window;
    if (!now) {
        if (g_status.update_pending || !main)
            return;
        g_status.update_pending = true;
        PostMessageA(main, WM_COFFER_STATUS, 0, 0);
        return;
    }
    MSG msg;
    // Updates already posted would only repeat the summary shown below.
    if (main)
        while (PeekMessageA(&msg, main, WM_COFFER_STATUS, WM_COFFER_STATUS, PM_REMOVE)) {
        }
    g_status.update_pending = false;
    g_status.show_selection_summary();
    // This takes the messages of all the thread's windows, so commands and clicks may run before
    // the function returns; callers must not be in a half-changed state.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // The quit message is posted again so that the outer message loop sees it too.
        if (msg.message == WM_QUIT) {
            PostQuitMessage(int(msg.wParam));
            break;
        }
        if (main && g_coffer.accelerators && TranslateAcceleratorA(main, g_coffer.accelerators, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}
