// PNG encoding without a compression library: each row Sub-filtered, the zlib stream one deflate
// block of fixed codes whose only matches are runs of the byte before. A 1280x1024 screenshot
// takes a few hundred KB instead of 3.9 MB.
#include "png_writer.h"

#include <cstdio>

namespace testenv {
namespace {

uint32_t crc32_update(uint32_t crc, const uint8_t *p, size_t n)
{
    static uint32_t table[256];
    if (table[1] == 0) {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
    }
    crc = ~crc;
    for (size_t i = 0; i < n; ++i)
        crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void put_be32(std::vector<uint8_t> &out, uint32_t v)
{
    out.push_back(uint8_t(v >> 24));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

void put_chunk(std::vector<uint8_t> &out, const char type[4], const std::vector<uint8_t> &data)
{
    put_be32(out, uint32_t(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    put_be32(out, crc32_update(0, body.data(), body.size()));
}

// Deflate's fixed-code block, written least significant bit first.
class BitWriter {
public:
    explicit BitWriter(std::vector<uint8_t> &out) : out_(out) {}
    void bits(uint32_t value, int count)
    {
        acc_ |= value << used_;
        used_ += count;
        while (used_ >= 8) {
            out_.push_back(uint8_t(acc_));
            acc_ >>= 8;
            used_ -= 8;
        }
    }
    // Huffman codes go out most significant bit first.
    void code(uint32_t value, int count)
    {
        uint32_t reversed = 0;
        for (int i = 0; i < count; ++i)
            reversed |= ((value >> i) & 1) << (count - 1 - i);
        bits(reversed, count);
    }
    void flush()
    {
        if (used_ > 0)
            out_.push_back(uint8_t(acc_));
        acc_ = 0;
        used_ = 0;
    }

private:
    std::vector<uint8_t> &out_;
    uint32_t acc_ = 0;
    int used_ = 0;
};

void literal_or_length(BitWriter &w, int symbol)
{
    if (symbol < 144)
        w.code(0x30 + symbol, 8);
    else if (symbol < 256)
        w.code(0x190 + symbol - 144, 9);
    else if (symbol < 280)
        w.code(symbol - 256, 7);
    else
        w.code(0xC0 + symbol - 280, 8);
}

// A run of `length` (3..258) copies of the byte before: length code, then distance 1 (code 0).
void repeat_previous(BitWriter &w, int length)
{
    static const int base[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                               31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static const int extra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    int j = 28;
    while (base[j] > length)
        --j;
    literal_or_length(w, 257 + j);
    w.bits(uint32_t(length - base[j]), extra[j]);
    w.code(0, 5);
}

// zlib stream of one fixed-code deflate block: runs of a repeated byte become distance-1 matches,
// which is what makes a screenshot's flat areas small once each row is Sub-filtered.
std::vector<uint8_t> zlib_runs(const std::vector<uint8_t> &raw)
{
    std::vector<uint8_t> z = {0x78, 0x01};
    BitWriter w(z);
    w.bits(1, 1);  // final block
    w.bits(1, 2);  // fixed codes
    size_t i = 0;
    while (i < raw.size()) {
        size_t run = 0;
        if (i > 0)
            while (run < 258 && i + run < raw.size() && raw[i + run] == raw[i - 1])
                ++run;
        if (run >= 3) {
            repeat_previous(w, int(run));
            i += run;
        } else {
            literal_or_length(w, raw[i]);
            ++i;
        }
    }
    literal_or_length(w, 256);  // end of block
    w.flush();
    uint32_t a = 1, b = 0;
    for (uint8_t c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    put_be32(z, (b << 16) | a);
    return z;
}

}  // namespace

bool write_png(const std::string &path, int width, int height, const std::vector<uint8_t> &rgb)
{
    if (width <= 0 || height <= 0 || rgb.size() != size_t(width) * height * 3)
        return false;
    std::vector<uint8_t> raw;
    raw.reserve(size_t(height) * (width * 3 + 1));
    for (int y = 0; y < height; ++y) {
        raw.push_back(1);  // filter: Sub (each byte less the same colour's byte to its left)
        const uint8_t *row = rgb.data() + size_t(y) * width * 3;
        for (int x = 0; x < width * 3; ++x)
            raw.push_back(uint8_t(row[x] - (x >= 3 ? row[x - 3] : 0)));
    }
    std::vector<uint8_t> ihdr;
    put_be32(ihdr, uint32_t(width));
    put_be32(ihdr, uint32_t(height));
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter, no interlace

    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    put_chunk(file, "IHDR", ihdr);
    put_chunk(file, "IDAT", zlib_runs(raw));
    put_chunk(file, "IEND", {});

    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace testenv
