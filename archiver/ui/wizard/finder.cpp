/* The found-archive list: the archives directly inside each favourite Zip folder, dated by their
 * last write (or creation) time, shown in a three-column report list that sorts by the clicked
 * column, newest first to begin with. */
#include "wizard_internal.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "archiver/ops/ops.h"
#include "archiver/core/common/common.h"
#include "archiver/core/paths/paths.h"
#include "archiver/core/settings/settings.h"

// Collects archives from the favourite folders into g_found.rows, sorts them and mirrors them in a
// list control. found_list_fill_from_favourites takes the current filter, scans folder by folder
// and sorts; found_list_show then copies the rows to the control in the same order. Selections are
// turned back into paths by row number, so after g_found.rows changes, found_list_show has to run
// before a selection is read.
found_list_state g_found;

/**********************************************************************
 * wizard_current_filter
 *
 * The file-type filter of [Coffer] "FilterIndex" (the first when the index is out of range):
 * its patterns and a short name for the texts ("Zip" of "Archivos Zip (*.zip)").
 */
archive_filter wizard_current_filter(void)
{
    archive_filter f;
    // A missing first filter is taken to mean that the filters aren't loaded yet.
    if (!filter_by_index(1, nullptr))
        load_archive_filters();
    f.index = settings_get_int("Coffer", "FilterIndex", 1, kSettingsFile);
    const char *patterns = nullptr;
    const char *display = filter_by_index(f.index, &patterns);
    if (!display) {
        f.index = 1;
        display = filter_by_index(1, &patterns);
    }
    // Without a usable filter the patterns and the name stay empty, and empty patterns match no
    // file.
    if (!display || !patterns || !*patterns)
        return f;
    f.patterns = patterns;
    std::string name = display;
    // "Archivos Zip (*.zip)" is cut at " (" to "Archivos Zip", then loses the nine characters of
    // the prefix and becomes "Zip". The size test below keeps a name that consists of the prefix
    // alone.
    size_t paren = name.find(" (");
    if (paren != std::string::npos)
        name.erase(paren);
    static const char kPrefix[] = "Archivos ";
    if (name.compare(0, sizeof kPrefix - 1, kPrefix) == 0 && name.size() > sizeof kPrefix - 1)
        name.erase(0, sizeof kPrefix - 1);
    f.name = name;
    return f;
}

/* Whether `name` matches one of the ";"-separated patterns; "*.*" matches every name. */
bool filter_matches(const char *patterns, const char *name)
{
    // For "*.zip;*.exe" the first pass tests "*.zip" and moves past the semicolon; the second
    // finds no further one, tests "*.exe" and stops. An empty pattern string returns false at
    // once.
    const char *p = patterns;
    while (*p) {
        const char *end = strchr(p, ';');
        std::string one(p, end ? size_t(end - p) : strlen(p));
        // The catch-all patterns are accepted before wildcard_match is asked, so names without a
        // dot pass as well.
        if (one == "*.*" || one == "*" || wildcard_match(one.c_str(), name))
            return true;
        if (!end)
            break;
        p = end + 1;
    }
    return false;
}

static bool file_time_is_zero(const FILETIME &t)
{
    return t.dwLowDateTime == 0 && t.dwHighDateTime == 0;
}

/**********************************************************************
 * find_archives_in_folder
 *
 * Files matching one of the ";"-separated patterns, not subfolders. A zero last-write time falls back to the creation time, both zero
 * to the current time.
 */
void find_archives_in_folder(const char *folder, const char *patterns, std::vector<found_archive> *out)
{
    // Matches are appended to `out`, which lets one vector gather several folders. A folder that
    // can't be opened adds nothing.
    char spec[MAX_PATH + 16];
    snprintf(spec, sizeof spec, "%s\\*", folder);
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA(spec, &fd);
    if (h == INVALID_HANDLE_VALUE)
        return;
    do {
        if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !filter_matches(patterns, fd.cFileName))
            continue;
        found_archive a;
        a.name = fd.cFileName;
        a.folder = folder;
        // Widened before the shift, as a 32-bit value can't be shifted by 32: high 1 and low 0
        // give 4294967296 bytes.
        a.size = (uint64_t(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
        FILETIME when = file_time_is_zero(fd.ftLastWriteTime) ? fd.ftCreationTime : fd.ftLastWriteTime;
        FILETIME local;
        // The time is stored as local time, ready for display. A failed conversion also ends in
        // the current time, so a.time is filled on each path.
        if (file_time_is_zero(when) || !FileTimeToLocalFileTime(&when, &local) || !FileTimeToSystemTime(&local, &a.time))
            GetLocalTime(&a.time);
        out->push_back(a);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
}

// SYSTEMTIME keeps the weekday between month and day, so its fields can't be compared as one
// block; FILETIME gives a plain chronological order.
static int compare_times(const SYSTEMTIME &a, const SYSTEMTIME &b)
{
    FILETIME fa, fb;
    SystemTimeToFileTime(&a, &fa);
    SystemTimeToFileTime(&b, &fb);
    return CompareFileTime(&fa, &fb);
}

void sort_found_archives(std::vector<found_archive> *list, int column, bool reverse)
{
    // Reversing swaps the test to c > 0 instead of negating c < 0: equal rows must compare false
    // both ways for the sort to be valid. Being stable, it leaves them in their previous order.
    std::stable_sort(list->begin(), list->end(), [column, reverse](const found_archive &a, const found_archive &b) {
        int c;
        if (column == kSortDate)
            c = compare_times(a.time, b.time);
        else if (column == kSortFolder) {
            // Archives in the same folder are ordered by name, and `reverse` turns that order
            // round too.
            c = lstrcmpiA(a.folder.c_str(), b.folder.c_str());
            if (c == 0)
                c = lstrcmpiA(a.name.c_str(), b.name.c_str());
        } else
            c = lstrcmpiA(a.name.c_str(), b.name.c_str());
        return reverse ? c > 0 : c < 0;
    });
}

// Date order with reverse set puts the newest archive on top. The kind is left as it was.
void found_list_reset(void)
{
    g_found.rows.clear();
    g_found.current = false;
    g_found.sort_column = kSortDate;
    g_found.reverse = true;
}

/**********************************************************************
 * found_list_fill_from_favourites
 */
void found_list_fill_from_favourites(void)
{
    // Reloaded first so that the loop walks the current favourites; the rows are cleared because
    // each folder's matches are appended.
    wizard_load_options();
    g_found.rows.clear();
    const archive_filter filter = wizard_current_filter();
    char folder[MAX_PATH];
    for (const retlist_entry *e = retlist_first(&g_wiz_options.favourites); e;
         e = retlist_next(&g_wiz_options.favourites)) {
        retlist_entry_text(e, folder, sizeof folder);
        find_archives_in_folder(folder, filter.patterns.c_str(), &g_found.rows);
    }
    g_found.kind = 1;
    // The sort column and direction are kept, so a refill doesn't undo the user's last column
    // click.
    sort_found_archives(&g_found.rows, g_found.sort_column, g_found.reverse);
    g_found.current = true;
}

static std::string full_path(const found_archive &a)
{
    return a.folder + "\\" + a.name;
}

/**********************************************************************
 * found_list_show
 *
 * Fills the list control with the rows (name, date as d/m/yyyy hh:mm, folder), the columns
 * made on first use.
 */
void found_list_show(HWND list)
{
    // An empty header means a new control; later calls on the same one skip this and don't add the
    // columns twice.
    if (!Header_GetItemCount(ListView_GetHeader(list))) {
        static const UINT headings[] = {9053, 9054, 9055};
        static const int widths[] = {110, 110, 160};
        for (int i = 0; i < 3; i++) {
            LVCOLUMNA col = {};
            col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
            col.pszText = load_res_string(headings[i]);
            col.cx = widths[i];
            col.iSubItem = i;
            SendMessageA(list, LVM_INSERTCOLUMNA, i, LPARAM(&col));
        }
        ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT);
    }
    // Rows are inserted at their own index, so item numbers equal positions in g_found.rows, which
    // found_list_get_selection relies on.
    ListView_DeleteAllItems(list);
    for (size_t i = 0; i < g_found.rows.size(); i++) {
        const found_archive &a = g_found.rows[i];
        LVITEMA item = {};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = int(i);
        item.pszText = const_cast<char *>(a.name.c_str());
        item.lParam = LPARAM(i);
        int row = int(SendMessageA(list, LVM_INSERTITEMA, 0, LPARAM(&item)));
        char date[40];
        // 5 March 2024, 9:07 is shown as "5/3/2024 09:07".
        snprintf(date, sizeof date, "%d/%d/%04d %02d:%02d", a.time.wDay, a.time.wMonth, a.time.wYear, a.time.wHour,
                 a.time.wMinute);
        item.mask = LVIF_TEXT;
        item.iItem = row;
        item.iSubItem = 1;
        item.pszText = date;
        SendMessageA(list, LVM_SETITEMTEXTA, row, LPARAM(&item));
        item.iSubItem = 2;
        item.pszText = const_cast<char *>(a.folder.c_str());
        SendMessageA(list, LVM_SETITEMTEXTA, row, LPARAM(&item));
    }
}

std::string found_list_get_selection(HWND list)
{
    int row = ListView_GetNextItem(list, -1, LVNI_SELECTED);
    // No selection gives -1 and ends here; callers take the empty string as "nothing selected".
    if (row < 0 || size_t(row) >= g_found.rows.size())
        return "";
    return full_path(g_found.rows[row]);
}

/* Selects the row of `path`, else the first; -1 when the list is empty. */
int found_list_select_path(HWND list, const std::string &path)
{
    // Starts at the first row as the fallback. Paths are compared without regard to case, and the
    // last match wins.
    int chosen = g_found.rows.empty() ? -1 : 0;
    for (size_t i = 0; i < g_found.rows.size(); i++)
        if (!lstrcmpiA(full_path(g_found.rows[i]).c_str(), path.c_str()))
            chosen = int(i);
    if (chosen >= 0) {
        ListView_SetItemState(list, chosen, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        ListView_EnsureVisible(list, chosen, FALSE);
    }
    return chosen;
}

void found_list_column_click(HWND list, int column)
{
    // Remembered as a path, not a row number, because sorting moves the rows.
    std::string selected = found_list_get_selection(list);
    // A second click on the same column flips the direction; another column starts ascending. From
    // the initial newest-first list, a click on the name column gives A to Z, the next one Z to A.
    g_found.reverse = column == g_found.sort_column ? !g_found.reverse : false;
    g_found.sort_column = column;
    sort_found_archives(&g_found.rows, column, g_found.reverse);
    found_list_show(list);
    found_list_select_path(list, selected);
}
