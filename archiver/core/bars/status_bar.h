/* The status bar (child 10011) with its two owner-drawn lamps and the progress meter that long
 * operations drive. The meter's arithmetic and the size texts are pure functions; the clock of
 * the meter is injectable. */
#pragma once
#include <windows.h>

#include <cstdint>

constexpr int kStatusBarId = 10011;
constexpr int kLampPartId = 9995;
constexpr int kMeterId = 10010;
constexpr UINT WM_COFFER_STATUS = WM_USER + 323;

/* Part right edges for a client width: 3 parts without an archive, 4 with one. Returns the
 * number of parts. */
int status_part_edges(int client_width, int lamp_width, int scroll_width, bool archive_mode, int edges[4]);

/* " bites" below 1024 bytes, else kilobytes rounded up with separators and "KB"; "?" unknown. */
void format_size_kb(int64_t size, char *out /* OUT: 64 */);
/* "Seleccionado %u fichero%s, %s" and "Total %u fichero%s, %s". */
void format_selection_text(unsigned count, int64_t size, char *out /* OUT: 300 */);
void format_total_text(unsigned count, int64_t size, char *out /* OUT: 300 */);

/* The progress meter: begin(start, total), then positions. */
class ProgressMeter {
public:
    void begin(uint64_t start, uint64_t total);
    /* Returns the value shown after the call. */
    int set_position(uint64_t position);
    void attach_to(HWND parent);
    void set_visible(bool visible);
    bool visible(void) const { return m_visible; }
    int shown(void) const { return m_shown; }
    int step(void) const { return m_step; }
    uint64_t total(void) const { return m_total; }
    HWND window(void) const { return m_window; }
    void destroy(void);
    /* Shows the meter in another window's progress control (the wizard's page) until called
     * with null; meanwhile showing and hiding leave that control alone. */
    void redirect_to(HWND progress_control);

private:
    void show_value(void);
    HWND m_parent = nullptr;
    HWND m_window = nullptr;
    uint64_t m_start = 0, m_total = 1;
    int m_shown = 0;
    DWORD m_first_tick = 0;
    bool m_ticked = false;
    bool m_native = true;
    bool m_visible = false;
    int m_step = 10;
    HWND m_own_window = nullptr;   /* the status bar's meter while redirected */
    bool m_own_native = true;
    bool m_redirected = false;
};
extern DWORD (WINAPI *g_meter_tick)(void);   /* GetTickCount; tests pin it */

class CySBar {
public:
    bool create(HWND parent);
    void destroy(void);
    HWND window(void) const { return m_hwnd; }
    void set_archive_mode(bool archive);
    void set_text(int part, const char *text);
    void set_text_id(int part, UINT id);
    void set_busy_lamps(bool busy);
    bool busy_lamp_on(void) const { return m_busy; }
    void draw_lamp(const DRAWITEMSTRUCT *di);
    void layout_parts(void);
    void show_selection_summary(void);
    int height(void);

    ProgressMeter meter;
    bool update_pending = false;

private:
    static LRESULT CALLBACK subclass_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    HWND m_hwnd = nullptr;
    WNDPROC m_old_proc = nullptr;
    HBITMAP m_lamps[3] = {};   /* red, green, dark grey */
    HFONT m_font = nullptr;
    bool m_archive_mode = false;
    bool m_busy = false;
    bool m_big = false;
};
extern CySBar g_status;

bool create_status_bar(HWND parent);
void recreate_status_bar(void);
void refresh_status_summary(bool now);
int status_bar_height(void);
