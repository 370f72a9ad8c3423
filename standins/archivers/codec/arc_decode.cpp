/* ARC's methods: not yet decoded. */
#include "codec_stream.h"

codec_status decode_arc(codec_method method, packed_input &in, uint64_t original, byte_sink &out)
{
    return codec_unknown_method;
}
