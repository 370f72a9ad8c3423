/* "Coffer.lnk" to the program in the Start-menu folder or on the desktop, made through the
 * shell-link object. */
#include "shell.h"

#include <objbase.h>
#include <shlobj.h>

#include <cstdio>
#include <cstring>

// Builds the full path of a .lnk file, then tests, writes or deletes the file there. shortcut_path
// finds the folder for the other functions, and a non-empty g_shortcut_folder_override takes the
// place of the shell's folder. Both creating functions end in save_link, which alone deals with
// COM. The archive one takes the program link's path and swaps its last part.
char g_shortcut_folder_override[MAX_PATH];

bool shortcut_path(int csidl, char *out, int size)
{
    char folder[MAX_PATH];
    if (g_shortcut_folder_override[0]) {
        lstrcpynA(folder, g_shortcut_folder_override, sizeof folder);
    } else {
        LPITEMIDLIST items = nullptr;
        if (FAILED(SHGetSpecialFolderLocation(nullptr, csidl, &items)))
            return false;
        bool ok = SHGetPathFromIDListA(items, folder);
        // The shell allocates the item list and the caller frees it, so this comes before the test
        // of ok and covers both outcomes.
        CoTaskMemFree(items);
        if (!ok)
            return false;
    }
    // "C:\" gives "C:\Coffer.lnk" and "C:\Desk" gives "C:\Desk\Coffer.lnk". The folder[0] test
    // keeps an empty folder from being indexed at -1.
    int n = snprintf(out, size_t(size), "%s%sCoffer.lnk", folder,
                     folder[0] && folder[lstrlenA(folder) - 1] == '\\' ? "" : "\\");
    // snprintf returns the length it needed, so n == size already means a cut path: with 260
    // bytes, 259 characters is the longest accepted.
    return n > 0 && n < size;
}

bool shortcut_exists(int csidl)
{
    char path[MAX_PATH];
    return shortcut_path(csidl, path, sizeof path) && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

/* A link file at `path` to `target`, described as "Coffer" (an existing one is replaced). */
static bool save_link(const char *path, const char *target)
{
    HRESULT init = CoInitialize(nullptr);
    bool ok = false;
    IShellLinkA *link = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                   reinterpret_cast<void **>(&link)))) {
        link->SetPath(target);
        link->SetDescription("Coffer");
        IPersistFile *file = nullptr;
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void **>(&file)))) {
            WCHAR wide[MAX_PATH];
            MultiByteToWideChar(CP_ACP, 0, path, -1, wide, MAX_PATH);
            ok = SUCCEEDED(file->Save(wide, TRUE));
            file->Release();
        }
        link->Release();
    }
    // S_FALSE (COM already initialised on this thread) also counts as success and needs its own
    // CoUninitialize; a failed CoInitialize must not be balanced.
    if (SUCCEEDED(init))
        CoUninitialize();
    return ok;
}

bool shortcut_create(int csidl)
{
    char path[MAX_PATH], program[MAX_PATH];
    if (!shortcut_path(csidl, path, sizeof path))
        return false;
    GetModuleFileNameA(nullptr, program, sizeof program);
    return save_link(path, program);
}

/**********************************************************************
 * win95_create_archive_shortcut
 *
 * "<archive's file name>.lnk" on the desktop, to the archive (which opens with the program
 * associated with it); an existing one is replaced.
 */
bool win95_create_archive_shortcut(const char *archive, char *made /* OUT: MAX_PATH */)
{
    made[0] = '\0';
    if (!archive || !archive[0])
        return false;
    char desktop_link[MAX_PATH];
    if (!shortcut_path(CSIDL_DESKTOPDIRECTORY, desktop_link, sizeof desktop_link))
        return false;
    char *name = strrchr(desktop_link, '\\');
    const char *archive_name = strrchr(archive, '\\') ? strrchr(archive, '\\') + 1 : archive;
    // The 5 is ".lnk" plus the terminating null: after a 20-character folder part, a name of 235
    // characters just fits and 236 is refused.
    if (!name || int(name + 1 - desktop_link) + lstrlenA(archive_name) + 5 > MAX_PATH)
        return false;
    snprintf(name + 1, size_t(MAX_PATH - (name + 1 - desktop_link)), "%s.lnk", archive_name);
    DeleteFileA(desktop_link);
    if (!save_link(desktop_link, archive))
        return false;
    lstrcpynA(made, desktop_link, MAX_PATH);
    return true;
}

bool shortcut_remove(int csidl)
{
    char path[MAX_PATH];
    return shortcut_path(csidl, path, sizeof path) && DeleteFileA(path);
}
