/* The one open archive: opening (name check, type, listing through the lister of its type,
 * the 8.3 form for types without long names, title, recent list), the single archive inside a
 * gzip file, closing, and the facts the window asks of it. */
#include "ops.h"
#include "dos_archivers.h"
#include "whole_archive.h"

#include <cstdio>
#include <cctype>
#include <cstring>
#include <string>

#include "archiver/core/bars/recent_menu.h"
#include "archiver/core/bars/status_bar.h"
#include "archiver/core/coffer.h"
#include "archiver/core/common/error_report.h"
#include "archiver/core/common/common.h"
#include "archiver/core/dialogs/dialogs.h"
#include "archiver/core/common/services.h"
#include "archiver/core/hooks/ops_hooks.h"
#include "archiver/ops/cabinets/cabinets.h"
#include "archiver/core/list/list_view.h"
#include "archiver/core/paths/paths.h"
#include "archiver/core/settings/options.h"
#include "archiver/core/settings/settings.h"
#include "resource_ids.h"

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

/**********************************************************************
 * main_title_for
 *
 * "Coffer" alone without an archive, else "Coffer - " and the path without its "X:" prefix
 * (kept with DriveInTitle), in capitals when asked.
 */
void main_title_for(const char *path, bool drive_in_title, bool capitals, char *out)
{
    if (!path || !*path) {
        strcpy(out, "Coffer");
        return;
    }
    if (!drive_in_title && path[0] && path[1] == ':')
        path += 2;
    snprintf(out, MAX_PATH + 16, "Coffer - %s", path);
    if (capitals)
        CharUpperA(out + 9);
}

void update_main_title(void)
{
    if (!g_coffer.main_window)
        return;
    char title[MAX_PATH + 16];
    bool drive = settings_get_int("Coffer", "DriveInTitle", 0, kSettingsFile) != 0;
    bool capitals = g_options.lower && !settings_get_int("Coffer", "SmartLowerCase", 1, kSettingsFile);
    /* the long name, also when the archive is kept open under its short one (external archivers) */
    const char *path = g_current_archive.type ? g_current_archive.path : "";
    char long_path[MAX_PATH];
    DWORD n = path[0] ? GetLongPathNameA(path, long_path, sizeof long_path) : 0;
    if (n > 0 && n < sizeof long_path)
        path = long_path;
    main_title_for(path, drive, capitals, title);
    SetWindowTextA(g_coffer.main_window, title);
    refresh_command_states();
}

/* The open archive's row of the capability table. */
archive_caps open_archive_capabilities(void)
{
    archive_caps caps = {};
    const int type = g_current_archive.type;
    const ArchiveTypeInfo *row = type > 0 && type < kArchiveTypeCount ? archive_type_table[type] : nullptr;
    if (row) {
        caps.add_delete = row->can_add_delete != 0;
        caps.menu_make_exe = row->menu_make_exe != 0;
        caps.passwords = row->password != 0;
        caps.testing = row->can_test != 0;
    }
    return caps;
}

/**********************************************************************
 * close_archive
 *
 * An inner archive's copy (and only the folder made for it) is deleted and the current folder
 * returns to the outer archive's.
 */
void close_archive(void)
{
    if (g_current_archive.listing)
        internal_error("access", __LINE__);
    if (g_current_archive.temporary_copy) {
        /* out of the copy's folder first: a current folder cannot be removed */
        char folder[MAX_PATH];
        if (folder_of_path(g_current_archive.outer_path, folder))
            SetCurrentDirectoryA(folder);
        remove_inner_archive_copy(g_current_archive.temp_file, g_current_archive.temp_folder);
    }
    g_list.clear();
    SecureZeroMemory(g_current_archive.password, sizeof g_current_archive.password);
    SecureZeroMemory(g_password, sizeof g_password);
    g_current_archive = current_archive();
    g_coffer.open_archive_type = 0;
    g_options.span = 0;
    g_options.add_action = 0;
    update_main_title();
    refresh_status_summary(false);
}

/* Starts a program by its full name, quoted on its command line. */
static bool start_program(const char *path)
{
    char line[MAX_PATH + 3];
    if (!quote_path(path, line))
        return false;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(path, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return false;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
}

bool (*g_start_program)(const char *path) = start_program;
int (*g_install_exe_kind)(const char *path);

/**********************************************************************
 * offer_to_run
 *
 * An executable coffer32 cannot open: the question (929 with the installer's kind, 782 or the
 * given text), and on Yes the installer through Install or the program itself.
 */
static void offer_to_run(const char *path, UINT text_id)
{
    int kind = g_install_exe_kind ? g_install_exe_kind(path) : 0;
    char text[1200];
    if (kind >= 1 && kind <= 3 && text_id == 782)
        snprintf(text, sizeof text, load_res_string(929), load_res_string(UINT(IDS_INSTALLER_ISHIELD + kind - 1)));
    else
        lstrcpynA(text, load_res_string(text_id), sizeof text);
    if (message_box(0, g_coffer.main_window, text, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    if (kind >= 1 && kind <= 3) {
        /* Install runs the installer itself: it stands as the open archive while Install runs
         * (the question may come from a listing that failed, whose state returns afterwards) */
        const current_archive outer = g_current_archive;
        g_current_archive = current_archive();
        lstrcpynA(g_current_archive.path, path, sizeof g_current_archive.path);
        g_current_archive.type = 10;
        g_current_archive.holds_installer = g_current_archive.run_directly = true;
        g_ops.install(g_coffer.main_window);
        g_current_archive = outer;
    } else if (!g_start_program(path)) {
        show_last_error_box(g_coffer.main_window);
    }
}

/* An entry name that is not an 8.3 name: the external archiver of a type without long names
 * cannot take it (602). */
static bool entries_have_long_names(void)
{
    for (int i = 0; i < g_list.entry_count(); i++) {
        ListEntry *e = g_list.entry_at(i);
        if (e && !is_short_name(e->path))
            return true;
    }
    return false;
}

/* The type is handled by an external archiver the user has (its program is found). */
static bool external_archiver_in_use(int type)
{
    char program[MAX_PATH] = "";
    return g_extract_handlers.archiver_program(type, program) && program[0];
}

/* Explains a failed zip listing (the engine's result), as the open routine's questions do. */
static void explain_zip_failure(const char *path, int result)
{
    const char *ext = extension_of_name(file_name_part(path));
    size_t n = strlen(path);
    if (n && path[n - 1] == '_') {
        message_box(0, g_coffer.main_window, load_res_string(622), MB_ICONEXCLAMATION);
    } else if (!_stricmp(ext, "exe")) {
        offer_to_run(path, result == 52 ? 928 : 782);
    } else if (path[1] == ':' && GetDriveTypeA(std::string(path, 3).c_str()) == DRIVE_REMOVABLE) {
        /* a floppy without its disk: silent */
    } else {
        message_box(0, g_coffer.main_window, load_res_string(410), MB_ICONEXCLAMATION);
    }
}

static bool list_zip(int, const char *path)
{
    int result = -1;
    if (zip_list_archive(path, &result))
        return true;
    if (result >= 4 && result <= 8) {
        message_box(0, g_coffer.main_window, kEngineOutOfMemory, MB_ICONSTOP);
        g_exit_process(1);
    }
    explain_zip_failure(path, result);
    return false;
}

bool (*g_reader_lister)(int type, const char *path) = list_with_readers;
static bool g_opening_inner;
static bool g_open_changes_folder = true;

/* The lister of a type: zip through the engine; the header readers' types once they are bound. */
static bool list_by_type(int type, const char *path)
{
    if (type == 1)
        return list_zip(type, path);
    if (type == 9)
        return list_cabinet_rows(path);
    if (type == 10)
        return true;
    if (g_reader_lister)
        return g_reader_lister(type, path);
    message_box(0, g_coffer.main_window, load_res_string(410), MB_ICONEXCLAMATION);
    return false;
}

bool (*g_list_archive_of_type)(int type, const char *path) = list_by_type;

/**********************************************************************
 * open_listed
 *
 * The listing of an existing archive and what follows it; false (archive closed) on failure.
 */
static bool open_listed(const char *full, int type)
{
    g_current_archive.listing = true;
    if (g_coffer.hooks.set_status_text)
        g_coffer.hooks.set_status_text(load_res_string(628));
    HWND list = g_list.window();
    if (list)
        SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    busy_begin();
    bool ok = g_list_archive_of_type(type, full);
    busy_end();
    if (list)
        SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    g_current_archive.listing = false;
    if (!ok) {
        close_archive();
        return false;
    }
    g_current_archive.entries = g_list.entry_count();
    g_list.show_entries();
    return true;
}

/**********************************************************************
 * open_archive_file
 *
 * Closes the open archive, checks the name, and lists an existing archive (a new name only
 * empties the list). Types without long names take the 8.3 form (610). Returns true when an
 * archive is open afterwards.
 */
bool open_archive_file(const char *text, bool)
{
    char typed[MAX_PATH];
    first_name(text, typed);
    close_archive();
    if (!typed[0])
        return false;
    char full[MAX_PATH];
    int check = check_archive_name_text(typed, full);
    if (check == kNameRefused)
        return false;
    int type = check == kNameExisting ? archive_type_from_name(full) : archive_type_of_path_extension(full);
    if (type == 0)
        type = 1;
    if (type == 10) {
        offer_to_run(full, 782);
        close_archive();
        return !g_coffer.wizard_mode;
    }
    char folder[MAX_PATH];
    if (!folder_of_path(full, folder) || (g_open_changes_folder && !SetCurrentDirectoryA(folder))) {
        close_archive();
        return false;
    }
    strcpy(g_current_archive.path, full);
    g_current_archive.type = type;
    g_current_archive.name_check = check;
    g_coffer.open_archive_type = type;
    g_options.span = 0;
    g_options.add_action = 0;
    if (check == kNameExisting) {
        if (!open_listed(full, type))
            return false;
    } else {
        g_list.clear();
        g_list.show_entries();
    }
    if (!archive_type_table[type]->long_names && check == kNameExisting && !is_short_name(full)) {
        char short_form[MAX_PATH];
        if (get_short_name(full, short_form, 0) && strcmp(short_form, full)) {
            strcpy(g_current_archive.path, short_form);
            message_box_printf(0, g_coffer.main_window, MB_ICONINFORMATION, load_res_string(610), short_form);
        }
    }
    if (!archive_type_table[type]->long_names && check == kNameExisting && external_archiver_in_use(type) &&
        entries_have_long_names())
        message_box(0, g_coffer.main_window, load_res_string(602), MB_ICONINFORMATION);
    if (g_folders.def_dir.mode == 0 && folder[0] && toupper(folder[0]) != 'A' && toupper(folder[0]) != 'B')
        lstrcpynA(g_folders.def_dir.folder, folder, MAX_PATH);
    if (!g_opening_inner)
        recent_archives_add(g_current_archive.path);   /* the copy of an inner archive is not kept */
    update_main_title();
    refresh_status_summary(true);
    if (check == kNameExisting) {
        note_installer_entries();
        open_single_inner_archive();
    }
    return true;
}

bool archive_is_multivolume(void)
{
    return (g_current_archive.type == 1 && g_current_archive.spanned) ||
           (g_current_archive.type == 3 && g_current_archive.multivolume);
}

/* 1431 for a multivolume arj, 690 for a spanned zip; always 0 (the update does not go on). */
int refuse_multivolume_update(HWND owner)
{
    message_box(0, owner, load_res_string(g_current_archive.type == 3 ? 1431 : 690), MB_ICONEXCLAMATION);
    return 0;
}

void set_open_changes_folder(bool change)
{
    g_open_changes_folder = change;
}

/**********************************************************************
 * note_installer_entries
 */
void note_installer_entries(void)
{
    current_archive &a = g_current_archive;
    a.holds_installer = a.own_installation = a.run_directly = false;
    a.setup_program[0] = 0;
    bool own_program = false;
    for (int i = 0; i < g_list.entry_count(); i++) {
        ListEntry *e = g_list.entry_at(i);
        if (!e)
            continue;
        if (!_stricmp(e->name(), "SETUP.EXE") || !_stricmp(e->name(), "INSTALL.EXE")) {
            if (!a.holds_installer)
                lstrcpynA(a.setup_program, e->path, sizeof a.setup_program);
            a.holds_installer = true;
        }
        if (e->name_offset == 0 && !_stricmp(e->path, "coffer32.exe"))
            own_program = true;
    }
    a.own_installation = a.holds_installer && own_program;
    a.run_directly = a.type == 10 ||
                     (a.type == 1 && a.holds_installer && !_stricmp(extension_of_name(file_name_part(a.path)), "exe"));
}

/**********************************************************************
 * open_single_inner_archive
 *
 * A gzip file holding a tar, or an encoded file holding one zip: asks 615, uncompresses or
 * decodes the one entry into a folder made for it in the temporary folder, and opens that
 * copy; closing deletes the copy and its folder.
 */
bool open_single_inner_archive(void)
{
    /* a gzip file holding a tar, or an encoded file holding just one zip */
    int type = g_current_archive.type;
    if ((type != 6 && !(type == 8 && g_list.entry_count() == 1)) || g_list.entry_count() < 1)
        return false;
    ListEntry *entry = g_list.entry_at(0);
    if (!entry || _stricmp(extension_of_name(entry->name()), type == 8 ? "zip" : "tar"))
        return false;
    char text[MAX_PATH + 200];
    snprintf(text, sizeof text, load_res_string(615), entry->path);
    if (message_box(0, g_coffer.main_window, text, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    char folder[MAX_PATH], file[MAX_PATH];
    if (!make_inner_archive_target(g_coffer.temp_prefix, entry->path, folder, file)) {
        message_box(0, g_coffer.main_window, load_res_string(617), MB_ICONEXCLAMATION);
        return false;
    }
    const char *name = file_name_part(file);
    char name_copy[MAX_PATH];
    strcpy(name_copy, name);
    char *names[2] = {name_copy, nullptr};
    bool failed = true;
    if (type == 8)
        failed = !g_extract_handlers.extract_encoded(std::vector<std::string>{entry->path}, folder, true);
    else
        engine_unzip(names, 1, folder, false, true, false, &failed);
    if (failed || GetFileAttributesA(file) == INVALID_FILE_ATTRIBUTES) {
        remove_inner_archive_copy(file, folder);
        message_box(0, g_coffer.main_window, load_res_string(617), MB_ICONEXCLAMATION);
        return false;
    }
    char outer[MAX_PATH];
    strcpy(outer, g_current_archive.path);
    g_opening_inner = true;
    bool opened = open_archive_file(file, false);
    g_opening_inner = false;
    if (!opened) {
        remove_inner_archive_copy(file, folder);
        message_box(0, g_coffer.main_window, load_res_string(617), MB_ICONEXCLAMATION);
        return false;
    }
    g_current_archive.temporary_copy = true;
    strcpy(g_current_archive.outer_path, outer);
    strcpy(g_current_archive.temp_file, file);
    strcpy(g_current_archive.temp_folder, folder);
    return true;
}

void ops_install(void)
{
    g_is_cabinet = is_cabinet_file;
    g_install_exe_kind = is_install_exe;
    g_report_engine_entry = dump_engine_entry;
    ops_install_viewer_ops();
    ops_install_cabinet_hooks();
    ops_install_add_delete();
    g_ops.archive_open = [] { return g_current_archive.type != 0; };
    g_ops.archive_path = []() -> const char * { return g_current_archive.path; };
    g_ops.archive_type = [] { return g_current_archive.type; };
    g_ops.archive_spanned = archive_is_multivolume;
    g_ops.archive_entry_count = [] { return g_current_archive.entries; };
    g_ops.archive_has_setup = [] { return g_current_archive.holds_installer; };
    g_ops.archive_setup_program = []() -> const char * { return g_current_archive.setup_program; };
    g_ops.archive_capabilities = open_archive_capabilities;
    g_ops.archive_listing = [] { return g_current_archive.listing; };
    g_ops.sfx_configured = sfx_maker_configured;
    g_ops.set_pending_extract = [](const char *folder, bool junk, bool overwrite, const char *password) {
        pending_extract &rq = g_pending_extract;
        rq = pending_extract();
        rq.set = true;
        lstrcpynA(rq.folder, folder ? folder : "", sizeof rq.folder);
        rq.junk_paths = junk;
        rq.overwrite = overwrite;
        lstrcpynA(rq.password, password ? password : "", sizeof rq.password);
    };
    g_ops.open_file = open_archive_file;
    g_ops.close_archive = close_archive;
    g_ops.open_dialog = [](HWND owner, bool) { open_archive_dialog(owner); };
    g_ops.new_archive = new_archive_dialog;
    g_ops.extract = [](HWND owner, int show_dialog) { extract_command(owner, show_dialog != 0); };
    g_ops.test = [](HWND owner, bool) { test_archive_command(owner); };
    g_coffer.hooks.stop_prompt = [] { return stop_question_dialog(g_coffer.main_window); };
    ops_install_extract_all();
    ops_install_command_line_add();
    g_ops.make_exe = make_exe_command;
    ops_install_whole_archive_commands();
}
