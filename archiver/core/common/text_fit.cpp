/* Fitting texts into a width (paths shortened with "..."), and small text helpers. */
#include "services.h"

#include <cstdlib>
#include <cstring>

#include "common.h"

static int gdi_text_width(HDC dc, const char *text, int count)
{
    SIZE size = {};
    GetTextExtentPoint32A(dc, text, count < 0 ? int(strlen(text)) : count, &size);
    return size.cx;
}
int (*g_text_width)(HDC dc, const char *text, int count) = gdi_text_width;

static bool fits(HDC dc, const char *text, int width)
{
    return g_text_width(dc, text, -1) <= width;
}

/* Removes count characters at position at. */
static void remove_chars(char *text, size_t at, size_t count)
{
    memmove(text + at, text + at + count, strlen(text + at + count) + 1);
}

/**********************************************************************
 * shorten_text_to_width
 *
 * A text that fits the width: style 1 drops characters after a leading "...", style 2 moves a
 * trailing "..." left, style 4 drops characters before "..." set in front of the last path
 * separator (style 2 without one). Texts of three characters or fewer become dots; at last
 * characters are cut from the end while it is still too wide. With 0x4000 the text is changed
 * in place, else a heap copy is returned for the caller to free.
 */
char *shorten_text_to_width(HDC dc, char *text, int width, int style)
{
    char *t = text;
    if (!(style & 0x4000)) {
        t = static_cast<char *>(malloc(strlen(text) + 4));
        if (!t)
            return nullptr;
        strcpy(t, text);
    }
    const int kind = style & ~0x4000;
    if (fits(dc, t, width))
        return t;
    size_t len = strlen(t);
    if (len <= 3) {
        memset(t, '.', len);
        t[len] = '\0';
    } else if (kind == 1) {
        memcpy(t, "...", 3);
        while (strlen(t) > 3 && !fits(dc, t, width))
            remove_chars(t, 3, 1);
    } else if (kind == 4 && strrchr(t, '\\')) {
        size_t sep = size_t(strrchr(t, '\\') - t);
        /* "...\name": the dots stand before the last separator, taking room of what was there */
        memmove(t + sep + 3, t + sep, len - sep + 1);
        memcpy(t + sep, "...", 3);
        size_t dots = sep;
        while (dots > 0 && !fits(dc, t, width)) {
            remove_chars(t, dots - 1, 1);
            dots--;
        }
    } else if (kind == 2 || kind == 4) {
        size_t keep = len - 3;
        memcpy(t + keep, "...", 4);
        while (keep > 0 && !fits(dc, t, width)) {
            keep--;
            memmove(t + keep, "...", 4);
        }
    } else {
        internal_error("misc", 3181);
    }
    while (strlen(t) > 0 && !fits(dc, t, width))
        t[strlen(t) - 1] = '\0';
    return t;
}

void double_ampersands(char *text, int size)
{
    size_t len = strlen(text);
    size_t amps = 0;
    for (const char *p = text; *p; p++)
        amps += *p == '&';
    if (len + amps + 1 > size_t(size))
        return;
    for (size_t i = len + 1; i-- > 0;) {
        text[i + amps] = text[i];
        if (text[i] == '&') {
            amps--;
            text[i + amps] = '&';
        }
    }
}

void remove_ampersands(char *text)
{
    char *out = text;
    for (const char *p = text; *p; p++)
        if (*p != '&')
            *out++ = *p;
    *out = '\0';
}

void trim_trailing_spaces(char *text)
{
    size_t len = strlen(text);
    while (len > 0 && text[len - 1] == ' ')
        text[--len] = '\0';
}

char *trim_leading_spaces(char *text)
{
    size_t skip = 0;
    while (text[skip] == ' ')
        skip++;
    memmove(text, text + skip, strlen(text + skip) + 1);
    return text;
}

const char *skip_blanks(const char *text)
{
    while (*text == ' ' || *text == '\t')
        text++;
    return text;
}

const char *skip_to_blank(const char *text)
{
    while (*text && *text != ' ' && *text != '\t')
        text++;
    return text;
}

const char *skip_word(const char *text)
{
    text = skip_blanks(text);
    if (*text == '"') {
        const char *close = strchr(text + 1, '"');
        return close ? close + 1 : text + strlen(text);
    }
    return skip_to_blank(text);
}
