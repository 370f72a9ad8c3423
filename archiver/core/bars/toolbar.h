/* The toolbar (child 9997) in its band (child 9996): the fixed button table, the stored choice
 * [ToolBar] "Buttons" and the band's geometry for the main window's layout. */
#pragma once
#include <windows.h>

#include <string>
#include <vector>

constexpr int kToolbarId = 9997;
constexpr int kBandId = 9996;

struct toolbar_button {
    UINT command;
    const char *name;
    bool shown_by_default;
    bool needs_archive;
    const char *tip;      /* null: tip_id */
    UINT tip_id;
    int image;
};
extern const toolbar_button kToolbarButtons[];
extern const int kToolbarButtonCount;

/* Parses a "Buttons" value: row indexes in order, -1 for a separator; unknown names go to bad.
 * An empty value gives the default set. */
std::vector<int> parse_button_names(const char *value, std::vector<std::string> *bad);
/* The stored form of a list of rows (command 35 saved under the name of 63). */
std::string button_names_text(const std::vector<int> &rows);

bool create_toolbar(HWND parent);
void destroy_toolbar(void);
void rebuild_toolbar(bool reset);
void save_toolbar_buttons(void);
/* Every button enabled by its rule over current_menu_state() (common/services.h). */
void update_toolbar_states(void);
HWND toolbar_window(void);
int toolbar_band_height(void);
int toolbar_band_width(void);
void toolbar_band_set_width(int width);
LRESULT toolbar_on_notify(NMHDR *nm);
void toolbar_customize(void);
/* The same opened from the Toolbar page: moved to the sheet's bottom edge. */
void toolbar_customize_over(HWND sheet);
