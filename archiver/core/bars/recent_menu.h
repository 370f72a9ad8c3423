/* The recent archives (RetList "filemenu", 15 entries): the newest four on the File menu as
 * "&1 name" ... with ids 158 on, and all of them on the toolbar's history drop-down. */
#pragma once
#include <windows.h>

constexpr UINT kRecentFirstId = 158;
constexpr int kRecentCapacity = 15;
constexpr int kRecentOnFileMenu = 4;

/* The shown form of a path: folder "\...\" when folder and name exceed 30 characters, then the
 * name cut to 30 characters and "..." (extension dropped); ampersands doubled. */
void shorten_recent_name(const char *path, char *out /* OUT: 300 */);

void recent_archives_add(const char *path);
void recent_archives_remove(const char *path);
/* The n-th entry (0 newest); false when the list is shorter. */
bool recent_archive_at(int index, char *out /* OUT: MAX_PATH */);
/* WM_INITMENU: the File menu's recent items rebuilt from the list. */
void recent_menu_build(HMENU file_menu);
/* The history drop-down (every entry, newest first, ids 158 on); null when the list is empty. */
HMENU build_history_menu(void);
/* Commands 158..172: opens the entry; a vanished file gives 21002 and leaves the list; an
 * index beyond the list (another instance shortened it) beeps and the menu is rebuilt. */
void open_recent_archive(HWND hwnd, UINT command);
