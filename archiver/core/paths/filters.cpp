/* The file-type filters of the open and new-archive dialogs: pairs {display name, patterns}
 * from strings 5701 to 5706, "|" separated, kept NUL separated in one buffer. */
#include "paths.h"

#include <cstring>

#include "common/common.h"
#include "settings/settings.h"

static char s_filters[512];
static int s_filter_count;

bool load_archive_filters(void)
{
    size_t used = 0;
    s_filters[0] = '\0';
    s_filter_count = 0;
    for (UINT id = 5701; id <= 5706; id++) {
        const char *piece = load_res_string(id);
        size_t len = strlen(piece);
        if (used + len + 2 > sizeof s_filters)
            return false;
        memcpy(s_filters + used, piece, len + 1);
        used += len;
    }
    for (size_t i = 0; i < used; i++) {
        if (s_filters[i] == '|') {
            s_filters[i] = '\0';
            s_filter_count++;
        }
    }
    s_filters[used] = '\0';
    s_filters[used + 1] = '\0';
    s_filter_count /= 2;
    return true;
}

/* The n-th pair (from 1): its display name, and its patterns through patterns. */
const char *filter_by_index(int n, const char **patterns)
{
    if (n < 1 || n > s_filter_count)
        return nullptr;
    const char *p = s_filters;
    for (int i = 1; i < n; i++) {
        p += strlen(p) + 1;
        p += strlen(p) + 1;
    }
    if (patterns)
        *patterns = p + strlen(p) + 1;
    return p;
}

/**********************************************************************
 * selected_filter_extensions
 *
 * Pushes the extensions (".zip") of the filter chosen in "FilterIndex"; patterns that do not
 * begin "*." are skipped. Returns how many were pushed.
 */
int selected_filter_extensions(NameNode **list)
{
    if (!s_filter_count && !load_archive_filters())
        return 0;
    int index = settings_get_int("Coffer", "FilterIndex", 1, kSettingsFile);
    const char *patterns = nullptr;
    if (!filter_by_index(index, &patterns) && !filter_by_index(1, &patterns))
        return 0;
    int count = 0;
    const char *p = patterns;
    while (*p) {
        const char *end = strchr(p, ';');
        size_t len = end ? size_t(end - p) : strlen(p);
        if (len > 2 && p[0] == '*' && p[1] == '.' && len < 64) {
            char ext[64];
            memcpy(ext, p + 1, len - 1);
            ext[len - 1] = '\0';
            if (name_list_push(list, ext))
                count++;
        }
        p += len;
        if (*p == ';')
            p++;
    }
    return count;
}

/**********************************************************************
 * fill_filter_combo
 *
 * Adds the first count display names to the combo box and selects the one of "FilterIndex"
 * (the default index when the setting exceeds count, 1 when it is 0).
 */
int fill_filter_combo(HWND dialog, int item, int count, int default_index)
{
    if (!s_filter_count && !load_archive_filters())
        return 0;
    HWND combo = GetDlgItem(dialog, item);
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    if (count > s_filter_count)
        count = s_filter_count;
    for (int i = 1; i <= count; i++)
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(filter_by_index(i, nullptr)));
    int index = settings_get_int("Coffer", "FilterIndex", default_index, kSettingsFile);
    if (index > count)
        index = default_index;
    if (index <= 0)
        index = 1;
    SendMessageA(combo, CB_SETCURSEL, WPARAM(index - 1), 0);
    return index;
}
