/* Version resources: a file's version, and the mutual check between the program and a module
 * of the same maker, each naming in its resource the range of the other's major version. */
#include "system.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/common.h"

const char *g_version_program_path;

static bool load_version_block(const char *path, std::vector<char> &data)
{
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(path, &handle);
    if (size == 0)
        return false;
    data.resize(size);
    return GetFileVersionInfoA(path, 0, size, data.data()) != 0;
}

bool read_file_version(const char *path, WORD out[4])
{
    std::vector<char> data;
    if (!load_version_block(path, data))
        return false;
    VS_FIXEDFILEINFO *info = nullptr;
    UINT len = 0;
    if (!VerQueryValueA(data.data(), "\\", reinterpret_cast<void **>(&info), &len) || !info || len < sizeof *info)
        return false;
    out[0] = HIWORD(info->dwFileVersionMS);
    out[1] = LOWORD(info->dwFileVersionMS);
    out[2] = HIWORD(info->dwFileVersionLS);
    out[3] = LOWORD(info->dwFileVersionLS);
    return true;
}

/* "min,max": two decimal numbers, a missing one counting as 0. */
static void parse_range(const char *text, int *min, int *max)
{
    *min = atoi(text);
    const char *comma = strchr(text, ',');
    *max = comma ? atoi(comma + 1) : 0;
}

bool read_version_range(const char *path, const char *other_name, int *min, int *max)
{
    std::vector<char> data;
    if (!load_version_block(path, data))
        return false;
    char query[MAX_PATH + 32];
    snprintf(query, sizeof query, "\\StringFileInfo\\040904E4\\%s", other_name);
    char *value = nullptr;
    UINT len = 0;
    if (!VerQueryValueA(data.data(), query, reinterpret_cast<void **>(&value), &len) || !value || len == 0)
        return false;
    char text[64];
    lstrcpynA(text, value, int(len < sizeof text ? len + 1 : sizeof text));
    parse_range(text, min, max);
    return true;
}

static bool refuse(UINT message)
{
    error_box(0, nullptr, load_res_string(message));
    return false;
}

/**********************************************************************
 * check_module_version
 *
 * The module's major version must lie in the program's range for it, then the program's in
 * the module's range for the program; a missing resource or entry fails the same way.
 */
bool check_module_version(const char *module_path, UINT module_message, UINT program_message)
{
    char program[MAX_PATH + 1];
    if (g_version_program_path) {
        lstrcpynA(program, g_version_program_path, sizeof program);
    } else {
        DWORD n = GetModuleFileNameA(nullptr, program, sizeof program);
        if (n == 0 || n > MAX_PATH - 1)
            return refuse(program_message);
    }
    WORD program_version[4], module_version[4];
    if (!read_file_version(module_path, module_version))
        return refuse(module_message);
    if (!read_file_version(program, program_version))
        return refuse(program_message);
    const char *module_name = strrchr(module_path, '\\') ? strrchr(module_path, '\\') + 1 : module_path;
    const char *program_name = strrchr(program, '\\') ? strrchr(program, '\\') + 1 : program;
    int min, max;
    if (!read_version_range(program, module_name, &min, &max) || module_version[0] < min || module_version[0] > max)
        return refuse(module_message);
    if (!read_version_range(module_path, program_name, &min, &max) || program_version[0] < min ||
        program_version[0] > max)
        return refuse(program_message);
    return true;
}
