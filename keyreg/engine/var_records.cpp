// Variable-length records of a data file: handing out space, writing, reading and freeing it.
//
// Every piece of a data file behind its header carries a 10-byte record header (mark, total
// length, used length; kr_format.h). Free pieces are entered into the file's free-space index under
// (total length, position), so a new record takes the smallest free piece that fits, provided it
// is smaller than twice the space wanted; otherwise the file's logical end moves on. A write that
// leaves enough slack splits it off as a new free piece; a freed piece absorbs a free piece that
// follows it.
//
// In a superfile host the header is 18 bytes (owner and stamp follow) and every piece's total is
// a multiple of 8, so pieces, and nodes kept in the host, all start on the host's 8-byte grid.
//
// Nothing read from the file is trusted: a header must lie inside the logical end, its used
// length inside its total length, and a free piece taken for reuse must carry the free mark and
// the length the free-space index holds for it (147 otherwise, logged).
#include "kr_records.h"

#include "kr_files.h"
#include "kr_instance.h"
#include "kr_keys.h"
#include "kr_pages.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace kr {

namespace {

struct PieceHeader {
    uint16_t mark = 0;
    uint32_t total = 0;
    uint32_t used = 0;
    uint32_t owner = 0;   // superfile host only
    uint32_t stamp = 0;
};

// The space a piece of length data bytes takes in fc: data and header, on the host's grid.
uint64_t PieceSpace(const FileControl* fc, uint64_t length)
{
    uint64_t space = length + static_cast<uint64_t>(fc->PieceHeader());
    if (fc->SuperfileHost())
        space = (space + vrec::kHostAlign - 1) & ~static_cast<uint64_t>(vrec::kHostAlign - 1);
    return space;
}

FileControl* VariableFile(int file)
{
    FileControl* fc = GetFileControl(file);
    if (!fc)
        return nullptr;
    if (fc->Type() != kVariableData || fc->member != 0) {
        SetError(kErrFileType);
        return nullptr;
    }
    return fc;
}

// Reads and checks the header at position: inside the logical end, total at least a header,
// used within total. 158 when the header cannot be a piece of this file.
int ReadPiece(FileControl* fc, uint32_t position, PieceHeader* ph)
{
    uint32_t end = fc->LogicalEnd();
    const uint32_t h = static_cast<uint32_t>(fc->PieceHeader());
    if (position < hdr::kSize || static_cast<uint64_t>(position) + h > end)
        return SetError(kErrNotRecord);
    // In a host a piece off the grid or of a total off it cannot be one the engine wrote.
    if (fc->SuperfileHost() && position % vrec::kHostAlign != 0)
        return SetError(kErrNotRecord);
    uint8_t raw[vrec::kHostHeader];
    int rc = ReadWriteBlock(kRead, fc, position, raw, h);
    if (rc)
        return rc;
    ph->mark = Get16(raw + vrec::kMark);
    ph->total = Get32(raw + vrec::kTotal);
    ph->used = Get32(raw + vrec::kUsed);
    ph->owner = h == vrec::kHostHeader ? Get32(raw + vrec::kOwner) : 0;
    ph->stamp = h == vrec::kHostHeader ? Get32(raw + vrec::kStamp) : 0;
    if (ph->total < h || static_cast<uint64_t>(position) + ph->total > end || ph->used > ph->total - h ||
        (fc->SuperfileHost() && ph->total % vrec::kHostAlign != 0))
        return SetError(kErrNotRecord);
    return 0;
}

// Writes a piece header: in a host with owner 0 (the host's own piece) and the given stamp.
int WritePieceHeader(FileControl* fc, uint32_t position, uint16_t mark, uint32_t total, uint32_t used,
                     uint32_t stamp = 0)
{
    uint8_t raw[vrec::kHostHeader] = {};
    Put16(raw + vrec::kMark, mark);
    Put32(raw + vrec::kTotal, total);
    Put32(raw + vrec::kUsed, used);
    Put32(raw + vrec::kOwner, fc->headerRecord);
    Put32(raw + vrec::kStamp, stamp);
    return ReadWriteBlock(kWrite, fc, position, raw, static_cast<uint32_t>(fc->PieceHeader()));
}

void SpaceKey(uint32_t total, uint32_t position, uint8_t* key)
{
    PutBE32(key, total);
    PutBE32(key + 4, position);
}

bool InSpaceIndex(FileControl* fc, uint32_t total, uint32_t position)
{
    uint8_t key[8];
    SpaceKey(total, position, key);
    int saved = EngineError();
    bool found = IdxFind(&fc->space, kFindE, key, nullptr) != 0;
    SetError(saved);
    return found;
}

}  // namespace

int ReleaseSpace(FileControl* fc, uint32_t position, bool internalRest, bool* kept)
{
    if (kept)
        *kept = true;
    PieceHeader ph;
    int rc = ReadPiece(fc, position, &ph);
    if (rc)
        return rc;
    // A record in use, or a free piece not in the index: the slack a write splits off, or a piece
    // taken for reuse and given back before its first write. A piece already free is refused.
    if (ph.owner != fc->headerRecord ||
        (ph.mark != vrec::kInUse &&
         !(ph.mark == fc->FreeMark() && (internalRest || !InSpaceIndex(fc, ph.total, position)))))
        return SetError(kErrNotRecord);
    uint32_t total = ph.total;
    uint32_t follower = position + total;
    uint32_t followerTotal = 0;
    if (follower < fc->LogicalEnd()) {
        PieceHeader next;
        int saved = EngineError();
        if (ReadPiece(fc, follower, &next) == 0 && next.mark == fc->FreeMark() && next.owner == fc->headerRecord) {
            uint8_t key[8];
            SpaceKey(next.total, follower, key);
            // Only a free piece the index really holds is merged; one just taken for reuse is not.
            // A delete that fails may have taken the key out of the cached node all the same:
            // the follower goes back into the index and stays on its own.
            int d = IdxDelete(&fc->space, key, follower, 1);
            if (d == 0) {
                followerTotal = next.total;
            } else if (d != kErrKeyNotFound && d != kErrKeyOtherRecord) {
                int back = IdxAdd(&fc->space, key, follower, kKeyNoFileChecks);
                if (back != 0 && back != kErrDuplicateKey)
                    return SetError(d);   // the piece itself is untouched: *kept stays true
            }
        }
        SetError(saved);
    }
    total += followerTotal;
    bool added = false;   // the add was tried: its key may stand in the cache
    rc = WritePieceHeader(fc, position, fc->FreeMark(), total, 0, ph.stamp);
    if (!rc) {
        uint8_t key[8];
        SpaceKey(total, position, key);
        added = true;
        rc = IdxAdd(&fc->space, key, position, kKeyNoFileChecks);
        if (rc == kErrDuplicateKey || rc == kErrZeroPosition) {
            added = false;   // refused: nothing of it was made
            rc = SetError(kErrSpaceRefused);
        }
    }
    if (rc) {
        // Back to how it was: the piece keeps its header and stays out of the index, a merged
        // follower returns to the index. Each step accepts finding its state there already.
        bool undone = WritePieceHeader(fc, position, ph.mark, ph.total, ph.used, ph.stamp) == 0;
        if (added) {
            uint8_t key[8];
            SpaceKey(total, position, key);
            int d = IdxDelete(&fc->space, key, position, 1);
            undone = undone && (d == 0 || d == kErrKeyNotFound);
        }
        if (followerTotal) {
            uint8_t key[8];
            SpaceKey(followerTotal, follower, key);
            int a = IdxAdd(&fc->space, key, follower, kKeyNoFileChecks);
            undone = undone && (a == 0 || a == kErrDuplicateKey);
        }
        if (kept)
            *kept = undone;
        return SetError(rc);
    }
    return 0;
}

uint32_t NewVariableRecord(int file, uint32_t length)
{
    SetError(0);
    FileControl* fc = VariableFile(file);
    if (!fc)
        return 0;
    if (PieceSpace(fc, length) > 0x7FFFFFFFu) {
        SetError(kErrLengthOverflow);
        return 0;
    }
    if (MarkUpdated(fc))
        return 0;
    uint32_t serial = fc->H32(hdr::kSerial);
    if (serial == 0xFFFFFFFFu) {
        SetError(kErrSerialWrap);
        return 0;
    }
    const uint32_t wanted = static_cast<uint32_t>(PieceSpace(fc, length));
    uint32_t position = 0;
    if (fc->space.Root() != 0) {
        uint8_t target[8], found[8];
        SpaceKey(wanted, 0, target);
        uint32_t at = IdxFind(&fc->space, kFindG, target, found);
        if (EngineError())
            return 0;
        uint32_t total = at ? GetBE32(found) : 0;
        if (at && static_cast<uint64_t>(total) < 2ull * wanted) {
            PieceHeader ph;
            int rc = ReadPiece(fc, at, &ph);
            if (rc == kErrRead || rc == kErrSeek)
                return 0;
            if (rc || ph.mark != fc->FreeMark() || ph.total != total || ph.owner != fc->headerRecord) {
                char text[64];
                snprintf(text, sizeof text, "mark=%xx pos=%lxx", rc ? 0u : ph.mark, static_cast<unsigned long>(at));
                StatusLog(text, kErrNotFree);
                SetError(kErrNotFree);
                return 0;
            }
            if (int rc = IdxDelete(&fc->space, found, at, 1)) {
                // The key may be gone from the cached node all the same: the piece goes back
                // into the index (a duplicate says it never left), or it would be free space
                // nobody can find. The error is the delete's.
                IdxAdd(&fc->space, found, at, kKeyNoFileChecks);
                SetError(rc);
                return 0;
            }
            position = at;   // keeps its free header until the first write
        }
    }
    if (!position) {
        position = ExtendFile(fc, wanted);
        if (!position)
            return 0;
        if (WritePieceHeader(fc, position, vrec::kInUse, wanted, 0, serial)) {
            // Nothing was written: the logical end goes back, so no piece without a header is left.
            if (fc->LogicalEnd() == position + wanted)
                fc->host->SetH32(hdr::kLogicalEnd, position);
            return 0;
        }
    }
    fc->SetH32(hdr::kSerial, serial + 1);
    return position;
}

int WriteVariableRecord(int file, uint32_t position, const void* buffer, uint32_t length)
{
    return WriteVariableRecordEx(file, position, buffer, length, true);
}

int WriteVariableRecordEx(int file, uint32_t position, const void* buffer, uint32_t length, bool giveBackSlack)
{
    SetError(0);
    FileControl* fc = VariableFile(file);
    if (!fc)
        return EngineError();
    if (position == 0)
        return SetError(kErrWritePosition);
    if (!buffer)
        return SetError(kErrNoBuffer);
    int rc = MarkUpdated(fc);
    if (rc)
        return rc;
    PieceHeader ph;
    rc = ReadPiece(fc, position, &ph);
    if (rc)
        return rc;
    if (ph.owner != fc->headerRecord ||
        (ph.mark != vrec::kInUse && !(ph.mark == fc->FreeMark() && !InSpaceIndex(fc, ph.total, position))))
        return SetError(kErrNotRecord);
    const uint32_t h = static_cast<uint32_t>(fc->PieceHeader());
    if (static_cast<uint64_t>(length) + h > ph.total)
        return SetError(kErrSpaceTooSmall);
    // A piece taken for reuse is stamped now, at its first write.
    const uint32_t stamp = ph.mark == fc->FreeMark() ? fc->H32(hdr::kSerial) : ph.stamp;
    uint32_t total = ph.total;
    const uint32_t needed = static_cast<uint32_t>(PieceSpace(fc, length));
    uint32_t rest = total - needed;
    uint32_t recordLength = Get16(fc->header + hdr::kRecLen);
    bool split = giveBackSlack && rest > recordLength + h && rest >= vrec::kMinSplitRest;
    if (split)
        total = needed;
    // Header and data in one write.
    std::vector<uint8_t> image(static_cast<size_t>(h) + length);
    Put16(image.data() + vrec::kMark, vrec::kInUse);
    Put32(image.data() + vrec::kTotal, total);
    Put32(image.data() + vrec::kUsed, length);
    if (h == vrec::kHostHeader) {
        Put32(image.data() + vrec::kOwner, fc->headerRecord);
        Put32(image.data() + vrec::kStamp, stamp);
    }
    if (length)
        memcpy(image.data() + h, buffer, length);
    rc = ReadWriteBlock(kWrite, fc, position, image.data(), static_cast<uint32_t>(image.size()));
    if (rc) {
        // The shortened header may be in the cache while the rest has no header of its own yet:
        // the slack stays part of the record, so the file stays tiled by pieces.
        if (split)
            WritePieceHeader(fc, position, vrec::kInUse, ph.total, length, stamp);
        return SetError(rc);
    }
    if (split) {
        uint32_t restPos = position + total;
        rc = WritePieceHeader(fc, restPos, fc->FreeMark(), rest, 0);
        if (!rc)
            rc = ReleaseSpace(fc, restPos, true);
        if (rc) {
            // The slack stays part of the record rather than becoming a piece nobody can find.
            WritePieceHeader(fc, position, vrec::kInUse, ph.total, length, stamp);
            return SetError(rc);
        }
    }
    return 0;
}

int ReadVariableRecord(int file, uint32_t position, void* buffer, uint32_t bufferLength)
{
    SetError(0);
    FileControl* fc = VariableFile(file);
    if (!fc)
        return EngineError();
    if (position == 0)
        return SetError(kErrReadPosition);
    if (!buffer)
        return SetError(kErrNoBuffer);
    PieceHeader ph;
    int rc = ReadPiece(fc, position, &ph);
    if (rc)
        return rc;
    if (ph.mark != vrec::kInUse || ph.owner != fc->headerRecord)
        return SetError(kErrNotRecord);
    if (ph.used > bufferLength)
        return SetError(kErrUsedTooLarge);
    if (ph.used == 0)
        return SetError(kErrUsedZero);
    return ReadWriteBlock(kRead, fc, position + static_cast<uint32_t>(fc->PieceHeader()), buffer, ph.used);
}

int ReleaseVariableRecord(int file, uint32_t position)
{
    return ReleaseVariableRecordEx(file, position, nullptr);
}

int ReleaseVariableRecordEx(int file, uint32_t position, bool* kept)
{
    if (kept)
        *kept = true;
    SetError(0);
    FileControl* fc = VariableFile(file);
    if (!fc)
        return EngineError();
    if (position == 0)
        return SetError(kErrReadPosition);
    int rc = MarkUpdated(fc);
    if (rc)
        return rc;
    return ReleaseSpace(fc, position, false, kept);
}

uint32_t VariableRecordLength(int file, uint32_t position)
{
    SetError(0);
    FileControl* fc = VariableFile(file);
    if (!fc)
        return 0;
    if (position == 0) {
        SetError(kErrReadPosition);
        return 0;
    }
    PieceHeader ph;
    if (ReadPiece(fc, position, &ph))
        return 0;
    if (ph.mark != vrec::kInUse || ph.owner != fc->headerRecord) {
        SetError(kErrNotRecord);
        return 0;
    }
    return ph.used;
}

}  // namespace kr
