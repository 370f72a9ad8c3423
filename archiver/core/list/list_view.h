/* The archive contents list (child 9999 of the main window): its rows (ListEntry), the column
 * table, sorting by ten keys and the texts shown. The listers add rows with add_entry; the list
 * owns them until clear. The pure parts (comparison, texts, column values) take their input as
 * values so that tests reach them without a window. */
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "archiver/core/datetime/datetime.h"

constexpr int kListViewId = 9999;
constexpr int kColumnCount = 9;
constexpr int kSortKeyCount = 10;       /* keys 0..8 are the columns, 9 the archive's own order */
constexpr int64_t kUnknownSize = -1;
constexpr int kOwnImageCount = 5;       /* the list's own images; the shell's icons follow */
constexpr int kGenericImage = 2;

/* One archive member. Allocated whole (sizeof), so every field fits on both pointer sizes. */
struct ListEntry {
    ListEntry *next;
    int64_t original_size;    /* kUnknownSize when unknown */
    int64_t packed_size;
    uint32_t crc;
    uint32_t attributes;
    int32_t ratio;            /* 0..99, -1 unknown */
    DateTime date;
    int32_t encrypted;
    uint16_t name_offset;     /* where the name part starts within the path */
    int32_t icon_index;       /* -1 until known */
    int32_t original_index;   /* position at insertion (sort key 9) */
    char *folded_name;        /* upper-cased path when it holds bytes >= 0x80, else null */
    uint64_t date_key;        /* the date as a 64-bit file time, for sorting */
    int32_t selected_mark;    /* the selection kept across a sort */
    char path[MAX_PATH];

    const char *name() const { return path + name_offset; }
};

/* One row of the column table. */
struct ListColumn {
    int position, default_position;
    const char *key;            /* settings key in [ListView] */
    const char *header;
    char alignment, default_alignment;   /* 'L', 'R' or 'C' */
    int width, default_width;   /* -1 size to contents, -2 to contents and header, 0 hidden */
    bool shown, default_shown;
    const char *sample;         /* sizes the column; null for none */
};
extern ListColumn g_list_columns[kColumnCount];

/* [ListView] flags read at creation. */
struct list_view_flags {
    int list_format, full_row_select, grid_lines, use_24hr_time, show_file_time, show_seconds;
    int use_small_sort_arrows, drag_header, file_association_icons, use_explorer_settings;
    int one_click, dbl_click, hot_underline, always_underline, never_underline;
};

/* list_sort.cpp */
/* The comparison of two entries under a key (0..9): the key's order, then for keys 1..8 the name
 * as a tie-break; negated when reversed. type_a and type_b are the type texts (key 1). */
int compare_list_entries(const ListEntry *a, const ListEntry *b, int key, bool reverse, const char *type_a,
                         const char *type_b);
/* The same with the names' collation keys (LCMapStringA sort keys, case ignored) given. */
int compare_list_entries_keyed(const ListEntry *a, const ListEntry *b, int key, bool reverse, const char *type_a,
                               const char *type_b, const char *name_key_a, const char *name_key_b);
/* The reverse flag after choosing a key (a second choice of the same key reverses, a third
 * restores); the key is clamped to 9 when outside 0..9. */
void next_sort_state(int current_key, bool current_reverse, int *key /* IN/OUT */, bool *reverse /* OUT */);

/* list_texts.cpp */
void list_type_text(const ListEntry *e, char *out /* OUT: 64 */);
void list_attribute_text(uint32_t attributes, char *out /* OUT: 8 */);
void list_ratio_text(const ListEntry *e, char *out /* OUT: 16 */);
void list_folder_text(const ListEntry *e, char *out /* OUT: MAX_PATH */);
/* The date column: DATE_SHORTDATE, then with show_time one blank and the time after the flags. */
void list_date_text(const DateTime &date, bool show_time, bool seconds, bool force_24h, char *out /* OUT: 128 */);
/* The item text: the name part (case after option "Lower") with "+" when encrypted. */
void list_item_text(const ListEntry *e, char *out /* OUT: MAX_PATH + 2 */);

/* columns.cpp */
/* Parses a column value "%d,%c,%d,%c" into the row; false (row unchanged) when parts miss. */
bool parse_column_value(const char *text, ListColumn *col /* IN/OUT */);
void format_column_value(const ListColumn *col, char *out /* OUT: 60 */);
void load_column_layout(void);
void reset_column_table(void);

/* The list window and its rows. */
/* The list's image of each extension (`IconMap`): a ring of nodes, each holding an upper-cased
 * copy of an extension and its image index; a new node follows the tail and becomes the tail. */
class IconMap {
public:
    IconMap() = default;
    ~IconMap() { clear(); }
    IconMap(const IconMap &) = delete;
    IconMap &operator=(const IconMap &) = delete;

    int lookup(const char *extension) const;   /* the image index, or -1 */
    void add(const char *extension, int index);
    void clear(void);
    int count(void) const { return m_count; }

private:
    struct Node {
        Node *next;
        int index;
        char *extension;
    };
    Node *m_tail = nullptr;   /* m_tail->next is the first node */
    int m_count = 0;
};

/* The type names of the list's images (`TypeName`): owned texts indexed by image; room for 10
 * at first, grown by 10 (or to the index + 10) when an index beyond it is set. */
class TypeName {
public:
    TypeName() = default;
    ~TypeName() { clear(); }
    TypeName(const TypeName &) = delete;
    TypeName &operator=(const TypeName &) = delete;

    bool set(int index, const char *text);
    const char *get(int index) const;   /* null when none is set */
    void clear(void);
    int capacity(void) const { return m_size; }

private:
    char **m_names = nullptr;
    int m_size = 0;
};

/* list_icons.cpp */
/* Whether rows show the shell's icon of their extension: not with "FileAssociationIcons" on or
 * option "BitmapAssoc" off, nor when neither "NewIcon" nor the new shell is there. */
bool list_uses_shell_icons(bool file_association_icons);
/* The shell's first icon look-up builds its image lists (0.15-0.4 s under Wine): a thread asks
 * it once while the window is being made, so the first paint of the rows does not wait for it.
 * The end waits for that thread (before the program ends). */
void list_shell_icons_warm_up_start(void);
void list_shell_icons_warm_up_end(void);

class ArchiveListView {
public:
    bool create(HWND parent);
    void destroy(void);
    HWND window(void) const { return m_hwnd; }

    /* Rows: false when the row is refused (a path longer than MAX_PATH - 1). */
    bool add_entry(const char *name, bool encrypted, const DateTime &date, int64_t original_size,
                   int64_t packed_size, uint32_t crc, uint32_t attributes);
    void clear(void);
    void show_entries(void);
    int entry_count(void) const { return m_count; }
    ListEntry *entry_at(int index) const;      /* by entry-table index, null outside */
    ListEntry *entry_of_item(int item) const;
    bool holds_own_program(void) const { return m_holds_program; }
    int64_t total_original(void) const { return m_total_original; }
    int64_t total_packed(void) const { return m_total_packed; }

    /* Sorting */
    void set_sort(int key, bool apply_only);
    void resort(void);
    int sort_key(void) const { return m_sort_key; }
    bool reversed(void) const { return m_reverse; }

    /* Selection */
    void select_all(bool select);
    void invert_selection(void);
    void select_only(int item);
    int focused_selected_item(void) const;
    int next_selected(int after) const;
    int selected_count(void) const;
    int64_t selected_size(void) const;
    bool any_selected_encrypted(void) const;
    int entry_index_of_item(int item) const;
    /* The selected entries' names in list order: the archive's form ('/') without a folder,
     * files below the folder with one (names that would leave it are logged and left out).
     * True when some name was collected and every one was added. */
    bool collect_selected_names(struct NameNode **list /* OUT */, const char *folder) const;

    /* Columns and look */
    void reset_columns(void);
    void fit_path_column(void);
    void save_layout(void);
    void set_view_format(int format);
    void set_font(HFONT font, bool redraw);
    /* The View page's choices applied at once: the columns shown, full-row select and grid
     * lines; the activation style is read again from [ListView]. */
    void apply_view_choices(const bool shown[kColumnCount], bool full_row, bool grid);
    int string_width(const char *text) const;

    /* WM_NOTIFY from the control or its header. */
    LRESULT on_notify(NMHDR *nm);
    void display_text(ListEntry *e, int column, char *out, int size);
    /* The type column's text: the type name of the row's image (the shell's name of a registered
     * extension, "Aplicación" for programs), "<EXT> Archivo" or "Archivo" otherwise. */
    void type_text(ListEntry *e, char *out /* OUT: 80 */);

    list_view_flags flags{};
    bool filling = false;

private:
    void create_columns(void);
    void set_header_arrow(int column, int image);
    void show_context_menu(void);
    void open_focused_entry(void);
    void apply_extended_styles(void);
    void make_name_ranks(void);
    void sort_by_number_key(int key, bool reverse);
    void sort_by_text_key(int key, bool reverse);
    int icon_of(const ListEntry *e);
    void name_own_images(void);

    HWND m_hwnd = nullptr;
    HIMAGELIST m_images = nullptr;     /* the list's own: program, archive, generic, arrows; then
                                          the shell's icons of the extensions listed */
    IconMap m_icon_map;
    TypeName m_type_names;
    HFONT m_font = nullptr;
    ListEntry *m_head = nullptr, *m_tail = nullptr;
    ListEntry **m_table = nullptr;     /* entry-table index -> entry (insertion order) */
    ListEntry **m_view = nullptr;      /* item -> entry: the shown order of the virtual list */
    int m_count = 0;
    int m_shown = 0;                   /* items of the control */
    std::vector<std::string> m_name_keys;   /* by original index: the names' collation keys */
    std::vector<uint32_t> m_name_ranks;     /* by original index: the place in name order */
    int m_sort_key = 0;
    bool m_reverse = false;
    bool m_holds_program = false;
    int64_t m_total_original = 0, m_total_packed = 0;
    UINT m_last_code = 0;
};
extern ArchiveListView g_list;
