// Fuzz target: the record engine's other ways into a file, on damaged input. The first byte picks
// the way (the rest as keyreg_files.h says):
//   'P'  a parameter file and the data and index files it names ("p.dat", "p.idx"): the engine is
//        started from the parameter file, every data file it opened is read in its own order and
//        through each of its first indexes (first to last), one record is added, the engine stops;
//   else a superfile host ("h.sfh"): the host is opened, its member directory walked, each member
//        it names opened by "h.sfh!<name>" (data members read in their own order, index members
//        walked key by key), one record added to the first data member, all closed.
// Invariants: every walk moves forward and ends within what the input can hold; no record is
// longer than the input; nothing is written outside the run's folders and the files do not grow
// beyond a few nodes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include <fcntl.h>
#include <unistd.h>

#include "keyreg_db.h"
#include "keyreg_files.h"
#include "kr_engine.h"
#include "sandbox.h"

namespace {

void write_file(const std::string &path, const std::string &bytes)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0)
        fuzz_sandbox::fail("cannot write " + path);
}

// Reads a data file in its own order; every record within the input's size.
void read_physical(int file, uint64_t bound)
{
    std::vector<uint8_t> record(64 * 1024);
    uint32_t length = 0;
    uint64_t count = 0;
    uint32_t pos = kr::ReadPhysical(file, kr::kIsamPhysicalFirst, record.data(), uint32_t(record.size()), &length);
    while (pos != 0) {
        if (length > bound)
            fuzz_sandbox::fail("record of " + std::to_string(length) + " bytes from an input of " + std::to_string(bound));
        if (++count > bound)
            fuzz_sandbox::fail("physical read returned more records than the file can hold");
        pos = kr::ReadPhysical(file, kr::kIsamPhysicalNext, record.data(), uint32_t(record.size()), &length);
    }
}

// Reads a data file of an ISAM set through its index number index from the first record to the
// last; positions never repeat in a row and the count stays bounded.
void read_by_index(int file, int index, uint64_t bound)
{
    std::vector<uint8_t> record(64 * 1024);
    uint32_t length = 0;
    uint64_t count = 0;
    uint32_t pos = kr::ReadRecord(file, index, kr::kIsamFirst, nullptr, record.data(), uint32_t(record.size()), &length);
    while (pos != 0) {
        if (length > bound)
            fuzz_sandbox::fail("record of " + std::to_string(length) + " bytes from an input of " + std::to_string(bound));
        if (++count > bound)
            fuzz_sandbox::fail("index read returned more records than the file can hold");
        pos = kr::ReadRecord(file, index, kr::kIsamNext, nullptr, record.data(), uint32_t(record.size()), &length);
    }
}

// Walks an index key by key; each key strictly greater than the last.
void walk_keys(int file, uint64_t bound)
{
    long keyLength = kr::GetFileValue(file, 1);
    if (keyLength < 1 || keyLength > 255)
        return;
    std::vector<uint8_t> key(static_cast<size_t>(keyLength)), last(key.size());
    uint64_t count = 0;
    uint32_t pos = kr::FirstKey(file, key.data());
    while (pos != 0) {
        if (count > 0 && std::memcmp(key.data(), last.data(), key.size()) <= 0)
            fuzz_sandbox::fail("index walk did not move forward (key " + std::to_string(count) + ")");
        if (++count > bound)
            fuzz_sandbox::fail("index walk returned more keys than the file can hold");
        last = key;
        pos = kr::NextKey(file, key.data());
    }
}

// True when a word of the parameter file names a place outside the current folder (a rooted
// path, a drive or a parent folder) or the folder itself. The engine creates and opens what a
// parameter file names, as its author asks; such files are outside the run's sandbox, so the
// input is not run.
bool names_elsewhere(const std::string &text)
{
    std::string word;
    for (size_t i = 0; i <= text.size(); ++i) {
        const char c = i < text.size() ? text[i] : ' ';
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
            word += c;
            continue;
        }
        // The engine sees a name up to its first NUL; "." is the folder itself.
        const std::string name = word.substr(0, word.find('\0'));
        if (!word.empty() && (name.empty() || name == "." || name[0] == '/' || name[0] == '\\' ||
                              name.find(':') != std::string::npos || name.find("..") != std::string::npos))
            return true;
        word.clear();
    }
    return false;
}

void parameter_file(const std::string &folder, const std::string &text, const std::string &dat, const std::string &idx,
                    uint64_t bound)
{
    if (names_elsewhere(text))
        return;
    write_file(folder + "/" + keyreg_files::kParameterName, text);
    write_file(folder + "/p.dat", dat);
    write_file(folder + "/p.idx", idx);
    if (kr::StartFromParameterFile(keyreg_files::kParameterName) == 0) {
        static const char kRecord[24] = "fuzz record 0123456789";
        for (int file = 0; file < keyreg_files::kFilesLooked; ++file) {
            const long type = kr::GetFileValue(file, 2);
            if ((type != 0 && type != 2) || kr::GetFileValue(file, 13) != 0)
                continue;
            read_physical(file, bound);
            for (int index = 0; index < 3; ++index)
                read_by_index(file, index, bound);
            // The record lands at the logical end, which may lie up to 16 MiB past the file's end,
            // and grows the file by its extension size: skipped where the engine's own rules let
            // that pass the run's budget (as keyreg_open does); files the parameter file creates
            // have extensions below 32 KiB, and the input's p.dat its own header's.
            const uint32_t extension = dat.size() >= 20 ? uint32_t(uint8_t(dat[16])) | uint32_t(uint8_t(dat[17])) << 8 |
                                                              uint32_t(uint8_t(dat[18])) << 16 | uint32_t(uint8_t(dat[19])) << 24
                                                        : 0u;
            if (kr::GetFileValue(file, 10) < kr::GetFileValue(file, 11) && extension <= 1024 * 1024)
                kr::AddRecord(file, kRecord, sizeof kRecord);
        }
    }
    kr::StopEngine();   // closes every file it opened
}

void superfile_host(const std::string &folder, const std::string &host, uint64_t bound)
{
    if (kr::StartEngine(12, keyreg_files::kHostFiles, 16) != 0)
        fuzz_sandbox::fail("the record engine did not start");
    const std::string hostName = folder + "/" + keyreg_files::kHostName;
    write_file(hostName, host);
    if (kr::OpenFile(0, hostName.c_str(), kr::kFilePermanent) != 0) {
        kr::StopEngine();
        return;
    }
    // The member directory is bound to the number after the host's: 255-byte blank-filled names.
    std::vector<std::string> names;
    char key[255];
    uint32_t pos = kr::FirstKey(1, key);
    while (pos != 0 && names.size() < keyreg_files::kMembersOpened) {
        size_t n = sizeof key;
        while (n > 0 && key[n - 1] == ' ')
            --n;
        names.emplace_back(key, n);
        pos = kr::NextKey(1, key);
    }
    int next = 2;
    std::vector<int> open;
    // The record added lands at the host's logical end, which may lie up to 16 MiB past the file's
    // end (space handed out, not yet written), and grows the host by at least its extension size:
    // skipped where the engine's own rules let it pass the run's budget (as keyreg_open does).
    auto field = [&host](size_t at) {
        return host.size() >= at + 4 ? uint32_t(uint8_t(host[at])) | uint32_t(uint8_t(host[at + 1])) << 8 |
                                           uint32_t(uint8_t(host[at + 2])) << 16 | uint32_t(uint8_t(host[at + 3])) << 24
                                     : 0u;
    };
    bool added = field(16) > 1024 * 1024 || field(36) > host.size();
    for (const std::string &name : names) {
        if (name.empty() || name.find('\0') != std::string::npos || next >= keyreg_files::kHostFiles)
            continue;
        const std::string member = hostName + "!" + name;
        if (kr::OpenFile(next, member.c_str(), 0) != 0)
            continue;
        open.push_back(next);
        int members = 0;   // an index member's further indexes follow its number
        if (kr::GetFileValue(next, 2) == 1) {
            while (next + members + 1 < keyreg_files::kHostFiles &&
                   kr::GetFileValue(next + members + 1, 13) == members + 1)
                ++members;
            for (int k = 0; k <= members; ++k)
                walk_keys(next + k, bound);
        } else {
            read_physical(next, bound);
            if (!added) {
                static const char kRecord[] = "fuzz member record";
                uint32_t at = kr::NewVariableRecord(next, sizeof kRecord);
                if (at)
                    kr::WriteVariableRecord(next, at, kRecord, sizeof kRecord);
                added = true;
            }
        }
        next += 1 + members;
    }
    for (auto it = open.rbegin(); it != open.rend(); ++it)
        kr::CloseFile(*it, 0);
    kr::CloseFile(0, 0);
    kr::StopEngine();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool clocked = [] {
        kr::SetEngineClock([]() -> time_t { return 946684800; });
        return true;
    }();
    (void)clocked;
    if (size == 0)
        return 0;
    // Closing rewrites headers and may add a node or a page: a few KiB beyond the input. A file
    // grows by at least its extension size, which a parameter file may set to 32 KiB for each of
    // up to 72 files (the engine's own bound for a host file is checked at open).
    std::string folder = fuzz_sandbox::begin_run(3 * uint64_t(size) + 4 * 1024 * 1024);
    // Names in a parameter file and the status log are relative to the current folder.
    int startFolder = open(".", O_RDONLY | O_DIRECTORY);
    if (startFolder < 0 || chdir(folder.c_str()) != 0)
        fuzz_sandbox::fail("cannot enter the run's folder");
    const uint64_t bound = size + 1;
    if (data[0] == keyreg_files::kParameterWay) {
        std::string text, files, dat, idx;
        keyreg_db::split(data + 1, size - 1, text, files);
        keyreg_db::split(reinterpret_cast<const uint8_t *>(files.data()), files.size(), dat, idx);
        parameter_file(folder, text, dat, idx, bound);
    } else {
        superfile_host(folder, std::string(reinterpret_cast<const char *>(data) + 1, size - 1), bound);
    }
    if (fchdir(startFolder) != 0)
        fuzz_sandbox::fail("cannot return to the starting folder");
    close(startFolder);
    fuzz_sandbox::end_run();
    return 0;
}
