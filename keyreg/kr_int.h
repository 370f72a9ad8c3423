// Private header of the record engine: the on-disk format and the engine's in-memory structures.
//
// ============================================================================================
// ON-DISK FORMAT (also docs/keyreg-format.md). Integers little-endian unless noted; a position is
// a byte offset from the start of the file; position 0 is never a record, node or resource.
//
// File header, 128 bytes at offset 0; member k of an index file has its own at 128 * k:
//   off size field                      off size field
//     0  2   format word (129)            36  4   logical end (host): first byte past the space in use
//     2  1   file type 0/1/2              40  4   root node of this index (0 = empty)
//     3  1   update mark 0/0xFF/'c'       44  4   first (leftmost) leaf of this index
//     4  2   record length / key length   48  4   free-node list head (host index file)
//     6  1   key type (4, 8)              52  4   key counter of this index
//     7  1   duplicates flag              56  4   resource anchor position (host), 0 = none
//     8  1   pad byte (blank)             60  4   time of the last clean close (s since 1970, UTC)
//     9  1   member count (host)          64  4   free-space index: root       (variable data file)
//    10  1   member number                68  4   free-space index: first leaf
//    11  1   header flags (1 = read-only) 72  4   free-space index: key counter
//    12  4   node size N                  76  4   free-space index: free-node list head
//    16  4   extension size               80 16   four caller values (SetFileValue 1-4)
//    20  4   creation mode                96  4   stored value (GetFileValue 20)
//    24  4   feature flags (must be 0)   100 28   zero
//    28  4   serial counter
//    32  4   active records (fixed-length data)
//
// Data file: records from offset 128, each piece behind a variable-record header:
//     0  2   mark 0xFAFA in use / 0xFDFD free / 0xFBBF free-space index node
//     2  4   total length (header included)
//     6  4   used length (0 free, N for a node)
// Free-space index of a data file: key length 8, duplicates, no compression; key value = total
// length (4 bytes, most significant first), suffix = piece position (most significant first). Its
// nodes carry member number 0xFF and sit behind a 0xFBBF header; they come from its own free-node
// list or from new space at the logical end, never from the free-space index itself.
//
// Index file: headers, then nodes aligned to N (first node at the first multiple of N at or after
// 128 * (members + 1)). Node image:
//     0  4   right link (free-node chain in a freed node)
//     4  4   left link (leaves; 0xFFFFFFFF: freed node)
//     8  2   key count
//    10  2   bytes of the key area in use
//    12  4   zero
//    16  1   member number of the owning index
//    17  1   leaf flag
//    18  ..  key area: entries, then (leaves) the high key at 18 + leaf key-area limit
// Entries: non-leaf: child (4) + key; leaf without duplicates: record position (4) + key; leaf with
// duplicates: key only, its last 4 bytes the position, most significant first. Compressed entries:
// [pointer] [leading count, key type 4] [trailing count, key type 8] [middle of V] [suffix].
//
// Resources: 22-byte header {mark 0xFEFE (2), space (4), body length (4), stamp (4), next (4),
// previous (4)} and a body {type (4), number (4), name NUL-ended, data}. In a variable-length data
// file a resource is the data of a variable record (its position is the record's position); in an
// index file it takes whole nodes (its position is its first node's).
// ============================================================================================
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "kr_engine.h"

namespace kr {

// ---- byte helpers: every on-disk field is read through these ----
inline uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t Get32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline void Put16(uint8_t* p, uint32_t v) { p[0] = static_cast<uint8_t>(v); p[1] = static_cast<uint8_t>(v >> 8); }
inline void Put32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}
inline uint32_t GetBE32(const uint8_t* p)
{
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}
inline void PutBE32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

// ---- named offsets and values ----
namespace hdr {
constexpr int kSize = 128;
constexpr int kFormat = 0, kType = 2, kMark = 3, kRecLen = 4, kKeyType = 6, kDups = 7, kPad = 8,
              kMembers = 9, kMemberNo = 10, kFlags = 11, kNodeSize = 12, kExtSize = 16,
              kCreateMode = 20, kFeatures = 24, kSerial = 28, kActive = 32, kLogicalEnd = 36,
              kRoot = 40, kFirstLeaf = 44, kFreeHead = 48, kKeyCount = 52, kAnchor = 56,
              kCloseTime = 60, kSpRoot = 64, kSpFirstLeaf = 68, kSpKeyCount = 72, kSpFreeHead = 76,
              kUser = 80, kStored = 96;
constexpr uint16_t kFormatWord = 129;
constexpr uint8_t kMarkClean = 0, kMarkUpdated = 0xFF, kMarkCompacting = 'c';
constexpr uint8_t kFlagReadOnly = 1;
constexpr int kMaxMembers = 31;
// Bounds of header fields checked at open (and at create): a field beyond them is damage.
constexpr uint32_t kMaxExtension = 16u * 1024u * 1024u;   // the file grows by at most 16 MiB at once
constexpr uint32_t kMaxLogicalEnd = 0x7FFFFFFFu;          // positions are below 2 GiB
}  // namespace hdr

namespace vrec {
constexpr int kHeader = 10;
constexpr int kMark = 0, kTotal = 2, kUsed = 6;
constexpr uint16_t kInUse = 0xFAFA, kFree = 0xFDFD, kFreeMember = 0xFCFC, kNode = 0xFBBF;
constexpr uint32_t kMinSplitRest = 65;
}  // namespace vrec

namespace node {
constexpr int kHeader = 18;
constexpr int kRight = 0, kLeft = 4, kCount = 8, kUsed = 10, kSpare = 12, kMember = 16, kLeaf = 17;
constexpr uint32_t kFreedLeft = 0xFFFFFFFFu;
constexpr uint8_t kSpaceIndexMember = 0xFF;
constexpr int kMaxDepth = 10;
constexpr int kMaxRestarts = 100;

}  // namespace node

namespace res {
constexpr int kHeader = 22;
constexpr int kMark = 0, kSpace = 2, kBodyLen = 6, kStamp = 10, kNext = 14, kPrev = 18;
constexpr uint16_t kMarkValue = 0xFEFE;
constexpr int kAnchorBody = 9;
}  // namespace res

// Internal consistency failure numbers added by this implementation (docs/keyreg-format.md).
enum InternalFailure : int {
    kFailNodeDecode = 234,
    kFailRightWalk = 247,
    kFailLeftWalk = 248,
    kFailNodeOrder = 250,    // a node's keys out of order, or a leaf key above its high key
    kFailSearchOrder = 251,  // a search or step met a key on the wrong side of where it started
};

// ---- in-memory structures ----
struct FileControl;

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
    uint8_t memberByte = 0;        // member number written into its nodes
    KeyLayout lay;
    // current-key state of stepping
    std::vector<uint8_t> curKey;
    uint32_t curLeaf = 0;
    int curEntry = 0;              // 1-based; 0 = none
    bool curValid = false;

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
    uint8_t header[hdr::kSize] = {};
    bool headerDirty = false;
    Index index;                   // index files and members
    Index space;                   // variable-length data files: the free-space index
    // least-recently-used list of files holding a handle without the permanent bit
    FileControl* lruPrev = nullptr;
    FileControl* lruNext = nullptr;
    bool inLru = false;

    uint32_t H32(int off) const { return Get32(header + off); }
    void SetH32(int off, uint32_t v) { Put32(header + off, v); headerDirty = true; }
    int Type() const { return header[hdr::kType]; }
    uint32_t NodeSize() const { return host->H32(hdr::kNodeSize); }
    uint32_t LogicalEnd() const { return host->H32(hdr::kLogicalEnd); }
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
    std::vector<uint8_t> image;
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
    std::vector<uint8_t> nodeImage;      // scratch image for node I/O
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
    int lockMode = 0;
    Counters counters = {};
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

// ---- engine_state.cpp ----
EngineState* Current();
int SetError(int code);                 // sets the engine error code; returns it
int SetSysError(int sysErr);
int ReportInternal(int number);         // internal consistency failure: print, log, set error
int ReportFatal(int number, int file, uint32_t position);
void StatusLogFinal(const char* message);
time_t EngineNow();

// ---- file_control.cpp ----
FileControl* GetFileControl(int file);  // sets 22 / 26 and returns null on failure
int WriteFileHeader(FileControl* fc);   // host and member headers
int MarkUpdated(FileControl* fc);       // write-permission test, update mark on first change
int CheckWritable(FileControl* fc);
uint32_t ExtendFile(FileControl* fc, uint32_t length);   // 0 on failure
uint32_t FirstNodePosition(const FileControl* host);
int EnsureHandle(FileControl* fc);      // reopens a file whose handle was given up
int GiveUpOneHandle();                  // closes the least recently used non-permanent handle
void TouchHandle(FileControl* fc);
int ComputeLayout(KeyLayout& lay, int keyLen, int keyType, int dups, uint32_t nodeSize);

// ---- page_cache.cpp ----
int ReadWriteBlock(int direction, FileControl* fc, uint32_t position, void* buffer, uint32_t length);
int FlushFilePages(FileControl* fc, bool keep);
enum : int { kRead = 0, kWrite = 1, kBypass = 16, kWriteThrough = 32 };
int DirectRead(FileControl* fc, uint32_t position, void* buffer, uint32_t length, size_t* got);
int DirectWrite(FileControl* fc, uint32_t position, const void* buffer, uint32_t length);
void SetupPages(EngineState* st, int count);
void TeardownPages(EngineState* st);

// ---- node_cache.cpp ----
enum : int { kGetRead = 0, kGetProbe = 3 };
NodeBuffer* GetNode(int mode, uint32_t position, Index* ix);
NodeBuffer* NewNode(Index* ix, bool leaf);
int FreeNode(NodeBuffer* nb, uint32_t position);
int PutNode(NodeBuffer* nb, int listMode);
int FlushNodes(FileControl* host, bool keep);
void SetupNodes(EngineState* st, int count);
void TeardownNodes(EngineState* st);
bool NodePositionValid(const Index* ix, uint32_t position);

// ---- node_entries.cpp ----
int CompareKeys(const uint8_t* target, const uint8_t* stored, const KeyLayout& lay);
int EntrySize(const KeyLayout& lay, bool hasPtr, const uint8_t* prevKey, const uint8_t* key);
int NodeBytes(const NodeBuffer* nb);    // bytes the entries take, encoded
int DecodeNode(NodeBuffer* nb, const uint8_t* image);
void EncodeNode(const NodeBuffer* nb, uint8_t* image);
void SetNodeLayout(NodeBuffer* nb, Index* ix, bool leaf);
int LowerBound(const NodeBuffer* nb, const uint8_t* key);   // 1-based; count + 1 past the end
void InsertEntry(NodeBuffer* nb, int at, const uint8_t* key, uint32_t pointer);
void RemoveEntry(NodeBuffer* nb, int at);
uint32_t EntryRecord(const NodeBuffer* nb, int i);
inline bool LeafHasPointer(const KeyLayout& lay) { return !lay.dups; }

// ---- index_keys.cpp ----
struct Path {
    struct Level {
        uint32_t pos;
        int entry;   // 1-based entry whose child was followed
    } lv[node::kMaxDepth];
    int depth = 0;
};
// Descends from the root to the leaf that should hold key and moves right along the leaf chain
// while the key is above a leaf's high key. *movedRight tells whether the leaf is not the one the
// path leads to. failNo names the caller in internal failures. Null on failure (error set).
NodeBuffer* DescendToLeaf(Index* ix, const uint8_t* key, Path& path, int failNo, bool* movedRight);
int IdxAdd(Index* ix, const uint8_t* fullKey, uint32_t position, int modeBits);
int IdxDelete(Index* ix, const uint8_t* fullKey, uint32_t position, int modeBits);
enum FindMode : char { kFindE = 'E', kFindG = 'G', kFindH = 'H', kFindM = 'M', kFindN = 'N' };
uint32_t IdxFind(Index* ix, FindMode mode, const uint8_t* fullTarget, uint8_t* outKey);
Index* IndexOf(int file, bool mustBeIndex);
void BuildFullKey(const Index* ix, const void* key, uint32_t position, uint8_t* out);

// ---- var_records.cpp ----
int ReleaseSpace(FileControl* fc, uint32_t position, bool internalRest);

}  // namespace kr
