// Engine instances, start-up and shutdown, the error word, and the status log.
//
// All state of the engine lives in one EngineState per instance; the instances form a circular
// list of which one is current. StartEngine registers the default instance on first use and
// builds its file table and caches; StopEngine closes every open file, frees the instance's
// tables and unregisters the default instance, so a later start builds a fresh one.
//
// The status log "PLSTATUS.QDS" in the current folder receives serious events: each entry is the
// runtime's asctime text (which ends in a line feed), then " - User# 01\t<message>" and ": <code>"
// when the code is not 0. Internal consistency failures are printed on standard output and logged
// as a final entry; the operation that found them ends with their number as the error code.
#include "kr_instance.h"

#include "kr_files.h"
#include "kr_int.h"
#include "kr_nodes.h"
#include "kr_os.h"
#include "kr_pages.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <memory>
#include <new>

namespace kr {

namespace {

constexpr const char* kDefaultInstance = "PELION";
constexpr const char* kStatusLogName = "PLSTATUS.QDS";

EngineState* g_current = nullptr;
ClockFunction g_clock = nullptr;

EngineState* FindInstance(const char* name)
{
    if (!g_current)
        return nullptr;
    EngineState* st = g_current;
    do {
        if (strcmp(st->name, name) == 0)
            return st;
        st = st->next;
    } while (st != g_current);
    return nullptr;
}

// Opens the status log for appending: up to 10 retries, giving up an engine handle before each
// (none for the final entry of an internal failure).
FILE* OpenStatusLog(int retries)
{
    for (int attempt = 0;; ++attempt) {
        FILE* f = os::OpenStream(kStatusLogName, "a");
        if (f || attempt >= retries)
            return f;
        if (GiveUpOneHandle() != 0)
            return nullptr;
    }
}

void WriteLogEntry(const char* message, int code, int retries)
{
    FILE* f = OpenStatusLog(retries);
    if (!f) {
        printf("\nGrendle status log failure: %s (%d)\n", message, code);
        return;
    }
    time_t now = EngineNow();
    const char* stamp = asctime(localtime(&now));
    fprintf(f, "%s - User# %02d\t%.255s", stamp ? stamp : "\n", 1, message);
    if (code != 0)
        fprintf(f, ": %d", code);
    fputc('\n', f);
    fclose(f);
}

void CloseAllFiles(EngineState* st)
{
    // Superfile members first, then the other files in file-number order (superfile hosts
    // after their members); index members close with their host index file.
    for (FileControl* fc : st->files)
        if ((fc->state == 'y' || fc->state == 'v') && fc->superHost)
            CloseFile(fc->fileNo, 0);
    for (FileControl* fc : st->files) {
        if ((fc->state == 'y' || fc->state == 'v') && fc->member == 0)
            CloseFile(fc->fileNo, 0);
    }
}

void FreeTables(EngineState* st)
{
    TeardownNodes(st);
    TeardownPages(st);
    for (FileControl* fc : st->files)
        DestroyInPool(st->pools[kPoolFileControls], fc);
    st->files.clear();
    TeardownPools(st);
    st->lruHead.lruNext = st->lruHead.lruPrev = &st->lruHead;
    st->nonPermanentOpen = 0;
    st->counters = Counters{};
    st->started = false;
}

}  // namespace

EngineState* Current() { return g_current; }

int SetError(int code)
{
    if (g_current)
        g_current->err = static_cast<uint16_t>(code);
    return code;
}

int SetSysError(int sysErr)
{
    if (g_current)
        g_current->sysErr = static_cast<uint16_t>(sysErr);
    return sysErr;
}

int EngineError() { return g_current ? g_current->err : 0; }
int SystemError() { return g_current ? g_current->sysErr : 0; }
int ClearError() { return SetError(0); }

time_t EngineNow() { return g_clock ? g_clock() : time(nullptr); }

ClockFunction SetEngineClock(ClockFunction clock)
{
    ClockFunction old = g_clock;
    g_clock = clock;
    return old;
}

void StatusLog(const char* message, int code) { WriteLogEntry(message, code, 10); }
void StatusLogFinal(const char* message) { WriteLogEntry(message, 0, 0); }

int ReportInternal(int number)
{
    char text[128];
    snprintf(text, sizeof text, "Unexpected internal Pelion(R) error #%d (user_err=%d)", number, EngineError());
    printf("\n%s\n", text);
    StatusLogFinal(text);
    return SetError(number);
}

int ReportFatal(int code, int site, int file, uint32_t position)
{
    char text[160];
    snprintf(text, sizeof text, "Pelion(R) catastrophic end: module %d line %d file %d pos %lxx err %d", 121,
             site, file, static_cast<unsigned long>(position), code);
    printf("\n%s\n", text);
    StatusLogFinal(text);
    return SetError(code);
}

int RegisterInstance(const char* name)
{
    if (!name || !*name || strlen(name) > 31)
        return SetError(kErrBadStart);
    if (FindInstance(name))
        return SetError(kErrInstanceNameInUse);
    auto* st = new (std::nothrow) EngineState;
    if (!st)
        return SetError(kErrNoMemory);
    strcpy(st->name, name);
    st->lruHead.lruNext = st->lruHead.lruPrev = &st->lruHead;
    if (g_current) {
        st->next = g_current->next;
        g_current->next = st;
    } else {
        st->next = st;
    }
    g_current = st;
    return SetError(0);
}

int MakeInstanceCurrent(const char* name)
{
    if (!g_current)
        return kErrNoInstances;
    EngineState* st = FindInstance(name);
    if (!st)
        return SetError(kErrInstanceNotFound);
    g_current = st;
    return SetError(0);
}

int UnregisterInstance(const char* name)
{
    if (!g_current)
        return kErrNoInstances;
    EngineState* st = FindInstance(name);
    if (!st)
        return SetError(kErrInstanceNotFound);
    if (st->started) {
        EngineState* saved = g_current;
        g_current = st;
        CloseAllFiles(st);
        FreeTables(st);
        g_current = saved;
    }
    if (st->next == st) {
        g_current = nullptr;
    } else {
        EngineState* prev = st;
        while (prev->next != st)
            prev = prev->next;
        prev->next = st->next;
        if (g_current == st)
            g_current = st->next;
    }
    delete st;
    if (g_current)
        SetError(0);
    return 0;
}

const char* NextInstance()
{
    if (!g_current)
        return nullptr;
    g_current = g_current->next;
    return g_current->name;
}

namespace {
int StartWith(int indexBuffers, int dataPages, int fileNumbers, int nodeSectors, int mode = kEngineDefaultMode);
}  // namespace

int StartEngine(int indexBuffers, int fileNumbers, int nodeSectors)
{
    return StartWith(indexBuffers, 0, fileNumbers, nodeSectors);
}

int StartEngineMode(int indexBuffers, int fileNumbers, int nodeSectors, int mode)
{
    return StartWith(indexBuffers, 0, fileNumbers, nodeSectors, mode);
}

int StartIsamEngine(int nodeBuffers, int files, int nodeSectors, int dataPages)
{
    if (files >= 76)
        return SetError(kErrParamTooManyFiles);
    if (files > 72)
        return SetError(kErrParamFewFiles);
    if (g_current && g_current->started)
        return SetError(kErrAlreadyStarted);
    if (files < 0 || dataPages < 0)
        return SetError(kErrBadStart);
    return StartWith(nodeBuffers, dataPages, files + 3, nodeSectors);
}

namespace {

// The most the node buffers and data pages of one engine may take together (a session database
// works with 12 nodes of 2 KiB).
const uint64_t kMaxBufferBytes = uint64_t(64) << 20;

// dataPages 0: as many data pages as node buffers.
int StartWith(int indexBuffers, int dataPages, int fileNumbers, int nodeSectors, int mode)
{
    if (!g_current) {
        int rc = RegisterInstance(kDefaultInstance);
        if (rc)
            return rc;
    }
    EngineState* st = g_current;
    SetError(0);
    if (st->started)
        return SetError(kErrAlreadyStarted);
    if (nodeSectors < 1 || fileNumbers < 0 || indexBuffers < 0 || nodeSectors > 512)
        return SetError(kErrBadStart);
    if (indexBuffers == 0)
        indexBuffers = 100;
    if (indexBuffers < 4)
        indexBuffers = 4;   // an operation holds up to four nodes at once
    st->nodeSectors = nodeSectors;
    st->nodeSize = static_cast<uint32_t>(nodeSectors) * 128u;
    st->pageSize = st->nodeSize;
    // An allocation that fails undoes everything built so far: 10 for the file table, 82 for the
    // pools and the buffers.
    const int pages = dataPages > 0 ? std::max(dataPages, 4) : indexBuffers;
    // Buffers beyond kMaxBufferBytes are an allocation that fails, refused before anything is
    // built: a parameter file asking for 21,112 nodes of 16 KiB (and as many data pages) had the
    // start fill 690 MB, one asking for as many of 3 KiB 146 MB: seconds of work for buffers no
    // database needs.
    const uint64_t bufferBytes = static_cast<uint64_t>(indexBuffers) * (st->nodeSize + 262u) +
                                 static_cast<uint64_t>(pages) * st->pageSize;
    if (bufferBytes > kMaxBufferBytes)
        return SetError(kErrNoMemory);
    int rc = kErrNoMemory;
    try {
        rc = SetupPools(st, indexBuffers, pages);
        if (!rc) {
            st->files.reserve(static_cast<size_t>(fileNumbers));
            for (int i = 0; i < fileNumbers && !rc; ++i) {
                FileControl* fc = MakeInPool<FileControl>(st->pools[kPoolFileControls]);
                if (fc) {
                    fc->fileNo = i;
                    fc->host = fc;
                    st->files.push_back(fc);
                }
                rc = fc ? 0 : kErrNoFileTable;
            }
        }
    } catch (const std::exception&) {
        rc = st->pools[kEnginePools - 1] ? kErrNoFileTable : kErrNoMemory;
    }
    st->lruHead.lruNext = st->lruHead.lruPrev = &st->lruHead;
    if (!rc) {
        try {
            rc = SetupNodes(st, indexBuffers);
            if (!rc)
                rc = SetupPages(st, pages);
        } catch (const std::exception&) {
            rc = kErrNoMemory;
        }
    }
    if (rc) {
        FreeTables(st);
        return SetError(rc);
    }
    st->startTime = EngineNow();
    st->engineMode = mode;
    st->started = true;
    return SetError(0);
}

}  // namespace

int StopEngine()
{
    if (!g_current)
        return kErrNoInstance;
    EngineState* st = g_current;
    if (st->started) {
        CloseAllFiles(st);
        FreeTables(st);
    }
    if (strcmp(st->name, kDefaultInstance) == 0)
        UnregisterInstance(kDefaultInstance);
    else
        st->err = 0;
    return 0;
}

int SetLockMode(int modeBits, int action)
{
    EngineState* st = g_current;
    if (!st)
        return kErrNoInstance;
    // Single-user engine: the only valid modes are "no locks" (0) and "exclusive" (1); action 0
    // queries, 1 sets.
    if (modeBits < 0 || modeBits > 1 || action < 0 || action > 1) {
        SetError(kErrBadLockMode);
        return -1;
    }
    if (action == 1)
        st->lockMode = modeBits;
    SetError(0);
    return st->lockMode;
}

int FlushFiles(int fileNumber)
{
    EngineState* st = g_current;
    if (!st || !st->started)
        return kErrNoInstance;
    SetError(0);
    int first = 0;
    auto flushOne = [&](FileControl* fc) {
        // A host's open members first: their free-space nodes and headers are pieces of the host,
        // written into its caches, which the host's flush then carries to the disk.
        int rc0 = 0;
        if (fc->directory)
            for (FileControl* m : st->files)
                if ((m->state == 'y' || m->state == 'v') && m->superHost == fc) {
                    int r = FlushIndexNodes(&m->space, true);
                    if (!r && m->index.inHost)
                        r = FlushIndexNodes(&m->index, true);
                    if (!r && m->headerDirty)
                        r = WriteMemberHeader(m);
                    if (r && !rc0)
                        rc0 = r;
                }
        int rc = FlushFilePages(fc, true);
        if (!rc)
            rc = rc0;
        int rc2 = FlushNodes(fc, true);
        int rc3 = fc->headerDirty ? WriteFileHeader(fc) : 0;
        for (FileControl* m : fc->members)
            if (!rc3 && m->headerDirty)
                rc3 = WriteFileHeader(fc);
        int r = rc ? rc : (rc2 ? rc2 : rc3);
        if (r && !first)
            first = r;
    };
    if (fileNumber == -1) {
        for (FileControl* fc : st->files)
            if ((fc->state == 'y' || fc->state == 'v') && fc->member == 0)
                flushOne(fc);
    } else {
        FileControl* fc = GetFileControl(fileNumber);
        if (!fc)
            return EngineError();
        if (fc->member != 0)
            return SetError(kErrMember);
        if (fc->superHost)
            return SetError(kErrFileType);   // a member is flushed with its host
        flushOne(fc);
    }
    return SetError(first);
}

int ConfigurationReport(unsigned char* block)
{
    EngineState* st = g_current;
    if (!st)
        return kErrNoInstanceValue;
    memset(block, 0, 1024);
    memcpy(block, st->name, sizeof st->name);
    Put32(block + 32, static_cast<uint32_t>(st->files.size()));
    Put32(block + 36, st->nodeSize);
    Put32(block + 40, static_cast<uint32_t>(st->nodes.size()));
    Put32(block + 44, static_cast<uint32_t>(st->pages.size()));
    Put32(block + 48, st->pageSize);
    Put32(block + 52, static_cast<uint32_t>(st->nonPermanentOpen));
    Put32(block + 56, static_cast<uint32_t>(st->nonPermanentLimit));
    Put32(block + 60, static_cast<uint32_t>(st->counters.nodeReads));
    Put32(block + 64, static_cast<uint32_t>(st->counters.nodeHits));
    Put32(block + 68, static_cast<uint32_t>(st->counters.pageRequests));
    Put32(block + 72, static_cast<uint32_t>(st->counters.pageHits));
    return SetError(0);
}

int UnsupportedCall()
{
    if (!g_current || !g_current->started)
        return kErrNoInstanceValue;
    return SetError(kErrUnsupported);
}

int SetHandleLimit(int limit)
{
    EngineState* st = g_current;
    if (!st)
        return 0;
    int old = st->nonPermanentLimit;
    if (limit > 0)
        st->nonPermanentLimit = limit;
    return old;
}

Counters GetCounters()
{
    return g_current ? g_current->counters : Counters{};
}

}  // namespace kr
