/* A virus scanner stand-in for coffer32's scan: records its command line and the files it was
 * given to scan, and reports "infected" (exit code 1) when a file begins with the EICAR test
 * signature's opening bytes "X5O!P%@AP", else 0. Built as a Windows program (cyscan.exe) and as
 * a console program (cyscand.exe), the two kinds of scanner coffer32 knows.
 *
 * Arguments naming a folder (quotes removed, a trailing "\*.*" taken off) or a file whose first
 * line names one ("/LOAD <file>", the response-file form) are scanned, subfolders included. What
 * it saw is appended to the file named by the environment variable CYSCAN_LOG:
 *     args <the whole argument text>
 *     folder <folder>
 *     file <path below the folder>
 *     result <0 or 1> */
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string g_log;

void log_line(const std::string &line)
{
    if (g_log.empty())
        return;
    HANDLE h = CreateFileA(g_log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return;
    std::string text = line + "\r\n";
    DWORD n;
    WriteFile(h, text.data(), DWORD(text.size()), &n, nullptr);
    CloseHandle(h);
}

const char *after_program_name(const char *p)
{
    while (*p == ' ' || *p == '\t')
        p++;
    if (*p == '"') {
        const char *end = strchr(p + 1, '"');
        return end ? end + 1 : p + strlen(p);
    }
    while (*p && *p != ' ' && *p != '\t')
        p++;
    return p;
}

std::vector<std::string> split_arguments(const char *p)
{
    std::vector<std::string> out;
    for (;;) {
        while (*p == ' ' || *p == '\t')
            p++;
        if (!*p)
            break;
        std::string word;
        bool quoted = false;
        for (; *p && (quoted || (*p != ' ' && *p != '\t')); p++) {
            if (*p == '"')
                quoted = !quoted;
            else
                word += *p;
        }
        out.push_back(word);
    }
    return out;
}

bool is_folder(const std::string &path)
{
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool infected(const std::string &path)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    char head[9] = {};
    DWORD n = 0;
    ReadFile(h, head, 9, &n, nullptr);
    CloseHandle(h);
    return n == 9 && memcmp(head, "X5O!P%@AP", 9) == 0;
}

bool scan(const std::string &folder, const std::string &below)
{
    bool found = false;
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &data);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    do {
        std::string name = data.cFileName;
        if (name == "." || name == "..")
            continue;
        std::string rel = below.empty() ? name : below + "\\" + name;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            found = scan(folder + "\\" + name, rel) || found;
        } else {
            log_line("file " + rel);
            found = infected(folder + "\\" + name) || found;
        }
    } while (FindNextFileA(h, &data));
    FindClose(h);
    return found;
}

/* The folder an argument names, or empty. */
std::string folder_of(std::string arg)
{
    if (arg.size() >= 4 && arg.compare(arg.size() - 4, 4, "\\*.*") == 0)
        arg.resize(arg.size() - 4);
    while (arg.size() > 3 && arg.back() == '\\')
        arg.pop_back();
    return is_folder(arg) ? arg : std::string();
}

std::string first_line_of(const std::string &path)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return {};
    char buf[1024];
    DWORD n = 0;
    ReadFile(h, buf, sizeof buf - 1, &n, nullptr);
    CloseHandle(h);
    buf[n] = 0;
    std::string line = buf;
    size_t end = line.find_first_of("\r\n");
    return end == std::string::npos ? line : line.substr(0, end);
}

int run_scan(void)
{
    char log[MAX_PATH];
    DWORD n = GetEnvironmentVariableA("CYSCAN_LOG", log, sizeof log);
    if (n && n < sizeof log)
        g_log = log;
    const char *args = after_program_name(GetCommandLineA());
    while (*args == ' ' || *args == '\t')
        args++;
    log_line(std::string("args ") + args);
    std::vector<std::string> words = split_arguments(args);
    bool found = false;
    for (size_t i = 0; i < words.size(); i++) {
        std::string folder = folder_of(words[i]);
        if (folder.empty() && lstrcmpiA(words[i].c_str(), "/LOAD") == 0 && i + 1 < words.size())
            folder = folder_of(first_line_of(words[++i]));
        if (folder.empty())
            continue;
        log_line("folder " + folder);
        found = scan(folder, "") || found;
    }
    int result = found ? 1 : 0;
    log_line("result " + std::to_string(result));
    return result;
}

}  // namespace

#ifdef CYSCAN_CONSOLE
int main()
{
    return run_scan();
}
#else
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    return run_scan();
}
#endif
