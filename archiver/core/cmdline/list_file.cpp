/* List files of the add action: one name a line. */
#include "cmdline.h"

#include <cstdio>
#include <cstring>

#include "common/common.h"
#include "paths/paths.h"

/**********************************************************************
 * read_list_file
 */
bool read_list_file(const char *path, NameNode **list)
{
    *list = nullptr;
    FILE *f = fopen(path, "rt");
    if (!f) {
        message_box_printf(0, nullptr, MB_ICONEXCLAMATION, load_res_string(314), path);
        return false;
    }
    NameNode *tail = nullptr;
    // Room for 260 characters, the newline and the terminating zero, so a line that fills the
    // buffer without a newline is over-long.
    char line[MAX_PATH + 2];
    bool ok = true;
    while (fgets(line, sizeof line, f)) {
        size_t n = strlen(line);
        // The end-of-file test lets a last line without a newline through as a normal name.
        if (n && line[n - 1] != '\n' && !feof(f)) {
            /* longer than a path: report it and skip the rest of the line */
            output_log_printf("%.60s...: too long, skipped", line);
            int ch;
            // Without this the next fgets would return the tail of the long line as a name of its
            // own.
            while ((ch = fgetc(f)) != EOF && ch != '\n') {
            }
            continue;
        }
        // Trimmed before the quotes are looked at, so a closing quote followed by blanks is still
        // found; blanks inside the quotes stay.
        while (n && (line[n - 1] == '\n' || line[n - 1] == '\r' || line[n - 1] == ' ' || line[n - 1] == '\t'))
            line[--n] = 0;
        char *name = line;
        if (n >= 2 && name[0] == '"' && name[n - 1] == '"') {
            name[n - 1] = 0;
            name++;
            n -= 2;
        }
        if (!n)
            continue;
        char entry[MAX_PATH + 8];
        // A name that does not exist, a wildcard pattern for instance, has no attributes and is
        // passed on as written.
        DWORD attributes = GetFileAttributesA(name);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            // The pattern adds up to four characters: a folder of 255 gives 259 and still fits
            // MAX_PATH with its zero, one of 256 is skipped.
            if (n + 4 >= MAX_PATH) {
                output_log_printf("%.60s...: too long, skipped", name);
                continue;
            }
            snprintf(entry, sizeof entry, "%s%s*.*", name, name[n - 1] == '\\' ? "" : "\\");
        } else {
            lstrcpynA(entry, name, MAX_PATH);
        }
        if (!name_list_append(list, &tail, entry)) {
            ok = false;
            break;
        }
    }
    fclose(f);
    if (!ok)
        name_list_free(list);
    return ok;
}
