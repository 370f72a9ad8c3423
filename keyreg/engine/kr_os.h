// The record engine's file primitives: positioned reads and writes, open, create, close, size,
// delete and rename, over the C runtime's low-level file calls (_sopen, _lseeki64, _read,
// _write, _close). Every byte the engine moves to or from a file passes through here, so this is
// also the fault-injection point of the tests: a FaultPlan fails the Nth read or write (counted
// from when the plan is armed), once or from then on, as a real I/O error would.
//
// Results are engine error codes (0 success); the runtime library's error number of the failing
// call is returned through *sysErr where a function offers it.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdint>

namespace kr::os {

// File open modes of the engine (the bits the primitives look at).
enum : int {
    kModeShared = 1,     // others may read and write
    kModePermanent = 2,  // never closed to save handles
    kModeReadOnly = 8,   // read-only; others may not write
};

// Opens an existing file in binary mode. kModeShared: read-write, shared; kModeReadOnly:
// read-only, others may not write; otherwise read-write and exclusive for writers (others may
// only read). 0 or the runtime's
// error number (ENOENT, EACCES for a file opened elsewhere, EMFILE, ...); *handle = -1 then.
int Open(const char* name, int mode, int* handle);

// Opens a stream with fopen's mode (the status log, a parameter file); null when it cannot be
// opened (errno tells why). Counted as an open by the fault plan.
FILE* OpenStream(const char* name, const char* mode);

// Creates a new file, read-write and exclusive for writers. 0, 19 when the file exists, -1 otherwise
// (*sysErr gets the runtime's error number).
int Create(const char* name, int* handle, int* sysErr);

// Reads up to len bytes at pos; *got receives the count (short at the end of the file).
// 0, 35 seek failed, 36 read failed.
int ReadAt(int handle, uint64_t pos, void* buf, size_t len, size_t* got, int* sysErr);

// Writes exactly len bytes at pos. 0, 35 seek failed, 37 write failed or short.
int WriteAt(int handle, uint64_t pos, const void* buf, size_t len, int* sysErr);

// Size of the file in bytes; -1 on failure.
int64_t Size(int handle);

// Closes the handle. 0 or the runtime's error number.
int Close(int handle);

// Removes a file: 0 or 55. Renames a file: 0 or 67.
int Delete(const char* name, int* sysErr);
int Rename(const char* from, const char* to, int* sysErr);

// A name for a new file in the system's temporary folder (GetTempPathA: TMP, TEMP, ...) that no
// file has now: the folder, "KR", six upper-case hexadecimal digits and ".TMP". The digits count
// on from a start taken from the process and the clock; a name taken is passed over (the probe
// file is created exclusively and removed again). 0; 153 when the name and its terminator do not
// fit in size; 155 when no name can be made (*sysErr: the runtime's error number). out is ""
// on failure.
int TempName(char* out, size_t size, int* sysErr);

// True when the runtime reported "too many open files" for the last failed open or create.
bool TooManyOpenFiles(int sysErr);

// Fault injection for the tests. Reads, writes, seeks and opens are counted from Arm(); the call
// numbered failReadAt (or failWriteAt), 1-based, fails with EIO; the seek numbered failSeekAt
// (every read and write seeks first) fails with EINVAL; the open, create or stream open numbered failOpenAt
// fails with EMFILE, as when the process has no handle left. With persistent set every later call
// of that kind fails too. 0 disables a kind.
struct FaultPlan {
    int failReadAt = 0;
    int failWriteAt = 0;
    bool persistent = false;
    int failSeekAt = 0;
    int failOpenAt = 0;
};
void ArmFaults(const FaultPlan& plan);
void DisarmFaults();
int FaultsTriggered();   // calls failed by the plan since it was armed
int ReadsSinceArmed();
int WritesSinceArmed();

}  // namespace kr::os
