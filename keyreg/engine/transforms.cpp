// Key segment transforms: record bytes to key bytes whose byte order is the values' order, and
// back (kr_transforms.h).
//
// Forward, in this order: the mode's transform, then flag 64 (reversed text), flag 32 (collating
// table), flag 16 (every bit inverted). Reverse: flag 16, flag 64, then the mode's inverse; the
// collating table has no inverse. Undoing the flags first is what gives the record bytes back: a
// signed or floating-point key with flag 16 has its sign bit inverted, so testing it before the
// inversion is undone would choose the wrong branch.
#include "kr_transforms.h"

#include <algorithm>
#include <cstring>

namespace kr {

namespace {

void Reverse(uint8_t* p, int n) { std::reverse(p, p + n); }

void Invert(uint8_t* p, int n)
{
    for (int i = 0; i < n; ++i)
        p[i] = static_cast<uint8_t>(~p[i]);
}

void Upper(uint8_t* p, int n)
{
    for (int i = 0; i < n; ++i)
        if (p[i] >= 'a' && p[i] <= 'z')
            p[i] = static_cast<uint8_t>(p[i] - 'a' + 'A');
}

bool IsPad(uint8_t b, const TransformContext& ctx)
{
    return b == 0 || b == (ctx.schema ? ctx.schema->pad : static_cast<uint8_t>(' '));
}

int TrailingPads(const uint8_t* p, int n, const TransformContext& ctx)
{
    int pads = 0;
    while (pads < n && IsPad(p[n - 1 - pads], ctx))
        ++pads;
    return pads;
}

// ---- packed decimal (mode 6): sign in the first byte's high nibble, BCD digits after it ----

void PackedForward(uint8_t* p, int n)
{
    if (n == 0)
        return;
    if (p[0] & 0xF0) {   // negative: nine's complement, so a larger magnitude sorts first
        for (int i = 0; i < n; ++i)
            p[i] = static_cast<uint8_t>(0x99 - p[i]);
        p[0] &= 0x0F;
    } else {
        p[0] |= 0xF0;
    }
}

// ---- 10-byte decimal (mode 10): flag, signed exponent, 16 BCD digits most significant in byte 9 ----

constexpr int kDecimalLength = 10;

void DecimalForward(uint8_t* p)
{
    bool negative = p[0] != 0;
    int exponent = static_cast<int8_t>(p[1]);
    uint8_t nib[16];
    for (int i = 0; i < 8; ++i) {
        nib[2 * i] = static_cast<uint8_t>(p[9 - i] >> 4);
        nib[2 * i + 1] = static_cast<uint8_t>(p[9 - i] & 0x0F);
    }
    // Normalise: leading zero digits out, the exponent down by one each, never below -128. Zero
    // (of either sign) gets exponent -128: below every other non-negative number.
    int shift = 0;
    if (std::all_of(nib, nib + 16, [](uint8_t d) { return d == 0; })) {
        negative = false;
        exponent = -128;
    }
    while (shift < 16 && nib[shift] == 0 && exponent - shift > -128)
        ++shift;
    exponent -= shift;
    uint8_t digits[16] = {};
    for (int i = shift; i < 16; ++i)
        digits[i - shift] = nib[i];
    p[0] = negative ? 0 : 1;
    p[1] = static_cast<uint8_t>(static_cast<uint8_t>(exponent) ^ 0x80);
    for (int i = 0; i < 8; ++i)
        p[2 + i] = static_cast<uint8_t>((digits[2 * i] << 4) | digits[2 * i + 1]);
    if (negative) {   // a larger magnitude sorts first
        p[1] = static_cast<uint8_t>(0xFF - p[1]);
        for (int i = 2; i < kDecimalLength; ++i)
            p[i] = static_cast<uint8_t>(0x99 - p[i]);
    }
}

void DecimalReverse(uint8_t* p)
{
    bool negative = p[0] == 0;
    if (negative) {
        p[1] = static_cast<uint8_t>(0xFF - p[1]);
        for (int i = 2; i < kDecimalLength; ++i)
            p[i] = static_cast<uint8_t>(0x99 - p[i]);
    }
    uint8_t digits[8];
    memcpy(digits, p + 2, 8);
    p[0] = negative ? 1 : 0;
    p[1] = static_cast<uint8_t>(p[1] ^ 0x80);
    for (int i = 0; i < 8; ++i)
        p[9 - i] = digits[i];
}

int ModeForward(uint8_t* p, int n, int base)
{
    switch (base) {
    case 0: case 4: case 7:
        return 0;
    case 1: case 3:
        Reverse(p, n);
        return 0;
    case 2: case 5:
        Upper(p, n);
        return 0;
    case 6:
        PackedForward(p, n);
        return 0;
    case 8:
        Reverse(p, n);
        if (n)
            p[0] ^= 0x80;
        return 0;
    case 9:
        Reverse(p, n);
        if (n && (p[0] & 0x80))
            Invert(p, n);
        else if (n)
            p[0] |= 0x80;
        return 0;
    case 10:
        if (n != kDecimalLength)
            return kErrSegmentBounds;
        DecimalForward(p);
        return 0;
    default:
        return kErrSegmentMode;   // 11, or a value ResolveSegmentMode never gives
    }
}

int ModeReverse(uint8_t* p, int n, int base)
{
    switch (base) {
    case 0: case 2: case 4: case 5:
        return 0;
    case 1: case 3:
        Reverse(p, n);
        return 0;
    case 8:
    case 9:
        if (n && (p[0] & 0x80))
            p[0] &= 0x7F;
        else if (n && base == 8)
            p[0] |= 0x80;
        else
            Invert(p, n);
        Reverse(p, n);
        return 0;
    case 10:
        if (n != kDecimalLength)
            return kErrSegmentBounds;
        DecimalReverse(p);
        return 0;
    default:
        return kErrSegmentMode;   // 6, 7, 11: no inverse
    }
}

}  // namespace

int RecordSchema::FieldCount() const
{
    int count = 0;
    for (const Field& f : fields)
        count += f.repeat ? f.repeat : 1;
    return count;
}

const RecordSchema::Field* RecordSchema::FieldAt(int number) const
{
    if (number < 0)
        return nullptr;
    for (const Field& f : fields) {
        int span = f.repeat ? f.repeat : 1;
        if (number < span)
            return &f;
        number -= span;
    }
    return nullptr;
}

int ParseSchema(const uint8_t* bytes, uint32_t length, RecordSchema& out)
{
    if (!bytes || length < 4 || bytes[1] != 4)
        return kErrNoSchema;
    uint32_t count = bytes[0];
    if (length < 4 + 4 * count)
        return kErrNoSchema;
    out = RecordSchema{};
    out.fill = bytes[2];
    out.pad = bytes[3];
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* e = bytes + 4 + 4 * i;
        RecordSchema::Field f;
        f.length = static_cast<uint16_t>(e[0] | (e[1] << 8));
        f.type = e[2];
        f.repeat = e[3] ? e[3] : 1;
        out.fields.push_back(f);
    }
    return 0;
}

int FieldTypeMode(int type)
{
    static const int kByClass[22] = {0, 0, 0, 0, 8, 1, 8, 1, 8, 1, 1, 9, 9, 10, 9, 1, 0, 0, 0, 0, 0, 0};
    if (type < 0)
        return 0;
    if (type >= 171)
        type = 146;
    return kByClass[type / 8];
}

int ResolveSegmentMode(int mode, int field, const TransformContext& ctx)
{
    int base = mode & 0x10F;
    if (base > 15 || base == 11)
        return -kErrSegmentMode;
    if (base < kSegSchemaFirst)
        return base;
    if (!ctx.schema)
        return -kErrNoSchema;
    const RecordSchema::Field* f = ctx.schema->FieldAt(field);
    if (!f)
        return -kErrSchemaField;
    int resolved = FieldTypeMode(f->type);
    if (resolved == 0 && (base == 13 || base == 15))
        resolved = 2;
    return resolved;
}

int TransformSegment(uint8_t* segment, int length, int mode, int field, const TransformContext& ctx)
{
    int base = ResolveSegmentMode(mode, field, ctx);
    if (base < 0)
        return -base;
    if (int rc = ModeForward(segment, length, base))
        return rc;
    if (mode & kSegReverseText) {
        int text = length - TrailingPads(segment, length, ctx);
        Reverse(segment, text);   // the text reversed, the pads stay behind it
    }
    if (mode & kSegCollate) {
        if (!ctx.collate)
            return kErrSegmentMode;
        for (int i = 0; i < length; ++i)
            segment[i] = static_cast<uint8_t>(ctx.collate[segment[i]] & 0xFF);
    }
    if (mode & kSegDescending)
        Invert(segment, length);
    return 0;
}

int UntransformSegment(uint8_t* segment, int length, int mode, int field, const TransformContext& ctx)
{
    int base = ResolveSegmentMode(mode, field, ctx);
    if (base < 0)
        return -base;
    if (mode & kSegDescending)
        Invert(segment, length);
    if (mode & kSegReverseText) {
        int text = length - TrailingPads(segment, length, ctx);
        Reverse(segment, text);
    }
    return ModeReverse(segment, length, base);
}

}  // namespace kr
