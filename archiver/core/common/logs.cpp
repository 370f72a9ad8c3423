/* The diagnostic log "c:\coffer.log" (written only while option "Log" is on, one line per
 * call, the file opened and closed each time) and the output log, the lines behind
 * "View last output". Lines too long for their buffers are cut, never an error. */
#include "common.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "coffer.h"
#include "settings/options.h"

const char kDiagnosticLogPath[] = "c:\\coffer.log";

/* A line of the output log. */
struct output_line {
    output_line *next;
    char text[1];
};
static output_line *s_output_head;
static output_line *s_output_tail;
static output_line *s_output_cursor;

/**********************************************************************
 * log_printf
 *
 * Formats one line for the diagnostic log; nothing is formatted while the log is off.
 */
void log_printf(const char *format, ...)
{
    if (!g_options.log)
        return;
    char text[kLogLineMax + 1];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    log_write_line(text);
}

/**********************************************************************
 * log_write_line
 *
 * Appends the text (its first 298 characters) and a newline to the diagnostic log when the
 * option "Log" is on. A log that cannot be opened is skipped in silence.
 */
void log_write_line(const char *text)
{
    if (!g_options.log || !text)
        return;
    FILE *f = fopen(kDiagnosticLogPath, "a");
    if (!f)
        return;
    fprintf(f, "%.*s\n", kLogLineMax, text);
    fclose(f);
}

void output_log_add_line(const char *text)
{
    if (!text)
        text = "";
    size_t len = strlen(text);
    auto *line = static_cast<output_line *>(malloc(sizeof(output_line) + len));
    if (!line)
        return;
    line->next = nullptr;
    memcpy(line->text, text, len + 1);
    if (s_output_tail)
        s_output_tail->next = line;
    else
        s_output_head = line;
    s_output_tail = line;
}

void output_log_printf(const char *format, ...)
{
    char text[300];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    output_log_add_line(text);
}

void output_log_clear(void)
{
    while (s_output_head) {
        output_line *next = s_output_head->next;
        free(s_output_head);
        s_output_head = next;
    }
    s_output_tail = nullptr;
    s_output_cursor = nullptr;
}

int output_log_has_lines(void)
{
    return s_output_head != nullptr;
}

const char *output_log_first(void)
{
    s_output_cursor = s_output_head;
    return s_output_cursor ? s_output_cursor->text : nullptr;
}

const char *output_log_next(void)
{
    if (s_output_cursor)
        s_output_cursor = s_output_cursor->next;
    return s_output_cursor ? s_output_cursor->text : nullptr;
}
