// The second process of the clipboard tests.
//
//   framework_clipboard_peer put <format name> <text>
//       puts the text (with its NUL) on the OLE clipboard under the registered
//       format and exits at once: ending OLE must leave the data on the clipboard.
//   framework_clipboard_peer get <format name> <output file>
//       writes the clipboard's data of that format to the file.
//
// Exit codes: 0 done, 1 bad arguments or OLE failure, 2 no such data, 3 write failure.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "ole_init.h"
#include "oledata.h"

int main(int argc, char** argv)
{
    if (argc != 4 || !AfxOleInit())
        return 1;
    const CLIPFORMAT format = AfxRegisterClipboardFormat(argv[2]);
    if (format == 0)
        return 1;
    if (std::strcmp(argv[1], "put") == 0) {
        const size_t size = std::strlen(argv[3]) + 1;
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE | GMEM_ZEROINIT, size);
        void* bytes = block != nullptr ? GlobalLock(block) : nullptr;
        if (bytes == nullptr)
            return 1;
        std::memcpy(bytes, argv[3], size);
        GlobalUnlock(block);
        auto* source = new COleDataSource;
        source->CacheGlobalData(format, block);
        return source->SetClipboard() ? 0 : 1;
    }
    if (std::strcmp(argv[1], "get") == 0) {
        COleDataObject data;
        if (!data.AttachClipboard() || !data.IsDataAvailable(format))
            return 2;
        HGLOBAL block = data.GetGlobalData(format);
        if (block == nullptr)
            return 2;
        const SIZE_T size = GlobalSize(block);
        const void* bytes = GlobalLock(block);
        FILE* out = std::fopen(argv[3], "wb");
        const bool written = out != nullptr && bytes != nullptr && std::fwrite(bytes, 1, size, out) == size;
        if (out != nullptr)
            std::fclose(out);
        GlobalUnlock(block);
        GlobalFree(block);
        return written ? 0 : 3;
    }
    return 1;
}
