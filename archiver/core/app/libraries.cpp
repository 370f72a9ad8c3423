/* The libraries coffer32 binds at run time from its own folder: the compression engine
 * cy32.dll (its entries and the mutual version check) and the setup-support library cyun95.dll.
 * A library that fails leaves the program running without what it offers. */
#include "startup.h"

#include <cstdio>
#include <cstring>

#include "coffer.h"
#include "common/common.h"
#include "common/services.h"
#include "system/system.h"

// Binds two DLLs and keeps their state in file-level variables. load_compression_engine loads the
// engine from the program folder, checks its entries and then the version ranges in both
// directions, and stores the handle only when all of that passed; compression_engine hands it out.
// bind_setup_support fills a table from a module its caller has already loaded. unload_libraries
// releases both libraries and clears the state, so a later load starts afresh.
setup_support g_setup_support;
static HMODULE g_engine;
// Remembers a failed attempt, so the message box is not repeated: later calls return false at once
// until unload_libraries clears the flag.
static bool g_engine_failed;

static FARPROC bind_entry(HMODULE module, const char *decorated, const char *plain)
{
    // A stdcall export may carry an underscore and its argument bytes (_pre_setup_save@8) or just
    // the bare name, so both spellings are tried; null means neither exists.
    FARPROC p = GetProcAddress(module, decorated);
    return p ? p : GetProcAddress(module, plain);
}

bool bind_setup_support(HMODULE module, setup_support *out)
{
    // Filled locally so that *out stays untouched when a required entry is missing. The module is
    // not freed here on failure; that is left to the caller.
    setup_support s = {};
    s.module = module;
    s.is_version_ok = bind_entry(module, "_is_version_ok@0", "is_version_ok");
    s.already_running = bind_entry(module, "_already_running@0", "already_running");
    s.pre_setup_save = bind_entry(module, "_pre_setup_save@8", "pre_setup_save");
    s.post_setup_uninstall = bind_entry(module, "_post_setup_uninstall@8", "post_setup_uninstall");
    s.post_setup_cleanup = bind_entry(module, "_post_setup_cleanup@0", "post_setup_cleanup");
    s.deinstal_about = bind_entry(module, "_deinstal_about@4", "deinstal_about");
    if (!s.is_version_ok || !s.already_running || !s.pre_setup_save || !s.post_setup_uninstall ||
        !s.post_setup_cleanup)
        return false;
    *out = s;
    return true;
}

static void show_wrong_version(const char *name)
{
    char text[600];
    snprintf(text, sizeof text, load_res_string(451), name, name);
    error_box(0, nullptr, text);
}

/* Each side's major version within the range the other names for it (quietly). */
static bool versions_accept_each_other(const char *module_path)
{
    char program[MAX_PATH + 1];
    if (g_version_program_path) {
        lstrcpynA(program, g_version_program_path, sizeof program);
    } else {
        DWORD n = GetModuleFileNameA(nullptr, program, sizeof program);
        // The buffer holds 261 bytes and a longer path comes back cut, so lengths from 260 up are
        // refused.
        if (n == 0 || n > MAX_PATH - 1)
            return false;
    }
    WORD mv[4], pv[4];
    if (!read_file_version(module_path, mv) || !read_file_version(program, pv))
        return false;
    // The DLL's range is looked up under the program's bare file name, so renaming the program
    // changes what is asked for.
    const char *program_name = strrchr(program, '\\') ? strrchr(program, '\\') + 1 : program;
    int min, max;
    // Both bounds are inclusive: with a range of 5 to 6, major version 6 passes and 7 does not.
    // min and max are then reused for the other direction.
    if (!read_version_range(program, "cy32.dll", &min, &max) || mv[0] < min || mv[0] > max)
        return false;
    return read_version_range(module_path, program_name, &min, &max) && pv[0] >= min && pv[0] <= max;
}

/**********************************************************************
 * load_compression_engine
 */
bool load_compression_engine(void)
{
    if (g_engine)
        return true;
    if (g_engine_failed)
        return false;
    char path[MAX_PATH + 16];
    snprintf(path, sizeof path, "%scy32.dll", g_program_folder);
    HMODULE module = LoadLibraryA(path);
    if (!module) {
        char text[600];
        snprintf(text, sizeof text, load_res_string(484), path);
        error_box(0, nullptr, text);
        g_engine_failed = true;
        return false;
    }
    static const char *const entries[] = {"unzip", "unzip_init", "zip", "zip_init", "uncompress",
                                          "uncompress_init", "DragCreateFiles", "DragAppendFile", "ZE56"};
    bool ok = true;
    for (const char *e : entries)
        if (!GetProcAddress(module, e))
            ok = false;
    // The versions are read only when no entry is missing. On either failure the module is freed
    // and never reaches g_engine.
    if (!ok || !versions_accept_each_other(path)) {
        FreeLibrary(module);
        show_wrong_version("cy32.dll");
        g_engine_failed = true;
        return false;
    }
    g_engine = module;
    return true;
}

HMODULE compression_engine(void)
{
    // Null until load_compression_engine has succeeded, and again after unload_libraries.
    return g_engine;
}

/**********************************************************************
 * unload_libraries
 */
void unload_libraries(void)
{
    remove_f1_hook();
    if (g_setup_support.module)
        FreeLibrary(g_setup_support.module);
    // Clearing the table along with the handle keeps entry pointers from outliving the DLL, and a
    // second call then frees nothing twice.
    g_setup_support = setup_support();
    if (g_engine)
        FreeLibrary(g_engine);
    g_engine = nullptr;
    g_engine_failed = false;
}
