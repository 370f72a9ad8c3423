/* load_res_string: texts of the string table in three rotating buffers. A text beginning with
 * "!" continues with the text of the next id; the joined text holds at most 512 characters. */
#include "common.h"

#include <cstdio>
#include <cstring>

#include "coffer.h"

static char s_buffers[3][kResStringSize + 1];
static int s_next_buffer;

static void report_string_problem(const char *format, UINT id)
{
    char text[100];
    snprintf(text, sizeof text, format, int(id));
    error_box(0, nullptr, text);
}

/**********************************************************************
 * load_res_string
 *
 * Returns the text of the id in the next of three buffers (valid until the third next call;
 * never freed by the caller). A missing id or a joined text over 512 characters is reported in
 * a box, and what was collected so far is returned.
 */
char *load_res_string(UINT id)
{
    char *out = s_buffers[s_next_buffer];
    s_next_buffer = (s_next_buffer + 1) % 3;
    out[0] = '\0';
    size_t used = 0;
    for (;;) {
        char piece[514];
        int n = LoadStringA(g_coffer.instance, id, piece, sizeof piece);
        if (n <= 0) {
            report_string_problem("Internal error: string resource not found: %d", id);
            return out;
        }
        const bool continues = piece[0] == '!';
        const char *text = continues ? piece + 1 : piece;
        size_t len = strlen(text);
        if (used + len > kResStringSize - 1) {
            report_string_problem("Internal error: string resource too long: %d", id);
            return out;
        }
        memcpy(out + used, text, len + 1);
        used += len;
        if (!continues)
            return out;
        id++;
    }
}
