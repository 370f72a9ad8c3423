/* The error report file "C:\CofferErrorReportLog.Txt": its heading, the exception section
 * (addresses, frame chain, registers) and the state dump (program folder, open archive,
 * browser, system libraries, scratch buffers, platform flags, old ini file, settings). Also
 * written on its own by the "/dump" switch. */
#include "common.h"
#include "error_report.h"

#include <cstdio>
#include <cstring>

#include "coffer.h"
#include "resource_ids.h"
#include "settings/settings.h"
#include "system/system.h"

// Writes a plain-text diagnosis of the running process to a stream that the caller has already
// opened. The exception section takes its input from g_coffer.exception_code and
// g_coffer.exception_context, so these must be set before it is called; without them it describes
// its own call stack. The state dump calls one static writer per topic in a fixed order. These
// writers read g_coffer, the registry and the disk at that moment, and put a placeholder or
// nothing where a source is absent. write_state_dump_file joins the heading and the dump for a run
// without an exception and handles the file itself.
const char kErrorReportPath[] = "C:\\CofferErrorReportLog.Txt";
static const char kProgramVersion[] = "7.0";

/* Addresses print at the width of a pointer. */
#ifdef _WIN64
#define ADDR_FMT "%016llx"
// ADDR_FMT and addr_t must change together, because the value goes through fprintf's variable
// arguments, where a size mismatch garbles the output. On 64-bit Windows a long has only 32 bits,
// hence long long here. The address 0x401000 prints as 0000000000401000 in this build and as
// 00401000 in the 32-bit one.
typedef unsigned long long addr_t;
#else
#define ADDR_FMT "%08lx"
typedef unsigned long addr_t;
#endif

// The bit count comes from the pointer size of this build, 8 * 8 = 64 or 4 * 8 = 32, so it tells
// which register layout and address width the rest of the report uses.
void write_report_heading(FILE *f)
{
    fprintf(f, "Coffer Error Report Log\n\nCoffer %s (%d-bit)\n\n", kProgramVersion, int(sizeof(void *) * 8));
}

/* True when the bytes lie in committed, readable memory (probed, never touched blindly). */
static bool is_readable(const void *address, size_t size)
{
    // VirtualQuery describes one run of pages with equal attributes, so a range that crosses runs
    // is checked piece by piece. For 16 bytes that start 8 bytes before the end of a run, here is
    // 8, size drops to 8 and the next run is queried from its first byte.
    MEMORY_BASIC_INFORMATION info;
    const char *p = static_cast<const char *>(address);
    while (size > 0) {
        // Guard pages count as unreadable although they are committed: touching one raises an
        // exception and removes the guard, which must not happen while a failure is being
        // reported.
        if (!VirtualQuery(p, &info, sizeof info) || info.State != MEM_COMMIT ||
            (info.Protect & (PAGE_NOACCESS | PAGE_GUARD)) != 0)
            return false;
        const char *region_end = static_cast<const char *>(info.BaseAddress) + info.RegionSize;
        size_t here = size_t(region_end - p);
        if (here >= size)
            return true;
        size -= here;
        p = region_end;
    }
    return true;
}

/**********************************************************************
 * write_frame_chain
 *
 * Walks the chain of frame pointers (next frame, return address) from the given frame; stops
 * at the first frame that is unreadable or not above the one before.
 */
static void write_frame_chain(FILE *f, const void *frame)
{
    // At p[0] lies the caller's saved frame pointer and at p[1] the return address, so both slots
    // (16 bytes in a 64-bit build, 8 in a 32-bit one) must be readable before either is used. The
    // limit of 64 frames keeps the report short after a runaway recursion.
    const void *const *p = static_cast<const void *const *>(frame);
    for (int count = 0; p && count < 64 && is_readable(p, 2 * sizeof(void *)); count++) {
        fprintf(f, "Return address = " ADDR_FMT "\n", addr_t(reinterpret_cast<UINT_PTR>(p[1])));
        // The stack grows downwards, so a caller's frame lies at a higher address. Requiring a
        // strict rise ends the walk on a null link and makes a loop impossible in a damaged chain.
        // The return address of the current frame has already been printed by then.
        const void *const *next = static_cast<const void *const *>(p[0]);
        if (next <= p)
            break;
        p = next;
    }
    fputs("\n", f);
}

// Prints just the register groups that the context holds, since the fields of other groups are not
// filled in.
static void write_registers(FILE *f, const CONTEXT *c)
{
#ifdef _WIN64
    // The comparison with the whole constant is needed because each CONTEXT_ group value also
    // carries the processor's own bit. On x64 CONTEXT_CONTROL is 0x100001 and CONTEXT_INTEGER is
    // 0x100002: a context with only the control group still gives 0x100000 when masked with the
    // integer group, which is nonzero but not a match.
    if ((c->ContextFlags & CONTEXT_SEGMENTS) == CONTEXT_SEGMENTS)
        fprintf(f, "Segment Registers:\n    DS: %08lx\n    ES: %08lx\n    FS: %08lx\n    GS: %08lx\n\n",
                (unsigned long)c->SegDs, (unsigned long)c->SegEs, (unsigned long)c->SegFs, (unsigned long)c->SegGs);
    if ((c->ContextFlags & CONTEXT_INTEGER) == CONTEXT_INTEGER)
        fprintf(f,
                "General Registers:\n   RAX: %016llx\n   RBX: %016llx\n   RCX: %016llx\n   RDX: %016llx\n"
                "   RSI: %016llx\n   RDI: %016llx\n\n",
                (unsigned long long)c->Rax, (unsigned long long)c->Rbx, (unsigned long long)c->Rcx,
                (unsigned long long)c->Rdx, (unsigned long long)c->Rsi, (unsigned long long)c->Rdi);
    if ((c->ContextFlags & CONTEXT_CONTROL) == CONTEXT_CONTROL)
        fprintf(f, "Control Registers:\n   RBP: %016llx\n   RSP: %016llx\n    SS: %08lx\n\n",
                (unsigned long long)c->Rbp, (unsigned long long)c->Rsp, (unsigned long)c->SegSs);
#else
    if ((c->ContextFlags & CONTEXT_SEGMENTS) == CONTEXT_SEGMENTS)
        fprintf(f, "Segment Registers:\n    DS: %08lx\n    ES: %08lx\n    FS: %08lx\n    GS: %08lx\n\n",
                (unsigned long)c->SegDs, (unsigned long)c->SegEs, (unsigned long)c->SegFs, (unsigned long)c->SegGs);
    if ((c->ContextFlags & CONTEXT_INTEGER) == CONTEXT_INTEGER)
        fprintf(f,
                "General Registers:\n   EAX: %08lx\n   EBX: %08lx\n   ECX: %08lx\n   EDX: %08lx\n"
                "   ESI: %08lx\n   EDI: %08lx\n\n",
                (unsigned long)c->Eax, (unsigned long)c->Ebx, (unsigned long)c->Ecx, (unsigned long)c->Edx,
                (unsigned long)c->Esi, (unsigned long)c->Edi);
    if ((c->ContextFlags & CONTEXT_CONTROL) == CONTEXT_CONTROL)
        fprintf(f, "Control Registers:\n   EBP: %08lx\n   ESP: %08lx\n    SS: %08lx\n\n", (unsigned long)c->Ebp,
                (unsigned long)c->Esp, (unsigned long)c->SegSs);
#endif
}

/**********************************************************************
 * write_exception_section
 *
 * Code addresses that place the build, the exception and its instruction, the frame chain
 * (from the exception's frame, else from here) and the registers of the exception.
 */
void write_exception_section(FILE *f)
{
    // The labels are fixed text; the values are the load addresses of app_main and of this
    // function. Compared with a link map they give the offset for the return addresses below: if
    // the map has app_main at 0x401000 and the report shows 0x501000, subtract 0x100000 from each
    // address of this module.
    fprintf(f, "\n\nabout:      " ADDR_FMT "\n", addr_t(reinterpret_cast<UINT_PTR>(&app_main)));
    fprintf(f, "output_context_info: " ADDR_FMT "\n\n", addr_t(reinterpret_cast<UINT_PTR>(&write_exception_section)));
    const CONTEXT *c = g_coffer.exception_context;
    // The starting point when no exception was recorded: the walk then shows how the reporter
    // itself was reached.
    const void *frame = __builtin_frame_address(0);
    // A code of 0 means that no exception was recorded. With a code but no context the instruction
    // pointer prints as 0 and the walk keeps this function's own frame.
    if (g_coffer.exception_code) {
        fprintf(f, "\nException code = %08lx\n\n", (unsigned long)g_coffer.exception_code);
#ifdef _WIN64
        fprintf(f, "Instruction ptr: " ADDR_FMT "\n\n", addr_t(c ? c->Rip : 0));
        if (c)
            frame = reinterpret_cast<const void *>(UINT_PTR(c->Rbp));
#else
        fprintf(f, "Instruction ptr: " ADDR_FMT "\n\n", addr_t(c ? c->Eip : 0));
        if (c)
            frame = reinterpret_cast<const void *>(UINT_PTR(c->Ebp));
#endif
    }
    write_frame_chain(f, frame);
    if (c)
        write_registers(f, c);
}

/* "%-18s  " with the local date and time of a file time, or 20 blanks for a zero time. */
static void write_file_time(FILE *f, const FILETIME &time)
{
    // Both branches fill 20 columns (18 padded plus 2 blanks), which keeps the table aligned. File
    // systems that do not record a creation or access time report it as zero.
    if (time.dwLowDateTime == 0 && time.dwHighDateTime == 0) {
        fprintf(f, "%20s", "");
        return;
    }
    FILETIME local;
    SYSTEMTIME st;
    FileTimeToLocalFileTime(&time, &local);
    FileTimeToSystemTime(&local, &st);
    char date[32] = "", clock[32] = "", both[80];
    GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, date, sizeof date);
    GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &st, nullptr, clock, sizeof clock);
    snprintf(both, sizeof both, "%s  %s", date, clock);
    fprintf(f, "%-18s  ", both);
}

// Lists the folder that holds the executable, not the current folder, which moves when an archive
// is opened.
static void write_program_folder(FILE *f)
{
    char pattern[MAX_PATH + 8] = "";
    GetModuleFileNameA(nullptr, pattern, MAX_PATH);
    // Cuts after the last backslash, so "C:\Coffer\coffer32.exe" becomes "C:\Coffer\" and then
    // "C:\Coffer\*.*". The 8 spare bytes of the buffer leave room for the wildcard after a path of
    // full length.
    char *cut = strrchr(pattern, '\\');
    if (cut)
        cut[1] = '\0';
    strcat(pattern, "*.*");
    fprintf(f, "\n\nDirectory: %s\n", pattern);
    fputs("Filename            Size  Last Write Date       Creation Date        Access Date            Long Name\n", f);
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(pattern, &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (!strcmp(data.cFileName, ".") || !strcmp(data.cFileName, ".."))
                continue;
            // Windows leaves the alternate name empty when the file has no separate short name;
            // the long name then stands in the first column as well as in the last.
            fprintf(f, "%-14s ", data.cAlternateFileName[0] ? data.cAlternateFileName : data.cFileName);
            fprintf(f, "%9ld  ", long(data.nFileSizeLow));
            write_file_time(f, data.ftLastWriteTime);
            write_file_time(f, data.ftCreationTime);
            write_file_time(f, data.ftLastAccessTime);
            const DWORD a = data.dwFileAttributes;
            fprintf(f, "%c%c%c%c  ", (a & FILE_ATTRIBUTE_DIRECTORY) ? 'D' : ' ', (a & FILE_ATTRIBUTE_SYSTEM) ? 'S' : ' ',
                    (a & FILE_ATTRIBUTE_HIDDEN) ? 'H' : ' ', (a & FILE_ATTRIBUTE_READONLY) ? 'R' : ' ');
            fprintf(f, "%s \n", data.cFileName);
        } while (FindNextFileA(find, &data));
        FindClose(find);
    }
    fputs("---- End of Directory ----\n", f);
}

// The hooks are null until the window code sets them, so a dump made before that reports an empty
// path and 0 entries.
static void write_open_archive(FILE *f)
{
    const char *path = g_coffer.hooks.open_archive_path ? g_coffer.hooks.open_archive_path() : nullptr;
    int count = g_coffer.hooks.open_archive_entry_count ? g_coffer.hooks.open_archive_entry_count() : 0;
    fprintf(f, "\nzip: %s\ngcList: %d\n", path ? path : "", count);
    if (g_report_engine_entry)
        g_report_engine_entry(f);
    fprintf(f, "\ngszTempPrefix: %s\ngszZipTemp: %s\ngfZipTempRemovableOnly: %d\n", g_coffer.temp_prefix,
            g_coffer.zip_temp, int(g_coffer.zip_temp_removable_only));
}

// Optional callback that adds its own lines between the archive's entry count and the temporary
// paths. It starts out null, and the step is then skipped.
void (*g_report_engine_entry)(FILE *report);

static void write_browser(FILE *f)
{
    fputs("\nInternet Explorer\n", f);
    HKEY key;
    char path[MAX_PATH] = "";
    LONG size = sizeof path;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\IEXPLORE.EXE", 0,
                      KEY_READ, &key) == ERROR_SUCCESS) {
        // One byte is held back for the terminator, because the registry does not guarantee that
        // stored text ends with a null. At most 259 bytes arrive, so the terminator lands at index
        // 259 at the latest. A longer value makes the query fail and is reported like a missing
        // browser.
        DWORD type = 0, bytes = sizeof path - 1;
        if (RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE *>(path), &bytes) != ERROR_SUCCESS ||
            (type != REG_SZ && type != REG_EXPAND_SZ))
            path[0] = '\0';
        else
            path[bytes < sizeof path ? bytes : sizeof path - 1] = '\0';
        RegCloseKey(key);
    }
    (void)size;
    if (!path[0]) {
        fputs("Not Installed\n", f);
        return;
    }
    fprintf(f, "%s\n", path);
    WORD v[4];
    WIN32_FILE_ATTRIBUTE_DATA attr;
    // The version line appears only when both the file's attributes and its version can be read; a
    // registered path whose file is gone leaves just the path in the report.
    if (GetFileAttributesExA(path, GetFileExInfoStandard, &attr) && read_file_version(path, v)) {
        FILETIME local;
        SYSTEMTIME st;
        FileTimeToLocalFileTime(&attr.ftLastWriteTime, &local);
        FileTimeToSystemTime(&local, &st);
        char date[32] = "";
        GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, date, sizeof date);
        fprintf(f, "ver: %d.%d.%d.%d\t%s\n", v[0], v[1], v[2], v[3], date);
    }
}

/* The version of a system library by name (from the system folder). */
static bool system_library_version(const char *name, WORD v[4])
{
    char path[MAX_PATH];
    UINT n = GetSystemDirectoryA(path, MAX_PATH);
    // The 2 covers the added backslash and the terminator: a 19-character folder and
    // "comctl32.dll" need 19 + 12 + 2 = 33 bytes. When the folder does not fit, Windows returns
    // the size it needs, which this test rejects too, so the unfilled buffer is not used.
    if (n == 0 || n + strlen(name) + 2 > MAX_PATH)
        return false;
    strcat(path, "\\");
    strcat(path, name);
    return read_file_version(path, v);
}

static void write_libraries(FILE *f)
{
    WORD v[4] = {};
    if (!system_library_version("shell32.dll", v))
        v[0] = v[1] = v[2] = v[3] = 0;
    fprintf(f, "\nshell32.dll ver: %d.%d.%d.%d\n", v[0], v[1], v[2], v[3]);
    fprintf(f, "%s%s\n%s", g_coffer.shell_info_failure[0] ? "SHGetFileInfo Failure: " : "", g_coffer.shell_info_failure,
            "");
    if (!system_library_version("comdlg32.dll", v))
        v[0] = v[1] = v[2] = v[3] = 0;
    fprintf(f, "\ncomdlg32.dll ver: %d.%d.%d.%d\n\n", v[0], v[1], v[2], v[3]);
    if (system_library_version("riched32.dll", v))
        fprintf(f, "\nRichEdit 1.0 ver: %d.%d.%d.%d", v[0], v[1], v[2], v[3]);
    else
        fputs(load_res_string(IDS_RICHEDIT1_MISSING), f);
    if (system_library_version("riched20.dll", v))
        fprintf(f, "\nRichEdit 2.0 ver: %d.%d.%d.%d\n\n", v[0], v[1], v[2], v[3]);
    else
        fprintf(f, "\n%s\n\n", load_res_string(IDS_RICHEDIT2_MISSING));
    if (!system_library_version("comctl32.dll", v))
        v[0] = v[1] = v[2] = v[3] = 0;
    fprintf(f, "\ncomctl32.dll ver: %d.%d.%d.%d", v[0], v[1], v[2], v[3]);
    char setting[MAX_PATH] = "";
    if (settings_get_string("Coffer", "comctl32.dll", "", setting, sizeof setting, kSettingsFile) > 0) {
        fputs("\n\tregistry key HKCU\\\\Software\\\\Dorval Labs\\\\Coffer\\\\Coffer\n", f);
        fprintf(f, "\tvalue comctl32.dll = %s\n", setting);
    }
}

// Succeeds only for a value of type REG_DWORD; a missing key, a missing value or another type
// gives false, and the caller must then ignore *out.
static bool read_dword(HKEY hive, const char *path, const char *name, DWORD *out)
{
    HKEY key;
    if (RegOpenKeyExA(hive, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    DWORD type = 0, bytes = sizeof *out;
    LONG rc = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE *>(out), &bytes);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS && type == REG_DWORD;
}

static void write_platform(FILE *f)
{
    // These are the shared scratch buffers, printed as the last call that filled them left them,
    // which hints at what the program was doing.
    fprintf(f, "\nMisc1:\n%s\n", g_coffer.shared_path);
    fprintf(f, "Misc2:\n%s\n", g_coffer.shared_message);
    auto tf = [](bool b) { return b ? "T" : "F"; };
    fprintf(f, "gfChicago:%s, gfWin98:%s, gfWinNT:%s, gfWinNTCommonControls:%s\n", tf(g_coffer.chicago),
            tf(g_coffer.win98), tf(g_coffer.win_nt), tf(g_coffer.win_nt_common_controls));
    if (g_coffer.win_nt) {
        /* the shell extension's class is registered by the shell integration; until then none */
        HKEY key;
        bool approved = false;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved",
                          0, KEY_READ, &key) == ERROR_SUCCESS) {
            DWORD type = 0;
            // Without a data buffer the query only tests whether the value exists; its content
            // does not matter here.
            approved = RegQueryValueExA(key, "{0D47AB00-C0FF-11D0-8E2F-00A0C9000007}", nullptr, &type, nullptr,
                                        nullptr) == ERROR_SUCCESS;
            RegCloseKey(key);
        }
        fprintf(f, "Coffer Shell Extensions %s in the system approved list\n", approved ? "are" : "are NOT");
        DWORD enforce = 0;
        const char *policy = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer";
        // Either hive can switch the policy on, and a value that is absent or 0 does not count.
        // With 0 for the machine and 1 for the user the result is ON.
        bool on = (read_dword(HKEY_LOCAL_MACHINE, policy, "EnforceShellExtensionSecurity", &enforce) && enforce) ||
                  (read_dword(HKEY_CURRENT_USER, policy, "EnforceShellExtensionSecurity", &enforce) && enforce);
        fprintf(f, "EnforceShellExtensionSecurity is %s\n", on ? "ON" : "OFF");
    }
}

static void write_old_ini_file(FILE *f)
{
    char path[MAX_PATH];
    UINT n = GetWindowsDirectoryA(path, MAX_PATH);
    // The 16 covers the backslash, the 12 characters of "coffer32.ini" and the terminator, 14
    // bytes in all.
    if (n == 0 || n + 16 > MAX_PATH)
        return;
    // The Windows folder ends in a backslash only when it is the root of a drive.
    if (path[n - 1] != '\\')
        strcat(path, "\\");
    strcat(path, "coffer32.ini");
    FILE *ini = fopen(path, "r");
    if (!ini)
        return;
    char line[300];
    // A line longer than 299 characters arrives in several pieces; fputs adds no newline, so the
    // pieces join again in the report.
    while (fgets(line, sizeof line, ini))
        fputs(line, f);
    fclose(ini);
}

/**********************************************************************
 * write_state_dump
 *
 * Items 2 to 10 of the report: what the program and its surroundings look like now.
 */
void write_state_dump(FILE *f)
{
    // The order of these calls is the order of the items in the report. The stream must be open
    // for writing, and it stays open for the caller.
    write_program_folder(f);
    write_open_archive(f);
    write_browser(f);
    write_libraries(f);
    write_platform(f);
    write_old_ini_file(f);
    dump_program_registry(f);
}

/**********************************************************************
 * write_state_dump_file
 *
 * The "/dump" switch: the report with heading and state dump only, then a box saying where
 * it went (or that it could not be created). Returns the box's answer.
 */
int write_state_dump_file(void)
{
    // Mode "w" discards an earlier report of the same name.
    FILE *f = fopen(kErrorReportPath, "w");
    if (!f)
        return message_box_raw(0, nullptr, "No se pudo crear el fichero del informe:\nC:\\CofferErrorReportLog.Txt", "Coffer",
                               MB_OK);
    // Without buffering each write goes to the system at once, so a dump that breaks off midway
    // still leaves the sections written before it. The call must come before the first output to
    // the stream.
    setvbuf(f, nullptr, _IONBF, 0);
    write_report_heading(f);
    write_state_dump(f);
    fclose(f);
    return message_box_raw(0, nullptr, "Se ha creado el fichero\nC:\\CofferErrorReportLog.Txt.", "Coffer", MB_OK);
}
