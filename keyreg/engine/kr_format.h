// The record engine's on-disk format: the byte layout of its files, the named offsets of every
// field and the byte helpers every field is read and written through. Nothing here holds state,
// so a reader of the files that is not the engine (a fuzz target, a repair tool) can use it alone.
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
#pragma once

#include <cstdint>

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
constexpr uint8_t kFlagSuperfileHost = 2;
constexpr int kMemberNameLength = 255;   // a superfile member name, blank-filled
constexpr int kMaxMembers = 31;
// Bounds of header fields checked at open (and at create): a field beyond them is damage.
constexpr uint32_t kMaxExtension = 16u * 1024u * 1024u;   // the file grows by at most 16 MiB at once
constexpr uint32_t kMaxLogicalEnd = 0x7FFFFFFFu;          // positions are below 2 GiB
constexpr int kDeletedHead = 100;   // fixed-length data files: head of the deleted-record chain
constexpr int kSchemaEntry = 120;   // data files: the byte SetFileValue 17 sets (schema byte 1)
constexpr int kSchemaCount = 121;   // data files: the byte SetFileValue 18 sets (schema byte 0)
// Superfile hosts: the member directory's root, first leaf, key counter and free-node list head.
constexpr int kDirRoot = 104, kDirFirstLeaf = 108, kDirKeyCount = 112, kDirFreeHead = 116;
}  // namespace hdr

// Fixed-length records: a deleted record is 0xFF and the next deleted record's position.
namespace frec {
constexpr uint8_t kDeleted = 0xFF;
constexpr int kLink = 1;
constexpr int kMinLength = 5;
}  // namespace frec

namespace vrec {
constexpr int kHeader = 10;
constexpr int kMark = 0, kTotal = 2, kUsed = 6;
constexpr uint16_t kInUse = 0xFAFA, kFree = 0xFDFD, kFreeMember = 0xFCFC, kNode = 0xFBBF;
constexpr uint32_t kMinSplitRest = 65;
// Pieces of a superfile host: 8 more header bytes (owner, stamp); every total a multiple of 8, so
// every piece, a node's header included, starts at a multiple of 8.
constexpr int kHostHeader = 18;
constexpr int kOwner = 10, kStamp = 14;
constexpr uint32_t kHostAlign = 8;
}  // namespace vrec

// The member directory of a superfile host: an index kept in the host's space.
namespace dir {
constexpr int kKeyLength = 255;
constexpr int kKeyType = 8;
constexpr uint8_t kMemberByte = 0xFE;   // member number written into its nodes
}  // namespace dir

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

// Key lengths are below 256: a key fits a buffer of this size.
constexpr int kMaxKeyBuffer = 256;

}  // namespace kr
