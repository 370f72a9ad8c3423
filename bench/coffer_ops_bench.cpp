// coffer_ops_bench <archive> <target>: opens an archive as coffer32 does (a .tgz answers Yes to
// "decompress it to a temporary folder and open it?") into the real archive list, then extracts
// every entry to <target> with folder names and overwrite, and prints the milliseconds of each
// step and the bytes per second of the extraction. The window has the program's status bar, its
// meter and its status-text hook, so every per-file update of the extraction is drawn as in
// coffer32 itself.
// coffer_ops_bench --copy <tree> <target>: every file below the tree copied into the target in
// 1 MB blocks: the plain loop for an extracted tree of mixed files.
// coffer_ops_bench --plain <count> <size> <target>: the plain Wine loop for the same files: count
// files of size bytes, 1,000 to a folder (d000\f000000.txt ...), each created, written once
// and closed: the least any extraction of those files costs here.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "archiver/core/app/startup.h"
#include "archiver/core/bars/status_bar.h"
#include "archiver/core/coffer.h"
#include "archiver/core/common/common.h"
#include "archiver/core/common/services.h"
#include "archiver/core/list/list_view.h"
#include "archiver/core/system/system.h"
#include "archiver/ops/ops.h"

/* Yes to the inner archive's question; No to "see the log?" after a failure (the log is printed). */
static int answer_yes(const char *text, const char *, UINT style)
{
    std::printf("box: %.120s\n", text);
    if (std::strstr(text, "Coffer encuentra problemas"))
        return IDNO;
    return (style & 0xF) == MB_YESNO ? IDYES : IDOK;
}

static double now_ms()
{
    LARGE_INTEGER f, c;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    return double(c.QuadPart) * 1000.0 / double(f.QuadPart);
}

/* The thread's own processor time (user and kernel), ms: less moved by other loads than the clock. */
static double thread_cpu_ms()
{
    FILETIME created, ended, kernel, user;
    if (!GetThreadTimes(GetCurrentThread(), &created, &ended, &kernel, &user))
        return 0;
    auto ms = [](const FILETIME &t) { return double((uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 10000.0; };
    return ms(kernel) + ms(user);
}

static void show_status(const char *text)
{
    g_status.set_text(0, text);
}

static int plain_loop(int count, int size, const char *target)
{
    std::string data(size_t(size), 'x');
    CreateDirectoryA(target, nullptr);
    double t0 = now_ms();
    for (int i = 0; i < count; i++) {
        char path[MAX_PATH];
        if (i % 1000 == 0) {
            snprintf(path, sizeof path, "%s\\d%03d", target, i / 1000);
            CreateDirectoryA(path, nullptr);
        }
        snprintf(path, sizeof path, "%s\\d%03d\\f%06d.txt", target, i / 1000, i);
        HANDLE h = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD wrote = 0;
        if (h == INVALID_HANDLE_VALUE || !WriteFile(h, data.data(), DWORD(size), &wrote, nullptr)) {
            std::printf("plain loop: %s failed\n", path);
            return 1;
        }
        CloseHandle(h);
    }
    double t = now_ms() - t0;
    std::printf("plain loop: %.0f ms, %d files, %.3f ms a file\n", t, count, t / count);
    return 0;
}

/* Copies every file below `from` into `to`; returns the files copied. */
static int copy_tree(const std::string &from, const std::string &to, std::vector<char> &buffer)
{
    CreateDirectoryA(to.c_str(), nullptr);
    int files = 0;
    WIN32_FIND_DATAA fd;
    HANDLE find = FindFirstFileA((from + "\\*").c_str(), &fd);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    do {
        std::string name = fd.cFileName;
        if (name == "." || name == "..")
            continue;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            files += copy_tree(from + "\\" + name, to + "\\" + name, buffer);
            continue;
        }
        HANDLE in = CreateFileA((from + "\\" + name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        HANDLE out = CreateFileA((to + "\\" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD got = 0, wrote = 0;
        while (in != INVALID_HANDLE_VALUE && ReadFile(in, buffer.data(), DWORD(buffer.size()), &got, nullptr) && got > 0)
            WriteFile(out, buffer.data(), got, &wrote, nullptr);
        CloseHandle(in);
        CloseHandle(out);
        files++;
    } while (FindNextFileA(find, &fd));
    FindClose(find);
    return files;
}

static int copy_loop(const char *from, const char *to)
{
    std::vector<char> buffer(1 << 20);
    double t0 = now_ms();
    int files = copy_tree(from, to, buffer);
    double t = now_ms() - t0;
    std::printf("plain loop: %.0f ms, %d files, %.3f ms a file\n", t, files, t / (files ? files : 1));
    return 0;
}

int main(int argc, char **argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--copy") == 0)
        return copy_loop(argv[2], argv[3]);
    if (argc == 5 && std::strcmp(argv[1], "--plain") == 0)
        return plain_loop(std::atoi(argv[2]), std::atoi(argv[3]), argv[4]);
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
    ops_install();
    create_status_bar(parent);
    g_coffer.hooks.set_status_text = show_status;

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
    double c1 = thread_cpu_ms();
    extract_entries(false, nullptr, argv[2], true, true, &failed);
    double t2 = now_ms();
    double c2 = thread_cpu_ms();
    if (failed)
        for (const char *line = output_log_first(); line; line = output_log_next())
            std::printf("log: %s\n", line);
    double bytes = double(g_list.total_original());
    std::printf("extract: %.0f ms%s, %.1f MB/s\n", t2 - t1, failed ? " (failed)" : "", bytes / 1048576.0 / ((t2 - t1) / 1000.0));
    std::printf("open + extract: %.0f ms\n", t2 - t0);
    std::printf("extract processor time: %.0f ms\n", c2 - c1);
    std::printf("extract per entry: %.3f ms (%d entries)\n", (t2 - t1) / (g_list.entry_count() ? g_list.entry_count() : 1),
                g_list.entry_count());
    close_archive();
    g_list.destroy();
    DestroyWindow(parent);
    unload_libraries();
    return failed ? 1 : 0;
}
