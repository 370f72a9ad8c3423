// Benchmark of the session database (keyreg/): 10,000 saved sessions of 25 values each, under a
// few folders, written through CKeyRegistry; then close, reopen, enumerate every session and read
// every value; then delete half of the sessions. Prints the time of each phase and the file sizes
// against the payload (the bytes of the names and values stored).
//
// Run (from a build tree; the files and the engine's status log go to the current folder):
//   cd /tmp && <tree>/wine-run <tree>/bin/bench_keyreg.exe [sessions [percall]]
// By default each session's 25 values are written in one BeginUpdate/EndUpdate; "percall" writes
// every value through on its own.
// Goal on this machine: the whole run under 10 seconds. The size goal of twice the payload is
// out of reach of the stored format: the records with their headers alone are 1.72 times the
// payload and the leaf entries 1.31 times more (docs/keyreg-format.md, "What a file pair costs");
// the benchmark prints that floor beside the files' sizes. The space accounting reads the files
// back: its time is left out of the total and of the processor time.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "keyreg/key_registry.h"
#include "engine/kr_engine.h"

namespace {

double Now()
{
    static LARGE_INTEGER freq = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) / static_cast<double>(freq.QuadPart);
}

long long FileSize(const char* name)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(name, GetFileExInfoStandard, &data))
        return -1;
    return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// The 25 values of a saved session, as the client stores them: (name, is string).
struct ValueDef {
    const char* name;
    bool text;
};
const ValueDef kValues[] = {
    {"Operating System", false}, {"Time Zone", true}, {"Host Address", true}, {"Use Specified Host Port", false},
    {"Host Port", false}, {"Description", true}, {"User Name", true}, {"Password", true}, {"Account", true},
    {"Anonymous", false}, {"Prompt For User Name", false}, {"Prompt For Password", false},
    {"Prompt For Account", false}, {"Use Initial Directory", false}, {"Initial Directory", true},
    {"Save Last Directory", false}, {"Last Directory", true}, {"Initial Local Directory", true},
    {"Default Download Directory", true}, {"File System Case", false}, {"File Creation Mask", true},
    {"Use Data Connection Type", false}, {"Data Connection Type", false}, {"LIST Options", false},
    {"Restart Parameters", true},
};

std::string TextFor(int session, int value)
{
    switch (value % 5) {
    case 0: return "ftp" + std::to_string(session) + ".example.org";
    case 1: return "user" + std::to_string(session);
    case 2: return "/pub/data/" + std::to_string(session % 97);
    case 3: return "C:\\Downloads\\site" + std::to_string(session);
    default: return "";
    }
}

std::vector<uint8_t> Slurp(const char* name)
{
    std::vector<uint8_t> bytes;
    if (FILE* f = fopen(name, "rb")) {
        uint8_t buf[65536];
        size_t got;
        while ((got = fread(buf, 1, sizeof buf, f)) > 0)
            bytes.insert(bytes.end(), buf, buf + got);
        fclose(f);
    }
    return bytes;
}

// The process's processor time so far, user and system.
void ProcessorSeconds(double& user, double& system)
{
    FILETIME created, exited, kernel, userTime;
    user = system = 0.0;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &userTime))
        return;
    auto seconds = [](const FILETIME& f) {
        return static_cast<double>((static_cast<unsigned long long>(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 1e7;
    };
    user = seconds(userTime);
    system = seconds(kernel);
}

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24; }
uint16_t Le16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

// Where the bytes of a pair go (docs/keyreg-format.md): the data file's record headers, record
// bytes and free pieces; per index of the index file its leaves and non-leaf nodes with the bytes
// their entries use against the room a node has, and the nodes that are free or hold resources.
void PrintSpace(const char* label, long long payload)
{
    const std::vector<uint8_t> dat = Slurp("bench.dat"), idx = Slurp("bench.idx");
    if (dat.size() < 128 || idx.size() < 2048)
        return;
    long long records = 0, recordBytes = 0, freeBytes = 0, other = 0;
    const uint32_t end = Le32(dat, 36);
    for (uint32_t p = 128; p + 10 <= end && p + 10 <= dat.size();) {
        const uint32_t total = Le32(dat, p + 2);
        if (total < 10)
            break;
        const uint16_t mark = Le16(dat, p);
        if (mark == 0xFAFA) {
            ++records;
            recordBytes += Le32(dat, p + 6);
        } else if (mark == 0xFDFD) {
            freeBytes += total;
        } else {
            other += total;
        }
        p += total;
    }
    printf("%s data: %lld records, %lld record bytes + %lld header bytes, %lld free, %lld nodes and resources\n",
           label, records, recordBytes, records * 10, freeBytes, other);
    const uint32_t N = Le32(idx, 12);
    const int members = idx[9] + 1;
    struct Tally {
        long long leaves = 0, leafUsed = 0, leafRoom = 0, inner = 0, innerUsed = 0;
    };
    std::vector<Tally> tally(static_cast<size_t>(members));
    std::vector<int> leafLimit(static_cast<size_t>(members));
    for (int m = 0; m < members; ++m) {
        const size_t h = static_cast<size_t>(m) * 128;
        const int K = Le16(idx, h + 4), type = idx[h + 6], dups = idx[h + 7];
        const int c = ((type & 4) ? 1 : 0) + ((type & 8) ? 1 : 0);
        const int area = static_cast<int>(N) - 18;
        leafLimit[static_cast<size_t>(m)] = dups ? (area / (K + c) - 1) * (K + c) : area / (K + c + 4) * (K + c + 4) - (K + c);
    }
    long long freed = 0, resources = 0;
    for (size_t p = N; p + N <= idx.size(); p += N) {
        if (Le16(idx, p) == 0xFEFE) {
            ++resources;
            continue;
        }
        if (Le32(idx, p + 4) == 0xFFFFFFFFu) {
            ++freed;
            continue;
        }
        const int m = idx[p + 16];
        if (m >= members)
            continue;
        Tally& t = tally[static_cast<size_t>(m)];
        if (idx[p + 17]) {
            ++t.leaves;
            t.leafUsed += Le16(idx, p + 10);
            t.leafRoom += leafLimit[static_cast<size_t>(m)];
        } else {
            ++t.inner;
            t.innerUsed += Le16(idx, p + 10);
        }
    }
    for (int m = 0; m < members; ++m) {
        const Tally& t = tally[static_cast<size_t>(m)];
        printf("%s index %d (key type %d): %lld leaves %.1f%% full of their %d-byte room, %lld non-leaf %.1f%% full\n",
               label, m, idx[static_cast<size_t>(m) * 128 + 6], t.leaves,
               t.leafRoom ? 100.0 * static_cast<double>(t.leafUsed) / static_cast<double>(t.leafRoom) : 0.0,
               leafLimit[static_cast<size_t>(m)], t.inner,
               t.inner ? 100.0 * static_cast<double>(t.innerUsed) / static_cast<double>(t.inner * (N - 18)) : 0.0);
    }
    printf("%s index: %lld free nodes, %lld resource nodes, %u bytes a node\n", label, freed, resources, N);
    // What no choice of node fill, free space or growth removes: the records with their headers
    // and the bytes of the leaf entries themselves (every record has a member-index entry, every
    // key an id-index entry), nodes counted as if packed without a byte to spare.
    long long entries = 0;
    for (const Tally& t : tally)
        entries += t.leafUsed;
    const long long floor = 128 + recordBytes + records * 10 + entries;
    printf("%s least the stored format allows: %lld bytes (%.2f x payload): records %lld + record headers %lld + "
           "leaf entries %lld\n",
           label, floor, static_cast<double>(floor) / static_cast<double>(payload), recordBytes, records * 10, entries);
}

}  // namespace

int main(int argc, char** argv)
{
    const int sessions = argc > 1 ? atoi(argv[1]) : 10000;
    // "percall": every value written through on its own instead of one update per session.
    const bool perCall = argc > 2 && strcmp(argv[2], "percall") == 0;
    const int folders = 8;
    DeleteFileA("bench.dat");
    DeleteFileA("bench.idx");
    long long payload = 0;
    std::vector<long long> sessionPayload;   // each session's share, for what the delete leaves
    double total = Now();

    // Phase 1: create.
    double t = Now();
    {
        CKeyRegistry reg;
        if (!reg.Create("bench")) {
            printf("create failed: %ld\n", CKeyRegistry::GetLastError());
            return 1;
        }
        CKeyRegistryKey sites = reg.CreateKey("FTP Sites");
        sites.SetIntValue("Is Folder", 1);
        std::vector<CKeyRegistryKey> folderKeys;
        for (int f = 0; f < folders; ++f) {
            std::string name = "Folder " + std::to_string(f);
            folderKeys.push_back(sites.CreateKey(name.c_str()));
            folderKeys.back().SetIntValue("Is Folder", 1);
        }
        for (int s = 0; s < sessions; ++s) {
            std::string name = "Session " + std::to_string(s);
            CKeyRegistryKey key = folderKeys[static_cast<size_t>(s % folders)].CreateKey(name.c_str());
            if (!key.IsValid()) {
                printf("create key failed at %d: %ld\n", s, CKeyRegistry::GetLastError());
                return 1;
            }
            const long long before = payload;
            payload += static_cast<long long>(name.size());
            if (!perCall)
                reg.BeginUpdate();
            for (int v = 0; v < 25; ++v) {
                const ValueDef& value = kValues[v];
                payload += static_cast<long long>(strlen(value.name));
                int ok;
                if (value.text) {
                    std::string text = TextFor(s, v);
                    payload += static_cast<long long>(text.size());
                    ok = key.SetStringValue(value.name, text.c_str());
                } else {
                    payload += 4;
                    ok = key.SetIntValue(value.name, s + v);
                }
                if (!ok) {
                    printf("set value failed at %d/%d: %ld\n", s, v, CKeyRegistry::GetLastError());
                    return 1;
                }
            }
            sessionPayload.push_back(payload - before);
            if (!perCall && !reg.EndUpdate()) {
                printf("writing session %d failed: %ld\n", s, CKeyRegistry::GetLastError());
                return 1;
            }
        }
    }
    double create = Now() - t;
    kr::Counters afterCreate = kr::GetCounters();
    long long datCreated = FileSize("bench.dat"), idxCreated = FileSize("bench.idx");
    // Reading the files back to tell where their bytes went is the benchmark's own work: its
    // time and processor time are left out of the figures below.
    double spaceTime = Now(), spaceUser0, spaceSystem0, spaceUser1, spaceSystem1;
    ProcessorSeconds(spaceUser0, spaceSystem0);
    PrintSpace("after create       ", payload);
    ProcessorSeconds(spaceUser1, spaceSystem1);
    spaceTime = Now() - spaceTime;

    // Phase 2: reopen, enumerate every session and read every value.
    t = Now();
    long long values = 0;
    {
        CKeyRegistry reg;
        if (!reg.Open("bench")) {
            printf("open failed: %ld\n", CKeyRegistry::GetLastError());
            return 1;
        }
        CKeyRegistryKey sites = reg.OpenKey("/FTP Sites");
        CKeyRegistryEnumerator folderEnum(sites, 'K');
        CString folderName;
        while (folderEnum.Next(folderName)) {
            CKeyRegistryKey folder = sites.OpenSubKey(folderName);
            CKeyRegistryEnumerator sessionEnum(folder, 'K');
            CString sessionName;
            while (sessionEnum.Next(sessionName)) {
                CKeyRegistryKey session = folder.OpenSubKey(sessionName);
                for (const ValueDef& value : kValues) {
                    CString text;
                    LONG number = 0;
                    int ok = value.text ? session.GetStringValue(value.name, text) : session.GetIntValue(value.name, number);
                    if (!ok) {
                        printf("read failed: %s %s\n", static_cast<const char*>(sessionName), value.name);
                        return 1;
                    }
                    ++values;
                }
            }
        }
    }
    double read = Now() - t;

    // Phase 3: delete half of the sessions.
    t = Now();
    {
        CKeyRegistry reg;
        if (!reg.Open("bench")) {
            printf("open failed: %ld\n", CKeyRegistry::GetLastError());
            return 1;
        }
        for (int s = 0; s < sessions; s += 2) {
            std::string path = "/FTP Sites/Folder " + std::to_string(s % folders) + "/Session " + std::to_string(s);
            CKeyRegistryKey key = reg.OpenKey(path.c_str());
            if (!key.IsValid() || !reg.DeleteKey(key.GetId())) {
                printf("delete failed: %s %ld\n", path.c_str(), CKeyRegistry::GetLastError());
                return 1;
            }
        }
    }
    double del = Now() - t;
    kr::Counters afterDelete = kr::GetCounters();
    total = Now() - total - spaceTime;
    CKeyRegistry::Shutdown();

    long long dat = FileSize("bench.dat"), idx = FileSize("bench.idx");
    printf("sessions            %d (25 values each, %d folders), %s\n", sessions, folders,
           perCall ? "each value written through on its own" : "one update per session");
    printf("create              %.2f s\n", create);
    printf("reopen, enumerate and read %lld values  %.2f s\n", values, read);
    printf("delete half         %.2f s\n", del);
    printf("total               %.2f s\n", total);
    double user, system;
    ProcessorSeconds(user, system);
    // The process's own processor time (steadier than the phases' clock on a busy machine),
    // without the space accounting's.
    printf("processor time      %.2f s user + %.2f s system\n", user - (spaceUser1 - spaceUser0),
           system - (spaceSystem1 - spaceSystem0));
    printf("payload             %lld bytes\n", payload);
    printf("create I/O          %ld writes, %ld reads, %ld node reads (%ld hits), %ld page requests (%ld hits)\n",
           afterCreate.directWrites, afterCreate.directReads, afterCreate.nodeReads, afterCreate.nodeHits,
           afterCreate.pageRequests, afterCreate.pageHits);
    printf("delete I/O          %ld writes, %ld reads, %ld node reads (%ld hits), %ld page requests (%ld hits)\n",
           afterDelete.directWrites - afterCreate.directWrites, afterDelete.directReads - afterCreate.directReads,
           afterDelete.nodeReads - afterCreate.nodeReads, afterDelete.nodeHits - afterCreate.nodeHits,
           afterDelete.pageRequests - afterCreate.pageRequests, afterDelete.pageHits - afterCreate.pageHits);
    printf("after create        data %lld + index %lld = %lld bytes (%.2f x payload)\n", datCreated, idxCreated,
           datCreated + idxCreated, static_cast<double>(datCreated + idxCreated) / static_cast<double>(payload));
    printf("after delete        data %lld + index %lld bytes\n", dat, idx);
    long long left = payload;
    for (int s = 0; s < sessions; s += 2)
        left -= sessionPayload[static_cast<size_t>(s)];
    PrintSpace("after delete       ", left);
    DeleteFileA("bench.dat");
    DeleteFileA("bench.idx");
    return 0;
}
