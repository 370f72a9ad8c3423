/* ArchiveType by extension, in the program's order; encoded-file extensions are the core's. */
#include "readers.h"

#include <windows.h>

#include "archiver/core/paths/paths.h"

int archive_type_from_extension(const char *extension)
{
    static const struct {
        const char *extension;
        int type;
    } order[] = {{"arc", 4}, {"lzh", 2}, {"arj", 3}, {"zip", 1}, {"tar", 5}, {"cab", 9}};
    for (const auto &o : order)
        if (lstrcmpiA(extension, o.extension) == 0)
            return o.type;
    return is_encoded_extension(extension) ? 8 : 0;
}
