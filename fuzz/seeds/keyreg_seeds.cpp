// Makes seed inputs for the record engine's and the key/value tree's fuzz targets, into the corpus
// folders under the root given (fuzz/corpus):
// - keyreg_tree/ and keyreg_open/: the two files of a key/value tree created by CKeyRegistry itself,
//   holding session-like keys with string and integer values, nested folders, each written as one
//   input (keyreg_db.h); "tree-20-definitions.db" also carries definition resources (a record
//   schema and a second definition in the data file, collating tables of both indexes);
// - keyreg_files/ (keyreg_files.h): parameter files with the data and index files they set up,
//   records added through the ISAM layer; superfile hosts holding a data member (records and a
//   definition) and an index member with a further index, keys in both.
// Run by hand when the file format changes:  build/fuzz/keyreg_seeds fuzz/corpus
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "key_registry.h"
#include "keyreg_db.h"
#include "keyreg_files.h"
#include "kr_engine.h"
#include "sandbox.h"

namespace {

std::string slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool def(int file, int number, int type, const std::string &bytes)
{
    kr::Definition d;
    d.data = const_cast<char *>(bytes.data());
    d.length = uint32_t(bytes.size());
    d.number = number;
    d.type = type;
    return kr::WriteDefinition(file, d) == 0;
}

// Definitions in the closed pair <base>.dat / <base>.idx: the data file's schema (definition 1: two
// fields) and a second definition, a collating table for each of the index file's two indexes.
bool add_definitions(const std::string &base)
{
    if (kr::OpenFile(0, (base + ".dat").c_str(), kr::kFilePermanent) != 0 ||
        kr::OpenFile(1, (base + ".idx").c_str(), kr::kFilePermanent) != 0)
        return false;
    const std::string schema("\x02\x04\x00\x20\x04\x00\x20\x00\x06\x00\x05\x00", 12);
    std::string table;
    for (int b = 0; b < 256; ++b) {
        int to = b >= 'a' && b <= 'z' ? b - 32 : b;   // case-blind
        table += char(to);
        table += char(0);
    }
    bool ok = def(0, 1, 1, schema) && def(0, 2, 1, "a caller's own definition") && def(1, 0, 3, table) &&
              def(1, 1, 3, table);
    return kr::CloseFile(1, 0) == 0 && kr::CloseFile(0, 0) == 0 && ok;
}

// sessions keys under /Sessions, every seventh in a folder of its own.
bool make(const std::string &out, int sessions, bool definitions)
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
    if (definitions && !add_definitions(folder + "/q"))
        return false;
    std::ofstream(out, std::ios::binary) << keyreg_db::join(slurp(folder + "/q.dat"), slurp(folder + "/q.idx"));
    fuzz_sandbox::end_run();
    return true;
}

// A parameter file of one data file (fixed 24-byte records, or variable-length ones) with an index
// file of two indexes, its files set up by the engine and records added through the ISAM layer.
// With segments, the indexes are a serial-number segment and a variable upper-case segment, and
// the variable-length records end at different places inside the name.
bool make_parameter_seed(const std::string &out, bool variable, int records, bool segments = false)
{
    std::string folder = fuzz_sandbox::begin_run(64 * 1024 * 1024);
    if (chdir(folder.c_str()) != 0)
        return false;
    const std::string text = std::string("12 1 16 1\n") + (variable ? "0 p.dat 24 0 4 1 first-text second-text\n"
                                                                      : "0 p.dat 24 0 0 1 first-text second-text\n") +
                             (segments ? "1 p.idx 4 0 0 1 0 0 32 0 1 serial-index\n0 4 3\n"
                                         "2 12 0 1 32 0 1 name-index\n4 8 5\n"
                                       : "1 p.idx 4 0 0 1 0 0 32 0 1 id-index\n0 4 1\n"
                                         "2 12 0 1 32 0 1 name-index\n4 8 2\n");
    std::ofstream(keyreg_files::kParameterName, std::ios::binary) << text;
    while (kr::StopEngine() != kr::kErrNoInstance) {
    }
    if (kr::StartFromParameterFile(keyreg_files::kParameterName) != 0)
        return false;
    for (int i = 0; i < records; ++i) {
        char record[24];
        snprintf(record, sizeof record, "%c%c%c%cname %03d........", i & 0xFF, (i >> 8) & 0xFF, 0, 0, i * 37 % 1000);
        if (kr::AddRecord(0, record, segments ? uint32_t(5 + i % 10) : 24) == 0)
            return false;
    }
    if (kr::StopEngine() != 0)
        return false;
    std::string files = keyreg_db::join(slurp(folder + "/p.dat"), slurp(folder + "/p.idx"));
    std::ofstream(out, std::ios::binary) << keyreg_files::kParameterWay << keyreg_db::join(text, files);
    fuzz_sandbox::end_run();
    return true;
}

// A superfile host with a data member ("records": records and a definition) and an index member
// ("keys": 8-byte keys and a further index of 12-byte keys with duplicates).
bool make_host_seed(const std::string &out, int records)
{
    std::string folder = fuzz_sandbox::begin_run(64 * 1024 * 1024);
    if (chdir(folder.c_str()) != 0)
        return false;
    while (kr::StopEngine() != kr::kErrNoInstance) {
    }
    const std::string host = folder + "/" + keyreg_files::kHostName;
    if (kr::StartEngine(12, keyreg_files::kHostFiles, 16) != 0 ||
        kr::CreateSuperfileHost(0, host.c_str(), 36, 0, kr::kFilePermanent) != 0 ||
        kr::CreateDataFile(2, (host + "!records").c_str(), 36, 0, kr::kFileVariable) != 0 ||
        kr::CreateIndexFile(3, (host + "!keys").c_str(), 8, 0, 0, 1, 0, 0) != 0 ||
        kr::CreateIndexMember(3, 12, 8, 1, 1) != 0)
        return false;
    def(2, 2, 1, "a member's definition");   // where the member's space allows one
    for (int i = 0; i < records; ++i) {
        std::string record = "member record " + std::to_string(i * 7919 % 1000);
        uint32_t at = kr::NewVariableRecord(2, uint32_t(record.size()));
        char key[13];
        snprintf(key, sizeof key, "%08d", i * 7919 % 100000);
        if (!at || kr::WriteVariableRecord(2, at, record.data(), uint32_t(record.size())) != 0 ||
            kr::AddKey(3, key, at, 0) != 0)
            return false;
        snprintf(key, sizeof key, "name %03d", i % 50);
        if (kr::AddKey(4, key, at, 0) != 0)
            return false;
    }
    if (kr::CloseFile(3, 0) != 0 || kr::CloseFile(2, 0) != 0 || kr::CloseFile(0, 0) != 0 || kr::StopEngine() != 0)
        return false;
    std::ofstream(out, std::ios::binary) << keyreg_files::kHostWay << slurp(host);
    fuzz_sandbox::end_run();
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: keyreg_seeds <corpus root>\n");
        return 2;
    }
    kr::SetEngineClock([]() -> time_t { return 946684800; });
    char cwd[4096];
    std::string root = argv[1][0] == '/' || !getcwd(cwd, sizeof cwd) ? std::string(argv[1]) : std::string(cwd) + "/" + argv[1];
    for (int sessions : {0, 3, 20, 60}) {
        for (const char *target : {"/keyreg_tree/", "/keyreg_open/"}) {
            if (!make(root + target + "tree-" + std::to_string(sessions) + "-sessions.db", sessions, false) ||
                (sessions == 20 && !make(root + target + "tree-20-definitions.db", sessions, true))) {
                std::fprintf(stderr, "keyreg_seeds: failed at %d sessions\n", sessions);
                return 1;
            }
        }
    }
    const std::string files = root + "/keyreg_files/";
    if (!make_parameter_seed(files + "parameters-fixed-40.db", false, 40) ||
        !make_parameter_seed(files + "parameters-variable-12.db", true, 12) ||
        !make_parameter_seed(files + "parameters-empty.db", false, 0) ||
        !make_parameter_seed(files + "parameters-serial-variable-12.db", true, 12, true) ||
        !make_host_seed(files + "host-30.db", 30) ||
        !make_host_seed(files + "host-empty.db", 0)) {
        std::fprintf(stderr, "keyreg_seeds: the keyreg_files seeds failed\n");
        return 1;
    }
    return 0;
}
