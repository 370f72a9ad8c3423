/* The shell extension's registration: three class ids, seven handler keys, the unload hint,
 * and on Windows NT the approval list. */
#include "shell.h"

#include <cstdio>

#include "archiver/core/coffer.h"
#include "archiver/core/common/common.h"
#include "archiver/core/common/services.h"
#include "reg.h"

// Registers the extension by writing its class ids, then the handler keys that refer to them, and
// on Windows NT the entries of the approval list. Unregistering walks the same two tables, so what
// a table names is both written and removed. Changes to the approval list pass through
// shellext_check_approval, which tries write access by way of a replaceable function pointer. The
// order of the ids matters, because handler keys refer to them by index.
const char *const kShellExtensionIds[3] = {
    "{E0D79300-84BE-11CE-9641-444553540000}",   /* context menu */
    "{E0D79301-84BE-11CE-9641-444553540000}",   /* drag and drop */
    "{E0D79302-84BE-11CE-9641-444553540000}",   /* drop target */
};

namespace {

const char kApproved[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved";

struct handler_key {
    const char *path;
    // Index into kShellExtensionIds, 0 to 2.
    int id;
};
const handler_key kHandlerKeys[] = {
    {"*\\shellex\\ContextMenuHandlers\\Coffer", 0},
    {"Folder\\shellex\\ContextMenuHandlers\\Coffer", 0},
    {"Directory\\shellex\\ContextMenuHandlers\\Coffer", 0},
    {"Directory\\shellex\\DragDropHandlers\\Coffer", 1},
    {"Drive\\shellex\\DragDropHandlers\\Coffer", 1},
    {"Folder\\shellex\\DragDropHandlers\\Coffer", 1},
    {"Coffer\\shellex\\DropHandler", 2},
};

LONG open_approved_for_writing(void)
{
    HKEY key;
    // Opening for writing is the test itself; the key is created when missing and closed at once,
    // and just the error code is kept for choosing the message.
    LONG r = RegCreateKeyExA(g_shell.machine, kApproved, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
    if (r == ERROR_SUCCESS)
        RegCloseKey(key);
    return r;
}

}  // namespace

LONG (*g_open_approved_for_writing)(void) = open_approved_for_writing;

/**********************************************************************
 * shellext_register
 *
 * Stops at the first failing write (false).
 */
bool shellext_register(void)
{
    char path[MAX_PATH], server[MAX_PATH + 16];
    // The folder and file name are joined without a separator, so g_program_folder has to end in a
    // backslash.
    snprintf(server, sizeof server, "%s%s", g_program_folder, "cyshlext.dll");
    for (const char *id : kShellExtensionIds) {
        snprintf(path, sizeof path, "CLSID\\%s", id);
        if (!reg_set_string(g_shell.classes, path, nullptr, kTypeName))
            return false;
        snprintf(path, sizeof path, "CLSID\\%s\\InProcServer32", id);
        if (!reg_set_string(g_shell.classes, path, nullptr, server) ||
            !reg_set_string(g_shell.classes, path, "ThreadingModel", "Apartment"))
            return false;
    }
    // Done after the class ids, so that a handler key does not name a class that is still
    // unregistered. After a failure, the keys already written stay.
    for (const handler_key &h : kHandlerKeys)
        if (!reg_set_string(g_shell.classes, h.path, nullptr, kShellExtensionIds[h.id]))
            return false;
    // Returns nothing, so a refused approval does not make the registration fail.
    if (g_coffer.win_nt)
        shellext_set_approved(true);
    return reg_set_string(g_shell.machine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\AlwaysUnloadDLL",
                          nullptr, "1");
}

void shellext_unregister(void)
{
    char path[MAX_PATH];
    for (const char *id : kShellExtensionIds) {
        snprintf(path, sizeof path, "CLSID\\%s", id);
        // Takes InProcServer32 along with the class key; missing keys do no harm, so a partial
        // registration can be removed as well.
        reg_delete_tree(g_shell.classes, path);
    }
    for (const handler_key &h : kHandlerKeys)
        reg_delete_tree(g_shell.classes, h.path);
    if (g_coffer.win_nt)
        shellext_set_approved(false);
}

bool shellext_is_approved(void)
{
    char value[64];
    // All three ids must be present; the text stored with them is not compared.
    for (const char *id : kShellExtensionIds)
        if (!reg_get_string(g_shell.machine, kApproved, id, value, sizeof value))
            return false;
    return true;
}

bool shellext_security_enforced(void)
{
    HKEY key;
    if (RegOpenKeyExA(g_shell.user, "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer", 0,
                      KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    DWORD value = 0, bytes = sizeof value, type = 0;
    LONG r = RegQueryValueExA(key, "EnforceShellExtensionSecurity", nullptr, &type, reinterpret_cast<BYTE *>(&value),
                              &bytes);
    RegCloseKey(key);
    // A missing policy key or value means not enforced; otherwise any nonzero 4-byte value turns
    // it on.
    return r == ERROR_SUCCESS && bytes == 4 && value != 0;
}

/**********************************************************************
 * shellext_check_approval
 *
 * True when the approval list may be changed, or when the user chose to go on without it.
 */
bool shellext_check_approval(bool ask)
{
    // Without the policy the list is not tested for write access at all.
    if (!shellext_security_enforced())
        return true;
    LONG r = g_open_approved_for_writing();
    if (r == ERROR_SUCCESS)
        return true;
    // No prompt when the caller wants silence or the ids are already approved; the result is still
    // false, as the list cannot be written.
    if (!ask || shellext_is_approved())
        return false;
    // The front-most popup owns the message, so it does not appear behind an open dialog.
    HWND owner = g_coffer.main_window ? GetLastActivePopup(g_coffer.main_window) : nullptr;
    // Denied access is a warning with OK as the default button; other errors show the stop sign
    // and default to Cancel.
    int answer = r == ERROR_ACCESS_DENIED
                     ? message_box(0, owner, load_res_string(800), MB_OKCANCEL | MB_ICONEXCLAMATION)
                     : message_box(0, owner, load_res_string(1196), MB_OKCANCEL | MB_ICONSTOP | MB_DEFBUTTON2);
    return answer == IDOK;
}

void shellext_set_approved(bool on)
{
    // Asks without prompting, so an unwritable list is left as it is. When switching on, one
    // missing id is enough to write all three again; switching off does not look first, so a
    // partly filled list is cleared too.
    if (!shellext_check_approval(false) || (on && shellext_is_approved()))
        return;
    for (const char *id : kShellExtensionIds) {
        if (on)
            reg_set_string(g_shell.machine, kApproved, id, kTypeName);
        else
            reg_delete_value(g_shell.machine, kApproved, id);
    }
}
