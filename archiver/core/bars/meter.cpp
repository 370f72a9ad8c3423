/* The progress meter of long operations: percent of (position / total), shown only when an
 * operation lasts (more than 500 ms after its first change and still below 33 %), over the
 * status bar's first text part. */
#include "status_bar.h"

#include <commctrl.h>

#include "coffer.h"
#include "common/common.h"

DWORD (WINAPI *g_meter_tick)(void) = GetTickCount;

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
    if (m_window)
        SendMessageA(m_window, PBM_SETPOS, WPARAM(value), 0);
    return m_shown;
}

void ProgressMeter::attach_to(HWND parent)
{
    m_parent = parent;
}

void ProgressMeter::set_visible(bool visible)
{
    m_visible = visible;
    if (visible && !m_window && m_parent) {
        RECT rc = {};
        SendMessageA(m_parent, SB_GETRECT, 0, reinterpret_cast<LPARAM>(&rc));
        SendMessageA(m_parent, SB_SETTEXTA, 0, reinterpret_cast<LPARAM>(""));
        m_window = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD, rc.left + 1, rc.top + 1, rc.right - rc.left - 2,
                                   rc.bottom - rc.top - 2, m_parent, reinterpret_cast<HMENU>(INT_PTR(kMeterId)),
                                   g_coffer.instance, nullptr);
        if (m_window) {
            SendMessageA(m_window, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
            SendMessageA(m_window, PBM_SETPOS, WPARAM(m_shown), 0);
        }
    }
    if (m_window)
        ShowWindow(m_window, visible ? SW_SHOWNA : SW_HIDE);
}

void ProgressMeter::destroy(void)
{
    if (m_window && IsWindow(m_window))
        DestroyWindow(m_window);
    m_window = nullptr;
    m_visible = false;
}
