// Fuzz target: the record engine's open and enumerate, on a damaged key/value database (see
// keyreg_db.h for the input's layout). The files are opened as the key/value tree opens them,
// both indexes are walked from the first key to the last, every record the id index points to
// is read, one record and its key are added (the first write after an open), and the files
// are closed. Invariants: an opened file is as long as its header's logical end says; each key
// is strictly greater than the one before (a walk that repeats or goes back would never end);
// a walk returns no more keys than the index file could hold; no record is longer than the
// data file; nothing is written outside the database's folder, and the files do not grow
// beyond a few nodes (a trusted size field must not make the engine write gigabytes).
//
// A data file may end before its logical end by at most the engine's largest extension (space
// handed out, not yet written); the first write is skipped where the engine's own rules let it
// land far beyond the input (such a file, large extensions), which the growth bound cannot judge.
// FUZZ_KEYREG_TOLERATE in the environment lets exploring go past known faults
// (fuzz/crashes/keyreg_open/): with "length" a file shorter than its logical end allows passes;
// with "order" a walk that goes backwards ends instead of failing.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include <fcntl.h>
#include <unistd.h>

#include "keyreg_db.h"
#include "kr_engine.h"
#include "sandbox.h"

namespace {

bool tolerates(const char *fault)
{
    static const char *const value = std::getenv("FUZZ_KEYREG_TOLERATE");
    return value && std::strstr(value, fault) != nullptr;
}

void write_file(const std::string &path, const std::string &bytes)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0)
        fuzz_sandbox::fail("cannot write " + path);
}

// A data file may end before its logical end (space handed out, not yet written), by at most
// the engine's largest extension; an index file may not.
constexpr uint64_t kDataTailBound = 16u * 1024u * 1024u;

// Fails when an opened file is shorter than its header's logical end allows.
void check_length(int file, size_t length, const char *which, uint64_t tail)
{
    long logicalEnd = kr::GetFileValue(file, 10);
    if (logicalEnd > 0 && uint64_t(logicalEnd) > length + tail && !tolerates("length"))
        fuzz_sandbox::fail(std::string(which) + " file of " + std::to_string(length) +
                           " bytes opened although its header's logical end is " + std::to_string(logicalEnd));
}

// The key length the index's header declares (the engine's contract: every key buffer a
// caller passes holds that many bytes); 0 when the file gives none that the engine allows.
int declared_key_length(int file)
{
    long length = kr::GetFileValue(file, 1);
    return length >= 1 && length <= 255 ? int(length) : 0;
}

// Walks one index from its first key to its last: with NextKey as the engine's own scans do,
// or with FindGreaterKey from the last key seen, as the key/value tree's enumerators do.
void walk(int file, int keyLength, bool byFind, uint64_t maxKeys, bool readRecords, uint64_t datSize)
{
    if (keyLength == 0)
        return;
    // Buffers of exactly the key length: a longer copy is an overflow.
    std::unique_ptr<uint8_t[]> key(new uint8_t[size_t(keyLength)]);
    std::unique_ptr<uint8_t[]> last(new uint8_t[size_t(keyLength)]);
    uint64_t count = 0;
    uint32_t pos = kr::FirstKey(file, key.get());
    while (pos != 0) {
        if (count > 0 && std::memcmp(key.get(), last.get(), size_t(keyLength)) <= 0) {
            if (tolerates("order"))
                return;
            fuzz_sandbox::fail("index walk did not move forward (key " + std::to_string(count) + ")");
        }
        if (++count > maxKeys)
            fuzz_sandbox::fail("index walk returned more keys than the file can hold");
        std::memcpy(last.get(), key.get(), size_t(keyLength));
        if (readRecords) {
            uint32_t length = kr::VariableRecordLength(keyreg_db::kDataFile, pos);
            if (length > datSize)
                fuzz_sandbox::fail("record longer than the data file");
            if (length > 0 && length <= (16u << 20)) {  // the target's own buffer stays small
                std::unique_ptr<uint8_t[]> record(new uint8_t[length]);
                kr::ReadVariableRecord(keyreg_db::kDataFile, pos, record.get(), length);
            }
        }
        pos = byFind ? kr::FindGreaterKey(file, last.get(), key.get()) : kr::NextKey(file, key.get());
    }
}

// Reads every definition of both files into a buffer of exactly the size each reports.
void read_definitions()
{
    for (int file : {keyreg_db::kDataFile, keyreg_db::kIdIndex}) {
        for (int number = 0; number < 32; ++number) {
            std::vector<uint8_t> probe(1);
            kr::Definition d;
            d.data = probe.data();
            d.length = 1;
            d.number = number;
            d.type = file == keyreg_db::kDataFile ? 1 : 3;
            if (kr::ReadDefinition(file, d) != kr::kErrDefinitionSmall)
                continue;
            std::vector<uint8_t> bytes(65535);
            d.data = bytes.data();
            d.length = uint32_t(bytes.size());
            if (kr::ReadDefinition(file, d) == 0 && d.length > bytes.size())
                fuzz_sandbox::fail("definition longer than its buffer");
        }
    }
}

// Writes definitions as a caller does: one of the data file's own, its padding (definition 1), and
// the member index's collating table (definition 1 of the index file).
void write_definitions()
{
    static const char kOwn[] = "a fuzzed file's definition";
    kr::Definition d;
    d.data = const_cast<char *>(kOwn);
    d.length = sizeof kOwn;
    d.number = 3;
    d.type = 1;
    kr::WriteDefinition(keyreg_db::kDataFile, d);
    kr::SetPadding(keyreg_db::kDataFile, ' ', 0);
    uint16_t table[256];
    for (int b = 0; b < 256; ++b)
        table[b] = uint16_t(255 - b);
    kr::SetCollatingTable(keyreg_db::kMemberIndex, table);
}

// Back to the folder libFuzzer started in, then the sandbox's checks.
int finish(int startFolder)
{
    if (fchdir(startFolder) != 0)
        fuzz_sandbox::fail("cannot return to the starting folder");
    close(startFolder);
    fuzz_sandbox::end_run();
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool started = [] {
        kr::SetEngineClock([]() -> time_t { return 946684800; });
        return kr::StartEngine(12, 9, 16) == 0;
    }();
    if (!started)
        fuzz_sandbox::fail("the record engine did not start");

    std::string dat, idx;
    keyreg_db::split(data, size, dat, idx);
    // Closing rewrites headers and may add a node or a page: a few KiB beyond the input.
    std::string folder = fuzz_sandbox::begin_run(2 * uint64_t(size) + 256 * 1024);
    // The engine's status log goes to the current folder: the temporary one during the run
    // (and back afterwards, as libFuzzer names its files relative to where it started).
    int startFolder = open(".", O_RDONLY | O_DIRECTORY);
    if (startFolder < 0 || chdir(fuzz_sandbox::temp_folder().c_str()) != 0)
        fuzz_sandbox::fail("cannot enter the temporary folder");
    std::string datName = folder + "/q.dat", idxName = folder + "/q.idx";
    write_file(datName, dat);
    write_file(idxName, idx);

    if (kr::OpenFile(keyreg_db::kDataFile, datName.c_str(), kr::kFilePermanent) == 0) {
        check_length(keyreg_db::kDataFile, dat.size(), "data", kDataTailBound);
        if (kr::OpenFile(keyreg_db::kIdIndex, idxName.c_str(), kr::kFilePermanent) == 0) {
            // The second file may itself be a data file (the engine opens what its header says):
            // then a data file's bound applies.
            const bool isIndex = kr::GetFileValue(keyreg_db::kIdIndex, 2) == 1;
            check_length(keyreg_db::kIdIndex, idx.size(), isIndex ? "index" : "second data", isIndex ? 0 : kDataTailBound);
            // Every entry takes at least one byte of a node. A record lies within the data file
            // (within its logical end when a file shorter than that is tolerated).
            uint64_t maxKeys = idx.size() + 1;
            uint64_t recordBound = dat.size();
            long datEnd = kr::GetFileValue(keyreg_db::kDataFile, 10);
            if (datEnd > 0 && uint64_t(datEnd) > recordBound)
                recordBound = uint64_t(datEnd);
            const int idLength = declared_key_length(keyreg_db::kIdIndex);
            const int memberLength = declared_key_length(keyreg_db::kMemberIndex);
            walk(keyreg_db::kIdIndex, idLength, false, maxKeys, true, recordBound);
            walk(keyreg_db::kMemberIndex, memberLength, false, maxKeys, false, dat.size());
            walk(keyreg_db::kMemberIndex, memberLength, true, maxKeys, false, dat.size());
            read_definitions();
            // The first write after an open: one record and its id key, as a new key of the tree.
            static const char kRecord[] = "K\x00\x00\x00\x00fuzz\x00\x01\x00\x00\x00";
            const long logicalEnd = kr::GetFileValue(keyreg_db::kDataFile, 10);
            const long indexEnd = kr::GetFileValue(keyreg_db::kIdIndex, 10);
            // Each file grows by at least its extension size whenever it grows (the definitions
            // written below may grow the index file too).
            auto extension_of = [](const std::string &file) {
                return file.size() >= 20 ? uint32_t(uint8_t(file[16])) | uint32_t(uint8_t(file[17])) << 8 |
                                               uint32_t(uint8_t(file[18])) << 16 | uint32_t(uint8_t(file[19])) << 24
                                         : 0u;
            };
            const uint32_t extension = std::max(extension_of(dat), extension_of(idx));
            // Where the engine's own rules let the write land far beyond the input (a data file
            // shorter than its logical end, large extensions), the growth bound cannot judge it.
            if (logicalEnd < 0 || uint64_t(logicalEnd) > dat.size() || indexEnd < 0 ||
                uint64_t(indexEnd) > idx.size() || extension > 64 * 1024) {
                kr::CloseFile(keyreg_db::kIdIndex, 0);
                kr::CloseFile(keyreg_db::kDataFile, 0);
                return finish(startFolder);
            }
            uint32_t pos = kr::NewVariableRecord(keyreg_db::kDataFile, sizeof kRecord);
            if (pos && kr::WriteVariableRecord(keyreg_db::kDataFile, pos, kRecord, sizeof kRecord) == 0 &&
                idLength > 0) {
                std::unique_ptr<uint8_t[]> key(new uint8_t[size_t(idLength)]);
                std::memset(key.get(), 'F', size_t(idLength));
                key[size_t(idLength) - 1] = 'E';  // "FFFFFFFE" for the tree's 8-byte id keys
                kr::AddKey(keyreg_db::kIdIndex, key.get(), pos, 0);
            }
            write_definitions();
            kr::CloseFile(keyreg_db::kIdIndex, 0);
        }
        kr::CloseFile(keyreg_db::kDataFile, 0);
    }
    return finish(startFolder);
}
