/* Archive kinds by name: the type a name stands for and the types the program cannot create or
 * add to. */
#include "paths.h"

#include <cstring>
#include <initializer_list>

#include "coffer.h"

/* The extensions of mail-encoded files (without the dot). */
bool is_encoded_extension(const char *extension)
{
    if (_strnicmp(extension, "uu", 2) == 0)
        return true;
    for (const char *e : {"xxe", "b64", "bhx", "hqx", "mim"})
        if (_stricmp(extension, e) == 0)
            return true;
    return false;
}

/**********************************************************************
 * archive_type_of_name
 *
 * The open archive's own type for its own name; else by extension: zip 1, lzh 2, arj 3,
 * tar 5, cab 9, encoded files 8; anything else counts as zip (1).
 */
int archive_type_of_name(const char *name)
{
    if (g_coffer.open_archive_type && g_coffer.hooks.open_archive_path) {
        const char *open = g_coffer.hooks.open_archive_path();
        if (open && lstrcmpiA(open, name) == 0)
            return g_coffer.open_archive_type;
    }
    const char *ext = extension_of_name(name);
    struct kind {
        const char *extension;
        int type;
    } kinds[] = {{"zip", 1}, {"arj", 3}, {"lzh", 2}, {"tar", 5}, {"cab", 9}};
    for (const kind &k : kinds)
        if (_stricmp(ext, k.extension) == 0)
            return k.type;
    return is_encoded_extension(ext) ? 8 : 1;
}

bool is_read_only_archive_type(const char *extension)
{
    if (!_stricmp(extension, "arc") || !_stricmp(extension, "tar") || !_stricmp(extension, "cab") ||
        is_encoded_extension(extension))
        return true;
    size_t len = strlen(extension);
    return len > 0 && (extension[len - 1] == 'z' || extension[len - 1] == 'Z' || extension[len - 1] == '_');
}
