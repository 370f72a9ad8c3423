/* The enabling rules of the main menu, the toolbar and the list's right-button menu, as pure
 * functions of a state record, and the status-bar help of menu items. */
#include "services.h"

#include <cstdio>
#include <cstring>

#include "common.h"
#include "resource_ids.h"

static bool ready(const menu_state &s)
{
    return s.archive_open && !s.listing;
}

static bool can_make_program(const menu_state &s)
{
    return ready(s) && s.type_make_program && !s.spans_disks && s.sfx_configured;
}

static bool can_decode(const menu_state &s)
{
    return ready(s) && s.type != 8 && !s.spans_disks;
}

/* A command whose operation the program does not have is never offered. */
static bool installed(const menu_state &s, UINT command)
{
    return !s.installed || s.installed(command);
}

/* The rules of the main menu; commands without a rule are always enabled. */
static bool main_rule(const menu_state &s, UINT command)
{
    switch (command) {
    case IDM_OPEN_ENTRY: case IDM_ENTRY_PROPERTIES: case IDM_INSTALL_OR_CHECKOUT:
    case IDM_ARCHIVE_PROPERTIES: case IDM_SELECT_ALL: case IDM_INVERT_SELECTION: case IDM_EXTRACT:
    case IDM_VIEW: case IDM_CHECKOUT: case IDM_PRINT: case IDM_VIRUS_SCAN: case IDM_MAIL:
    case IDM_COPY_ARCHIVE: case IDM_MOVE_ARCHIVE: case IDM_RENAME_ARCHIVE: case IDM_DELETE_ARCHIVE:
        return ready(s);
    case IDM_SHORTCUT:
        return s.new_shell && ready(s);
    case IDM_DECODE:
        return can_decode(s);
    case IDM_DELETE:
        return ready(s) && s.type_add_delete;
    case IDM_ADD:
        return s.archive_open && s.type_add_delete;
    case IDM_CLOSE_ARCHIVE:
        return s.archive_open;
    case IDM_VIEW_LAST_OUTPUT:
        return s.output_log_lines;
    case IDM_PASSWORD:
        return s.archive_open && s.type_passwords;
    case IDM_TEST:
        return ready(s) && s.type_testing;
    case IDM_TEST_NO_CHECK:
        return s.type == 1 && ready(s) && s.type_testing;
    case IDM_COMMENT:
        return ready(s) && s.type == 1;
    case IDM_MAKE_EXE:
        return can_make_program(s);
    case IDM_INSTALL:
        return s.setup_program;
    }
    return true;
}

/**********************************************************************
 * main_menu_item_enabled
 *
 * Whether the command is enabled in this state: its operation exists and its rule allows it.
 * Accelerators and commands that arrive without a menu item ask the same.
 */
bool main_menu_item_enabled(const menu_state &s, UINT command)
{
    return installed(s, command) && main_rule(s, command);
}

bool toolbar_button_enabled(const menu_state &s, UINT command)
{
    if (!installed(s, command))
        return false;
    switch (command) {
    case IDM_NEW_ARCHIVE: case IDM_OPEN: case IDM_FAVORITES: case IDM_HISTORY: case IDM_CONFIGURATION:
    case IDM_HELP_CONTENTS: case IDM_WIZARD: case IDM_EXIT:
        return true;
    case IDM_ARCHIVE_PROPERTIES: case IDM_DELETE_ARCHIVE: case IDM_MAIL: case IDM_VIRUS_SCAN: case IDM_PRINT:
    case IDM_EXTRACT: case IDM_VIEW: case IDM_INSTALL_OR_CHECKOUT:
        return ready(s);
    case IDM_MOVE_ARCHIVE: case IDM_COPY_ARCHIVE: case IDM_RENAME_ARCHIVE:
        return ready(s) && !s.spans_disks;
    }
    return main_menu_item_enabled(s, command);
}

bool context_menu_item_enabled(const menu_state &s, UINT command)
{
    if (!installed(s, command))
        return false;
    switch (command) {
    case IDM_OPEN_ENTRY: case IDM_EXTRACT: case IDM_VIEW: case IDM_SELECT_ALL: case IDM_INVERT_SELECTION:
    case IDM_VIRUS_SCAN: case IDM_CHECKOUT: case IDM_ENTRY_PROPERTIES:
        return ready(s);
    }
    return main_menu_item_enabled(s, command);
}

static void apply(HMENU menu, bool (*rule)(const menu_state &, UINT), const menu_state &s)
{
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; i++) {
        if (HMENU sub = GetSubMenu(menu, i)) {
            apply(sub, rule, s);
            continue;
        }
        UINT id = GetMenuItemID(menu, i);
        if (id == 0 || id == UINT(-1))
            continue;
        EnableMenuItem(menu, id, MF_BYCOMMAND | (rule(s, id) ? MF_ENABLED : MF_GRAYED));
    }
}

void update_menu_states(HMENU menu, const menu_state &s)
{
    apply(menu, main_menu_item_enabled, s);
}

void update_context_menu_states(HMENU menu, const menu_state &s)
{
    apply(menu, context_menu_item_enabled, s);
    SetMenuDefaultItem(menu, IDM_OPEN_ENTRY, FALSE);
}

void update_list_menu_states(HMENU menu, const menu_state &s, int sort_key)
{
    check_menu_radio(menu, IDM_SORT_FIRST, IDM_SORT_LAST, IDM_SORT_FIRST + UINT(sort_key), MF_UNCHECKED);
    EnableMenuItem(menu, IDM_ARCHIVE_PROPERTIES, MF_BYCOMMAND | (ready(s) ? MF_ENABLED : MF_GRAYED));
}

/**********************************************************************
 * check_menu_radio
 *
 * Checks the chosen item of the range and gives every other one the flags. True when the
 * chosen item lies in the range; a missing item stops with ERROR_MENU_ITEM_NOT_FOUND.
 */
bool check_menu_radio(HMENU menu, UINT first, UINT last, UINT chosen, UINT flags)
{
    for (UINT id = first; id <= last; id++) {
        if (GetMenuState(menu, id, MF_BYCOMMAND) == UINT(-1)) {
            SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
            return false;
        }
        CheckMenuItem(menu, id, MF_BYCOMMAND | (id == chosen ? MF_CHECKED : flags));
    }
    return chosen >= first && chosen <= last;
}

/**********************************************************************
 * menu_item_help_text
 *
 * The status-bar line of a menu item: popups and separators have their own, a greyed item says
 * why it is greyed, any other item shows its command's help string with the archive's name.
 */
bool menu_item_help_text(const menu_state &s, UINT command, UINT flags, const char *archive_name, char *out)
{
    out[0] = '\0';
    if (flags & MF_POPUP) {
        lstrcpynA(out, load_res_string(IDS_MENU_ESC), 600);
        return true;
    }
    if (command >= IDM_RECENT_FIRST && command <= IDM_RECENT_LAST) {
        lstrcpynA(out, load_res_string(IDS_MENU_RECENT), 600);
        return true;
    }
    if (flags & MF_SEPARATOR)
        return true;
    char own[600];
    if (LoadStringA(GetModuleHandleA(nullptr), command, own, sizeof own) <= 0)
        return false;
    UINT reason = 0;
    if ((flags & MF_GRAYED) && !(flags & MF_SYSMENU) && command != IDM_VIEW_LAST_OUTPUT) {
        if (command == IDM_SELECT_BUTTONS || (command >= IDM_TB_LARGE && command <= IDM_TB_TIPS) ||
            command == IDM_TB_HIGH_COLOR) {
            reason = !s.high_color_display ? IDS_MENU_HIGH_COLOR : !s.comctl32_470 ? IDS_MENU_COMCTL470 : 0;
        } else if (command == IDM_INSTALL && s.archive_open) {
            reason = IDS_MENU_NO_SETUP;
        } else if (!s.archive_open) {
            reason = IDS_MENU_NEED_ARCHIVE;
        } else if (s.type == 1) {
            reason = IDS_MENU_ADD_FIRST;
        }
    }
    if (reason) {
        lstrcpynA(out, load_res_string(reason), 600);
        return true;
    }
    /* the help strings take at most one "%s": the open archive's name */
    const char *percent = strchr(own, '%');
    if (percent && percent[1] == 's' && !strchr(percent + 2, '%'))
        snprintf(out, 600, own, archive_name ? archive_name : "");
    else
        lstrcpynA(out, own, 600);
    return true;
}
