// A second process for the clipboard tests: "write <handle id>" puts a "FilePropertyList" block
// of one item on the clipboard and ends; "read" reads the block on the clipboard and ends with
// the reader's result (0 read, 1 invalid data, 2 another process's block; 10 no block).
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "file_property_list.h"

int main(int argc, char** argv)
{
    if (argc < 2)
        return 20;
    const UINT format = ::RegisterClipboardFormatA("FilePropertyList");
    if (std::strcmp(argv[1], "write") == 0 && argc == 3) {
        FileObject item;
        item.SetPath("/pub");
        item.SetName("readme.txt");
        item.SetSize(29);
        HGLOBAL block = MakeFilePropertyListBlock(DWORD(std::strtoul(argv[2], nullptr, 10)), {&item});
        if (block == nullptr || !::OpenClipboard(nullptr))
            return 21;
        ::EmptyClipboard();
        const bool set = ::SetClipboardData(format, block) != nullptr;
        ::CloseClipboard();
        return set ? 0 : 22;
    }
    if (std::strcmp(argv[1], "read") == 0) {
        if (!::OpenClipboard(nullptr))
            return 21;
        int result = 10;
        if (HGLOBAL block = ::GetClipboardData(format)) {
            FilePropertyListBlock::Header header;
            std::vector<FileObject> items;
            result = ReadFilePropertyListBlock(block, header, items);
        }
        ::CloseClipboard();
        return result;
    }
    return 20;
}
