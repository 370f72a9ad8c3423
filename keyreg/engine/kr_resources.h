// The resource layer: named, numbered blocks kept inside an engine file and the file definitions
// kept in one of them (resources.cpp). Used by the tree's callers through the entry points and by
// file creation, which enables resources in every new file.
#pragma once

#include <cstdint>

#include "kr_errors.h"

// The engine's UpdateResource shares its name with a macro of the Windows headers; a file that
// includes this header calls the Windows function by its A name.
#ifdef UpdateResource
#undef UpdateResource
#endif

namespace kr {

struct FileControl;

// ---- Engine entry points ----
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
// Writes the anchor resource of a file that has none (400 when it has one).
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

// ---- Definitions kept in memory (definitions.cpp) ----

// Definition number of a data file into a new block from EngineAlloc (the caller frees it with
// EngineFree); definition 0 gets 12 more bytes per field. Null with 48 (not a data file), 438
// (absent) or 197 (no memory); *length receives the definition's length.
void* ReadSchema(int file, int number, uint32_t* length);
// Stores the 512-byte collating table (256 little-endian 16-bit entries) of an index as the host
// index file's definition numbered by the index's member number, and keeps it in memory; null
// only forgets the copy in memory. 48 for a data file.
int SetCollatingTable(int indexFile, const uint16_t* table);
// Data file: the schema's pad byte (byte 3) and second fill value (byte 2), a 16-byte schema made
// from the defaults when there is none, and definition 1 rewritten. Index: its pad byte (448 when
// the index holds keys: their stored pads would change meaning), the header written.
int SetPadding(int file, uint8_t pad, uint8_t fill);
// Transforms a key segment as the index of indexFile does for a record of dataFile (the data
// file's schema, the index's collating table): record to key, or key to record with reverse.
// 0, 80 (no segment or a file of the wrong type), or the transform's error.
int TransformFileSegment(int dataFile, int indexFile, uint8_t* segment, int length, int mode, int field,
                         bool reverse);

// ---- For the layers above, inside the engine ----

// Reads the definitions an open file keeps in memory: a data file's schema, each index's
// collating table. Absent resources or definitions are no error; 0 or the error.
int LoadDefinitions(FileControl* fc);

}  // namespace kr
