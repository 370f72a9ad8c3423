/* Actions/Make .EXE: the open archive made into a self-extracting program, by the configured
 * maker for a zip, by LHA or ARJ themselves for lzh and arj. */
#include "dos_archivers.h"

#include <cstdio>
#include <cstring>

#include "archiver/core/coffer.h"
#include "archiver/core/common/common.h"
#include "archiver/core/common/services.h"
#include "archiver/core/hooks/ops_hooks.h"
#include "archiver/core/list/list_view.h"
#include "archiver/core/paths/paths.h"
#include "archiver/core/settings/settings.h"
#include "dos_strings.h"
#include "ops.h"
#include "resource_ids.h"

bool (*g_make_exe_start)(const char *program, const char *command_line) = nullptr;

namespace {

bool entries_have_long_names(void)
{
    for (int i = 0; i < g_list.entry_count(); i++)
        if (ListEntry *e = g_list.entry_at(i); e && !is_short_name(e->path))
            return true;
    return false;
}

bool entry_names_hold_folders(void)
{
    for (int i = 0; i < g_list.entry_count(); i++)
        if (ListEntry *e = g_list.entry_at(i); e && strpbrk(e->path, "\\/"))
            return true;
    return false;
}

std::string base_name_of(const char *path)
{
    std::string base = file_name_part(path);
    size_t dot = base.rfind('.');
    return dot == std::string::npos ? base : base.substr(0, dot);
}

/* The maker started with its application name and a quoted command line, not waited for. */
bool start_maker(const char *program, const char *command_line)
{
    if (g_make_exe_start)
        return g_make_exe_start(program, command_line);
    std::string line = command_line;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(program, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return false;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
}

void show_created(HWND owner)
{
    std::string exe = base_name_of(g_current_archive.path) + ".exe";
    char text[MAX_PATH + 128];
    snprintf(text, sizeof text, load_res_string(609), exe.c_str());
    message_box_raw(0, owner, text, "Coffer", MB_ICONINFORMATION | MB_OK);
}

/* The archive as the maker takes it: the short form, or the long one (quoted when it holds a
 * blank) for an arj archive that keeps long names. */
std::string archive_for_maker(bool long_form)
{
    char form[MAX_PATH];
    if (long_form || !get_short_name(g_current_archive.path, form, 1))
        lstrcpynA(form, g_current_archive.path, sizeof form);
    return form;
}

/* A DOS line through the runner: the exit status decides (219 silent, else the message and the
 * output). */
bool run_maker_line(int type, const std::string &line, const std::string &program_name)
{
    dos_set_run_flags(false);   /* the maker's lines name the archive by its full path */
    int status = run_dos_archiver(line, program_name, std::string(), std::string());
    if (status == 0)
        return true;
    if (status > 0 && status != 219) {
        report_archiver_exit(type, status, program_name);
        g_ops.view_last_output(g_coffer.main_window);
    }
    return false;
}

/* The maker's run, on the short-name copy when there is one: from the copy's folder, its
 * "<copy>.EXE" then moved beside the archive under the archive's name (314 when none was made). */
bool run_maker_on(dos_archive_copy &copy, int type, const std::string &line, const std::string &program_name)
{
    if (copy.path().empty())
        return run_maker_line(type, line, program_name);
    char saved[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof saved, saved);
    SetCurrentDirectoryA(copy.folder().c_str());
    bool made = run_maker_line(type, line, program_name);
    SetCurrentDirectoryA(saved);
    if (made && !copy.take_made_exe()) {
        std::string expected = base_name_of(copy.path().c_str()) + ".EXE";
        message_box_printf(0, g_coffer.main_window, MB_ICONEXCLAMATION, load_res_string(314), expected.c_str());
        made = false;
    }
    copy.finish(false);
    return made;
}

/* The zip maker the command would run: "Programs" "zip2exe", else cysepe32.exe beside the program. */
static void zip_maker_program(char *maker /* OUT: MAX_PATH */)
{
    maker[0] = 0;
    settings_get_string("Programs", "zip2exe", "", maker, MAX_PATH, kSettingsFile);
    if (!maker[0] || lstrcmpiA(maker, "(none)") == 0)
        snprintf(maker, MAX_PATH, "%scysepe32.exe", g_program_folder);
}

bool make_zip_exe(HWND owner)
{
    if (g_current_archive.spanned) {
        message_box(0, owner, load_res_string(532), MB_ICONEXCLAMATION);
        return false;
    }
    char maker[MAX_PATH];
    zip_maker_program(maker);
    if (GetFileAttributesA(maker) == INVALID_FILE_ATTRIBUTES) {
        message_box_printf(0, owner, MB_ICONEXCLAMATION, load_res_string(314), maker);
        return false;
    }
    std::string base = base_name_of(maker);
    if (lstrcmpiA(base.c_str(), "zip2exe") == 0 && entries_have_long_names())
        message_box(0, owner, load_res_string(608), MB_ICONEXCLAMATION);
    std::string archive = archive_for_maker(false);
    if (lstrcmpiA(base.c_str(), "zip2exe") == 0) {
        dos_archive_copy copy;
        if (dos_has_high_bytes(archive)) {
            if (!copy.make(g_current_archive.path)) {
                message_box(0, owner, load_res_string(359), MB_ICONEXCLAMATION);
                return false;
            }
            archive = copy.path();
        }
        std::string line = dos_inline_name(short_form_of(maker)) + " " + dos_inline_name(archive);
        if (dos_inline_name(archive).empty()) {
            copy.finish(false);
            message_box_printf(0, owner, MB_ICONEXCLAMATION, load_res_string(IDS_DOS_NAME_REFUSED), archive.c_str());
            return false;
        }
        return run_maker_on(copy, 1, line, "ZIP2EXE");
    }
    std::string line = "\"" + std::string(maker) + "\" " + dos_inline_name(archive);
    if ((lstrcmpiA(base.c_str(), "cyipsepe") == 0 || lstrcmpiA(base.c_str(), "cysepe16") == 0) &&
        archive_type_table[1]->long_names)
        line += " -32";
    if (int(line.size()) >= kDosCommandLimit) {
        message_box_printf(0, owner, MB_ICONEXCLAMATION, load_res_string(395), line.c_str());
        return false;
    }
    if (!start_maker(maker, line.c_str())) {
        message_box_printf(0, owner, MB_ICONEXCLAMATION, load_res_string(IDS_MAKE_EXE_START_FAILED), maker);
        return false;
    }
    return true;
}

bool make_dos_exe(HWND owner, int type)
{
    char program[MAX_PATH];
    const char *name = type == 2 ? "LHA" : "ARJ";
    if (!dos_archiver_program(type, program)) {
        message_box_printf(0, owner, MB_ICONEXCLAMATION, load_res_string(318), name);
        return false;
    }
    if (type == 3 && !arj_program_check(401))
        return false;
    dos_command_parts p;
    p.program = short_form_of(program);
    p.long_names = type == 3 && archive_type_table[3]->long_names;
    p.archive = archive_for_maker(p.long_names);
    p.entry_has_folder = entry_names_hold_folders();
    dos_archive_copy copy;
    if (dos_has_high_bytes(p.archive)) {
        if (!copy.make(g_current_archive.path)) {
            message_box(0, owner, load_res_string(359), MB_ICONEXCLAMATION);
            return false;
        }
        p.archive = copy.path();
    }
    std::string line;
    bool ok = type == 2 ? lha_make_exe_line(p, &line) : arj_make_exe_line(p, &line);
    if (!ok) {
        copy.finish(false);
        if (int(line.size()) >= kDosCommandLimit)
            message_box_printf(0, owner, MB_ICONEXCLAMATION, load_res_string(395), line.c_str());
        else
            message_box_printf(0, owner, MB_ICONEXCLAMATION, load_res_string(IDS_DOS_NAME_REFUSED), p.archive.c_str());
        return false;
    }
    return run_maker_on(copy, type, line, name);
}

}  // namespace

/**********************************************************************
 * sfx_maker_configured
 *
 * A self-extractor can be made for the open archive: zip through its maker program when that
 * file exists; lzh and arj through their own archiver (checked when the command runs).
 */
bool sfx_maker_configured(void)
{
    const int type = g_current_archive.type;
    if (type == 2 || type == 3)
        return true;
    if (type != 1)
        return false;
    char maker[MAX_PATH];
    zip_maker_program(maker);
    return GetFileAttributesA(maker) != INVALID_FILE_ATTRIBUTES;
}

std::string short_form_of(const char *path)
{
    char form[MAX_PATH];
    if (!get_short_name(path, form, 1))
        lstrcpynA(form, path, sizeof form);
    return form;
}

/**********************************************************************
 * make_exe_command
 */
void make_exe_command(HWND owner)
{
    int type = g_current_archive.type;
    if (!type || g_current_archive.listing || !archive_type_table[type] || !archive_type_table[type]->make_exe) {
        message_box(0, owner, load_res_string(IDS_TYPE_REFUSES_OPERATION), MB_ICONEXCLAMATION);
        return;
    }
    if (type == 9) {
        message_box(0, owner, load_res_string(799), MB_ICONEXCLAMATION);
        return;
    }
    bool made = false;
    if (type == 1)
        made = make_zip_exe(owner);
    else if (type == 2 || type == 3)
        made = make_dos_exe(owner, type);
    else
        message_box(0, owner, load_res_string(IDS_TYPE_REFUSES_OPERATION), MB_ICONEXCLAMATION);
    if (made)
        show_created(owner);
}
