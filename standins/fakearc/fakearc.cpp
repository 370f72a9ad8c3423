/* fakearc: one console program that stands in for the external archivers and self-extractor
 * makers coffer32 starts (LHA, ARJ, the ARC family, ZIP2EXE, cysepe32, cyipsepe, cysepe16),
 * installed under each of their names. It records what it was given and answers as scripted.
 *
 * Record (appended to %FAKEARC_LOG%, else fakearc.log beside the program), one block a run:
 *   run <name as started, upper case>
 *   cmdline <the raw command line>
 *   cwd <current folder>
 *   arg <n> <argument>                          one line per parsed argument
 *   file <argument> <path>                      an argument "@x" or "!x" naming a file, then
 *   | <line>                                    its lines, bytes as they are (OEM); a
 *                                               response file's "!x" lines are recorded so too
 *   hex <bytes>                                 the whole file, two hex digits a byte
 *   exit <code>
 *   end
 *
 * Script (%FAKEARC_SCRIPT%, else fakearc.script beside the program, optional): lines
 *   <name> <exit code> [output]
 * The first line whose name is the program's base name (no extension, any case) or "*" gives
 * the exit code and the text written to standard output ("\n" starts a new line). No line
 * matching: exit 0, no output. '#' starts a comment line.
 *
 * Change (%FAKEARC_APPEND%, optional): its text is appended to the archive argument (the first
 * argument after the command that is no switch, list or folder), standing for the change an
 * add or delete makes. Self-extractor (%FAKEARC_EXE%, optional): its text is written as
 * "<archive argument without extension>.EXE", as LHA "s" and ARJ "y -je" make one. Removal
 * (%FAKEARC_REMOVE% set): the archive argument is deleted, as a delete that empties it does. */
#include <windows.h>

#include <cctype>
#include <fcntl.h>
#include <io.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

static std::string beside_program(const char *file)
{
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string s(path, n < sizeof path ? n : 0);
    size_t slash = s.rfind('\\');
    return (slash == std::string::npos ? std::string() : s.substr(0, slash + 1)) + file;
}

static std::string env_or(const char *name, const char *file)
{
    char value[MAX_PATH];
    DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
    return n > 0 && n < sizeof value ? std::string(value) : beside_program(file);
}

static std::string upper(std::string s)
{
    for (char &c : s)
        c = (char)toupper((unsigned char)c);
    return s;
}

/* The program's own name as started (file part of argv[0] or of the module). */
static std::string started_name(void)
{
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string s(path, n < sizeof path ? n : 0);
    return upper(s.substr(s.find_last_of("\\/") + 1));
}

static std::string base_of(const std::string &name)
{
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

/* Arguments by the C runtime's rules (quotes group blanks, \" is a quote). */
static std::vector<std::string> split_command_line(const char *p)
{
    std::vector<std::string> args;
    while (*p) {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (!*p)
            break;
        std::string arg;
        bool quoted = false;
        for (; *p && (quoted || (*p != ' ' && *p != '\t')); ++p) {
            if (*p == '\\' && p[1] == '"') {
                arg += '"';
                ++p;
            } else if (*p == '"') {
                quoted = !quoted;
            } else {
                arg += *p;
            }
        }
        args.push_back(arg);
    }
    return args;
}

struct answer {
    int exit_code = 0;
    std::string output;
};

static answer scripted_answer(const std::string &base)
{
    answer a;
    FILE *f = fopen(env_or("FAKEARC_SCRIPT", "fakearc.script").c_str(), "rb");
    if (!f)
        return a;
    char line[2048];
    while (fgets(line, sizeof line, f)) {
        line[strcspn(line, "\r\n")] = '\0';
        if (line[0] == '#' || !line[0])
            continue;
        char name[260];
        int code = 0, used = 0;
        if (sscanf(line, "%259s %d %n", name, &code, &used) < 2)
            continue;
        if (strcmp(name, "*") != 0 && upper(name) != base)
            continue;
        a.exit_code = code;
        for (const char *p = line + used; *p; ++p) {
            if (p[0] == '\\' && p[1] == 'n') {
                a.output += "\r\n";
                ++p;
            } else {
                a.output += *p;
            }
        }
        if (!a.output.empty())
            a.output += "\r\n";
        break;
    }
    fclose(f);
    return a;
}

static void record_file(std::string &record, const std::string &arg, const std::string &path)
{
    record += "file " + arg + " " + path + "\n";
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) {
        record += "| <missing>\n";
        return;
    }
    char line[2048];
    std::vector<std::string> lists;
    while (fgets(line, sizeof line, f)) {
        line[strcspn(line, "\r\n")] = '\0';
        record += std::string("| ") + line + "\n";
        if (arg[0] == '@' && line[0] == '!' && line[1])
            lists.push_back(line);
    }
    rewind(f);
    record += "hex ";
    int c;
    while ((c = fgetc(f)) != EOF) {
        char two[3];
        snprintf(two, sizeof two, "%02x", c);
        record += two;
    }
    record += "\n";
    fclose(f);
    for (const std::string &list : lists)
        record_file(record, list, list.substr(1));
}

int main(void)
{
    const char *cmdline = GetCommandLineA();
    std::vector<std::string> args = split_command_line(cmdline);
    std::string name = started_name();
    answer a = scripted_answer(base_of(name));

    /* The log is shared by every run of a test: take it exclusively, waiting for another run. */
    std::string log_path = env_or("FAKEARC_LOG", "fakearc.log");
    HANDLE h = INVALID_HANDLE_VALUE;
    for (int tries = 0; tries < 200 && h == INVALID_HANDLE_VALUE; ++tries) {
        h = CreateFileA(log_path.c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            Sleep(10);
    }
    std::string record;
    char cwd[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof cwd, cwd);
    record += "run " + name + "\ncmdline " + cmdline + "\ncwd " + cwd + "\n";
    for (size_t i = 1; i < args.size(); ++i)
        record += "arg " + std::to_string(i) + " " + args[i] + "\n";
    /* Response and list files: "@file" (ARJ, LHA) and "!file" (ARJ's list). */
    for (size_t i = 1; i < args.size(); ++i)
        if (args[i].size() > 1 && (args[i][0] == '@' || args[i][0] == '!'))
            record_file(record, args[i], args[i].substr(1));
    std::string archive_arg;
    for (size_t i = 2; i < args.size() && archive_arg.empty(); ++i) {
        const std::string &arg = args[i];
        if (!arg.empty() && arg[0] != '/' && arg[0] != '-' && arg[0] != '@' && arg[0] != '!' && arg.back() != '\\')
            archive_arg = arg;
    }
    char change[512];
    DWORD change_size = GetEnvironmentVariableA("FAKEARC_APPEND", change, sizeof change);
    if (!archive_arg.empty() && change_size > 0 && change_size < sizeof change) {
        FILE *archive = fopen(archive_arg.c_str(), "ab");
        if (archive) {
            fwrite(change, 1, change_size, archive);
            fclose(archive);
        }
        record += "changed " + archive_arg + "\n";
    }
    if (!archive_arg.empty() && GetEnvironmentVariableA("FAKEARC_REMOVE", change, sizeof change) > 0) {
        DeleteFileA(archive_arg.c_str());
        record += "removed " + archive_arg + "\n";
    }
    DWORD exe_size = GetEnvironmentVariableA("FAKEARC_EXE", change, sizeof change);
    if (!archive_arg.empty() && exe_size > 0 && exe_size < sizeof change) {
        size_t slash = archive_arg.find_last_of("\\/:");
        size_t dot = archive_arg.rfind('.');
        std::string exe = (dot == std::string::npos || (slash != std::string::npos && dot < slash))
                              ? archive_arg : archive_arg.substr(0, dot);
        exe += ".EXE";
        FILE *made = fopen(exe.c_str(), "wb");
        if (made) {
            fwrite(change, 1, exe_size, made);
            fclose(made);
        }
        record += "made " + exe + "\n";
    }
    record += "exit " + std::to_string(a.exit_code) + "\nend\n";
    if (h != INVALID_HANDLE_VALUE) {
        DWORD put;
        WriteFile(h, record.data(), (DWORD)record.size(), &put, nullptr);
        CloseHandle(h);
    }
    _setmode(_fileno(stdout), _O_BINARY);   /* the script's line ends as given */
    fwrite(a.output.data(), 1, a.output.size(), stdout);
    fflush(stdout);
    return a.exit_code;
}
