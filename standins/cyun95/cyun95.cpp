// cyun95: stand-in for the setup-support library that tracks the changes a setup program makes
// for a later uninstall. Every call is appended to the log named by CYUN95_LOG ("name args");
// the answers come from CYUN95_ANSWERS, "name=value" pairs separated by commas (for example
// "is_version_ok=0,pre_setup_save=0"); an entry not named answers is_version_ok 1,
// already_running 0 and the rest 1.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void log_call(const char *name, const char *args)
{
    char path[MAX_PATH];
    if (!GetEnvironmentVariableA("CYUN95_LOG", path, sizeof path))
        return;
    if (FILE *f = fopen(path, "ab")) {
        fprintf(f, "%s%s%s\r\n", name, *args ? " " : "", args);
        fclose(f);
    }
}

int answer(const char *name, int fallback)
{
    char text[512];
    DWORD n = GetEnvironmentVariableA("CYUN95_ANSWERS", text, sizeof text);
    if (!n || n >= sizeof text)
        return fallback;
    size_t len = strlen(name);
    for (char *p = text; p && *p;) {
        if (strncmp(p, name, len) == 0 && p[len] == '=')
            return atoi(p + len + 1);
        p = strchr(p, ',');
        if (p)
            ++p;
    }
    return fallback;
}

int call(const char *name, const char *args, int fallback)
{
    log_call(name, args);
    return answer(name, fallback);
}

}  // namespace

extern "C" {
int WINAPI un_is_version_ok(void) { return call("is_version_ok", "", 1); }
int WINAPI un_already_running(void) { return call("already_running", "", 0); }
int WINAPI un_pre_setup_save(HWND, const char *setup_program)
{
    return call("pre_setup_save", setup_program ? setup_program : "", 1);
}
int WINAPI un_post_setup_uninstall(HWND, int view_changes)
{
    return call("post_setup_uninstall", view_changes ? "1" : "0", 1);
}
int WINAPI un_post_setup_cleanup(void) { return call("post_setup_cleanup", "", 1); }
int WINAPI un_deinstal_about(HWND) { return call("deinstal_about", "", 1); }
}
