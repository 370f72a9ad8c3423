/* tar lister: 512-byte headers, each followed by its data rounded up to 512 bytes.
 *
 *   0 100  name                 257   6  magic: "ustar\0" (POSIX) or "ustar " + " \0" (GNU)
 * 100   8  mode (octal)         345 155  POSIX: name prefix (name = prefix "/" name)
 * 108   8  owner id (octal)
 * 116   8  group id (octal)
 * 124  12  size (octal)
 * 136  12  modification time (octal seconds since 1970)
 * 156   1  type: '0' or NUL file, '1' hard link, '2' symbolic link, '5' folder,
 *             'L' GNU long name, 'K' GNU long link name, 'x' POSIX extended header, ...
 *
 * Only files ('0', NUL) get rows. 'L' and 'x' (its "path" and "size" records) apply to the
 * header that follows them. */
#include "reader_util.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace tar_header {
const int block = 512;
const int name = 0, name_len = 100, mode = 100, uid = 108, gid = 116, size = 124, mtime = 136, type = 156, magic = 257,
          prefix = 345, prefix_len = 155;
const size_t max_name = 260;        /* longer names cannot be Windows paths */
const size_t max_pax = 64 * 1024;   /* extended headers read at most this much */
const int poll_every = 100;         /* the stop poll comes when the counter passes this */
}  // namespace tar_header

namespace {

bool is_blank(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

/* An octal field: leading white space, digits, then only NUL or white space. A field that is all
 * white space or holds anything else is damaged. A first byte with bit 7 set is GNU's base-256
 * form of a number too large for its octal digits. */
bool parse_octal(const unsigned char *p, int len, uint64_t *out /* OUT */)
{
    if (p[0] & 0x80) {
        if (p[0] & 0x40)
            return false;   /* negative */
        uint64_t v = p[0] & 0x3F;
        for (int i = 1; i < len; i++) {
            if (v >> 55)
                return false;
            v = (v << 8) | p[i];
        }
        *out = v;
        return true;
    }
    int i = 0;
    while (i < len && is_blank(p[i]))
        i++;
    if (i == len)
        return false;
    uint64_t v = 0;
    for (; i < len && p[i] >= '0' && p[i] <= '7'; i++) {
        if (v >> 60)
            return false;
        v = v * 8 + (p[i] - '0');
    }
    for (; i < len; i++)
        if (p[i] != 0 && !is_blank(p[i]))
            return false;
    *out = v;
    return true;
}

/* The length of a NUL-padded field. */
size_t field_len(const unsigned char *p, size_t max)
{
    size_t n = 0;
    while (n < max && p[n])
        n++;
    return n;
}

/* Reads the records of a POSIX extended header ("<len> <key>=<value>\n") for path and size. */
void parse_pax(const std::vector<unsigned char> &data, std::string *path, uint64_t *size, bool *has_size)
{
    size_t at = 0;
    while (at < data.size()) {
        size_t len = 0, i = at;
        while (i < data.size() && data[i] >= '0' && data[i] <= '9' && len < data.size())
            len = len * 10 + (data[i++] - '0');
        if (i >= data.size() || data[i] != ' ' || len == 0 || len > data.size() - at)
            return;
        size_t rec_end = at + len;   /* one past the record's '\n' */
        size_t key = i + 1, eq = key;
        while (eq < rec_end && data[eq] != '=')
            eq++;
        if (eq >= rec_end || data[rec_end - 1] != '\n')
            return;
        std::string k(reinterpret_cast<const char *>(&data[key]), eq - key);
        std::string v(reinterpret_cast<const char *>(&data[eq + 1]), rec_end - 1 - (eq + 1));
        if (k == "path") {
            *path = v;
        } else if (k == "size") {
            uint64_t n = 0;
            bool ok = !v.empty();
            for (char c : v)
                if (c < '0' || c > '9' || n > (UINT64_MAX - 9) / 10)
                    ok = false;
                else
                    n = n * 10 + (c - '0');
            if (ok) {
                *size = n;
                *has_size = true;
            }
        }
        at = rec_end;
    }
}

lister_result tar_header_error(lister_result r)
{
    r.status = list_failed;
    r.message = 0;
    char text[96];
    snprintf(text, sizeof text, "Error al leer la cabecera despu\xe9s de procesar %d entradas", r.rows);
    r.text = text;
    return r;
}

/* End of the walk on an empty name or short read: 502 when nothing was listed. */
lister_result tar_end(lister_result r)
{
    if (r.rows == 0)
        return lister_fail(r, MSG_INVALID_DIRECTORY);
    return r;
}

/* The offset after data of n bytes at pos, rounded up to whole blocks; past the end of the
 * source when the data does not fit (the next read then ends the walk). */
uint64_t skip_data(uint64_t pos, uint64_t n, uint64_t total)
{
    if (n > total)
        return total + 1;
    return pos + (n + tar_header::block - 1) / tar_header::block * tar_header::block;
}

}  // namespace

lister_result list_tar(byte_source &src, const lister_io &io)
{
    namespace h = tar_header;
    lister_result r;
    uint64_t pos = 0, total = src.size();
    int counter = 0;
    std::string long_name, pax_path;
    bool has_long_name = false, has_pax_size = false;
    uint64_t pax_size = 0;
    for (;;) {
        if (++counter > h::poll_every) {
            counter = 0;
            if (io.stop && io.stop(io.ctx)) {
                r.status = list_cancelled;
                return r;
            }
        }
        unsigned char hdr[h::block];
        if (!read_exact(src, pos, hdr, h::block) || hdr[h::name] == 0) {
            r.end_offset = pos;
            return tar_end(r);
        }
        pos += h::block;
        bool gnu = memcmp(hdr + h::magic, "ustar  ", 8) == 0;
        bool posix = memcmp(hdr + h::magic, "ustar", 6) == 0;
        uint64_t size, mode, mtime, id;
        if (!parse_octal(hdr + h::size, 12, &size) || !parse_octal(hdr + h::mode, 8, &mode) ||
            !parse_octal(hdr + h::mtime, 12, &mtime))
            return tar_header_error(r);
        if (!gnu && (!parse_octal(hdr + h::uid, 8, &id) || !parse_octal(hdr + h::gid, 8, &id)))
            return tar_header_error(r);
        if (has_pax_size)
            size = pax_size;
        char type = static_cast<char>(hdr[h::type]);
        if (type == 'L' || type == 'x') {
            /* Read only what a name can use; the rest is skipped with the data. */
            uint64_t cap = type == 'L' ? h::max_name + 1 : h::max_pax;
            if (cap > total - pos)
                cap = pos < total ? total - pos : 0;
            size_t want = static_cast<size_t>(size < cap ? size : cap);
            std::vector<unsigned char> data(want);
            if (!read_exact(src, pos, data.data(), want)) {
                r.end_offset = pos;
                return tar_end(r);
            }
            if (type == 'L') {
                size_t n = field_len(data.data(), want);
                if (n > h::max_name)
                    return lister_fail(r, MSG_TAR_LONG_NAME);
                long_name.assign(reinterpret_cast<const char *>(data.data()), n);
                has_long_name = true;
            } else if (size <= h::max_pax) {
                parse_pax(data, &pax_path, &pax_size, &has_pax_size);
            }
            pos = skip_data(pos, size, total);
            continue;
        }
        if (type == 'K' || type == 'g') {   /* long link name, global extended header: nothing shown */
            pos = skip_data(pos, size, total);
            continue;
        }
        std::string name;
        if (has_long_name) {
            name = long_name;
        } else if (!pax_path.empty()) {
            name = pax_path;
        } else {
            name.assign(reinterpret_cast<const char *>(hdr + h::name), field_len(hdr + h::name, h::name_len));
            size_t plen = posix && !gnu ? field_len(hdr + h::prefix, h::prefix_len) : 0;
            if (plen)
                name = std::string(reinterpret_cast<const char *>(hdr + h::prefix), plen) + "/" + name;
        }
        has_long_name = false;
        has_pax_size = false;
        pax_path.clear();
        if (name.size() > h::max_name)
            return lister_fail(r, MSG_TAR_LONG_NAME);
        if (type == '0' || type == 0) {
            archive_row row;
            row.name = name;
            row.time_kind = row_time_unix;
            row.unix_time = static_cast<int64_t>(mtime);
            row.size = static_cast<int64_t>(size);
            row.packed = static_cast<int64_t>(size);
            row.header_offset = pos - h::block;
            row.data_offset = pos;
            row.method[0] = type ? type : '0';
            if (!lister_emit(io, r, row))
                return r;
        }
        if (type != '1' && type != '2')
            pos = skip_data(pos, size, total);
        if (io.progress)
            io.progress(io.ctx, pos < total ? pos : total, total);
    }
}
