/* The selected entries' names for the operations: as the archive names them, or as files below
 * a folder. A name from the archive becomes a file path only through the safe-name rules. */
#include "list_view.h"

#include <string>

#include "common/common.h"
#include "common/extract_path.h"
#include "paths/paths.h"

/**********************************************************************
 * ArchiveListView::collect_selected_names
 *
 * Each selected entry in list order: without a folder its path with '/' separators (the
 * archive's form); with a folder the file below it ('\'), an entry whose name could reach
 * outside the folder or name a device is left out with an output-log line. True when at least
 * one name was collected and every one could be added (the list is freed on failure).
 */
bool ArchiveListView::collect_selected_names(NameNode **list, const char *folder) const
{
    *list = nullptr;
    NameNode *tail = nullptr;
    bool any = false;
    for (int item = next_selected(-1); item >= 0; item = next_selected(item)) {
        const ListEntry *e = entry_of_item(item);
        if (!e)
            continue;
        std::string name;
        if (folder && *folder) {
            std::string relative, reason;
            if (!extract_path::sanitize_entry_name(e->path, relative, &reason) ||
                !extract_path::join_under(folder, relative, name)) {
                output_log_printf("%.200s: %s", e->path, reason.empty() ? "outside the folder" : reason.c_str());
                continue;
            }
        } else {
            name = e->path;
            for (char &c : name)
                if (c == '\\')
                    c = '/';
        }
        if (!name_list_append(list, &tail, name.c_str())) {
            name_list_free(list);
            return false;
        }
        any = true;
    }
    return any;
}
