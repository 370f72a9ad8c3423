/* The windowless add of the command line ("-a", "-f", "-m", "-u" and "@list"): the archive
 * start-up opened (a new name stays empty until the add makes it) takes the names with the
 * command line's mode, level and options; the options the user keeps are left as they were. */
#include "ops.h"

#include <string>
#include <vector>

#include "archiver/core/coffer.h"
#include "archiver/core/common/common.h"
#include "archiver/core/hooks/ops_hooks.h"
#include "archiver/core/paths/paths.h"
#include "archiver/core/settings/options.h"

namespace {

/* The open archive is the one named (start-up opened it); else it is opened now. */
bool archive_is_open(const char *archive)
{
    if (g_current_archive.type) {
        char full[MAX_PATH];
        if (GetFullPathNameA(archive, sizeof full, full, nullptr) && lstrcmpiA(full, g_current_archive.path) == 0)
            return true;
    }
    return open_archive_file(archive, true);
}

}  // namespace

/**********************************************************************
 * command_line_add
 *
 * False when nothing was added: the archive could not be opened, its type takes no additions
 * (326), it spans disks, the names are unusable (reported), or the add itself failed.
 */
bool command_line_add(const char *archive, const char *file_spec, int mode, int level, bool recurse,
                      bool store_folders, const char *password)
{
    if (!archive_is_open(archive))
        return false;
    const int type = g_current_archive.type;
    if (!archive_type_table[type] || !archive_type_table[type]->can_add_delete) {
        message_box(0, g_coffer.main_window, load_res_string(326), MB_ICONEXCLAMATION);
        return false;
    }
    if (archive_is_multivolume()) {
        refuse_multivolume_update(g_coffer.main_window);
        return false;
    }
    const char *spec = file_spec && *file_spec ? file_spec : "*.*";
    std::vector<std::string> names;
    if (spec[0] == '@') {
        names.push_back(spec);   /* the external archivers read the list file themselves */
    } else {
        if (!validate_file_spec(spec))
            return false;
        NameNode *list = nullptr;
        const char *base = g_coffer.start_folder[0] ? g_coffer.start_folder : nullptr;
        if (split_names(&list, spec, base, type != 1) <= 0) {
            name_list_free(&list);
            message_box_printf(0, g_coffer.main_window, MB_ICONEXCLAMATION, load_res_string(305), spec);
            return false;
        }
        for (NameNode *n = list; n; n = n->next)
            names.push_back(n->text);
        name_list_free(&list);
    }

    const options_block kept = g_options;
    g_options.add_action = uint16_t(mode);
    g_options.zip_compression = uint16_t(level >= 0 && level <= 4 ? level : 1);
    g_options.add_recurse = recurse ? 1 : 0;
    g_options.add_save_path = store_folders ? 1 : 0;
    if (password && *password)
        lstrcpynA(g_current_archive.password, password, sizeof g_current_archive.password);
    const bool added = add_names_to_archive(g_coffer.main_window, names);
    g_options = kept;
    return added;
}

void ops_install_command_line_add(void)
{
    g_ops.command_line_add = command_line_add;
}
