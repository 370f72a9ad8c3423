/* CYCAB2.DLL, the archive manager's cabinet helper: the probes (probes.cpp), and the platform's
 * FDI from cabinet.dll, loaded on first use, with file callbacks that honour the cabinet's
 * offset inside its file (fdi_io.cpp). The FDI entries are passed through unchanged, so a
 * caller with callbacks of its own gets the real decompressor. */
#include <windows.h>
#include <fdi.h>
#include <fcntl.h>

#include "cycab2_api.h"
#include "fdi_io.h"
#include "probes.h"

namespace {
struct fdi_entries {
    HMODULE module = nullptr;
    FDICreate_fn create = nullptr;
    FDIIsCabinet_fn is_cabinet = nullptr;
    FDICopy_fn copy = nullptr;
    FDIDestroy_fn destroy = nullptr;
};
fdi_entries g_fdi;
ERF g_erf;   /* FDI keeps a pointer to it for the context's life */
}  // namespace

extern "C" {

int __cdecl cab_load_fdi(void)
{
    if (g_fdi.module)
        return 1;
    HMODULE m = LoadLibraryA("cabinet.dll");
    if (!m)
        return 0;
    fdi_entries e;
    e.module = m;
    e.create = reinterpret_cast<FDICreate_fn>(reinterpret_cast<void *>(GetProcAddress(m, "FDICreate")));
    e.is_cabinet = reinterpret_cast<FDIIsCabinet_fn>(reinterpret_cast<void *>(GetProcAddress(m, "FDIIsCabinet")));
    e.copy = reinterpret_cast<FDICopy_fn>(reinterpret_cast<void *>(GetProcAddress(m, "FDICopy")));
    e.destroy = reinterpret_cast<FDIDestroy_fn>(reinterpret_cast<void *>(GetProcAddress(m, "FDIDestroy")));
    if (!e.create || !e.is_cabinet || !e.copy || !e.destroy) {
        FreeLibrary(m);
        return 0;
    }
    g_fdi = e;
    return 1;
}

int __cdecl cab_is_fdi_loaded(void) { return g_fdi.module != nullptr; }

void __cdecl cab_free_fdi(void)
{
    if (g_fdi.module)
        FreeLibrary(g_fdi.module);
    g_fdi = fdi_entries();
}

int __cdecl cab_is_install_exe(const char *path) { return path ? cab_install_kind_of_file(path) : 0; }

int __cdecl cab_is_cabinet(const char *path, long *offset)
{
    long long at = path ? cab_find_header(path) : -1;
    if (offset)
        *offset = at < 0 ? 0 : (long)at;
    return at >= 0;
}

/* isCabinet, confirmed by FDI reading the header at that offset. */
int __cdecl cab_is_cabinet2(const char *path, long *offset)
{
    long at = 0;
    if (!cab_is_cabinet(path, &at) || !cab_load_fdi())
        return 0;
    HFDI context = g_fdi.create(cab_io_alloc, cab_io_free, cab_io_open, cab_io_read, cab_io_write, cab_io_close,
                                cab_io_seek, cpuUNKNOWN, &g_erf);
    if (!context)
        return 0;
    cab_io_settings saved = g_cab_io;
    g_cab_io.fname = path;
    g_cab_io.offset = at;
    INT_PTR hf = cab_io_open(const_cast<char *>(path), _O_BINARY | _O_RDONLY, 0);
    FDICABINETINFO info;
    BOOL ok = hf != -1 && g_fdi.is_cabinet(context, hf, &info);
    if (hf != -1)
        cab_io_close(hf);
    g_fdi.destroy(context);
    g_cab_io = saved;
    if (ok && offset)
        *offset = at;
    return ok ? 1 : 0;
}

/* A cabinet that starts the file. */
int __cdecl cab_quick_is_cab(const char *path) { return cab_find_header(path) == 0; }

void __cdecl cab_set_fdi_offset(long offset) { g_cab_io.offset = offset < 0 ? 0 : offset; }
void __cdecl cab_set_fdi_fname(const char *path) { g_cab_io.fname = path ? path : ""; }
void __cdecl cab_set_verbose_msgs(int on) { g_cab_io.verbose = on != 0; }

void __cdecl cab_set_callback_procs(cab_progress_fn progress, cab_poll_fn poll, cab_log_fn log)
{
    g_cab_io.progress = progress;
    g_cab_io.poll = poll;
    g_cab_io.log = log;
}

/* A context over the helper's own file callbacks; 0 when FDI is missing or refuses. */
HFDI __cdecl cab_make_hfdi(void)
{
    if (!cab_load_fdi())
        return nullptr;
    HFDI context = g_fdi.create(cab_io_alloc, cab_io_free, cab_io_open, cab_io_read, cab_io_write, cab_io_close,
                                cab_io_seek, cpuUNKNOWN, &g_erf);
    if (!context)
        cab_io_log("FDICreate: error %d", g_erf.erfOper);
    return context;
}

HFDI __cdecl cab_fdi_create(PFNALLOC a, PFNFREE f, PFNOPEN o, PFNREAD r, PFNWRITE w, PFNCLOSE c, PFNSEEK s, int cpu,
                            PERF erf)
{
    return cab_load_fdi() ? g_fdi.create(a, f, o, r, w, c, s, cpu, erf) : nullptr;
}

BOOL __cdecl cab_fdi_is_cabinet(HFDI context, INT_PTR hf, PFDICABINETINFO info)
{
    return g_fdi.is_cabinet ? g_fdi.is_cabinet(context, hf, info) : FALSE;
}

BOOL __cdecl cab_fdi_copy(HFDI context, char *cabinet, char *cabinet_path, int flags, PFNFDINOTIFY notify,
                          PFNFDIDECRYPT decrypt, void *user)
{
    if (!g_fdi.copy)
        return FALSE;
    cab_io_reset_progress();
    BOOL ok = g_fdi.copy(context, cabinet, cabinet_path, flags, notify, decrypt, user);
    if (!ok)
        cab_io_log("FDICopy %s%s: error %d", cabinet_path ? cabinet_path : "", cabinet ? cabinet : "", g_erf.erfOper);
    return ok;
}

BOOL __cdecl cab_fdi_destroy(HFDI context) { return g_fdi.destroy ? g_fdi.destroy(context) : FALSE; }

}  // extern "C"
