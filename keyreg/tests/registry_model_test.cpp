// Randomized model test of the key/value tree: thousands of key and value operations against an
// in-memory model, with close and reopen every few hundred operations, names longer than the
// member key holds and names sharing prefixes. After every reopen the files are checked with the
// consistency checker and their whole content compared with the model; copies of the open files
// taken mid-run (what a crash at that point leaves) must open, be consistent and hold the model's
// content at that point.
//
// The seed is printed; KEYREG_SEED in the environment replaces the recorded default to replay a run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <string>

#include "key_registry.h"
#include "kr_checker.h"
#include "kr_test_support.h"

namespace {

// Member-key form of a name: what makes two siblings of one kind the same entry.
std::string NameKey(const std::string& name)
{
    // The cut must come before the trimming: for 238 letters, a blank and a 'y', the cut leaves
    // the blank at the end and it is then removed. Trimming first would keep it and give a form
    // unequal to that of the 238 letters alone.
    std::string k = name.substr(0, 239);
    while (!k.empty() && k.back() == ' ')
        k.pop_back();
    return k;
}

// The maps are indexed by the name key, while the full name is kept beside it, because the record
// holds the whole name even where the index entry is cut or trimmed. A child is recorded twice, in
// its parent's children map and as its own entry with a parent id, and both must be changed
// together.
struct ModelKey {
    DWORD parent = 0;
    std::string name;
    std::map<std::string, std::pair<std::string, std::string>> strings;   // name key -> (name, text)
    std::map<std::string, std::pair<std::string, LONG>> ints;
    std::map<std::string, DWORD> children;                                 // name key -> id
};

class Model {
public:
    Model()
    {
        keys[0] = ModelKey{0xFFFFFFFFu, "", {}, {}, {}};
        // The counter is entered so that content comparisons find it among the root's integers.
        // Its stored 1 is not kept up to date; ExpectMatches puts nextId in its place and the read
        // check skips it.
        keys[0].ints[NameKey("_.Next Id Value")] = {"_.Next Id Value", 1};
    }
    std::map<DWORD, ModelKey> keys;
    DWORD nextId = 1;

    // Children go first, while the map that lists them still exists. The entry in the parent's
    // children map is left alone, so the caller must erase it.
    void RemoveSubtree(DWORD id)
    {
        for (const auto& [k, child] : keys[id].children)
            RemoveSubtree(child);
        keys.erase(id);
    }
    std::string Path(DWORD id) const
    {
        // Names are put in front while walking up to id 0, which adds nothing, so the root's own
        // path is empty. A missing ancestor makes at() throw.
        std::string path;
        for (DWORD cur = id; cur != 0; cur = keys.at(cur).parent)
            path = "/" + keys.at(cur).name + path;
        return path;
    }
};

class Rng {
public:
    explicit Rng(uint32_t seed) : m_gen(seed) {}
    // Takes the engine's output directly because the standard fixes the mt19937 sequence, whereas
    // the library distributions may differ between implementations. n must not be zero.
    uint32_t Below(uint32_t n) { return static_cast<uint32_t>(m_gen() % n); }
    bool Chance(uint32_t percent) { return Below(100) < percent; }

private:
    std::mt19937 m_gen;
};

// Two of five draws give a prefix with a number, one a bare prefix, one a long name and one an "n"
// name. Bare "Site" and "Site " share a name key, so duplicates arise by trailing blank as well as
// by repetition. No result is empty, which Run relies on to recognise a new value slot, and none
// holds a slash, which would split a path.
std::string RandomName(Rng& rng)
{
    static const char* const prefixes[] = {"Site", "Site ", "Sites", "ftp.example.org", "a", "B", "My Site"};
    switch (rng.Below(5)) {
    case 0:
    case 1:
        return std::string(prefixes[rng.Below(7)]) + std::to_string(rng.Below(40));
    case 2:
        return prefixes[rng.Below(7)];
    case 3: {
        // Long names: the first 239 bytes are shared, so names that differ only later collide.
        std::string n(236 + rng.Below(8), 'x');
        // With 240 letters the number lies wholly past the 239-byte cut, so such names collide.
        // With 238 letters only its first digit counts, so 12 and 15 collide but 12 and 25 do not.
        return n + std::to_string(rng.Below(30));
    }
    default:
        return "n" + std::to_string(rng.Below(200));
    }
}

std::string RandomText(Rng& rng)
{
    // Mostly short texts with some of up to 599 bytes, so that rewriting a value both shrinks and
    // grows its record. Length 0 is possible and tests the empty text.
    size_t n = rng.Chance(20) ? rng.Below(600) : rng.Below(40);
    std::string t;
    for (size_t i = 0; i < n; ++i)
        t += static_cast<char>('a' + rng.Below(26));
    return t;
}

class RegistryModel : public krtest::FolderTest {
protected:
    // Compares the checked content of a closed (or copied) pair with the model.
    void ExpectMatches(const krcheck::Report& report, const Model& model, const char* when)
    {
        SCOPED_TRACE(when);
        ASSERT_TRUE(report.Ok()) << report.Text();
        std::map<DWORD, std::pair<DWORD, std::string>> keys;
        std::set<std::string> values;
        // The number field of a record depends on its kind: for a key it is the id, for an integer
        // the value. Values are flattened into strings with parent, kind, name and content, so a
        // mismatch prints readably.
        for (const auto& [pos, rec] : report.records) {
            if (rec.kind == 'K')
                keys[rec.number] = {rec.parent, rec.name};
            else if (rec.kind == 'S')
                values.insert(std::to_string(rec.parent) + "|S|" + rec.name + "|" + rec.text);
            else
                values.insert(std::to_string(rec.parent) + "|I|" + rec.name + "|" + std::to_string(static_cast<LONG>(rec.number)));
        }
        std::map<DWORD, std::pair<DWORD, std::string>> expectKeys;
        std::set<std::string> expectValues;
        for (const auto& [id, k] : model.keys) {
            expectKeys[id] = {k.parent, k.name};
            for (const auto& [nk, v] : k.strings)
                expectValues.insert(std::to_string(id) + "|S|" + v.first + "|" + v.second);
            for (const auto& [nk, v] : k.ints) {
                LONG value = (id == 0 && v.first == "_.Next Id Value") ? static_cast<LONG>(model.nextId) : v.second;
                expectValues.insert(std::to_string(id) + "|I|" + v.first + "|" + std::to_string(value));
            }
        }
        EXPECT_EQ(keys, expectKeys);
        EXPECT_EQ(values, expectValues);
    }

    void Run(uint32_t seed, int operations, uint32_t deletePercent);
};

// One random draw from 0 to 99 selects the operation: below 20 creates a key, below 50 sets a
// text, below 62 sets an integer, below 72 renames, the next deletePercent numbers delete, the
// rest below 90 read, and the last ten enumerate. The root cannot be renamed or deleted, so for it
// those draws fall through to the reads. Each outcome is predicted from the model, which is then
// changed in step.
void RegistryModel::Run(uint32_t seed, int operations, uint32_t deletePercent)
{
    std::cout << "[ seed     ] " << seed << std::endl;
    RecordProperty("seed", std::to_string(seed));
    Rng rng(seed);
    Model model;
    auto reg = std::make_unique<CKeyRegistry>();
    ASSERT_EQ(reg->Create("model"), 1);
    int crashCopies = 0;

    auto randomKey = [&]() {
        auto it = model.keys.begin();
        // The root is never removed from the model, so the map has at least one entry and the
        // modulus is not zero.
        std::advance(it, rng.Below(static_cast<uint32_t>(model.keys.size())));
        return it->first;
    };

    for (int op = 1; op <= operations; ++op) {
        SCOPED_TRACE("operation " + std::to_string(op) + " seed " + std::to_string(seed));
        DWORD id = randomKey();
        // The handle is fetched anew for each operation, so one flagged by a refused create or
        // rename is not carried into the next, and the lookup by id is exercised as well.
        CKeyRegistryKey key = id == 0 ? static_cast<CKeyRegistryKey>(*reg) : reg->OpenKeyById(id);
        ASSERT_TRUE(key.IsValid()) << "key " << id << " last error " << CKeyRegistry::GetLastError();
        ModelKey& mk = model.keys[id];
        uint32_t what = rng.Below(100);
        if (what < 20) {
            std::string name = RandomName(rng);
            CKeyRegistryKey child = key.CreateKey(name.c_str());
            bool taken = mk.children.count(NameKey(name)) != 0;
            if (taken) {
                ASSERT_FALSE(child.IsValid()) << "duplicate " << name;
                EXPECT_EQ(CKeyRegistry::GetLastError(), -1);
            } else {
                ASSERT_TRUE(child.IsValid()) << name << " error " << CKeyRegistry::GetLastError();
                // This also shows that refused duplicates used up no id, since the model advances
                // nextId only on success.
                ASSERT_EQ(child.GetId(), model.nextId);
                mk.children[NameKey(name)] = model.nextId;
                model.keys[model.nextId] = ModelKey{id, name, {}, {}, {}};
                ++model.nextId;
            }
        } else if (what < 50) {
            // The twelve names v0 to v11 are reused often, so many calls rewrite an existing value
            // instead of adding one.
            std::string name = rng.Chance(70) ? "v" + std::to_string(rng.Below(12)) : RandomName(rng);
            std::string text = RandomText(rng);
            ASSERT_EQ(key.SetStringValue(name.c_str(), text.c_str()), 1) << CKeyRegistry::GetLastError();
            auto& slot = mk.strings[NameKey(name)];
            if (slot.first.empty())
                slot.first = name;   // an existing value keeps its stored name
            slot.second = text;
        } else if (what < 62) {
            std::string name = "i" + std::to_string(rng.Below(8));
            LONG value = static_cast<LONG>(rng.Below(0xFFFFFFFFu)) - 0x7FFFFFFF;
            if (id == 0 && name == "_.Next Id Value")
                continue;
            ASSERT_EQ(key.SetIntValue(name.c_str(), value), 1);
            auto& slot = mk.ints[NameKey(name)];
            if (slot.first.empty())
                slot.first = name;
            slot.second = value;
        } else if (what < 72 && id != 0) {
            std::string name = RandomName(rng);
            ModelKey& parent = model.keys[mk.parent];
            // A new name with the same name key as the old one is no collision, although the key
            // itself is found among the children: "Site" may become "Site ".
            bool collides = NameKey(name) != NameKey(mk.name) && parent.children.count(NameKey(name));
            int rc = key.Rename(name.c_str());
            if (collides) {
                ASSERT_EQ(rc, 0) << "rename onto sibling " << name;
                EXPECT_EQ(CKeyRegistry::GetLastError(), -1);
            } else {
                ASSERT_EQ(rc, 1) << name << " error " << CKeyRegistry::GetLastError();
                // The old entry must go before the new one is added. If both names have the same
                // name key, the reverse order would erase the entry just written.
                parent.children.erase(NameKey(mk.name));
                parent.children[NameKey(name)] = id;
                mk.name = name;
            }
        } else if (what < 72 + deletePercent && id != 0) {
            DWORD parent = mk.parent;
            ASSERT_EQ(reg->DeleteKey(id), 1) << CKeyRegistry::GetLastError();
            // mk refers into the model and is destroyed by RemoveSubtree, so its name has to be
            // used before that call.
            model.keys[parent].children.erase(NameKey(mk.name));
            model.RemoveSubtree(id);
        } else if (what < 90) {
            // Reads: every value of the key, and its path.
            for (const auto& [nk, v] : mk.strings) {
                CString text;
                ASSERT_EQ(key.GetStringValue(v.first.c_str(), text), 1) << v.first;
                ASSERT_EQ(std::string(text), v.second);
            }
            for (const auto& [nk, v] : mk.ints) {
                LONG value = 0;
                ASSERT_EQ(key.GetIntValue(v.first.c_str(), value), 1) << v.first;
                if (!(id == 0 && v.first == "_.Next Id Value")) {
                    ASSERT_EQ(value, v.second);
                }
            }
            if (id != 0) {
                ASSERT_EQ(std::string(key.GetPath()), model.Path(id));
                // Opening the path again proves that the names lead back to the same id, even
                // where a name is longer than the index entry it is found by.
                CKeyRegistryKey again = reg->OpenKey(model.Path(id).c_str());
                ASSERT_TRUE(again.IsValid()) << model.Path(id);
                ASSERT_EQ(again.GetId(), id);
            }
        } else {
            // Enumeration of the children keys, in member-key order.
            CKeyRegistryEnumerator en(key, 'K');
            std::vector<std::string> got;
            CString name;
            while (en.Next(name))
                got.push_back(std::string(name));
            // The name keys are expected, not the full names, because the enumerator returns names
            // as the index holds them.
            std::vector<std::string> expect;
            for (const auto& [nk, child] : mk.children)
                expect.push_back(nk);
            // Names are compared padded to the full 239 bytes, as the index orders them: "Site"
            // counts as if 235 blanks followed it.
            std::sort(expect.begin(), expect.end(), [](const std::string& a, const std::string& b) {
                std::string pa = a, pb = b;
                pa.resize(239, ' ');
                pb.resize(239, ' ');
                return pa < pb;
            });
            ASSERT_EQ(got, expect);
        }

        // At operation 900 and its multiples both blocks run, and the copy must come first, while
        // the registry is still open, or it would be a copy of cleanly closed files.
        if (op % 450 == 0) {
            // A crash here: the copy of the open files must open and hold exactly this state.
            krtest::CopyFile("model.dat", "crash.dat");
            krtest::CopyFile("model.idx", "crash.idx");
            {
                // The inner scope closes the copy before the checker reads it, so what is checked
                // is the state after a successful recovery.
                CKeyRegistry copy;
                ASSERT_EQ(copy.Open("crash"), 1) << CKeyRegistry::GetLastError();
            }
            ExpectMatches(krcheck::CheckDatabase("crash"), model, "crash copy");
            ++crashCopies;
        }
        if (op % 300 == 0) {
            reg.reset();
            ExpectMatches(krcheck::CheckDatabase("model"), model, "after close");
            reg = std::make_unique<CKeyRegistry>();
            ASSERT_EQ(reg->Open("model"), 1) << CKeyRegistry::GetLastError();
        }
        // A fatal assertion inside ExpectMatches returns only from that function, so the run has
        // to stop here by itself.
        if (HasFatalFailure())
            return;
    }
    reg.reset();
    auto report = krcheck::CheckDatabase("model");
    ExpectMatches(report, model, "at the end");
    // Guards against a run too short to take a copy: fewer than 450 operations would otherwise
    // pass without testing recovery.
    EXPECT_GT(crashCopies, 0);
    std::cout << "[ content  ] " << report.keys << " keys, " << report.values << " values, " << report.freePieces
              << " free pieces, " << report.spaceNodes << " free-space index nodes, data " << report.dataSize
              << " bytes, index " << report.indexSize << " bytes" << std::endl;
}

uint32_t SeedFor(uint32_t recorded)
{
    const char* env = getenv("KEYREG_SEED");
    // An unset or empty variable keeps the recorded seed. Text that is not a number is read as 0
    // by strtoul.
    return env && *env ? static_cast<uint32_t>(strtoul(env, nullptr, 10)) : recorded;
}

TEST_F(RegistryModel, GrowingTree)
{
    // With deletePercent 1 only the draw 72 deletes, against twenty draws that create.
    Run(SeedFor(20240611u), 4000, 1);
}

TEST_F(RegistryModel, ChurningTree)
{
    // Draws 72 to 77 delete here, each taking a whole subtree, so freed space and index entries
    // turn over much more.
    Run(SeedFor(7u), 3000, 6);
}

}  // namespace
