/* Notifications of the archive list: texts on demand, header clicks and widths, keys, clicks and
 * the right-button menus. */
#include "list_view.h"

#include <commctrl.h>
#include <cstdio>
#include <cstring>

#include "bars/status_bar.h"
#include "coffer.h"
#include "common/common.h"
#include "common/services.h"
#include "hooks/ops_hooks.h"
#include "resource_ids.h"
#include "settings/options.h"
#include "system/system.h"

/**********************************************************************
 * ArchiveListView::display_text
 *
 * The text of one column of a row.
 */
void ArchiveListView::display_text(ListEntry *e, int column, char *out, int size)
{
    char text[MAX_PATH + 16];
    // A column that writes nothing, such as a CRC of 0, then shows as empty.
    text[0] = 0;
    switch (column) {
    case 0: list_item_text(e, text); break;
    case 1: type_text(e, text); break;
    case 2: list_date_text(e->date, flags.show_file_time, flags.show_seconds, flags.use_24hr_time, text); break;
    case 3: format_with_thousands(e->original_size, text); break;
    case 4: list_ratio_text(e, text); break;
    case 5: format_with_thousands(e->packed_size, text); break;
    case 6:
        // Lower-case hexadecimal without leading zeros: 0x0000ab12 is shown as "ab12".
        if (e->crc)
            snprintf(text, sizeof text, "%lx", static_cast<unsigned long>(e->crc));
        break;
    case 7: list_attribute_text(e->attributes, text); break;
    case 8: list_folder_text(e, text); break;
    default: internal_error("listview", __LINE__); break;
    }
    // The texts are built in the local buffer and only here cut to the caller's size, terminator
    // included.
    lstrcpynA(out, text, size);
}

void ArchiveListView::show_context_menu(void)
{
    // With a selection the menu is about entries; without one it also carries list items, whose
    // states need the current sort key.
    const char *name = selected_count() ? "RButtonMenu1" : "RButtonMenu2";
    HMENU menu = LoadMenuA(g_coffer.instance, name);
    if (!menu)
        return;
    const menu_state state = current_menu_state();
    update_context_menu_states(GetSubMenu(menu, 0), state);
    if (!selected_count())
        update_list_menu_states(GetSubMenu(menu, 0), state, sort_key());
    POINT pt;
    GetCursorPos(&pt);
    // TrackPopupMenu wants a popup, hence submenu 0 of the loaded menu. The chosen command goes to
    // the main window as WM_COMMAND, so nothing is evaluated here.
    TrackPopupMenu(GetSubMenu(menu, 0), TPM_RIGHTBUTTON, pt.x, pt.y, 0, g_coffer.main_window, nullptr);
    DestroyMenu(menu);
}

static bool key_down(int vk)
{
    // The high bit means down. GetKeyState gives the state as of the message being handled, not of
    // this instant.
    return (GetKeyState(vk) & 0x8000) != 0;
}

/**********************************************************************
 * open_focused_entry
 *
 * The focused entry opened, when the rule of command 90 allows it.
 */
void ArchiveListView::open_focused_entry(void)
{
    if (!main_menu_item_enabled(current_menu_state(), IDM_OPEN_ENTRY))
        return;
    // Negative when there is no such row. The row number depends on the list's order, so it is
    // turned into an entry index before it is handed on.
    int item = focused_selected_item();
    if (item >= 0)
        g_ops.open_entry(g_coffer.main_window, entry_index_of_item(item), "open");
}

/* One user action opens once. Since comctl32 4.71 a double-click on an item brings NM_DBLCLK
 * and then LVN_ITEMACTIVATE, Return NM_RETURN and then LVN_ITEMACTIVATE: the activation alone
 * opens. Older lists send no activation. */
static bool activation_notices(void)
{
    return g_comctl32_version.at_least_4_71();
}

/**********************************************************************
 * ArchiveListView::on_notify
 */
LRESULT ArchiveListView::on_notify(NMHDR *nm)
{
    UINT code = nm->code;
    m_last_code = code;
    switch (code) {
    case LVN_GETDISPINFOA: {
        NMLVDISPINFOA *di = reinterpret_cast<NMLVDISPINFOA *>(nm);
        ListEntry *e = entry_of_item(di->item.iItem);
        if (!e)
            return 0;
        // Text and image are asked for separately through the mask; one notification may want
        // either or both.
        if (di->item.mask & LVIF_TEXT)
            display_text(e, di->item.iSubItem, di->item.pszText, di->item.cchTextMax);
        if (di->item.mask & LVIF_IMAGE) {
            // The image is found when a row first needs it and kept in the entry, so later paints
            // do not search again.
            if (e->icon_index < 0)
                e->icon_index = icon_of(e);
            di->item.iImage = e->icon_index;
        }
        return 0;
    }
    case LVN_COLUMNCLICK:
        set_sort(reinterpret_cast<NMLISTVIEW *>(nm)->iSubItem, false);
        return 0;
    case HDN_ENDTRACKA:
    case HDN_ENDTRACKW: {
        NMHEADERA *h = reinterpret_cast<NMHEADERA *>(nm);
        // The index is checked because it addresses g_list_columns, and cxy holds a width only
        // when HDI_WIDTH is set.
        if (h->iItem < 0 || h->iItem >= kColumnCount || !h->pitem || !(h->pitem->mask & HDI_WIDTH))
            return 0;
        int w = h->pitem->cxy;
        if (h->iItem == 0) {
            // The name column cannot be dragged away. If the two strings measure 40 and 20, a drag
            // to 35 becomes 60, written back to the header item as well so that it and the table
            // agree.
            int least = string_width("Nombre") + string_width("XXX");
            if (w < least) {
                w = least;
                h->pitem->cxy = w;
            }
        }
        g_list_columns[h->iItem].width = w;
        // Dragging any other column to 0 hides it, the same rule the View page uses for its boxes.
        g_list_columns[h->iItem].shown = w != 0;
        return 0;
    }
    case LVN_KEYDOWN: {
        WORD vk = reinterpret_cast<NMLVKEYDOWN *>(nm)->wVKey;
        // On a US keyboard these are Ctrl with the slash, main or numeric pad, and below it Ctrl
        // with the backslash.
        if (key_down(VK_CONTROL) && (vk == VK_OEM_2 || vk == VK_DIVIDE))
            select_all(true);
        else if (key_down(VK_CONTROL) && vk == VK_OEM_5)
            select_all(false);
        else if (vk == VK_APPS)
            show_context_menu();
        return 0;
    }
    case LVN_ODSTATECHANGED:
        // While the list is being filled, row changes do not update the status bar.
        if (!filling)
            refresh_status_summary(false);
        return 0;
    case LVN_ITEMCHANGED: {
        NMLISTVIEW *lv = reinterpret_cast<NMLISTVIEW *>(nm);
        // The exclusive-or leaves the bits that changed. Old selected and focused, new focused
        // only: the selected bit remains and the summary is refreshed. Equal states leave 0.
        if (!filling && (lv->uChanged & LVIF_STATE) &&
            ((lv->uNewState ^ lv->uOldState) & (LVIS_SELECTED | LVIS_FOCUSED)))
            refresh_status_summary(false);
        return 0;
    }
    case NM_RCLICK:
        if (g_options.right_button_popup)
            show_context_menu();
        return 0;
    case NM_CLICK:
        refresh_status_summary(false);
        return 0;
    case NM_DBLCLK:
        if (!activation_notices())
            open_focused_entry();
        return 0;
    case LVN_ITEMACTIVATE:
        /* Alt+Return shows the entry's properties instead (NM_RETURN) */
        if (!key_down(VK_MENU))
            open_focused_entry();
        return 0;
    case NM_RETURN:
        // Return does nothing without an open archive; the hook itself may be null.
        if (!g_ops.archive_open || !g_ops.archive_open())
            return 0;
        // Alt+Return posts command 140, and LVN_ITEMACTIVATE skips opening while Alt is down, so
        // the one key press does not do both.
        if (key_down(VK_MENU))
            PostMessageA(g_coffer.main_window, WM_COMMAND, 140, 0);
        else if (!activation_notices())
            open_focused_entry();
        return 0;
    case LVN_BEGINDRAG:
    case LVN_BEGINRDRAG: {
        // The summary is brought up to date before the drag begins. Left and right drags are
        // treated alike.
        refresh_status_summary(true);
        POINT press = reinterpret_cast<const NMLISTVIEW *>(nm)->ptAction;
        // ptAction is relative to the list's client area, while list_drag expects a screen point.
        ClientToScreen(nm->hwndFrom, &press);
        g_ops.list_drag(nm->hwndFrom, false, press);
        return 0;
    }
    }
    return 0;
}
