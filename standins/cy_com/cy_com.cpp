/* cy.com: the DOS stub coffer32 runs external archiver commands through.
 *     cy.com ,<status file> <command>
 * runs the command with the command interpreter in this console, then writes its exit code as
 * a decimal number into the status file (whole: written beside it and renamed into place, so a
 * reader never sees part of it). Its own exit code is the command's; 255 when it could not run.
 * A status file named "WD<n>" gets the command's output (standard output and error) in "WO<n>"
 * beside it, the name the program reads the output from. */
#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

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
    if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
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
