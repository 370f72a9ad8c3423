// File primitives of the record engine over the C runtime's low-level calls, with the tests'
// fault-injection plan. See kr_os.h.
#include "kr_os.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

namespace kr::os {

namespace {

FaultPlan g_plan;
bool g_armed = false;
int g_reads = 0;
int g_writes = 0;
int g_seeks = 0;
int g_opens = 0;
int g_triggered = 0;

// True when this call of the kind (counter already advanced) must fail.
bool ShouldFail(int count, int failAt)
{
    if (!g_armed || failAt <= 0)
        return false;
    if (count == failAt || (g_plan.persistent && count > failAt)) {
        ++g_triggered;
        return true;
    }
    return false;
}

// Positions the handle, unless the plan fails this seek.
bool SeekTo(int handle, uint64_t pos, int* sysErr)
{
    if (ShouldFail(++g_seeks, g_plan.failSeekAt)) {
        *sysErr = EINVAL;
        return false;
    }
    if (_lseeki64(handle, static_cast<long long>(pos), SEEK_SET) < 0) {
        *sysErr = errno;
        return false;
    }
    return true;
}

// True (errno set to EMFILE) when the plan fails this open or create.
bool OpenRefused()
{
    if (!ShouldFail(++g_opens, g_plan.failOpenAt))
        return false;
    errno = EMFILE;
    return true;
}

// The runtime's I/O calls take at most INT_MAX bytes; the engine never asks for more than a
// few pages, but the loop keeps a large request correct.
constexpr size_t kMaxChunk = 0x40000000;

}  // namespace

int Open(const char* name, int mode, int* handle)
{
    int flags = _O_BINARY;
    int share;
    if (mode & kModeShared) {
        flags |= _O_RDWR;
        share = _SH_DENYNO;
    } else if (mode & kModeReadOnly) {
        flags |= _O_RDONLY;
        share = _SH_DENYWR;
    } else {
        // Exclusive for writers: no other program (nor a second open in this process) may write
        // the file; readers such as a backup or a consistency check may look at it.
        flags |= _O_RDWR;
        share = _SH_DENYWR;
    }
    *handle = OpenRefused() ? -1 : _sopen(name, flags, share);
    return *handle < 0 ? (errno ? errno : EIO) : 0;
}

FILE* OpenStream(const char* name, const char* mode)
{
    return OpenRefused() ? nullptr : fopen(name, mode);
}

int Create(const char* name, int* handle, int* sysErr)
{
    *handle = OpenRefused() ? -1 : _sopen(name, _O_BINARY | _O_RDWR | _O_CREAT | _O_EXCL, _SH_DENYWR, _S_IREAD | _S_IWRITE);
    if (*handle >= 0)
        return 0;
    *sysErr = errno;
    return errno == EEXIST ? 19 : -1;
}

int ReadAt(int handle, uint64_t pos, void* buf, size_t len, size_t* got, int* sysErr)
{
    *got = 0;
    if (ShouldFail(++g_reads, g_plan.failReadAt)) {
        *sysErr = EIO;
        return 36;
    }
    if (!SeekTo(handle, pos, sysErr))
        return 35;
    auto* p = static_cast<unsigned char*>(buf);
    while (*got < len) {
        size_t want = len - *got;
        if (want > kMaxChunk)
            want = kMaxChunk;
        int n = _read(handle, p + *got, static_cast<unsigned>(want));
        if (n < 0) {
            *sysErr = errno;
            return 36;
        }
        if (n == 0)
            break;  // end of file: the caller decides whether a short read is an error
        *got += static_cast<size_t>(n);
    }
    return 0;
}

int WriteAt(int handle, uint64_t pos, const void* buf, size_t len, int* sysErr)
{
    if (ShouldFail(++g_writes, g_plan.failWriteAt)) {
        *sysErr = EIO;
        return 37;
    }
    if (!SeekTo(handle, pos, sysErr))
        return 35;
    const auto* p = static_cast<const unsigned char*>(buf);
    size_t done = 0;
    while (done < len) {
        size_t want = len - done;
        if (want > kMaxChunk)
            want = kMaxChunk;
        int n = _write(handle, p + done, static_cast<unsigned>(want));
        if (n <= 0) {
            *sysErr = n < 0 ? errno : ENOSPC;
            return 37;
        }
        done += static_cast<size_t>(n);
    }
    return 0;
}

int64_t Size(int handle)
{
    return _lseeki64(handle, 0, SEEK_END);
}

int Close(int handle)
{
    return _close(handle) == 0 ? 0 : errno;
}

int Delete(const char* name, int* sysErr)
{
    if (remove(name) == 0)
        return 0;
    *sysErr = errno;
    return 55;
}

int Rename(const char* from, const char* to, int* sysErr)
{
    if (rename(from, to) == 0)
        return 0;
    *sysErr = errno;
    return 67;
}

int TempName(char* out, size_t size, int* sysErr)
{
    static uint32_t next = 0;
    static bool started = false;
    if (size)
        out[0] = 0;
    char folder[MAX_PATH + 1];
    DWORD n = GetTempPathA(sizeof folder, folder);
    if (n == 0 || n >= sizeof folder) {
        *sysErr = n ? ENAMETOOLONG : ENOENT;
        return 155;
    }
    const size_t length = n + 12;   // "KR" + 6 digits + ".TMP"
    if (length + 1 > size)
        return 153;
    if (!started) {
        next = GetCurrentProcessId() * 4099u + GetTickCount();
        started = true;
    }
    // Bounded: a folder full of such names, or one that refuses every name, gives up.
    for (int attempt = 0; attempt < 4096; ++attempt) {
        snprintf(out, size, "%sKR%06X.TMP", folder, static_cast<unsigned>(next++ & 0xFFFFFFu));
        int handle = _sopen(out, _O_BINARY | _O_RDWR | _O_CREAT | _O_EXCL, _SH_DENYRW, _S_IREAD | _S_IWRITE);
        if (handle >= 0) {
            _close(handle);
            if (remove(out) == 0)
                return 0;
            *sysErr = errno;
            break;
        }
        // EACCES: a folder or a file being deleted holds the name.
        if (errno != EEXIST && errno != EACCES) {
            *sysErr = errno;
            break;
        }
        *sysErr = errno;
    }
    out[0] = 0;
    return 155;
}

bool TooManyOpenFiles(int sysErr)
{
    return sysErr == EMFILE;
}

void ArmFaults(const FaultPlan& plan)
{
    g_plan = plan;
    g_armed = true;
    g_reads = g_writes = g_seeks = g_opens = g_triggered = 0;
}

void DisarmFaults()
{
    g_armed = false;
    g_plan = FaultPlan{};
}

int FaultsTriggered() { return g_triggered; }
int ReadsSinceArmed() { return g_reads; }
int WritesSinceArmed() { return g_writes; }

}  // namespace kr::os
