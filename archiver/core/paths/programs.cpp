/* Finding programs (PATH search, configured locations) and building the command line of an
 * external archiver in gszCommand, whose length together with the program name stays below
 * 128 characters. */
#include "paths.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "coffer.h"
#include "common/common.h"
#include "resource_ids.h"
#include "settings/settings.h"

static const size_t kSearchResultMax = 600;
static const size_t kPathFolderMax = 237;   /* longer PATH folders are skipped, never searched cut */

static bool is_file(const std::string &path)
{
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

/**********************************************************************
 * search_path
 *
 * Looks for the name (".exe" added when it has no ".") in each folder of PATH, skipping the
 * drive of [Coffer] "nopathscan" and folders too long to search whole. The first file found
 * wins; false when there is none.
 */
bool search_path(const char *name, char *out)
{
    out[0] = '\0';
    std::string file = name;
    if (!strchr(name, '.'))
        file += ".exe";
    DWORD size = GetEnvironmentVariableA("PATH", nullptr, 0);
    if (size == 0)
        return false;
    std::string path(size, '\0');
    DWORD n = GetEnvironmentVariableA("PATH", path.data(), size);
    path.resize(n < size ? n : 0);
    const char avoid = char(g_coffer.no_path_scan_drive | 0x20);
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(';', start);
        if (end == std::string::npos)
            end = path.size();
        std::string folder = path.substr(start, end - start);
        start = end + 1;
        if (folder.empty() || folder.size() > kPathFolderMax)
            continue;
        if (g_coffer.no_path_scan_drive && folder.size() >= 2 && folder[1] == ':' && char(folder[0] | 0x20) == avoid)
            continue;
        if (folder.back() != '\\' && folder.back() != '/')
            folder += '\\';
        std::string candidate = folder + file;
        if (candidate.size() <= kSearchResultMax && is_file(candidate)) {
            strcpy(out, candidate.c_str());
            return true;
        }
    }
    return false;
}

/**********************************************************************
 * locate_program
 *
 * A name with "\" must exist as given (made absolute, ".exe" added without a "."); a bare
 * name is searched in PATH. On failure the message (314 or 315) goes to message_out.
 */
bool locate_program(const char *name, char *message_out, char *out)
{
    out[0] = '\0';
    if (strchr(name, '\\')) {
        std::string file = name;
        if (!strchr(file_name_part(name), '.'))
            file += ".exe";
        char full[MAX_PATH];
        DWORD n = GetFullPathNameA(file.c_str(), sizeof full, full, nullptr);
        if (n > 0 && n < sizeof full && is_file(full)) {
            strcpy(out, full);
            return true;
        }
        if (message_out)
            snprintf(message_out, 600, load_res_string(314), file.c_str());
        return false;
    }
    if (search_path(name, out))
        return true;
    if (message_out)
        snprintf(message_out, 600, load_res_string(315), name);
    return false;
}

/**********************************************************************
 * command_append_file_name
 *
 * Appends a blank and the path (its 8.3 form for DOS archivers) to gszCommand when the whole
 * command line still fits; otherwise message 395 and false, gszCommand unchanged.
 */
bool command_append_file_name(char *command, const char *path)
{
    char form[MAX_PATH];
    lstrcpynA(form, path, sizeof form);
    if (g_coffer.archiver_short_names) {
        DWORD n = GetShortPathNameA(path, form, sizeof form);
        if (n == 0 || n >= sizeof form)
            lstrcpynA(form, path, sizeof form);
    }
    size_t used = strlen(command);
    size_t add = strlen(form) + (used ? 1 : 0);
    if (strlen(g_coffer.program_name) + used + add + 1 > 128 || used + add >= sizeof g_coffer.command) {
        char shown[600];
        snprintf(shown, sizeof shown, "%s %s %s", g_coffer.program_name, command, form);
        message_box_printf(0, nullptr, MB_ICONEXCLAMATION, load_res_string(395), shown);
        return false;
    }
    if (used)
        strcat(command, " ");
    strcat(command, form);
    return true;
}

bool command_line_too_long(void)
{
    bool too_long = strlen(g_coffer.program_name) + strlen(g_coffer.command) + 10 >= 128;
    if (too_long)
        log_printf("tl:%s", g_coffer.command);
    return too_long;
}

/**********************************************************************
 * normalize_file_list_text
 *
 * Rewrites a list of names and switches: switches as they are, names made absolute, quoted
 * names (and network paths with blanks) in double quotes, one blank between words. When the
 * result would not fit the size, the text is returned unchanged.
 */
void normalize_file_list_text(char *out, const char *text, int size)
{
    std::string result;
    const char *p = text;
    for (;;) {
        while (*p == ' ')
            p++;
        if (!*p)
            break;
        std::string word;
        bool quoted = false;
        if (*p == '"') {
            const char *close = strchr(p + 1, '"');
            const char *end = close ? close : p + strlen(p);
            word.assign(p + 1, end);
            p = close ? close + 1 : end;
            quoted = true;
        } else if (is_unc_path(p) && strchr(p, ' ')) {
            word = p;   /* a network path with blanks runs to the end */
            p += strlen(p);
            quoted = true;
        } else {
            const char *end = strchr(p, ' ');
            if (!end)
                end = p + strlen(p);
            word.assign(p, end);
            p = end;
        }
        if (!result.empty())
            result += ' ';
        if (!quoted && (word[0] == '/' || word[0] == '-')) {
            result += word;
            continue;
        }
        char full[MAX_PATH];
        DWORD n = GetFullPathNameA(word.c_str(), sizeof full, full, nullptr);
        std::string name = (n > 0 && n < sizeof full) ? std::string(full) : word;
        result += quoted ? "\"" + name + "\"" : name;
    }
    if (int(result.size()) >= size) {
        lstrcpynA(out, text, size);
        return;
    }
    strcpy(out, result.c_str());
}

/**********************************************************************
 * check_external_archiver
 *
 * For an open LZH, ARJ or ARC archive the operation needs its configured DOS program
 * ([Programs] "lha", "arj", "arc"); when it cannot be found, message 452 (help topic 70) and
 * false. Other types pass.
 */
bool check_external_archiver(const char *operation)
{
    struct external {
        int type;
        const char *kind, *key, *program, *shown;
    } const externals[] = {{2, "LZH", "lha", "LHA.EXE", "LHA"}, {3, "ARJ", "arj", "ARJ.EXE", "ARJ"},
                           {4, "ARC", "arc", "ARC.EXE", "ARC"}};
    for (const external &e : externals) {
        if (g_coffer.open_archive_type != e.type)
            continue;
        char configured[MAX_PATH];
        settings_get_string("Programs", e.key, e.program, configured, sizeof configured, kSettingsFile);
        char found[kSearchResultMax + 1];
        if (configured[0] && locate_program(configured, nullptr, found))
            return true;
        message_box_printf(70, nullptr, MB_ICONEXCLAMATION, load_res_string(452), e.kind, operation, e.shown);
        return false;
    }
    return true;
}
