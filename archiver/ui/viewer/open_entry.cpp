/* Opening a list entry (double-click, Return, the list menu's "Abrir"): the archive's setup
 * program starts Install; any other entry is extracted for viewing, opened with the program its
 * type is associated with (the given verb) and tracked, so that a changed copy is offered back. */
#include "viewer.h"

#include <string>

#include "archiver/core/hooks/ops_hooks.h"
#include "archiver/core/list/list_view.h"
#include "archiver/core/run/run.h"

void open_list_entry(HWND owner, int entry_index, const char *verb)
{
    const ListEntry *e = g_list.entry_at(entry_index);
    if (!e)
        return;
    const char *setup = g_ops.archive_has_setup() ? g_ops.archive_setup_program() : "";
    if (setup && *setup && lstrcmpiA(setup, e->path) == 0) {
        g_ops.install(owner);
        return;
    }
    const std::string stored = e->path;   /* the extraction's checks may list the archive again */
    std::string path, name;
    if (!view_extract_entry(owner, entry_index, &path, &name))
        return;
    open_or_run_file(true, owner, nullptr, path.c_str(), SW_SHOWNORMAL, true, verb);
    view_track_file(path.c_str(), true, stored.c_str());
}
