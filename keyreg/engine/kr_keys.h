// The key layer: B-tree key operations that change an index (index_keys.cpp), that read it
// (index_scan.cpp), and the diagnostic key dump (key_dump.cpp). Used by the tree through the entry
// points and, inside the engine, by the records layer for the free-space index of a data file.
#pragma once

#include <cstdint>

#include "kr_errors.h"
#include "kr_format.h"

namespace kr {

struct Index;
struct NodeBuffer;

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

// ---- Engine entry points ----
// For an index that allows duplicates, key holds K - 4 bytes and the position becomes the suffix.
int AddKey(int file, const void* key, uint32_t position, int splitMode);
int AddKeyEx(int file, const void* key, uint32_t position, int modeBits);
int DeleteIndexKey(int file, const void* key, uint32_t position);
int DeleteKeyEx(int file, const void* key, uint32_t position, int modeBits);
uint32_t DeleteUniqueKey(int file, const void* key);
// The finds and steps return the record position (0: none, or failure with the error set) and
// make the key found the index's current key. A nearest-key find or a step never hands out a key
// on the wrong side of its start (251: the index is damaged), so stepping always moves on.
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

// Opens the index file read-only under free file numbers at the top of the table, writes every
// key of the member in order, each followed by its 4-byte record position, to a new output file
// and closes both: the number of keys written, or -1 (error set; 19 when the output exists).
long DumpKeys(int member, const char* indexName, const char* outputName);
// The n-th key (1-based, in key order) of an index opened by a parameter file: its key value (a
// duplicates index without the position suffix), trailing blanks cut, NUL-ended, at most 255 bytes
// and at most length - 1. 411 the file is not an index of a parameter file (48 not an index), 101
// fewer keys than the ordinal (or an ordinal below 1), 33 no buffer. The index's current key stays.
int KeyByOrdinal(int file, void* buffer, int length, long ordinal);

// ---- For the layers above, inside the engine ----

// The path of a descent: per level the node and the 1-based entry whose child was followed.
struct Path {
    struct Level {
        uint32_t pos;
        int entry;
    } lv[node::kMaxDepth];
    int depth = 0;
};
// The internal failures a descent reports for its caller: no route below a node, a null child.
struct DescentSite {
    int noRoute;
    int nullChild;
};
// Descends from the root to the leaf that should hold key and moves right along the leaf chain
// while the key is above a leaf's high key. *movedRight tells whether the leaf is not the one the
// path leads to. Null on failure (error set; site's numbers for a tree that leads nowhere).
NodeBuffer* DescendToLeaf(Index* ix, const uint8_t* key, Path& path, DescentSite site, bool* movedRight);
// Adds a full key (suffix included) for position: 0, 2 duplicate (unless kKeyReplace), 28
// position 0, or the failure of a split; the index is left searchable on failure.
int IdxAdd(Index* ix, const uint8_t* fullKey, uint32_t position, int modeBits);
// Deletes a full key: 0, 4 not found, 3 the key points to another record (unless the mode says
// any position), or the failure of freeing an emptied leaf.
int IdxDelete(Index* ix, const uint8_t* fullKey, uint32_t position, int modeBits);
enum FindMode : char { kFindE = 'E', kFindG = 'G', kFindH = 'H', kFindM = 'M', kFindN = 'N' };
// The find of mode for a full target: equal, greater-or-equal, greater, less-or-equal, less.
uint32_t IdxFind(Index* ix, FindMode mode, const uint8_t* fullTarget, uint8_t* outKey);
// The index of an open index file number; null with the error set (48 not an index).
Index* IndexOf(int file, bool mustBeIndex);
// The full key of ix for a caller's key and position (the position becomes a duplicates suffix).
void BuildFullKey(const Index* ix, const void* key, uint32_t position, uint8_t* out);

}  // namespace kr
