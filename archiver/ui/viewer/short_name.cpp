/* 8.3 names for a target on a volume without long names. */
#include "viewer.h"

#include <cstring>
#include <string>

// Returns the longest component the path's volume reports. A relative path or a failed query gives
// 255, so in doubt the name stays long.
static DWORD volume_max_component(const char *path)
{
    char root[MAX_PATH];
    lstrcpynA(root, path, sizeof root);
    /* the root of the path: "X:\" or "\\server\share\" */
    char *p = root;
    if (root[0] && root[1] == ':') {
        p = root + 2;
    } else if (root[0] == '\\' && root[1] == '\\') {
        // For "\\server\share\dir" the first search stops after the server and the second after
        // the share. Without that second backslash the root ends where the string ends.
        p = strchr(root + 2, '\\');
        p = p ? strchr(p + 1, '\\') : nullptr;
        if (!p)
            p = root + strlen(root);
    } else {
        return 255;   /* relative: the current volume's, taken as long-named */
    }
    p[0] = '\\';
    p[1] = '\0';
    DWORD longest = 0;
    if (!GetVolumeInformationA(root, nullptr, 0, nullptr, &longest, nullptr, nullptr, 0))
        return 255;
    return longest;
}
DWORD (*g_volume_max_component)(const char *path) = volume_max_component;

static std::string short_component(const std::string &c)
{
    // Through the rules below ".." would come out as ".", which is another folder.
    if (c == "." || c == "..")
        return c;
    // Only the last dot separates the extension; earlier ones are dropped from the base, so
    // "a.b.c" gives "ab.c".
    const size_t dot = c.rfind('.');
    const std::string base = dot == std::string::npos ? c : c.substr(0, dot);
    std::string out;
    for (char ch : base)
        if (ch != '.' && ch != ' ' && out.size() < 8)
            out += ch;
    if (dot != std::string::npos) {
        std::string ext;
        for (char ch : c.substr(dot + 1))
            if (ch != ' ' && ext.size() < 3)
                ext += ch;
        out += '.';
        out += ext;
    }
    return out;
}

// Works in place on a writable path. Each part between separators is shortened alone, and the
// separators are copied as they are.
void make_short_name(char *path)
{
    std::string out, part;
    for (const char *p = path;; p++) {
        if (*p == '\\' || *p == '/' || *p == '\0') {
            out += short_component(part);
            part.clear();
            if (!*p)
                break;
            out += *p;
        } else {
            part += *p;
        }
    }
    for (char &ch : out) {
        if (strchr("+,;<=>[]|", ch) && ch)
            ch = '_';
        else if (ch >= 'a' && ch <= 'z')
            ch = char(ch - 'a' + 'A');
    }
    /* never longer than the input: every rule only drops or replaces characters */
    memcpy(path, out.c_str(), out.size() + 1);
}

void make_short_name_if_needed(char *path)
{
    // An 8.3 name takes at most 8 + 1 + 3 = 12 characters, so 13 already counts as long names.
    if (g_volume_max_component(path) < 13)
        make_short_name(path);
}
