/* Run-time binding of the shell and common-control functions the program needs: the required
 * ones must all be there, the optional ones may be missing. */
#include "shell.h"

#include "archiver/core/common/common.h"

namespace {

struct bound_library {
    const char *name;
    HMODULE module;
};
bound_library s_libraries[] = {{"SHELL32", nullptr}, {"COMCTL32", nullptr}, {"USER32", nullptr}};

struct entry_row {
    int library;   /* index in s_libraries */
    const char *name;
    bool required;
};
const entry_row kEntries[] = {
    {0, "SHGetFileInfo", true},      {0, "SHGetDesktopFolder", true},        {0, "SHGetMalloc", true},
    {0, "SHChangeNotify", true},     {0, "SHAddToRecentDocs", true},         {0, "SHFileOperation", true},
    {0, "SHGetSpecialFolderLocation", true}, {0, "SHGetPathFromIDList", true}, {0, "SHGetSettings", false},
    {1, "PropertySheetA", true},     {1, "ImageList_Draw", true},            {1, "ImageList_Add", true},
    {1, "ImageList_AddMasked", true}, {1, "ImageList_Destroy", true},        {1, "ImageList_Create", true},
    {1, "InitCommonControls", true}, {1, "InitCommonControlsEx", false},     {2, "MessageBoxIndirectA", false},
};

/* Names the shell exports in its A and W forms are looked up with the A suffix as well. */
FARPROC find_entry(HMODULE module, const char *name)
{
    if (FARPROC p = GetProcAddress(module, name))
        return p;
    char decorated[64];
    lstrcpynA(decorated, name, sizeof decorated - 1);
    lstrcatA(decorated, "A");
    return GetProcAddress(module, decorated);
}

}  // namespace

/**********************************************************************
 * win95_bind_system_functions
 *
 * Null when every required entry is there, else the name of the first missing one (an
 * internal error for the caller).
 */
const char *win95_bind_system_functions(void)
{
    for (bound_library &lib : s_libraries)
        if (!lib.module)
            lib.module = LoadLibraryA(lib.name);
    for (const entry_row &e : kEntries) {
        HMODULE module = s_libraries[e.library].module;
        if (e.required && (!module || !find_entry(module, e.name)))
            return e.name;
    }
    return nullptr;
}

void win95_unbind_system_functions(void)
{
    for (bound_library &lib : s_libraries) {
        if (lib.module)
            FreeLibrary(lib.module);
        lib.module = nullptr;
    }
}

bool get_iexplore_path(char *buffer, int size)
{
    if (size <= 30)
        return false;
    return find_app_path("IEXPLORE", buffer, size);
}
