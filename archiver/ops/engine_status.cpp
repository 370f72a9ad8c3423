/* The pure parts of the compression engine's program side: the status buffer that collects the
 * engine's status pieces into lines, the pacer of per-file updates, the progress scale that fits
 * 64-bit totals into the meter's 16-bit range, and the help contexts of the engine's error codes. */
#include "ops.h"

#include <cstring>

/**********************************************************************
 * EngineStatusBuffer::add
 *
 * Pieces are appended until the text ends in CR or LF; that line is then complete: its
 * trailing line ends and blanks are cut and it is handed back for the log. After a
 * completed line a lone line end is dropped and the next piece's leading blanks are skipped
 * (unless keep_blanks). A line that would outgrow the buffer is cut: the engine's text
 * never ends the program.
 */
bool EngineStatusBuffer::add(const char *piece, bool reset, bool keep_blanks, char *line_out /* OUT: kSize */)
{
    if (reset) {
        m_text[0] = 0;
        m_length = 0;
        m_complete = false;
        return false;
    }
    if (!piece)
        return false;
    if (m_complete) {
        if (!strcmp(piece, "\r\n") || !strcmp(piece, "\n") || !strcmp(piece, "\r"))
            return false;
        if (!keep_blanks)
            while (*piece == ' ' || *piece == '\t')
                piece++;
        m_text[0] = 0;
        m_length = 0;
        m_complete = false;
    }
    size_t n = strlen(piece);
    if (n > kSize - 1 - m_length)
        n = kSize - 1 - m_length;
    memcpy(m_text + m_length, piece, n);
    m_length += n;
    m_text[m_length] = 0;
    if (!m_length || (m_text[m_length - 1] != '\r' && m_text[m_length - 1] != '\n'))
        return false;
    while (m_length && strchr("\r\n ", m_text[m_length - 1]))
        m_text[--m_length] = 0;
    m_complete = true;
    if (line_out)
        memcpy(line_out, m_text, m_length + 1);
    return true;
}

/**********************************************************************
 * UpdatePacer::due
 *
 * The tick count wraps after 49 days: differences stay right across the wrap.
 */
bool UpdatePacer::due(DWORD now)
{
    if (m_started && now - m_last < m_interval)
        return false;
    m_started = true;
    m_last = now;
    return true;
}

void MeterPacer::begin(uint64_t total)
{
    m_tenth = total / 10;
    m_drawn = 0;
    m_started = false;
}

/**********************************************************************
 * MeterPacer::due
 *
 * The first position is drawn; a position behind the last drawn one (a new file's count) is
 * drawn too, so the meter never stays ahead of the work.
 */
bool MeterPacer::due(DWORD now, uint64_t position)
{
    if (m_started && now - m_last < m_interval && position >= m_drawn && position - m_drawn < m_tenth)
        return false;
    m_started = true;
    m_last = now;
    m_drawn = position;
    return true;
}

/**********************************************************************
 * progress_divisor
 *
 * 10240, doubled until the total divided by it is at most 32767.
 */
uint64_t progress_divisor(uint64_t total)
{
    uint64_t divisor = 10240;
    while (total / divisor > 32767)
        divisor *= 2;
    return divisor;
}

/* The zip and uncompress tables' error callback: 0 and 7000-7007 choose a topic, others none. */
WORD zip_error_help_context(int code)
{
    static const WORD topics[] = {62, 110, 105, 106, 103, 174, 205, 60};
    if (code == 0)
        return 107;
    if (code >= 7000 && code <= 7007)
        return topics[code - 7000];
    return 0;
}

/* The unzip table's error callback: the library's result codes; others are used as given. */
WORD unzip_error_help_context(int code)
{
    switch (code) {
    case 0: case 2: case 3: return 107;
    case 4: case 5: case 6: case 7: case 8: return 110;
    case 9: case 10: return 106;
    case 11: return 105;
    case 50: case 51: return 103;
    case 52: return 0;
    case 53: return 344;
    default: return WORD(code);
    }
}
