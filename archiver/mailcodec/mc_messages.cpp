/* Messages of the codec: the four message tables (return codes, encodings, levels, messages)
 * loaded from the string resources, the string loader, and the one message output through
 * which every message of the library reaches the caller's message callback. */
#include "mc_int.h"

#include <cstdio>
#include <cstring>

static const char kModule[] = "uustring";

/* A string loader result: three buffers in turn, each valid until the third next call. */
static const int kStringMax = 512;
static char g_string_buf[3][kStringMax + 1];
static int g_string_next = 0;

/* mc_load_string: the text of the id; while a piece begins with "!", the text of the next id
 * is appended without the "!". A missing id is shown in a box and gives what was collected. */
const char *mc_load_string(unsigned id)
{
    char *out = g_string_buf[g_string_next];
    g_string_next = (g_string_next + 1) % 3;
    out[0] = '\0';
    size_t used = 0;
    for (;;) {
        char piece[kStringMax + 2];
        int n = mc_plat().load_string(id, piece, sizeof piece);
        if (n <= 0) {
            char text[80];
            std::snprintf(text, sizeof text, "Error: String Resource not found: %u", id);
            mc_plat().report_missing_string(text);
            return out;
        }
        piece[sizeof piece - 1] = '\0';
        bool more = piece[0] == '!';
        const char *p = more ? piece + 1 : piece;
        size_t len = std::strlen(p);
        if (used + len > static_cast<size_t>(kStringMax))
            len = kStringMax - used;   /* keep what fits */
        std::memcpy(out + used, p, len);
        used += len;
        out[used] = '\0';
        if (!more || used >= static_cast<size_t>(kStringMax))
            return out;
        ++id;
    }
}

struct table_row {
    int code;
    unsigned id;
};

static const table_row kMessages[] = {
    {MSG_OPEN_SOURCE, IDS_UU_MSG_OPEN_SOURCE},     {MSG_OPEN_TARGET, IDS_UU_MSG_OPEN_TARGET},
    {MSG_OPEN_FILE, IDS_UU_MSG_OPEN_FILE},         {MSG_STAT_FILE, IDS_UU_MSG_STAT_FILE},
    {MSG_READ_SOURCE, IDS_UU_MSG_READ_SOURCE},     {MSG_READ_FROM, IDS_UU_MSG_READ_FROM},
    {MSG_IO_TARGET, IDS_UU_MSG_IO_TARGET},         {MSG_WRITE_TARGET, IDS_UU_MSG_WRITE_TARGET},
    {MSG_WRITE_TEMP, IDS_UU_MSG_WRITE_TEMP},       {MSG_REMOVE_TEMP, IDS_UU_MSG_REMOVE_TEMP},
    {MSG_OUT_OF_MEMORY, IDS_UU_MSG_OUT_OF_MEMORY}, {MSG_TARGET_EXISTS, IDS_UU_MSG_TARGET_EXISTS},
    {MSG_RENAME, IDS_UU_MSG_RENAME},               {MSG_ENCODE_ERROR, IDS_UU_MSG_ENCODE_ERROR},
    {MSG_NO_STAT_ONE_PART, IDS_UU_MSG_NO_STAT},    {MSG_PARAM_CHECK, IDS_UU_MSG_PARAM_CHECK},
    {MSG_BINHEX_SHORT, IDS_UU_MSG_BINHEX_SHORT},   {MSG_DECODE_CANCEL, IDS_UU_MSG_DECODE_CANCEL},
    {MSG_ENCODE_CANCEL, IDS_UU_MSG_ENCODE_CANCEL}, {MSG_SCAN_CANCEL, IDS_UU_MSG_SCAN_CANCEL},
    {MSG_LOADED, IDS_UU_MSG_LOADED},               {MSG_NO_DATA_IN, IDS_UU_MSG_NO_DATA_IN},
    {MSG_NO_DECODED_FILE, IDS_UU_MSG_NO_DECODED},  {MSG_STRIPPED_MODE, IDS_UU_MSG_STRIPPED},
    {MSG_SUSPICIOUS, IDS_UU_MSG_SUSPICIOUS},       {MSG_NO_TEMP_NAME, IDS_UU_MSG_NO_TEMP_NAME},
    {MSG_BINHEX_SIZES, IDS_UU_MSG_BINHEX_SIZES},   {MSG_BINHEX_BOTH, IDS_UU_MSG_BINHEX_BOTH},
    {MSG_MERGED, IDS_UU_MSG_MERGED},               {MSG_NO_BOUNDARY, IDS_UU_MSG_NO_BOUNDARY},
    {MSG_BOUNDARY_EOF, IDS_UU_MSG_BOUNDARY_EOF},   {MSG_NESTED_TOO_DEEP, IDS_UU_MSG_NESTED},
    {MSG_PARTIAL_AS_TEXT, IDS_UU_MSG_PARTIAL_TEXT}, {MSG_UNSAFE_NAME, IDS_UU_MSG_UNSAFE_NAME},
    {MSG_BINHEX_CRC, IDS_UU_MSG_BINHEX_CRC},       {MSG_BINHEX_HEADER, IDS_UU_MSG_BINHEX_HEADER},
    {MSG_DAMAGED, IDS_UU_MSG_DAMAGED},
};

static const table_row kReturnCodes[] = {
    {UURET_OK, IDS_UU_RET_OK},         {UURET_IOERR, IDS_UU_RET_IOERR},
    {UURET_NOMEM, IDS_UU_RET_NOMEM},   {UURET_ILLVAL, IDS_UU_RET_ILLVAL},
    {UURET_NODATA, IDS_UU_RET_NODATA}, {UURET_NOEND, IDS_UU_RET_NOEND},
    {UURET_UNSUP, IDS_UU_RET_UNSUP},   {UURET_EXISTS, IDS_UU_RET_EXISTS},
    {UURET_CONT, IDS_UU_RET_CONT},     {UURET_CANCEL, IDS_UU_RET_CANCEL},
};

static const table_row kEncodings[] = {
    {UU_NONE, IDS_UU_BLANK},          {UU_ENCODED, IDS_UU_ENC_UU},   {B64ENCODED, IDS_UU_ENC_B64},
    {XX_ENCODED, IDS_UU_ENC_XX},      {BH_ENCODED, IDS_UU_ENC_BINHEX}, {PT_ENCODED, IDS_UU_ENC_TEXT},
    {QP_ENCODED, IDS_UU_ENC_TEXT},
};

static const table_row kLevels[] = {
    {UUMSG_MESSAGE, IDS_UU_BLANK},       {UUMSG_NOTE, IDS_UU_LEVEL_NOTE},
    {UUMSG_WARNING, IDS_UU_LEVEL_WARNING}, {UUMSG_ERROR, IDS_UU_LEVEL_ERROR},
    {UUMSG_FATAL, IDS_UU_LEVEL_FATAL},   {UUMSG_PANIC, IDS_UU_LEVEL_PANIC},
};

template <size_t N, size_t M>
static void load_table(const table_row (&rows)[N], std::string (&texts)[M])
{
    for (const table_row &row : rows)
        if (row.code >= 0 && static_cast<size_t>(row.code) < M)
            texts[row.code] = mc_load_string(row.id);
}

/* mc_load_tables: the four tables, from the string resources. */
void mc_load_tables(void)
{
    load_table(kMessages, g_mc.msg_text);
    load_table(kReturnCodes, g_mc.ret_text);
    load_table(kEncodings, g_mc.enc_text);
    load_table(kLevels, g_mc.level_text);
}

void mc_free_tables(void)
{
    for (std::string &s : g_mc.msg_text)
        std::string().swap(s);
    for (std::string &s : g_mc.ret_text)
        std::string().swap(s);
    for (std::string &s : g_mc.enc_text)
        std::string().swap(s);
    for (std::string &s : g_mc.level_text)
        std::string().swap(s);
}

const char *mc_encoding_short_name(int encoding)
{
    if (encoding < 0 || encoding > 6)
        return "";
    return g_mc.enc_text[encoding].c_str();
}

const char *mc_errno_text(int err)
{
    return std::strerror(err);
}

/* mc_message: the one message output. The prefix is the level's text, or with option 10
 * "module(line): level"; the message is formatted after it within the buffer's bound. Warnings
 * and worse always reach the callback, notes and plain messages only in verbose mode. */
void mc_message(const char *module, int line, int level, int code, ...)
{
    if (level < 0 || level > UUMSG_PANIC)
        level = UUMSG_ERROR;
    if (!g_mc.msg_cb || (level < UUMSG_WARNING && !g_mc.verbose))
        return;
    const char *format = (code > 0 && code < MSG_COUNT) ? g_mc.msg_text[code].c_str() : nullptr;
    if (!format || !*format) {
        /* A code without a text: say so instead of printing nothing. */
        char text[96];
        std::snprintf(text, sizeof text, "%sCould not retrieve string %d",
                      g_mc.level_text[UUMSG_ERROR].c_str(), code);
        g_mc.msg_cb(g_mc.msg_opaque, text, UUMSG_ERROR);
        format = "oops";
    }
    char text[1024];
    int used;
    if (g_mc.debug)
        used = std::snprintf(text, sizeof text, "%s(%d): %s", module, line, g_mc.level_text[level].c_str());
    else
        used = std::snprintf(text, sizeof text, "%s", g_mc.level_text[level].c_str());
    if (used < 0)
        used = 0;
    if (static_cast<size_t>(used) < sizeof text) {
        va_list args;
        va_start(args, code);
        std::vsnprintf(text + used, sizeof text - used, format, args);
        va_end(args);
    }
    text[sizeof text - 1] = '\0';
    g_mc.msg_cb(g_mc.msg_opaque, text, level);
}

/* UUErrorText: the text of a return code. */
const char *UUErrorText(int code)
{
    mc_enter();
    if (code < 0 || code > UURET_CANCEL || g_mc.ret_text[code].empty())
        return "oops";
    return g_mc.ret_text[code].c_str();
}
