// Driving a running coffer32.exe from the test process as a user does: keys and mouse through
// SendInput (menus by keyboard, accelerators, toolbar buttons, rows clicked, double-clicked and
// right-clicked, dialog fields clicked and typed into), its windows found by class and caption,
// and its list and toolbar read through a buffer in the program's memory (their messages carry
// pointers, which Windows does not carry across processes).
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

namespace e2e {

// Polls the condition every `interval` ms until it holds; false when the bound (ms) ran out.
bool poll(const std::function<bool()> &condition, DWORD bound = 30000, DWORD interval = 50);

std::string read_bytes(const std::string &path);   // "<missing>" when it cannot be opened
void write_bytes(const std::string &path, const std::string &bytes);
// Every file under the folder by its relative path ("docs\\guia.txt") with its bytes.
std::vector<std::pair<std::string, std::string>> tree_files(const std::string &folder);
// The differences between two trees, one line each; empty when they are equal.
std::string diff_trees(const std::string &expected, const std::string &actual);

class Coffer {
public:
    explicit Coffer(DWORD pid) : m_pid(pid) {}
    DWORD pid() const { return m_pid; }
    ~Coffer();
    Coffer(const Coffer &) = delete;
    Coffer &operator=(const Coffer &) = delete;

    bool attach(HWND main);
    HWND main() const { return m_main; }
    HWND list() const;
    HWND toolbar() const;

    // --- Windows -------------------------------------------------------------------------------
    static std::string class_of(HWND hwnd);
    static std::string text_of(HWND hwnd);
    std::vector<HWND> top_level() const;
    // A visible top-level dialog of the process with this caption (a part of it when partial).
    HWND dialog(const std::string &caption, bool partial = false) const;
    // A visible message box of the process whose text contains the part.
    HWND message_box(const std::string &part) const;
    // Waits for a dialog or box; null after the bound.
    HWND wait_dialog(const std::string &caption, bool partial = false, DWORD bound = 30000) const;
    HWND wait_message_box(const std::string &part, DWORD bound = 30000) const;
    // The first visible descendant of the window with the control id, at any depth.
    // With a class, the first of that class.
    static HWND descendant(HWND window, int id, const char *cls = nullptr);
    // The descendants of a window (id, class, text), for failure messages.
    static std::string describe_children(HWND window);
    // The process's visible top-level windows with their texts, for failure messages.
    std::string describe() const;

    // Waits until the program is idle: not inside a run of another program or other busy work
    // (the main window's "busy" mark), seen twice 150 ms apart, so that a key pressed next
    // reaches the main loop's accelerators rather than a waiting loop that drops it.
    bool wait_idle(DWORD bound = 30000) const;

    // --- Input ---------------------------------------------------------------------------------
    // Brings the window to the front (its own top-level window); false when it did not come.
    bool bring_to_front(HWND hwnd) const;
    // One key with modifiers held (VK_SHIFT, VK_CONTROL, VK_MENU), pressed and released; then a
    // pause of 100 ms.
    static void key(WORD vk, std::initializer_list<WORD> modifiers = {});
    // The same key without the pause: the caller waits on what the key does.
    static void send_key(WORD vk, std::initializer_list<WORD> modifiers = {});
    // Text typed character by character (Unicode key events).
    static void type(const std::string &text);
    // A click (left or right) or a double-click at a screen point, each event carrying it; then
    // a pause of 100 ms.
    static void click_at(POINT screen, bool right = false, bool twice = false);
    // The same click without the pause: the caller waits on what the click does.
    static void send_click(POINT screen, bool right = false, bool twice = false);
    // The pointer moved to a screen point (no button), awaited until it stands there.
    static bool move_pointer(POINT screen);
    // A drag with the left button, once the program of `source` is idle (see wait_idle; a busy
    // program drops mouse input): pressed at one point (over the window `source`), moved in
    // steps to the other once a drag loop holds the mouse (a window of the source's thread other
    // than `source` has the capture), released there; each event carries its point. False when
    // the program stayed busy, no drag loop took the mouse or `arrived` did not come true.
    struct DragWaits {
        // The drag begins only after a first move (a list begins its drag once the pointer has
        // left the press's square): one short move, then the wait for the drag loop.
        bool after_first_move = false;
        // Waited for with the pointer over the end point before the button is released (the
        // target has seen the drag arrive).
        std::function<bool()> arrived;
    };
    static bool drag(HWND source, POINT from, POINT to, const DragWaits &waits);
    static bool drag(HWND source, POINT from, POINT to) { return drag(source, from, to, DragWaits()); }
    // Clicks the middle of a control (a button, a field, a radio button).
    static void click_control(HWND control);
    // Clicks a control that takes the focus when clicked (a field, a button, a check box) and
    // waits until it has it: the program has taken the click, and keys or clicks sent next come
    // after it. False when the focus did not come within the bound.
    bool click_to_focus(HWND control, DWORD bound = 10000) const;
    // Clicks the field and waits for its focus, selects all its text and types the new text;
    // true once the field shows the text (typed keys are read by the program later than they
    // are sent).
    bool replace_text(HWND field, const std::string &text) const;
    // The window with the keyboard focus in the program's user-interface thread, or null.
    HWND focus() const;
    // The program's active, focus and capture windows (id, class, text), for failure messages.
    std::string input_state() const;

    // --- The archive list ----------------------------------------------------------------------
    int row_count() const;
    std::string cell(int row, int column) const;
    // The row whose first column is the name, or -1.
    int row_of(const std::string &name) const;
    std::vector<std::string> names() const;
    bool row_selected(int row) const;
    int selected_count() const;
    // The column whose header shows the sort arrow, or -1.
    int sorted_column() const;
    // The screen point on the row's name; false when it has no rectangle.
    bool row_point(int row, POINT *out) const;
    // The row's image index in the list's image list, or -1.
    int row_image(int row) const;
    // The row's icon as the screen shows it (16 x 16 pixels, row by row); empty when the row has
    // no icon rectangle or another window covers it.
    std::vector<COLORREF> row_icon_pixels(int row) const;
    // Clicks the row until it is the selected one (a first click may only activate the window).
    bool click_row(int row) const;

    // --- The toolbar ---------------------------------------------------------------------------
    bool button_enabled(UINT command) const;
    // Clicks the toolbar button of the command; false when it has no rectangle.
    bool click_button(UINT command) const;
    // The button's style (BTNS_*), or 0 when it is not on the toolbar.
    BYTE button_style(UINT command) const;
    // The screen rectangle of the toolbar button; false when it has none.
    bool button_rect(UINT command, RECT *out) const;
    // The right edges of the status bar's parts.
    std::vector<int> status_edges() const;
    HWND status_bar() const;
    // The buttons shown (separators left out), in order: command and whether it is enabled.
    std::vector<std::pair<UINT, bool>> buttons() const;

    // --- Tree views ----------------------------------------------------------------------------
    // The item's text; empty when it has none.
    std::string tree_text(HWND tree, HTREEITEM item) const;
    // The texts from the tree's top item down to the selected one; empty when none is selected.
    std::vector<std::string> tree_selection(HWND tree) const;
    // Every item that is listed under the same parent as another item of the same text, as
    // "parent > text"; empty when no folder is listed twice (two folders whose names differ only
    // in case are two folders here).
    std::vector<std::string> tree_repeats(HWND tree) const;

    // --- Menus ---------------------------------------------------------------------------------
    // The process's open popup menus, the last opened (the rightmost) first.
    std::vector<HWND> popup_menus() const;
    // The popup's highlighted row as the screen shows it: the band drawn in the highlight colour
    // (its top, in the popup's own coordinates) and whether its text is drawn in the
    // highlight-text colour (an enabled item) or in grey (a greyed one); `drawn` once anything
    // but the highlight colour shows on the band (a band just filled has no text on it yet).
    struct Highlight {
        bool found = false;
        int top = -1;
        int height = 0;   // of the band, in pixels
        bool enabled = false;
        bool drawn = false;
    };
    static Highlight highlighted_item(HWND popup);
    // Whether the thread of the window is in a menu loop (the menu bar's keyboard mode, or a
    // popup open).
    static bool in_menu_mode(HWND window);

private:
    // The row's rectangle of one part (LVIR_*) in the list's coordinates.
    bool item_rect(int row, int part, RECT *out) const;

    enum { kBufferSize = 8192, kTextOffset = 1024, kTextSize = 1024 };
    DWORD m_pid;
    HWND m_main = nullptr;
    HANDLE m_process = nullptr;
    char *m_buffer = nullptr;
};

}  // namespace e2e
