/* Long and short (8.3) forms of paths: the DOS archivers take short names, the user sees long
 * ones. */
#include "paths.h"

#include <cstring>
#include <string>
#include <vector>

#include "coffer.h"
#include "settings/settings.h"

/* The components of a path after its root ("X:\" or "\\server\share\"), and the root. */
static std::vector<std::string> components(const std::string &path, std::string *root)
{
    size_t start = 0;
    if (path.size() >= 2 && path[1] == ':') {
        start = path.size() > 2 && (path[2] == '\\' || path[2] == '/') ? 3 : 2;
    } else if (is_unc_path(path.c_str())) {
        size_t server_end = path.find_first_of("\\/", 2);
        size_t share_end = server_end == std::string::npos ? std::string::npos : path.find_first_of("\\/", server_end + 1);
        start = share_end == std::string::npos ? path.size() : share_end + 1;
    }
    *root = path.substr(0, start);
    std::vector<std::string> parts;
    size_t at = start;
    while (at < path.size()) {
        size_t end = path.find_first_of("\\/", at);
        if (end == std::string::npos)
            end = path.size();
        if (end > at)
            parts.push_back(path.substr(at, end - at));
        at = end + 1;
    }
    return parts;
}

static std::string join_root(const std::string &root)
{
    if (root.empty() || root.back() == '\\' || root.back() == '/' || root.back() == ':')
        return root;
    return root + "\\";
}

/* An 8.3 form of a name that is not on disk: eight characters of the name, three of the
 * extension. */
static std::string cut_to_8_3(const std::string &name)
{
    size_t dot = name.rfind('.');
    std::string base = dot == std::string::npos ? name : name.substr(0, dot);
    std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    std::string out;
    for (char ch : base)
        if (ch != ' ' && ch != '.' && out.size() < 8)
            out += ch;
    if (!ext.empty())
        out += "." + ext.substr(0, 3);
    return out;
}

/* Walks the components, each replaced by what the callback makes of it. */
template <typename Part>
static bool rebuild(const char *path, char *out, Part part)
{
    std::string root;
    std::vector<std::string> parts = components(path, &root);
    std::string built = join_root(root);
    for (size_t i = 0; i < parts.size(); i++) {
        std::string here = built + parts[i];
        std::string piece = has_wildcards(parts[i].c_str()) ? parts[i] : part(here, parts[i]);
        built += piece;
        if (i + 1 < parts.size())
            built += '\\';
    }
    if (built.size() >= MAX_PATH)
        return false;
    strcpy(out, built.c_str());
    return true;
}

/**********************************************************************
 * get_short_name
 *
 * The 8.3 form of a path; a wildcard last component is kept. With [Coffer] "short_ntfs_name"
 * set, or with flag bit 0 for a path that does not exist, each component is looked up and
 * replaced by its short name (cut to 8.3 when it is not on disk).
 */
bool get_short_name(const char *long_path, char *out, int flags)
{
    const bool own = settings_get_int("Coffer", "short_ntfs_name", 0, kSettingsFile) != 0 ||
                     ((flags & 1) && GetFileAttributesA(long_path) == INVALID_FILE_ATTRIBUTES);
    if (!own) {
        std::string path = long_path;
        std::string last;
        size_t cut = path.find_last_of("\\/");
        if (cut != std::string::npos && has_wildcards(path.c_str() + cut + 1)) {
            last = path.substr(cut);
            path.erase(cut);
        }
        char shortened[MAX_PATH];
        DWORD n = GetShortPathNameA(path.c_str(), shortened, sizeof shortened);
        if (n > 0 && n < sizeof shortened && strlen(shortened) + last.size() < MAX_PATH) {
            strcpy(out, shortened);
            strcat(out, last.c_str());
            return true;
        }
    }
    return rebuild(long_path, out, [](const std::string &here, const std::string &name) {
        WIN32_FIND_DATAA data;
        HANDLE h = find_first_file(here.c_str(), &data);
        if (h == INVALID_HANDLE_VALUE)
            return cut_to_8_3(name);
        find_close(h);
        return std::string(data.cAlternateFileName[0] ? data.cAlternateFileName : data.cFileName);
    });
}

/**********************************************************************
 * get_long_name
 *
 * The path rebuilt from its root, each component replaced by the name the file system reports
 * (wildcards and missing components kept as given).
 */
bool get_long_name(const char *path, char *out)
{
    return rebuild(path, out, [](const std::string &here, const std::string &name) {
        WIN32_FIND_DATAA data;
        HANDLE h = FindFirstFileA(here.c_str(), &data);
        if (h == INVALID_HANDLE_VALUE)
            return name;
        FindClose(h);
        return std::string(data.cFileName);
    });
}

/* Replaces each name of the list whose long form differs by that form. */
void expand_names_to_long(NameNode **list)
{
    for (NameNode *node = *list; node;) {
        NameNode *next = node->next;
        char long_form[MAX_PATH];
        if (get_long_name(node->text, long_form) && strcmp(long_form, node->text) != 0) {
            NameNode *replacement = name_node_new(long_form);
            if (replacement)
                name_list_replace(list, node, replacement);
        }
        node = next;
    }
}

/**********************************************************************
 * get_short_path
 *
 * The 8.3 form in the shared path buffer (valid until the next call); the path itself when it
 * has no separator or cannot be shortened.
 */
const char *get_short_path(const char *path)
{
    char *buffer = g_coffer.shared_path;
    DWORD n = strpbrk(path, "\\/") ? GetShortPathNameA(path, buffer, MAX_PATH) : 0;
    if (n == 0 || n >= MAX_PATH)
        lstrcpynA(buffer, path, MAX_PATH);
    return buffer;
}

void char_to_oem(const char *text, char *out)
{
    CharToOemA(text, out);
}

void oem_to_char(const char *text, char *out)
{
    OemToCharA(text, out);
}
