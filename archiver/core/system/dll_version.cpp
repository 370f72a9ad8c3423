/* DllVersion: the file version of a system library (comctl32.dll for the whole run), which
 * the list view, toolbar and status bar consult to choose their features. */
#include "system.h"

#include <cstdlib>
#include <cstring>

DllVersion g_comctl32_version;

DllVersion::~DllVersion()
{
    free(m_name);
}

bool DllVersion::set_dll(const char *name, int)
{
    free(m_name);
    m_name = _strdup(name);
    m_ms = m_ls = 0;
    HMODULE module = GetModuleHandleA(name);
    bool loaded_here = false;
    if (!module) {
        module = LoadLibraryA(name);
        loaded_here = module != nullptr;
    }
    char path[MAX_PATH];
    DWORD n = module ? GetModuleFileNameA(module, path, sizeof path) : 0;
    if (loaded_here)
        FreeLibrary(module);
    WORD v[4];
    if (n == 0 || n >= sizeof path || !read_file_version(path, v))
        return false;
    m_ms = (uint32_t(v[0]) << 16) | v[1];
    m_ls = (uint32_t(v[2]) << 16) | v[3];
    return true;
}
