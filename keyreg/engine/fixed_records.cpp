// Records of fixed-length data files: handing out, releasing, reading and writing records of the
// file's record length R, and the count of active records.
//
// Records lie on a grid from the end of the header (128 + k x R). Released records form a chain
// from the header's deleted-record head: each starts with 0xFF and the position of the next one,
// so the record released last is reused first. The chain comes from the disk and is never
// trusted: the head and every link taken must be 0 or a record position on the grid that itself
// starts with 0xFF (31 otherwise). A record handed out is zero-filled at once, so a damaged chain
// that leads back to it (a cycle) ends in 31 instead of handing it out twice.
//
// A fixed-length member of a superfile host has no grid: each record is a piece of the host that
// the member owns (18-byte header, used length R, total on the host's 8-byte grid), and its
// position is the first byte after that header, so the record's bytes read and write as a
// stand-alone file's do. A released record stays the member's piece, in use, on the chain.
#include "kr_records.h"

#include <vector>

#include "kr_files.h"
#include "kr_instance.h"
#include "kr_int.h"
#include "kr_pages.h"

namespace kr {

namespace {

FileControl* FixedFile(int file)
{
    FileControl* fc = GetFileControl(file);
    if (!fc)
        return nullptr;
    if (fc->Type() != kFixedData || fc->member != 0) {
        SetError(kErrFileType);
        return nullptr;
    }
    return fc;
}

uint32_t RecordLength(const FileControl* fc) { return Get16(fc->header + hdr::kRecLen); }

// The piece of a member's record at position: the header in front of it must be an in-use piece
// of the host that the member owns, of used length R, and not the member's header record.
int CheckMemberPosition(FileControl* fc, uint32_t position)
{
    const uint32_t h = vrec::kHostHeader;
    if (position < static_cast<uint32_t>(hdr::kSize) + h || (position - h) % vrec::kHostAlign != 0 ||
        position - h == fc->headerRecord ||
        static_cast<uint64_t>(position) + RecordLength(fc) > fc->LogicalEnd())
        return kErrPositionBeyondEnd;
    uint8_t raw[vrec::kHostHeader];
    if (int rc = ReadWriteBlock(kRead, fc, position - h, raw, h))
        return rc;
    const uint32_t total = Get32(raw + vrec::kTotal);
    if (Get16(raw + vrec::kMark) != vrec::kInUse || Get32(raw + vrec::kOwner) != fc->headerRecord ||
        Get32(raw + vrec::kUsed) != RecordLength(fc) || total < h + RecordLength(fc) ||
        static_cast<uint64_t>(position) - h + total > fc->LogicalEnd())
        return kErrPositionBeyondEnd;
    return 0;
}

// 0 for a record position of the file, else 29 (position 0) or 30 (off the grid or the end).
int CheckPosition(FileControl* fc, uint32_t position)
{
    if (position == 0)
        return kErrReadPosition;
    if (fc->superHost)
        return CheckMemberPosition(fc, position);
    const uint32_t r = RecordLength(fc);
    if (r == 0 || position < static_cast<uint32_t>(hdr::kSize) || (position - hdr::kSize) % r != 0 ||
        static_cast<uint64_t>(position) + r > fc->LogicalEnd())
        return kErrPositionBeyondEnd;
    return 0;
}

// New space for one record at the end of the file: zero-filled; in a host a piece the member owns.
uint32_t ExtendByRecord(FileControl* fc, uint32_t serial)
{
    const uint32_t r = RecordLength(fc);
    const uint32_t h = fc->superHost ? static_cast<uint32_t>(vrec::kHostHeader) : 0;
    const uint32_t total = fc->superHost ? (h + r + vrec::kHostAlign - 1) & ~(vrec::kHostAlign - 1) : r;
    const uint32_t piece = ExtendFile(fc, total);
    if (!piece)
        return 0;
    std::vector<uint8_t> image(h + r, 0);
    if (h) {
        Put16(image.data() + vrec::kMark, vrec::kInUse);
        Put32(image.data() + vrec::kTotal, total);
        Put32(image.data() + vrec::kUsed, r);
        Put32(image.data() + vrec::kOwner, fc->headerRecord);
        Put32(image.data() + vrec::kStamp, serial);
    }
    if (int rc = ReadWriteBlock(kWrite, fc, piece, image.data(), h + r)) {
        // Nothing usable was written: the logical end goes back.
        if (fc->LogicalEnd() == piece + total)
            fc->host->SetH32(hdr::kLogicalEnd, piece);
        SetError(rc);
        return 0;
    }
    return piece + h;
}

// Reads the deleted-record link at position: 0, or 31 when the record is not a deleted one or
// its link is not 0 or a record position.
int ReadLink(FileControl* fc, uint32_t position, uint32_t* next)
{
    uint8_t raw[frec::kMinLength];
    int rc = ReadWriteBlock(kRead, fc, position, raw, sizeof raw);
    if (rc)
        return rc;
    *next = Get32(raw + frec::kLink);
    if (raw[0] != frec::kDeleted || (*next != 0 && CheckPosition(fc, *next) != 0))
        return kErrDeletedChain;
    return 0;
}

}  // namespace

int ChainFixedRecord(FileControl* fc, uint32_t position, bool* kept)
{
    if (kept)
        *kept = true;
    // The record's first bytes, for putting back: a failed write may have left the link in the
    // cached page, and the record would read as released while not on the chain.
    uint8_t old[frec::kMinLength];
    int rc = ReadWriteBlock(kRead, fc, position, old, sizeof old);
    if (rc)
        return rc;
    uint8_t raw[frec::kMinLength];
    raw[0] = frec::kDeleted;
    Put32(raw + frec::kLink, fc->H32(hdr::kDeletedHead));
    rc = ReadWriteBlock(kWrite, fc, position, raw, sizeof raw);
    if (rc) {
        if (ReadWriteBlock(kWrite, fc, position, old, sizeof old) != 0 && kept)
            *kept = false;
        return rc;
    }
    fc->SetH32(hdr::kDeletedHead, position);
    return 0;
}

uint32_t NewFixedRecord(int file)
{
    SetError(0);
    FileControl* fc = FixedFile(file);
    if (!fc || MarkUpdated(fc))
        return 0;
    const uint32_t r = RecordLength(fc);
    const uint32_t serial = fc->H32(hdr::kSerial);
    if (serial == 0xFFFFFFFFu) {
        SetError(kErrSerialWrap);
        return 0;
    }
    uint32_t position = fc->H32(hdr::kDeletedHead);
    if (position != 0) {
        uint32_t next = 0;
        int rc = CheckPosition(fc, position) ? kErrDeletedChain : ReadLink(fc, position, &next);
        if (rc) {
            SetError(rc);
            return 0;
        }
        std::vector<uint8_t> zeros(r, 0);
        if ((rc = ReadWriteBlock(kWrite, fc, position, zeros.data(), r)) != 0) {
            // The zeros may be in the cached page all the same: the record gets its link back,
            // or the chain would lead from its head to a record that is not a deleted one.
            uint8_t link[frec::kMinLength];
            link[0] = frec::kDeleted;
            Put32(link + frec::kLink, next);
            ReadWriteBlock(kWrite, fc, position, link, sizeof link);
            SetError(rc);
            return 0;
        }
        fc->SetH32(hdr::kDeletedHead, next);
    } else if ((position = ExtendByRecord(fc, serial)) == 0) {
        return 0;
    }
    fc->SetH32(hdr::kSerial, serial + 1);
    fc->SetH32(hdr::kActive, fc->H32(hdr::kActive) + 1);
    return position;
}

int ReleaseFixedRecord(int file, uint32_t position)
{
    return ReleaseFixedRecordEx(file, position, nullptr);
}

int ReleaseFixedRecordEx(int file, uint32_t position, bool* kept)
{
    if (kept)
        *kept = true;
    SetError(0);
    FileControl* fc = FixedFile(file);
    if (!fc)
        return EngineError();
    if (int rc = CheckPosition(fc, position))
        return SetError(rc);
    int rc = MarkUpdated(fc);
    if (rc)
        return rc;
    uint8_t first = 0;
    if ((rc = ReadWriteBlock(kRead, fc, position, &first, 1)) != 0)
        return SetError(rc);
    if (first == frec::kDeleted)
        return SetError(kErrReleasedTwice);   // already on the chain: a second link would make a cycle
    if ((rc = ChainFixedRecord(fc, position, kept)) != 0)
        return SetError(rc);
    uint32_t active = fc->H32(hdr::kActive);
    if (active > 0)
        fc->SetH32(hdr::kActive, active - 1);
    return 0;
}

int ReadFixedRecord(int file, uint32_t position, void* buffer, uint32_t bufferLength)
{
    SetError(0);
    FileControl* fc = FixedFile(file);
    if (!fc)
        return EngineError();
    if (int rc = CheckPosition(fc, position))
        return SetError(rc);
    const uint32_t r = RecordLength(fc);
    if (!buffer)
        return SetError(kErrNoBuffer);
    if (bufferLength < r)
        return SetError(kErrUsedTooLarge);
    return SetError(ReadWriteBlock(kRead, fc, position, buffer, r));
}

int WriteFixedRecord(int file, uint32_t position, const void* buffer)
{
    SetError(0);
    FileControl* fc = FixedFile(file);
    if (!fc)
        return EngineError();
    if (int rc = CheckPosition(fc, position))
        return SetError(rc);
    if (!buffer)
        return SetError(kErrNoBuffer);
    int rc = MarkUpdated(fc);
    if (rc)
        return rc;
    return SetError(ReadWriteBlock(kWrite, fc, position, const_cast<void*>(buffer), RecordLength(fc)));
}

long ActiveRecordCount(int file)
{
    SetError(0);
    FileControl* fc = FixedFile(file);
    if (!fc)
        return -1;
    return static_cast<long>(fc->H32(hdr::kActive));
}

}  // namespace kr
