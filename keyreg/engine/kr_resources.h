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

}  // namespace kr
