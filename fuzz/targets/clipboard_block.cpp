// Fuzz target: the reader of the "FilePropertyList" clipboard block (remote items pasted or
// dropped). The input is the block as another window could have put it on the clipboard, read
// as written by process 1. Invariants: a block that reads gives exactly its count of items, its
// records fit inside it, and writing the items again gives the same records (the 3 unused bytes
// after each name aside).
#include <cstdint>
#include <cstring>
#include <vector>

#include "file_property_list.h"
#include "sandbox.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FilePropertyListBlock::Header header;
    std::vector<FileObject> items;
    const FilePropertyListBlock::ReadResult result = FilePropertyListBlock::Read(data, size, 1, header, items);
    if (result != FilePropertyListBlock::kReadOk) {
        if (!items.empty())
            fuzz_sandbox::fail("a refused block gave items");
        return 0;
    }
    if (items.size() != header.count)
        fuzz_sandbox::fail("item count differs from the header");
    size_t at = FilePropertyListBlock::kHeaderSize;
    std::vector<BYTE> record;
    for (const FileObject &item : items) {
        const size_t packed = PackedFileObject::GetPackedSize(item);
        if (packed > size - at)
            fuzz_sandbox::fail("a record reaches past the block");
        record.assign(packed, 0);
        PackedFileObject::Pack(record.data(), item);
        if (std::memcmp(record.data(), data + at, packed - PackedFileObject::kTrailerSize) != 0)
            fuzz_sandbox::fail("the record does not write back the same");
        at += packed;
    }
    return 0;
}
