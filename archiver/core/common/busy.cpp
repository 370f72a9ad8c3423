/* The nested busy state around long operations: the counter, the main window's property "busy"
 * (1 busy, 2 idle again; other instances read it), the status-bar lamps and the wait cursor. */
#include "common.h"

#include "coffer.h"

static const char kBusyProperty[] = "busy";

/**********************************************************************
 * busy_begin
 *
 * Enters (or nests) the busy state.
 */
void busy_begin(void)
{
    if (++g_coffer.busy_count <= 0)
        internal_error("misc", 421);
    if (HWND main = g_coffer.main_window) {
        SetPropA(main, kBusyProperty, reinterpret_cast<HANDLE>(1));
        if (g_coffer.hooks.busy_lamp_on && g_coffer.hooks.set_busy_lamps && !g_coffer.hooks.busy_lamp_on())
            g_coffer.hooks.set_busy_lamps(true);
        if (GetActiveWindow() == main)
            SetCursor(LoadCursorA(nullptr, MAKEINTRESOURCEA(32514)));   /* IDC_WAIT */
    }
    g_coffer.busy_cursor_active = true;
}

/**********************************************************************
 * busy_end
 *
 * Leaves one level of the busy state; the last level marks the window idle. An unmatched call
 * marks it idle too and leaves the counter at 0.
 */
void busy_end(void)
{
    if (g_coffer.busy_count > 0) {
        if (g_coffer.busy_count-- > 1)
            return;
    }
    if (HWND main = g_coffer.main_window) {
        SetPropA(main, kBusyProperty, reinterpret_cast<HANDLE>(2));
        if (GetActiveWindow() == main)
            SetCursor(LoadCursorA(nullptr, MAKEINTRESOURCEA(32512)));   /* IDC_ARROW */
        if (g_coffer.hooks.busy_lamp_on && g_coffer.hooks.set_busy_lamps && g_coffer.hooks.busy_lamp_on())
            g_coffer.hooks.set_busy_lamps(false);
    }
    if (g_coffer.busy_count == 0)
        g_coffer.busy_cursor_active = false;
}
