// coffer_ops_bench <archive> <target>: opens an archive as coffer32 does (a .tgz answers Yes to
// "decompress it to a temporary folder and open it?") into the real archive list, then extracts
// every entry to <target> with folder names and overwrite, and prints the milliseconds of each
// step and the bytes per second of the extraction.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "archiver/core/app/startup.h"
#include "archiver/core/coffer.h"
#include "archiver/core/common/common.h"
#include "archiver/core/common/services.h"
#include "archiver/core/list/list_view.h"
#include "archiver/core/system/system.h"
#include "archiver/ops/ops.h"

static int answer_yes(const char *text, const char *, UINT style)
{
    std::printf("box: %.120s\n", text);
    return (style & 0xF) == MB_YESNO ? IDYES : IDOK;
}

static double now_ms()
{
    LARGE_INTEGER f, c;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    return double(c.QuadPart) * 1000.0 / double(f.QuadPart);
}

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: coffer_ops_bench <archive> <target>\n");
        return 2;
    }
    g_coffer.instance = GetModuleHandleA(nullptr);
    set_prompt_hook(answer_yes);
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, sizeof exe);
    *(strrchr(exe, '\\') + 1) = 0;
    lstrcpynA(g_program_folder, exe, MAX_PATH);
    std::string program = std::string(exe) + "coffer32.exe";
    g_version_program_path = program.c_str();
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    lstrcpynA(g_coffer.temp_prefix, temp, MAX_PATH);
    HWND parent = CreateWindowExA(0, "STATIC", "bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600, nullptr,
                                  nullptr, g_coffer.instance, nullptr);
    g_coffer.main_window = parent;
    g_list.create(parent);

    double t0 = now_ms();
    if (!open_archive_file(argv[1], false)) {
        std::printf("open failed\n");
        return 1;
    }
    double t1 = now_ms();
    std::printf("open (%s): %.0f ms, %d entries\n", g_current_archive.temporary_copy ? "through the inner archive" : "direct",
                t1 - t0, g_list.entry_count());
    CreateDirectoryA(argv[2], nullptr);
    bool failed = true;
    extract_entries(false, nullptr, argv[2], true, true, &failed);
    double t2 = now_ms();
    double bytes = double(g_list.total_original());
    std::printf("extract: %.0f ms%s, %.1f MB/s\n", t2 - t1, failed ? " (failed)" : "", bytes / 1048576.0 / ((t2 - t1) / 1000.0));
    std::printf("open + extract: %.0f ms\n", t2 - t0);
    close_archive();
    g_list.destroy();
    DestroyWindow(parent);
    unload_libraries();
    return failed ? 1 : 0;
}
