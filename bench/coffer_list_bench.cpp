// coffer_list_bench <zip>: opens a zip archive into coffer32's real archive list (a visible
// window under Xvfb) through cy32.dll and prints the milliseconds of: open to shown and sorted,
// then the sorts by name, size, date and a second click on date (reversed). Then the plain Wine
// loop for the same rows (the ceiling): the zip read whole, its central directory's names, sizes
// and dates turned into texts, and a bare virtual report list (its texts asked for as shown)
// given the count and painted; and, for comparison, a bare list filled row by row.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_util.h"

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

/* The ceiling's rows: the zip read whole and its central directory walked; false when it is not
 * a plain zip (no comment, no zip64). */
static bool read_rows(const char *path, std::vector<std::vector<std::string>> *rows)
{
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size;
    GetFileSizeEx(h, &size);
    std::vector<unsigned char> data(size_t(size.QuadPart));
    DWORD got = 0;
    size_t at = 0;
    while (at < data.size() && ReadFile(h, data.data() + at, DWORD(std::min<size_t>(data.size() - at, 1 << 20)), &got,
                                        nullptr) && got)
        at += got;
    CloseHandle(h);
    auto u16 = [&](size_t p) { return unsigned(data[p]) | unsigned(data[p + 1]) << 8; };
    auto u32 = [&](size_t p) { return u16(p) | u16(p + 2) << 16; };
    if (data.size() < 22 || u32(data.size() - 22) != 0x06054b50)
        return false;
    size_t p = u32(data.size() - 6);
    unsigned count = u16(data.size() - 12);
    for (unsigned i = 0; i < count && p + 46 <= data.size() && u32(p) == 0x02014b50; i++) {
        unsigned name_len = u16(p + 28), extra = u16(p + 30), comment = u16(p + 32);
        unsigned time = u16(p + 12), date = u16(p + 14);
        std::string name(reinterpret_cast<const char *>(&data[p + 46]), name_len);
        size_t slash = name.rfind('/');
        char size_text[32], date_text[32];
        snprintf(size_text, sizeof size_text, "%u", u32(p + 24));
        snprintf(date_text, sizeof date_text, "%02u/%02u/%04u %02u:%02u", date & 31, (date >> 5) & 15,
                 1980 + (date >> 9), time >> 11, (time >> 5) & 63);
        rows->push_back({slash == std::string::npos ? name : name.substr(slash + 1), date_text, size_text,
                         slash == std::string::npos ? std::string() : name.substr(0, slash)});
        p += 46 + name_len + extra + comment;
    }
    return true;
}

static const std::vector<std::vector<std::string>> *g_rows;

/* The virtual list's host: hands out the rows' texts as the list asks for them. */
static LRESULT CALLBACK host_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_NOTIFY && reinterpret_cast<NMHDR *>(lp)->code == LVN_GETDISPINFOA && g_rows) {
        LVITEMA &item = reinterpret_cast<NMLVDISPINFOA *>(lp)->item;
        if ((item.mask & LVIF_TEXT) && item.iItem >= 0 && size_t(item.iItem) < g_rows->size() && item.iSubItem < 4)
            lstrcpynA(item.pszText, (*g_rows)[size_t(item.iItem)][size_t(item.iSubItem)].c_str(), item.cchTextMax);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

/* A bare virtual report list of the rows, counted and painted; its milliseconds. */
static double virtual_fill_ms(HWND parent, const std::vector<std::vector<std::string>> &rows)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = host_proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "BenchListHost";
    RegisterClassA(&wc);
    g_rows = &rows;
    double t = now_ms();
    HWND host = CreateWindowExA(0, "BenchListHost", "", WS_CHILD | WS_VISIBLE, 0, 0, 780, 560, parent, nullptr,
                                wc.hInstance, nullptr);
    HWND list = CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA, 0, 0, 780, 560,
                                host, nullptr, wc.hInstance, nullptr);
    for (int i = 0; i < 4; ++i) {
        LVCOLUMNA column = {};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.pszText = const_cast<char *>("c");
        column.cx = 150;
        SendMessageA(list, LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&column));
    }
    SendMessageA(list, LVM_SETITEMCOUNT, rows.size(), 0);
    UpdateWindow(list);
    t = now_ms() - t;
    DestroyWindow(host);
    g_rows = nullptr;
    return t;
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
    benchutil::Pump();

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
    double c0 = now_ms();
    std::vector<std::vector<std::string>> rows;
    if (read_rows(argv[1], &rows)) {
        RECT area = {0, 0, 780, 560};
        double read = now_ms() - c0;
        double shown = virtual_fill_ms(parent, rows);
        std::printf("plain Wine read + virtual list (ceiling): %.0f ms (read %.0f, count and paint %.0f; %zu rows)\n",
                    read + shown, read, shown, rows.size());
        double fill = benchutil::BareFill(parent, rows, area) * 1000.0;
        std::printf("plain Wine read + list filled row by row: %.0f ms\n", read + fill);
    }
    g_list.destroy();
    DestroyWindow(parent);
    unload_libraries();
    return 0;
}
