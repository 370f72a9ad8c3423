/* Where the copy of an inner archive (the tar inside a gzip file) goes: a folder made for it
 * alone under the temporary folder, named by us, and in it the entry's last component after
 * the extraction-name check. The name comes from the archive (a gzip FNAME), so it never
 * chooses the folder, and closing deletes exactly the file and folder made here. */
#include "ops.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/extract_path.h"

/**********************************************************************
 * make_inner_archive_target
 *
 * CreateDirectory fails on an existing folder, so the folder is ours alone; a planted one is
 * passed over for the next number.
 */
bool make_inner_archive_target(const char *temp_root, const char *entry_name, char *folder, char *file)
{
    std::string name = entry_name;
    size_t cut = name.find_last_of("\\/");
    if (cut != std::string::npos)
        name.erase(0, cut + 1);
    std::string relative;
    if (!extract_path::sanitize_entry_name(name, relative) || relative.find('\\') != std::string::npos)
        return false;
    std::string root = temp_root;
    if (root.empty())
        return false;
    if (root.back() != '\\')
        root += '\\';
    DWORD seed = GetCurrentProcessId() ^ GetTickCount();
    for (int attempt = 0; attempt < 100; attempt++) {
        char made[MAX_PATH];
        int n = snprintf(made, sizeof made, "%scyin%04lX", root.c_str(), (unsigned long)((seed + attempt) & 0xFFFF));
        if (n <= 0 || n >= MAX_PATH)
            return false;
        if (!CreateDirectoryA(made, nullptr)) {
            if (GetLastError() == ERROR_ALREADY_EXISTS)
                continue;
            return false;
        }
        std::string full;
        if (!extract_path::join_under(made, relative, full) || full.size() >= MAX_PATH) {
            RemoveDirectoryA(made);
            return false;
        }
        strcpy(folder, made);
        strcpy(file, full.c_str());
        return true;
    }
    return false;
}

void remove_inner_archive_copy(const char *file, const char *folder)
{
    if (file && *file) {
        SetFileAttributesA(file, FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(file);
    }
    if (folder && *folder)
        RemoveDirectoryA(folder);   /* only when empty: anything else in it stays */
}
