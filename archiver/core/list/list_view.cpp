/* The archive list control: creation with its columns and own image list, the rows that the
 * listers add, showing them, selection services and the layout stored in [ListView]. The
 * system's image list is never attached, so the shell's icons are never changed or destroyed. */
#include "list_view.h"

#include <commctrl.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bars/status_bar.h"
#include "coffer.h"
#include "common/common.h"
#include "common/services.h"
#include "hooks/ops_hooks.h"
#include "settings/options.h"
#include "settings/settings.h"
#include "system/system.h"

// Keeps an archive's members as a linked list in listing order and presents them through a virtual
// list-view control that stores only a row count. A listing goes through clear, one add_entry per
// member, then show_entries, which builds two pointer tables over the same entries: m_table stays
// in listing order, m_view is the shown order that resort rearranges. The control knows rows by
// number alone, so the selection services reach an entry through entry_of_item. Column widths and
// positions live in g_list_columns, shared by creation, the view choices, the reset and
// save_layout. Bulk state changes raise filling and put its former value back.
ArchiveListView g_list;

static int read_list_flag(const char *key, int def)
{
    return settings_get_int("ListView", key, def, kSettingsFile);
}

static void read_list_flags(list_view_flags *f)
{
    f->list_format = read_list_flag("ListFormat", 0);
    f->full_row_select = read_list_flag("FullRowSelect", 0);
    f->grid_lines = read_list_flag("GridLines", 0);
    f->use_24hr_time = read_list_flag("Use24HrTime", 0);
    f->show_file_time = read_list_flag("ShowFileTime", 1);
    f->show_seconds = read_list_flag("ShowSeconds", 0);
    f->use_small_sort_arrows = read_list_flag("UseSmallSortArrows", 0);
    f->drag_header = read_list_flag("DragHeader", 1);
    f->file_association_icons = read_list_flag("FileAssociationIcons", 0);
    f->use_explorer_settings = read_list_flag("UseExplorerSettings", 1);
    f->one_click = read_list_flag("OneClickActivate", 0);
    f->dbl_click = read_list_flag("DblClickActivate", 0);
    f->hot_underline = read_list_flag("HotUnderline", 0);
    f->always_underline = read_list_flag("AlwaysUnderline", 0);
    f->never_underline = read_list_flag("NeverUnderline", 0);
}

/* The list's view style from "ListFormat" (0 report, 1 small icons, 2 list, 3 icons). */
static DWORD format_style(int format)
{
    switch (format) {
    case 1: return LVS_SMALLICON;
    case 2: return LVS_LIST;
    case 3: return LVS_ICON;
    // Values outside 1..3 end here too, so an unknown "ListFormat" still gives a valid style.
    default: return LVS_REPORT;
    }
}

/* Own images: 0 program, 1 archive, 2 generic document, 3 "Up", 4 "Dn" (kOwnImageCount). */
static HIMAGELIST make_image_list(bool small_arrows)
{
    HIMAGELIST il = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 5, 5);
    if (!il)
        return nullptr;
    HINSTANCE inst = g_coffer.instance;
    HICON program = static_cast<HICON>(LoadImageA(inst, MAKEINTRESOURCEA(1), IMAGE_ICON, 16, 16, 0));
    // The order of the additions fixes the image numbers. The program icon goes in twice to fill
    // places 0 and 1, and set_sort passes 3 and 4 for the arrows, so an image inserted earlier
    // would shift them.
    ImageList_AddIcon(il, program);
    ImageList_AddIcon(il, program);
    HICON doc = static_cast<HICON>(LoadImageA(nullptr, MAKEINTRESOURCEA(32512), IMAGE_ICON, 16, 16, LR_SHARED));
    // The program icon stands in when the system one cannot be loaded, so that place 2 is filled
    // and the arrows keep their numbers.
    ImageList_AddIcon(il, doc ? doc : program);
    // The image list holds its own copies, so the loaded icon can go. doc came with LR_SHARED and
    // belongs to the system: it must not be destroyed.
    if (program)
        DestroyIcon(program);
    const char *arrows[2] = {small_arrows ? "UpSmall" : "Up", small_arrows ? "DnSmall" : "Dn"};
    for (const char *name : arrows) {
        HBITMAP bmp = static_cast<HBITMAP>(LoadImageA(inst, name, IMAGE_BITMAP, 16, 16, LR_LOADMAP3DCOLORS));
        // LR_LOADMAP3DCOLORS turns the bitmap's standard light grey into the button-face colour,
        // and the same colour is the mask here, which makes the arrow's background transparent.
        // The two must stay in step.
        ImageList_AddMasked(il, bmp, GetSysColor(COLOR_BTNFACE));
        if (bmp)
            DeleteObject(bmp);
    }
    return il;
}

/**********************************************************************
 * ArchiveListView::create
 *
 * The control (child 9999) with its columns, own image list and extended styles.
 */
bool ArchiveListView::create(HWND parent)
{
    // Flags and column layout are read first: the window style depends on list_format, and
    // create_columns works from the loaded table.
    read_list_flags(&flags);
    load_column_layout();
    // LVS_OWNERDATA makes the list virtual, so texts and order come from this object.
    // LVS_SHAREIMAGELISTS leaves the image list's ownership here: the control does not destroy it,
    // destroy() does.
    DWORD style = format_style(flags.list_format) | WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN |
                  LVS_AUTOARRANGE | LVS_SHOWSELALWAYS | LVS_SHAREIMAGELISTS | LVS_OWNERDATA;
    m_hwnd = CreateWindowExA(WS_EX_CLIENTEDGE, WC_LISTVIEWA, "ListView", style, 0, 0, 100, 100, parent,
                             reinterpret_cast<HMENU>(INT_PTR(kListViewId)), g_coffer.instance, nullptr);
    if (!m_hwnd)
        return false;
    m_images = make_image_list(flags.use_small_sort_arrows);
    name_own_images();
    SendMessageA(m_hwnd, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(m_images));
    HWND header = reinterpret_cast<HWND>(SendMessageA(m_hwnd, LVM_GETHEADER, 0, 0));
    // The header draws the sort arrows from the same image list as the rows.
    if (header)
        SendMessageA(header, HDM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(m_images));
    apply_extended_styles();
    create_columns();
    m_sort_key = g_options.opt_sort > 9 ? 9 : g_options.opt_sort;
    // Despite its name, a nonzero sort_ascending means the reversed order; set_sort stores
    // m_reverse in it. Nothing is sorted yet: show_entries does that once rows exist.
    m_reverse = g_options.sort_ascending != 0;
    return true;
}

// Builds the whole set of extended styles from flags and may be called again after they change.
// The shell's settings, when chosen, take the place of the one-click, double-click and underline
// flags; among those, one_click wins over dbl_click and always_underline counts only with
// one_click.
void ArchiveListView::apply_extended_styles(void)
{
    if (!g_comctl32_version.at_least_4_70())
        return;
    DWORD ex = 0;
    if (flags.drag_header)
        ex |= LVS_EX_HEADERDRAGDROP;
    if (flags.full_row_select)
        ex |= LVS_EX_FULLROWSELECT;
    if (flags.grid_lines)
        ex |= LVS_EX_GRIDLINES;
    if (g_comctl32_version.at_least_4_71() && flags.use_explorer_settings) {
        if (g_ops.listview_styles)   /* the shell's part installs it */
            ex |= g_ops.listview_styles();
    } else if (g_comctl32_version.at_least_4_71()) {
        if (flags.one_click) {
            ex |= LVS_EX_ONECLICKACTIVATE;
            if (flags.always_underline)
                ex |= LVS_EX_TRACKSELECT | LVS_EX_UNDERLINEHOT | LVS_EX_UNDERLINECOLD;
            else if (flags.hot_underline)
                ex |= LVS_EX_TRACKSELECT | LVS_EX_UNDERLINEHOT;
            else if (flags.never_underline)
                ex |= LVS_EX_TRACKSELECT;
        } else if (flags.dbl_click) {
            ex |= LVS_EX_TWOCLICKACTIVATE;
            if (flags.hot_underline)
                ex |= LVS_EX_TRACKSELECT | LVS_EX_UNDERLINEHOT;
            else if (flags.never_underline)
                ex |= LVS_EX_TRACKSELECT;
        }
    }
    // A mask of 0 replaces all extended styles, so a style missing from ex is switched off. This
    // is how a cleared grid or full-row choice takes effect.
    SendMessageA(m_hwnd, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, ex);
}

/* The date column's sample: 1998-12-25 22:30:59 in the current date settings. */
static void date_sample(char *out)
{
    DateTime d;
    d.init_from_fields(1998, 12, 25, 22, 30, 59, 0);
    list_date_text(d, g_list.flags.show_file_time, g_list.flags.show_seconds, g_list.flags.use_24hr_time, out);
}

// Measures a column's sample text in the control's current font and adds 6 pixels, plus 22 for
// column 0: a sample 50 pixels wide gives 72 + 6 = 78 there and 56 elsewhere. Without a sample the
// result is -2, the value of LVSCW_AUTOSIZE_USEHEADER, which callers keep as "automatic".
static int sample_width(const ArchiveListView *list, int column)
{
    char sample[128];
    const char *text = g_list_columns[column].sample;
    if (column == 2) {
        date_sample(sample);
        text = sample;
    }
    if (!text)
        return -2;
    return list->string_width(text) + 6 + (column == 0 ? 22 : 0);
}

// Inserts each column of the table, hidden ones with width 0, so a column's number is the same in
// g_list_columns, in the control and as its sort key. The visible order is set separately at the
// end.
void ArchiveListView::create_columns(void)
{
    for (int i = 0; i < kColumnCount; i++) {
        ListColumn &col = g_list_columns[i];
        // The stored position is used below as an index into order, so one out of range must be
        // replaced before that.
        if (col.position < 0 || col.position >= kColumnCount)
            col.position = col.default_position;
        char header[32];
        lstrcpynA(header, col.header, sizeof header);
        remove_ampersands(header);
        int width = 0;
        if (col.shown)
            width = col.width > 0 ? col.width : sample_width(this, i);
        LVCOLUMNA lc = {};
        lc.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        lc.fmt = col.alignment == 'R' ? LVCFMT_RIGHT : (col.alignment == 'C' ? LVCFMT_CENTER : LVCFMT_LEFT);
        // An automatic width cannot be given at insertion: the column starts at 50 and is sized to
        // its content and header just after.
        lc.cx = width < 0 ? 50 : width;
        lc.pszText = header;
        lc.iSubItem = i;
        if (SendMessageA(m_hwnd, LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&lc)) < 0)
            internal_error("listview", __LINE__);
        if (width < 0)
            SendMessageA(m_hwnd, LVM_SETCOLUMNWIDTH, i, LVSCW_AUTOSIZE_USEHEADER);
    }
    if (g_comctl32_version.at_least_4_70()) {
        int order[kColumnCount];
        bool used[kColumnCount] = {};
        // -1 marks a free place. The first column to claim a place gets it; a later one with the
        // same position stays unused for the second pass.
        for (int i = 0; i < kColumnCount; i++)
            order[i] = -1;
        for (int i = 0; i < kColumnCount; i++) {
            int p = g_list_columns[i].position;
            if (order[p] < 0) {
                order[p] = i;
                used[i] = true;
            }
        }
        /* duplicate positions: the rows left over fill the free places in table order */
        for (int i = 0, p = 0; i < kColumnCount; i++) {
            if (used[i])
                continue;
            // The search cannot run past the end, since there are as many free places as columns
            // left over. With columns 0 and 1 both at position 0 and the others at 2..8, column 0
            // keeps place 0 and column 1 gets place 1.
            while (order[p] >= 0)
                p++;
            order[p] = i;
        }
        SendMessageA(m_hwnd, LVM_SETCOLUMNORDERARRAY, kColumnCount, reinterpret_cast<LPARAM>(order));
    }
}

// Entries go first, while the control can still drop its items, then the window, and only then the
// image list and font it was using. IsWindow covers a control already destroyed along with its
// parent. The cleared handles leave a second call nothing to release.
void ArchiveListView::destroy(void)
{
    clear();
    if (m_hwnd && IsWindow(m_hwnd))
        DestroyWindow(m_hwnd);
    m_hwnd = nullptr;
    if (m_images)
        ImageList_Destroy(m_images);
    m_images = nullptr;
    if (m_font)
        DeleteObject(m_font);
    m_font = nullptr;
}

/**********************************************************************
 * ArchiveListView::add_entry
 *
 * Appends a row for a member. A path that does not fit is refused (false): the caller reports
 * it. Folders (empty name part) are dropped unless [Coffer] "ShowDirEntries".
 */
bool ArchiveListView::add_entry(const char *name, bool encrypted, const DateTime &date, int64_t original_size,
                                int64_t packed_size, uint32_t crc, uint32_t attributes)
{
    size_t len = strlen(name);
    // The longest accepted path has 259 characters, which with the terminator makes MAX_PATH.
    if (len >= MAX_PATH)
        return false;
    // Zeroed memory matters: next, folded_name and selected_mark are relied on as null or 0 until
    // something sets them.
    ListEntry *e = static_cast<ListEntry *>(calloc(1, sizeof(ListEntry)));
    if (!e)
        return false;
    memcpy(e->path, name, len + 1);
    bool high = false;
    int name_start = 0;
    for (size_t i = 0; i < len; i++) {
        if (e->path[i] == '/')
            e->path[i] = '\\';
        // The last separator wins: "docs/a.txt" becomes "docs\a.txt" with the name at offset 5,
        // while "docs/" also gives 5 but an empty name, which marks a folder.
        if (e->path[i] == '\\')
            name_start = int(i + 1);
        if (static_cast<unsigned char>(e->path[i]) >= 0x80)
            high = true;
    }
    e->name_offset = uint16_t(name_start);
    if (!e->name()[0] && !g_settings.show_dir_entries) {
        free(e);
        // A dropped folder is not a failure, so true does not prove that a row was added. It also
        // uses up no original_index.
        return true;
    }
    e->date.assign(date);
    // The repair comes before date_key is taken, so that sorting by date uses the repaired value.
    if (!e->date.is_valid())
        e->date.repair("listview", __LINE__);
    e->date_key = e->date.as_file_time64();
    e->original_size = original_size;
    e->packed_size = packed_size;
    e->crc = crc;
    e->attributes = attributes;
    e->encrypted = encrypted ? 1 : 0;
    e->ratio = compute_ratio_percent(original_size, packed_size);
    e->icon_index = -1;
    // Numbers run from 0 without gaps, because m_count grows only when the entry is linked in. The
    // sort code indexes its per-entry tables by this number, and entry_at relies on it matching
    // the place in m_table.
    e->original_index = m_count;
    if (high) {
        // The whole path is copied, not just the name, so that name_offset fits both strings. If
        // the allocation fails, folded_name stays null and sort_name falls back to the plain name.
        e->folded_name = static_cast<char *>(malloc(len + 1));
        if (e->folded_name) {
            memcpy(e->folded_name, e->path, len + 1);
            CharUpperA(e->folded_name);
        }
    }
    char prefix[7];
    // Seven bytes keep the first six characters of g_program_file. A member counts when its name
    // starts with them, case ignored, and its last extension begins with ".ex": with a program
    // file "abcdefgh.exe", "ABCDEF12.EX_" matches.
    lstrcpynA(prefix, g_program_file, sizeof prefix);
    const char *dot = strrchr(e->name(), '.');
    // This one compares the whole path, so it matches only at the archive's top level. Once set,
    // m_holds_program stays until clear().
    if ((prefix[0] && !_strnicmp(e->name(), prefix, strlen(prefix)) && dot && !_strnicmp(dot, ".ex", 3)) ||
        !lstrcmpiA(e->path, "setup.cy"))
        m_holds_program = true;
    // Appending at the tail keeps the list in original_index order, which show_entries needs when
    // it fills m_table by walking it.
    if (m_tail)
        m_tail->next = e;
    else
        m_head = e;
    m_tail = e;
    m_count++;
    return true;
}

// Releases every entry and what was derived from them, and leaves the object ready for new
// add_entry calls. The control's items go before the entries, since a virtual list can ask for a
// row's data while it still has rows.
void ArchiveListView::clear(void)
{
    /* An empty control is left alone: the delete still notifies, invalidates and repaints the
       list under Wine (27-40 ms of every open while nothing was open). */
    if (m_hwnd && SendMessageA(m_hwnd, LVM_GETITEMCOUNT, 0, 0) > 0)
        SendMessageA(m_hwnd, LVM_DELETEALLITEMS, 0, 0);
    for (ListEntry *e = m_head; e;) {
        ListEntry *next = e->next;
        free(e->folded_name);
        free(e);
        e = next;
    }
    free(m_table);
    free(m_view);
    m_table = m_view = nullptr;
    // Name keys and ranks are stored by original_index, and make_name_ranks rebuilds them only
    // when their size differs from m_count. Left in place, they would be taken as valid for
    // another listing with the same number of entries.
    m_name_keys.clear();
    m_name_ranks.clear();
    m_head = m_tail = nullptr;
    m_count = 0;
    /* the shell's icons are asked again for the next listing */
    m_icon_map.clear();
    name_own_images();
    // Cuts off the images appended after the list's own, which keep their numbers.
    if (m_images)
        ImageList_SetImageCount(m_images, kOwnImageCount);
    m_holds_program = false;
    m_total_original = m_total_packed = 0;
}

// Takes a number in listing order (original_index), not a row of the control. Null for a number
// out of range and until show_entries has built the table.
ListEntry *ArchiveListView::entry_at(int index) const
{
    return m_table && index >= 0 && index < m_count ? m_table[index] : nullptr;
}

// Takes a row as now shown, so the same number can mean another entry after a sort. A negative row
// quietly gives null; one past the shown rows is also reported as an internal error.
ListEntry *ArchiveListView::entry_of_item(int item) const
{
    if (item < 0 || !m_hwnd)
        return nullptr;
    if (!m_view || item >= m_shown) {
        internal_error("listview", __LINE__);
        return nullptr;
    }
    return m_view[item];
}

/**********************************************************************
 * ArchiveListView::show_entries
 *
 * Builds the entry table, inserts one item per row (texts on demand), keeps the totals, sorts
 * and focuses the top item.
 */
void ArchiveListView::show_entries(void)
{
    if (!m_hwnd)
        return;
    if (g_coffer.hooks.set_status_text)
        g_coffer.hooks.set_status_text(load_res_string(918));
    filling = true;
    // Only the two pointer tables are freed here; the entries belong to the linked list.
    free(m_table);
    free(m_view);
    // The extra slot keeps the request above zero for an empty archive, where calloc might return
    // null and be mistaken for lack of memory.
    m_table = static_cast<ListEntry **>(calloc(size_t(m_count) + 1, sizeof(ListEntry *)));
    m_view = static_cast<ListEntry **>(calloc(size_t(m_count) + 1, sizeof(ListEntry *)));
    m_shown = 0;
    m_total_original = m_total_packed = 0;
    if (!m_table || !m_view) {
        message_box(0, nullptr, load_res_string(308), MB_ICONEXCLAMATION);
        filling = false;
        return;
    }
    int i = 0;
    for (ListEntry *e = m_head; e; e = e->next) {
        m_table[i] = m_view[i] = e;
        i++;
        // One unknown size makes the original total unknown, and later sizes are no longer added.
        // Packed sizes are treated differently: 40, -1 and 20 give 60, the negative one being
        // skipped.
        if (m_total_original >= 0)
            m_total_original = e->original_size < 0 ? kUnknownSize : m_total_original + e->original_size;
        if (e->packed_size >= 0)
            m_total_packed += e->packed_size;
    }
    m_shown = m_count;
    // The count comes before resort(), which reads and sets item states and so needs the rows to
    // exist.
    SendMessageA(m_hwnd, LVM_SETITEMCOUNT, m_shown, 0);
    resort();
    LVITEMA focus = {};
    focus.stateMask = LVIS_FOCUSED;
    focus.state = LVIS_FOCUSED;
    // Done after the sort, so the focus lands on the entry that is now on top and not on the first
    // one listed.
    if (m_shown)
        SendMessageA(m_hwnd, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&focus));
    filling = false;
    InvalidateRect(m_hwnd, nullptr, TRUE);
}

/* Selection services */

static void set_item_state(HWND hwnd, int item, UINT state, UINT mask)
{
    LVITEMA it = {};
    it.state = state;
    it.stateMask = mask;
    SendMessageA(hwnd, LVM_SETITEMSTATE, WPARAM(item), reinterpret_cast<LPARAM>(&it));
}

void ArchiveListView::select_all(bool select)
{
    if (!m_hwnd)
        return;
    bool was = filling;
    // The old value is put back afterwards, not false, so that a call made during a larger fill
    // does not end it early.
    filling = true;   /* one summary afterwards instead of one per item */
    set_item_state(m_hwnd, -1, select ? LVIS_SELECTED : 0, LVIS_SELECTED);
    filling = was;
    refresh_status_summary(false);
}

void ArchiveListView::invert_selection(void)
{
    if (!m_hwnd)
        return;
    bool was = filling;
    filling = true;
    int n = int(SendMessageA(m_hwnd, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < n; i++) {
        UINT s = UINT(SendMessageA(m_hwnd, LVM_GETITEMSTATE, i, LVIS_SELECTED));
        // The mask limits the change to the selection bit; the focus stays where it was.
        set_item_state(m_hwnd, i, (s & LVIS_SELECTED) ? 0 : LVIS_SELECTED, LVIS_SELECTED);
    }
    filling = was;
    refresh_status_summary(false);
}

void ArchiveListView::select_only(int item)
{
    if (!m_hwnd)
        return;
    bool was = filling;
    filling = true;
    // Item -1 addresses all rows, so this clears the whole selection before the one row is set.
    // For the same reason item must be a real row: -1 in the next call would select everything.
    set_item_state(m_hwnd, -1, 0, LVIS_SELECTED);
    set_item_state(m_hwnd, item, LVIS_SELECTED, LVIS_SELECTED);
    filling = was;
    refresh_status_summary(false);
}

// Focus and selection are separate in a list view: after Ctrl+click the focused row may be
// unselected, and the result is then -1 as if nothing were focused.
int ArchiveListView::focused_selected_item(void) const
{
    if (!m_hwnd)
        return -1;
    int item = int(SendMessageA(m_hwnd, LVM_GETNEXTITEM, WPARAM(-1), LVNI_FOCUSED));
    if (item < 0)
        return -1;
    return (SendMessageA(m_hwnd, LVM_GETITEMSTATE, item, LVIS_SELECTED) & LVIS_SELECTED) ? item : -1;
}

// The search starts behind the given row, so -1 begins at the top and passing each result back in
// visits the selected rows in shown order until -1 comes back.
int ArchiveListView::next_selected(int after) const
{
    return m_hwnd ? int(SendMessageA(m_hwnd, LVM_GETNEXTITEM, WPARAM(after), LVNI_SELECTED)) : -1;
}

int ArchiveListView::selected_count(void) const
{
    return m_hwnd ? int(SendMessageA(m_hwnd, LVM_GETSELECTEDCOUNT, 0, 0)) : 0;
}

// One selected entry of unknown size, or one that cannot be found, makes the whole sum
// kUnknownSize. An empty selection gives 0.
int64_t ArchiveListView::selected_size(void) const
{
    int64_t total = 0;
    for (int i = next_selected(-1); i >= 0; i = next_selected(i)) {
        ListEntry *e = entry_of_item(i);
        if (!e || e->original_size < 0)
            return kUnknownSize;
        total += e->original_size;
    }
    return total;
}

bool ArchiveListView::any_selected_encrypted(void) const
{
    for (int i = next_selected(-1); i >= 0; i = next_selected(i)) {
        ListEntry *e = entry_of_item(i);
        if (e && e->encrypted)
            return true;
    }
    return false;
}

// Turns a row of the control into the entry's listing number, the kind entry_at takes; -1 when
// there is no such row.
int ArchiveListView::entry_index_of_item(int item) const
{
    ListEntry *e = item < 0 ? nullptr : entry_of_item(item);
    return e ? e->original_index : -1;
}

/* Columns and look */

int ArchiveListView::string_width(const char *text) const
{
    if (!text || !text[0] || !m_hwnd)
        return -1;
    return int(SendMessageA(m_hwnd, LVM_GETSTRINGWIDTHA, 0, reinterpret_cast<LPARAM>(text)));
}

// Takes over the font: the previous one is deleted unless it is the same handle, and destroy()
// deletes the last. A caller must not delete a font it has passed in. Null changes nothing.
void ArchiveListView::set_font(HFONT font, bool redraw)
{
    if (!font)
        return;
    if (m_font && m_font != font)
        DeleteObject(m_font);
    m_font = font;
    if (m_hwnd)
        SendMessageA(m_hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw);
}

void ArchiveListView::set_view_format(int format)
{
    if (!m_hwnd)
        return;
    /* 256 and 5 (commands 135, 136) show as the small-icon and list views of this control */
    int f = format == 256 ? 1 : (format == 5 ? 2 : format);
    DWORD style = DWORD(GetWindowLongPtrA(m_hwnd, GWL_STYLE));
    // The old type bits must be cleared first because the view styles are numbers, not flags:
    // LVS_REPORT (1) combined with LVS_SMALLICON (2) would make 3, which is LVS_LIST.
    SetWindowLongPtrA(m_hwnd, GWL_STYLE, (style & ~LVS_TYPEMASK) | format_style(f));
    flags.list_format = f;
}

void ArchiveListView::set_header_arrow(int column, int image)
{
    if (!m_hwnd || !g_comctl32_version.at_least_4_70())
        return;
    HWND header = reinterpret_cast<HWND>(SendMessageA(m_hwnd, LVM_GETHEADER, 0, 0));
    if (!header)
        return;
    HDITEMA hi = {};
    hi.mask = HDI_FORMAT;
    // The current format is read first so that the column's alignment and text bits survive; only
    // the image bits are changed below.
    SendMessageA(header, HDM_GETITEMA, column, reinterpret_cast<LPARAM>(&hi));
    hi.mask = HDI_FORMAT | HDI_IMAGE;
    if (image < 0) {
        hi.fmt &= ~(HDF_IMAGE | HDF_BITMAP_ON_RIGHT);
    } else {
        hi.fmt |= HDF_IMAGE | HDF_BITMAP_ON_RIGHT;
        hi.iImage = image;
    }
    SendMessageA(header, HDM_SETITEMA, column, reinterpret_cast<LPARAM>(&hi));
}

/**********************************************************************
 * ArchiveListView::save_layout
 *
 * "ListFormat", "FullRowSelect", "GridLines" and, in the report format, each column's value.
 */
void ArchiveListView::apply_view_choices(const bool shown[kColumnCount], bool full_row, bool grid)
{
    flags.full_row_select = full_row;
    flags.grid_lines = grid;
    // The remaining click and underline settings are read again from the settings file, so changes
    // stored there take effect together with the choices passed in.
    flags.use_explorer_settings = read_list_flag("UseExplorerSettings", 1);
    flags.one_click = read_list_flag("OneClickActivate", 0);
    flags.dbl_click = read_list_flag("DblClickActivate", 0);
    flags.hot_underline = read_list_flag("HotUnderline", 0);
    flags.always_underline = read_list_flag("AlwaysUnderline", 0);
    flags.never_underline = read_list_flag("NeverUnderline", 0);
    for (int i = 0; i < kColumnCount; i++) {
        ListColumn &col = g_list_columns[i];
        const bool was = col.shown;
        col.shown = shown[i];
        // Outside the report format only the table is updated; the widths are left alone.
        if (!m_hwnd || flags.list_format != 0)
            continue;
        // A column that was visible and stays so keeps its present width, which the user may have
        // dragged. The others get their stored or sample width, or 0 when hidden.
        if (was && SendMessageA(m_hwnd, LVM_GETCOLUMNWIDTH, i, 0) != 0 && col.shown)
            continue;
        int width = 0;
        if (col.shown)
            width = col.width > 0 ? col.width : sample_width(this, i);
        SendMessageA(m_hwnd, LVM_SETCOLUMNWIDTH, i, MAKELPARAM(LOWORD(width), 0));
    }
    if (m_hwnd)
        apply_extended_styles();
}

void ArchiveListView::save_layout(void)
{
    settings_write_int("ListView", "ListFormat", flags.list_format, kSettingsFile);
    settings_write_int("ListView", "FullRowSelect", flags.full_row_select, kSettingsFile);
    settings_write_int("ListView", "GridLines", flags.grid_lines, kSettingsFile);
    // Column values are written only from the report format; otherwise those already stored
    // remain.
    if (flags.list_format != 0 || !m_hwnd)
        return;
    int order[kColumnCount];
    bool have_order = SendMessageA(m_hwnd, LVM_GETCOLUMNORDERARRAY, kColumnCount, reinterpret_cast<LPARAM>(order));
    for (int i = 0; i < kColumnCount; i++) {
        ListColumn &col = g_list_columns[i];
        if (have_order)
            for (int p = 0; p < kColumnCount; p++)
                if (order[p] == i)
                    col.position = p;
        col.width = int(SendMessageA(m_hwnd, LVM_GETCOLUMNWIDTH, i, 0));
        // Width 0 is how a hidden column looks, so one dragged shut is stored as hidden too. Its
        // width of 0 then makes the next showing use the sample width.
        col.shown = col.width != 0;
        char value[60];
        format_column_value(&col, value);
        settings_write_string("ListView", col.key, value, kSettingsFile);
    }
}

/**********************************************************************
 * ArchiveListView::reset_columns
 *
 * Every column back to its defaults: sample width + 6 (+ 22 for the name), -2 without a
 * sample; hidden columns width 0; order 0..8; then the path column is fitted.
 */
void ArchiveListView::reset_columns(void)
{
    if (!m_hwnd)
        return;
    busy_begin();
    SendMessageA(m_hwnd, WM_SETREDRAW, FALSE, 0);
    // The table is reset before the loop, which then replaces each width by one measured in the
    // current font.
    reset_column_table();
    for (int i = 0; i < kColumnCount; i++) {
        ListColumn &col = g_list_columns[i];
        col.width = col.default_width == -2 ? -2 : sample_width(this, i);
        int w = col.default_shown ? col.width : 0;
        // An automatic -2 travels as the low word 0xFFFE, which the control reads back as
        // LVSCW_AUTOSIZE_USEHEADER.
        SendMessageA(m_hwnd, LVM_SETCOLUMNWIDTH, i, MAKELPARAM(LOWORD(w), 0));
    }
    if (g_comctl32_version.at_least_4_70()) {
        int order[kColumnCount] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
        SendMessageA(m_hwnd, LVM_SETCOLUMNORDERARRAY, kColumnCount, reinterpret_cast<LPARAM>(order));
    }
    // Must follow the loop, since it subtracts the widths just set for columns 0..7.
    fit_path_column();
    SendMessageA(m_hwnd, WM_SETREDRAW, TRUE, 0);
    SetFocus(m_hwnd);
    RedrawWindow(m_hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    busy_end();
}

/**********************************************************************
 * ArchiveListView::fit_path_column
 *
 * An automatic path column takes what the header's width leaves after columns 0..7; when its
 * header text would not fit there, the header text's width + 6.
 */
void ArchiveListView::fit_path_column(void)
{
    // A negative width in the table means automatic. A path column with a fixed width, or a hidden
    // one stored as 0, is not touched.
    if (!m_hwnd || g_list_columns[8].width >= 0)
        return;
    HWND header = reinterpret_cast<HWND>(SendMessageA(m_hwnd, LVM_GETHEADER, 0, 0));
    RECT rc;
    if (!header || !GetClientRect(header, &rc) || rc.right == 0)
        return;
    int used = 0;
    for (int i = 0; i < 8; i++)
        used += int(SendMessageA(m_hwnd, LVM_GETCOLUMNWIDTH, i, 0));
    int text_w = string_width("Ruta") + 6;
    int width = rc.right - used;
    // With a header of 800, 700 used and a text needing 36, the path column gets the remaining
    // 100. With 780 used, 816 exceeds 800, so it gets 36 and the list scrolls sideways.
    if (used + text_w > rc.right)
        width = text_w;
    SendMessageA(m_hwnd, LVM_SETCOLUMNWIDTH, 8, width);
    // Apply-only, so the arrow is set and the rows are sorted again without the reversal that
    // choosing the same key twice would cause.
    if (m_sort_key == 8)
        set_sort(8, true);
}
