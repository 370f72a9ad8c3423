/* The one open archive: opening (first cut: zip archives through the engine's list mode),
 * closing, and the facts the window asks of it. */
#include "ops.h"

#include <cstdio>
#include <cstring>

#include "archiver/core/bars/recent_menu.h"
#include "archiver/core/bars/status_bar.h"
#include "archiver/core/coffer.h"
#include "archiver/core/common/common.h"
#include "archiver/core/hooks/ops_hooks.h"
#include "archiver/core/list/list_view.h"
#include "archiver/core/paths/paths.h"

current_archive g_current_archive;

/* The first name of a file text: quotes removed. */
static void first_name(const char *text, char *out)
{
    while (*text == ' ')
        text++;
    const char *end;
    if (*text == '"') {
        text++;
        end = strchr(text, '"');
    } else {
        end = text + strlen(text);
    }
    size_t n = end ? size_t(end - text) : strlen(text);
    if (n >= MAX_PATH)
        n = 0;
    memcpy(out, text, n);
    out[n] = 0;
}

static void set_title(void)
{
    if (!g_coffer.main_window)
        return;
    char title[MAX_PATH + 16];
    if (g_current_archive.type) {
        const char *name = strrchr(g_current_archive.path, '\\');
        snprintf(title, sizeof title, "Coffer - %s", name ? name + 1 : g_current_archive.path);
    } else {
        strcpy(title, "Coffer");
    }
    SetWindowTextA(g_coffer.main_window, title);
}

void close_archive(void)
{
    g_list.clear();
    g_current_archive = current_archive();
    g_coffer.open_archive_type = 0;
    set_title();
    refresh_status_summary(false);
}

/**********************************************************************
 * open_archive_file
 *
 * Closes the open archive, then lists the named one. Only zip archives open in this cut; a
 * failed listing leaves no archive open.
 */
bool open_archive_file(const char *text, bool)
{
    char path[MAX_PATH];
    first_name(text, path);
    if (!path[0])
        return false;
    close_archive();
    char full[MAX_PATH];
    if (!GetFullPathNameA(path, sizeof full, full, nullptr) || GetFileAttributesA(full) == INVALID_FILE_ATTRIBUTES) {
        message_box_printf(0, g_coffer.main_window, MB_ICONEXCLAMATION, load_res_string(21002), path);
        return false;
    }
    if (archive_type_of_name(full) != 1) {
        output_log_printf("%s: not a zip archive", full);
        return false;
    }
    strcpy(g_current_archive.path, full);
    g_current_archive.type = 1;
    g_current_archive.listing = true;
    busy_begin();
    bool ok = zip_list_archive(full);
    busy_end();
    g_current_archive.listing = false;
    if (!ok) {
        message_box_printf(0, g_coffer.main_window, MB_ICONEXCLAMATION, load_res_string(21002), full);
        close_archive();
        return false;
    }
    g_current_archive.entries = g_list.entry_count();
    g_coffer.open_archive_type = 1;
    g_list.show_entries();
    recent_archives_add(full);
    set_title();
    refresh_status_summary(true);
    return true;
}

void ops_install(void)
{
    g_ops.archive_open = [] { return g_current_archive.type != 0; };
    g_ops.archive_path = []() -> const char * { return g_current_archive.path; };
    g_ops.archive_type = [] { return g_current_archive.type; };
    g_ops.archive_entry_count = [] { return g_current_archive.entries; };
    g_ops.open_file = open_archive_file;
    g_ops.close_archive = close_archive;
}
