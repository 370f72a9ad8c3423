/* The main menu's items that depend on what this system has: the browser-support configuration
 * (its library beside the program), the program's web page (its address in the strings) and
 * mailing the archive (a MAPI mail system, the fact command 101 tests too). */
#include "commands.h"

#include <cstdio>

#include "coffer.h"
#include "common/common.h"
#include "common/services.h"
#include "resource_ids.h"

bool browser_support_configurable(void)
{
    char path[MAX_PATH];
    if (snprintf(path, sizeof path, "%scyinet32.dll", g_program_folder) >= int(sizeof path))
        return false;
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

/**********************************************************************
 * add_menu_insertions
 *
 * Command 50 before item 22, command 117 before item 5, command 101 and a separator before
 * item 47, each only when its facility is there.
 */
void add_menu_insertions(HWND main)
{
    HMENU menu = GetMenu(main);
    if (!menu)
        return;
    if (browser_support_configurable())
        InsertMenuA(menu, IDM_PASSWORD, MF_BYCOMMAND | MF_STRING, IDM_BROWSER_SUPPORT,
                    load_res_string(IDS_BROWSER_MENU));
    if (load_res_string(IDS_WEB_PAGE_URL)[0])
        InsertMenuA(menu, IDM_ABOUT, MF_BYCOMMAND | MF_STRING, IDM_WEB_PAGE, load_res_string(IDS_WEB_PAGE_MENU));
    if (mail_system_installed()) {
        InsertMenuA(menu, IDM_EXIT, MF_BYCOMMAND | MF_STRING, IDM_MAIL, load_res_string(IDS_MAIL_MENU));
        InsertMenuA(menu, IDM_EXIT, MF_BYCOMMAND | MF_SEPARATOR, 0, nullptr);
    }
    DrawMenuBar(main);
}
