/* Binding the cabinet helper by its full path in the program folder, its probes, the callbacks
 * it is given once, and the small pieces the lister and the extractor share. */
#include "cab_int.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "archiver/core/coffer.h"
#include "archiver/core/common/common.h"

// Loads the helper DLL the first time something needs it and keeps its entry points in g_cab,
// which the probes here call through. ensure_cab_helper_loaded must have returned 1 before an
// entry in g_cab is called, since until then the pointers are null. The callbacks handed to the
// DLL look up g_cab_hooks on each call, so replacing a hook takes effect without binding again. A
// stop answered inside a callback is also noted in g_cab_stop_seen, which outlives the call.
cab_helper g_cab;
int64_t g_cab_meter_total;
bool g_cab_stop_seen;
const char kCabHelperName[] = "CYCAB2.DLL";

// The path goes in as an argument to "%s", so a percent sign in a file name is not read as a
// format. These buttons cannot give kCabYesToAll, so the default asks for one file at a time.
static int default_confirm(const char *path, bool, WORD, WORD, int64_t)
{
    return message_box_printf(0, g_coffer.main_window, MB_YESNOCANCEL | MB_ICONQUESTION, "%s", path);
}
static bool never_stop(void) { return false; }
static void no_meter(int64_t, int64_t) {}
static void no_status(const char *) {}

cab_hooks g_cab_hooks = {default_confirm, never_stop, no_meter, no_status, false};

// Repeats the initial value of g_cab_hooks above; the two lists must stay equal, in the field
// order of cab_hooks.
void cab_reset_hooks(void) { g_cab_hooks = cab_hooks{default_confirm, never_stop, no_meter, no_status, false}; }

void cab_log(UINT id, ...)
{
    char text[1024];
    va_list ap;
    va_start(ap, id);
    // The string-table text is the format itself, so the caller's arguments must match its
    // conversions in order and type. Anything past 1023 characters is cut.
    vsnprintf(text, sizeof text, load_res_string(id), ap);
    va_end(ap);
    output_log_add_line(text);
}

/* Helper callbacks: the meter, the stop test and log lines. */
static int __cdecl on_progress(int64_t done)
{
    g_cab_hooks.meter(done, g_cab_meter_total);
    if (!g_cab_hooks.stop_requested())
        return 1;
    g_cab_stop_seen = true;
    // Zero stops the helper here, while in on_poll zero lets it go on; the two return values must
    // not be swapped.
    return 0;
}
static int __cdecl on_poll(void)
{
    if (!g_cab_hooks.stop_requested())
        return 0;
    g_cab_stop_seen = true;
    return 1;
}
static void __cdecl on_log(const char *line) { output_log_add_line(line); }

template <typename F> static F entry(HMODULE m, const char *name)
{
    // A missing export gives null, which the caller tests for all entries together.
    return reinterpret_cast<F>(reinterpret_cast<void *>(GetProcAddress(m, name)));
}

/**********************************************************************
 * ensure_cab_helper_loaded
 *
 * Binds all sixteen entries of the helper from the program's folder (never from the search
 * path, where another file of that name may lie). 1 when bound.
 */
int ensure_cab_helper_loaded(void)
{
    if (g_cab.module)
        return 1;
    if (g_cab.tried)
        return 0;
    // Set before the first step that can fail, so every early return below counts as the one
    // attempt.
    g_cab.tried = true;
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    // GetModuleFileNameA returns the buffer size when it had to cut the path, so n must be below
    // it for the path to be whole.
    char *slash = n > 0 && n < sizeof path ? strrchr(path, '\\') : nullptr;
    // sizeof kCabHelperName counts the terminator: 11 bytes for the ten characters, so a folder
    // part of up to 249 characters fits in the 260 of MAX_PATH.
    if (!slash || (size_t)(slash + 1 - path) + sizeof kCabHelperName > sizeof path)
        return 0;
    strcpy(slash + 1, kCabHelperName);
    // With a full path this flag makes Windows look for the DLL's own dependencies in the DLL's
    // folder first.
    HMODULE m = LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!m) {
        message_box_printf(0, g_coffer.main_window, MB_OK | MB_ICONSTOP, load_res_string(IDS_CAB_LOAD_ERROR), path);
        return 0;
    }
    // Filled in a local copy so that g_cab.module stays null until every entry has been found.
    cab_helper h = {};
    h.module = m;
    // The whole struct replaces g_cab below, so the flag has to be carried over.
    h.tried = true;
    h.is_install_exe = entry<isInstallExe_fn>(m, "isInstallExe");
    h.is_cabinet = entry<isCabinet_fn>(m, "isCabinet");
    h.is_cabinet2 = entry<isCabinet2_fn>(m, "isCabinet2");
    h.quick_is_cab = entry<QuickIsCAB_fn>(m, "QuickIsCAB");
    h.set_offset = entry<SetFDIOffset_fn>(m, "SetFDIOffset");
    h.set_fname = entry<SetFDIFName_fn>(m, "SetFDIFName");
    h.is_fdi_loaded = entry<isFDILoaded_fn>(m, "isFDILoaded");
    h.load_fdi = entry<LoadFDI_fn>(m, "LoadFDI");
    h.free_fdi = entry<FreeFDI_fn>(m, "FreeFDI");
    h.make_hfdi = entry<CAB_MakeHFDI_fn>(m, "CAB_MakeHFDI");
    h.set_verbose = entry<SetVerboseMsgs_fn>(m, "SetVerboseMsgs");
    h.set_callbacks = entry<SetCallBackProcs_fn>(m, "SetCallBackProcs");
    h.fdi_create = entry<FDICreate_fn>(m, "FDICreate");
    h.fdi_is_cabinet = entry<FDIIsCabinet_fn>(m, "FDIIsCabinet");
    h.fdi_copy = entry<FDICopy_fn>(m, "FDICopy");
    h.fdi_destroy = entry<FDIDestroy_fn>(m, "FDIDestroy");
    if (!h.is_install_exe || !h.is_cabinet || !h.is_cabinet2 || !h.quick_is_cab || !h.set_offset || !h.set_fname ||
        !h.is_fdi_loaded || !h.load_fdi || !h.free_fdi || !h.make_hfdi || !h.set_verbose || !h.set_callbacks ||
        !h.fdi_create || !h.fdi_is_cabinet || !h.fdi_copy || !h.fdi_destroy) {
        FreeLibrary(m);
        message_box_printf(0, g_coffer.main_window, MB_OK | MB_ICONSTOP, load_res_string(IDS_CAB_WRONG_VERSION),
                           kCabHelperName, kCabHelperName);
        return 0;
    }
    g_cab = h;
    g_cab.set_callbacks(on_progress, on_poll, on_log);
    return 1;
}

void unload_cab_helper(void)
{
    if (g_cab.module)
        FreeLibrary(g_cab.module);
    // Clears tried along with the pointers, which lets the next ensure_cab_helper_loaded make a
    // new attempt.
    g_cab = cab_helper{};
}

bool is_cabinet(const char *path, long *offset)
{
    long at = 0;
    bool yes = ensure_cab_helper_loaded() && g_cab.is_cabinet(path, &at) != 0;
    // Written on failure too, so the caller never keeps an offset from an earlier probe.
    if (offset)
        *offset = yes ? at : 0;
    return yes;
}

int is_install_exe(const char *path)
{
    if (!ensure_cab_helper_loaded())
        return 0;
    int kind = g_cab.is_install_exe(path);
    // Only the kinds 1 to 3 are passed on; any other answer of the helper counts as no installer.
    return kind >= 1 && kind <= 3 ? kind : 0;
}

void cab_name_to_ansi(const char *stored, unsigned attributes, char *out)
{
    const unsigned name_is_utf = 0x80;   /* _A_NAME_IS_UTF */
    // The raw bytes are copied first, cut to MAX_PATH with a terminator, and stay as the result
    // when the name is not UTF-8 or does not convert to wide characters.
    lstrcpynA(out, stored, MAX_PATH);
    if (!(attributes & name_is_utf))
        return;
    WCHAR wide[MAX_PATH];
    if (MultiByteToWideChar(CP_UTF8, 0, stored, -1, wide, MAX_PATH) > 0)
        WideCharToMultiByte(CP_ACP, 0, wide, -1, out, MAX_PATH, nullptr, nullptr);
}

void cab_split_path(const char *path, std::string &folder, std::string &name)
{
    const char *slash = strrchr(path, '\\');
    const char *other = strrchr(path, '/');
    // The later of the two separators wins: "C:\a/b.cab" splits into "C:\a/" and "b.cab".
    if (other && (!slash || other > slash))
        slash = other;
    // A bare drive prefix counts as the folder: "D:x.cab" gives "D:" and "x.cab".
    if (!slash && path[0] && path[1] == ':')
        slash = path + 1;
    if (slash) {
        folder.assign(path, slash + 1);
        name = slash + 1;
        return;
    }
    char current[MAX_PATH];
    DWORD n = GetCurrentDirectoryA(sizeof current, current);
    folder = n > 0 && n < sizeof current ? current : ".";
    // The current folder ends in a backslash only at a drive's root: "C:\" stays as it is,
    // "C:\work" becomes "C:\work\". The folder part must end in a separator because the name is to
    // be appended directly.
    if (folder.back() != '\\')
        folder += '\\';
    name = path;
}
