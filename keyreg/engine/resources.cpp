// Resources: named, numbered blocks of bytes kept inside an engine file, chained from an anchor
// resource in ascending (type, number) order, and the file definitions kept in one of them.
//
// Where a resource lives depends on the file: in a variable-length data file it is the data of a
// variable record (through the page cache, like every record), in an index file it takes whole
// nodes at the end of the file (written directly; the node cache never sees them), in a
// fixed-length data file whole records at the end. Headers read back are checked (mark 0xFEFE,
// lengths inside the space, the piece inside the file) and every chain walk is bounded.
//
// Definition resource: type 0, number 1 (data file) or 3 (index file), name "QD!DEF"; its data
// holds 32 slots {offset, reserved space, length} and the definitions they describe.
#include "kr_resources.h"

#include "kr_files.h"
#include "kr_instance.h"
#include "kr_nodes.h"
#include "kr_pages.h"
#include "kr_records.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace kr {

namespace {

struct ResHeader {
    uint16_t mark = 0;
    uint32_t space = 0;
    uint32_t bodyLen = 0;
    uint32_t stamp = 0;
    uint32_t next = 0;
    uint32_t prev = 0;
};

// Offsets of the definition resource's body.
namespace def {
constexpr uint32_t kName = 8, kInUse = 16, kTime = 20, kSlots = 24, kData = 280;
constexpr uint32_t kMinBody = 2026;
constexpr int kSlotCount = 32;
}  // namespace def

bool Variable(const FileControl* fc) { return fc->Type() == kVariableData; }

// File offset of the resource header of the resource at position.
uint32_t HeaderAt(const FileControl* fc, uint32_t position)
{
    return Variable(fc) ? position + static_cast<uint32_t>(fc->PieceHeader()) : position;
}

int ReadBytes(FileControl* fc, uint32_t at, void* buf, uint32_t n)
{
    if (static_cast<uint64_t>(at) + n > fc->LogicalEnd())
        return SetError(kErrResourceMark);
    return ReadWriteBlock(kRead, fc, at, buf, n);
}

int WriteBytes(FileControl* fc, uint32_t at, const void* buf, uint32_t n)
{
    return ReadWriteBlock(kWrite, fc, at, const_cast<void*>(buf), n);
}

// Reads a resource header and up to want bytes of its body; 407 when it is not a resource.
int ReadResource(FileControl* fc, uint32_t position, ResHeader* rh, std::vector<uint8_t>* body, uint32_t want)
{
    if (position < hdr::kSize || position >= fc->LogicalEnd())
        return SetError(kErrResourceMark);
    uint8_t raw[res::kHeader];
    int rc = ReadBytes(fc, HeaderAt(fc, position), raw, res::kHeader);
    if (rc)
        return rc == kErrResourceMark ? rc : SetError(kErrResourceMark);
    rh->mark = Get16(raw + res::kMark);
    rh->space = Get32(raw + res::kSpace);
    rh->bodyLen = Get32(raw + res::kBodyLen);
    rh->stamp = Get32(raw + res::kStamp);
    rh->next = Get32(raw + res::kNext);
    rh->prev = Get32(raw + res::kPrev);
    // The space must lie inside the file: every write of the resource (an update in place, the
    // space given back) goes by it.
    if (rh->mark != res::kMarkValue || rh->space < res::kHeader + 8u || rh->bodyLen > rh->space - res::kHeader ||
        rh->bodyLen < 8 || static_cast<uint64_t>(HeaderAt(fc, position)) + rh->space > fc->LogicalEnd())
        return SetError(kErrResourceMark);
    if (body) {
        uint32_t n = std::min(want, rh->bodyLen);
        body->resize(n);
        if (n && (rc = ReadBytes(fc, HeaderAt(fc, position) + res::kHeader, body->data(), n)) != 0)
            return SetError(kErrResourceMark);
    }
    return 0;
}

// Rewrites a link of the resource at position. The position comes from a neighbour's link, so it
// is taken only when a resource header lies there (407 otherwise): a damaged link must not send
// the write anywhere in 4 GiB.
int WriteLink(FileControl* fc, uint32_t position, int field, uint32_t value)
{
    ResHeader rh;
    if (int rc = ReadResource(fc, position, &rh, nullptr, 0))
        return rc;
    uint8_t raw[4];
    Put32(raw, value);
    return WriteBytes(fc, HeaderAt(fc, position) + static_cast<uint32_t>(field), raw, 4);
}

// Both neighbours a change relinks must be resources (407 otherwise), checked before anything is
// changed, so that a damaged link fails the change without leaving space taken or half a relink.
int CheckNeighbours(FileControl* fc, uint32_t prev, uint32_t next)
{
    ResHeader rh;
    if (int rc = ReadResource(fc, prev, &rh, nullptr, 0))
        return rc;
    return ReadResource(fc, next, &rh, nullptr, 0);
}

// Space for a resource of size bytes (header + body); its position, 0 on failure. *space gets the
// bytes allocated.
uint32_t AllocateResource(FileControl* fc, uint32_t size, uint32_t* space)
{
    if (Variable(fc)) {
        *space = size;
        return NewVariableRecord(fc->fileNo, size);
    }
    uint32_t unit = fc->Type() == kIndexFile ? fc->NodeSize() : Get16(fc->header + hdr::kRecLen);
    if (unit == 0)
        unit = 1;
    *space = (size + unit - 1) / unit * unit;
    return ExtendFile(fc, *space);
}

// Writes header and body of a resource into its space (zero-filled to the space for whole nodes
// or records).
int StoreResource(FileControl* fc, uint32_t position, const ResHeader& rh, const uint8_t* body)
{
    uint32_t size = Variable(fc) ? res::kHeader + rh.bodyLen : rh.space;
    std::vector<uint8_t> image(size, 0);
    Put16(image.data() + res::kMark, res::kMarkValue);
    Put32(image.data() + res::kSpace, rh.space);
    Put32(image.data() + res::kBodyLen, rh.bodyLen);
    Put32(image.data() + res::kStamp, rh.stamp);
    Put32(image.data() + res::kNext, rh.next);
    Put32(image.data() + res::kPrev, rh.prev);
    memcpy(image.data() + res::kHeader, body, rh.bodyLen);
    if (Variable(fc))
        return WriteVariableRecord(fc->fileNo, position, image.data(), size);
    return WriteBytes(fc, position, image.data(), size);
}

// Gives a resource's space back: a variable record is released, whole nodes go on the index
// file's free-node list, whole records of a fixed-length file on its deleted-record chain, one
// record at a time.
int FreeResourceSpace(FileControl* fc, uint32_t position, uint32_t space)
{
    if (Variable(fc))
        return ReleaseVariableRecord(fc->fileNo, position);
    if (fc->Type() == kFixedData) {
        const uint32_t r = Get16(fc->header + hdr::kRecLen);
        for (uint32_t p = position; r && p < position + space; p += r)
            if (int rc = ChainFixedRecord(fc, p))
                return rc;
        return 0;
    }
    if (fc->Type() != kIndexFile)
        return 0;
    uint32_t n = fc->NodeSize();
    std::vector<uint8_t> image(n, 0);
    for (uint32_t p = position; p < position + space; p += n) {
        std::fill(image.begin(), image.end(), 0);
        Put32(image.data() + node::kRight, fc->H32(hdr::kFreeHead));
        Put32(image.data() + node::kLeft, node::kFreedLeft);
        int rc = DirectWrite(fc, p, image.data(), n);
        if (rc)
            return rc;
        fc->SetH32(hdr::kFreeHead, p);
    }
    return 0;
}

// A definition's bytes [offset, offset + length) lie inside the first size bytes of the body; an
// offset read from a damaged slot may lie anywhere up to 4 GiB, so the end is never summed in 32 bits.
bool SlotInside(uint32_t offset, uint32_t length, uint64_t size)
{
    return static_cast<uint64_t>(offset) + length <= size;
}

uint64_t Id(uint32_t type, uint32_t number) { return (static_cast<uint64_t>(type) << 32) | number; }

// Bound of a chain walk: more resources than the file could hold is a cycle.
long ChainBound(const FileControl* fc) { return static_cast<long>(fc->LogicalEnd() / 31) + 2; }

// Walks the chain from the anchor and returns the position of the first resource that satisfies
// pred (0 when none; error set on damage).
template <class Pred> uint32_t WalkChain(FileControl* fc, Pred pred, std::vector<uint8_t>* body, uint32_t want)
{
    uint32_t anchor = fc->H32(hdr::kAnchor);
    ResHeader rh;
    if (ReadResource(fc, anchor, &rh, nullptr, 0))
        return 0;
    uint32_t pos = rh.next;
    for (long walk = 0; pos != anchor; ++walk) {
        if (walk > ChainBound(fc)) {
            ReportInternal(kFailRightWalk);
            return 0;
        }
        std::vector<uint8_t> head;
        if (ReadResource(fc, pos, &rh, &head, std::max<uint32_t>(want, 72)))
            return 0;
        if (pred(pos, rh, head)) {
            if (body)
                *body = std::move(head);
            return pos;
        }
        pos = rh.next;
    }
    return 0;
}

FileControl* ResourceFile(int file, bool enabled)
{
    FileControl* fc = GetFileControl(file);
    if (!fc)
        return nullptr;
    if (fc->member != 0) {
        SetError(kErrMember);
        return nullptr;
    }
    // A fixed-length or index-file superfile member has no space of its own a resource could take
    // (growing the host by whole records or nodes would leave pieces without a header).
    if (fc->superHost && fc->Type() != kVariableData) {
        SetError(kErrNeedsFeature);
        return nullptr;
    }
    if (enabled && fc->H32(hdr::kAnchor) == 0) {
        SetError(kErrNoResources);
        return nullptr;
    }
    return fc;
}

uint32_t FindExact(FileControl* fc, uint32_t type, uint32_t number)
{
    return WalkChain(
        fc, [&](uint32_t, const ResHeader&, const std::vector<uint8_t>& b) {
            return Get32(b.data()) == type && Get32(b.data() + 4) == number;
        },
        nullptr, 8);
}

}  // namespace

int EnableResources(int file)
{
    SetError(0);
    FileControl* fc = ResourceFile(file, false);
    if (!fc)
        return EngineError();
    if (fc->mode & (kFileShared | kFileReadOnly))
        return SetError(kErrResourceMode);
    if (fc->H32(hdr::kAnchor) != 0)
        return SetError(kErrResourcesEnabled);
    int rc = MarkUpdated(fc);
    if (rc)
        return rc;
    uint32_t space = 0;
    uint32_t pos = AllocateResource(fc, res::kHeader + res::kAnchorBody, &space);
    if (!pos)
        return EngineError();
    ResHeader rh;
    rh.space = space;
    rh.bodyLen = res::kAnchorBody;
    rh.stamp = fc->H32(hdr::kSerial);
    rh.next = rh.prev = pos;
    uint8_t body[res::kAnchorBody] = {};
    rc = StoreResource(fc, pos, rh, body);
    if (rc)
        return rc;
    fc->SetH32(hdr::kAnchor, pos);
    return SetError(WriteFileHeader(fc));
}

uint32_t AddResource(int file, const void* body, uint32_t length)
{
    SetError(0);
    FileControl* fc = ResourceFile(file, true);
    if (!fc)
        return 0;
    const auto* b = static_cast<const uint8_t*>(body);
    if (!b || length < 9 || !memchr(b + 8, 0, length - 8)) {
        SetError(kErrResourceKey);
        return 0;
    }
    if (MarkUpdated(fc))
        return 0;
    uint32_t type = Get32(b), number = Get32(b + 4);
    if (type == 0 && number == 0) {
        SetError(kErrResourceKey);
        return 0;
    }
    if (FindExact(fc, type, number)) {
        SetError(kErrResourceExists);
        return 0;
    }
    if (EngineError())
        return 0;
    // Insert before the first resource with a greater identifier (or at the end, before the anchor).
    uint32_t anchor = fc->H32(hdr::kAnchor);
    uint32_t before = WalkChain(
        fc, [&](uint32_t, const ResHeader&, const std::vector<uint8_t>& h) {
            return Id(Get32(h.data()), Get32(h.data() + 4)) > Id(type, number);
        },
        nullptr, 8);
    if (EngineError())
        return 0;
    if (!before)
        before = anchor;
    ResHeader next;
    if (ReadResource(fc, before, &next, nullptr, 0))
        return 0;
    uint32_t after = next.prev;
    if (CheckNeighbours(fc, after, before))
        return 0;
    uint32_t space = 0;
    uint32_t pos = AllocateResource(fc, res::kHeader + length, &space);
    if (!pos)
        return 0;
    ResHeader rh;
    rh.space = space;
    rh.bodyLen = length;
    rh.stamp = fc->H32(hdr::kSerial);
    rh.next = before;
    rh.prev = after;
    if (StoreResource(fc, pos, rh, b) || WriteLink(fc, after, res::kNext, pos) ||
        WriteLink(fc, before, res::kPrev, pos))
        return 0;
    return pos;
}

int UpdateResource(int file, const void* body, uint32_t length)
{
    SetError(0);
    FileControl* fc = ResourceFile(file, true);
    if (!fc)
        return EngineError();
    const auto* b = static_cast<const uint8_t*>(body);
    if (!b || length < 9 || !memchr(b + 8, 0, length - 8))
        return SetError(kErrResourceKey);
    int rc = MarkUpdated(fc);
    if (rc)
        return rc;
    uint32_t type = Get32(b), number = Get32(b + 4);
    uint32_t pos = FindExact(fc, type, number);
    if (!pos)
        return EngineError() ? EngineError() : SetError(kErrResourceNotFound);
    ResHeader rh;
    if ((rc = ReadResource(fc, pos, &rh, nullptr, 0)) != 0)
        return rc;
    if (static_cast<uint64_t>(res::kHeader) + length <= rh.space) {
        rh.bodyLen = length;
        if (Variable(fc))
            rh.space = res::kHeader + length;   // the record's slack is split off by the write
        rh.stamp = fc->H32(hdr::kSerial);
        return StoreResource(fc, pos, rh, b);
    }
    // Move: new space linked in the old one's place, then the old space given back.
    if ((rc = CheckNeighbours(fc, rh.prev, rh.next)) != 0)
        return rc;
    uint32_t space = 0;
    uint32_t moved = AllocateResource(fc, res::kHeader + length, &space);
    if (!moved)
        return EngineError();
    ResHeader nh = rh;
    nh.space = space;
    nh.bodyLen = length;
    nh.stamp = fc->H32(hdr::kSerial);
    if ((rc = StoreResource(fc, moved, nh, b)) != 0 || (rc = WriteLink(fc, rh.prev, res::kNext, moved)) != 0 ||
        (rc = WriteLink(fc, rh.next, res::kPrev, moved)) != 0)
        return rc;
    return FreeResourceSpace(fc, pos, rh.space);
}

int DeleteResource(int file, uint32_t type, uint32_t number)
{
    SetError(0);
    FileControl* fc = ResourceFile(file, true);
    if (!fc)
        return EngineError();
    if (type == 0 && number == 0)
        return SetError(kErrResourceKey);
    int rc = MarkUpdated(fc);
    if (rc)
        return rc;
    uint32_t pos = FindExact(fc, type, number);
    if (!pos)
        return EngineError() ? EngineError() : SetError(kErrResourceNotFound);
    ResHeader rh;
    if ((rc = ReadResource(fc, pos, &rh, nullptr, 0)) != 0 || (rc = CheckNeighbours(fc, rh.prev, rh.next)) != 0)
        return rc;
    if ((rc = WriteLink(fc, rh.prev, res::kNext, rh.next)) != 0 || (rc = WriteLink(fc, rh.next, res::kPrev, rh.prev)) != 0)
        return rc;
    return FreeResourceSpace(fc, pos, rh.space);
}

uint32_t GetResource(int file, const ResourceKey& key, void* buffer, uint32_t size, int mode)
{
    SetError(0);
    FileControl* fc = ResourceFile(file, true);
    if (!fc)
        return 0;
    int lookup = mode & ~kResIdOnly;
    std::vector<uint8_t> body;
    uint32_t pos = 0;
    const uint32_t want = 0xFFFFFFFFu;
    switch (lookup) {
    case kResExact:
        if (key.type == 0 && key.number == 0) {
            SetError(kErrResourceKey);
            return 0;
        }
        pos = WalkChain(
            fc, [&](uint32_t, const ResHeader&, const std::vector<uint8_t>& b) {
                return Get32(b.data()) == key.type && Get32(b.data() + 4) == key.number;
            },
            &body, want);
        break;
    case kResAfter:
        pos = WalkChain(
            fc, [&](uint32_t, const ResHeader&, const std::vector<uint8_t>& b) {
                return Id(Get32(b.data()), Get32(b.data() + 4)) > Id(key.type, key.number);
            },
            &body, want);
        break;
    case kResFirstOfType:
        if (key.type == 0) {
            SetError(kErrResourceKey);
            return 0;
        }
        pos = WalkChain(
            fc, [&](uint32_t, const ResHeader&, const std::vector<uint8_t>& b) { return Get32(b.data()) == key.type; },
            &body, want);
        break;
    case kResFirstNonZero:
        pos = WalkChain(
            fc, [&](uint32_t, const ResHeader&, const std::vector<uint8_t>& b) { return Get32(b.data()) != 0; },
            &body, want);
        break;
    case kResByName:
        if (!key.name || !*key.name) {
            SetError(kErrResourceKey);
            return 0;
        }
        pos = WalkChain(
            fc, [&](uint32_t, const ResHeader&, const std::vector<uint8_t>& b) {
                size_t n = strlen(key.name);
                return b.size() >= 8 + n + 1 && memcmp(b.data() + 8, key.name, n + 1) == 0;
            },
            &body, want);
        break;
    case kResAtPosition:
        pos = WalkChain(
            fc, [&](uint32_t p, const ResHeader&, const std::vector<uint8_t>&) { return p == key.position; }, &body,
            want);
        break;
    default:
        SetError(kErrResourceLookup);
        return 0;
    }
    if (!pos) {
        if (!EngineError())
            SetError(kErrResourceNotFound);
        return 0;
    }
    if (mode & kResIdOnly) {
        uint8_t id[12];
        memcpy(id, body.data(), 8);
        Put32(id + 8, static_cast<uint32_t>(body.size()));
        memcpy(buffer, id, std::min<uint32_t>(size, 12));
        if (size < 12)
            SetError(kErrResourceTruncated);
        return pos;
    }
    uint32_t n = std::min<uint32_t>(size, static_cast<uint32_t>(body.size()));
    if (buffer && n)
        memcpy(buffer, body.data(), n);
    if (n < body.size())
        SetError(kErrResourceTruncated);
    return pos;
}

int WriteDefinition(int file, const Definition& d)
{
    SetError(0);
    FileControl* fc = ResourceFile(file, true);
    if (!fc)
        return EngineError();
    int wantType = fc->Type() == kIndexFile ? 3 : 1;
    if (d.type != wantType)
        return SetError(kErrFileType);
    if (d.number < 0 || d.number >= def::kSlotCount || (!d.data && d.length))
        return SetError(kErrResourceKey);
    const uint64_t wanted = (static_cast<uint64_t>(std::max(d.reserve, d.length)) + 7) / 8 * 8;
    if (wanted >= 65536)
        return SetError(kErrDefinitionSmall);
    const uint32_t reserve = static_cast<uint32_t>(wanted);
    std::vector<uint8_t> body;
    uint32_t at = FindExact(fc, 0, static_cast<uint32_t>(wantType));
    if (EngineError())
        return EngineError();
    ResourceKey key;
    key.type = 0;
    key.number = static_cast<uint32_t>(wantType);
    if (at) {
        ResHeader rh;
        if (ReadResource(fc, at, &rh, &body, 0xFFFFFFFFu))
            return EngineError();
        if (body.size() < def::kData || Get32(body.data() + def::kInUse) > body.size())
            return SetError(kErrResourceMark);
    } else {
        body.assign(def::kMinBody, 0);
        Put32(body.data(), 0);
        Put32(body.data() + 4, static_cast<uint32_t>(wantType));
        memcpy(body.data() + def::kName, "QD!DEF", 7);
        Put32(body.data() + def::kInUse, def::kData);
    }
    uint8_t* slot = body.data() + def::kSlots + 8 * d.number;
    uint32_t offset = Get32(slot), room = Get16(slot + 4);
    uint32_t inUse = Get32(body.data() + def::kInUse);
    if (inUse < def::kData)
        return SetError(kErrResourceMark);
    if (room < d.length || offset < def::kData || !SlotInside(offset, room, inUse)) {
        offset = inUse;   // appended at the end of the body; the old slot's space stays unused
        room = reserve;
        inUse += reserve;
    }
    if (body.size() < inUse) {
        body.resize(inUse, 0);
        slot = body.data() + def::kSlots + 8 * d.number;   // the body may have moved
    }
    if (d.length)
        memcpy(body.data() + offset, d.data, d.length);
    Put32(slot, offset);
    Put16(slot + 4, room);
    Put16(slot + 6, d.length);
    Put32(body.data() + def::kInUse, inUse);
    Put32(body.data() + def::kTime, static_cast<uint32_t>(EngineNow()));
    int rc = at ? UpdateResource(file, body.data(), static_cast<uint32_t>(body.size()))
                : (AddResource(file, body.data(), static_cast<uint32_t>(body.size())) ? 0 : EngineError());
    if (rc == 0 && wantType == 1 && d.number == 1) {   // the record schema is kept in memory
        const uint8_t* p = static_cast<const uint8_t*>(d.data);
        fc->schema.assign(p, p + d.length);
    }
    return rc;
}

int ReadDefinition(int file, Definition& d)
{
    SetError(0);
    FileControl* fc = ResourceFile(file, true);
    if (!fc)
        return EngineError() == kErrNoResources ? SetError(kErrDefinitionAbsent) : EngineError();
    int wantType = fc->Type() == kIndexFile ? 3 : 1;
    if (d.type != wantType)
        return SetError(kErrFileType);
    if (d.number < 0 || d.number >= def::kSlotCount)
        return SetError(kErrResourceKey);
    std::vector<uint8_t> body;
    uint32_t at = WalkChain(
        fc, [&](uint32_t, const ResHeader&, const std::vector<uint8_t>& b) {
            return Get32(b.data()) == 0 && Get32(b.data() + 4) == static_cast<uint32_t>(wantType);
        },
        &body, 0xFFFFFFFFu);
    if (!at)
        return EngineError() ? EngineError() : SetError(kErrDefinitionAbsent);
    if (body.size() < def::kData)
        return SetError(kErrResourceMark);
    const uint8_t* slot = body.data() + def::kSlots + 8 * d.number;
    uint32_t offset = Get32(slot), length = Get16(slot + 6);
    if (length == 0)
        return SetError(kErrDefinitionAbsent);
    if (offset < def::kData || !SlotInside(offset, length, body.size()))
        return SetError(kErrResourceMark);
    if (d.length < length)
        return SetError(kErrDefinitionSmall);
    memcpy(d.data, body.data() + offset, length);
    d.length = length;
    return 0;
}

}  // namespace kr
