/* Zip's deflate method (raw deflate streams) through zlib's inflater: the packed bytes in, at
 * most the original size out. A stream that ends before the original size was produced, or
 * that would produce more, is damaged. */
#include <zlib.h>

#include "codec_stream.h"

codec_status decode_deflate(packed_input &in, uint64_t original, byte_sink &out)
{
    z_stream z = {};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return codec_damaged;
    unsigned char input[32768], output[65536];
    uint64_t produced = 0;
    codec_status status = codec_ok;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        if (z.avail_in == 0) {
            size_t n = 0;
            for (int b; n < sizeof input && (b = in.byte()) >= 0;)
                input[n++] = (unsigned char)b;
            if (n == 0) {
                status = codec_damaged;   /* the packed data ended inside the stream */
                break;
            }
            z.next_in = input;
            z.avail_in = uInt(n);
        }
        z.next_out = output;
        z.avail_out = sizeof output;
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
            status = codec_damaged;
            break;
        }
        size_t n = sizeof output - z.avail_out;
        if (n > original - produced) {
            status = codec_damaged;   /* more than the header's size */
            break;
        }
        if (n && !out.put(output, n)) {
            status = codec_write_failed;
            break;
        }
        produced += n;
    }
    inflateEnd(&z);
    if (status == codec_ok && produced != original)
        status = codec_damaged;
    return status;
}
