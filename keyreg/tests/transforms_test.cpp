// Key segment transforms: keys built from values byte-compare in the values' order (and in the
// opposite order with the descending flag), the reverse transform gives the record bytes back where
// it can, the flags, the schema-driven modes and the errors. Random values come from a fixed seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/kr_engine.h"
#include "engine/kr_transforms.h"
#include "kr_test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;
// Every run over a kind and flag starts a new generator from this seed, so the ascending and
// descending passes see the same samples and a failure can be repeated. The distributions belong
// to the standard library, so another library may draw other values from the same seed.
constexpr unsigned kSeed = 20261212;

// The segment is transformed in place and keeps its length; taking b by value leaves the caller's
// record bytes intact for later comparison. A failing transform is only recorded by EXPECT_EQ, so
// the bytes are still returned and the caller's checks go on.
Bytes Key(Bytes b, int mode, const kr::TransformContext& ctx = {}, int field = 0)
{
    int rc = kr::TransformSegment(b.data(), static_cast<int>(b.size()), mode, field, ctx);
    EXPECT_EQ(rc, 0) << "mode " << mode;
    return b;
}

std::string Hex(const Bytes& b)
{
    std::string s;
    // Two hex digits, a blank and the terminating NUL fill the four bytes exactly.
    char t[4];
    for (uint8_t c : b) {
        snprintf(t, sizeof t, "%02X ", c);
        s += t;
    }
    return s;
}

template <class T> Bytes LittleEndian(T v)
{
    Bytes b(sizeof(T));
    memcpy(b.data(), &v, sizeof(T));   // both targets are little-endian
    return b;
}

// One kind of value: its record bytes and a strict-weak order of the values.
struct Sample {
    // The bytes as they would stand in a data record, before any transform.
    Bytes record;
    // Each generator captures its own value here and takes the other one from the argument. Except
    // for packed decimal, that means decoding the other sample's record, which is what lets the
    // reverse test swap in a new record and compare again.
    std::function<int(const Sample&)> compare;   // <0, 0, >0 against another sample of the kind
    // Set and read by Packed alone, whose comparison does not decode the record.
    long double number = 0;
};

struct Kind {
    const char* name;
    int mode;
    // Packed decimal is false here too, but it has no reverse at all and leaves the reverse loop
    // before this flag is looked at.
    bool exactReverse;   // the reverse transform gives the record bytes back
    std::vector<Sample> (*make)(std::mt19937&);
};

template <class T> std::vector<Sample> Integers(std::mt19937& rng)
{
    // For unsigned types min() and T(0) are the same value, so the list holds a duplicate; the
    // ordering test skips equal neighbours.
    std::vector<T> values = {std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), T(0), T(1)};
    if (std::numeric_limits<T>::is_signed) {
        values.push_back(static_cast<T>(-1));
        values.push_back(static_cast<T>(std::numeric_limits<T>::min() + 1));
    }
    std::uniform_int_distribution<unsigned long long> all;
    for (int i = 0; i < 300; ++i) {
        unsigned long long r = all(rng);
        // A hundred of the 300 values fall below 300, which gives neighbours such as 255 and 256 a
        // chance to appear, where a wrong byte order shows. The others are cut to the width of T.
        values.push_back(static_cast<T>(i % 3 == 0 ? r % 300 : r));   // small values collide and neighbour
    }
    std::vector<Sample> out;
    for (T v : values) {
        Sample s;
        s.record = LittleEndian(v);
        s.compare = [v](const Sample& o) {
            // The lambda holds v by value and reads w from the other record, so it stays valid
            // when the samples are copied and sorted.
            T w;
            memcpy(&w, o.record.data(), sizeof w);
            return v < w ? -1 : (v > w ? 1 : 0);
        };
        out.push_back(s);
    }
    return out;
}

template <class F> std::vector<Sample> Floats(std::mt19937& rng)
{
    // NaN is absent because it would compare as equal to everything, and std::sort needs a strict
    // weak order.
    std::vector<F> values = {F(0), -F(0), std::numeric_limits<F>::infinity(), -std::numeric_limits<F>::infinity(),
                             std::numeric_limits<F>::max(), std::numeric_limits<F>::lowest(),
                             std::numeric_limits<F>::denorm_min(), -std::numeric_limits<F>::denorm_min(), F(1), F(-1)};
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    // Powers of ten up to 30 stay inside the range of float, so the cast below never overflows to
    // infinity; the infinities come from the fixed list alone.
    std::uniform_int_distribution<int> exp(-30, 30);
    for (int i = 0; i < 300; ++i)
        values.push_back(static_cast<F>(unit(rng) * std::pow(10.0, exp(rng))));
    std::vector<Sample> out;
    for (F v : values) {
        Sample s;
        s.record = LittleEndian(v);
        s.compare = [v](const Sample& o) {
            F w;
            memcpy(&w, o.record.data(), sizeof w);
            return v < w ? -1 : (v > w ? 1 : 0);   // -0 and +0 are equal values
        };
        out.push_back(s);
    }
    return out;
}

// Packed decimal of 5 bytes: the first byte's high nibble the sign (0 positive, 0xD negative),
// then nine BCD digits.
std::vector<Sample> Packed(std::mt19937& rng)
{
    // Plus and minus 999999999 are the limits of nine digits. Larger magnitudes would lose their
    // top digits in the nibble loop.
    std::vector<long long> values = {0, 1, -1, 999999999, -999999999, 10, -10};
    std::uniform_int_distribution<long long> any(-999999999, 999999999);
    for (int i = 0; i < 300; ++i)
        values.push_back(i % 3 == 0 ? any(rng) % 1000 : any(rng));
    std::vector<Sample> out;
    for (long long v : values) {
        Sample s;
        // The sign goes into its own nibble, so only the magnitude is split into digits.
        unsigned long long m = static_cast<unsigned long long>(v < 0 ? -v : v);
        uint8_t nib[10];
        nib[0] = v < 0 ? 0xD : 0;
        // Digits are taken from the least significant end. For -10 the nibbles become
        // D,0,0,0,0,0,0,0,1,0 and the record D0 00 00 00 10.
        for (int i = 9; i >= 1; --i, m /= 10)
            nib[i] = static_cast<uint8_t>(m % 10);
        for (int i = 0; i < 5; ++i)
            s.record.push_back(static_cast<uint8_t>((nib[2 * i] << 4) | nib[2 * i + 1]));
        // Nine digits fit a long double exactly, so comparing through number loses nothing.
        s.compare = [v](const Sample& o) { return v < static_cast<long long>(o.number) ? -1 : (v > o.number ? 1 : 0); };
        s.number = static_cast<long double>(v);
        out.push_back(s);
    }
    return out;
}

// 10-byte decimal: flag (0 non-negative), signed exponent, 16 BCD digits with the most significant
// pair in byte 9; the value is +-0.d1..d16 x 10^exponent. Compared exactly as mantissa x 10^e.
struct Decimal {
    bool negative;
    int exponent;
    unsigned long long mantissa;   // d1..d16 as an integer
};

// Works on digit strings because scaling a 16-digit mantissa by a large power of ten would
// overflow an integer and round in floating point. Signs are settled first, then magnitudes.
int CompareDecimal(const Decimal& a, const Decimal& b)
{
    // A zero mantissa has sign 0 whatever its flag and exponent, so a negative zero with exponent
    // 5 equals plain zero.
    auto sign = [](const Decimal& d) { return d.mantissa == 0 ? 0 : (d.negative ? -1 : 1); };
    int sa = sign(a), sb = sign(b);
    if (sa != sb)
        return sa < sb ? -1 : 1;
    if (sa == 0)
        return 0;
    // |a| against |b| exactly: bring both to the smaller exponent.
    const Decimal& hi = a.exponent >= b.exponent ? a : b;
    const Decimal& lo = a.exponent >= b.exponent ? b : a;
    // Never negative, as hi has the larger exponent. With the exponents used here, -100 to 100, at
    // most 200 zeros are appended.
    int diff = hi.exponent - lo.exponent;
    // As decimal digit strings: hi's mantissa followed by diff zeros against lo's mantissa.
    std::string h = std::to_string(hi.mantissa) + std::string(static_cast<size_t>(diff), '0');
    std::string l = std::to_string(lo.mantissa);
    // Neither mantissa is zero at this point and to_string writes no leading zeros, so the longer
    // string is the larger number; equal lengths compare digit by digit. Mantissa 5 with exponent
    // 1 against 50 with exponent 0 gives "50" on both sides, hence equal.
    int magnitude = h.size() != l.size() ? (h.size() > l.size() ? 1 : -1) : h.compare(l);
    magnitude = magnitude > 0 ? 1 : (magnitude < 0 ? -1 : 0);
    // The result so far is hi against lo; it is turned round when a was the one with the smaller
    // exponent.
    if (&hi != &a)
        magnitude = -magnitude;
    // Among negative values the larger magnitude is the smaller value.
    return sa > 0 ? magnitude : -magnitude;
}

std::vector<Sample> Decimals(std::mt19937& rng)
{
    // Two forms of zero, then 1 and -1, then 0.0000000000000001 written with leading zero digits
    // beside a normalised value a tenth its size. Comparing raw exponents and digits without
    // normalising would risk misplacing such pairs.
    std::vector<Decimal> values = {{false, 0, 0}, {true, 5, 0}, {false, 1, 1000000000000000ULL},
                                   {true, 1, 1000000000000000ULL}, {false, 0, 1}, {false, -16, 1000000000000000ULL}};
    std::uniform_int_distribution<unsigned long long> mant(0, 9999999999999999ULL);
    std::uniform_int_distribution<int> exp(-100, 100), zeros(0, 15), coin(0, 1);
    for (int i = 0; i < 300; ++i) {
        unsigned long long m = mant(rng);
        // Only odd i drop digits, up to 15 of them, so half the samples keep the mantissa as
        // drawn.
        for (int z = zeros(rng) * (i % 2); z > 0; --z)
            m /= 10;   // leading zero digits: the normalisation must shift them out
        values.push_back({coin(rng) == 1, exp(rng), m});
    }
    std::vector<Sample> out;
    for (const Decimal& d : values) {
        Sample s;
        s.record.assign(10, 0);
        s.record[0] = d.negative ? 0x80 : 0;
        // The exponent is stored in two's complement: -16 becomes F0. The range drawn above fits a
        // signed byte.
        s.record[1] = static_cast<uint8_t>(static_cast<int8_t>(d.exponent));
        unsigned long long m = d.mantissa;
        for (int i = 2; i <= 9; ++i, m /= 100)   // least significant pair in byte 2
            s.record[static_cast<size_t>(i)] = static_cast<uint8_t>(((m / 10 % 10) << 4) | (m % 10));
        s.compare = [d](const Sample& o) {
            // Decodes the other record in full, so it also serves for records that the reverse
            // transform has rewritten in another form.
            Decimal e{o.record[0] != 0, static_cast<int8_t>(o.record[1]), 0};
            // Starts at byte 9, the most significant pair, and moves each pair up by two decimal
            // places; this undoes the loop that wrote the record.
            for (int i = 9; i >= 2; --i)
                e.mantissa = e.mantissa * 100 + (o.record[static_cast<size_t>(i)] >> 4) * 10 + (o.record[static_cast<size_t>(i)] & 15);
            return CompareDecimal(d, e);
        };
        out.push_back(s);
    }
    return out;
}

// One row per mode and width. A new row gets the ordering check in both directions and the reverse
// check without further code; its generator must supply a compare that is a strict weak order.
const Kind kKinds[] = {
    {"unsigned 2 bytes", 1, true, Integers<uint16_t>},
    {"unsigned 4 bytes", 1, true, Integers<uint32_t>},
    {"unsigned 8 bytes", 3, true, Integers<uint64_t>},
    {"signed 2 bytes", 8, true, Integers<int16_t>},
    {"signed 4 bytes", 8, true, Integers<int32_t>},
    {"signed 8 bytes", 8, true, Integers<int64_t>},
    {"float", 9, true, Floats<float>},
    {"double", 9, true, Floats<double>},
    {"packed decimal", 6, false, Packed},
    {"10-byte decimal", 10, false, Decimals},
};

TEST(Transforms, KeysCompareInValueOrderAndDescendingReversesIt)
{
    printf("seed %u\n", kSeed);
    for (const Kind& kind : kKinds) {
        for (int flags : {0, static_cast<int>(kr::kSegDescending)}) {
            SCOPED_TRACE(std::string(kind.name) + (flags ? ", descending" : ""));
            std::mt19937 rng(kSeed);
            auto samples = kind.make(rng);
            // Equal values may land in any order, so nothing can be expected of their keys
            // relative to each other.
            std::sort(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) { return a.compare(b) < 0; });
            std::vector<Bytes> keys;
            for (const Sample& s : samples)
                keys.push_back(Key(s.record, kind.mode | flags));
            int failures = 0;
            // Neighbours in sorted order are enough to find a misplaced key. The loop stops after
            // five failures so that one broken mode does not flood the output.
            for (size_t i = 0; i + 1 < samples.size() && failures < 5; ++i) {
                int values = samples[i].compare(samples[i + 1]);
                if (values == 0)
                    continue;   // equal values (-0 and +0, repeated random values) in any order
                // Vectors of uint8_t compare lexicographically as unsigned bytes, the same order
                // memcmp gives for keys of equal length.
                bool ordered = flags ? keys[i] > keys[i + 1] : keys[i] < keys[i + 1];
                if (!ordered) {
                    ++failures;
                    ADD_FAILURE() << "records " << Hex(samples[i].record) << "< " << Hex(samples[i + 1].record)
                                  << "give keys " << Hex(keys[i]) << "and " << Hex(keys[i + 1]);
                }
            }
            // Back to the record: exactly, or (decimal) to a record of the same value.
            for (size_t i = 0; i < samples.size(); ++i) {
                // The reverse also works in place, so a copy keeps the key for the messages and
                // for the second comparison.
                Bytes back = keys[i];
                int rc = kr::UntransformSegment(back.data(), static_cast<int>(back.size()), kind.mode | flags, 0, {});
                if (kind.mode == 6) {
                    EXPECT_EQ(rc, kr::kErrSegmentMode) << "packed decimal has no reverse";
                    break;
                }
                // A failure here ends the whole test, including the kinds not yet reached.
                ASSERT_EQ(rc, 0);
                if (kind.exactReverse) {
                    // For floats this also demands different keys for -0 and +0, though they count
                    // as equal values: one shared key could not give both records back.
                    EXPECT_EQ(back, samples[i].record) << Hex(keys[i]);
                } else {
                    // The copy keeps the captured value in compare; only the record is replaced,
                    // and the comparison decodes that record.
                    Sample again = samples[i];
                    again.record = back;
                    EXPECT_EQ(samples[i].compare(again), 0) << Hex(samples[i].record) << "came back as " << Hex(back);
                    EXPECT_EQ(Key(back, kind.mode | flags), keys[i]) << "a normalised record keeps its key";
                }
            }
        }
    }
}

TEST(Transforms, EdgeCasesOfTheTable)
{
    struct Case {
        const char* name;
        Bytes record;
        int mode;
        Bytes key;
    };
    // Signed values go big-endian with the sign bit flipped: -1 is FF FF FF FF and becomes 7F FF
    // FF FF, below 80 00 00 00 for 0. Float 1.0 (3F 80 00 00) has its sign bit set, while -1.0 (BF
    // 80 00 00) has every bit inverted to 40 7F FF FF. Negative packed digits become nine's
    // complements, 123 to 876, so larger magnitudes sort lower. The brace directly after 'z'
    // checks the end of the letter range.
    const Case cases[] = {
        {"signed -1", LittleEndian<int32_t>(-1), 8, {0x7F, 0xFF, 0xFF, 0xFF}},
        {"signed 0", LittleEndian<int32_t>(0), 8, {0x80, 0x00, 0x00, 0x00}},
        {"signed 1", LittleEndian<int32_t>(1), 8, {0x80, 0x00, 0x00, 0x01}},
        {"unsigned 258", LittleEndian<uint16_t>(258), 1, {0x01, 0x02}},
        {"letters upper-cased", {'a', 'b', 'c', '1', 'z', '{'}, 2, {'A', 'B', 'C', '1', 'Z', '{'}},
        {"mode 5 upper-cases too", {'q'}, 5, {'Q'}},
        {"mode 7 as it is", {'a', 0xFF}, 7, {'a', 0xFF}},
        {"positive packed decimal", {0x01, 0x23}, 6, {0xF1, 0x23}},
        {"negative packed decimal", {0xD1, 0x23}, 6, {0x08, 0x76}},
        {"float 1.0", LittleEndian<float>(1.0f), 9, {0xBF, 0x80, 0x00, 0x00}},
        {"float -1.0", LittleEndian<float>(-1.0f), 9, {0x40, 0x7F, 0xFF, 0xFF}},
        {"text reversed before its blanks", {'a', 'b', 'c', ' ', ' '}, 64, {'c', 'b', 'a', ' ', ' '}},
        {"text reversed before its NULs", {'a', 'b', 0, 0}, 64, {'b', 'a', 0, 0}},
        {"descending text", {'A'}, 16, {0xBE}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Key(c.record, c.mode), c.key) << c.name;
    // The case of letters is not restored.
    Bytes abc = Key({'a', 'b', 'c'}, 2);
    // The call reports success even though the original bytes are lost, unlike mode 6, whose
    // reverse is refused.
    ASSERT_EQ(kr::UntransformSegment(abc.data(), 3, 2, 0, {}), 0);
    EXPECT_EQ(abc, (Bytes{'A', 'B', 'C'}));
}

// Flag 64 with each kind of pad, forward and back (a text without leading pads comes back).
TEST(Transforms, ReversedTextKeepsItsPads)
{
    kr::RecordSchema starPad;
    starPad.pad = '*';
    struct Case {
        const char* name;
        const kr::RecordSchema* schema;
        Bytes record;
        Bytes key;
    };
    // A pad run at the end stays put and only the bytes before it are reversed. In the NUL row the
    // run mixes a NUL with the schema's pad, and both stay in place. A blank with text after it is
    // no pad and moves with the text.
    const Case cases[] = {
        {"blank without a schema", nullptr, {'x', 'y', 'z', ' '}, {'z', 'y', 'x', ' '}},
        {"the schema's pad byte", &starPad, {'x', 'y', '*', '*'}, {'y', 'x', '*', '*'}},
        {"NUL bytes", &starPad, {'x', 'y', 0, '*'}, {'y', 'x', 0, '*'}},
        {"no pads at all", nullptr, {'x', 'y'}, {'y', 'x'}},
        {"a blank inside the text", nullptr, {'a', ' ', 'b', ' '}, {'b', ' ', 'a', ' '}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kr::TransformContext ctx{c.schema, nullptr};
        // The expected keys are written without the descending flag, so with 16 added only the
        // round trip is checked.
        for (int flags : {64, 64 | 16}) {
            Bytes key = Key(c.record, flags, ctx);
            if (flags == 64) {
                EXPECT_EQ(key, c.key);
            }
            ASSERT_EQ(kr::UntransformSegment(key.data(), static_cast<int>(key.size()), flags, 0, ctx), 0);
            EXPECT_EQ(key, c.record) << "flags " << flags;
        }
    }
}

// A suite of its own is needed because googletest does not let TEST and TEST_F share a suite name,
// and Transforms uses plain TEST.
class TransformFiles : public krtest::FolderTest {};

// Flag 32 with the collating table stored as the index's definition and read back.
TEST_F(TransformFiles, CollatingTableFromTheIndexDefinition)
{
    const std::string name = "collate.idx";
    ASSERT_EQ(kr::StartEngine(12, 9, 16), 0);
    ASSERT_EQ(kr::CreateIndexFile(0, name.c_str(), 8, 0, 0, 0, 0, kr::kFilePermanent), 0);
    // Lower case collates with upper case; digits after letters.
    std::vector<uint16_t> table(256);
    for (int b = 0; b < 256; ++b)
        table[static_cast<size_t>(b)] = static_cast<uint16_t>(b);
    // 'a' gets 0341 where 'A' has 0041. The two must still give equal keys, so a difference in the
    // upper byte alone may not show in a key.
    for (int b = 'a'; b <= 'z'; ++b)
        table[static_cast<size_t>(b)] = static_cast<uint16_t>(0x300 | (b - 'a' + 'A'));
    // 5B follows 'Z' (5A), so '0' to '9' take 5B to 64. That puts '1' at 5C, above 'z', which
    // shares the 5A of 'Z'.
    for (int b = '0'; b <= '9'; ++b)
        table[static_cast<size_t>(b)] = static_cast<uint16_t>(0x5B + (b - '0'));
    kr::Definition def;
    def.data = table.data();
    // 256 entries of two bytes each; the length is in bytes, not entries.
    def.length = 512;
    def.number = 0;   // member 0's table
    def.type = 3;
    ASSERT_EQ(kr::WriteDefinition(0, def), 0);
    // Closing and reopening makes the table come back through the index file before it is used.
    ASSERT_EQ(kr::CloseFile(0, 0), 0);
    ASSERT_EQ(kr::OpenFile(0, name.c_str(), kr::kFilePermanent), 0);
    // A separate buffer, so the checks below cannot pass on the table built in memory. The context
    // only points at it, so it has to outlive the transforms.
    std::vector<uint16_t> stored(256);
    kr::Definition rd;
    rd.data = stored.data();
    rd.length = 512;
    rd.number = 0;
    rd.type = 3;
    ASSERT_EQ(kr::ReadDefinition(0, rd), 0);
    EXPECT_EQ(rd.length, 512u);
    kr::TransformContext ctx{nullptr, stored.data()};
    EXPECT_EQ(Key({'a', 'b'}, 32, ctx), Key({'A', 'B'}, 32, ctx)) << "case does not count";
    EXPECT_GT(Key({'1'}, 32, ctx), Key({'z'}, 32, ctx)) << "digits after letters";
    EXPECT_LT(Key({'1'}, 32 | 16, ctx), Key({'z'}, 32 | 16, ctx)) << "and before them descending";
    // Called directly because Key expects success.
    Bytes raw = {'a'};
    EXPECT_EQ(kr::TransformSegment(raw.data(), 1, 32, 0, {}), kr::kErrSegmentMode) << "flag 32 without a table";
}

// Schema-driven modes: the field's type chooses the transform through the field-type table.
TEST(Transforms, SchemaModesAndErrors)
{
    const uint8_t definition[] = {
        5, 4, 0, ' ',          // five entries, entry size 4, fill 0, pad blank
        4, 0, 32, 0,           // field 0: 4 bytes, type 32 (class 4: signed)
        2, 0, 40, 3,           // fields 1-3: 2 bytes each, type 40 (class 5: unsigned)
        8, 0, 88, 1,           // field 4: type 88 (class 11: float)
        3, 0, 5, 1,            // field 5: type 5 (class 0: as it is)
        3, 0, 200, 1,          // field 6: type 200 (counts as 146, class 18: as it is)
    };
    // The repeat counts give 1 + 3 + 1 + 1 + 1 = 7 fields, numbered 0 to 6; a count of 0 still
    // stands for one field.
    kr::RecordSchema schema;
    ASSERT_EQ(kr::ParseSchema(definition, sizeof definition, schema), 0);
    EXPECT_EQ(schema.FieldCount(), 7);
    EXPECT_EQ(kr::ParseSchema(definition, 10, schema), kr::kErrNoSchema) << "shorter than its count";
    // Parsed again so that nothing below depends on what the failed call left in schema.
    ASSERT_EQ(kr::ParseSchema(definition, sizeof definition, schema), 0);
    kr::TransformContext ctx{&schema, nullptr};
    struct Case {
        const char* name;
        int mode;
        int field;
        int resolved;   // the base transform, or minus the error
    };
    // Modes 12 and 14 leave an as-is field alone, while 13 and 15 upper-case it. Fields 1 and 3
    // resolve through the same repeated entry, and 7 is the first number past the end.
    const Case cases[] = {
        {"signed field", 12, 0, 8},
        {"the first of a repeated field", 12, 1, 1},
        {"the last of a repeated field", 14, 3, 1},
        {"float field", 12, 4, 9},
        {"as-is field, mode 12", 12, 5, 0},
        {"as-is field, mode 13: upper case", 13, 5, 2},
        {"as-is field, mode 15: upper case", 15, 6, 2},
        {"as-is field, mode 14", 14, 6, 0},
        {"field beyond the schema", 12, 7, -kr::kErrSchemaField},
        {"mode 11", 11, 0, -kr::kErrSegmentMode},
        {"mode with bit 0x100", 0x101, 0, -kr::kErrSegmentMode},
        {"flags do not count", 12 | 16 | 64, 0, 8},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kr::ResolveSegmentMode(c.mode, c.field, ctx), c.resolved) << c.name;
    // Resolving returns errors negated, since a result of zero or more is a mode; the transform
    // calls below return the same codes as positive numbers.
    EXPECT_EQ(kr::ResolveSegmentMode(12, 0, {}), -kr::kErrNoSchema);
    Bytes b = {1, 2, 3, 4};
    EXPECT_EQ(kr::TransformSegment(b.data(), 4, 13, 0, {}), kr::kErrNoSchema);
    EXPECT_EQ(kr::TransformSegment(b.data(), 4, 12, 9, ctx), kr::kErrSchemaField);
    EXPECT_EQ(kr::TransformSegment(b.data(), 4, 11, 0, ctx), kr::kErrSegmentMode);
    EXPECT_EQ(Key(LittleEndian<int32_t>(-1), 12, ctx, 0), (Bytes{0x7F, 0xFF, 0xFF, 0xFF})) << "the signed transform";
    EXPECT_EQ(Key({'a', 'b', 'c'}, 13, ctx, 5), (Bytes{'A', 'B', 'C'}));
    // Mode 7 does work forward, leaving the bytes as they are, yet its reverse is refused like
    // that of 6 and of the unknown mode 11.
    for (int mode : {6, 7, 11}) {
        Bytes k = {0xF1, 0x23};
        EXPECT_EQ(kr::UntransformSegment(k.data(), 2, mode, 0, {}), kr::kErrSegmentMode) << "no reverse for mode " << mode;
    }
    // The field-type table at each class boundary.
    const int types[][2] = {{0, 0}, {31, 0}, {32, 8}, {40, 1}, {48, 8}, {56, 1}, {64, 8}, {72, 1}, {80, 1},
                            {88, 9}, {96, 9}, {104, 10}, {112, 9}, {120, 1}, {128, 0}, {170, 0}, {171, 0}, {255, 0}};
    for (const auto& t : types)
        EXPECT_EQ(kr::FieldTypeMode(t[0]), t[1]) << "type " << t[0];
}

}  // namespace
