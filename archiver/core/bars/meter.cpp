/* The progress meter of long operations: percent of (position / total), shown only when an
 * operation lasts (more than 500 ms after its first change and still below 33 %), over the
 * status bar's first text part. */
#include "status_bar.h"

#include <commctrl.h>

#include <cstdio>

#include "coffer.h"
#include "common/common.h"
#include "settings/settings.h"

DWORD (WINAPI *g_meter_tick)(void) = GetTickCount;

namespace {

const char kOwnMeterClass[] = "CyMeter";

/* The own meter: the highlight colour up to the percent (kept in the window's user data) with
 * "%d%%" centred, the colours inverted over the empty part. */
LRESULT CALLBACK own_meter_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT rc;
        GetClientRect(hwnd, &rc);
        const int percent = int(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        char text[8];
        snprintf(text, sizeof text, "%d%%", percent);
        RECT done = rc, rest = rc;
        done.right = rest.left = rc.left + (rc.right - rc.left) * percent / 100;
        HGDIOBJ old_font = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(GetParent(hwnd), WM_GETFONT, 0, 0)));
        const COLORREF high = GetSysColor(COLOR_HIGHLIGHT), high_text = GetSysColor(COLOR_HIGHLIGHTTEXT);
        const COLORREF face = GetSysColor(COLOR_BTNFACE);
        SetBkMode(dc, OPAQUE);
        SetBkColor(dc, high);
        SetTextColor(dc, high_text);
        ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &done, nullptr, 0, nullptr);
        DrawTextA(dc, text, -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
        /* the same text over the empty part, the colours inverted */
        HRGN clip = CreateRectRgnIndirect(&rest);
        SelectClipRgn(dc, clip);
        SetBkColor(dc, face);
        SetTextColor(dc, high);
        ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &rest, nullptr, 0, nullptr);
        DrawTextA(dc, text, -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        SelectClipRgn(dc, nullptr);
        DeleteObject(clip);
        if (old_font)
            SelectObject(dc, old_font);
        EndPaint(hwnd, &ps);
        return 0;
    }
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

bool register_own_meter(void)
{
    WNDCLASSA wc = {};
    if (GetClassInfoA(g_coffer.instance, kOwnMeterClass, &wc))
        return true;
    wc.lpfnWndProc = own_meter_proc;
    wc.hInstance = g_coffer.instance;
    wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
    wc.lpszClassName = kOwnMeterClass;
    return RegisterClassA(&wc) != 0;
}

/* [Coffer] "Meter": "New" (the default) is the native progress bar. */
bool native_meter_chosen(void)
{
    char value[16];
    settings_get_string("Coffer", "Meter", "New", value, sizeof value, kSettingsFile);
    return lstrcmpiA(value, "New") == 0;
}

}  // namespace

/**********************************************************************
 * ProgressMeter::begin
 *
 * A total below 2 becomes 1; a start not below the total is an internal error (callers clamp).
 */
void ProgressMeter::begin(uint64_t start, uint64_t total)
{
    if (total < 2)
        total = 1;
    if (start >= total && total > 1)
        internal_error("CySBar", __LINE__);
    m_start = start;
    m_total = total;
    m_shown = 0;
    m_ticked = false;
    m_first_tick = 0;
    m_step = total <= 500000 ? 10 : (total <= 1000000 ? 5 : 1);
    if (m_window) {
        SendMessageA(m_window, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
        SendMessageA(m_window, PBM_SETSTEP, m_step, 0);
        SendMessageA(m_window, PBM_SETPOS, 0, 0);
    }
}

/**********************************************************************
 * ProgressMeter::set_position
 *
 * Returns the value shown. With a step of 2 or more the value stays at 100 - step until the
 * true percent passes 98, so a bar stepped in tens never shows "done" early.
 */
int ProgressMeter::set_position(uint64_t position)
{
    if (position > m_total)
        m_total = position;
    if (position < m_start)
        return m_shown;
    double percent = double(position) / double(m_total) * 100.0;
    int value = int(percent);
    if (m_step >= 2 && value > 100 - m_step && percent <= 98.0)
        value = 100 - m_step;
    if (position > 0 && value < 1)
        value = 1;
    if (value == m_shown)
        return m_shown;
    m_shown = value;
    DWORD now = g_meter_tick();
    if (!m_ticked) {
        m_ticked = true;
        m_first_tick = now;
        return m_shown;
    }
    if (!m_visible) {
        if (g_coffer.wizard_mode || (now - m_first_tick > 500 && value < 33))
            set_visible(true);
    }
    show_value();
    return m_shown;
}

void ProgressMeter::show_value(void)
{
    if (!m_window)
        return;
    if (m_native) {
        SendMessageA(m_window, PBM_SETPOS, WPARAM(m_shown), 0);
    } else {
        SetWindowLongPtrA(m_window, GWLP_USERDATA, m_shown);
        InvalidateRect(m_window, nullptr, FALSE);
    }
}

void ProgressMeter::attach_to(HWND parent)
{
    m_parent = parent;
}

void ProgressMeter::set_visible(bool visible)
{
    m_visible = visible;
    if (m_redirected)
        return;
    if (visible && !m_window && m_parent) {
        RECT rc = {};
        SendMessageA(m_parent, SB_GETRECT, 0, reinterpret_cast<LPARAM>(&rc));
        SendMessageA(m_parent, SB_SETTEXTA, 0, reinterpret_cast<LPARAM>(""));
        m_native = native_meter_chosen() || !register_own_meter();
        m_window = CreateWindowExA(0, m_native ? PROGRESS_CLASSA : kOwnMeterClass, "", WS_CHILD, rc.left + 1,
                                   rc.top + 1, rc.right - rc.left - 2, rc.bottom - rc.top - 2, m_parent,
                                   reinterpret_cast<HMENU>(INT_PTR(kMeterId)), g_coffer.instance, nullptr);
        if (m_window && m_native)
            SendMessageA(m_window, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
        show_value();
    }
    if (m_window)
        ShowWindow(m_window, visible ? SW_SHOWNA : SW_HIDE);
}

void ProgressMeter::redirect_to(HWND progress_control)
{
    if (progress_control) {
        if (!m_redirected) {
            m_own_window = m_window;
            m_own_native = m_native;
        }
        m_redirected = true;
        m_window = progress_control;
        m_native = true;
        /* empty until the next operation moves it: the last one's value is not this one's */
        SendMessageA(m_window, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
        SendMessageA(m_window, PBM_SETPOS, 0, 0);
    } else if (m_redirected) {
        m_redirected = false;
        m_window = m_own_window;
        m_native = m_own_native;
        m_own_window = nullptr;
    }
}

void ProgressMeter::destroy(void)
{
    redirect_to(nullptr);
    if (m_window && IsWindow(m_window))
        DestroyWindow(m_window);
    m_window = nullptr;
    m_visible = false;
}
