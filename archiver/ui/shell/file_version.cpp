/* File versions of system modules, with an override under [Coffer] for tests and support. */
#include "shell.h"

#include <cstdio>
#include <cstdlib>

#include "archiver/core/settings/settings.h"

/* "a.b.c.d", each part a decimal 16-bit number. */
bool parse_version_override(const char *text, DWORD *high, DWORD *low)
{
    unsigned long parts[4];
    const char *p = text;
    for (int i = 0; i < 4; ++i) {
        // strtoul would accept leading blanks and a sign, so a digit is required first.
        if (*p < '0' || *p > '9')
            return false;
        char *end;
        parts[i] = strtoul(p, &end, 10);
        // At most five digits: "000001" is refused although its value fits. An overflowing number
        // comes back as ULONG_MAX and fails the range check.
        if (parts[i] > 0xFFFF || end - p > 5)
            return false;
        p = end;
        if (i < 3) {
            if (*p != '.')
                return false;
            ++p;
        }
    }
    // Trailing text is refused, and the outputs are written only after this point. "4.71.1712.3"
    // gives high 0x00040047 and low 0x06B00003.
    if (*p)
        return false;
    *high = DWORD(parts[0] << 16 | parts[1]);
    *low = DWORD(parts[2] << 16 | parts[3]);
    return true;
}

bool get_file_version(const char *module, bool force, DWORD *high, DWORD *low)
{
    // A missing or malformed override falls through to the version resource.
    if (!force) {
        char text[32];
        if (settings_get_string("Coffer", module, "", text, sizeof text, kSettingsFile) && text[0] &&
            parse_version_override(text, high, low))
            return true;
    }
    char path[MAX_PATH];
    lstrcpynA(path, module, sizeof path);
    // For a module already loaded in this process, the version is read from the file it was loaded
    // from, not from the one a search by name would find.
    if (HMODULE loaded = GetModuleHandleA(module))
        GetModuleFileNameA(loaded, path, sizeof path);
    DWORD handle = 0, bytes = GetFileVersionInfoSizeA(path, &handle);
    if (!bytes)
        return false;
    void *block = malloc(bytes);
    bool ok = false;
    VS_FIXEDFILEINFO *info = nullptr;
    UINT info_bytes = 0;
    // info points into block, so both halves are copied out before block is freed.
    if (block && GetFileVersionInfoA(path, 0, bytes, block) &&
        VerQueryValueA(block, "\\", reinterpret_cast<void **>(&info), &info_bytes) && info_bytes >= sizeof *info) {
        *high = info->dwFileVersionMS;
        *low = info->dwFileVersionLS;
        ok = true;
    }
    free(block);
    return ok;
}
