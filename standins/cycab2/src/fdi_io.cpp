/* FDI's file callbacks over Win32 files, honouring the cabinet offset (see fdi_io.h). */
#include "fdi_io.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <set>

cab_io_settings g_cab_io;

namespace {
/* A file FDI opened through us; its handle value is the address of this record. */
struct cab_file {
    HANDLE h;
    long long base;   /* where the cabinet starts in the file */
};
std::mutex g_files_lock;
std::set<INT_PTR> g_files;
int64_t g_written;
/* Set when the progress callback asked to stop. FDI does not check what a write returns, so
 * the stop takes effect through the cabinet reads, which then fail. */
bool g_stopped;

cab_file *own_file(INT_PTR hf)
{
    std::lock_guard<std::mutex> hold(g_files_lock);
    return g_files.count(hf) ? reinterpret_cast<cab_file *>(hf) : nullptr;
}

std::string full_path(const char *path)
{
    char buf[MAX_PATH * 2];
    DWORD n = GetFullPathNameA(path, sizeof buf, buf, nullptr);
    return n > 0 && n < sizeof buf ? std::string(buf) : std::string(path);
}
}  // namespace

void cab_io_reset_progress(void)
{
    g_written = 0;
    g_stopped = false;
}

void cab_io_log(const char *format, ...)
{
    if (!g_cab_io.verbose || !g_cab_io.log)
        return;
    char line[600];
    va_list ap;
    va_start(ap, format);
    vsnprintf(line, sizeof line, format, ap);
    va_end(ap);
    g_cab_io.log(line);
}

void *__cdecl cab_io_alloc(ULONG cb) { return malloc(cb); }
void __cdecl cab_io_free(void *pv) { free(pv); }

INT_PTR __cdecl cab_io_open(char *path, int oflag, int)
{
    /* FDI only reads cabinets; output files are opened by the program. */
    if ((oflag & (_O_WRONLY | _O_RDWR | _O_CREAT)) != 0)
        return -1;
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        cab_io_log("No se puede abrir %s", path);
        return -1;
    }
    long long base = 0;
    if (!g_cab_io.fname.empty() && lstrcmpiA(full_path(path).c_str(), full_path(g_cab_io.fname.c_str()).c_str()) == 0)
        base = g_cab_io.offset;
    LARGE_INTEGER at; at.QuadPart = base;
    if (!SetFilePointerEx(h, at, nullptr, FILE_BEGIN)) {
        CloseHandle(h);
        return -1;
    }
    cab_file *f = new cab_file{h, base};
    std::lock_guard<std::mutex> hold(g_files_lock);
    g_files.insert(reinterpret_cast<INT_PTR>(f));
    cab_io_log("Abierto %s (desplazamiento %lld)", path, base);
    return reinterpret_cast<INT_PTR>(f);
}

UINT __cdecl cab_io_read(INT_PTR hf, void *pv, UINT cb)
{
    cab_file *f = own_file(hf);
    if (!f)
        return (UINT)-1;
    if (g_stopped || (g_cab_io.poll && g_cab_io.poll()))
        return (UINT)-1;
    DWORD got = 0;
    return ReadFile(f->h, pv, cb, &got, nullptr) ? got : (UINT)-1;
}

UINT __cdecl cab_io_write(INT_PTR hf, void *pv, UINT cb)
{
    if (own_file(hf) || g_stopped)
        return (UINT)-1;   /* cabinets are opened read-only */
    DWORD put = 0;
    if (!WriteFile(reinterpret_cast<HANDLE>(hf), pv, cb, &put, nullptr) || put != cb)
        return (UINT)-1;
    g_written += put;
    if (g_cab_io.progress && !g_cab_io.progress(g_written)) {
        g_stopped = true;   /* the user asked to stop */
        return (UINT)-1;
    }
    return put;
}

int __cdecl cab_io_close(INT_PTR hf)
{
    cab_file *f = own_file(hf);
    if (!f)   /* an output file FDI gives up on after an error */
        return CloseHandle(reinterpret_cast<HANDLE>(hf)) ? 0 : -1;
    {
        std::lock_guard<std::mutex> hold(g_files_lock);
        g_files.erase(hf);
    }
    BOOL ok = CloseHandle(f->h);
    delete f;
    return ok ? 0 : -1;
}

long __cdecl cab_io_seek(INT_PTR hf, long dist, int seektype)
{
    cab_file *f = own_file(hf);
    if (!f)
        return -1;
    LARGE_INTEGER move, now;
    DWORD method = FILE_BEGIN;
    move.QuadPart = dist;
    if (seektype == SEEK_SET)
        move.QuadPart += f->base;
    else if (seektype == SEEK_CUR)
        method = FILE_CURRENT;
    else if (seektype == SEEK_END)
        method = FILE_END;
    else
        return -1;
    if (!SetFilePointerEx(f->h, move, &now, method) || now.QuadPart < f->base)
        return -1;
    return (long)(now.QuadPart - f->base);
}
