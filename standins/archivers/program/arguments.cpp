/* Arguments, list files and name patterns of the archiver stand-ins. */
#include "archiver_tool.h"

#include <cstdarg>
#include <cstdio>

// Turns the command line and list files into strings, and matches names against patterns.
// oem_arguments switches the process's file functions to the OEM code page, so it has to run
// before names in that code page are used to open files. The other functions keep no state, and
// wildcard_match folds only ASCII letters and slashes.
std::vector<std::string> oem_arguments(void)
{
    SetFileApisToOEM();
    const wchar_t *wide = GetCommandLineW();
    int n = WideCharToMultiByte(CP_OEMCP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    std::string line(n > 0 ? size_t(n) : 1, '\0');
    WideCharToMultiByte(CP_OEMCP, 0, wide, -1, &line[0], n, nullptr, nullptr);
    std::vector<std::string> args;
    const char *p = line.c_str();
    bool first = true;
    while (*p) {
        while (*p == ' ' || *p == '\t')
            p++;
        if (!*p)
            break;
        std::string arg;
        bool quoted = false;
        // Quotes toggle grouping anywhere in an argument and are dropped: a"b c"d gives ab cd, and
        // a lone pair gives an empty argument, which is kept.
        for (; *p && (quoted || (*p != ' ' && *p != '\t')); p++) {
            if (*p == '"')
                quoted = !quoted;
            else
                arg += *p;
        }
        if (!first)
            args.push_back(arg);
        first = false;
    }
    return args;
}

bool read_list_file(const std::string &path, std::vector<std::string> *lines)
{
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return false;
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0 && text.size() < (16u << 20))
        text.append(buf, n);
    fclose(f);
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        // 0x1A is the DOS end-of-file mark, which old editors leave after the last line.
        while (!line.empty() && (line.back() == '\r' || line.back() == 0x1A))
            line.pop_back();
        if (!line.empty())
            lines->push_back(line);
        start = end + 1;
    }
    return true;
}

bool wildcard_match(const char *pattern, const char *name)
{
    auto fold = [](char c) {
        if (c == '/')
            return '\\';
        return (c >= 'a' && c <= 'z') ? char(c - 32) : c;
    };
    const char *star = nullptr, *resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' || (*pattern && fold(*pattern) == fold(*name))) {
            pattern++;
            name++;
        } else if (star) {
            // On a mismatch the last star takes in one more character and matching restarts after
            // it. With *.c against a.c.c, the first .c leaves the pattern used up too early, so
            // the star grows until it covers a.c and the last .c matches. Only the latest star
            // needs to be remembered.
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*')
        pattern++;
    return *pattern == 0;
}

std::string file_part(const std::string &path)
{
    size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string backslashes(std::string s)
{
    for (char &c : s)
        if (c == '/')
            c = '\\';
    return s;
}

void say(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
    printf("\r\n");
    fflush(stdout);
}
