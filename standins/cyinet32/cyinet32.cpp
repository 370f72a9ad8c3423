// cyinet32.dll stand-in: the browser-download support library. Each entry appends one line to
// the call log named by CYINET32_LOG ("IBSConfig 1", "IBSUninstall 0", "IBSIsDownload <arg>")
// and answers: IBSConfig and IBSUninstall 1 (CYINET32_FAIL set: 0); IBSIsDownload 1 when the
// argument holds "download", else 0.
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

void log_line(const char *format, const char *text, int number)
{
    char path[MAX_PATH];
    if (!GetEnvironmentVariableA("CYINET32_LOG", path, sizeof path))
        return;
    FILE *f = fopen(path, "ab");
    if (!f)
        return;
    if (text)
        fprintf(f, format, text);
    else
        fprintf(f, format, number);
    fputs("\r\n", f);
    fclose(f);
}

int answer(void)
{
    char value[4];
    return GetEnvironmentVariableA("CYINET32_FAIL", value, sizeof value) ? 0 : 1;
}

}  // namespace

extern "C" {

__declspec(dllexport) int WINAPI IBSConfig(HWND, int install)
{
    log_line("IBSConfig %d", nullptr, install);
    return answer();
}

__declspec(dllexport) int WINAPI IBSUninstall(HWND, int interactive)
{
    log_line("IBSUninstall %d", nullptr, interactive);
    return answer();
}

#ifndef CYINET32_NO_IS_DOWNLOAD
__declspec(dllexport) int WINAPI IBSIsDownload(HWND, const char *argument, int, int)
{
    log_line("IBSIsDownload %s", argument ? argument : "", 0);
    return argument && strstr(argument, "download") ? 1 : 0;
}
#endif
}
