/* The out-of-memory policy: an allocation that fails ends the program with a box instead of
 * handing a null pointer to code that does not expect one. */
#include "services.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "coffer.h"
#include "common.h"

static const char kOutOfMemory[] =
    "No hay memoria suficiente para que Coffer contin\xfa" "e.\n\nCierre algunas de las otras aplicaciones o libere "
    "memoria de otra forma antes de volver a ejecutar Coffer.";

/**********************************************************************
 * out_of_memory_exit
 *
 * The box over the last active popup, then the end of the process with code 1.
 */
void out_of_memory_exit(void)
{
    g_coffer.allocation_failed = true;
    HWND owner = g_coffer.main_window ? GetLastActivePopup(g_coffer.main_window) : nullptr;
    message_box_raw(0, owner, kOutOfMemory, "Coffer", MB_ICONERROR);
    g_exit_process(1);
}

static void new_handler(void)
{
    out_of_memory_exit();
    std::set_new_handler(nullptr);   /* only reached when the exit was intercepted */
}

void install_out_of_memory_handler(void)
{
    std::set_new_handler(new_handler);
}

char *checked_strdup(const char *text)
{
    char *copy = _strdup(text ? text : "");
    if (!copy)
        out_of_memory_exit();
    return copy;
}

UINT_PTR check_allocation(UINT_PTR result)
{
    if (result == 0) {
        DWORD error = GetLastError();
        if (error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_OUTOFMEMORY)
            out_of_memory_exit();
    }
    return result;
}
