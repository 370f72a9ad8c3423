/* The viewer's entries of the operation hooks: "Ver Ultima Salida" shows the last output. */
#include "viewer.h"

#include "archiver/core/hooks/ops_hooks.h"
#include "viewer_window.h"

void viewer_install(void)
{
    /* the archive operations set their entries first (ops_install) */
    if (!g_viewer_ops.extract_entry)
        viewer_reset_ops();
    g_ops.view_last_output = [](HWND owner) { show_output_viewer(owner, 336); };
    g_ops.view = [](HWND owner) { view_selected_entries(owner, true); };
    g_ops.open_entry = open_list_entry;
    g_ops.check_viewed_files = [] { view_check_changed_files(false, nullptr); };
}
