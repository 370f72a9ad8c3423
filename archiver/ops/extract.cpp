/* Actions/Extract and Actions/Test: which entries (all, the selection, a pattern), where to
 * (the extract dialog, or the command line's pending request), the type's handler (the engine
 * for zip, tar, gzip and Microsoft compress; the cabinet helper, the mail codec and the
 * external DOS archivers through their interfaces), and the questions after a failure. */
#include "ops.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "archiver/core/coffer.h"
#include "archiver/core/dialogs/dialogs.h"
#include "archiver/core/common/common.h"
#include "archiver/core/common/services.h"
#include "archiver/core/hooks/ops_hooks.h"
#include "archiver/core/list/list_view.h"
#include "archiver/core/paths/paths.h"
#include "archiver/core/settings/options.h"
#include "archiver/core/settings/retlist.h"
#include "archiver/core/settings/settings.h"
#include "archiver/ui/viewer/viewer.h"
#include "common/extract_path.h"
#include "dos_archivers.h"
#include "resource_ids.h"

extract_settings g_extract = {"", 5003, "", false, true, false};
pending_extract g_pending_extract;
extract_handlers g_extract_handlers;

/**********************************************************************
 * wildcard_match
 *
 * '*' any run, '?' one character, case ignored.
 */
bool wildcard_match(const char *pattern, const char *name)
{
    const char *star = nullptr, *resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            star = ++pattern;
            resume = name;
        } else if (*pattern == '?' ||
                   CharUpperA(reinterpret_cast<LPSTR>(static_cast<uintptr_t>(static_cast<unsigned char>(*pattern)))) ==
                       CharUpperA(reinterpret_cast<LPSTR>(static_cast<uintptr_t>(static_cast<unsigned char>(*name))))) {
            pattern++;
            name++;
        } else if (star) {
            pattern = star;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*')
        pattern++;
    return !*pattern;
}

/* The pattern's names (blank or comma separated, quotes kept together). */
static std::vector<std::string> pattern_names(const char *text)
{
    std::vector<std::string> out;
    const char *p = text;
    while (*p) {
        while (*p == ' ' || *p == ',')
            p++;
        if (!*p)
            break;
        std::string name;
        if (*p == '"') {
            const char *close = strchr(p + 1, '"');
            const char *end = close ? close : p + strlen(p);
            name.assign(p + 1, end);
            p = close ? close + 1 : end;
        } else {
            const char *end = p + strcspn(p, " ,");
            name.assign(p, end);
            p = end;
        }
        if (!name.empty())
            out.push_back(name);
    }
    return out;
}

/**********************************************************************
 * select_matching_entries
 *
 * A pattern with a folder part is matched against the whole path, else against the name.
 */
int select_matching_entries(const char *pattern)
{
    std::vector<std::string> names = pattern_names(pattern);
    HWND list = g_list.window();
    int selected = 0;
    int items = list ? int(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)) : 0;
    for (int item = 0; item < items; item++) {
        ListEntry *e = g_list.entry_of_item(item);
        bool match = false;
        for (const std::string &n : names) {
            std::string pat = n;
            for (char &c : pat)
                if (c == '/')
                    c = '\\';
            bool whole = pat.find('\\') != std::string::npos;
            if (e && wildcard_match(pat.c_str(), whole ? e->path : e->name()))
                match = true;
        }
        LVITEMA lvi = {};
        lvi.stateMask = LVIS_SELECTED;
        lvi.state = match ? LVIS_SELECTED : 0;
        SendMessageA(list, LVM_SETITEMSTATE, WPARAM(item), reinterpret_cast<LPARAM>(&lvi));
        if (match)
            selected++;
    }
    return selected;
}

/**********************************************************************
 * ensure_password_for_encrypted
 *
 * A zip with encrypted entries and no password yet: asked when a selected entry is encrypted,
 * or for all entries; never for one named entry.
 */
int ensure_password_for_encrypted(bool selected_only, const char *single_name)
{
    if (g_current_archive.type != 1 || !g_current_archive.encrypted || archive_password()[0])
        return 1;
    bool ask = selected_only ? g_list.any_selected_encrypted() : !single_name;
    if (!ask)
        return 1;
    HWND owner = g_coffer.wizard_mode && g_coffer.wizard_window ? g_coffer.wizard_window : g_coffer.main_window;
    if (!g_extract_handlers.ask_password(owner))
        return 0;
    return 1;
}

const char *archive_password(void)
{
    return g_current_archive.password[0] ? g_current_archive.password : g_password;
}

static bool ask_password_dialog(HWND owner)
{
    g_password[0] = 0;
    if (!password_dialog(owner, false))
        return false;
    lstrcpynA(g_current_archive.password, g_password, sizeof g_current_archive.password);
    return true;
}

/* The chosen entries' paths: the selection, one name, or none for all. */
static void chosen_names(bool selected_only, const char *single_name, std::vector<std::string> *out)
{
    if (single_name) {
        out->push_back(single_name);
        return;
    }
    if (!selected_only)
        return;
    for (int item = g_list.next_selected(-1); item >= 0; item = g_list.next_selected(item)) {
        ListEntry *e = g_list.entry_of_item(item);
        if (e)
            out->push_back(e->path);
    }
}

/**********************************************************************
 * extract_entries
 *
 * The type dispatcher. A single-file type's row name becomes the output name: it passes the
 * extraction-name check first, and a refused one is logged and skipped.
 */
int extract_entries(bool selected_only, const char *single_name, const char *target, bool use_paths,
                    bool overwrite, bool *failed)
{
    *failed = false;
    int type = g_current_archive.type;
    std::vector<std::string> names;
    if (selected_only && g_list.selected_count() == 0)
        selected_only = false;
    chosen_names(selected_only, single_name, &names);
    switch (type) {
    case 1:
        if (!ensure_password_for_encrypted(selected_only, single_name)) {
            *failed = true;
            return 1;
        }
        break;
    case 6: case 7:
        if (names.empty() && g_list.entry_at(0))
            names.push_back(g_list.entry_at(0)->path);
        for (const std::string &n : names) {
            std::string relative;
            if (!extract_path::sanitize_entry_name(n, relative) || relative.find('\\') != std::string::npos) {
                output_log_printf(load_res_string(IDS_UNSAFE_NAME_SKIPPED), n.c_str());
                *failed = true;
                return 1;
            }
        }
        break;
    case 5:
        break;
    case 8:
        *failed = !g_extract_handlers.extract_encoded || !g_extract_handlers.extract_encoded(names, target, overwrite);
        return 1;
    case 9:
        *failed = !g_extract_handlers.extract_cabinet(names, target, use_paths, overwrite);
        return 1;
    default:
        return 0;
    }
    std::vector<char *> pointers;
    for (std::string &n : names)
        pointers.push_back(&n[0]);
    pointers.push_back(nullptr);
    engine_unzip(names.empty() ? nullptr : pointers.data(), int(names.size()), target, use_paths, overwrite,
                 g_extract.newer_only, failed);
    if (*failed && target) {
        if (message_box(0, g_coffer.main_window, load_res_string(450), MB_YESNO | MB_ICONQUESTION) == IDYES)
            g_ops.view_last_output(g_coffer.main_window);
    }
    return 1;
}

/**********************************************************************
 * extract_all_entries
 *
 * Every entry of the open archive into the folder, with folder names: through the type's own
 * extractor, else its external archiver (lzh, arj, arc). False when it failed (reported).
 */
bool extract_all_entries(const char *target, bool overwrite)
{
    bool failed = true;
    if (extract_entries(false, nullptr, target, true, overwrite, &failed))
        return !failed;
    return g_extract_handlers.extract_external(g_current_archive.type, nullptr, target, true, overwrite);
}

/* The virus scan's extraction: attributes are not restored (the scanner must read every file). */
static bool extract_all_for_scan(HWND, const char *folder)
{
    const int restore = g_settings.extract_restore_attr;
    g_settings.extract_restore_attr = 0;
    const bool ok = extract_all_entries(folder, true);
    g_settings.extract_restore_attr = restore;
    return ok;
}

void ops_install_extract_all(void)
{
    g_ops.extract_all_to = extract_all_for_scan;
}

static retlist g_extract_history;

/* The folder as the dialog's OK leaves it: full, with a trailing '\' except a bare "X:". */
static bool finish_folder(const char *typed, char *out)
{
    char full[MAX_PATH + 8];
    DWORD n = GetFullPathNameA(typed, MAX_PATH, full, nullptr);
    if (!n || n >= MAX_PATH - 1)
        return false;
    if (!(n == 2 && full[1] == ':'))
        add_trailing_backslash(full);
    strcpy(out, full);
    return true;
}

/**********************************************************************
 * extract_command
 *
 * 0 extracted, 1 failed, 2 cancelled or nothing matched. The command line's request runs at
 * once and ends the program after a successful extraction.
 */
int extract_command(HWND owner, bool show_dialog)
{
    if (!g_current_archive.type)
        return 2;
    DWORD started = GetTickCount();
    if (g_pending_extract.set) {
        pending_extract rq = g_pending_extract;
        g_pending_extract = pending_extract();
        if (rq.password[0])
            lstrcpynA(g_current_archive.password, rq.password, sizeof g_current_archive.password);
        char folder[MAX_PATH];
        if (!finish_folder(rq.folder[0] ? rq.folder : ".", folder))
            return 1;
        bool failed = true;
        int result;
        if (extract_entries(false, nullptr, folder, !rq.junk_paths, rq.overwrite, &failed))
            result = failed ? 1 : 0;
        else
            result = g_extract_handlers.extract_external(g_current_archive.type, nullptr, folder, !rq.junk_paths, rq.overwrite)
                         ? 0 : 1;
        if (result == 0 && g_coffer.main_window)
            DestroyWindow(g_coffer.main_window);
        return result;
    }
    char archive_folder[MAX_PATH] = "";
    folder_of_path(g_current_archive.path, archive_folder);
    if (g_folders.extract_to.mode == 2 || !g_folders.extract_to.folder[0])
        GetCurrentDirectoryA(sizeof g_extract.folder, g_extract.folder);
    else
        lstrcpynA(g_extract.folder, g_folders.extract_to.folder, sizeof g_extract.folder);
    bool has_selection = g_list.selected_count() > 0;
    g_extract.overwrite = g_options.extract_overlay != 0;
    g_extract.use_paths = g_options.extract_use_path != 0;
    g_extract.newer_only = g_options.extract_overlay_newer != 0;
    if (show_dialog) {
        if (!extract_dialog(owner, has_selection))
            return 2;
        g_options.extract_overlay = g_extract.overwrite;
        g_options.extract_use_path = g_extract.use_paths;
        g_options.extract_overlay_newer = g_extract.newer_only;
    } else {
        g_extract.which = has_selection ? 5009 : 5003;
    }
    char folder[MAX_PATH];
    if (!finish_folder(g_extract.folder, folder))
        return 2;
    if (!g_extract_history.capacity)
        retlist_init(&g_extract_history, 10);
    retlist_load("extract", &g_extract_history);
    retlist_add(&g_extract_history, folder, int(strlen(folder)), false);
    retlist_save("extract", &g_extract_history);
    char drive = char(toupper(folder[0]));
    if (g_folders.extract_to.mode == 0 && !g_coffer.wizard_mode && drive != 'A' && drive != 'B')
        lstrcpynA(g_folders.extract_to.folder, folder, MAX_PATH);
    if (g_extract.which == 5002 && select_matching_entries(g_extract.pattern) == 0) {
        message_box(0, owner, load_res_string(456), MB_ICONEXCLAMATION);
        return 2;
    }
    if (!view_check_if_temp_destination(folder))
        return 1;
    bool selected = g_extract.which != 5003;
    bool failed = true;
    int result;
    if (extract_entries(selected, nullptr, folder, g_extract.use_paths, g_extract.overwrite, &failed)) {
        beep_if_long_operation(started);
        result = failed ? 1 : 0;
    } else {
        /* The external program's road, with the same convention: 0 done, 1 failed. */
        result = g_extract_handlers.extract_external(g_current_archive.type, selected ? "selected" : nullptr, folder,
                                          g_extract.use_paths, g_extract.overwrite) ? 0 : 1;
    }
    if (archive_folder[0] && !g_current_archive.spanned)
        SetCurrentDirectoryA(archive_folder);
    return result;
}

/**********************************************************************
 * build_test_command
 *
 * program + arguments + archive in a bounded line of 128 characters; when the full path does
 * not fit, the archive is named without its folder (the archive's folder is current); false
 * when even that does not fit.
 */
bool build_test_command(const char *program, const char *arguments, const char *archive, char *out /* OUT: 129 */)
{
    const char *forms[2] = {archive, file_name_part(archive)};
    for (const char *form : forms) {
        int n = snprintf(out, 129, "%s%s%s", program, arguments, form);
        if (n > 0 && n <= 128)
            return true;
    }
    out[0] = 0;
    return false;
}

/**********************************************************************
 * test_archive_command
 */
void test_archive_command(HWND owner)
{
    int type = g_current_archive.type;
    DWORD started = GetTickCount();
    if (type == 1 || type == 5 || type == 6 || type == 7) {
        if (!ensure_password_for_encrypted(false, nullptr))
            return;
        output_log_clear();
        bool failed = true;
        extract_entries(false, nullptr, nullptr, true, false, &failed);
        beep_if_long_operation(started);
        g_ops.view_last_output(owner);
        return;
    }
    if (type != 2 && type != 3) {
        output_log_printf("test: archive type %d has no test", type);
        return;
    }
    char program[MAX_PATH] = "";
    const char *program_name = type == 2 ? "LHA" : "ARJ";
    if (!g_extract_handlers.archiver_program(type, program) || !program[0]) {
        message_box_printf(0, owner, MB_ICONEXCLAMATION, load_res_string(318), program_name);
        return;
    }
    std::string arguments = type == 2 ? " t /m1 /n1 " : " t -i ";
    if (type == 3 && archive_password()[0])
        arguments += std::string("-g") + archive_password() + " ";
    char command[129];
    if (!build_test_command(program, arguments.c_str(), g_current_archive.path, command)) {
        char shown[600];
        snprintf(shown, sizeof shown, "%s%s%s", program, arguments.c_str(), g_current_archive.path);
        message_box_printf(0, owner, MB_ICONEXCLAMATION, load_res_string(395), shown);
        return;
    }
    CharToOemA(command, command);
    if (g_extract_handlers.run_external_checked(command)) {
        beep_if_long_operation(started);
        g_ops.view_last_output(owner);
    }
}

/* The handlers' own: the password dialog, the cabinet helper, the external DOS archivers and
 * their program locations. The encoded-file extractor belongs to the mail codec's front end,
 * which installs it with its lister (without them no encoded archive opens). */
void extract_reset_handlers(void)
{
    g_extract_handlers.ask_password = ask_password_dialog;
    g_extract_handlers.extract_cabinet = extract_cabinet_entries;
    g_extract_handlers.extract_external = external_extract;
    g_extract_handlers.archiver_program = dos_archiver_program;
    g_extract_handlers.run_external_checked = run_external_test;
}

static const bool g_extract_handlers_ready = (extract_reset_handlers(), true);
