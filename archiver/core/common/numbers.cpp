/* Numbers and names: thousands grouping, the compression ratio, the external archivers' exit
 * codes, and the recognised readme and setup names. */
#include "services.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "common.h"

char g_thousands_separator[4] = ",";

/**********************************************************************
 * format_with_thousands
 *
 * Decimal digits grouped by three with the thousands separator (none when it is empty);
 * "?" for a negative value.
 */
void format_with_thousands(int64_t value, char *out)
{
    if (value < 0) {
        strcpy(out, "?");
        return;
    }
    char digits[24];
    snprintf(digits, sizeof digits, "%lld", static_cast<long long>(value));
    size_t len = strlen(digits);
    size_t n = 0;
    for (size_t i = 0; i < len; i++) {
        if (i > 0 && (len - i) % 3 == 0 && g_thousands_separator[0])
            out[n++] = g_thousands_separator[0];
        out[n++] = digits[i];
    }
    out[n] = '\0';
}

/**********************************************************************
 * compute_ratio_percent
 *
 * The saving in percent, rounded, at most 99: 0 for an empty original or a packed size not
 * smaller, -1 for a negative size. Sizes over 16 MiB are scaled down first (no overflow in
 * 64 bits either way).
 */
int compute_ratio_percent(int64_t original, int64_t packed)
{
    if (original < 0 || packed < 0)
        return -1;
    if (original == 0 || packed >= original)
        return 0;
    if (original > 0xFFFFFF) {
        original = (original + 128) / 256;
        packed = (packed + 128) / 256;
        if (original == 0)
            return 0;
    }
    int64_t ratio = ((original - packed) * 200 / original + 1) / 2;
    return ratio > 99 ? 99 : int(ratio);
}

/**********************************************************************
 * exit_code_text
 *
 * "Error %u:\r\n%s" (387) with the message of the code's row (the message in force carries
 * over rows with id 0, starting as 388); "Unknown error %d" (386) for a code not in the
 * table, except 219, which is silent (false).
 */
bool exit_code_text(const exit_code_row *table, unsigned code, char *out)
{
    UINT message = 388;
    for (const exit_code_row *row = table; row->code; row++) {
        if (row->message)
            message = row->message;
        if (row->code == code) {
            char text[kResStringSize];
            lstrcpynA(text, load_res_string(message), sizeof text);
            snprintf(out, 600, load_res_string(387), code, text);
            return true;
        }
    }
    if (code == 219) {
        out[0] = '\0';
        return false;
    }
    snprintf(out, 600, load_res_string(386), int(code));
    return true;
}

/**********************************************************************
 * is_readme_file
 *
 * The file part begins with "read" or "liesmich", does not end in "_" and has none of the
 * extensions of programs, fonts, pictures and sounds.
 */
bool is_readme_file(const char *name)
{
    const char *file = strrchr(name, '\\') ? strrchr(name, '\\') + 1 : name;
    if (_strnicmp(file, "read", 4) != 0 && _strnicmp(file, "liesmich", 8) != 0)
        return false;
    size_t len = strlen(file);
    if (len > 0 && file[len - 1] == '_')
        return false;
    const char *dot = strrchr(file, '.');
    if (dot) {
        for (const char *ext : {".ttf", ".dll", ".bmp", ".gif", ".wav", ".ico", ".exe", ".bat", ".com"})
            if (_stricmp(dot, ext) == 0)
                return false;
    }
    return true;
}

/* 0 unless "setup.exe" or "install.exe" (any case): 2 without a folder, 1 with one. */
int setup_program_kind(const char *name)
{
    const char *file = strrchr(name, '\\') ? strrchr(name, '\\') + 1 : name;
    const char *dot = strrchr(file, '.');
    if (!dot || _stricmp(dot, ".exe") != 0)
        return 0;
    size_t base = size_t(dot - file);
    if (!((base == 5 && _strnicmp(file, "setup", 5) == 0) || (base == 7 && _strnicmp(file, "install", 7) == 0)))
        return 0;
    return file == name ? 2 : 1;
}
