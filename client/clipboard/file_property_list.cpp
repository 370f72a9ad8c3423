// Writer and reader of the "FilePropertyList" block (layout in the header).
#include "file_property_list.h"

#include <cstring>

namespace {

// The eleven number words of a FileObject, in their order.
const size_t kWordCount = 11;

// Shifting puts the low byte first whatever the host's byte order, and byte writes need no
// alignment of at: 20 is stored as 14 00 00 00 in hex.
void PutWord(BYTE* at, DWORD value)
{
    at[0] = BYTE(value);
    at[1] = BYTE(value >> 8);
    at[2] = BYTE(value >> 16);
    at[3] = BYTE(value >> 24);
}

// Inverse of PutWord. Each byte is widened to DWORD before its shift, so a top byte of 0x80 or
// more never reaches the sign bit of an int.
DWORD GetWord(const BYTE* at)
{
    return DWORD(at[0]) | (DWORD(at[1]) << 8) | (DWORD(at[2]) << 16) | (DWORD(at[3]) << 24);
}

// SetItemWords reads these positions back, so the two must change together. The size goes high
// half first, unlike the times, which go low half first.
void ItemWords(const FileObject& item, DWORD (&words)[kWordCount])
{
    words[0] = item.mode;
    words[1] = item.attributes;
    words[2] = item.creationTime.dwLowDateTime;
    words[3] = item.creationTime.dwHighDateTime;
    words[4] = item.lastAccessTime.dwLowDateTime;
    words[5] = item.lastAccessTime.dwHighDateTime;
    words[6] = item.lastWriteTime.dwLowDateTime;
    words[7] = item.lastWriteTime.dwHighDateTime;
    words[8] = item.sizeHigh;
    words[9] = item.sizeLow;
    words[10] = DWORD(item.version);
}

void SetItemWords(FileObject& item, const DWORD (&words)[kWordCount])
{
    item.mode = words[0];
    item.attributes = words[1];
    // The braces fill a FILETIME in member order, low half then high half.
    item.creationTime = {words[2], words[3]};
    item.lastAccessTime = {words[4], words[5]};
    item.lastWriteTime = {words[6], words[7]};
    item.sizeHigh = words[8];
    item.sizeLow = words[9];
    item.version = LONG(words[10]);
}

}  // namespace

namespace PackedFileObject {

// Must agree with what Pack returns, since Write sizes its buffer from this. Path "/pub" and name
// "a.txt" give 52 + 4 + 5 + 3 = 64.
size_t GetPackedSize(const FileObject& item)
{
    return kFixedSize + std::strlen(item.GetPath()) + std::strlen(item.GetName()) + kTrailerSize;
}

// Does no bounds check: destination must have room for GetPackedSize(item) bytes.
size_t Pack(BYTE* destination, const FileObject& item)
{
    const size_t p = std::strlen(item.GetPath());
    const size_t n = std::strlen(item.GetName());
    DWORD words[kWordCount];
    ItemWords(item, words);
    for (size_t i = 0; i < kWordCount; ++i)
        PutWord(destination + 4 * i, words[i]);
    // The name length is not stored; Unpack gets it as t - p. For "/pub" and "a.txt" the words are
    // 9 and 4.
    PutWord(destination + kWordsSize, DWORD(p + n));
    PutWord(destination + kWordsSize + 4, DWORD(p));
    std::memcpy(destination + kFixedSize, item.GetPath(), p);
    std::memcpy(destination + kFixedSize + p, item.GetName(), n);
    std::memset(destination + kFixedSize + p + n, 0, kTrailerSize);
    return kFixedSize + p + n + kTrailerSize;
}

size_t Unpack(const BYTE* source, size_t available, FileObject& item)
{
    item.Clear();
    // Covers the two length reads below and keeps the subtraction in the next test from going
    // under zero.
    if (available < kFixedSize + kTrailerSize)
        return 0;
    const DWORD t = GetWord(source + kWordsSize);
    const DWORD p = GetWord(source + kWordsSize + 4);
    // Compared by subtraction so that no sum of hostile lengths can wrap.
    if (p > t || t > available - kFixedSize - kTrailerSize)
        return 0;
    // The texts have no terminator, so they are passed on with their lengths.
    const char* text = reinterpret_cast<const char*>(source + kFixedSize);
    // A NUL inside the texts would cut them short of the lengths the record gives: no name or
    // path holds one.
    if (t > 0 && std::memchr(text, 0, t) != nullptr)
        return 0;
    DWORD words[kWordCount];
    for (size_t i = 0; i < kWordCount; ++i)
        words[i] = GetWord(source + 4 * i);
    // Filled only after the checks have passed, so a refused record leaves item cleared.
    SetItemWords(item, words);
    // An empty path or name stays null, as in a record that never had one.
    if (p > 0)
        item.SetPath(text, int(p));
    if (t > p)
        item.SetName(text + p, int(t - p));
    return kFixedSize + t + kTrailerSize;
}

}  // namespace PackedFileObject

namespace FilePropertyListBlock {

size_t GetItemsSize(const std::vector<const FileObject*>& items)
{
    size_t size = 0;
    for (const FileObject* item : items)
        size += PackedFileObject::GetPackedSize(*item);
    return size;
}

std::vector<BYTE> Write(DWORD handleId, const std::vector<const FileObject*>& items)
{
    // Sized exactly up front; with no items the block is the 20-byte header alone.
    std::vector<BYTE> block(kHeaderSize + GetItemsSize(items), 0);
    PutWord(&block[kHeaderSizeAt], DWORD(kHeaderSize));
    PutWord(&block[kProcessAt], ::GetCurrentProcessId());
    PutWord(&block[kSourceAt], handleId);
    PutWord(&block[kHandleIdAt], handleId);
    PutWord(&block[kCountAt], DWORD(items.size()));
    size_t at = kHeaderSize;
    for (const FileObject* item : items)
        at += PackedFileObject::Pack(&block[at], *item);
    return block;
}

// Records are decoded into a local vector that is swapped in at the end, so a bad record halfway
// leaves items empty. The header stays filled in even when the block is refused after its words
// were read.
ReadResult Read(const BYTE* block, size_t size, DWORD processId, Header& header, std::vector<FileObject>& items)
{
    items.clear();
    header = Header();
    if (block == nullptr || size < kHeaderSize)
        return kInvalidData;
    header.headerSize = GetWord(block + kHeaderSizeAt);
    header.processId = GetWord(block + kProcessAt);
    header.sourceId = GetWord(block + kSourceAt);
    header.handleId = GetWord(block + kHandleIdAt);
    header.count = GetWord(block + kCountAt);
    if (header.headerSize != kHeaderSize)
        return kInvalidData;
    if (header.processId != processId)
        return kOtherProcess;
    // Each record takes at least 55 bytes: a count that cannot fit is refused before anything
    // is reserved for it.
    const size_t remaining = size - kHeaderSize;
    // Dividing avoids the overflow that count * 55 could have. A 130-byte block leaves 110 bytes,
    // so a count of 3 is refused.
    if (header.count > remaining / (PackedFileObject::kFixedSize + PackedFileObject::kTrailerSize))
        return kInvalidData;
    std::vector<FileObject> read(header.count);
    size_t at = kHeaderSize;
    for (FileObject& item : read) {
        // Unpack never consumes more than it is offered, so size - at cannot wrap. Bytes after the
        // last record are ignored, which matters because GlobalSize may report more than was asked
        // for.
        const size_t used = PackedFileObject::Unpack(block + at, size - at, item);
        if (used == 0)
            return kInvalidData;
        at += used;
    }
    items.swap(read);
    return kReadOk;
}

}  // namespace FilePropertyListBlock
