/* Running the external DOS archivers: the run files in the temp drive's root (batch, exit
 * status, output), list and response files, the exit status and output read back, the
 * exit-code messages, the ARJ program's checks, and the open archive's external extract,
 * add and delete with their one retry. Every file made for a run is deleted when it ends. */
#include "dos_archivers.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "archiver/core/coffer.h"
#include "archiver/core/common/common.h"
#include "archiver/core/common/services.h"
#include "archiver/core/hooks/ops_hooks.h"
#include "archiver/core/list/list_view.h"
#include "archiver/core/paths/paths.h"
#include "archiver/core/run/run.h"
#include "archiver/core/settings/options.h"
#include "archiver/core/settings/settings.h"
#include "dos_strings.h"
#include "ops.h"

bool g_dos_batch_changes_folder = false;
bool g_arj_without_b5 = false;

/**********************************************************************
 * dos_set_run_flags
 *
 * ARJ's "-b5" restores no file attributes: it goes when the options restore them ([Coffer]
 * "ExtractRestoreAttr"). The batch changes to the current drive and folder first when its line
 * names something relative to that folder (the retry's archive named alone, the ARC family's
 * extraction), so that the DOS program finds it wherever its box starts.
 */
void dos_set_run_flags(bool names_relative_to_current_folder)
{
    g_arj_without_b5 = g_settings.extract_restore_attr != 0;
    g_dos_batch_changes_folder = names_relative_to_current_folder;
}

namespace {

constexpr int kStatusReported = 219;
constexpr int kStatusUnreadable = 220;

/* lzh (LHA) and arj (ARJ) exit codes. */
const exit_code_row kLhaCodes[] = {{1, IDS_LHA_EXIT_1}, {2, IDS_LHA_EXIT_2}, {3, IDS_LHA_EXIT_3}, {0, 0}};
const exit_code_row kArjCodes[] = {{1, IDS_ARJ_EXIT_1},   {2, IDS_ARJ_EXIT_2},   {3, IDS_ARJ_EXIT_3},
                                   {4, IDS_ARJ_EXIT_4},   {5, IDS_ARJ_EXIT_5},   {6, IDS_ARJ_EXIT_6},
                                   {7, IDS_ARJ_EXIT_7},   {8, IDS_ARJ_EXIT_8},   {9, IDS_ARJ_EXIT_9},
                                   {10, IDS_ARJ_EXIT_10}, {11, IDS_ARJ_EXIT_11}, {12, IDS_ARJ_EXIT_12},
                                   {0, 0}};
/* Other programs (the DOS self-extractor maker): no table, the code alone. */
const exit_code_row kNoCodes[] = {{0, 0}};

std::vector<std::string> s_last_output;   /* the last run's output lines (ARJ's version check) */

bool path_exists(const char *path)
{
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

std::string to_oem(const std::string &text)
{
    std::string out = text;
    if (!out.empty())
        CharToOemBuffA(text.data(), &out[0], DWORD(out.size()));
    return out;
}

std::string from_oem(const std::string &text)
{
    std::string out = text;
    if (!out.empty())
        OemToCharBuffA(text.data(), &out[0], DWORD(out.size()));
    return out;
}

/* Writes a new file (CREATE_NEW) with the bytes; false and nothing left on failure. */
bool write_new_file(const char *path, const std::string &bytes)
{
    HANDLE h = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD n = 0;
    bool ok = WriteFile(h, bytes.data(), DWORD(bytes.size()), &n, nullptr) && n == bytes.size();
    ok = CloseHandle(h) && ok;
    if (!ok)
        DeleteFileA(path);
    return ok;
}

/* Writes the bytes into an existing empty file made for them. */
bool fill_file(const char *path, const std::string &bytes)
{
    HANDLE h = CreateFileA(path, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD n = 0;
    bool ok = WriteFile(h, bytes.data(), DWORD(bytes.size()), &n, nullptr) && n == bytes.size();
    return CloseHandle(h) && ok;
}

std::vector<std::string> file_lines(const char *path, bool *opened)
{
    std::vector<std::string> lines;
    std::string text;
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    *opened = h != INVALID_HANDLE_VALUE;
    if (!*opened)
        return lines;
    char buf[4096];
    DWORD n;
    while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n)
        text.append(buf, n);
    CloseHandle(h);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

/* The drive whose root holds the run files: the temp folder's. */
char temp_drive(void)
{
    char folder[MAX_PATH];
    if (g_coffer.temp_prefix[0])
        lstrcpynA(folder, g_coffer.temp_prefix, sizeof folder);
    else
        GetTempPathA(sizeof folder, folder);
    return folder[1] == ':' ? char(toupper(folder[0])) : 'C';
}

/* "%c:\cy%x.bat" from the tick count's low 16 bits, made with CREATE_NEW (the next number on a
 * collision). */
bool write_batch_file(const std::string &text, char *out /* OUT: MAX_PATH */)
{
    char drive = temp_drive();
    unsigned start = GetTickCount() & 0xFFFF;
    for (unsigned i = 0; i < 0x10000; ++i) {
        snprintf(out, MAX_PATH, "%c:\\cy%x.bat", drive, (start + i) & 0xFFFF);
        if (write_new_file(out, text))
            return true;
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS && path_exists(out) == false)
            break;
    }
    out[0] = 0;
    return false;
}

void program_name_of(int type, std::string *name)
{
    if (type == 2)
        *name = "LHA";
    else if (type == 3)
        *name = "ARJ";
    else
        *name = "ARC";
}

/* The archive as the type takes it: the long form when it keeps long names, else 8.3. A
 * multivolume arj on a removable drive is named by its first volume found. */
std::string s_archive_copy;   /* the run's short-name copy of the archive, "" when none */

std::string archive_form(bool long_names, bool without_folder)
{
    char form[MAX_PATH];
    char path[MAX_PATH];
    /* the copy is named whole: its path is short, and the retry's current folder (where an
     * extract without a target goes) stays the archive's */
    if (!s_archive_copy.empty())
        return s_archive_copy;
    lstrcpynA(path, g_current_archive.path, sizeof path);
    if (g_current_archive.type == 3)
        find_multivolume_arj(g_current_archive.path, path);
    if (long_names || !get_short_name(path, form, 1))
        lstrcpynA(form, path, sizeof form);
    return without_folder ? std::string(file_name_part(form)) : std::string(form);
}

std::string base_of(const std::string &name)
{
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string short_form(const char *path)
{
    char form[MAX_PATH];
    if (!get_short_name(path, form, 1))
        lstrcpynA(form, path, sizeof form);
    return form;
}

/* In debug mode ([Coffer] "DebugX") the last run's batch text stays behind for a look as
 * "cydebug.bat". Not in a drive's root under a fixed name, which another file or another
 * instance may hold: in the temporary folder, written under a name of its own and renamed over
 * the previous copy, with the ARJ password masked. The batch that runs is the run's own. */
void keep_debug_batch(const std::string &batch_text)
{
    if (!settings_get_int("Coffer", "DebugX", 0, kSettingsFile))
        return;
    char written[MAX_PATH];
    if (!make_temp_name(written, "CYD"))
        return;
    std::string target = debug_batch_path();
    if (!fill_file(written, mask_arj_password(batch_text)) ||
        !MoveFileExA(written, target.c_str(), MOVEFILE_REPLACE_EXISTING))
        DeleteFileA(written);
}

/* Whether the line holds the folder, in its long or its short form (any case). */
bool line_holds_folder(const std::string &line, const char *folder)
{
    std::string l = line;
    CharUpperBuffA(&l[0], DWORD(l.size()));
    for (std::string f : {std::string(folder), short_form(folder)}) {
        CharUpperBuffA(&f[0], DWORD(f.size()));
        if (!f.empty() && l.find(f) != std::string::npos)
            return true;
    }
    return false;
}

bool show_refused_name(const std::string &line)
{
    message_box_printf(0, g_coffer.main_window, MB_ICONEXCLAMATION, load_res_string(IDS_DOS_NAME_REFUSED),
                       line.c_str());
    return false;
}

}  // namespace

/**********************************************************************
 * debug_batch_path
 */
std::string debug_batch_path(void)
{
    char folder[MAX_PATH];
    if (g_coffer.temp_prefix[0])
        lstrcpynA(folder, g_coffer.temp_prefix, sizeof folder);
    else
        GetTempPathA(sizeof folder, folder);
    add_trailing_backslash(folder);
    return std::string(folder) + "cydebug.bat";
}

/**********************************************************************
 * choose_dos_temp_names
 */
bool choose_dos_temp_names(char drive, dos_temp_names *out)
{
    for (int i = 1; i <= 999; ++i) {
        snprintf(out->status, MAX_PATH, "%c:\\WD%x", drive, i);
        snprintf(out->marker, MAX_PATH, "%c:\\WP%x", drive, i);
        snprintf(out->output, MAX_PATH, "%c:\\WO%x", drive, i);
        if (path_exists(out->marker) || path_exists(out->status))
            continue;
        if (try_create_new_file(out->output) == 0) {
            out->number = i;
            return true;
        }
    }
    out->status[0] = out->marker[0] = out->output[0] = 0;
    out->number = 0;
    return false;
}

/**********************************************************************
 * write_dos_list_file
 */
bool write_dos_list_file(const std::vector<std::string> &names, std::string *path)
{
    char name[MAX_PATH];
    if (!make_temp_name(name, "CYT"))
        return false;
    std::string text;
    for (std::string n : names) {
        for (char &c : n)
            if (c == '/')
                c = '\\';
        text += n + "\r\n";
    }
    if (!fill_file(name, to_oem(text))) {
        DeleteFileA(name);
        return false;
    }
    *path = name;
    return true;
}

/**********************************************************************
 * read_errorlevel_file
 */
int read_errorlevel_file(const char *path, const char *program_name)
{
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    UINT problem = 0;
    int status = kStatusUnreadable;
    if (h == INVALID_HANDLE_VALUE) {
        problem = 314;
    } else {
        char text[5] = {};
        DWORD n = 0;
        ReadFile(h, text, 4, &n, nullptr);
        DWORD size = GetFileSize(h, nullptr);
        CloseHandle(h);
        DeleteFileA(path);
        if (size == 0)
            problem = 643;
        else if (text[0] >= '0' && text[0] <= '9')
            status = atoi(text);
    }
    if (!problem)
        return status;
    message_box_printf(0, g_coffer.main_window, MB_ICONEXCLAMATION, load_res_string(problem), path);
    char what[MAX_PATH + 64];
    if (program_name[0] == 'D')
        lstrcpynA(what, program_name, sizeof what);
    else
        snprintf(what, sizeof what, load_res_string(397), program_name);
    message_box_printf(0, g_coffer.main_window, MB_ICONEXCLAMATION, load_res_string(398), what);
    return kStatusReported;
}

/**********************************************************************
 * show_dos_output
 */
void show_dos_output(const std::string &command, const std::string &list_title, const std::string &list_file,
                     const char *output_file)
{
    output_log_clear();
    s_last_output.clear();
    output_log_add_line(mask_arj_password(command).c_str());
    if (!list_file.empty()) {
        bool opened;
        std::vector<std::string> lines = file_lines(list_file.c_str(), &opened);
        output_log_printf("%s %s", list_title.c_str(), list_file.c_str());
        for (std::string &l : lines) {
            if (!l.empty() && l.back() == '\r')
                l.pop_back();
            output_log_printf(" >%s", mask_arj_password(from_oem(l)).c_str());
        }
    }
    bool opened;
    std::vector<std::string> lines = file_lines(output_file, &opened);
    if (!opened) {
        output_log_add_line(load_res_string(399));
        return;
    }
    for (const std::string &l : lines) {
        std::string line = from_oem(l);
        size_t start = 0;
        /* a carriage return starts a piece (progress redraws); blank pieces are dropped */
        while (start <= line.size()) {
            size_t end = line.find('\r', start);
            if (end == std::string::npos)
                end = line.size();
            std::string piece = line.substr(start, end - start);
            bool blank = piece.size() <= 100 && piece.find_first_not_of(' ') == std::string::npos;
            if (!blank) {
                output_log_add_line(mask_arj_password(piece).c_str());
                s_last_output.push_back(piece);
            }
            start = end + 1;
        }
    }
    DeleteFileA(output_file);
}

/**********************************************************************
 * run_dos_archiver
 *
 * The batch in the temp drive's root runs the command through cy.com; the status, output and
 * marker names beside it. Every run file, the list and the response file are gone afterwards.
 */
int run_dos_archiver(const std::string &command, const std::string &program_name, const std::string &list_file,
                     const std::string &response_file)
{
    /* the list and response files go on every path, the ones that do not run included */
    auto delete_given_files = [&] {
        if (!response_file.empty())
            DeleteFileA(response_file.c_str());
        if (!list_file.empty())
            DeleteFileA(list_file.c_str());
    };
    if (int(command.size()) >= kDosCommandLimit) {
        delete_given_files();
        message_box_printf(0, g_coffer.main_window, MB_ICONEXCLAMATION, load_res_string(395),
                           mask_arj_password(command).c_str());
        return -1;
    }
    char drive = temp_drive();
    dos_temp_names names;
    if (!choose_dos_temp_names(drive, &names)) {
        delete_given_files();
        message_box_printf(0, g_coffer.main_window, MB_ICONEXCLAMATION, load_res_string(402), drive);
        return -1;
    }
    char cwd[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof cwd, cwd);
    char batch[MAX_PATH];
    std::string oem_command = to_oem(command);
    /* a DOS "cd" takes the folder's 8.3 form */
    std::string batch_text = dos_batch_text(oem_command, g_dos_batch_changes_folder, cwd[0], to_oem(short_form(cwd)));
    if (!write_batch_file(batch_text, batch)) {
        DeleteFileA(names.output);
        delete_given_files();
        message_box(0, g_coffer.main_window, load_res_string(359), MB_ICONEXCLAMATION);
        return -1;
    }
    keep_debug_batch(batch_text);
    lstrcpynA(g_coffer.command, batch, sizeof g_coffer.command);
    lstrcpynA(g_dos_status_file, names.status, sizeof g_dos_status_file);
    log_printf("%s", mask_arj_password(command).c_str());
    int ran = g_current_archive.type ? run_dos_command(true) : run_dos_command_line(batch, true);
    g_dos_status_file[0] = 0;
    DeleteFileA(batch);
    int status = -1;
    if (ran >= 0)
        status = read_errorlevel_file(names.status, program_name.c_str());
    DeleteFileA(names.status);
    DeleteFileA(names.marker);
    if (!response_file.empty())
        show_dos_output(command, "Response file", response_file, names.output);
    else
        show_dos_output(command, "Response file", list_file, names.output);
    DeleteFileA(names.output);
    delete_given_files();
    return status;
}

/**********************************************************************
 * report_archiver_exit
 */
void report_archiver_exit(int type, int status, const std::string &program_name)
{
    if (status <= 0 || status == kStatusReported)
        return;
    if (type == 4) {
        message_box(0, g_coffer.main_window, load_res_string(406), MB_ICONEXCLAMATION);
        g_ops.view_last_output(g_coffer.main_window);
        return;
    }
    char text[600];
    if (exit_code_text(type == 2 ? kLhaCodes : type == 3 ? kArjCodes : kNoCodes, unsigned(status), text)) {
        std::string shown = program_name + ": " + text;
        message_box(0, g_coffer.main_window, shown.c_str(), MB_ICONEXCLAMATION);
    }
}

/**********************************************************************
 * arj_program_check
 */
bool arj_program_check(UINT message)
{
    char program[MAX_PATH];
    if (!dos_archiver_program(3, program)) {
        message_box_printf(0, g_coffer.main_window, MB_ICONEXCLAMATION, load_res_string(318), "ARJ");
        return false;
    }
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(program, GetFileExInfoStandard, &data)) {
        message_box_printf(0, g_coffer.main_window, MB_ICONEXCLAMATION, load_res_string(314), program);
        return false;
    }
    FILETIME local;
    SYSTEMTIME st;
    FileTimeToLocalFileTime(&data.ftLastWriteTime, &local);
    FileTimeToSystemTime(&local, &st);
    int date = st.wYear * 10000 + st.wMonth * 100 + st.wDay;
    if (date < 19951212) {
        if (message)
            message_box(0, g_coffer.main_window, load_res_string(message), MB_ICONEXCLAMATION);
        return false;
    }
    archive_type_table[3]->long_names = date >= 19971116 && !g_coffer.win_nt;
    return true;
}

/**********************************************************************
 * arj_version_matches
 */
bool arj_version_matches(const std::vector<std::string> &output_lines, bool long_names, bool win_nt)
{
    for (const std::string &line : output_lines) {
        int major, minor;
        if (line.compare(0, 4, "ARJ ") != 0 || sscanf(line.c_str() + 4, "%d.%d", &major, &minor) != 2)
            continue;
        int version = major * 100 + minor;
        if (version >= 260 && (long_names || !win_nt))
            return true;
        if (version >= 250 && version <= 259 && !long_names)
            return true;
        message_box(0, g_coffer.main_window, load_res_string(1400), MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

/**********************************************************************
 * find_multivolume_arj
 */
bool find_multivolume_arj(const char *path, char *out)
{
    if (path_exists(path) || !is_removable_drive(path, 1))
        return false;
    char pattern[MAX_PATH];
    lstrcpynA(pattern, path, sizeof pattern);
    char *dot = strrchr(pattern, '.');
    char *slash = strrchr(pattern, '\\');
    if (dot && (!slash || dot > slash))
        *dot = 0;
    if (strlen(pattern) + 3 >= sizeof pattern)
        return false;
    strcat(pattern, ".A*");
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA(pattern, &fd);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    FindClose(h);
    char folder[MAX_PATH] = "";
    folder_of_path(path, folder);
    add_trailing_backslash(folder);
    snprintf(out, MAX_PATH, "%s%s", folder, fd.cFileName);
    return true;
}

/**********************************************************************
 * dos_archiver_program
 */
bool dos_archiver_program(int type, char *out)
{
    const char *key = type == 2 ? "lha" : type == 3 ? "arj" : type == 4 ? "arc" : nullptr;
    out[0] = 0;
    if (!key)
        return false;
    settings_get_string("Programs", key, "", out, MAX_PATH, kSettingsFile);
    if (lstrcmpiA(out, "(none)") == 0)
        out[0] = 0;
    return out[0] != 0;
}

/**********************************************************************
 * selected_entry_names
 */
std::vector<std::string> selected_entry_names(void)
{
    std::vector<std::string> names;
    for (int item = g_list.next_selected(-1); item >= 0; item = g_list.next_selected(item))
        if (ListEntry *e = g_list.entry_of_item(item))
            names.push_back(e->path);
    return names;
}

/**********************************************************************
 * dos_has_high_bytes
 */
bool dos_has_high_bytes(const std::string &text)
{
    for (unsigned char c : text)
        if (c >= 0x80)
            return true;
    return false;
}

/**********************************************************************
 * dos_archive_copy
 *
 * A name holding bytes of 0x80 and above is not carried by every OEM code page nor by a DOS
 * program's 8.3 rules: the program then works on a copy under a plain name ("CYA" + number +
 * the archive's extension) in the temporary folder (its 8.3 form; the temp drive's root when
 * even that is not plain). A copy the program changed replaces the archive afterwards, through a
 * temporary beside it; the copy is deleted.
 */
bool dos_archive_copy::make(const char *archive)
{
    m_archive = archive;
    char folder[MAX_PATH];
    lstrcpynA(folder, short_form(g_coffer.temp_prefix[0] ? g_coffer.temp_prefix : ".").c_str(), sizeof folder);
    if (!g_coffer.temp_prefix[0] || dos_has_high_bytes(folder))
        snprintf(folder, sizeof folder, "%c:\\", temp_drive());
    add_trailing_backslash(folder);
    const char *dot = strrchr(file_name_part(archive), '.');
    std::string extension = dot ? std::string(dot).substr(0, 4) : std::string();
    if (dos_has_high_bytes(extension))
        extension.clear();
    unsigned start = GetTickCount() & 0xFFFF;
    for (unsigned i = 0; i < 0x10000 && m_copy.empty(); ++i) {
        char name[MAX_PATH];
        snprintf(name, sizeof name, "%sCYA%x%s", folder, (start + i) & 0xFFFF, extension.c_str());
        if (try_create_new_file(name) == 0)
            m_copy = name;
        else if (!path_exists(name))
            break;
    }
    if (m_copy.empty())
        return false;
    m_existed = path_exists(archive);
    if (m_existed && !CopyFileA(archive, m_copy.c_str(), FALSE)) {
        DeleteFileA(m_copy.c_str());
        m_copy.clear();
        return false;
    }
    if (!m_existed)
        DeleteFileA(m_copy.c_str());   /* the archiver makes it */
    m_before = stamp();
    return true;
}

std::string dos_archive_copy::folder(void) const
{
    char out[MAX_PATH] = "";
    folder_of_path(m_copy.c_str(), out);
    return out;
}

void dos_archive_copy::finish(bool changes_archive)
{
    if (m_copy.empty())
        return;
    bool keep = false;
    if (changes_archive && m_existed && !path_exists(m_copy.c_str())) {
        /* the program removed the archive it emptied: so goes the archive */
        DeleteFileA(m_archive.c_str());
    } else if (changes_archive && path_exists(m_copy.c_str()) && (!m_existed || stamp() != m_before)) {
        if (!replace_from(m_copy, m_archive)) {
            keep = true;
            message_box_printf(0, g_coffer.main_window, MB_ICONEXCLAMATION, load_res_string(IDS_DOS_COPY_NOT_PUT_BACK),
                               m_archive.c_str(), m_copy.c_str());
        }
    }
    if (!keep && path_exists(m_copy.c_str()) && !DeleteFileA(m_copy.c_str()))
        message_box_printf(0, g_coffer.main_window, MB_ICONEXCLAMATION, load_res_string(459), m_copy.c_str());
    m_copy.clear();
}

bool dos_archive_copy::take_made_exe(void)
{
    if (m_copy.empty())
        return false;
    std::string made = m_copy.substr(0, m_copy.size() - strlen(file_name_part(m_copy.c_str())));
    made += base_of(file_name_part(m_copy.c_str())) + ".EXE";
    if (!path_exists(made.c_str()))
        return false;
    char folder[MAX_PATH] = "";
    folder_of_path(m_archive.c_str(), folder);
    add_trailing_backslash(folder);
    std::string target = std::string(folder) + base_of(file_name_part(m_archive.c_str())) + ".exe";
    bool moved = replace_from(made, target);
    DeleteFileA(made.c_str());
    return moved;
}

std::string dos_archive_copy::stamp(void) const
{
    WIN32_FILE_ATTRIBUTE_DATA d;
    if (!GetFileAttributesExA(m_copy.c_str(), GetFileExInfoStandard, &d))
        return std::string();
    char text[64];
    snprintf(text, sizeof text, "%lx.%lx.%lx.%lx", d.nFileSizeHigh, d.nFileSizeLow, d.ftLastWriteTime.dwHighDateTime,
             d.ftLastWriteTime.dwLowDateTime);
    return text;
}

/* The source's bytes take the target's place: copied to a temporary beside the target, renamed
 * over it. */
bool dos_archive_copy::replace_from(const std::string &source, const std::string &target)
{
    char folder[MAX_PATH], temporary[MAX_PATH];
    if (!folder_of_path(target.c_str(), folder) || !GetTempFileNameA(folder, "cyr", 0, temporary))
        return false;
    if (CopyFileA(source.c_str(), temporary, FALSE) && MoveFileExA(temporary, target.c_str(), MOVEFILE_REPLACE_EXISTING))
        return true;
    DeleteFileA(temporary);
    return false;
}

/**********************************************************************
 * The open archive's external operations
 *
 * Each builds its line with the archive by its full path; a line that reaches the limit is
 * built again with the archive named alone (the archive's folder is current), and that one
 * counts. Names always travel in a list file.
 */
namespace {

enum class dos_op { add, remove, extract };

struct dos_job {
    dos_op op;
    const external_add_request *add = nullptr;
    std::vector<std::string> names;
    std::string target;
    bool use_paths = false, overwrite = false;
};

bool fill_common(int type, dos_command_parts *p, std::string *program_name)
{
    char program[MAX_PATH];
    program_name_of(type, program_name);
    if (!dos_archiver_program(type, program)) {
        if (type == 4)
            message_box_printf(0, g_coffer.main_window, MB_ICONEXCLAMATION, load_res_string(318), load_res_string(404));
        else
            message_box_printf(0, g_coffer.main_window, MB_ICONEXCLAMATION, load_res_string(318),
                               program_name->c_str());
        return false;
    }
    if (type == 4) {
        std::string base = file_name_part(program);
        size_t dot = base.rfind('.');
        *program_name = dot == std::string::npos ? base : base.substr(0, dot);
    }
    p->program = short_form(program);
    return true;
}

/* Builds the line (and the response file for ARJ); false with *too_long when it reached the
 * limit, false otherwise when it was refused (shown). */
bool build_job(int type, const dos_job &job, bool without_folder, const std::string &list_file,
               dos_command_parts &p, std::string *line, std::string *response_file, bool *too_long)
{
    *too_long = false;
    bool long_names = archive_type_table[type]->long_names != 0;
    p.archive = archive_form(long_names, without_folder);
    p.list_file = list_file;
    for (const std::string &n : job.names)
        p.names_have_star = p.names_have_star || n.find('*') != std::string::npos;
    p.long_names = long_names;
    p.password = archive_password();
    p.target = job.target;
    p.use_paths = job.use_paths;
    p.overwrite = job.overwrite;
    if (job.add) {
        p.action = job.add->action;
        p.recurse = job.add->recurse;
        p.full_paths = job.add->full_paths;
        p.base_folder = job.add->base_folder;
        p.long_name_option = job.add->long_name_option;
        p.reload_pending = job.add->reload_pending;
    }
    bool ok = false;
    if (type == 2) {
        /* a DOS program: every folder in its 8.3 form */
        if (!p.target.empty())
            p.target = short_form(p.target.c_str());
        if (!p.base_folder.empty())
            p.base_folder = short_form(p.base_folder.c_str());
        ok = job.op == dos_op::add      ? lha_add_line(p, line)
             : job.op == dos_op::remove ? lha_delete_line(p, line)
                                        : lha_extract_line(p, line);
    } else if (type == 3) {
        p.temp_folder = folder_is_writable(g_coffer.temp_prefix) ? short_form(g_coffer.temp_prefix) : "";
        p.arj_compression = g_options.arj_compression;
        p.no_b5 = g_arj_without_b5;
        p.removable = is_removable_drive(g_current_archive.path, 0);
        if (!long_names && !p.target.empty())
            p.target = short_form(p.target.c_str());
        if (!long_names && !p.base_folder.empty())
            p.base_folder = short_form(p.base_folder.c_str());
        std::string text = job.op == dos_op::add      ? arj_add_response(p)
                           : job.op == dos_op::remove ? arj_delete_response(p)
                                                      : arj_extract_response(p);
        char name[MAX_PATH];
        if (!make_temp_name(name, "CYT")) {
            message_box(0, g_coffer.main_window, load_res_string(359), MB_ICONEXCLAMATION);
            return false;
        }
        std::string bytes;
        for (size_t i = 0; i < text.size(); ++i)
            bytes += text[i] == '\n' ? std::string("\r\n") : std::string(1, text[i]);
        if (!fill_file(name, to_oem(bytes))) {
            DeleteFileA(name);
            message_box(0, g_coffer.main_window, load_res_string(359), MB_ICONEXCLAMATION);
            return false;
        }
        *response_file = name;
        ok = arj_response_line(p, name, line);
    } else {
        /* arc: no list files; the names inline, each checked */
        p.archive = s_archive_copy.empty() ? std::string(g_current_archive.path) : s_archive_copy;
        ok = arc_extract_line(p, job.names, line);
    }
    if (!ok) {
        *too_long = int(line->size()) >= kDosCommandLimit;
        if (!response_file->empty()) {
            DeleteFileA(response_file->c_str());
            response_file->clear();
        }
        if (!*too_long) {
            /* name the part that could not be carried */
            std::string refused = p.password;
            for (const std::string *part : {&p.program, &p.archive, &p.target, &p.base_folder})
                if (!dos_name_is_safe(*part)) {
                    refused = *part;
                    break;
                }
            for (const std::string &n : job.names)
                if (type == 4 && !dos_name_is_safe(n))
                    refused = n;
            show_refused_name(refused == p.password ? std::string("-g***") : refused);
        }
        return false;
    }
    return true;
}

int run_job(const dos_job &job)
{
    int type = g_current_archive.type;
    if (type < 2 || type > 4)
        return -1;
    dos_command_parts p;
    std::string program_name;
    if (!fill_common(type, &p, &program_name))
        return -1;
    if (type == 3 && !arj_program_check(401))
        return -1;
    for (const std::string &n : job.names)
        if (!dos_name_is_safe(n) && type == 4) {
            show_refused_name(n);
            return -1;
        }
    char archive_folder[MAX_PATH] = "";
    folder_of_path(g_current_archive.path, archive_folder);
    dos_archive_copy copy;
    /* the archive as the line would name it (the ARC family: by its full name) */
    std::string named = type == 4 ? std::string(g_current_archive.path)
                                  : archive_form(archive_type_table[type]->long_names != 0, false);
    if (dos_has_high_bytes(named)) {
        if (!copy.make(g_current_archive.path)) {
            message_box(0, g_coffer.main_window, load_res_string(359), MB_ICONEXCLAMATION);
            return -1;
        }
        s_archive_copy = copy.path();
    }
    char saved_cwd[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof saved_cwd, saved_cwd);
    int status = -1;
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::string list_file;
        if (type != 4 && !job.names.empty() && !write_dos_list_file(job.names, &list_file)) {
            message_box(0, g_coffer.main_window, load_res_string(359), MB_ICONEXCLAMATION);
            break;
        }
        std::string line, response_file;
        bool too_long = false;
        dos_set_run_flags(attempt == 1 || type == 4);
        dos_command_parts parts = p;
        bool built = build_job(type, job, attempt == 1, list_file, parts, &line, &response_file, &too_long);
        if (!built) {
            if (!list_file.empty())
                DeleteFileA(list_file.c_str());
            if (too_long && attempt == 0)
                continue;
            if (too_long)
                message_box_printf(0, g_coffer.main_window, MB_ICONEXCLAMATION, load_res_string(395),
                                   mask_arj_password(line).c_str());
            break;
        }
        /* the archive named alone is found from its folder; arc extracts into the current folder */
        if (attempt == 1 && archive_folder[0])
            SetCurrentDirectoryA(archive_folder);
        if (type == 4 && !job.target.empty() && !SetCurrentDirectoryA(job.target.c_str())) {
            message_box_printf(0, g_coffer.main_window, MB_ICONEXCLAMATION, load_res_string(405), job.target.c_str());
            if (!list_file.empty())
                DeleteFileA(list_file.c_str());
            break;
        }
        status = run_dos_archiver(line, program_name, response_file.empty() ? list_file : std::string(),
                                  response_file);
        if (!response_file.empty() && !list_file.empty())
            DeleteFileA(list_file.c_str());
        if (type == 3 && status == 0 &&
            !arj_version_matches(s_last_output, archive_type_table[3]->long_names != 0, g_coffer.win_nt))
            status = kStatusReported;
        report_archiver_exit(type, status, program_name);
        break;
    }
    SetCurrentDirectoryA(saved_cwd);
    s_archive_copy.clear();
    copy.finish(job.op != dos_op::extract);
    return status;
}

}  // namespace

int external_add_with_retry(const external_add_request &rq)
{
    dos_job job;
    job.op = dos_op::add;
    job.add = &rq;
    job.names = rq.names;
    return run_job(job);
}

int external_delete_with_retry(const std::vector<std::string> &names)
{
    dos_job job;
    job.op = dos_op::remove;
    job.names = names;
    return run_job(job);
}

int external_extract_with_retry(const std::vector<std::string> &names, const char *target, bool use_paths,
                                bool overwrite)
{
    dos_job job;
    job.op = dos_op::extract;
    job.names = names;
    job.target = target ? target : "";
    if (!job.target.empty() && job.target.size() > 3 && job.target.back() == '\\')
        job.target.pop_back();
    job.use_paths = use_paths;
    job.overwrite = overwrite;
    return run_job(job);
}

/**********************************************************************
 * external_extract
 *
 * Extract of lzh, arj and arc through the external program: the list's selection (list_file
 * "selected") or all entries.
 */
bool external_extract(int, const char *list_file, const char *target, bool use_paths, bool overwrite)
{
    std::vector<std::string> names;
    if (list_file)
        names = selected_entry_names();
    return external_extract_with_retry(names, target, use_paths, overwrite) == 0;
}

/**********************************************************************
 * run_external_test
 *
 * Test of lzh, arj and arc: the finished test line (OEM code page) through the DOS runner.
 */
bool run_external_test(const char *command)
{
    std::string line = command;
    std::string oem_free = line;
    /* the test line was made in the OEM code page; the runner converts again */
    if (!oem_free.empty())
        OemToCharBuffA(line.data(), &oem_free[0], DWORD(line.size()));
    if (!dos_name_is_safe(oem_free))
        return show_refused_name(oem_free);
    int type = g_current_archive.type;
    std::string name;
    program_name_of(type, &name);
    /* the test line names the archive alone when its full path did not fit */
    char folder[MAX_PATH] = "";
    folder_of_path(g_current_archive.path, folder);
    bool alone = !folder[0] || !line_holds_folder(oem_free, folder);
    /* a name the DOS program cannot take: the test reads a short-name copy */
    dos_archive_copy copy;
    if (dos_has_high_bytes(oem_free)) {
        std::string named = alone ? std::string(file_name_part(g_current_archive.path)) : g_current_archive.path;
        size_t at = oem_free.rfind(named);
        if (at != std::string::npos && copy.make(g_current_archive.path)) {
            oem_free.replace(at, named.size(), copy.path());
            alone = false;
        }
    }
    dos_set_run_flags(alone);
    int status = run_dos_archiver(oem_free, name, std::string(), std::string());
    copy.finish(false);
    if (status == kStatusReported || status < 0)
        return false;
    if (type == 3 && status == 0 &&
        !arj_version_matches(s_last_output, archive_type_table[3]->long_names != 0, g_coffer.win_nt))
        return false;
    if (status != 0) {
        report_archiver_exit(type, status, name);
        g_ops.view_last_output(g_coffer.main_window);
        return false;
    }
    return true;
}
