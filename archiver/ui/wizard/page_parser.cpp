/* The page loader's reader of dialog templates. A page is a plain DIALOG template (not the
 * extended form) in the program's resources; the frame creates its controls itself, so it reads
 * the template field by field: the header, then each item aligned to 4 bytes. Every read is
 * checked against the resource's size: a template cut short is refused, never read past. */
#include "wizard_internal.h"

#include <cstdio>
#include <cstring>

#include "archiver/core/coffer.h"

namespace {

/* The reader's position over the template's bytes. */
struct template_reader {
    const BYTE *base;
    size_t size;
    size_t pos;
    bool ok;

    WORD word()
    {
        if (pos + 2 > size) {
            ok = false;
            return 0;
        }
        WORD value = WORD(base[pos] | (base[pos + 1] << 8));
        pos += 2;
        return value;
    }
    DWORD dword()
    {
        WORD low = word();
        WORD high = word();
        return DWORD(low) | (DWORD(high) << 16);
    }
    void align4() { pos = (pos + 3) & ~size_t(3); }
    /* A zero-ended 16-bit string narrowed to its low bytes; `keep` characters are kept (the
     * rest is read over). */
    void string(char *out, int keep)
    {
        int n = 0;
        for (;;) {
            WORD unit = word();
            if (!ok || unit == 0)
                break;
            if (n < keep)
                out[n++] = char(unit & 0xFF);
        }
        out[n] = '\0';
    }
    /* A field that is 0 (none), 0xFFFF and an ordinal, or a string. Returns the ordinal, or -1
     * for a string or none (`out` holds the string, "" for none). */
    int name_or_ordinal(char *out, int keep)
    {
        out[0] = '\0';
        if (pos + 2 > size) {
            ok = false;
            return -1;
        }
        WORD first = WORD(base[pos] | (base[pos + 1] << 8));
        if (first == 0xFFFF) {
            word();
            return word();
        }
        string(out, keep);
        return -1;
    }
};

/* The predefined control classes an ordinal's low 4 bits name. */
const char *const kOrdinalClasses[] = {"BUTTON", "EDIT", "static", "LISTBOX", "SCROLLBAR", "COMBOBOX"};

bool read_item(template_reader *r, page_item *item)
{
    r->align4();
    item->style = r->dword();
    r->dword();   /* extended style: the frame sets its own */
    item->x = short(r->word());
    item->y = short(r->word());
    item->cx = short(r->word());
    item->cy = short(r->word());
    item->id = r->word();
    int ordinal = r->name_or_ordinal(item->class_name, kPageClassMax);
    if (ordinal >= 0) {
        /* An index past the table is a malformed template, not a class. */
        if ((ordinal & 0x0F) >= int(sizeof kOrdinalClasses / sizeof kOrdinalClasses[0]))
            return false;
        lstrcpynA(item->class_name, kOrdinalClasses[ordinal & 0x0F], sizeof item->class_name);
    }
    ordinal = r->name_or_ordinal(item->title, kPageTextMax);
    if (ordinal >= 0)
        snprintf(item->title, sizeof item->title, "#%d", ordinal);
    item->creation_size = r->word();
    item->creation_data = nullptr;
    if (item->creation_size) {
        if (r->pos + item->creation_size > r->size)
            return false;
        item->creation_data = r->base + r->pos;
        r->pos += item->creation_size;
    }
    return r->ok;
}

}  // namespace

/**********************************************************************
 * parse_page_template
 *
 * Header: style, extended style, item count (byte 8), the frame rectangle, then the menu, class
 * and caption fields; with the font flag the point size and face name, read over. Then the items.
 */
bool parse_page_template(const BYTE *data, size_t size, page_template *out)
{
    template_reader r = {data, size, 0, true};
    out->items.clear();
    out->style = r.dword();
    r.dword();
    WORD count = r.word();
    r.pos += 8;   /* x, y, cx, cy of the template: the frame gives the page its place */
    char scratch[kPageTextMax + 1];
    r.name_or_ordinal(scratch, kPageTextMax);   /* menu */
    r.name_or_ordinal(scratch, kPageTextMax);   /* class */
    r.string(out->caption, kPageTextMax);
    if (out->style & DS_SETFONT) {
        r.word();
        r.string(scratch, kPageTextMax);
    }
    if (!r.ok)
        return false;
    for (WORD i = 0; i < count; i++) {
        page_item item = {};
        if (!read_item(&r, &item))
            return false;
        out->items.push_back(item);
    }
    return true;
}

/**********************************************************************
 * load_page_template
 */
bool load_page_template(const char *name, page_template *out)
{
    HRSRC found = FindResourceA(g_coffer.instance, name, MAKEINTRESOURCEA(5));   /* RT_DIALOG */
    if (!found)
        return false;
    HGLOBAL loaded = LoadResource(g_coffer.instance, found);
    const BYTE *bytes = loaded ? static_cast<const BYTE *>(LockResource(loaded)) : nullptr;
    if (!bytes)
        return false;
    return parse_page_template(bytes, SizeofResource(g_coffer.instance, found), out);
}
