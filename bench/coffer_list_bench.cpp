// coffer_list_bench <zip>: opens a zip archive into coffer32's real archive list (a visible
// window under Xvfb) through cy32.dll and prints the milliseconds of: open to shown and sorted,
// then the sorts by name, size, date and a second click on date (reversed).
#include <windows.h>

#include <cstdio>
#include <string>

#include "archiver/core/app/startup.h"
#include "archiver/core/coffer.h"
#include "archiver/core/common/common.h"
#include "archiver/core/common/services.h"
#include "archiver/core/list/list_view.h"
#include "archiver/core/system/system.h"
#include "archiver/ops/ops.h"

static int quiet(const char *text, const char *, UINT)
{
    std::printf("box: %s\n", text);
    return IDOK;
}

static double now_ms()
{
    LARGE_INTEGER f, c;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    return double(c.QuadPart) * 1000.0 / double(f.QuadPart);
}

static void pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: coffer_list_bench <zip>\n");
        return 2;
    }
    g_coffer.instance = GetModuleHandleA(nullptr);
    set_prompt_hook(quiet);
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, sizeof exe);
    *(strrchr(exe, '\\') + 1) = 0;
    lstrcpynA(g_program_folder, exe, MAX_PATH);
    std::string program = std::string(exe) + "coffer32.exe";
    g_version_program_path = program.c_str();
    g_comctl32_version.set_dll("comctl32.dll", 0);
    if (!load_compression_engine())
        return 1;
    ops_install();   /* the open archive's facts, as the program has them */
    HWND parent = CreateWindowExA(0, "STATIC", "bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600, nullptr,
                                  nullptr, g_coffer.instance, nullptr);
    g_list.create(parent);
    MoveWindow(g_list.window(), 0, 0, 780, 560, TRUE);
    pump();

    double t0 = now_ms();
    if (!open_archive_file(argv[1], false)) {
        std::printf("open failed\n");
        return 1;
    }
    UpdateWindow(g_list.window());
    double t1 = now_ms();
    std::printf("entries %d\n", g_list.entry_count());
    std::printf("open, shown and sorted: %.0f ms\n", t1 - t0);
    struct {
        const char *what;
        int key;
    } const sorts[] = {{"sort by name", 0}, {"sort by size", 3}, {"sort by date", 2}, {"date again (reversed)", 2}};
    g_list.set_sort(9, true);
    for (const auto &s : sorts) {
        double a = now_ms();
        g_list.set_sort(s.key, false);
        UpdateWindow(g_list.window());
        std::printf("%s: %.0f ms\n", s.what, now_ms() - a);
    }
    close_archive();
    g_list.destroy();
    DestroyWindow(parent);
    unload_libraries();
    return 0;
}
