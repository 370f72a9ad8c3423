/* Sorting the archive list: the comparison of two rows under one of ten keys, the reverse rule of
 * repeated choices and LVM_SORTITEMS over the control. */
#include "list_view.h"

#include <commctrl.h>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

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
    return compare_list_entries_keyed(a, b, key, reverse, type_a, type_b, nullptr, nullptr);
}

/* The names' comparison: by their collation keys when given (the same order as lstrcmpiA, at
 * the cost of a byte comparison), else lstrcmpiA. */
static int compare_names(const ListEntry *a, const ListEntry *b, const char *key_a, const char *key_b)
{
    if (key_a && key_b)
        return strcmp(key_a, key_b);
    return lstrcmpiA(sort_name(a), sort_name(b));
}

int compare_list_entries_keyed(const ListEntry *a, const ListEntry *b, int key, bool reverse, const char *type_a,
                               const char *type_b, const char *name_key_a, const char *name_key_b)
{
    int r = 0;
    switch (key) {
    case 0: r = compare_names(a, b, name_key_a, name_key_b); break;
    case 1: r = lstrcmpiA(type_a ? type_a : "", type_b ? type_b : ""); break;
    case 2: r = three_way(a->date_key, b->date_key); break;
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
        r = compare_names(a, b, name_key_a, name_key_b);
    return reverse ? -r : r;
}

void next_sort_state(int current_key, bool current_reverse, int *key, bool *reverse)
{
    if (*key < 0 || *key > 9)
        *key = 9;
    *reverse = (*key == current_key) && !current_reverse;
}

/**********************************************************************
 * ArchiveListView::resort
 *
 * Sorts the shown order by the current key in the busy state. The list is virtual: the order
 * is the table's, so the selection and focus are carried over by entry.
 */
void ArchiveListView::resort(void)
{
    if (!m_hwnd || !m_view)
        return;
    if (m_sort_key > 9)
        m_sort_key = 9;
    busy_begin();
    for (int i = 0; i < m_shown; i++)
        m_view[i]->selected_mark = 0;
    for (int i = next_selected(-1); i >= 0; i = next_selected(i))
        m_view[i]->selected_mark = 1;
    int focused = int(SendMessageA(m_hwnd, LVM_GETNEXTITEM, WPARAM(-1), LVNI_FOCUSED));
    if (focused >= 0 && focused < m_shown)
        m_view[focused]->selected_mark |= 2;
    const int key = m_sort_key;
    const bool reverse = m_reverse;
    if (key != 9)
        make_name_ranks();
    if (key == 1 || key == 7 || key == 8)
        sort_by_text_key(key, reverse);
    else
        sort_by_number_key(key, reverse);
    bool was = filling;
    filling = true;
    LVITEMA it = {};
    it.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageA(m_hwnd, LVM_SETITEMSTATE, WPARAM(-1), reinterpret_cast<LPARAM>(&it));
    for (int i = 0; i < m_shown; i++) {
        if (!m_view[i]->selected_mark)
            continue;
        it.state = ((m_view[i]->selected_mark & 1) ? LVIS_SELECTED : 0) |
                   ((m_view[i]->selected_mark & 2) ? LVIS_FOCUSED : 0);
        SendMessageA(m_hwnd, LVM_SETITEMSTATE, WPARAM(i), reinterpret_cast<LPARAM>(&it));
    }
    filling = was;
    InvalidateRect(m_hwnd, nullptr, FALSE);
    busy_end();
}

/**********************************************************************
 * ArchiveListView::make_name_ranks
 *
 * Once per listing: each name's place in name order (by its collation key, case ignored: the
 * order of lstrcmpiA), equal names sharing a place. Sorting then compares integers only.
 */
void ArchiveListView::make_name_ranks(void)
{
    if (m_name_ranks.size() == size_t(m_count) && m_name_keys.size() == size_t(m_count))
        return;
    std::vector<std::string> &names = m_name_keys;
    names.assign(size_t(m_count), std::string());
    for (int i = 0; i < m_shown; i++) {
        const char *name = sort_name(m_view[i]);
        std::string &k = names[size_t(m_view[i]->original_index)];
        int n = LCMapStringA(LOCALE_USER_DEFAULT, LCMAP_SORTKEY | NORM_IGNORECASE, name, -1, nullptr, 0);
        k.assign(size_t(n > 0 ? n : 0), '\0');
        if (n > 0)
            LCMapStringA(LOCALE_USER_DEFAULT, LCMAP_SORTKEY | NORM_IGNORECASE, name, -1, &k[0], n);
    }
    std::vector<uint32_t> order(static_cast<size_t>(m_count));
    for (size_t i = 0; i < order.size(); i++)
        order[i] = uint32_t(i);
    std::sort(order.begin(), order.end(),
              [&](uint32_t a, uint32_t b) { return strcmp(names[a].c_str(), names[b].c_str()) < 0; });
    m_name_ranks.assign(size_t(m_count), 0);
    uint32_t rank = 0;
    for (size_t i = 0; i < order.size(); i++) {
        if (i > 0 && strcmp(names[order[i - 1]].c_str(), names[order[i]].c_str()) != 0)
            rank++;
        m_name_ranks[order[i]] = rank;
    }
}

namespace {

/* One row of a sort by a number: the key as a signed number in ascending order, the name's
 * place as the tie-break, and the row. */
struct number_row {
    int64_t key;
    uint32_t rank;
    ListEntry *entry;
};

int64_t number_key(const ListEntry *e, int key)
{
    switch (key) {
    case 2: return int64_t(e->date_key ^ 0x8000000000000000ull);   /* unsigned order as signed */
    case 3: return -e->original_size;                                /* larger first */
    case 4: return -int64_t(e->ratio);
    case 5: return -e->packed_size;
    case 6: return int64_t(e->crc);
    case 9: return e->original_index;
    default: return 0;                                               /* the name alone */
    }
}

}  // namespace

/**********************************************************************
 * ArchiveListView::sort_by_number_key
 *
 * Keys 0 (name), 2-6 and 9 as compare_list_entries_keyed orders them, on a compact table of
 * integers: a stable sort, reversed by swapping the operands.
 */
void ArchiveListView::sort_by_number_key(int key, bool reverse)
{
    std::vector<number_row> rows(static_cast<size_t>(m_shown));
    for (int i = 0; i < m_shown; i++) {
        ListEntry *e = m_view[i];
        rows[size_t(i)] = {number_key(e, key), key == 9 ? 0u : m_name_ranks[size_t(e->original_index)], e};
    }
    auto less = [](const number_row &a, const number_row &b) {
        return a.key != b.key ? a.key < b.key : a.rank < b.rank;
    };
    if (reverse)
        std::stable_sort(rows.begin(), rows.end(), [&](const number_row &a, const number_row &b) { return less(b, a); });
    else
        std::stable_sort(rows.begin(), rows.end(), less);
    for (int i = 0; i < m_shown; i++)
        m_view[i] = rows[size_t(i)].entry;
}

/**********************************************************************
 * ArchiveListView::sort_by_text_key
 *
 * Keys 1 (type), 7 (attributes) and 8 (folder): their texts compared as the list shows them,
 * made once per entry, then the name's place.
 */
void ArchiveListView::sort_by_text_key(int key, bool reverse)
{
    std::vector<std::string> texts(static_cast<size_t>(m_count));
    for (int i = 0; i < m_shown; i++) {
        ListEntry *e = m_view[i];
        char t[MAX_PATH];
        if (key == 1)
            type_text(e, t);
        else if (key == 7)
            list_attribute_text(e->attributes, t);
        else
            list_folder_text(e, t);
        texts[size_t(e->original_index)] = t;
    }
    auto compare = [&](const ListEntry *a, const ListEntry *b) {
        const size_t ia = size_t(a->original_index), ib = size_t(b->original_index);
        int r = lstrcmpiA(texts[ia].c_str(), texts[ib].c_str());
        if (r == 0)
            r = m_name_ranks[ia] < m_name_ranks[ib] ? -1 : (m_name_ranks[ia] > m_name_ranks[ib] ? 1 : 0);
        return reverse ? r > 0 : r < 0;
    };
    std::stable_sort(m_view, m_view + m_shown, compare);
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
