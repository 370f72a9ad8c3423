/* CRC-32 as in the zip format (reflected polynomial 0xEDB88320), table made once. */
#include "reader_util.h"

namespace {

struct crc_table {
    uint32_t v[256];
    crc_table()
    {
        for (uint32_t i = 0; i < 256; i++) {
            uint32_t c = i;
            for (int k = 0; k < 8; k++)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            v[i] = c;
        }
    }
};

// Filled during static initialization, so a crc32_of call from another file's static initializer
// could still find zeros here.
const crc_table g_crc32;

}  // namespace

uint32_t crc32_of(const unsigned char *p, size_t n)
{
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; i++)
        c = g_crc32.v[(c ^ p[i]) & 0xFF] ^ (c >> 8);
    // For n = 0 the two inversions cancel and the result is 0.
    return c ^ 0xFFFFFFFFu;
}

// Returns a pointer into path, not a copy: "C:\a/b.gz" gives "b.gz", a trailing separator gives
// "".
const char *last_component(const char *path)
{
    const char *last = path;
    for (const char *p = path; *p; p++)
        if (*p == '\\' || *p == '/' || *p == ':')
            last = p + 1;
    return last;
}
