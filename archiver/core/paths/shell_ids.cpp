/* Shell item-id lists: walking, sizing, joining and copying them with the shell's allocator,
 * display names as ANSI text, and system image list indexes. */
#include "paths.h"

#include <shlobj.h>

#include <cstring>

const ITEMIDLIST *pidl_next(const ITEMIDLIST *id)
{
    if (!id || id->mkid.cb == 0)
        return nullptr;
    return reinterpret_cast<const ITEMIDLIST *>(reinterpret_cast<const BYTE *>(id) + id->mkid.cb);
}

/* The byte size of a list with its 2-byte terminator; 0 for null. */
UINT pidl_size(const ITEMIDLIST *list)
{
    if (!list)
        return 0;
    UINT size = sizeof(USHORT);
    for (const ITEMIDLIST *id = list; id && id->mkid.cb; id = pidl_next(id))
        size += id->mkid.cb;
    return size;
}

void *shell_alloc_zeroed(UINT size)
{
    void *block = CoTaskMemAlloc(size);
    if (block)
        memset(block, 0, size);
    return block;
}

/* A new list: the first (may be null) followed by the second. */
ITEMIDLIST *pidl_append(const ITEMIDLIST *first, const ITEMIDLIST *second)
{
    const UINT size1 = first ? pidl_size(first) - sizeof(USHORT) : 0;
    const UINT size2 = pidl_size(second);
    auto *list = static_cast<ITEMIDLIST *>(shell_alloc_zeroed(size1 + (size2 ? size2 : sizeof(USHORT))));
    if (!list)
        return nullptr;
    if (size1)
        memcpy(list, first, size1);
    if (size2)
        memcpy(reinterpret_cast<BYTE *>(list) + size1, second, size2);
    return list;
}

/* A new list holding the first item id and a terminator. */
ITEMIDLIST *pidl_copy_first(const ITEMIDLIST *list)
{
    if (!list)
        return nullptr;
    const UINT size = list->mkid.cb;
    auto *copy = static_cast<ITEMIDLIST *>(shell_alloc_zeroed(size + sizeof(USHORT)));
    if (copy)
        memcpy(copy, list, size);
    return copy;
}

/**********************************************************************
 * strret_to_text
 *
 * The item's display name as ANSI text: wide strings converted (and freed), offsets into the
 * item and inline C strings copied; at most size - 1 characters.
 */
bool strret_to_text(IShellFolder *folder, const ITEMIDLIST *item, DWORD flags, char *out, int size)
{
    out[0] = '\0';
    STRRET name;
    if (FAILED(folder->GetDisplayNameOf(item, flags, &name)))
        return false;
    switch (name.uType) {
    case STRRET_WSTR:
        WideCharToMultiByte(CP_ACP, 0, name.pOleStr, -1, out, size, nullptr, nullptr);
        out[size - 1] = '\0';
        CoTaskMemFree(name.pOleStr);
        return true;
    case STRRET_OFFSET:
        lstrcpynA(out, reinterpret_cast<const char *>(item) + name.uOffset, size);
        return true;
    case STRRET_CSTR:
        lstrcpynA(out, name.cStr, size);
        return true;
    }
    return false;
}

int shell_icon_index(const ITEMIDLIST *pidl, UINT flags)
{
    SHFILEINFOA info = {};
    if (!SHGetFileInfoA(reinterpret_cast<LPCSTR>(pidl), 0, &info, sizeof info, flags))
        return -1;
    return info.iIcon;
}

/* A tree item's normal and open images from the system image list. */
void set_tree_item_icons(const ITEMIDLIST *pidl, TVITEMA *item)
{
    item->iImage = shell_icon_index(pidl, 0x4009);   /* SYSICONINDEX | SMALLICON | PIDL */
    item->iSelectedImage = shell_icon_index(pidl, 0x400B);   /* ... | OPENICON */
    item->mask |= TVIF_IMAGE | TVIF_SELECTEDIMAGE;
}
