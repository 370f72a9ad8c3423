/* BinHex 4.0: the expanded stream in the temporary file is
 *
 *     offset       size  field
 *     0            1     n, length of the name
 *     1            n     name
 *     n+1          1     version
 *     n+2          4     type
 *     n+6          4     creator
 *     n+10         2     flags
 *     n+12         4     data fork length (big-endian)
 *     n+16         4     resource fork length (big-endian)
 *     n+20         2     header check value (CRC-16 CCITT of bytes 0 .. n+19)
 *     n+22         dlen  data fork, then its 2-byte check value
 *     n+24+dlen    rlen  resource fork, then its 2-byte check value
 *
 * One fork is kept: the data fork, or the resource fork when the data fork is empty. The check
 * values are verified; a mismatch is reported as a warning (the data may be damaged). */
#include "mc_int.h"

#include <cerrno>
#include <cstring>

static const char kModule[] = "uunconc";

/* mc_binhex_crc: CRC-16 with the CCITT polynomial 0x1021, starting at 0. */
unsigned short mc_binhex_crc(unsigned short crc, const unsigned char *p, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        crc = static_cast<unsigned short>(crc ^ (p[i] << 8));
        for (int k = 0; k < 8; ++k)
            crc = static_cast<unsigned short>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

static unsigned long be32(const unsigned char *p)
{
    return (static_cast<unsigned long>(p[0]) << 24) | (static_cast<unsigned long>(p[1]) << 16) |
           (static_cast<unsigned long>(p[2]) << 8) | p[3];
}

static const char *item_label(const UUFileItem *item)
{
    if (!item->filename.empty())
        return item->filename.c_str();
    if (!item->subname.empty())
        return item->subname.c_str();
    return "???";
}

/* mc_binhex_extract_fork: replaces the item's temporary file by a new one holding one fork. */
int mc_binhex_extract_fork(UUFileItem *item)
{
    FILE *in = std::fopen(item->temp_name.c_str(), "rb");
    if (in)
        mc_large_buffer(in);
    if (!in) {
        g_mc.last_errno = errno;
        mc_message(MC_HERE, UUMSG_ERROR, MSG_OPEN_FILE, item->temp_name.c_str(), mc_errno_text(errno));
        return UURET_IOERR;
    }
    std::string out_name;
    FILE *out = nullptr;
    if (!mc_create_temp(out_name, &out)) {
        mc_message(MC_HERE, UUMSG_ERROR, MSG_NO_TEMP_NAME);
        std::fclose(in);
        return UURET_NOMEM;
    }
    unsigned char hdr[256 + 22];
    size_t got = std::fread(hdr, 1, 1, in);
    size_t n = got ? hdr[0] : 0;
    got += std::fread(hdr + 1, 1, n + 21, in);
    unsigned long dlen = 0, rlen = 0;
    if (got < n + 22) {
        mc_message(MC_HERE, UUMSG_WARNING, MSG_BINHEX_HEADER, item_label(item));
    } else {
        dlen = be32(hdr + n + 12);
        rlen = be32(hdr + n + 16);
        unsigned short want = static_cast<unsigned short>((hdr[n + 20] << 8) | hdr[n + 21]);
        if (mc_binhex_crc(0, hdr, n + 20) != want)
            mc_message(MC_HERE, UUMSG_WARNING, MSG_BINHEX_CRC, item_label(item), "la cabecera");
    }
    mc_message(MC_HERE, UUMSG_MESSAGE, MSG_BINHEX_SIZES, static_cast<long>(dlen), static_cast<long>(rlen));
    unsigned long length = dlen;
    const char *fork = "datos";
    if (dlen == 0) {
        length = rlen;
        fork = "recursos";
        if (_fseeki64(in, static_cast<long long>(n) + 24, SEEK_SET) != 0)
            length = 0;
    } else if (rlen != 0) {
        mc_message(MC_HERE, UUMSG_NOTE, MSG_BINHEX_BOTH);
    }
    mc_progress_file(UUACT_COPYING, item->filename.c_str(), length);
    int result = UURET_OK;
    unsigned long left = length;
    unsigned short crc = 0;
    unsigned char block[1024];
    for (int blocks = 0; left > 0; ++blocks) {
        if (blocks % 50 == 49 && mc_busy()) {
            mc_message(MC_HERE, UUMSG_NOTE, MSG_DECODE_CANCEL);
            result = UURET_CANCEL;
            break;
        }
        size_t want = left < sizeof block ? left : sizeof block;
        size_t r = std::fread(block, 1, want, in);
        if (r < want && std::ferror(in)) {
            g_mc.last_errno = errno;
            mc_message(MC_HERE, UUMSG_ERROR, MSG_READ_SOURCE, mc_errno_text(errno));
            result = UURET_IOERR;
            break;
        }
        if (r && std::fwrite(block, 1, r, out) != r) {
            g_mc.last_errno = errno;
            mc_message(MC_HERE, UUMSG_ERROR, MSG_WRITE_TARGET, out_name.c_str(), mc_errno_text(errno));
            result = UURET_IOERR;
            break;
        }
        crc = mc_binhex_crc(crc, block, r);
        left -= static_cast<unsigned long>(r);
        if (r < want) {
            mc_message(MC_HERE, UUMSG_WARNING, MSG_BINHEX_SHORT, item_label(item), static_cast<long>(left));
            break;
        }
    }
    if (result == UURET_OK && left == 0 && length > 0) {
        unsigned char c[2];
        if (std::fread(c, 1, 2, in) != 2 || static_cast<unsigned short>((c[0] << 8) | c[1]) != crc)
            mc_message(MC_HERE, UUMSG_WARNING, MSG_BINHEX_CRC, item_label(item), fork);
    }
    std::fclose(in);
    if (std::fclose(out) != 0 && result == UURET_OK)
        result = UURET_IOERR;
    if (result != UURET_OK) {
        std::remove(out_name.c_str());
        return result;
    }
    if (std::remove(item->temp_name.c_str()) != 0)
        mc_message(MC_HERE, UUMSG_WARNING, MSG_REMOVE_TEMP, item->temp_name.c_str(), mc_errno_text(errno));
    item->temp_name = out_name;
    return UURET_OK;
}
