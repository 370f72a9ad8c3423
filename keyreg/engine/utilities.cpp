// Small utilities of the engine: byte reversal, the one-value test, the comparison of file names
// (superfile names compare their host part without regard to case and their member part
// exactly), the working folder, the text of the engine clock's time, and the clearing free.
#include "kr_instance.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace kr {

void ReverseBytes(void* buffer, size_t length)
{
    auto* p = static_cast<uint8_t*>(buffer);
    std::reverse(p, p + length);
}

bool AllBytesAre(const void* buffer, size_t length, uint8_t value)
{
    const auto* p = static_cast<const uint8_t*>(buffer);
    return std::all_of(p, p + length, [value](uint8_t b) { return b == value; });
}

int CompareFileNames(const char* a, const char* b)
{
    bool member = false;   // past the first "!" of both names
    for (;; ++a, ++b) {
        int ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
        if (!member) {
            ca = tolower(ca);
            cb = tolower(cb);
        }
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
        if (ca == '!')
            member = true;
    }
}

int WorkingFolder(char* buffer, size_t size)
{
    // Through the standard library, so that the engine stays free of platform calls outside kr_os.h.
    std::error_code ec;
    const std::string folder = std::filesystem::current_path(ec).string();
    if (ec)
        return SetError(kErrNameTooLong);
    size_t n = folder.size();
    bool slash = n > 0 && (folder[n - 1] == '\\' || folder[n - 1] == '/');
    if (!buffer || n + (slash ? 0 : 1) + 1 > size)
        return SetError(kErrNameTooLong);
    memcpy(buffer, folder.data(), n);
    if (!slash)
        buffer[n++] = '\\';
    buffer[n] = 0;
    return 0;
}

int TimeText(char* buffer, size_t size)
{
    time_t now = EngineNow();
    const struct tm* t = localtime(&now);
    const char* text = t ? asctime(t) : nullptr;
    if (!text || !buffer)
        return SetError(kErrNoBuffer);
    size_t n = strcspn(text, "\n");   // asctime ends in a line feed
    if (n + 1 > size)
        return SetError(kErrNameTooLong);
    memcpy(buffer, text, n);
    buffer[n] = 0;
    return 0;
}

void EngineRelease(void** block)
{
    if (!block)
        return;
    EngineFree(*block);
    *block = nullptr;
}

}  // namespace kr
