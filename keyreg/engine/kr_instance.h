// The engine instance layer: start-up and shutdown, named instances, the error word, the status
// log, the clock, counters and the engine's allocator (engine_state.cpp, pools.cpp).
//
// Every other layer reports through this one: an operation sets the error word with SetError and
// returns the code; an inconsistency of the engine's own structures or of a damaged file is an
// internal failure (ReportInternal: printed, logged, and its number becomes the error code). No
// layer shows anything to the user: the caller of the engine decides what the user sees.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

#include "kr_errors.h"

namespace kr {

struct EngineState;

// ---- Engine entry points ----

// Starts the current instance (registering the default one on first use): index buffers (0: 100,
// at least 4), file numbers, node size in 128-byte sectors (1..512). 0, 11 bad arguments, 125
// already started.
int StartEngine(int indexBuffers, int fileNumbers, int nodeSectors);
// Engine mode bits: the default start uses kEngineDefaultMode; kEngineOwnTempNames makes
// MakeTempName build its names itself under the caller's folder prefix instead of asking the
// system for a name in its temporary folder.
enum : int {
    kEngineDefaultMode = 33,
    kEngineOwnTempNames = 128,
};
// StartEngine with the engine mode given.
int StartEngineMode(int indexBuffers, int fileNumbers, int nodeSectors, int mode);
// Starts the engine for the ISAM layer: node buffers, files asked for (at most 72; 3 more numbers
// are reserved, so numbers 0 .. files + 2 exist), node sectors and data pages (0: as many as node
// buffers). 104 for 76 files or more, 182 for 73-75, 125 already started.
int StartIsamEngine(int nodeBuffers, int files, int nodeSectors, int dataPages);
// Closes every open file and frees the instance's tables; the default instance is unregistered.
int StopEngine();
int RegisterInstance(const char* name);
int MakeInstanceCurrent(const char* name);
int UnregisterInstance(const char* name);
const char* NextInstance();           // name of the instance that becomes current; null when none
int SetLockMode(int modeBits, int action);
int EngineError();
int SystemError();
int ClearError();
int FlushFiles(int fileNumber);       // -1: every open file
int ConfigurationReport(unsigned char* block1024);
int UnsupportedCall();

// Appends an entry to the status log "PLSTATUS.QDS" in the current folder.
void StatusLog(const char* message, int code);

// The clock of the status log and of the close time in file headers (tests pin it).
using ClockFunction = time_t (*)();
ClockFunction SetEngineClock(ClockFunction clock);   // null: the runtime's time(); returns the old one

// Handle economy: how many files without the permanent bit may hold a handle at once (500).
int SetHandleLimit(int limit);   // returns the old limit

// Counters of the caches and the direct I/O path.
struct Counters {
    long nodeReads, nodeHits, pageRequests, pageHits;
    long directReads, directWrites;
    long long bytesRead, bytesWritten;
};
Counters GetCounters();

// Zeroed blocks by size class; EngineFree checks the size stored in front of the block;
// EngineRelease frees *block and clears the pointer.
void* EngineAlloc(size_t size);
void EngineFree(void* block);
void EngineRelease(void** block);

// Pools of fixed-size elements (element_pools.cpp): zeroed elements from blocks of at most 64000
// bytes, perBlock elements each (0, or more than fit: as many as fit). CreatePool: null with 11
// (size 0 or too large for a block) or 68; PoolAlloc: null with 68; PoolFree of an element that is
// not one of the pool's live elements is internal failure 7495.
struct EnginePool;
EnginePool* CreatePool(size_t elementSize, size_t perBlock = 0);
void* PoolAlloc(EnginePool* pool);
void PoolFree(EnginePool* pool, void* element);
size_t PoolBlockCount(const EnginePool* pool);
size_t PoolElementsPerBlock(const EnginePool* pool);
size_t PoolElementSize(const EnginePool* pool);
void DestroyPool(EnginePool* pool);

// The running engine's own pools (pools.cpp), made at start and torn down at stop: 0, 1 and 12-14
// engine lists, 2-9 EngineAlloc's size classes (1-16 ... 1025-2048 bytes), 10 ISAM list entries,
// 11 record locks, 15 node buffer records, 16 page buffer records, 17 file control blocks, 18 and
// 19 engine records, 20 node images, 21 data pages. Null when the engine is not started or n is
// out of range.
constexpr int kEnginePools = 22;
EnginePool* EnginePoolNumber(int n);

// Small utilities (utilities.cpp).
void ReverseBytes(void* buffer, size_t length);   // in place: integers stored high byte first
bool AllBytesAre(const void* buffer, size_t length, uint8_t value);
// File names: without regard to case up to the first "!", exactly after it. <0, 0, >0.
int CompareFileNames(const char* a, const char* b);
// The current folder with a trailing backslash: 0, or 153 when it does not fit.
int WorkingFolder(char* buffer, size_t size);
// The engine clock's "now" as the status log writes it ("Sat Jan  1 00:00:00 2000", local time).
int TimeText(char* buffer, size_t size);

// ---- For the layers above, inside the engine ----

// The current instance, or null when none is registered.
EngineState* Current();
// Sets the error word (no-op without an instance) and returns code.
int SetError(int code);
// Records the runtime's error number of the failing system call; returns it.
int SetSysError(int sysErr);
// An internal consistency failure (a kFail... number of kr_int.h): printed, logged as a final
// status-log entry, and set as the error code, which is returned.
int ReportInternal(int number);
// A catastrophic end (a descent that restarted beyond its bound): the line names the site (a
// kFail... number of kr_int.h), the file, the position and the engine error code, which is set
// and returned.
int ReportFatal(int code, int site, int file, uint32_t position);
// A status-log entry written without giving up a handle (during a failure).
void StatusLogFinal(const char* message);
// The engine clock's "now".
time_t EngineNow();

}  // namespace kr
