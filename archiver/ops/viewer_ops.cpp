/* What the viewer's tracked files and the View command need of the open archive: one entry
 * extracted without its folders, the stored entry's facts and the shell's notice. Updating the
 * archive from a changed copy stays off (the viewer's defaults) until freshening is wired. */
#include "ops.h"

#include <shlobj.h>

#include <cstring>
#include <string>

#include "archiver/core/list/list_view.h"
#include "archiver/ui/viewer/viewer.h"

namespace {

bool extract_entry_flat(HWND, int entry_index, const char *folder)
{
    const ListEntry *e = g_list.entry_at(entry_index);
    if (!e || !folder)
        return false;
    std::string stored = e->path;
    bool failed = true;
    /* the viewer has already asked about, and removed, a file of the same name */
    return extract_entries(false, stored.c_str(), folder, false, true, &failed) == 1 && !failed;
}

bool stored_entry_facts(const char *stored_name, uint64_t *size, uint32_t *crc)
{
    for (int i = 0; i < g_list.entry_count(); i++) {
        const ListEntry *e = g_list.entry_at(i);
        if (e && !_stricmp(e->path, stored_name) && e->original_size != kUnknownSize) {
            *size = uint64_t(e->original_size);
            *crc = e->crc;
            return true;
        }
    }
    return false;
}

void notify_archive_changed(void)
{
    if (g_current_archive.type)
        SHChangeNotify(SHCNE_UPDATEITEM, SHCNF_PATHA, g_current_archive.path, nullptr);
}

}  // namespace

void ops_install_viewer_ops(void)
{
    g_viewer_ops.extract_entry = extract_entry_flat;
    g_viewer_ops.entry_facts = stored_entry_facts;
    g_viewer_ops.archive_changed = notify_archive_changed;
}
