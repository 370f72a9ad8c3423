// The "FilePropertyList" block in global memory, as the clipboard and OLE data objects hold it
// (kept apart from the byte reader and writer, which the native fuzz build compiles alone).
#include "file_property_list.h"

#include <cstring>

HGLOBAL MakeFilePropertyListBlock(DWORD handleId, const std::vector<const FileObject*>& items)
{
    const std::vector<BYTE> bytes = FilePropertyListBlock::Write(handleId, items);
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE | GMEM_ZEROINIT, bytes.size());
    if (block == nullptr)
        return nullptr;
    void* base = ::GlobalLock(block);
    if (base == nullptr) {
        ::GlobalFree(block);
        return nullptr;
    }
    std::memcpy(base, bytes.data(), bytes.size());
    ::GlobalUnlock(block);
    return block;
}

FilePropertyListBlock::ReadResult ReadFilePropertyListBlock(HGLOBAL block, FilePropertyListBlock::Header& header,
                                                            std::vector<FileObject>& items)
{
    items.clear();
    header = FilePropertyListBlock::Header();
    if (block == nullptr)
        return FilePropertyListBlock::kInvalidData;
    const SIZE_T size = ::GlobalSize(block);
    const auto* base = static_cast<const BYTE*>(::GlobalLock(block));
    if (base == nullptr)
        return FilePropertyListBlock::kInvalidData;
    const FilePropertyListBlock::ReadResult result =
        FilePropertyListBlock::Read(base, size, ::GetCurrentProcessId(), header, items);
    ::GlobalUnlock(block);
    return result;
}
