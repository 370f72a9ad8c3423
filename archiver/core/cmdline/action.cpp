/* The windowless add of the action syntax: the file spec, or the names of a list file ("@name"),
 * handed to the add operation; the program then ends with exit code 1. */
#include "cmdline.h"

#include <shlobj.h>

#include <cstring>
#include <string>

#include "coffer.h"
#include "common/common.h"
#include "hooks/ops_hooks.h"
#include "paths/paths.h"

namespace {

bool has_extension(const std::string &path, const char *ext)
{
    const char *dot = strrchr(file_name_part(path.c_str()), '.');
    return dot && lstrcmpiA(dot, ext) == 0;
}

bool add(const command_line_state &st, const std::string &spec)
{
    return g_ops.command_line_add(st.archive.c_str(), spec.c_str(), st.add_mode, st.level, st.recurse,
                                  st.store_folders, st.password.c_str());
}

/* "@name" or "@"name"" to the list file's path. */
std::string list_file_path(const std::string &spec)
{
    std::string path = spec.substr(1);
    if (path.size() >= 2 && path.front() == '"' && path.back() == '"')
        path = path.substr(1, path.size() - 2);
    return path;
}

}  // namespace

/**********************************************************************
 * run_command_line_action
 *
 * A list file goes to a zip archive name by name (each quoted), to LZH and ARJ archives whole
 * (their external programs read it); other types cannot take it (1417). "-* " deletes the list
 * file afterwards. The program ends with exit code 1 after an add, 2 when nothing was added.
 */
void run_command_line_action(const command_line_state &st)
{
    const std::string &spec = st.file_spec;
    bool added = false;
    if (!spec.empty() && spec[0] == '@') {
        const std::string list = list_file_path(spec);
        if (has_extension(st.archive, ".zip")) {
            NameNode *names = nullptr;
            if (read_list_file(list.c_str(), &names)) {
                std::string joined;
                for (NameNode *n = names; n; n = n->next) {
                    if (!joined.empty())
                        joined += ' ';
                    joined += '"';
                    joined += n->text;
                    joined += '"';
                }
                if (!joined.empty())
                    added = add(st, joined);
            }
            name_list_free(&names);
        } else if (has_extension(st.archive, ".lzh") || has_extension(st.archive, ".arj")) {
            added = add(st, spec);
        } else {
            message_box(0, nullptr, load_res_string(1417), MB_ICONEXCLAMATION);
        }
        if (st.delete_list_file)
            DeleteFileA(list.c_str());
    } else {
        added = add(st, spec);
    }
    SHChangeNotify(SHCNE_UPDATEITEM, SHCNF_PATHA, st.archive.c_str(), nullptr);
    g_coffer.exit_code = added ? 1 : 2;
    close_main_window();
}
