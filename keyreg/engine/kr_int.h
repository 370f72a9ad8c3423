// Private header of the record engine: the in-memory structures every layer shares (control
// blocks, indexes, node and page buffers, the engine state) and the named internal-failure sites.
// The byte layout of the files is in kr_format.h; each layer's functions are declared in its own
// header, which the layers above include:
//   kr_os.h         file primitives (the fault-injection point)      os_file.cpp
//   kr_instance.h   instance, error word, status log, internal failures  engine_state.cpp, pools.cpp,
//                   utilities.cpp
//   kr_files.h      control blocks, headers, extension, handles       file_control.cpp, file_values.cpp
//   kr_pages.h      positioned I/O and the data page cache            page_cache.cpp
//   kr_nodes.h      the node cache and node entries                   node_cache.cpp, node_entries.cpp
//   kr_keys.h       B-tree key operations                             index_keys.cpp, index_scan.cpp, key_dump.cpp
//   kr_records.h    fixed- and variable-length records                fixed_records.cpp, var_records.cpp
//   kr_resources.h  resources and file definitions                    resources.cpp
//   kr_transforms.h key segment transforms (no state, no I/O)         transforms.cpp
//   kr_isam.h       ISAM sets of a data file and its indexes          isam.cpp
// Calls go downwards only: records and resources use keys, nodes and pages; keys use nodes; nodes
// and pages use the control blocks and the primitives. The control blocks' create, open and close
// (kr_engine.h) are the one exception: they sit on top and call every layer.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "kr_engine.h"
#include "kr_format.h"

namespace kr {

// Internal consistency failures: each site that finds the engine's own structures (or a damaged
// file) inconsistent ends its operation with one of these numbers (logged, then the error code).
enum InternalFailure : int {
    kFailOverfullWrite = 207,      // a node over its limits was about to be written
    kFailFindDescent = 214,        // a find: empty non-leaf, or a key above the rightmost node
    kFailFindNullChild = 215,      // a find: a null child, or a freed or empty node on the edge
    kFailNegativeCount = 216,      // a node with a negative key count was put back
    kFailAddDescent = 218,         // an add: as 214, or a split node missing from its parent
    kFailAddNullChild = 219,
    kFailDeleteDescent = 220,      // a delete: as 214, or a freed child missing from its parent
    kFailDeleteNullChild = 221,
    kFailNodeDecode = 234,         // a node's key area does not decode
    kFailZeroNode = 237,           // node position 0 asked for
    kFailTooDeep = 240,            // a descent deeper than node::kMaxDepth
    kFailRootCollapse = 243,       // the root's last children do not match
    kFailEmptyLevel = 244,         // a level would be left without nodes
    kFailRightWalk = 247,          // a right-link or leaf-chain walk beyond its bound (a cycle)
    kFailLeftWalk = 248,           // a left-link walk beyond its bound
    kFailNodeOrder = 250,          // a node's keys out of order, or a leaf key above its high key
    kFailSearchOrder = 251,        // a find or step landed on the wrong side of its starting key
    kFailAllocTooLarge = 7490,     // EngineAlloc beyond the largest size
    kFailFreeBadSize = 7491,       // EngineFree of a block whose size prefix is out of range
    kFailPoolCounts = 7493,        // PoolAlloc: the pool counts free elements no block has
    kFailPoolElement = 7495,       // PoolFree of an element that is not one of the pool's
    kFailFreeZeroSize = 7497,      // EngineFree of a block whose size prefix is 0
    kFailFreeOtherNode = 9090,     // FreeNode of a buffer that holds another position
    kFailAllNodesPinned = 9495,    // every node buffer is held by the running operation
    kFailPagePosition = 9773,      // a page asked for at a negative position
};

struct FileControl;
struct IsamSet;

// The layout values of one index.
struct KeyLayout {
    int keyLen = 0;        // K
    int keyType = 0;       // compression bits 4 / 8
    int dups = 0;          // 1: duplicates allowed (K includes the 4-byte position suffix)
    int c = 0;             // number of compression bits set
    uint8_t pad = ' ';
    uint32_t nodeSize = 0;
    int nodeArea = 0;      // non-leaf key-area limit
    int nodeEntries = 0;   // non-leaf entry limit
    int leafArea = 0;      // leaf key-area limit (the high key follows it)
    int leafEntries = 0;   // leaf entry limit
};

// One B-tree index: a member of an index file or the free-space index of a data file.
struct Index {
    FileControl* fc = nullptr;     // control block holding this index's header fields
    FileControl* host = nullptr;   // the file holding its nodes
    bool spaceIndex = false;
    bool directory = false;        // the member directory of a superfile host
    bool inHost = false;           // an index-file member of a superfile host: its nodes are pieces it owns
    uint8_t memberByte = 0;        // member number written into its nodes
    KeyLayout lay;
    // current-key state of stepping
    std::vector<uint8_t> curKey;
    uint32_t curLeaf = 0;
    int curEntry = 0;              // 1-based; 0 = none
    bool curValid = false;

    // Nodes kept inside a variable-length data file, behind a record header.
    bool InDataFile() const { return spaceIndex || directory || inHost; }
    uint32_t Root() const;
    uint32_t FirstLeaf() const;
    uint32_t KeyCounter() const;
    uint32_t FreeHead() const;
    void SetRoot(uint32_t v);
    void SetFirstLeaf(uint32_t v);
    void SetKeyCounter(uint32_t v);
    void SetFreeHead(uint32_t v);
};

// Control block of one file number.
struct FileControl {
    char state = 'n';              // 'n' free, 'y' open, 'v' handle given up, 'm' member, 's' being created
    int fileNo = -1;
    int member = 0;                // 0 host, k member k
    int handle = -1;
    char name[256] = {};
    int mode = 0;
    FileControl* host = nullptr;   // members: their host; hosts: themselves
    std::vector<FileControl*> members;   // host index: members 1..m
    FileControl* directory = nullptr;    // superfile host: its member directory's file number
    // Superfile members: the host (also `host`, so I/O goes through it) and the position of the
    // member's header record in it, the owner of every piece of the member; 0 otherwise.
    FileControl* superHost = nullptr;
    uint32_t headerRecord = 0;
    bool openedOnDemand = false;         // superfile host opened for a member, closed with the last
    uint8_t header[hdr::kSize] = {};
    bool headerDirty = false;
    Index index;                   // index files and members
    Index space;                   // variable-length data files: the free-space index
    // Definitions kept in memory while the file is open (read at open, replaced when written):
    std::vector<uint8_t> schema;   // data files: the record schema (definition 1), empty = none
    std::vector<uint16_t> collate; // indexes: the alternate collating table, empty = none
    std::shared_ptr<IsamSet> isam; // data files: the ISAM set defined on it (kr_isam.h), if any
    std::string texts[3];          // per-file texts 1-3 (GetFileName), set by a parameter file
    bool parameterFile = false;    // opened or created by a parameter file (KeyByOrdinal)
    // least-recently-used list of files holding a handle without the permanent bit
    FileControl* lruPrev = nullptr;
    FileControl* lruNext = nullptr;
    bool inLru = false;

    uint32_t H32(int off) const { return Get32(header + off); }
    void SetH32(int off, uint32_t v) { Put32(header + off, v); headerDirty = true; }
    int Type() const { return header[hdr::kType]; }
    uint32_t NodeSize() const { return host->H32(hdr::kNodeSize); }
    uint32_t LogicalEnd() const { return host->H32(hdr::kLogicalEnd); }
    bool SuperfileHost() const { return (host->header[hdr::kFlags] & hdr::kFlagSuperfileHost) != 0; }
    // Bytes of the record header in front of each piece of this file's variable-length space.
    int PieceHeader() const { return SuperfileHost() ? vrec::kHostHeader : vrec::kHeader; }
    // The mark of this file's free pieces: a member's stay its own until the member is deleted.
    uint16_t FreeMark() const { return superHost ? vrec::kFreeMember : vrec::kFree; }
};

// One cached index node, held decoded: the entries' pointers and full keys side by side.
struct NodeBuffer {
    uint32_t pos = 0;
    FileControl* host = nullptr;   // null: holds nothing
    Index* ix = nullptr;
    uint32_t right = 0, left = 0;
    int count = 0;
    int used = 0;
    uint8_t member = 0;
    bool leaf = false;
    bool dirty = false;
    int pins = 0;
    std::vector<uint32_t> ptr;     // child position (non-leaf) or record position (leaf), per entry
    std::vector<uint8_t> keys;     // count * K bytes
    std::vector<uint8_t> high;     // leaves: the high key
    // rings
    NodeBuffer* lruPrev = nullptr;
    NodeBuffer* lruNext = nullptr;
    NodeBuffer* bucketNext = nullptr;

    const uint8_t* Key(int i) const { return keys.data() + static_cast<size_t>(i - 1) * ix->lay.keyLen; }
    uint8_t* Key(int i) { return keys.data() + static_cast<size_t>(i - 1) * ix->lay.keyLen; }
    bool Freed() const { return left >= 0xFFFFFFFEu; }
    int AreaLimit() const { return leaf ? ix->lay.leafArea : ix->lay.nodeArea; }
    int EntryLimit() const { return leaf ? ix->lay.leafEntries : ix->lay.nodeEntries; }
};

// Keeps a node buffer from being chosen for replacement while an operation holds it.
class NodeRef {
public:
    NodeRef() = default;
    explicit NodeRef(NodeBuffer* nb) : m_nb(nb) { if (m_nb) ++m_nb->pins; }
    ~NodeRef() { Reset(); }
    NodeRef(const NodeRef&) = delete;
    NodeRef& operator=(const NodeRef&) = delete;
    void Reset(NodeBuffer* nb = nullptr)
    {
        if (nb) ++nb->pins;
        if (m_nb) --m_nb->pins;
        m_nb = nb;
    }
    NodeBuffer* operator->() const { return m_nb; }
    NodeBuffer* get() const { return m_nb; }
    explicit operator bool() const { return m_nb != nullptr; }

private:
    NodeBuffer* m_nb = nullptr;
};

struct PageBuffer {
    int64_t pos = -1;              // page position, -1 none
    FileControl* fc = nullptr;
    uint32_t valid = 0;            // bytes of the page that hold file data or were written
    bool dirty = false;
    uint8_t* image = nullptr;         // P bytes from the data page pool
    std::vector<uint8_t> dirtyBits;   // one bit per byte written through the cache
    PageBuffer* lruPrev = nullptr;
    PageBuffer* lruNext = nullptr;
    PageBuffer* bucketNext = nullptr;
};

struct EngineState {
    char name[32] = {};
    EngineState* next = nullptr;
    uint16_t err = 0;
    uint16_t sysErr = 0;
    bool started = false;
    std::vector<FileControl*> files;
    uint32_t nodeSize = 0;
    int nodeSectors = 0;
    // node cache
    std::vector<NodeBuffer*> nodes;
    NodeBuffer nodeRing;                 // LRU ring head
    std::vector<NodeBuffer*> nodeBuckets;
    uint8_t* nodeImage = nullptr;        // scratch image for node I/O, from the node image pool
    // page cache
    uint32_t pageSize = 0;
    std::vector<PageBuffer*> pages;
    PageBuffer pageRing;
    std::vector<PageBuffer*> pageBuckets;
    // handle economy
    FileControl lruHead;
    int nonPermanentOpen = 0;
    int nonPermanentLimit = 500;
    time_t startTime = 0;
    int engineMode = kEngineDefaultMode;   // bits given at start (kr_instance.h)
    int lockMode = 0;
    Counters counters = {};
    int isamErr = 0;                     // the ISAM layer's error and the file it concerns
    int isamFile = -1;
    EnginePool* pools[kEnginePools] = {};   // pools.cpp
};

// The engine's pools (pools.cpp): SetupPools makes their descriptors (82 when memory runs out;
// TeardownPools frees what was made). Records living in a pool are made and destroyed in place.
int SetupPools(EngineState* st, int nodeBuffers, int pages);
void TeardownPools(EngineState* st);
template <class T> T* MakeInPool(EnginePool* pool)
{
    void* m = PoolAlloc(pool);
    return m ? new (m) T : nullptr;
}
template <class T> void DestroyInPool(EnginePool* pool, T* record)
{
    if (!record)
        return;
    record->~T();
    PoolFree(pool, record);
}
enum : int {   // pool numbers of the engine's records
    kPoolNodeRecords = 15,
    kPoolPageRecords = 16,
    kPoolFileControls = 17,
    kPoolNodeImages = 20,
    kPoolPages = 21,
};

// ---- rings of the caches: the newest end is just before the head, the oldest just after it ----
template <class T> void RingUnlink(T* b)
{
    b->lruPrev->lruNext = b->lruNext;
    b->lruNext->lruPrev = b->lruPrev;
}
template <class T> void RingInsertNewest(T* head, T* b)
{
    b->lruPrev = head->lruPrev;
    b->lruNext = head;
    head->lruPrev->lruNext = b;
    head->lruPrev = b;
}
template <class T> void RingInsertOldest(T* head, T* b)
{
    b->lruNext = head->lruNext;
    b->lruPrev = head;
    head->lruNext->lruPrev = b;
    head->lruNext = b;
}
// Hash buckets are singly linked lists of buffers.
template <class T> void BucketUnlink(T** bucket, T* b)
{
    for (T** p = bucket; *p; p = &(*p)->bucketNext)
        if (*p == b) {
            *p = b->bucketNext;
            b->bucketNext = nullptr;
            return;
        }
}

// Bound of a walk along the links of one level: more steps than the file has nodes is a cycle.
inline long WalkBound(const Index* ix)
{
    return static_cast<long>(ix->host->LogicalEnd() / ix->lay.nodeSize) + 2;
}

}  // namespace kr
