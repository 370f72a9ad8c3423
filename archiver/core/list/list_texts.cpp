/* The texts the archive list shows for a row: type, date, sizes, ratio, CRC, attributes and
 * folder. Each is a function of the row alone (and of the locale for dates). */
#include "list_view.h"

#include <cstdio>
#include <cstring>

#include "common/common.h"
#include "common/services.h"
#include "paths/paths.h"
#include "settings/options.h"

static const char *extension_of(const char *name)
{
    const char *dot = strrchr(name, '.');
    return dot && dot[1] ? dot + 1 : nullptr;
}

static bool is_program_extension(const char *ext)
{
    return ext && (!lstrcmpiA(ext, "exe") || !lstrcmpiA(ext, "com") || !lstrcmpiA(ext, "bat") ||
                   !lstrcmpiA(ext, "pif"));
}

/* Programs are "Aplicación" (863); others "<EXT> Archivo", or "Archivo" (859) without one. */
void list_type_text(const ListEntry *e, char *out)
{
    const char *ext = extension_of(e->name());
    if (is_program_extension(ext)) {
        lstrcpynA(out, load_res_string(863), 64);
        return;
    }
    if (!ext) {
        lstrcpynA(out, load_res_string(859), 64);
        return;
    }
    char upper[16];
    lstrcpynA(upper, ext, sizeof upper);
    CharUpperA(upper);
    snprintf(out, 64, "%s %s", upper, load_res_string(859));
}

/* "R", "H", "S", "D", "A" in that order. */
void list_attribute_text(uint32_t attributes, char *out)
{
    static const struct {
        uint32_t bit;
        char letter;
    } letters[] = {{FILE_ATTRIBUTE_READONLY, 'R'}, {FILE_ATTRIBUTE_HIDDEN, 'H'}, {FILE_ATTRIBUTE_SYSTEM, 'S'},
                   {FILE_ATTRIBUTE_DIRECTORY, 'D'}, {FILE_ATTRIBUTE_ARCHIVE, 'A'}};
    int n = 0;
    for (const auto &l : letters)
        if (attributes & l.bit)
            out[n++] = l.letter;
    out[n] = 0;
}

void list_ratio_text(const ListEntry *e, char *out)
{
    if (e->original_size == kUnknownSize || e->ratio < 0)
        strcpy(out, "?");
    else
        snprintf(out, 16, "%d%%", int(e->ratio));
}

/* The path cut before the name part. */
void list_folder_text(const ListEntry *e, char *out)
{
    int n = e->name_offset;
    memcpy(out, e->path, size_t(n));
    out[n] = 0;
}

void list_date_text(const DateTime &date, bool show_time, bool seconds, bool force_24h, char *out)
{
    DateTime d;
    d.assign(date);
    char text[50];
    /* the picture read again on a settings change: the locale's own format is read once a run */
    d.format_date(DATE_SHORTDATE, text, g_intl.short_date);
    strcpy(out, text);
    if (!show_time)
        return;
    DWORD flags = 0;
    if (!seconds)
        flags = force_24h ? (TIME_NOSECONDS | TIME_NOTIMEMARKER | TIME_FORCE24HOURFORMAT) : TIME_NOSECONDS;
    d.format_time(flags, text);
    strcat(out, " ");
    strcat(out, text);
}

void list_item_text(const ListEntry *e, char *out)
{
    strcpy(out, e->name());
    apply_name_case(out, false);
    if (e->encrypted)
        strcat(out, "+");
}
