/* Opening a file with its association or a viewer, and running a command line without waiting. */
#include "run.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "coffer.h"
#include "common/common.h"
#include "common/services.h"
#include "paths/paths.h"
#include "settings/options.h"

namespace {

// The dot is searched for only in the name after the last folder, so a dot in a folder name is not
// taken for an extension. ext includes its dot, and case is ignored: "a.tar.GZ" matches ".gz" but
// not ".tar.gz".
bool has_extension(const char *file, const char *ext)
{
    const char *dot = strrchr(file_name_part(file), '.');
    return dot && lstrcmpiA(dot, ext) == 0;
}

/* "notepad" or "notepad.exe", with or without a folder (quotes ignored). */
bool is_notepad(const char *viewer)
{
    std::string program, args;
    split_program_and_arguments(viewer, &program, &args);
    const char *name = file_name_part(program.c_str());
    return lstrcmpiA(name, "notepad") == 0 || lstrcmpiA(name, "notepad.exe") == 0;
}

}  // namespace

/**********************************************************************
 * report_run_error
 */
void report_run_error(HWND owner, const char *name, UINT code)
{
    // The callers pass on a start result of 32 or less, where 2 means that the file was not found.
    if (code == ERROR_FILE_NOT_FOUND)
        message_box_printf(0, owner, MB_ICONEXCLAMATION, load_res_string(548), name);
    else
        message_box_printf(0, owner, MB_ICONEXCLAMATION, load_res_string(393), code, name);
}

/**********************************************************************
 * open_or_run_file
 *
 * 1 when the file was opened or the command started; 0 when the caution was cancelled or the
 * start failed (the failure has been reported).
 */
int open_or_run_file(bool use_association, HWND owner, const char *command_line, const char *file, int show,
                     bool, const char *verb)
{
    release_always_on_top();
    if (use_association) {
        /* the default verb of a .reg file merges it as "open" does */
        if (has_extension(file, ".reg") && (!verb || lstrcmpiA(verb, "open") == 0) &&
            !show_caution_dialog(owner, load_res_string(1419), "AllowRegeditOpen", 0))
            return 0;
        // An empty verb is passed as null, which makes the shell use the file type's default verb.
        UINT_PTR rc = UINT_PTR(g_shell_execute(owner, verb && *verb ? verb : nullptr, file, nullptr, nullptr,
                                               SW_SHOWNORMAL));
        if (rc <= 32) {
            report_run_error(owner, file, UINT(rc));
            return 0;
        }
        return 1;
    }
    char line[300];
    lstrcpynA(line, command_line ? command_line : "", sizeof line);
    // This returns without waiting for the program to end. As with the shell call above, only a
    // result over 32 means success.
    UINT rc = g_win_exec(line, UINT(show));
    if (rc <= 32) {
        report_run_error(owner, file && *file ? file : line, rc);
        return 0;
    }
    return 1;
}

/**********************************************************************
 * is_plain_text_file
 */
bool is_plain_text_file(const char *path)
{
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    unsigned char buf[80];
    DWORD n = 0;
    BOOL ok = ReadFile(h, buf, sizeof buf, &n, nullptr);
    CloseHandle(h);
    if (!ok || n <= 5)
        return false;
    // At least 6 bytes were read by this point, so the comparison stays inside the filled part of
    // buf.
    if (n >= 6 && memcmp(buf, "{\\rtf1", 6) == 0)
        return false;
    for (DWORD i = 0; i < n; i++) {
        // The byte must be unsigned: accented ANSI letters, 0x80 and up, then pass as text instead
        // of turning negative and failing the test below 0x20. English text in UTF-16 fails at its
        // first zero byte.
        unsigned char c = buf[i];
        if (c == '\t' || c == '\n' || c == '\f' || c == '\r')
            continue;
        if (c < 0x20 || c == 0x7F)
            return false;
    }
    return true;
}

// A viewer that already starts with a quote is taken unchanged, so it can carry arguments after
// its closing quote. C:\My Tools\v.exe with a b.doc gives "C:\My Tools\v.exe" "a b.doc".
std::string smart_doc_command(const char *viewer, const char *file)
{
    std::string line;
    if (strchr(viewer, ' ') && viewer[0] != '"')
        line = std::string("\"") + viewer + "\"";
    else
        line = viewer;
    /* a file with blanks is quoted too, or the viewer would get its pieces */
    if (strchr(file, ' ') && file[0] != '"')
        return line + " \"" + file + "\"";
    return line + " " + file;
}

/**********************************************************************
 * view_file_with_viewer
 */
void view_file_with_viewer(HWND owner, const char *file, bool use_association)
{
    const char *viewer = g_settings.viewer;
    // This comes before use_association is looked at, so a plain-text .doc goes to the viewer even
    // when the association was asked for. The content test stands last because it has to open the
    // file.
    if (has_extension(file, ".doc") && g_options.smart_doc && *viewer && is_plain_text_file(file)) {
        open_or_run_file(false, owner, smart_doc_command(viewer, file).c_str(), file, SW_SHOWNORMAL, true, nullptr);
        return;
    }
    if (!use_association && *viewer) {
        if (is_notepad(viewer) && !is_plain_text_file(file) &&
            !show_caution_dialog(owner, load_res_string(1279), "NonAsciiViewerMsg", 0))
            return;
        open_or_run_file(false, owner, smart_doc_command(viewer, file).c_str(), file, SW_SHOWNORMAL, true, nullptr);
        return;
    }
    // Reached when the association was asked for or no viewer is set. The null verb means that a
    // .reg file still brings up its caution.
    open_or_run_file(true, owner, nullptr, file, SW_SHOWNORMAL, true, nullptr);
}
