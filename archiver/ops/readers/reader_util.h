/* Helpers shared by the header readers: little-endian fields, the two CRCs, and the small
 * steps every lister takes (hand a row over, fail with a message). */
#pragma once

#include <cstdint>

#include "readers.h"

inline uint16_t get_le16(const unsigned char *p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t get_le32(const unsigned char *p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

/* CRC-32 of zip and arj (reflected 0xEDB88320), started at all ones and finished inverted. */
uint32_t crc32_of(const unsigned char *p, size_t n);

/* A failed result with a string-table message. */
inline lister_result lister_fail(lister_result r, int message)
{
    r.status = list_failed;
    r.message = message;
    return r;
}

/* Hands a row to the caller and counts it; false when the caller stops the listing. */
inline bool lister_emit(const lister_io &io, lister_result &r, const archive_row &row)
{
    if (io.row && !io.row(io.ctx, row)) {
        r.status = list_cancelled;
        return false;
    }
    r.rows++;
    if (row.encrypted)
        r.encrypted = true;
    return true;
}

/* Compares ASCII letters without regard to case (no locale). */
inline int ascii_icmp(const char *a, const char *b)
{
    for (;; a++, b++) {
        int ca = (*a >= 'A' && *a <= 'Z') ? *a + 32 : static_cast<unsigned char>(*a);
        int cb = (*b >= 'A' && *b <= 'Z') ? *b + 32 : static_cast<unsigned char>(*b);
        if (ca != cb || !ca)
            return ca - cb;
    }
}

/* The last component of a path ('\\', '/' or ':' end the folder part). */
const char *last_component(const char *path);
