// Icons from program files: see icon_utils.h.
//
// An icon group resource (RT_GROUP_ICON) is a directory of the icon images (RT_ICON) of one
// icon; each entry gives width, height, colour count, bits per pixel, size and image id:
//
//   GRPICONDIR   reserved(2) type(2) count(2) then count entries of 14 bytes:
//   entry        width(1) height(1) colours(1) reserved(1) planes(2) bitCount(2) bytes(4) id(2)
#include "icon_utils.h"

#include <commctrl.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "framework/cstring.h"

namespace {

const char kMetricsKey[] = "Control Panel\\Desktop\\WindowMetrics";

// A group name: a string copied, or a numeric id.
struct GroupName
{
    bool numeric = false;
    WORD id = 0;
    CString text;
};

BOOL CALLBACK CollectGroup(HMODULE, LPCSTR, LPSTR name, LONG_PTR param)
{
    auto* names = reinterpret_cast<std::vector<GroupName>*>(param);
    GroupName g;
    if (IS_INTRESOURCE(name)) {
        g.numeric = true;
        g.id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
    } else {
        g.text = name;
    }
    names->push_back(g);
    return TRUE;
}

// The module loaded as data, and its icon groups in the order the system lists them.
class IconFile
{
public:
    explicit IconFile(LPCSTR path)
    {
        m_module = LoadLibraryExA(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
        if (m_module != nullptr)
            EnumResourceNamesA(m_module, RT_GROUP_ICON, CollectGroup, reinterpret_cast<LONG_PTR>(&m_groups));
    }
    ~IconFile()
    {
        if (m_module != nullptr)
            FreeLibrary(m_module);
    }
    IconFile(const IconFile&) = delete;
    IconFile& operator=(const IconFile&) = delete;

    HMODULE m_module = nullptr;
    std::vector<GroupName> m_groups;
};

#pragma pack(push, 1)
struct GroupEntry
{
    BYTE width;
    BYTE height;
    BYTE colours;
    BYTE reserved;
    WORD planes;
    WORD bitCount;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)

const size_t kGroupHeader = 6;

// Loads one resource; null and size 0 when missing.
const BYTE* LoadData(HMODULE module, LPCSTR name, LPCSTR type, DWORD& size)
{
    size = 0;
    HRSRC info = FindResourceA(module, name, type);
    if (info == nullptr)
        return nullptr;
    HGLOBAL data = LoadResource(module, info);
    if (data == nullptr)
        return nullptr;
    size = SizeofResource(module, info);
    return static_cast<const BYTE*>(LockResource(data));
}

HICON MakeIcon(HMODULE module, WORD imageId, int size)
{
    DWORD bytes = 0;
    const BYTE* bits = LoadData(module, MAKEINTRESOURCEA(imageId), RT_ICON, bytes);
    if (bits == nullptr)
        return nullptr;
    return CreateIconFromResourceEx(const_cast<BYTE*>(bits), bytes, TRUE, 0x00030000, size, size, 0);
}

// An icon file (".ico") holds one icon of several sizes: its 32 and 16 pixel images.
bool ExtractIconFilePair(LPCSTR path, HICON& large, HICON& small)
{
    if (path == nullptr || *path == '\0')
        return false;
    large = static_cast<HICON>(::LoadImageA(nullptr, path, IMAGE_ICON, 32, 32, LR_LOADFROMFILE));
    small = static_cast<HICON>(::LoadImageA(nullptr, path, IMAGE_ICON, 16, 16, LR_LOADFROMFILE));
    if (large != nullptr && small != nullptr)
        return true;
    if (large != nullptr)
        ::DestroyIcon(large);
    if (small != nullptr)
        ::DestroyIcon(small);
    large = small = nullptr;
    return false;
}

}  // namespace

int GetShellIconBitsPerPixel(bool& colourKnown)
{
    colourKnown = true;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kMetricsKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return ILC_COLOR4;
    char text[257] = "";
    DWORD type = 0, size = sizeof text - 1;
    const LONG rc = RegQueryValueExA(key, "Shell Icon BPP", nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ) || size < 2)
        return ILC_COLOR4;
    text[size] = '\0';  // the stored text need not end in a NUL
    char* end = nullptr;
    const long bpp = strtol(text, &end, 10);
    if (end == text || bpp < 16 || bpp > 32)
        return ILC_COLOR4;
    DEVMODEA mode = {};
    mode.dmSize = sizeof mode;
    if (!EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode) || mode.dmBitsPerPel < 4) {
        colourKnown = false;
        return ILC_COLOR4;
    }
    return mode.dmBitsPerPel >= 16 ? ILC_COLOR16 : ILC_COLOR4;
}

int FindIconGroupIndex(LPCSTR programFile, int groupId)
{
    IconFile file(programFile);
    for (size_t i = 0; i < file.m_groups.size(); ++i)
        if (file.m_groups[i].numeric && file.m_groups[i].id == groupId)
            return static_cast<int>(i);
    return -1;
}

bool ExtractIconPair(LPCSTR programFile, int index, HICON& large, HICON& small, int maxBitsPerPixel)
{
    large = nullptr;
    small = nullptr;
    IconFile file(programFile);
    if (file.m_module == nullptr || file.m_groups.empty())
        return index == 0 && ExtractIconFilePair(programFile, large, small);
    LPCSTR groupName = nullptr;
    if (index >= 0) {
        if (static_cast<size_t>(index) >= file.m_groups.size())
            return false;
        const GroupName& g = file.m_groups[static_cast<size_t>(index)];
        groupName = g.numeric ? MAKEINTRESOURCEA(g.id) : static_cast<LPCSTR>(g.text);
    } else {
        groupName = MAKEINTRESOURCEA(static_cast<WORD>(-index));
    }
    DWORD size = 0;
    const BYTE* dir = LoadData(file.m_module, groupName, RT_GROUP_ICON, size);
    if (dir == nullptr || size < kGroupHeader)
        return false;
    WORD count = 0;
    memcpy(&count, dir + 4, sizeof count);
    const GroupEntry* best16 = nullptr;
    const GroupEntry* best32 = nullptr;
    for (WORD i = 0; i < count; ++i) {
        if (kGroupHeader + (i + 1) * sizeof(GroupEntry) > size)
            break;  // a directory shorter than its count
        const auto* e = reinterpret_cast<const GroupEntry*>(dir + kGroupHeader + i * sizeof(GroupEntry));
        if (e->width != e->height || e->bitCount > maxBitsPerPixel)
            continue;
        const GroupEntry** slot = e->width == 16 ? &best16 : e->width == 32 ? &best32 : nullptr;
        if (slot != nullptr && (*slot == nullptr || e->bitCount > (*slot)->bitCount))
            *slot = e;
    }
    if (best16 == nullptr && best32 == nullptr)
        return false;
    large = MakeIcon(file.m_module, (best32 != nullptr ? best32 : best16)->id, 32);
    small = MakeIcon(file.m_module, (best16 != nullptr ? best16 : best32)->id, 16);
    return large != nullptr || small != nullptr;
}
