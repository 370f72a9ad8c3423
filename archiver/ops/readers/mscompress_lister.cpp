/* Microsoft compress lister (the EXPAND forms): one row.
 *
 * SZDD:  0 4 "SZDD"   4 4 88 F0 27 33   8 1 mode 'A'   9 1 last character of the name
 *       10 4 original size
 * KWAJ:  0 4 "KWAJ"   4 4 88 F0 27 D1   8 2 method   10 2 data offset   12 2 flags
 *       14: the optional fields in flag order: 0x01 original size (4), 0x02 (2), 0x04 length
 *       (2) and data, 0x08 name (to NUL, at most 9 bytes), 0x10 extension (to NUL, at most 4),
 *       0x20 length (2) and text.
 * The original size of a KWAJ file is known only with flag 0x01. */
#include "reader_util.h"

#include <cstring>

namespace ms_header {
const unsigned char szdd_magic[8] = {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33};
const unsigned char kwaj_magic[4] = {'K', 'W', 'A', 'J'};
const int szdd_size = 14, szdd_last_char = 9, szdd_length = 10;
const int kwaj_fixed = 14, kwaj_flags = 12;
const unsigned kwaj_length = 0x01, kwaj_unknown = 0x02, kwaj_data = 0x04, kwaj_name = 0x08, kwaj_ext = 0x10;
}  // namespace ms_header

mscompress_form mscompress_probe(byte_source &src)
{
    namespace h = ms_header;
    unsigned char hdr[h::szdd_size];
    if (!read_exact(src, 0, hdr, sizeof hdr))
        return mscompress_none;
    if (memcmp(hdr, h::szdd_magic, 4) == 0 || memcmp(hdr + 4, h::szdd_magic + 4, 4) == 0)
        return mscompress_szdd;
    if (memcmp(hdr, h::kwaj_magic, 4) == 0)
        return mscompress_kwaj;
    return mscompress_none;
}

namespace {

/* The KWAJ header's optional fields: the original size (when flagged) and the stored name. */
bool read_kwaj(byte_source &src, archive_row *row)
{
    namespace h = ms_header;
    unsigned char hdr[h::kwaj_fixed];
    if (!read_exact(src, 0, hdr, sizeof hdr))
        return false;
    unsigned flags = get_le16(hdr + h::kwaj_flags);
    uint64_t at = h::kwaj_fixed;
    unsigned char buf[4];
    if (flags & h::kwaj_length) {
        if (!read_exact(src, at, buf, 4))
            return false;
        row->size = get_le32(buf);
        at += 4;
    }
    if (flags & h::kwaj_unknown)
        at += 2;
    if (flags & h::kwaj_data) {
        if (!read_exact(src, at, buf, 2))
            return false;
        at += 2 + get_le16(buf);
    }
    std::string name, ext;
    for (int part = 0; part < 2; part++) {
        unsigned flag = part == 0 ? h::kwaj_name : h::kwaj_ext;
        size_t max = part == 0 ? 9 : 4;
        if (!(flags & flag))
            continue;
        char text[9];
        int64_t n = src.read_at(at, text, max);
        if (n <= 0)
            return false;
        size_t len = 0;
        while (len < static_cast<size_t>(n) && text[len])
            len++;
        (part == 0 ? name : ext).assign(text, len);
        at += len + (len < max ? 1 : 0);
    }
    if (!name.empty() || !ext.empty())
        row->name = ext.empty() ? name : name + "." + ext;
    return true;
}

}  // namespace

lister_result list_mscompress(byte_source &src, const lister_io &io)
{
    namespace h = ms_header;
    lister_result r;
    archive_row row;
    row.packed = static_cast<int64_t>(src.size());
    row.time_kind = row_time_archive;
    row.name = last_component(io.archive_name ? io.archive_name : "");
    switch (mscompress_probe(src)) {
    case mscompress_szdd: {
        unsigned char hdr[h::szdd_size];
        if (!read_exact(src, 0, hdr, sizeof hdr))
            return lister_fail(r, MSG_INVALID_DIRECTORY);
        row.size = get_le32(hdr + h::szdd_length);
        char last = static_cast<char>(hdr[h::szdd_last_char]);
        if (last == 0)
            row.ask_name = true;
        else if (!row.name.empty() && row.name.back() == '_')
            row.name.back() = last;
        strcpy(row.method, "SZDD");
        break;
    }
    case mscompress_kwaj:
        if (!read_kwaj(src, &row))
            return lister_fail(r, MSG_INVALID_DIRECTORY);
        strcpy(row.method, "KWAJ");
        break;
    default: return lister_fail(r, MSG_INVALID_DIRECTORY);
    }
    if (!lister_emit(io, r, row)) {
        if (row.ask_name)
            r = lister_fail(r, MSG_INVALID_DIRECTORY);   /* the name question was cancelled */
        return r;
    }
    r.end_offset = src.size();
    return r;
}
