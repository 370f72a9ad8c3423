/* The path grammar of coffer32: separators, folders and names, quoting, and ParsedName (drive,
 * folder, name, extension) with its normalisation. Buffers hold at most 260 characters; a
 * result that would not fit is refused, never cut in silence. */
#include "paths.h"

#include <cstring>

#include "coffer.h"

static bool is_sep(char ch)
{
    return ch == '\\' || ch == '/';
}

void add_trailing_backslash(char *path)
{
    size_t len = strlen(path);
    if (len > 0 && path[len - 1] == '/') {
        path[len - 1] = '\\';
        return;
    }
    if ((len == 0 || path[len - 1] != '\\') && len + 1 < MAX_PATH) {
        path[len] = '\\';
        path[len + 1] = '\0';
    }
}

void remove_trailing_backslash(char *path)
{
    size_t len = strlen(path);
    if (len > 3 && is_sep(path[len - 1]))
        path[len - 1] = '\0';
}

const char *file_name_part(const char *path)
{
    const char *cut = strrchr(path, '\\');
    return cut ? cut + 1 : path;
}

const char *name_after_separator(const char *path)
{
    const char *back = strrchr(path, '\\');
    const char *forward = strrchr(path, '/');
    const char *last = back > forward ? back : forward;
    if (last)
        return last + 1;
    const char *colon = strrchr(path, ':');
    return colon ? colon + 1 : path;
}

/**********************************************************************
 * folder_of_path
 *
 * The folder part: the path cut at its last "\" (a root kept as "X:\"). False for an empty
 * path or one without "\".
 */
bool folder_of_path(const char *path, char *out)
{
    const char *cut = strrchr(path, '\\');
    if (!path[0] || !cut)
        return false;
    size_t len = size_t(cut - path);
    if (len == 2 && path[1] == ':')
        len = 3;   /* the root keeps its separator */
    if (len >= MAX_PATH)
        return false;
    memcpy(out, path, len);
    out[len] = '\0';
    return true;
}

int get_parent_folder(const char *path, char *out)
{
    if (strlen(path) >= MAX_PATH) {
        out[0] = '\0';
        return 0;
    }
    strcpy(out, path);
    to_back_slashes(out);
    size_t len = strlen(out);
    if (len > 0 && out[len - 1] == '\\')
        out[--len] = '\0';
    char *cut = strrchr(out, '\\');
    if (cut && cut - out >= 3) {
        *cut = '\0';
        return 1;
    }
    return 0;
}

int change_dir(const char *path)
{
    char folder[MAX_PATH];
    if (strlen(path) >= MAX_PATH)
        return 0;
    strcpy(folder, path);
    size_t len = strlen(folder);
    if (len > 3 && is_sep(folder[len - 1]))
        folder[len - 1] = '\0';
    else if (len == 2 && folder[1] == ':')
        strcat(folder, "\\");
    return SetCurrentDirectoryA(folder) ? 1 : 0;
}

bool same_path(const char *a, const char *b)
{
    if (lstrcmpiA(a, b) == 0)
        return true;
    char short_a[MAX_PATH], short_b[MAX_PATH];
    DWORD na = GetShortPathNameA(a, short_a, sizeof short_a);
    DWORD nb = GetShortPathNameA(b, short_b, sizeof short_b);
    return na && nb && na < sizeof short_a && nb < sizeof short_b && lstrcmpiA(short_a, short_b) == 0;
}

bool is_unc_path(const char *path)
{
    return is_sep(path[0]) && path[0] == path[1];
}

bool quote_path(const char *path, char *out)
{
    size_t len = strlen(path);
    if (len > MAX_PATH)
        return false;
    out[0] = '"';
    memcpy(out + 1, path, len);
    out[len + 1] = '"';
    out[len + 2] = '\0';
    return true;
}

/**********************************************************************
 * unquote_path
 *
 * The path inside double quotes (a text without quotes is taken as it is, leading blanks
 * skipped); only blanks may follow the closing quote. False when malformed or longer than
 * 260 characters.
 */
bool unquote_path(const char *text, char *out)
{
    while (*text == ' ')
        text++;
    size_t len;
    if (*text == '"') {
        const char *close = strchr(text + 1, '"');
        if (!close)
            return false;
        for (const char *p = close + 1; *p; p++)
            if (*p != ' ')
                return false;
        text++;
        len = size_t(close - text);
    } else {
        len = strlen(text);
    }
    if (len > MAX_PATH - 1)
        return false;
    memcpy(out, text, len);
    out[len] = '\0';
    return true;
}

void to_forward_slashes(char *text)
{
    for (; *text; text++)
        if (*text == '\\')
            *text = '/';
}

void to_back_slashes(char *text)
{
    for (; *text; text++)
        if (*text == '/')
            *text = '\\';
}

/* The current folder of a drive without its "X:" ("\" when it cannot be read). */
void get_drive_current_dir(char letter, char *out)
{
    char drive[4] = {letter, ':', '\0', '\0'};
    char full[MAX_PATH];
    DWORD n = GetFullPathNameA(drive, sizeof full, full, nullptr);
    if (n == 0 || n >= sizeof full || strlen(full) < 3) {
        strcpy(out, "\\");
        return;
    }
    strcpy(out, full + 2);
    size_t len = strlen(out);
    if (len > 1 && is_sep(out[len - 1]))
        out[len - 1] = '\0';   /* some systems answer with a trailing separator */
}

char get_current_drive_letter(void)
{
    char folder[MAX_PATH];
    DWORD n = GetCurrentDirectoryA(sizeof folder, folder);
    if (n == 0 || n >= sizeof folder || folder[1] != ':')
        return ' ';
    return char(folder[0] | 0x20);
}

/**********************************************************************
 * split_path
 *
 * Drive, folder (with its leading separator, the root kept), name and extension (after the
 * last "." of the last component).
 */
void split_path(const char *path, ParsedName *parsed)
{
    memset(parsed, 0, sizeof *parsed);
    parsed->drive = ' ';
    if (path[0] && path[1] == ':') {
        parsed->drive = path[0];
        path += 2;
    }
    const size_t len = strlen(path);
    size_t name_start = len;
    while (name_start > 0 && !is_sep(path[name_start - 1]))
        name_start--;
    size_t name_end = len;
    for (size_t i = len; i > name_start; i--) {
        if (path[i - 1] == '.') {
            name_end = i - 1;
            parsed->has_extension = 1;
            lstrcpynA(parsed->extension, path + i, MAX_PATH);
            break;
        }
    }
    size_t name_len = name_end - name_start;
    if (name_len >= MAX_PATH)
        name_len = MAX_PATH - 1;
    memcpy(parsed->name, path + name_start, name_len);
    parsed->name[name_len] = '\0';
    size_t folder_len = name_start;
    if (folder_len > 1 && is_sep(path[folder_len - 1]))
        folder_len--;   /* the separator before the name, unless it is the root */
    if (folder_len >= MAX_PATH)
        folder_len = MAX_PATH - 1;
    memcpy(parsed->folder, path, folder_len);
    parsed->folder[folder_len] = '\0';
}

/**********************************************************************
 * join_path
 *
 * "X:", the folder and a "\" (with the folder flag; no "\" after the root), the name, and "."
 * with the extension when there is one. False when the result would not fit 260 characters.
 */
bool join_path(const ParsedName *parsed, char *out, bool with_folder)
{
    char result[4 * MAX_PATH];
    size_t n = 0;
    if (parsed->drive != ' ' && parsed->drive) {
        result[n++] = parsed->drive;
        result[n++] = ':';
    }
    if (with_folder) {
        size_t folder_len = strlen(parsed->folder);
        memcpy(result + n, parsed->folder, folder_len);
        n += folder_len;
        if (folder_len > 1)
            result[n++] = '\\';
    }
    size_t name_len = strlen(parsed->name);
    memcpy(result + n, parsed->name, name_len);
    n += name_len;
    if (parsed->extension[0]) {
        result[n++] = '.';
        size_t ext_len = strlen(parsed->extension);
        memcpy(result + n, parsed->extension, ext_len);
        n += ext_len;
    }
    result[n] = '\0';
    if (n >= MAX_PATH) {
        out[0] = '\0';
        return false;
    }
    memcpy(out, result, n + 1);
    return true;
}

/**********************************************************************
 * normalize_parsed_name
 *
 * Makes the folder absolute: a relative folder starts from the drive's current folder, "."
 * is dropped, ".." removes a component. 0 when ".." climbs above the root; with strict also
 * when ".." leaves only the root, a component is empty, or the result exceeds 260 characters.
 */
int normalize_parsed_name(ParsedName *parsed, bool strict)
{
    char source[2 * MAX_PATH + 2];
    if (is_sep(parsed->folder[0])) {
        strcpy(source, parsed->folder);
    } else {
        char letter = parsed->drive != ' ' ? parsed->drive : get_current_drive_letter();
        get_drive_current_dir(letter, source);
        if (parsed->folder[0]) {
            if (strcmp(source, "\\") != 0)
                strcat(source, "\\");
            strcat(source, parsed->folder);
        }
    }
    char result[2 * MAX_PATH + 2] = "";
    size_t n = 0;
    const char *p = source;
    if (is_sep(*p))
        p++;
    while (*p) {
        const char *end = p;
        while (*end && !is_sep(*end))
            end++;
        size_t len = size_t(end - p);
        if (len == 0) {
            if (*end && strict)
                return 0;   /* "\\" inside the folder */
        } else if (len == 1 && p[0] == '.') {
            /* dropped */
        } else if (len == 2 && p[0] == '.' && p[1] == '.') {
            if (n == 0)
                return 0;
            while (n > 0 && result[n - 1] != '\\')
                n--;
            if (n > 0)
                n--;   /* the separator before the removed component */
            result[n] = '\0';
            if (strict && n == 0)
                return 0;
        } else {
            result[n++] = '\\';
            memcpy(result + n, p, len);
            n += len;
            result[n] = '\0';
        }
        p = *end ? end + 1 : end;
    }
    if (n == 0) {
        result[0] = '\\';
        result[1] = '\0';
        n = 1;
    }
    if (n >= MAX_PATH) {
        if (strict)
            return 0;
        n = MAX_PATH - 1;
        result[n] = '\0';
    }
    memcpy(parsed->folder, result, n + 1);
    return 1;
}

/**********************************************************************
 * has_valid_name_chars
 *
 * False for a control character or a reserved one: kind 2 the characters * ? " / : | < >,
 * kind 1 also "\", any other kind also "." and "\".
 */
bool has_valid_name_chars(const char *name, int kind)
{
    const char *reserved = kind == 2 ? "*?\"/:|<>" : kind == 1 ? "*?\"/:|<>\\" : "*?\"/:|<>.\\";
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(name); *p; p++)
        if (*p < 32 || strchr(reserved, *p))
            return false;
    return true;
}

const char *extension_of_name(const char *name)
{
    static ParsedName parsed;
    split_path(name, &parsed);
    return parsed.extension;
}
