/* The helper's probes. A cabinet is found by scanning the file for "MSCF" and accepting the
 * first header whose reserved field, version, flags and offsets hold together, so that a
 * cabinet appended to a self-extracting program is found at its offset. An installer program
 * is recognised by the texts its builder leaves in the stub. */
#include "probes.h"

#include <windows.h>

#include <cstring>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "cycab2_api.h"

static uint32_t le32(const unsigned char *p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }
static uint16_t le16(const unsigned char *p) { return (uint16_t)(p[0] | p[1] << 8); }

bool cab_header_valid(const unsigned char *p, size_t n, uint64_t room)
{
    if (n < cfheader::size || memcmp(p, "MSCF", 4) != 0 || le32(p + 4) != 0)
        return false;
    if (p[cfheader::version_major] != 1 || p[cfheader::version_minor] != 3)
        return false;
    if (le16(p + cfheader::flags) & ~cfheader::known_flags)
        return false;
    uint32_t size = le32(p + cfheader::cb_cabinet), files = le32(p + cfheader::coff_files);
    if (size < cfheader::size || files < cfheader::size || files >= size)
        return false;
    return room == 0 || size <= room;
}

namespace {
/* A read-only file handle that closes itself. */
struct file_reader {
    HANDLE h;
    explicit file_reader(const char *path)
        : h(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~file_reader() { if (h != INVALID_HANDLE_VALUE) CloseHandle(h); }
    file_reader(const file_reader &) = delete;
    file_reader &operator=(const file_reader &) = delete;
    bool ok() const { return h != INVALID_HANDLE_VALUE; }
    long long size() const { LARGE_INTEGER s; return GetFileSizeEx(h, &s) ? s.QuadPart : -1; }
    /* Bytes read at offset, 0 at the end, -1 on error. */
    long read_at(long long offset, unsigned char *buf, DWORD n) const
    {
        LARGE_INTEGER at; at.QuadPart = offset;
        DWORD got = 0;
        if (!SetFilePointerEx(h, at, nullptr, FILE_BEGIN) || !ReadFile(h, buf, n, &got, nullptr))
            return -1;
        return (long)got;
    }
};
}  // namespace

long long cab_find_header(const char *path)
{
    file_reader f(path);
    if (!f.ok())
        return -1;
    long long total = f.size();
    if (total < (long long)cfheader::size || total > 0x7fffffffLL)   /* FDI offsets are 32-bit */
        return -1;
    /* Large reads: under Wine a file call costs far more than the bytes it moves. */
    const DWORD chunk = 1 << 20;
    std::vector<unsigned char> buf(chunk + cfheader::size);
    /* Each window overlaps the next by a header's length, so a header across two reads is seen. */
    for (long long at = 0; at < total; at += chunk) {
        long got = f.read_at(at, buf.data(), (DWORD)buf.size());
        if (got < (long)cfheader::size)
            return -1;
        const long last = got - (long)cfheader::size < (long)chunk - 1 ? got - (long)cfheader::size : (long)chunk - 1;
        long i = 0;
#ifdef __SSE2__
        /* Sixteen positions at a time: only those with "M" there and "F" three bytes on are
         * looked at further. */
        const __m128i m = _mm_set1_epi8('M'), fch = _mm_set1_epi8('F');
        for (; i + 15 <= last; i += 16) {
            __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(&buf[i]));
            __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i *>(&buf[i + 3]));
            unsigned hits = (unsigned)_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, m), _mm_cmpeq_epi8(d, fch)));
            for (; hits; hits &= hits - 1) {
                long k = i + __builtin_ctz(hits);
                if (memcmp(&buf[k], "MSCF", 4) != 0)
                    continue;
                long long offset = at + k;
                if (cab_header_valid(&buf[k], got - k, offset == 0 ? 0 : (uint64_t)(total - offset)))
                    return offset;
            }
        }
#endif
        for (; i <= last; ++i) {
            if (buf[i] != 'M' || memcmp(&buf[i], "MSCF", 4) != 0)
                continue;
            long long offset = at + i;
            if (cab_header_valid(&buf[i], got - i, offset == 0 ? 0 : (uint64_t)(total - offset)))
                return offset;
        }
    }
    return -1;
}

static bool contains(const unsigned char *p, size_t n, const char *text)
{
    size_t len = strlen(text);
    for (size_t i = 0; i + len <= n; ++i)
        if (p[i] == (unsigned char)text[0] && memcmp(p + i, text, len) == 0)
            return true;
    return false;
}

int cab_install_kind_of(const unsigned char *p, size_t n)
{
    if (n < 64 || p[0] != 'M' || p[1] != 'Z')
        return CAB_INSTALL_NONE;
    /* A Package for the Web stub also names InstallShield: ask for the narrower mark first. */
    if (contains(p, n, "InstallShield") && contains(p, n, "Package for the Web"))
        return CAB_INSTALL_ISHIELD_PFTW;
    if (contains(p, n, "InstallShield"))
        return CAB_INSTALL_ISHIELD;
    if (contains(p, n, "WiseMain") || contains(p, n, ".WISE"))
        return CAB_INSTALL_WISE;
    return CAB_INSTALL_NONE;
}

int cab_install_kind_of_file(const char *path)
{
    file_reader f(path);
    if (!f.ok())
        return CAB_INSTALL_NONE;
    /* The marks sit in the stub; a bounded read keeps a large archive cheap to probe. */
    const DWORD limit = 1 << 20;
    std::vector<unsigned char> buf(limit);
    long got = f.read_at(0, buf.data(), limit);
    return got > 0 ? cab_install_kind_of(buf.data(), (size_t)got) : CAB_INSTALL_NONE;
}
