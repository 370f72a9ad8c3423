// Randomized model test of the engine's B-tree indexes, driven through the engine's key
// operations without the key/value tree: adds, deletes (also with a wrong position or an absent
// key), exact and nearest-key finds, full scans in both directions and the key counter, checked
// against a std::map, with the file closed, structurally checked and reopened every thousand
// operations. Small nodes make the trees deep, so splits, freed leaves, emptied parents and
// separator replacement all happen; each layout of the table runs its own recorded seed.
#include <gtest/gtest.h>

#include <cstring>
#include <iostream>
#include <map>
#include <random>
#include <string>

#include "kr_checker.h"
#include "engine/kr_engine.h"
#include "kr_test_support.h"

namespace {

using Key = std::vector<uint8_t>;

struct Layout {
    const char* name;
    // Length of the full key. With duplicates its last four bytes are the record position, so a
    // keyLen of 24 leaves 20 bytes for the value.
    int keyLen;
    int keyType;
    int dups;
    int sectors;
    // Keep this a multiple of 1000: the file is checked at every thousandth operation, and the
    // shape line is printed only if the last operation is one of them.
    int operations;
    uint32_t seed;
};

const Layout kLayouts[] = {
    {"id keys, 256-byte nodes", 8, 0, 0, 2, 12000, 11},
    {"id keys, 2048-byte nodes", 8, 0, 0, 16, 6000, 12},
    {"blank-padded keys, compressed", 40, kr::kKeyPadCompress, 0, 2, 12000, 13},
    {"member keys, compressed", 248, kr::kKeyPadCompress, 0, 16, 5000, 14},
    {"prefix and pad compression", 32, kr::kKeyLeadCompress | kr::kKeyPadCompress, 0, 2, 12000, 15},
    {"duplicates", 8, 0, 1, 2, 12000, 16},
    {"duplicates, compressed", 24, kr::kKeyLeadCompress | kr::kKeyPadCompress, 1, 2, 12000, 17},
};

// Test names show the layout's name instead of its bytes.
void PrintTo(const Layout& layout, std::ostream* os) { *os << layout.name; }

class Rng {
public:
    explicit Rng(uint32_t seed) : m_gen(seed) {}
    // A plain remainder instead of a standard distribution: the output of std::mt19937 is fixed by
    // the standard, that of the distributions is not, so a seed repeats the same run with any
    // library. n must not be 0.
    uint32_t Below(uint32_t n) { return static_cast<uint32_t>(m_gen() % n); }

private:
    std::mt19937 m_gen;
};

// A key value (K - 4 bytes for duplicates) with shared prefixes, trailing blanks and high bytes.
Key RandomValue(Rng& rng, int length)
{
    Key v(static_cast<size_t>(length), ' ');
    std::string s;
    if (length <= 12) {
        static const char* const prefixes[] = {"0000", "0001", "FFFF", "\x7F\x7F", "\x80"};
        s = prefixes[rng.Below(5)];
        // For 8 bytes, "0000" gets four digits and fills the value. For 4 bytes it gets two, and
        // the copy at the end cuts them off again, so many values there are just the prefix and
        // differ only in their position suffix.
        size_t digits = std::min<size_t>(4, static_cast<size_t>(length) - std::min<size_t>(s.size(), 2));
        for (size_t i = 0; i < digits; ++i)
            s += "0123456789ABCDEF"[rng.Below(16)];
        if (rng.Below(5) == 0)
            s.resize(static_cast<size_t>(length) - 1 - rng.Below(2));   // shorter: padded with blanks
    } else {
        // "Site" and "Site " set a blank inside the value against one that is only padding. The
        // bytes 7F and 80 lie on either side of the sign bit, so a signed comparison would sort
        // them differently from the map.
        static const char* const stems[] = {"00000001K", "00000001S", "0000002AK", "Site", "Site ", "\x7F", "\x80"};
        s = stems[rng.Below(7)];
        s += std::to_string(rng.Below(300));
        if (rng.Below(4) == 0)
            s += std::string(rng.Below(static_cast<uint32_t>(length)), static_cast<char>('a' + rng.Below(3)));
    }
    memcpy(v.data(), s.data(), std::min(s.size(), v.size()));
    return v;
}

// Appends the position most significant byte first, so that byte order is also numeric order: 1
// gives 00 00 00 01 and sorts before 256, 00 00 01 00.
Key WithSuffix(Key value, uint32_t pos)
{
    value.push_back(static_cast<uint8_t>(pos >> 24));
    value.push_back(static_cast<uint8_t>(pos >> 16));
    value.push_back(static_cast<uint8_t>(pos >> 8));
    value.push_back(static_cast<uint8_t>(pos));
    return value;
}

std::string Hex(const Key& k)
{
    static const char* d = "0123456789ABCDEF";
    std::string s;
    for (uint8_t b : k) {
        s += d[b >> 4];
        s += d[b & 15];
    }
    return s;
}

class IndexModel : public krtest::FolderTest, public ::testing::WithParamInterface<Layout> {};

TEST_P(IndexModel, RandomOperationsAgainstMap)
{
    const Layout& L = GetParam();
    const char* env = getenv("KEYREG_SEED");
    // A non-empty KEYREG_SEED replaces the seed of every layout, so a printed seed can be run
    // again.
    uint32_t seed = env && *env ? static_cast<uint32_t>(strtoul(env, nullptr, 10)) : L.seed;
    std::cout << "[ seed     ] " << seed << " (" << L.name << ")" << std::endl;
    RecordProperty("seed", std::to_string(seed));
    Rng rng(seed);
    const int K = L.keyLen;
    const int V = K - (L.dups ? 4 : 0);

    ASSERT_EQ(kr::StartEngine(12, 4, L.sectors), 0);
    ASSERT_EQ(kr::CreateIndexFile(0, "model.idx", K, L.keyType, L.dups, 0, 0, kr::kFilePermanent), 0);
    std::map<Key, uint32_t> model;   // full key -> record position
    Key out(static_cast<size_t>(K));

    // Half the targets are keys in the index, where the strict and the inclusive finds must
    // differ. The others mostly fall between keys or beyond either end.
    auto randomTarget = [&]() {
        if (!model.empty() && rng.Below(2) == 0) {
            auto it = model.begin();
            std::advance(it, rng.Below(static_cast<uint32_t>(model.size())));
            return it->first;
        }
        Key v = RandomValue(rng, V);
        return L.dups ? WithSuffix(v, rng.Below(5000)) : v;
    };

    for (int op = 1; op <= L.operations; ++op) {
        SCOPED_TRACE("operation " + std::to_string(op));
        // Two thirds of the run grow the index, the rest churn it.
        const bool growing = op <= L.operations * 2 / 3;
        // Out of 100 draws while growing: 0-59 add, 60-73 delete, 74 deletes a run, 75-77 delete
        // an absent key, 78-96 find, 97-99 scan. Afterwards the limits are 40, 68, 72 and 75. With
        // an empty model the delete draws fall through to the absent-key branch.
        const uint32_t addEnd = growing ? 60 : 40;
        const uint32_t deleteEnd = addEnd + (growing ? 14 : 28);
        const uint32_t runEnd = deleteEnd + (growing ? 1 : 4);
        uint32_t what = rng.Below(100);
        if (what < addEnd) {
            Key value = RandomValue(rng, V);
            // Positions start at 1 because the finds return 0 for no key.
            uint32_t pos = 1 + rng.Below(100000);
            Key full = L.dups ? WithSuffix(value, pos) : value;
            int rc = kr::AddKey(0, value.data(), pos, 0);
            if (model.count(full)) {
                ASSERT_EQ(rc, kr::kErrDuplicateKey) << Hex(full);
            } else {
                ASSERT_EQ(rc, 0) << Hex(full);
                model[full] = pos;
            }
        } else if (what < deleteEnd && !model.empty()) {
            auto it = model.begin();
            std::advance(it, rng.Below(static_cast<uint32_t>(model.size())));
            Key value(it->first.begin(), it->first.begin() + V);
            // Only for unique keys: with duplicates the position is part of the key, so another
            // position would name another key. The model keeps the entry, so later checks notice
            // if the refused delete removed it.
            if (!L.dups && rng.Below(10) == 0) {
                ASSERT_EQ(kr::DeleteIndexKey(0, value.data(), it->second + 1), kr::kErrKeyOtherRecord);
            } else {
                ASSERT_EQ(kr::DeleteIndexKey(0, value.data(), it->second), 0) << Hex(it->first);
                model.erase(it);
            }
        } else if (what < runEnd && !model.empty()) {
            // A run of neighbouring keys: empties whole leaves, so nodes are freed and unlinked.
            auto it = model.begin();
            std::advance(it, rng.Below(static_cast<uint32_t>(model.size())));
            for (uint32_t n = 10 + rng.Below(70); n > 0 && it != model.end(); --n) {
                Key value(it->first.begin(), it->first.begin() + V);
                ASSERT_EQ(kr::DeleteIndexKey(0, value.data(), it->second), 0) << Hex(it->first);
                it = model.erase(it);
            }
        } else if (what < runEnd + 3) {
            Key value = RandomValue(rng, V);
            Key full = L.dups ? WithSuffix(value, 7) : value;
            // A key that happens to exist is skipped, as this branch expects only the not-found
            // error.
            if (!model.count(full)) {
                ASSERT_EQ(kr::DeleteIndexKey(0, value.data(), 7), kr::kErrKeyNotFound);
            }
        } else if (what < 97) {
            Key t = randomTarget();
            auto ge = model.lower_bound(t);
            auto gt = model.upper_bound(t);
            struct Find {
                const char* name;
                uint32_t (*fn)(int, const void*, void*);
                std::map<Key, uint32_t>::const_iterator expect;
            };
            auto le = model.upper_bound(t);
            auto lt = model.lower_bound(t);
            auto end = model.cend();
            // The map's end stands for no such key. For keys 10, 20, 30 and target 20, lower_bound
            // gives 20 and upper_bound 30; the entries before them, 10 and 20, answer less and
            // less or equal.
            const Find finds[] = {
                {"greater or equal", kr::FindGreaterOrEqualKey, ge},
                {"greater", kr::FindGreaterKey, gt},
                {"less or equal", kr::FindLessOrEqualKey, le == model.begin() ? end : std::prev(le)},
                {"less", kr::FindLessKey, lt == model.begin() ? end : std::prev(lt)},
            };
            for (const auto& f : finds) {
                uint32_t pos = f.fn(0, t.data(), out.data());
                // Checked before the position, because 0 alone could also mean a failed call.
                ASSERT_EQ(kr::EngineError(), 0) << f.name;
                if (f.expect == end) {
                    ASSERT_EQ(pos, 0u) << f.name << " of " << Hex(t);
                } else {
                    ASSERT_EQ(pos, f.expect->second) << f.name << " of " << Hex(t);
                    ASSERT_EQ(out, f.expect->first) << f.name;
                }
            }
            uint32_t exact = kr::FindKey(0, t.data());
            // model[t] is evaluated only when the key exists; otherwise operator[] would insert it
            // and spoil the model.
            ASSERT_EQ(exact, model.count(t) ? model[t] : 0u);
        } else {
            // Full scans, forwards and backwards, and the key counter.
            ASSERT_EQ(kr::KeyCount(0), static_cast<long>(model.size()));
            auto it = model.begin();
            for (uint32_t pos = kr::FirstKey(0, out.data()); pos; pos = kr::NextKey(0, out.data()), ++it) {
                // Stops a scan that returns too many keys before the iterator is dereferenced at
                // the end; the check after the loop catches a scan that stops too early.
                ASSERT_NE(it, model.end());
                ASSERT_EQ(out, it->first);
                ASSERT_EQ(pos, it->second);
            }
            ASSERT_EQ(it, model.end());
            auto rit = model.rbegin();
            for (uint32_t pos = kr::LastKey(0, out.data()); pos; pos = kr::PreviousKey(0, out.data()), ++rit) {
                ASSERT_NE(rit, model.rend());
                ASSERT_EQ(out, rit->first);
            }
            ASSERT_EQ(rit, model.rend());
        }
        if (op % 1000 == 0) {
            // Closed first, so that the checker reads a finished file. The operations after the
            // reopen then build on what was stored.
            ASSERT_EQ(kr::CloseFile(0, 0), 0);
            auto report = krcheck::CheckIndexFile("model.idx");
            ASSERT_TRUE(report.Ok()) << report.Text();
            ASSERT_EQ(report.keys.at(0).size(), model.size());
            size_t i = 0;
            for (const auto& [key, pos] : model) {
                ASSERT_EQ(report.keys[0][i].first, key);
                ASSERT_EQ(report.keys[0][i].second, pos);
                ++i;
            }
            if (op == L.operations)
                std::cout << "[ shape    ] " << model.size() << " keys, depth " << report.depth << ", "
                          << report.freeNodes << " freed nodes" << std::endl;
            ASSERT_EQ(kr::OpenFile(0, "model.idx", kr::kFilePermanent), 0);
        }
    }
    // Emptying the index entirely keeps it consistent.
    while (!model.empty()) {
        auto it = model.begin();
        Key value(it->first.begin(), it->first.begin() + V);
        ASSERT_EQ(kr::DeleteIndexKey(0, value.data(), it->second), 0);
        model.erase(it);
    }
    EXPECT_EQ(kr::FirstKey(0, out.data()), 0u);
    ASSERT_EQ(kr::CloseFile(0, 0), 0);
    auto report = krcheck::CheckIndexFile("model.idx");
    EXPECT_TRUE(report.Ok()) << report.Text();
}

INSTANTIATE_TEST_SUITE_P(Layouts, IndexModel, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<Layout>& info) {
                             std::string n;
                             // Test names may hold only letters, digits and underscores, and must
                             // be unique: "id keys, 256-byte nodes" becomes
                             // id_keys__256_byte_nodes. New layouts therefore need names that
                             // still differ after this replacement.
                             for (const char* p = info.param.name; *p; ++p)
                                 n += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return n;
                         });

}  // namespace
