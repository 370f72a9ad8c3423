/* Type detection by content, the small probes it runs, and the check that an .exe is a Windows
 * program. Every probe reads a bounded prefix or suffix of the file. */
#include "reader_util.h"

#include <cstring>
#include <vector>

namespace {

const size_t zip_tail = 65536;        /* the zip end record lies within the last 64 KB */
const uint64_t lzh_probe_limit = 20000;
const size_t encoded_probe = 4095;     /* text looked at for mail encodings */

/* The 64 characters of BinHex 4.0. */
const char binhex_alphabet[] = "!\"#$%&'()*+,-012345689@ABCDEFGHIJKLMNPQRSTUVXYZ[`abcdefhijklmpqr";

bool starts_with(const char *text, size_t len, const char *prefix)
{
    size_t n = strlen(prefix);
    return len >= n && memcmp(text, prefix, n) == 0;
}

}  // namespace

/**********************************************************************
 * looks_like_disk_image
 *
 * A DOS boot sector: 512 bytes per sector at 11, at most 2 at 26, and no "MZ" at the start.
 */
bool looks_like_disk_image(byte_source &src)
{
    unsigned char b[62];
    if (!read_exact(src, 0, b, sizeof b))
        return false;
    return get_le16(b + 11) == 512 && get_le16(b + 26) <= 2 && b[0] != 'M' && b[1] != 'Z';
}

bool has_zip_end_record(byte_source &src)
{
    uint64_t size = src.size();
    size_t n = static_cast<size_t>(size < zip_tail ? size : zip_tail);
    if (n < 4)
        return false;
    std::vector<unsigned char> tail(n);
    if (!read_exact(src, size - n, tail.data(), n))
        return false;
    for (size_t i = n - 4 + 1; i-- > 0;)
        if (get_le32(&tail[i]) == 0x06054B50u)
            return true;
    return false;
}

/**********************************************************************
 * looks_like_binhex
 *
 * "binhex" (any case) at text, and the next line ':' followed by 39 BinHex characters, or by
 * fewer up to the end of the text.
 */
bool looks_like_binhex(const char *text, size_t len)
{
    static const char word[] = "binhex";
    if (len < 6)
        return false;
    for (int i = 0; i < 6; i++) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
        if (c != word[i])
            return false;
    }
    size_t at = 6;
    while (at < len && text[at] != '\n' && text[at] != '\r')
        at++;
    while (at < len && (text[at] == '\n' || text[at] == '\r'))
        at++;
    if (at >= len || text[at] != ':')
        return false;
    at++;
    for (int i = 0; i < 39; i++, at++) {
        if (at >= len || text[at] == 0)
            return true;
        if (!strchr(binhex_alphabet, text[at]) || text[at] == 0)
            return false;
    }
    return true;
}

/**********************************************************************
 * looks_like_encoded_file
 *
 * The first 4095 bytes, 7-bit only: a line "Content-Type...", a line "begin..." followed later
 * by a line starting 'M' or 'h', or a BinHex header anywhere. Lines are those that follow a
 * line end: a "begin" or "Content-Type" on the very first line counts for nothing (a file that
 * starts so is recognised by its extension).
 */
bool looks_like_encoded_file(byte_source &src)
{
    char buf[encoded_probe + 1] = {0};
    int64_t got = src.read_at(0, buf, encoded_probe);
    if (got < 0)
        return false;
    for (int64_t i = 0; i < got; i++)
        if (static_cast<unsigned char>(buf[i]) >= 0x80)
            return false;
    size_t len = strlen(buf) < static_cast<size_t>(got) ? strlen(buf) : static_cast<size_t>(got);
    const size_t end = sizeof buf - 10;
    bool seen_begin = false;
    for (size_t i = 0; i < end; i++) {
        const char *p = buf + i;
        size_t left = i < len ? len - i : 0;
        /* Only positions after a line end: the file's first line is not looked at. */
        bool line_start = i > 0 && (buf[i - 1] == '\n' || buf[i - 1] == '\r');
        if (line_start && left) {
            if (starts_with(p, left, "Content-Type"))
                return true;
            if (seen_begin && (p[0] == 'M' || p[0] == 'h'))
                return true;
            if (starts_with(p, left, "begin"))
                seen_begin = true;
        }
        if (left && looks_like_binhex(p, left))
            return true;
    }
    return false;
}

/**********************************************************************
 * is_windows_program
 *
 * "MZ" with its new-header offset (at 0x3C) leading to "PE\0\0", or to "NE" whose target
 * system (NE + 0x36) is Windows (2) and whose expected Windows version (NE + 0x3E minor,
 * 0x3F major) is 3.0 or later.
 */
bool is_windows_program(byte_source &src)
{
    unsigned char mz[0x40];
    if (!read_exact(src, 0, mz, sizeof mz) || mz[0] != 'M' || mz[1] != 'Z')
        return false;
    uint32_t at = get_le32(mz + 0x3C);
    unsigned char nh[0x40];
    if (at < 0x40 || !read_exact(src, at, nh, sizeof nh))
        return false;
    if (memcmp(nh, "PE\0\0", 4) == 0)
        return true;
    if (nh[0] == 'N' && nh[1] == 'E')
        return nh[0x36] == 2 && nh[0x3F] >= 3;
    return false;
}

/**********************************************************************
 * archive_type_from_content
 *
 * The first test that holds: disk image 0 (no further test), zip 1, gzip family 6, Microsoft
 * compress 7 (only when its probe accepts: an unknown file goes on to the next tests), arj 3,
 * lzh 2, cab 9, installer exe 10, encoded file 8; else 0.
 */
int archive_type_from_content(byte_source &src, const char *name, const type_probes &probes)
{
    if (looks_like_disk_image(src))
        return 0;
    if (has_zip_end_record(src))
        return 1;
    unsigned char magic[2];
    if (read_exact(src, 0, magic, 2) && magic[0] == 0x1F && (magic[1] == 0x8B || magic[1] == 0x9E || magic[1] == 0x9D))
        return 6;
    if (mscompress_probe(src) != mscompress_none)
        return 7;
    uint64_t at;
    if (arj_find_main_header(src, 0, &at))
        return 3;
    if (lzh_find_header(src, lzh_probe_limit, &at))
        return 2;
    if (probes.is_cabinet && probes.is_cabinet(probes.ctx))
        return 9;
    size_t n = name ? strlen(name) : 0;
    if (n >= 4 && ascii_icmp(name + n - 4, ".exe") == 0 && probes.install_exe_kind) {
        int kind = probes.install_exe_kind(probes.ctx);
        if (kind >= 1 && kind <= 3)
            return 10;
    }
    if (looks_like_encoded_file(src))
        return 8;
    return 0;
}
