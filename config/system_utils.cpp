// Small system services: see system_utils.h.
#include "system_utils.h"

#include <cstring>

#include "framework/oledata.h"

namespace {
// Puts text on the clipboard through an OLE data source and reads machine-wide DWORD values below
// the key named here; each function reports failure by its return value alone.
const char kMachineGlobalKey[] = "Software\\Ostrand Works\\Quillon\\Global";
}

bool CopyTextToClipboard(LPCSTR text)
{
    if (text == nullptr)
        return false;
    // The count includes the terminating zero, which marks the end of CF_TEXT data: "abc" takes 4
    // bytes.
    const size_t size = strlen(text) + 1;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT, size);
    if (block == nullptr)
        return false;
    void* data = GlobalLock(block);
    if (data == nullptr) {
        GlobalFree(block);
        return false;
    }
    memcpy(data, text, size);
    GlobalUnlock(block);
    auto* source = new COleDataSource;
    source->CacheGlobalData(CF_TEXT, block);
    return source->SetClipboard() != FALSE;  // the clipboard owns the source from here on
}

bool ReadMachineGlobalDword(LPCSTR name, DWORD& value)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kMachineGlobalKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    // The data goes into a local first, so value keeps the caller's content on failure. A value of
    // 2 bytes fails the size test.
    DWORD type = 0, read = 0, size = sizeof read;
    const LONG rc = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&read), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || size != sizeof read)
        return false;
    value = read;
    return true;
}

DWORD IsPasswordSavingDisabled()
{
    DWORD value = 0;
    if (!ReadMachineGlobalDword("Disable Passwords", value))
        return 0;
    return value;
}
