// Entry points of the file layer for callers' own I/O: positioned reads and writes of caller bytes
// through the page layer, and streams opened with the engine's handle economy.
#include "kr_files.h"

#include "kr_instance.h"
#include "kr_int.h"
#include "kr_os.h"
#include "kr_pages.h"

namespace kr {

int ReadWriteRecord(int direction, int file, uint32_t position, void* buffer, int64_t length)
{
    SetError(0);
    FileControl* fc = GetFileControl(file);
    if (!fc)
        return EngineError();
    if (length < 0)
        return SetError(kErrNegativeLength);
    if (length > 0xFFFFFFFFll)
        return SetError(kErrLengthOverflow);
    if (length == 0)
        length = Get16(fc->header + hdr::kRecLen);
    if (!buffer)
        return SetError(kErrNoBuffer);
    return SetError(ReadWriteBlock(direction, fc, position, buffer, static_cast<uint32_t>(length)));
}

FILE* OpenStream(const char* path, const char* mode, int retries)
{
    for (int attempt = 0;; ++attempt) {
        FILE* f = path && mode ? os::OpenStream(path, mode) : nullptr;
        if (f || attempt >= retries || !path || !mode)
            return f;
        GiveUpOneHandle();   // none to give up: the next attempt may still find one closed elsewhere
    }
}

}  // namespace kr
