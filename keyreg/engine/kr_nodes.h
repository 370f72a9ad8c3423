// The node layer: the cache of index nodes (node_cache.cpp) and the entries of a cached node
// (node_entries.cpp). A node is held decoded: its entries' pointers and full keys side by side;
// loading checks it against the index that asks for it, writing encodes it back.
#pragma once

#include <cstdint>

#include "kr_int.h"

namespace kr {

// Modes of GetNode.
enum : int { kGetRead = 0, kGetProbe = 3 };

// ---- node cache ----

// The node at position for ix, from the cache or loaded and checked: null with 519 (outside the
// file), 69 (another index's node), 234/250 (does not decode, keys out of order) or the I/O error.
// kGetProbe only looks in the cache. The buffer stays valid until the next GetNode unless pinned
// by a NodeRef.
NodeBuffer* GetNode(int mode, uint32_t position, Index* ix);
// A new empty node for ix (from the free-node list, else at the end of the file), dirty and
// labelled; null with the error set (25 for a damaged free-node list).
NodeBuffer* NewNode(Index* ix, bool leaf);
// Puts the node at position on its file's free-node list (9090 when nb holds another position).
int FreeNode(NodeBuffer* nb, uint32_t position);
// Marks nb changed (written now under write-through); listMode > 0 also makes it the newest.
int PutNode(NodeBuffer* nb, int listMode);
// Writes every dirty node of host; without keep the buffers are emptied too. The first error.
int FlushNodes(FileControl* host, bool keep);
// Writes the dirty buffers of one index and, unless keep, forgets them; a buffer whose write
// fails stays dirty in the cache (the first error is returned).
int FlushIndexNodes(const Index* ix, bool keep);
// Empties every buffer holding a node of host without writing it (its control block is freed).
void DropNodes(const FileControl* host);
// Build and free the instance's node buffers (start and stop).
int SetupNodes(EngineState* st, int count);   // 82 when memory runs out; TeardownNodes frees what was made
void TeardownNodes(EngineState* st);
// True when position is a node position of ix's file inside its logical end.
bool NodePositionValid(const Index* ix, uint32_t position);

// ---- node entries ----

// memcmp-like order of two full keys: 0 equal, else the 1-based first differing byte, negative
// when target is below stored.
int CompareKeys(const uint8_t* target, const uint8_t* stored, const KeyLayout& lay);
// Encoded size of an entry after prevKey (null for a node's first entry).
int EntrySize(const KeyLayout& lay, bool hasPtr, const uint8_t* prevKey, const uint8_t* key);
int NodeBytes(const NodeBuffer* nb);    // bytes the entries take, encoded
// Decodes a node image into nb (whose ix is set): 0, kFailNodeDecode, kFailNodeOrder.
int DecodeNode(NodeBuffer* nb, const uint8_t* image);
void EncodeNode(const NodeBuffer* nb, uint8_t* image);
void SetNodeLayout(NodeBuffer* nb, Index* ix, bool leaf);
int LowerBound(const NodeBuffer* nb, const uint8_t* key);   // 1-based; count + 1 past the end
void InsertEntry(NodeBuffer* nb, int at, const uint8_t* key, uint32_t pointer);
void RemoveEntry(NodeBuffer* nb, int at);
uint32_t EntryRecord(const NodeBuffer* nb, int i);
inline bool LeafHasPointer(const KeyLayout& lay) { return !lay.dups; }

}  // namespace kr
