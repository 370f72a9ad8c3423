/* The start-up settings and the files the program needs beside it. */
#include "startup.h"

#include <cstdio>

#include "coffer.h"
#include "common/common.h"
#include "common/services.h"
#include "settings/retlist.h"
#include "settings/settings.h"

/**********************************************************************
 * require_program_file
 *
 * Program folder + name; when the file is not there, message 313 naming it (stop box captioned
 * "Coffer") and false.
 */
bool require_program_file(char *buffer, const char *name)
{
    snprintf(buffer, MAX_PATH, "%s%s", g_program_folder, name);
    if (GetFileAttributesA(buffer) != INVALID_FILE_ATTRIBUTES)
        return true;
    char text[600];
    snprintf(text, sizeof text, load_res_string(313), name);
    message_box_raw(0, nullptr, text, "Coffer", MB_ICONSTOP);
    return false;
}

/**********************************************************************
 * load_startup_settings
 *
 * The files beside the program, the compression engine (the program runs on without it) and
 * the setup-support library (none is no failure; one without its entries is: 451).
 */
bool load_startup_settings(void)
{
    static const char *const required[] = {"coffer.hlp", "cywizard.hlp", "cy.com", "cycab.dll", "cy.pif"};
    char path[MAX_PATH];
    /* F1 in the program's dialogs, boxes and menus asks the main window (or the wizard) */
    install_f1_hook();
    for (const char *name : required)
        if (!require_program_file(path, name))
            return false;
    load_compression_engine();
    snprintf(path, sizeof path, "%scyun95.dll", g_program_folder);
    HMODULE module = LoadLibraryA(path);
    if (!module)
        return true;
    if (!bind_setup_support(module, &g_setup_support)) {
        FreeLibrary(module);
        char text[600];
        snprintf(text, sizeof text, load_res_string(451), "cyun95.dll", "cyun95.dll");
        message_box_raw(0, nullptr, text, "Coffer", MB_ICONSTOP);
        return false;
    }
    return true;
}
