// Makes seed databases for the record engine's and the key/value tree's fuzz targets: the two
// files of a key/value tree created by CKeyRegistry itself, holding session-like keys with
// string and integer values, nested folders, each written as one input (keyreg_db.h). Run by
// hand when the file format changes:
//   build/fuzz/keyreg_seeds fuzz/corpus/keyreg_tree && cp fuzz/corpus/keyreg_tree/tree-*-sessions.db fuzz/corpus/keyreg_open/
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "key_registry.h"
#include "keyreg_db.h"
#include "sandbox.h"

namespace {

std::string slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// sessions keys under /Sessions, every seventh in a folder of its own.
bool make(const std::string &out, int sessions)
{
    std::string folder = fuzz_sandbox::begin_run(64 * 1024 * 1024);
    if (chdir(fuzz_sandbox::temp_folder().c_str()) != 0)  // the engine's status log goes there
        return false;
    {
        CKeyRegistry registry;
        if (!registry.Create((folder + "/q").c_str()))
            return false;
        CKeyRegistryKey all = registry.CreateKey("Sessions");
        CKeyRegistryKey group = all;
        for (int i = 1; all.IsValid() && i <= sessions; ++i) {
            if (i % 7 == 0)
                group = all.CreateKey(("Folder " + std::to_string(i / 7)).c_str());
            CKeyRegistryKey s = group.CreateKey(("Session " + std::to_string(i * 7919 % 1000)).c_str());
            if (!s.IsValid() || !s.SetStringValue("Host Address", ("ftp" + std::to_string(i) + ".example").c_str()) ||
                !s.SetIntValue("Host Port", 21 + i) || !s.SetStringValue("User Name", "anonymous"))
                return false;
        }
        if (!all.IsValid())
            return false;
    }
    std::ofstream(out, std::ios::binary) << keyreg_db::join(slurp(folder + "/q.dat"), slurp(folder + "/q.idx"));
    fuzz_sandbox::end_run();
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: keyreg_seeds <corpus folder>\n");
        return 2;
    }
    char cwd[4096];
    std::string base = argv[1][0] == '/' || !getcwd(cwd, sizeof cwd) ? std::string(argv[1]) : std::string(cwd) + "/" + argv[1];
    for (int sessions : {0, 3, 20, 60}) {
        if (!make(base + "/tree-" + std::to_string(sessions) + "-sessions.db", sessions)) {
            std::fprintf(stderr, "keyreg_seeds: failed at %d sessions\n", sessions);
            return 1;
        }
    }
    return 0;
}
