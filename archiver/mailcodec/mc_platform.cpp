/* The codec's seam to Windows: string resources, the process error mode, the box for a missing
 * string and the clock of the busy pacing. Tests install their own record with mc_set_platform. */
#include "mc_int.h"

#include <windows.h>

static int real_load_string(unsigned id, char *buf, int size)
{
    return LoadStringA(GetModuleHandleA(nullptr), id, buf, size);
}

static void real_set_error_mode(unsigned mode)
{
    SetErrorMode(mode);
}

static void real_report_missing_string(const char *text)
{
    MessageBoxA(nullptr, text, "Coffer", MB_ICONERROR);
}

static long long real_now_seconds(void)
{
    return static_cast<long long>(GetTickCount64() / 1000);
}

static const mc_platform kRealPlatform = {real_load_string, real_set_error_mode,
                                          real_report_missing_string, real_now_seconds};
static const mc_platform *g_platform = &kRealPlatform;

/* mc_set_platform: installs a platform record; null restores the real one. */
void mc_set_platform(const mc_platform *platform)
{
    g_platform = platform ? platform : &kRealPlatform;
}

const mc_platform &mc_plat(void)
{
    return *g_platform;
}

/* mc_enter: called first by every entry point, so that no system box asks for a missing floppy
 * or an unreachable network file while the codec works. */
void mc_enter(void)
{
    mc_plat().set_error_mode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

/* mc_temp_folder: where temporary files of decoded data go, with a trailing separator. */
std::string mc_temp_folder(void)
{
    char path[MAX_PATH + 1];
    DWORD n = GetTempPathA(sizeof path, path);
    if (n == 0 || n >= sizeof path)
        return ".\\";
    std::string s(path, n);
    if (s.back() != '\\' && s.back() != '/')
        s += '\\';
    return s;
}
