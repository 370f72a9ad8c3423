/* cy.com: the DOS stub coffer32 runs external archiver commands through.
 *     cy.com ,<status file> <command>
 * runs the command with the command interpreter in this console, then writes its exit code as
 * a decimal number into the status file (whole: written beside it and renamed into place, so a
 * reader never sees part of it). Its own exit code is the command's; 255 when it could not run.
 * A status file named "WD<n>" gets the command's output (standard output and error) in "WO<n>"
 * beside it, the name the program reads the output from.
 *
 * The batch files coffer32 writes for its archivers hold nothing the interpreter has to work
 * out: "@echo off", perhaps a drive and a "cd" into a folder of it, and one program line. Such
 * a batch is run by cy.com itself (the program started in that folder, with the line as it
 * stands), which saves a start of the command interpreter, as long as a start of any program.
 * Anything more (other commands, redirection, pipes, variables, a program found through the
 * search path, a program that does not start) goes to the interpreter as before. */
#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char *skip_blanks(const char *p)
{
    while (*p == ' ' || *p == '\t')
        p++;
    return p;
}

/* Skips the program's own name, quoted or not. */
const char *after_program_name(const char *p)
{
    p = skip_blanks(p);
    if (*p == '"') {
        const char *end = strchr(p + 1, '"');
        return end ? end + 1 : p + strlen(p);
    }
    while (*p && *p != ' ' && *p != '\t')
        p++;
    return p;
}

bool write_status(const std::string &path, DWORD code)
{
    const std::string part = path + ".part";
    HANDLE h = CreateFileA(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    char text[16];
    int n = snprintf(text, sizeof text, "%lu\r\n", static_cast<unsigned long>(code));
    DWORD written = 0;
    bool ok = WriteFile(h, text, DWORD(n), &written, nullptr) && written == DWORD(n);
    ok = CloseHandle(h) && ok;
    return ok && MoveFileExA(part.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

/* "<folder>WO<n>" for a status file "<folder>WD<n>", else "". */
std::string output_file_for(const std::string &status)
{
    size_t name = status.find_last_of("\\/:");
    name = name == std::string::npos ? 0 : name + 1;
    if (status.size() < name + 3 || toupper((unsigned char)status[name]) != 'W' ||
        toupper((unsigned char)status[name + 1]) != 'D')
        return std::string();
    std::string out = status;
    out[name + 1] = 'O';
    return out;
}

/* The lines of a file of at most 4 KB, without their line ends. False when it cannot be read
 * or is larger. */
bool read_lines(const std::string &path, std::vector<std::string> *lines)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    char text[4097];
    DWORD n = 0;
    bool ok = ReadFile(h, text, sizeof text, &n, nullptr) && n < sizeof text;
    CloseHandle(h);
    if (!ok)
        return false;
    std::string line;
    for (DWORD i = 0; i <= n; i++) {
        if (i == n || text[i] == '\n') {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines->push_back(line);
            line.clear();
        } else {
            line += text[i];
        }
    }
    return true;
}

bool ends_with_folded(const std::string &s, const char *tail)
{
    size_t n = strlen(tail);
    return s.size() >= n && _stricmp(s.c_str() + s.size() - n, tail) == 0;
}

/* What a plain batch does: the folder to start in ("" for this one's) and the program line. */
struct plain_batch {
    std::string folder;
    std::string line;
};

/* Whether the batch `command` names is plain (above); its folder and line in *out. */
bool read_plain_batch(const std::string &command, plain_batch *out)
{
    if (!ends_with_folded(command, ".bat") && !ends_with_folded(command, ".cmd"))
        return false;
    if (command.find_first_of(" \t\"") != std::string::npos)
        return false;
    std::vector<std::string> lines;
    if (!read_lines(command, &lines))
        return false;
    char drive = 0;
    bool echo_off = false;
    for (std::string &raw : lines) {
        std::string line = skip_blanks(raw.c_str());
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        if (line.empty())
            continue;
        if (!out->line.empty())
            return false;   /* a line after the program's */
        if (!echo_off) {
            if (_stricmp(line.c_str(), "@echo off") != 0)
                return false;
            echo_off = true;
        } else if (line.size() == 2 && line[1] == ':' && isalpha((unsigned char)line[0])) {
            drive = char(toupper((unsigned char)line[0]));
        } else if (_strnicmp(line.c_str(), "cd ", 3) == 0) {
            /* a folder of the drive made current just before, named whole */
            std::string folder = skip_blanks(line.c_str() + 3);
            if (!drive || folder.size() < 3 || toupper((unsigned char)folder[0]) != drive || folder[1] != ':' ||
                folder[2] != '\\' || folder.find_first_of("\"%^&|<>()") != std::string::npos)
                return false;
            out->folder = folder;
        } else {
            out->line = line;
        }
    }
    if (out->line.empty() || (drive && out->folder.empty()))
        return false;
    /* nothing the interpreter would change or act on */
    if (out->line[0] == '@' || out->line.find_first_of("%^&|<>()") != std::string::npos)
        return false;
    /* the program named whole, with its extension: what the interpreter would start too */
    std::string program;
    const char *p = out->line.c_str();
    if (*p == '"') {
        const char *end = strchr(p + 1, '"');
        if (!end)
            return false;
        program.assign(p + 1, end);
    } else {
        program.assign(p, after_program_name(p));
    }
    if (program.size() < 4 || program[1] != ':' || program[2] != '\\' ||
        !(ends_with_folded(program, ".exe") || ends_with_folded(program, ".com")))
        return false;
    DWORD attributes = GetFileAttributesA(program.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

/* Starts a plain batch's program as the interpreter would: the line read in the OEM code page
 * (the batch's, and that of the new console coffer32 gives this program), in the batch's
 * folder. The console itself is not asked: under Wine any console call waits until the console
 * host has made its window, about a second after this program started, and the archiver would
 * start that much later. */
bool start_plain_batch(const plain_batch &batch, STARTUPINFOA &si, PROCESS_INFORMATION *pi)
{
    UINT page = GetOEMCP();
    int n = MultiByteToWideChar(page, 0, batch.line.c_str(), -1, nullptr, 0);
    if (n <= 0)
        return false;
    std::wstring line(size_t(n), L'\0');
    MultiByteToWideChar(page, 0, batch.line.c_str(), -1, &line[0], n);
    std::wstring folder;
    if (!batch.folder.empty()) {
        n = MultiByteToWideChar(page, 0, batch.folder.c_str(), -1, nullptr, 0);
        if (n <= 0)
            return false;
        folder.assign(size_t(n), L'\0');
        MultiByteToWideChar(page, 0, batch.folder.c_str(), -1, &folder[0], n);
    }
    STARTUPINFOW siw = {};
    siw.cb = sizeof siw;
    siw.dwFlags = si.dwFlags;
    siw.hStdInput = si.hStdInput;
    siw.hStdOutput = si.hStdOutput;
    siw.hStdError = si.hStdError;
    return CreateProcessW(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr,
                          folder.empty() ? nullptr : folder.c_str(), &siw, pi);
}

}  // namespace

int main()
{
    const char *p = skip_blanks(after_program_name(GetCommandLineA()));
    if (*p != ',') {
        fprintf(stderr, "usage: cy.com ,<status file> <command>\n");
        return 255;
    }
    p++;
    std::string status;
    if (*p == '"') {
        const char *end = strchr(p + 1, '"');
        status.assign(p + 1, end ? end : p + strlen(p));
        p = end ? end + 1 : p + strlen(p);
    } else {
        while (*p && *p != ' ' && *p != '\t')
            status += *p++;
    }
    const std::string command = skip_blanks(p);
    if (status.empty() || command.empty()) {
        fprintf(stderr, "usage: cy.com ,<status file> <command>\n");
        return 255;
    }

    char interpreter[MAX_PATH];
    DWORD n = GetEnvironmentVariableA("COMSPEC", interpreter, sizeof interpreter);
    if (n == 0 || n >= sizeof interpreter)
        strcpy(interpreter, "cmd.exe");
    /* /s: the interpreter takes off exactly the outer quotes, so a quoted program survives */
    std::string line = std::string("\"") + interpreter + "\" /s /c \"" + command + "\"";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    HANDLE output = INVALID_HANDLE_VALUE;
    const std::string output_path = output_file_for(status);
    if (!output_path.empty()) {
        SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
        output = CreateFileA(output_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (output != INVALID_HANDLE_VALUE) {
            si.dwFlags = STARTF_USESTDHANDLES;
            si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
            si.hStdOutput = si.hStdError = output;
        }
    }
    PROCESS_INFORMATION pi = {};
    DWORD code = 255;
    plain_batch plain;
    bool started = read_plain_batch(command, &plain) && start_plain_batch(plain, si, &pi);
    if (started || CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        WaitForSingleObject(pi.hProcess, INFINITE);
        if (!GetExitCodeProcess(pi.hProcess, &code))
            code = 255;
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    } else {
        fprintf(stderr, "cy.com: cannot run %s (error %lu)\n", command.c_str(), GetLastError());
    }
    if (output != INVALID_HANDLE_VALUE)
        CloseHandle(output);
    if (!write_status(status, code)) {
        fprintf(stderr, "cy.com: cannot write %s\n", status.c_str());
        return 255;
    }
    return int(code);
}
