// The private clipboard and drag format "FilePropertyList": remote items (files and folders of
// an FTP session) described for a paste or a drop elsewhere in the program. The block carries
// no file contents, only the items and the identity of the document that wrote it, so the
// reader asks that document's session to transfer them.
//
// Block (little-endian, no padding):
//   offset  size  field
//        0     4  header size, always 20
//        4     4  id of the writing process (a block from another process is refused)
//        8     4  handle id of the source document
//       12     4  handle id of the source document
//       16     4  number of items n
//       20        n packed records, back to back
// Packed record (55 + t bytes):
//        0    44  the item's eleven number words (FileObject order)
//       44     4  t = path length + name length
//       48     4  p = path length
//       52     p  containing folder, no terminator
//     52+p   t-p  name, no terminator
//     52+t     3  unused (zero)
// Words 8 and 12 held a document's address and handle id where a pointer fitted in 32 bits;
// both hold the handle id here, and nothing read from a block is ever used as an address.
//
// Reading trusts nothing: every count and length is checked against the bytes that remain.
// This file is window-free (the fuzz and table tests use it directly).
#pragma once

#include <windows.h>

#include <vector>

#include "ftp/fileobject.h"

namespace PackedFileObject {
const size_t kWordsSize = 44;
const size_t kFixedSize = 52;    // words, t and p
const size_t kTrailerSize = 3;   // unused bytes after the name
// 55 + path length + name length.
size_t GetPackedSize(const FileObject& item);
// Writes the record into destination (GetPackedSize bytes); the bytes used.
size_t Pack(BYTE* destination, const FileObject& item);
// Reads one record from source, of which available bytes may be read; the bytes consumed, or 0
// when the record is malformed (shorter than 55 + t, p > t, a length past the end, or a NUL
// inside the path or name). item is cleared first.
size_t Unpack(const BYTE* source, size_t available, FileObject& item);
}  // namespace PackedFileObject

namespace FilePropertyListBlock {
const size_t kHeaderSize = 20;
enum Offset { kHeaderSizeAt = 0, kProcessAt = 4, kSourceAt = 8, kHandleIdAt = 12, kCountAt = 16 };

struct Header
{
    DWORD headerSize = kHeaderSize;
    DWORD processId = 0;
    DWORD sourceId = 0;
    DWORD handleId = 0;
    DWORD count = 0;
};

// What a reader makes of a block.
enum ReadResult
{
    kReadOk = 0,
    kInvalidData = 1,    // malformed: too short, wrong header size, counts or lengths past the end
    kOtherProcess = 2,   // written by another process
};

// Sum of the packed sizes of the items (0 for none).
size_t GetItemsSize(const std::vector<const FileObject*>& items);
// The whole block for the document's items, written by the current process.
std::vector<BYTE> Write(DWORD handleId, const std::vector<const FileObject*>& items);
// Reads a block: its header, then (unless the header is refused) its items. kOtherProcess when
// the process id differs from processId (the reader's own); items is emptied first and holds
// nothing unless the result is kReadOk.
ReadResult Read(const BYTE* block, size_t size, DWORD processId, Header& header, std::vector<FileObject>& items);
}  // namespace FilePropertyListBlock

// The block in a moveable, shareable, zero-filled global memory block (the caller owns it), as
// offered under "FilePropertyList"; null when it cannot be allocated. The remote document calls
// it when it copies items or starts a drag.
HGLOBAL MakeFilePropertyListBlock(DWORD handleId, const std::vector<const FileObject*>& items);
// Reads a global memory block (its size from GlobalSize) with the current process's id.
FilePropertyListBlock::ReadResult ReadFilePropertyListBlock(HGLOBAL block, FilePropertyListBlock::Header& header,
                                                            std::vector<FileObject>& items);
