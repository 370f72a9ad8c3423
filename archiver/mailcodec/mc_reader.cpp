/* Lines of an input file for the scanner and the decoder: a buffer over the C stream that
 * knows the file offset of every line, so that a scan can go back to the start of a line. */
#include "mc_int.h"

#include <cstdint>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

/* The index of the first CR or LF among the n characters at p, or n when there is none.
 * Sixteen characters at a time with SSE2 where the target has it; else eight at a time: xor
 * with the searched character turns its bytes to zero, and the borrow test below marks the
 * lowest zero byte of a word exactly (it may also mark higher ones, which do not matter). */
static size_t find_line_end(const char *p, size_t n)
{
    size_t i = 0;
#ifdef __SSE2__
    const __m128i cr16 = _mm_set1_epi8('\r'), lf16 = _mm_set1_epi8('\n');
    for (; i + 16 <= n; i += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        int hit = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr16), _mm_cmpeq_epi8(v, lf16)));
        if (hit)
            return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(hit)));
    }
#endif
    const uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, sizeof w);
        uint64_t cr = w ^ (ones * '\r'), lf = w ^ (ones * '\n');
        uint64_t hit = ((cr - ones) & ~cr & highs) | ((lf - ones) & ~lf & highs);
        if (hit)
            return i + static_cast<size_t>(__builtin_ctzll(hit) / 8);
    }
    for (; i < n; ++i)
        if (p[i] == '\r' || p[i] == '\n')
            return i;
    return n;
}

void mc_reader_init(mc_reader *r, FILE *f)
{
    r->f = f;
    r->pos = r->len = 0;
    r->base = _ftelli64(f);
    if (r->base < 0)
        r->base = 0;
    r->eof = false;
    r->error = false;
}

long long mc_reader_tell(const mc_reader *r)
{
    return r->base + static_cast<long long>(r->pos);
}

bool mc_reader_seek(mc_reader *r, long long offset)
{
    if (offset >= r->base && offset <= r->base + static_cast<long long>(r->len)) {
        r->pos = static_cast<size_t>(offset - r->base);
        if (r->pos < r->len)
            r->eof = false;
        return true;
    }
    if (_fseeki64(r->f, offset, SEEK_SET) != 0) {
        r->error = true;
        return false;
    }
    r->base = offset;
    r->pos = r->len = 0;
    r->eof = false;
    return true;
}

/* Refills the buffer when it is used up; false at the end of the input or on an error. */
static bool fill(mc_reader *r)
{
    if (r->pos < r->len)
        return true;
    if (r->eof || r->error)
        return false;
    r->base += static_cast<long long>(r->len);
    r->pos = 0;
    r->len = fread(r->buf, 1, sizeof r->buf, r->f);
    if (r->len == 0) {
        if (ferror(r->f))
            r->error = true;
        r->eof = true;
        return false;
    }
    return true;
}

bool mc_reader_at_end(mc_reader *r)
{
    return !fill(r);
}

int mc_reader_line(mc_reader *r, char *line, int size)
{
    int n = 0;
    if (!fill(r))
        return -1;
    for (;;) {
        if (!fill(r))
            break;
        /* Copy the run of ordinary characters in one go. */
        size_t room = static_cast<size_t>(size - 2 - n);
        size_t avail = r->len - r->pos;
        size_t take = avail < room ? avail : room;
        const char *src = r->buf + r->pos;
        size_t k = find_line_end(src, take);
        std::memcpy(line + n, src, k);
        n += static_cast<int>(k);
        r->pos += k;
        if (k < take) {
            char c = r->buf[r->pos++];
            if (c == '\r' && fill(r) && r->buf[r->pos] == '\n')
                ++r->pos;
            break;
        }
        if (n == size - 2) {
            /* Full: a line that ends right here keeps its line end; a longer one comes in
             * pieces, returned without one. */
            if (fill(r) && (r->buf[r->pos] == '\n' || r->buf[r->pos] == '\r')) {
                char e = r->buf[r->pos++];
                if (e == '\r' && fill(r) && r->buf[r->pos] == '\n')
                    ++r->pos;
                break;
            }
            line[n] = '\0';
            return n;
        }
    }
    line[n++] = '\n';
    line[n] = '\0';
    return n;
}

bool mc_reader_peek(mc_reader *r, int size, const char **text, size_t *len, size_t *taken)
{
    if (!fill(r))
        return false;
    const char *src = r->buf + r->pos;
    size_t avail = r->len - r->pos;
    /* mc_reader_line returns at most size - 2 characters with their line end in one piece. */
    size_t limit = static_cast<size_t>(size - 1);
    size_t k = find_line_end(src, avail < limit ? avail : limit);
    if (k == avail || k == limit)
        return false;
    size_t end = k + 1;
    if (src[k] == '\r') {
        if (end == avail)
            return false;   /* an LF may follow in the next buffer */
        if (src[end] == '\n')
            ++end;
    }
    *text = src;
    *len = k;
    *taken = end;
    return true;
}
