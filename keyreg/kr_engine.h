// The record engine: files of fixed-length or variable-length records and B-tree index files,
// addressed by small file numbers, with one process-wide engine instance.
//
// Layers, each calling only the ones below it:
//   kr_os.h        file primitives (the fault-injection point)
//   page cache     data pages of data files          (page_cache.cpp)
//   node cache     index nodes                        (node_cache.cpp, node_entries.cpp)
//   indexes        B-tree key operations              (index_keys.cpp, index_scan.cpp)
//   data files     variable-length records, resources (var_records.cpp, resources.cpp)
//   files          create, open, close, headers       (file_control.cpp, file_values.cpp)
// The key/value tree (key_registry.h) is built on this header alone. The byte layout of the files
// is documented at the top of kr_int.h and in docs/keyreg-format.md.
//
// Convention: every operation clears the engine error code on entry, sets it on failure and
// returns it; operations that return a record position or a length return 0 on failure. The
// error code and the runtime library's error number of the last failing system call stay
// readable through EngineError() and SystemError().
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

// The engine's DeleteFile and UpdateResource share their names with macros of the Windows headers;
// a file that includes this header calls the Windows functions by their A names.
#ifdef DeleteFile
#undef DeleteFile
#endif
#ifdef UpdateResource
#undef UpdateResource
#endif

namespace kr {

// Engine error codes.
enum Error : int {
    kOk = 0,
    kErrDuplicateKey = 2,
    kErrKeyOtherRecord = 3,
    kErrKeyNotFound = 4,
    kErrDeleteUniqueDup = 5,
    kErrNoFileTable = 10,
    kErrBadStart = 11,
    kErrCannotOpen = 12,
    kErrNotEngineFile = 13,
    kErrNotClosed = 14,
    kErrCompacting = 15,
    kErrTempName = 17,
    kErrFileExists = 19,
    kErrTooFewEntries = 20,
    kErrFileNumber = 22,
    kErrMember = 23,
    kErrFreeList = 25,
    kErrNotOpen = 26,
    kErrZeroPosition = 28,
    kErrReadPosition = 29,
    kErrNoBuffer = 33,
    kErrPreviousChain = 34,
    kErrSeek = 35,
    kErrRead = 36,
    kErrWrite = 37,
    kErrReopen = 38,
    kErrEndWrap = 39,
    kErrNodeSize = 40,
    kErrFormat = 43,
    kErrSerialWrap = 44,
    kErrKeyLength = 45,
    kErrNumberInUse = 46,
    kErrNoInstanceValue = 47,
    kErrFileType = 48,
    kErrHandleReopen = 49,
    kErrKeyTypeFeature = 52,
    kErrFeature = 53,
    kErrOpenedReadOnly = 54,
    kErrDelete = 55,
    kErrDeleteMode = 56,
    kErrFatalDescent = 57,
    kErrNoFile = 61,
    kErrModeShared = 62,
    kErrRename = 67,
    kErrPoolAlloc = 68,
    kErrNodeMember = 69,
    kErrNoMemory = 82,
    kErrBadLockMode = 116,
    kErrBadSelector = 116,
    kErrHeaderReadOnly = 121,
    kErrAlreadyStarted = 125,
    kErrNoName = 130,
    kErrLengthOverflow = 140,
    kErrSpaceRefused = 146,
    kErrNotFree = 147,
    kErrSpaceTooSmall = 148,
    kErrNameTooLong = 153,
    kErrUsedTooLarge = 153,
    kErrUsedZero = 154,
    kErrNoTempName = 155,
    kErrNotRecord = 158,
    kErrWritePosition = 159,
    kErrMemberChain = 165,
    kErrResourcesEnabled = 400,
    kErrNoResources = 401,
    kErrResourceMode = 402,
    kErrResourceKey = 403,
    kErrResourceTruncated = 404,
    kErrResourceExists = 405,
    kErrResourceLookup = 406,
    kErrResourceMark = 407,
    kErrResourceNotFound = 408,
    kErrNoInstance = 410,
    kErrNotParameterFile = 411,
    kErrNameOpenElsewhere = 413,
    kErrUnsupported = 454,
    kErrDefinitionSmall = 434,
    kErrDefinitionNoMemory = 435,
    kErrDefinitionAbsent = 438,
    kErrNegativeLength = 469,
    kErrNodeBeyondEnd = 519,
    kErrNoInstances = 516,
    kErrInstanceNotFound = 517,
    kErrInstanceNameInUse = 518,
    kErrNeedsFeature = 550,
};

// File modes.
enum FileMode : int {
    kFileShared = 1,
    kFilePermanent = 2,
    kFileVariable = 4,
    kFileReadOnly = 8,
    kFileWriteThrough = 64,
    kFileNoResources = 0x800,
    kFileIgnoreMark = 0x4000,
};

// File types (header byte 2).
enum FileType : int { kFixedData = 0, kIndexFile = 1, kVariableData = 2 };

// Key types: compression bits of an index.
enum KeyType : int { kKeyLeadCompress = 4, kKeyPadCompress = 8 };

// Mode bits of AddKeyEx and DeleteKeyEx.
enum KeyMode : int {
    kKeyMustBeIndex = 128,
    kKeyNoFileChecks = 32,
    kKeyReplace = 64,
    kKeyMemberDirectory = 16,
    kKeyDeleteAnyPosition = 2,
};

// ---- instance, start-up, shutdown, errors (engine_state.cpp) ----
int StartEngine(int indexBuffers, int fileNumbers, int nodeSectors);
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

// ---- file control (file_control.cpp) ----
int CreateDataFile(int file, const char* name, int recordLength, uint32_t extensionSize, int mode);
int CreateIndexFile(int file, const char* name, int keyLength, int keyType, int duplicates,
                    int members, uint32_t extensionSize, int mode);
int CreateIndexMember(int hostFile, int keyLength, int keyType, int duplicates, int member);
int OpenFile(int file, const char* name, int mode);
int CloseFile(int file, int mode);
int FindFileByName(const char* name);   // file number of an open file of that name, -1 when none

// ---- variable-length records (var_records.cpp) ----
uint32_t NewVariableRecord(int file, uint32_t length);
int WriteVariableRecord(int file, uint32_t position, const void* buffer, uint32_t length);
int ReadVariableRecord(int file, uint32_t position, void* buffer, uint32_t bufferLength);
int ReleaseVariableRecord(int file, uint32_t position);
uint32_t VariableRecordLength(int file, uint32_t position);

// ---- index keys (index_keys.cpp, index_scan.cpp) ----
// For an index that allows duplicates, key holds K - 4 bytes and the position becomes the suffix.
int AddKey(int file, const void* key, uint32_t position, int splitMode);
int AddKeyEx(int file, const void* key, uint32_t position, int modeBits);
int DeleteIndexKey(int file, const void* key, uint32_t position);
int DeleteKeyEx(int file, const void* key, uint32_t position, int modeBits);
uint32_t DeleteUniqueKey(int file, const void* key);
uint32_t FindKey(int file, const void* key);
uint32_t FindGreaterOrEqualKey(int file, const void* target, void* outKey);
uint32_t FindGreaterKey(int file, const void* target, void* outKey);
uint32_t FindLessOrEqualKey(int file, const void* target, void* outKey);
uint32_t FindLessKey(int file, const void* target, void* outKey);
uint32_t FirstKey(int file, void* outKey);
uint32_t LastKey(int file, void* outKey);
uint32_t NextKey(int file, void* outKey);
uint32_t PreviousKey(int file, void* outKey);
int LockRecord(int file, uint32_t position, int mode);
long KeyCount(int file);
int CurrentKey(int file, void* buffer);

// ---- diagnostics (key_dump.cpp) ----
// Opens the index file read-only under free file numbers at the top of the table, writes every
// key of the member in order, each followed by its 4-byte record position, to a new output file
// and closes both: the number of keys written, or -1 (error set; 19 when the output exists).
long DumpKeys(int member, const char* indexName, const char* outputName);
// The n-th key of a parameter index (1-based), trailing blanks cut, at most 255 bytes. Parameter
// files belong to the record layer, which this configuration lacks: 411 for every open file.
int KeyByOrdinal(int file, void* buffer, int length, long ordinal);

// ---- resources (resources.cpp) ----
// A resource body starts with its type (4 bytes), number (4 bytes) and NUL-ended name.
enum ResourceLookup : int {
    kResExact = 2, kResFirstOfType = 4, kResFirstNonZero = 8, kResByName = 16, kResAtPosition = 32,
    kResIdOnly = 64, kResAfter = 128,
};
struct ResourceKey {
    uint32_t type = 0;
    uint32_t number = 0;
    const char* name = nullptr;
    uint32_t position = 0;
};
int EnableResources(int file);
uint32_t AddResource(int file, const void* body, uint32_t length);
int UpdateResource(int file, const void* body, uint32_t length);
int DeleteResource(int file, uint32_t type, uint32_t number);
uint32_t GetResource(int file, const ResourceKey& key, void* buffer, uint32_t size, int mode);
struct Definition {
    void* data = nullptr;
    uint32_t length = 0;    // length of the data (write) or size of the buffer (read)
    uint32_t reserve = 0;   // space to reserve (write)
    int number = 0;         // 0 .. 31
    int type = 0;           // 1 data file, 3 index file
};
int WriteDefinition(int file, const Definition& def);
int ReadDefinition(int file, Definition& def);   // def.length receives the definition's length

// ---- per-file values, deletion, temporary names, memory (file_values.cpp, pools.cpp) ----
long GetFileValue(int file, int selector);
int SetFileValue(int file, int selector, long value, int flags);
int SetFileMode(int file, int mode);
int GetFileName(int file, char* buffer, size_t size, int which);
int DeleteFile(int file);
int DeleteFileByName(const char* name);
int MakeTempName(char* name, size_t size);
void* EngineAlloc(size_t size);
void EngineFree(void* block);

}  // namespace kr
