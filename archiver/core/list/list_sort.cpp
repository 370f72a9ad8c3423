/* Sorting the archive list: the comparison of two rows under one of ten keys, the reverse rule of
 * repeated choices and LVM_SORTITEMS over the control. */
#include "list_view.h"

#include <commctrl.h>
#include <cstring>

#include "coffer.h"
#include "common/common.h"
#include "common/services.h"
#include "settings/options.h"

/* Name part, folded when the path has bytes of 0x80 or above (lstrcmpi would order those by the
 * code page's rules otherwise). */
static const char *sort_name(const ListEntry *e)
{
    return e->folded_name ? e->folded_name + e->name_offset : e->name();
}

static int compare_folders(const ListEntry *a, const ListEntry *b)
{
    char fa[MAX_PATH], fb[MAX_PATH];
    list_folder_text(a, fa);
    list_folder_text(b, fb);
    return lstrcmpiA(fa, fb);
}

template <typename T> static int three_way(T x, T y)
{
    return x < y ? -1 : (x > y ? 1 : 0);
}

/**********************************************************************
 * compare_list_entries
 *
 * Sizes, ratio and packed size put the larger first; date, CRC and the original order the
 * smaller; texts compare case-insensitively.
 */
int compare_list_entries(const ListEntry *a, const ListEntry *b, int key, bool reverse, const char *type_a,
                         const char *type_b)
{
    int r = 0;
    switch (key) {
    case 0: r = lstrcmpiA(sort_name(a), sort_name(b)); break;
    case 1: r = lstrcmpiA(type_a ? type_a : "", type_b ? type_b : ""); break;
    case 2: {
        DateTime da, db;
        da.assign(a->date);
        db.assign(b->date);
        r = three_way(da.as_file_time64(), db.as_file_time64());
        break;
    }
    case 3: r = three_way(b->original_size, a->original_size); break;
    case 4: r = three_way(b->ratio, a->ratio); break;
    case 5: r = three_way(b->packed_size, a->packed_size); break;
    case 6: r = three_way(a->crc, b->crc); break;
    case 7: {
        char ta[8], tb[8];
        list_attribute_text(a->attributes, ta);
        list_attribute_text(b->attributes, tb);
        r = lstrcmpiA(ta, tb);
        break;
    }
    case 8: r = compare_folders(a, b); break;
    default: r = three_way(a->original_index, b->original_index); break;
    }
    if (r == 0 && key >= 1 && key <= 8)
        r = lstrcmpiA(sort_name(a), sort_name(b));
    return reverse ? -r : r;
}

void next_sort_state(int current_key, bool current_reverse, int *key, bool *reverse)
{
    if (*key < 0 || *key > 9)
        *key = 9;
    *reverse = (*key == current_key) && !current_reverse;
}

struct sort_context {
    ArchiveListView *list;
    int key;
    bool reverse;
};

static int CALLBACK sort_callback(LPARAM l1, LPARAM l2, LPARAM context)
{
    const sort_context *c = reinterpret_cast<const sort_context *>(context);
    const ListEntry *a = reinterpret_cast<const ListEntry *>(l1);
    const ListEntry *b = reinterpret_cast<const ListEntry *>(l2);
    char ta[64] = "", tb[64] = "";
    if (c->key == 1) {
        list_type_text(a, ta);
        list_type_text(b, tb);
    }
    return compare_list_entries(a, b, c->key, c->reverse, ta, tb);
}

/**********************************************************************
 * ArchiveListView::resort
 *
 * Sorts the control's items by the current key in the busy state.
 */
void ArchiveListView::resort(void)
{
    if (!m_hwnd)
        return;
    if (m_sort_key > 9)
        m_sort_key = 9;
    busy_begin();
    sort_context c = {this, m_sort_key, m_reverse};
    if (!SendMessageA(m_hwnd, LVM_SORTITEMS, reinterpret_cast<WPARAM>(&c), reinterpret_cast<LPARAM>(sort_callback)))
        internal_error("listview", __LINE__);
    busy_end();
}

/**********************************************************************
 * ArchiveListView::set_sort
 *
 * Commands 125..134 and header clicks: the key, the reverse rule (unless apply-only), the header
 * arrow ("Dn" normal, "Up" reversed; none for key 9), then the sort with redraw off.
 */
void ArchiveListView::set_sort(int key, bool apply_only)
{
    if (key < 0 || key > 9)
        key = 9;
    if (!apply_only)
        next_sort_state(m_sort_key, m_reverse, &key, &m_reverse);
    if (m_sort_key >= 0 && m_sort_key < kColumnCount)
        set_header_arrow(m_sort_key, -1);
    m_sort_key = key;
    g_options.opt_sort = uint16_t(key);
    g_options.sort_ascending = m_reverse;
    if (key < kColumnCount)
        set_header_arrow(key, m_reverse ? 3 : 4);
    if (m_hwnd) {
        SendMessageA(m_hwnd, WM_SETREDRAW, FALSE, 0);
        resort();
        SendMessageA(m_hwnd, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(m_hwnd, nullptr, TRUE);
    }
    if (g_coffer.main_window)
        check_menu_radio(GetMenu(g_coffer.main_window), 125, 134, 125 + key, MF_BYCOMMAND);
}
