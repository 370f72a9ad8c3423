/* The recent-archives menu items and the history drop-down, both built afresh from the stored
 * list each time, so that another instance's changes are seen. */
#include "recent_menu.h"

#include <cstdio>
#include <cstring>

#include "coffer.h"
#include "common/common.h"
#include "common/services.h"
#include "hooks/ops_hooks.h"
#include "settings/retlist.h"

// Turns the stored list of recent archives into menu items, and a chosen item's command id back
// into a path. No list is kept between calls: each function that needs one loads it, works on it
// and clears it, and the two that change it save at once. An id is kRecentFirstId plus the
// position in the list, the same in both menus, and open_recent_archive looks it up in the list as
// stored when the command arrives, not as it was when the menu was drawn.
static bool g_separator_added;   /* the File menu gets its separator once per run */

/**********************************************************************
 * shorten_recent_name
 */
void shorten_recent_name(const char *path, char *out)
{
    char p[300];
    lstrcpynA(p, path, sizeof p);
    char drive[4] = "";
    const char *rest = p;
    if (p[0] && p[1] == ':') {
        drive[0] = p[0];
        drive[1] = ':';
        drive[2] = 0;
        rest = p + 2;
    }
    const char *slash = strrchr(rest, '\\');
    char folder[300] = "", name[300], ext[300] = "";
    if (slash) {
        memcpy(folder, rest, size_t(slash - rest + 1));
        folder[slash - rest + 1] = 0;
        strcpy(name, slash + 1);
    } else {
        strcpy(name, rest);
    }
    // The extension is split off before the lengths are tested, so it does not count towards the
    // 30 characters.
    char *dot = strrchr(name, '.');
    if (dot) {
        strcpy(ext, dot);
        *dot = 0;
    }
    // "C:\Users\Ana\Documents\Backups\photos.zip" has a folder of 29 characters and a name of 6,
    // together 35, so it is shown as "C:\...\photos.zip".
    if (strlen(folder) + strlen(name) > 30)
        strcpy(folder, "\\...\\");
    if (strlen(folder) + strlen(name) > 30) {
        name[30] = 0;
        strcat(name, "...");
        ext[0] = 0;
    }
    snprintf(out, 300, "%s%s%s%s", drive, folder, name, ext);
    // Doubled last, so the added ampersands do not count as length; a single one would become a
    // menu mnemonic.
    double_ampersands(out, 300);
}

static void load_recent(retlist *list)
{
    retlist_init(list, kRecentCapacity);
    retlist_load("filemenu", list);
}

void recent_archives_add(const char *path)
{
    retlist list;
    load_recent(&list);
    retlist_add(&list, path, int(strlen(path)), false);
    retlist_save("filemenu", &list);
    retlist_clear(&list);
}

void recent_archives_remove(const char *path)
{
    retlist list;
    load_recent(&list);
    if (retlist_remove(&list, path))
        retlist_save("filemenu", &list);
    retlist_clear(&list);
}

bool recent_archive_at(int index, char *out)
{
    retlist list;
    load_recent(&list);
    bool found = false;
    int i = 0;
    for (const retlist_entry *e = retlist_first(&list); e; e = retlist_next(&list), i++)
        if (i == index) {
            // The text is copied out before the list is cleared; out stays untouched when the
            // index is not found.
            retlist_entry_text(e, out, MAX_PATH);
            found = true;
            break;
        }
    retlist_clear(&list);
    return found;
}

/**********************************************************************
 * recent_menu_build
 */
void recent_menu_build(HMENU file_menu)
{
    if (!file_menu)
        return;
    // Removal goes by id, so ids not on the menu do no harm and the separator, which has none,
    // stays; hence it is added only once.
    for (int i = 0; i < kRecentOnFileMenu; i++)
        DeleteMenu(file_menu, kRecentFirstId + i, MF_BYCOMMAND);
    retlist list;
    load_recent(&list);
    if (list.count > 0 && !g_separator_added) {
        AppendMenuA(file_menu, MF_SEPARATOR, 0, nullptr);
        g_separator_added = true;
    }
    int i = 0;
    for (const retlist_entry *e = retlist_first(&list); e && i < kRecentOnFileMenu; e = retlist_next(&list), i++) {
        char path[MAX_PATH], shown[300], item[320];
        retlist_entry_text(e, path, sizeof path);
        shorten_recent_name(path, shown);
        snprintf(item, sizeof item, "&%d %s", i + 1, shown);
        AppendMenuA(file_menu, MF_STRING, kRecentFirstId + i, item);
    }
    retlist_clear(&list);
}

HMENU build_history_menu(void)
{
    retlist list;
    load_recent(&list);
    if (list.count == 0) {
        retlist_clear(&list);
        return nullptr;
    }
    HMENU menu = CreatePopupMenu();
    int i = 0;
    for (const retlist_entry *e = retlist_first(&list); e; e = retlist_next(&list), i++) {
        char path[MAX_PATH], shown[300];
        retlist_entry_text(e, path, sizeof path);
        shorten_recent_name(path, shown);
        // Also ends the loop when the menu could not be created. The caller owns the returned
        // menu.
        if (!AppendMenuA(menu, MF_STRING, kRecentFirstId + i, shown))
            break;
    }
    retlist_clear(&list);
    return menu;
}

/**********************************************************************
 * open_recent_archive
 */
void open_recent_archive(HWND hwnd, UINT command)
{
    char path[MAX_PATH];
    // Command 160 gives index 2, the third newest entry.
    if (!recent_archive_at(int(command - kRecentFirstId), path)) {
        MessageBeep(MB_OK);
        recent_menu_build(GetSubMenu(GetMenu(hwnd), 0));
        return;
    }
    if (!g_ops.checkout_allows())
        return;
    if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) {
        message_box_printf(0, hwnd, MB_ICONEXCLAMATION, load_res_string(21002), path);
        recent_archives_remove(path);
        return;
    }
    g_ops.open_file(path, false);
}
