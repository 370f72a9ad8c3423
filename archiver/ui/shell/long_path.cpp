/* Long path names: each component replaced by the name the file system finds for it. */
#include "shell.h"

#include <cstring>
#include <string>

namespace {

/* Length of the root kept as given: "X:" or "X:\", or "\\server\share\". */
size_t root_length(const char *path)
{
    if (path[0] && path[1] == ':')
        return path[2] == '\\' ? 3 : 2;
    if (path[0] == '\\' && path[1] == '\\') {
        const char *server_end = strchr(path + 2, '\\');
        if (!server_end)
            return 0;
        const char *share_end = strchr(server_end + 1, '\\');
        return share_end ? size_t(share_end - path + 1) : strlen(path);
    }
    return 0;
}

bool found_name(const std::string &path, std::string *name)
{
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA(path.c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    FindClose(h);
    *name = fd.cFileName;
    return true;
}

}  // namespace

/**********************************************************************
 * get_long_path
 *
 * False (out unchanged) when a component does not exist or the result would not fit size.
 * A last component with "*" or "?" is kept as given; "." stays empty.
 */
bool get_long_path(const char *path, char *out, int size)
{
    const size_t root = root_length(path);
    std::string result(path, root);
    const char *p = path + root;
    while (*p) {
        const char *end = strchr(p, '\\');
        std::string component = end ? std::string(p, end) : std::string(p);
        const bool last = !end || !end[1];
        if (component.empty() || component == ".") {
            /* nothing to add */
        } else if (last && component.find_first_of("*?") != std::string::npos) {
            result += component;
        } else {
            std::string name;
            if (component.find_first_of("*?") != std::string::npos || !found_name(result + component, &name))
                return false;
            result += name;
            if (!last || end)
                result += '\\';
        }
        if (!end)
            break;
        p = end + 1;
    }
    if (result.size() + 1 > size_t(size))
        return false;
    memcpy(out, result.c_str(), result.size() + 1);
    return true;
}

bool get_long_path_in_place(char *path, int size)
{
    char buffer[MAX_PATH];
    if (!path[0] || !get_long_path(path, buffer, sizeof buffer) || lstrlenA(buffer) >= size)
        return false;
    lstrcpyA(path, buffer);
    return true;
}
