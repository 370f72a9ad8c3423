/* What the viewer's tracked files and the View command need of the open archive: one entry
 * extracted without its folders, whether the archive can be updated, freshening a zip from a
 * staged folder, the stored entry's facts and the shell's notice. */
#include "ops.h"

#include <shlobj.h>

#include <cstring>
#include <string>

#include "archiver/core/list/list_view.h"
#include "archiver/core/settings/options.h"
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

/* Only zips are freshened (through the compression engine), and not a spanned one. */
bool archive_can_update(void)
{
    return g_current_archive.type == 1 && archive_type_table[1] && archive_type_table[1]->can_add_delete &&
           !g_current_archive.listing && !archive_is_multivolume();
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

/* The zip freshened from every file below the folder, each under its path relative to it; the
 * list then shows the archive as it is now. */
bool freshen_zip_from_folder(const char *folder, const char *)
{
    if (g_current_archive.type != 1 || archive_is_multivolume())
        return false;
    std::string pattern = std::string(folder) + "\\*";
    int32_t recurse = g_options.add_recurse, save_path = g_options.add_save_path;
    g_options.add_recurse = 1;
    g_options.add_save_path = 0;
    int result = -1;
    engine_zip(1, pattern.c_str(), nullptr, &result, 0);
    g_options.add_recurse = recurse;
    g_options.add_save_path = save_path;
    g_list.clear();
    int listed = -1;
    bool relisted = zip_list_archive(g_current_archive.path, &listed);
    g_current_archive.entries = g_list.entry_count();
    g_list.show_entries();
    return result == 0 && relisted;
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
    g_viewer_ops.can_update = archive_can_update;
    g_viewer_ops.entry_facts = stored_entry_facts;
    g_viewer_ops.freshen_from_folder = freshen_zip_from_folder;
    g_viewer_ops.archive_changed = notify_archive_changed;
}
