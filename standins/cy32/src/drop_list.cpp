// Drop-file lists (see drop_list.h).
#include "drop_list.h"

#include <shlobj.h>

#include <cstring>

namespace cy32 {

namespace {
const SIZE_T kHeader = sizeof(DROPFILES);
static_assert(sizeof(DROPFILES) == 20, "the drop-file header is 20 bytes");
}  // namespace

HGLOBAL create_drop_list(const POINT *point, BOOL nonclient)
{
    // Zero-filling supplies both closing NULs, and a drop point of 0,0 when the caller gives none.
    // The block is 22 bytes.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_SHARE, kHeader + 2);
    if (!block)
        return nullptr;
    auto *drop = static_cast<DROPFILES *>(GlobalLock(block));
    if (!drop) {
        GlobalFree(block);
        return nullptr;
    }
    drop->pFiles = static_cast<DWORD>(kHeader);
    if (point)
        drop->pt = *point;
    drop->fNC = nonclient ? TRUE : FALSE;
    drop->fWide = FALSE;
    GlobalUnlock(block);
    return block;
}

// On success the caller must go on with the returned handle, since the block may have moved. A
// refusal before the reallocation leaves the list as it was.
HGLOBAL append_drop_file(HGLOBAL list, const char *name)
{
    if (!list || !name || !*name)
        return nullptr;
    // GlobalSize may report more than was asked for, so it serves as a bound and the end is found
    // by scanning.
    SIZE_T size = GlobalSize(list);
    if (size < kHeader + 1)
        return nullptr;
    // Find the list's end: the empty name after the last one, inside the block.
    auto *base = static_cast<char *>(GlobalLock(list));
    if (!base)
        return nullptr;
    DWORD names = reinterpret_cast<DROPFILES *>(base)->pFiles;
    if (names < kHeader || names >= size || reinterpret_cast<DROPFILES *>(base)->fWide) {
        GlobalUnlock(list);
        return nullptr;
    }
    SIZE_T end = names;
    // With one name "A" at 20, end goes to 21, then past the NUL to 22, where the empty name stops
    // the loop.
    while (end < size && base[end] != '\0') {
        while (end < size && base[end] != '\0')
            ++end;
        ++end;  // past this name's NUL
    }
    // The block must be unlocked so that the reallocation can move it; base is stale from here on.
    GlobalUnlock(list);
    if (end >= size)
        return nullptr;  // no final NUL: not a list we made

    SIZE_T len = std::strlen(name);
    // A four-letter name in a new list: 20 + 4 + 2 = 26 bytes, with the NULs at 24 and 25.
    SIZE_T new_size = end + len + 2;
    HGLOBAL grown = GlobalReAlloc(list, new_size, GMEM_MOVEABLE | GMEM_ZEROINIT);
    if (!grown)
        return nullptr;
    base = static_cast<char *>(GlobalLock(grown));
    if (!base)
        return nullptr;
    std::memcpy(base + end, name, len);
    base[end + len] = '\0';
    base[end + len + 1] = '\0';
    GlobalUnlock(grown);
    return grown;
}

}  // namespace cy32
