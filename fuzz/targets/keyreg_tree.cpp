// Fuzz target: the key/value tree (CKeyRegistry) over a damaged database (keyreg_db.h): open,
// then a recursive walk of the whole tree with the tree's own enumerators, reading every value.
// Invariants: one enumeration never gives the same child twice and gives no more children than
// the index file could hold; the walk ends (no key is its own ancestor, the depth stays below
// the index's capacity); nothing is written outside the database's folder.
//
// FUZZ_KEYREG_TOLERATE in the environment lets exploring go past the known faults
// (fuzz/crashes/keyreg_tree/): with "order" an enumeration that repeats a child ends instead
// of failing; with "cycle" a key already on the walk's path is not entered again.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <string>
#include <unistd.h>
#include <utility>

#include "key_registry.h"
#include "keyreg_db.h"
#include "sandbox.h"

namespace {

bool tolerates(const char *fault)
{
    static const char *const value = std::getenv("FUZZ_KEYREG_TOLERATE");
    return value && std::strstr(value, fault) != nullptr;
}

struct Walk {
    uint64_t maxEntries;   // what the index file could hold
    uint64_t entries = 0;
    std::set<DWORD> path;  // ids of the keys from the root to here
};

void write_file(const std::string &path, const std::string &bytes)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0)
        fuzz_sandbox::fail("cannot write " + path);
}

void walk_key(CKeyRegistryKey key, Walk &walk)
{
    if (!walk.path.insert(key.GetId()).second) {
        if (tolerates("cycle"))
            return;
        fuzz_sandbox::fail("key " + std::to_string(key.GetId()) + " is its own ancestor");
    }
    std::set<std::pair<char, std::string>> seen;
    CKeyRegistryEnumerator children(key, '*');
    CString name;
    while (children.Next(name)) {
        std::pair<char, std::string> child(children.LastKind(), name.str());
        if (!seen.insert(child).second) {
            if (tolerates("order"))
                break;
            fuzz_sandbox::fail("enumeration gave \"" + child.second + "\" twice");
        }
        if (++walk.entries > walk.maxEntries)
            fuzz_sandbox::fail("enumeration gave more children than the index can hold");
        if (child.first == 'K') {
            CKeyRegistryKey sub = key.OpenSubKey(name);
            if (sub.IsValid())
                walk_key(sub, walk);
        } else if (child.first == 'S') {
            CString text;
            key.GetStringValue(name, text);
        } else {
            LONG value = 0;
            key.GetIntValue(name, value);
        }
    }
    walk.path.erase(key.GetId());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string dat, idx;
    keyreg_db::split(data, size, dat, idx);
    std::string folder = fuzz_sandbox::begin_run(2 * uint64_t(size) + 256 * 1024);
    // The engine's status log goes to the current folder: the temporary one during the run.
    int startFolder = open(".", O_RDONLY | O_DIRECTORY);
    if (startFolder < 0 || chdir(fuzz_sandbox::temp_folder().c_str()) != 0)
        fuzz_sandbox::fail("cannot enter the temporary folder");
    write_file(folder + "/q.dat", dat);
    write_file(folder + "/q.idx", idx);
    {
        CKeyRegistry registry;
        if (registry.Open((folder + "/q").c_str())) {
            Walk walk;
            walk.maxEntries = idx.size() + 1;
            walk_key(registry, walk);
        }
    }
    if (fchdir(startFolder) != 0)
        fuzz_sandbox::fail("cannot return to the starting folder");
    close(startFolder);
    fuzz_sandbox::end_run();
    return 0;
}
