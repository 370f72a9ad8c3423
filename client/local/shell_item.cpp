// ShellItem and the shell path services (see shell_item.h).
#include "shell_item.h"

#include <shellapi.h>

#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>

#include "config/path_utils.h"
#include "ftp/fileobject.h"

namespace {

// Represents items of the shell namespace as ShellItem objects, each a parent IShellFolder plus an
// item-id list, and converts between them, paths and folder listings. Enumeration creates children
// that share one copy of their folder's list and arrive with their attribute bits and directory
// entry; text paths are instead parsed component by component into an absolute list. Further
// answers, such as attributes, icons, type names and file facts, are asked when first needed and
// then kept. References to the parent folder are counted along with those of the item, so items
// are given up through Release.
IShellFolder* DesktopFolder()
{
    IShellFolder* desktop = nullptr;
    if (FAILED(::SHGetDesktopFolder(&desktop)))
        return nullptr;
    return desktop;
}

LPITEMIDLIST SpecialFolderList(int csidl)
{
    LPITEMIDLIST list = nullptr;
    if (FAILED(::SHGetSpecialFolderLocation(nullptr, csidl, &list)))
        return nullptr;
    return list;
}

bool IsSpecialFolder(LPCITEMIDLIST list, int csidl)
{
    LPITEMIDLIST special = SpecialFolderList(csidl);
    if (special == nullptr)
        return false;
    const bool same = ::ILIsEqual(special, list) != FALSE;
    ::CoTaskMemFree(special);
    return same;
}

// Text of a STRRET, freeing what the shell allocated.
bool StrRetToText(STRRET& value, LPCITEMIDLIST id, CString& text)
{
    // The shell chooses among three forms of answer. Only the wide string is separately allocated
    // and has to be freed, which is done before the conversion result is tested.
    switch (value.uType) {
    case STRRET_WSTR: {
        char buffer[MAX_PATH * 2];
        const int n = ::WideCharToMultiByte(CP_ACP, 0, value.pOleStr, -1, buffer, sizeof(buffer), nullptr, nullptr);
        ::CoTaskMemFree(value.pOleStr);
        if (n == 0)
            return false;
        text = buffer;
        return true;
    }
    case STRRET_OFFSET:
        // This form points into the id itself, so the caller must pass the very id it asked about.
        text = reinterpret_cast<const char*>(id) + value.uOffset;
        return true;
    case STRRET_CSTR:
        text = value.cStr;
        return true;
    default:
        return false;
    }
}

// The parent folder and the absolute list of what a walk produced: the parent is bound from the
// list without its last id, so a parser that answers several ids at once still gives the folder
// that holds the last one.
BOOL FinishParse(LPITEMIDLIST absolute, IShellFolder** parent, LPITEMIDLIST* list)
{
    // Takes over the absolute list: it is freed on each failure path and handed to the caller on
    // success, together with a referenced parent folder.
    IShellFolder* desktop = DesktopFolder();
    if (desktop == nullptr) {
        ::CoTaskMemFree(absolute);
        return FALSE;
    }
    LPITEMIDLIST parentList = ::ILClone(absolute);
    ::ILRemoveLastID(parentList);
    IShellFolder* folder = nullptr;
    // An empty parent list means the desktop, which is used directly. The extra reference balances
    // the Release of desktop below.
    if (parentList->mkid.cb == 0) {
        folder = desktop;
        folder->AddRef();
    } else if (FAILED(desktop->BindToObject(parentList, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&folder)))) {
        folder = nullptr;
    }
    ::ILFree(parentList);
    desktop->Release();
    if (folder == nullptr) {
        ::CoTaskMemFree(absolute);
        return FALSE;
    }
    *parent = folder;
    *list = absolute;
    return TRUE;
}

// The extension of a file name, lower case, for the per-type caches; empty for none.
std::string LowerExtension(const char* name)
{
    // The last dot counts: "a.tar.GZ" gives "gz", while "readme" and "readme." both give an empty
    // text.
    const char* dot = std::strrchr(name, '.');
    std::string extension = dot != nullptr ? dot + 1 : "";
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

// Files whose icon is their own (programs, shortcuts, icons): asked of the item itself.
bool HasOwnIcon(const std::string& extension)
{
    // Their icon can differ from file to file, so an answer cached per extension would show one
    // program's icon for all.
    return extension == "exe" || extension == "lnk" || extension == "ico" || extension == "cur" ||
           extension == "ani" || extension == "url" || extension == "pif" || extension == "scr";
}

// What the shell says of a file type (icon or type name), asked once per extension: asking per
// item makes the shell look each file up on disk again.
bool TypeInfoOf(const std::string& extension, UINT flags, SHFILEINFOA& info)
{
    // The name is made up: with SHGFI_USEFILEATTRIBUTES the shell goes by the extension and the
    // given attributes, and the file need not exist.
    const std::string name = "x." + extension;
    return ::SHGetFileInfoA(name.c_str(), FILE_ATTRIBUTE_NORMAL, &info, sizeof(info), flags | SHGFI_USEFILEATTRIBUTES) != 0;
}

}  // namespace

// --- Item id lists --------------------------------------------------------------------------

UINT IdListSize(LPCITEMIDLIST list)
{
    // The two-byte terminator is not counted: ids of 20 and 30 bytes give 50, though the list
    // takes 52. Callers that allocate add sizeof(USHORT).
    UINT size = 0;
    if (list == nullptr)
        return 0;
    for (auto* p = reinterpret_cast<const BYTE*>(list); reinterpret_cast<LPCITEMIDLIST>(p)->mkid.cb != 0;) {
        const UINT cb = reinterpret_cast<LPCITEMIDLIST>(p)->mkid.cb;
        size += cb;
        p += cb;
    }
    return size;
}

LPITEMIDLIST ConcatIdLists(LPCITEMIDLIST a, LPCITEMIDLIST b)
{
    // Either list may be null and then counts as empty. Two nulls give a bare terminator, the list
    // of the desktop, and one null makes this a plain copy. The caller frees the result with
    // CoTaskMemFree.
    const UINT sizeA = IdListSize(a);
    const UINT sizeB = IdListSize(b);
    auto* result = static_cast<BYTE*>(::CoTaskMemAlloc(sizeA + sizeB + sizeof(USHORT)));
    if (result == nullptr)
        return nullptr;
    if (sizeA != 0)
        std::memcpy(result, a, sizeA);
    if (sizeB != 0)
        std::memcpy(result + sizeA, b, sizeB);
    std::memset(result + sizeA + sizeB, 0, sizeof(USHORT));
    return reinterpret_cast<LPITEMIDLIST>(result);
}

std::shared_ptr<const ITEMIDLIST> ShareIdList(LPCITEMIDLIST list)
{
    // A null list still gives a valid empty one, so a null result here means that memory ran out.
    LPITEMIDLIST copy = ConcatIdLists(list, nullptr);
    if (copy == nullptr)
        return nullptr;
    return std::shared_ptr<const ITEMIDLIST>(copy, [](const ITEMIDLIST* p) { ::CoTaskMemFree(const_cast<ITEMIDLIST*>(p)); });
}

// --- ShellItem ------------------------------------------------------------------------------

ShellItem::ShellItem(IShellFolder* parent, LPCITEMIDLIST parentList, LPCITEMIDLIST childId, DWORD attributes,
                     DWORD mask)
    : m_parent(parent), m_attributes(attributes & mask), m_mask(mask)
{
    if (m_parent != nullptr)
        m_parent->AddRef();
    // The absolute list is built at once, and m_lastOffset records where the child's id begins in
    // it: behind a 20-byte parent list that is byte 20.
    m_list = ConcatIdLists(parentList, childId);
    m_lastOffset = IdListSize(parentList);
}

ShellItem::ShellItem(IShellFolder* parent, std::shared_ptr<const ITEMIDLIST> parentList, LPCITEMIDLIST childId,
                     DWORD attributes, DWORD mask)
    : m_parent(parent), m_sharedParent(std::move(parentList)), m_attributes(attributes & mask), m_mask(mask)
{
    if (m_parent != nullptr)
        m_parent->AddRef();
    if (m_sharedParent == nullptr)
        return;  // no memory for the parent's list: an item without a list, as when its copy fails
    // Keeps a copy of just the child's id. The absolute list stays unbuilt until GetIdList is
    // asked, which spares a large folder one full list per row.
    m_child = ConcatIdLists(childId, nullptr);
    m_lastOffset = IdListSize(m_sharedParent.get());
}

ShellItem::ShellItem(IShellFolder* parent, LPCITEMIDLIST absoluteList) : m_parent(parent)
{
    if (m_parent != nullptr)
        m_parent->AddRef();
    m_list = ConcatIdLists(absoluteList, nullptr);
    // An empty list has no last id to find, so the offset is 0. For ids of 20 and 30 bytes the
    // last one begins at 20.
    LPCITEMIDLIST last = m_list != nullptr && m_list->mkid.cb != 0 ? ::ILFindLastID(m_list) : m_list;
    m_lastOffset = last != nullptr ? static_cast<UINT>(reinterpret_cast<const BYTE*>(last) - reinterpret_cast<const BYTE*>(m_list)) : 0;
    // An item without a parent stands for the desktop. No parent can be asked for its attributes
    // later, so they are all settled here.
    if (m_parent == nullptr) {
        m_attributes = kDefaultDesktopAttributes;
        IShellFolder* desktop = DesktopFolder();
        if (desktop != nullptr) {
            // The desktop answers for itself when asked with an empty list.
            SFGAOF bits = 0xFFFFFFFF;
            LPCITEMIDLIST self = m_list;
            // Bits that come back untouched are taken as no answer, and the default attributes
            // stay.
            if (SUCCEEDED(desktop->GetAttributesOf(1, &self, &bits)) && bits != 0xFFFFFFFF)
                m_attributes = bits;
            desktop->Release();
        }
        // With all bits marked as known, GetAttributes answers from the cache and does not reach
        // its test for a missing parent.
        m_mask = 0xFFFFFFFF;
    }
}

// Frees the lists but leaves the parent folder alone: Release gives up that reference, so deleting
// an item directly would leak it.
ShellItem::~ShellItem()
{
    ::CoTaskMemFree(m_list);
    ::CoTaskMemFree(m_child);
}

LPCITEMIDLIST ShellItem::GetIdList() const
{
    // Built on first use and then kept; the item owns the memory. The result is null when the copy
    // failed, and the next call then tries again.
    if (m_list == nullptr && m_child != nullptr)
        m_list = ConcatIdLists(m_sharedParent.get(), m_child);
    return m_list;
}

const BYTE* ShellItem::ParentBytes() const
{
    // Either source begins with the parent's m_lastOffset bytes, so callers can read those without
    // forcing the absolute list to be built.
    return reinterpret_cast<const BYTE*>(m_child != nullptr ? m_sharedParent.get() : m_list);
}

ShellItem* ShellItem::Clone() const
{
    // A child that came with a shared parent list goes on sharing it. The other kind passes its
    // whole list as the child part with no parent part.
    auto* copy = m_child != nullptr ? new ShellItem(m_parent, m_sharedParent, m_child, m_attributes, m_mask)
                                    : new ShellItem(m_parent, nullptr, m_list, m_attributes, m_mask);
    // Needed for the second kind, whose constructor saw no parent list and set the offset to 0.
    copy->m_lastOffset = m_lastOffset;
    // The answers already obtained go along, so a copy does not ask the shell or the disk again.
    copy->m_icon = m_icon;
    copy->m_openIcon = m_openIcon;
    copy->m_typeLoaded = m_typeLoaded;
    copy->m_typeName = m_typeName;
    copy->m_findLoaded = m_findLoaded;
    copy->m_findValid = m_findValid;
    copy->m_findIsEntry = m_findIsEntry;
    copy->m_facts = m_facts;
    copy->m_findName = m_findName;
    copy->m_idLoaded = m_idLoaded;
    copy->m_idEntry = m_idEntry;
    copy->m_idAttributes = m_idAttributes;
    copy->m_idName = m_idName;
    copy->m_folderPath = m_folderPath;
    return copy;
}

void ShellItem::AddRef()
{
    ++m_references;
    if (m_parent != nullptr)
        m_parent->AddRef();
}

void ShellItem::Release()
{
    // The parent holds one reference per item reference: the first was taken at construction.
    IShellFolder* parent = m_parent;
    // The item may be gone after this, which is why the parent was read into a local before the
    // count went down.
    if (--m_references == 0)
        delete this;
    if (parent != nullptr)
        parent->Release();
}

LPITEMIDLIST ShellItem::GetParentIdList() const
{
    // Copies the bytes before the last id and ends them with a zero id. For a direct child of the
    // desktop the result is an empty list. The caller frees it with CoTaskMemFree.
    auto* result = static_cast<BYTE*>(::CoTaskMemAlloc(m_lastOffset + sizeof(USHORT)));
    if (result == nullptr)
        return nullptr;
    if (m_lastOffset != 0)
        std::memcpy(result, ParentBytes(), m_lastOffset);
    std::memset(result + m_lastOffset, 0, sizeof(USHORT));
    return reinterpret_cast<LPITEMIDLIST>(result);
}

BOOL ShellItem::GetAttributes(DWORD* mask)
{
    // The mask goes in as the bits asked for and comes out as those that are set. If all of them
    // are known, no shell call is made; on failure the mask is left as it was.
    if ((m_mask & *mask) == *mask) {
        *mask &= m_attributes;
        return TRUE;
    }
    if (m_parent == nullptr)
        return FALSE;
    // Only the unknown bits are asked, since some attributes are slow to determine. If folder is
    // known and folder and link are asked, the shell is asked for link alone.
    const DWORD missing = *mask & ~m_mask;
    SFGAOF bits = missing;
    LPCITEMIDLIST id = GetRelativeId();
    if (FAILED(m_parent->GetAttributesOf(1, &id, &bits)))
        return FALSE;
    // The reply is limited to the bits asked for, because a folder may return others that must not
    // be recorded as known.
    m_attributes = (m_attributes & m_mask) | (bits & missing);
    m_mask |= missing;
    *mask &= m_attributes;
    return TRUE;
}

BOOL ShellItem::HasAttributes(DWORD bits)
{
    DWORD mask = bits;
    // True when every given bit is set; a failed query counts as not set.
    return GetAttributes(&mask) && mask == bits;
}

BOOL ShellItem::HasFileAttribute(DWORD bit)
{
    return IsFileSystemEntry() && (GetEntryAttributes() & bit) != 0;
}

void ShellItem::SetIdEntry(const WIN32_FIND_DATAA* entry)
{
    // Set even when there is no entry, so a null or nameless one is remembered as "asked, none"
    // and LoadIdEntry does not repeat the query.
    m_idLoaded = true;
    m_idEntry = entry != nullptr && entry->cFileName[0] != '\0';
    m_idAttributes = m_idEntry ? entry->dwFileAttributes : 0;
    if (m_idEntry)
        m_idName = entry->cFileName;
    else
        m_idName.Empty();
}

bool ShellItem::LoadIdEntry()
{
    if (!m_idLoaded) {
        WIN32_FIND_DATAA entry = {};
        // The find data stored in the id itself is read, relative to the parent folder; without a
        // parent there is nothing to ask.
        const bool found = m_parent != nullptr && IsInFileSystem() &&
                           SUCCEEDED(::SHGetDataFromIDListA(m_parent, GetRelativeId(), SHGDFIL_FINDDATA, &entry, sizeof entry));
        SetIdEntry(found ? &entry : nullptr);
    }
    return m_idEntry;
}

BOOL ShellItem::IsFileSystemEntry()
{
    if (!IsInFileSystem())
        return FALSE;
    if (LoadIdEntry())
        return TRUE;
    // Reached when the id carries no entry. A drive root has valid facts too, but that branch of
    // LoadFindData does not mark it as an entry.
    return LoadFindData() && m_findIsEntry;
}

CString ShellItem::GetEntryName()
{
    // The id's own entry is preferred because it costs no disk access; the facts of the path are
    // the fallback, and an empty name means neither was available.
    if (LoadIdEntry())
        return m_idName;
    return LoadFindData() ? m_findName : CString();
}

DWORD ShellItem::GetEntryAttributes()
{
    if (LoadIdEntry())
        return m_idAttributes;
    return LoadFindData() ? m_facts.attributes : 0;
}

BOOL ShellItem::GetDisplayName(CString& text, DWORD flags)
{
    STRRET value = {};
    if (m_parent == nullptr) {
        IShellFolder* desktop = DesktopFolder();
        if (desktop == nullptr)
            return FALSE;
        // The desktop has no parent to name it, so the desktop folder is asked with the item's own
        // list.
        const HRESULT hr = desktop->GetDisplayNameOf(GetIdList(), flags, &value);
        desktop->Release();
        return SUCCEEDED(hr) && StrRetToText(value, GetIdList(), text);
    }
    LPCITEMIDLIST id = GetRelativeId();
    if (FAILED(m_parent->GetDisplayNameOf(id, flags, &value)))
        return FALSE;
    return StrRetToText(value, id, text);
}

int ShellItem::GetIconIndex()
{
    // A plain directory shows the system's folder icon, asked once (asking per item costs a
    // millisecond under Wine, for every folder the tree inserts). One marked read-only or
    // system may carry an icon of its own (desktop.ini) and is asked about itself.
    if (m_icon < 0 && IsFileSystemFolderNoAncestor() && !IsLink() &&
        !(GetEntryAttributes() & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM))) {
        // -2 means not asked yet and -1 that the shell gave no icon, so a failure is not asked
        // again for later folders.
        static int s_folderIcon = -2;
        if (s_folderIcon == -2) {
            SHFILEINFOA info = {};
            s_folderIcon = ::SHGetFileInfoA("x", FILE_ATTRIBUTE_DIRECTORY, &info, sizeof(info),
                                            SHGFI_USEFILEATTRIBUTES | SHGFI_SYSICONINDEX | SHGFI_SMALLICON) != 0
                               ? info.iIcon
                               : -1;
        }
        // If this is -1, m_icon stays negative and the last block below asks about the item
        // itself.
        m_icon = s_folderIcon;
    }
    if (m_icon < 0 && IsPlainFile() && !HasOwnIcon(LowerExtension(GetEntryName()))) {
        static std::unordered_map<std::string, int> s_icons;
        const std::string extension = LowerExtension(GetEntryName());
        auto found = s_icons.find(extension);
        if (found == s_icons.end()) {
            SHFILEINFOA info = {};
            const int icon = TypeInfoOf(extension, SHGFI_SYSICONINDEX | SHGFI_SMALLICON, info) ? info.iIcon : -1;
            // A failure is stored as -1 as well, so the extension is looked up once, and its files
            // then fall through to the query by item.
            found = s_icons.emplace(extension, icon).first;
        }
        m_icon = found->second;
    }
    // The general case: virtual items, links, files with their own icon, and whatever the shared
    // answers above left open. The id list is passed in place of a path, as SHGFI_PIDL announces.
    if (m_icon < 0) {
        SHFILEINFOA info = {};
        if (::SHGetFileInfoA(reinterpret_cast<LPCSTR>(GetIdList()), 0, &info, sizeof(info),
                             SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_SMALLICON) != 0)
            m_icon = info.iIcon;
    }
    return m_icon;
}

int ShellItem::GetOpenIconIndex()
{
    // Kept apart from the normal icon. A failure leaves it negative, so the next call asks again.
    if (m_openIcon < 0) {
        SHFILEINFOA info = {};
        if (::SHGetFileInfoA(reinterpret_cast<LPCSTR>(GetIdList()), 0, &info, sizeof(info),
                             SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_OPENICON) != 0)
            m_openIcon = info.iIcon;
    }
    return m_openIcon;
}

const CString& ShellItem::GetTypeName()
{
    // Plain files share one type name per extension. Links are left out and asked about
    // individually below.
    if (!m_typeLoaded && IsPlainFile() && !IsLink()) {
        static std::unordered_map<std::string, CString> s_types;
        const std::string extension = LowerExtension(GetEntryName());
        auto found = s_types.find(extension);
        if (found == s_types.end()) {
            SHFILEINFOA info = {};
            // An empty name is cached for a failed query too, so the extension is not asked again.
            found = s_types.emplace(extension, TypeInfoOf(extension, SHGFI_TYPENAME, info) ? CString(info.szTypeName) : CString()).first;
        }
        m_typeLoaded = true;
        m_typeName = found->second;
    }
    if (!m_typeLoaded) {
        // Marked before the call, so a failed query leaves an empty name and is not repeated.
        m_typeLoaded = true;
        SHFILEINFOA info = {};
        if (::SHGetFileInfoA(reinterpret_cast<LPCSTR>(GetIdList()), 0, &info, sizeof(info), SHGFI_PIDL | SHGFI_TYPENAME) != 0)
            m_typeName = info.szTypeName;
    }
    return m_typeName;
}

// Only for a file-system item: the attributes, times and size of its path, and the name its
// path ends in (the on-disk spelling: the path is made of the names the folder listed); a bare
// drive root that exists takes its attributes with zero times and size and the path as the
// name. Remembered either way. Asked by path, not by a find: Wine answers a find of one name by
// scanning its whole folder (milliseconds per row in a folder of 10,000 files).
BOOL ShellItem::LoadFindData()
{
    if (m_findLoaded)
        return m_findValid;
    // Set before the work begins, so each early return below counts as a remembered failure. Only
    // SetFindData can still supply facts afterwards.
    m_findLoaded = true;
    m_findValid = false;
    m_facts = EntryFacts();
    m_findName.Empty();
    char path[MAX_PATH];
    if (!IsInFileSystem())
        return FALSE;
    if (m_folderPath != nullptr && LoadIdEntry()) {
        std::string joined = *m_folderPath;
        if (!joined.empty() && joined.back() != '\\')
            joined += '\\';
        joined += static_cast<LPCSTR>(m_idName);
        // The buffer holds MAX_PATH bytes with the terminating zero, so 259 characters is the
        // longest path that fits.
        if (joined.size() >= MAX_PATH)
            return FALSE;
        std::memcpy(path, joined.c_str(), joined.size() + 1);
    } else if (!::SHGetPathFromIDListA(GetIdList(), path)) {
        return FALSE;
    }
    if (IsDriveRootPath(path)) {
        const DWORD attributes = ::GetFileAttributesA(path);
        if (attributes != INVALID_FILE_ATTRIBUTES) {
            m_facts.attributes = attributes;
            m_findName = path;
            m_findValid = true;
        }
        return m_findValid;
    }
    WIN32_FILE_ATTRIBUTE_DATA facts = {};
    const char* name = std::strrchr(path, '\\');
    name = name != nullptr ? name + 1 : path;
    // A path that ends in a backslash has no last name to record and is refused before the disk is
    // asked.
    if (*name == '\0' || !::GetFileAttributesExA(path, GetFileExInfoStandard, &facts))
        return FALSE;
    WIN32_FIND_DATAA found = {};
    // The facts are brought into the shape of find data so that one method, SetFacts, stores them
    // for this route and for SetFindData.
    FindDataFromFacts(facts, name, found);
    SetFacts(found);
    m_findValid = true;
    m_findIsEntry = true;
    return TRUE;
}

void ShellItem::SetFacts(const WIN32_FIND_DATAA& data)
{
    // Stores the values alone; the callers set the flags that make them count as loaded and valid.
    m_facts.attributes = data.dwFileAttributes;
    m_facts.sizeHigh = data.nFileSizeHigh;
    m_facts.sizeLow = data.nFileSizeLow;
    m_facts.created = data.ftCreationTime;
    m_facts.accessed = data.ftLastAccessTime;
    m_facts.written = data.ftLastWriteTime;
    // Mostly the id's own name: the same text, kept once.
    if (m_idEntry && m_idName == data.cFileName)
        m_findName = m_idName;
    else
        m_findName = data.cFileName;
}

WIN32_FIND_DATAA ShellItem::GetFindData() const
{
    // Rebuilt from the kept facts. Fields that are not kept, such as the short name, are zero, and
    // without a prior load the facts are empty too.
    WIN32_FIND_DATAA data = {};
    data.dwFileAttributes = m_facts.attributes;
    data.ftCreationTime = m_facts.created;
    data.ftLastAccessTime = m_facts.accessed;
    data.ftLastWriteTime = m_facts.written;
    data.nFileSizeHigh = m_facts.sizeHigh;
    data.nFileSizeLow = m_facts.sizeLow;
    lstrcpynA(data.cFileName, m_findName, MAX_PATH);
    return data;
}

void ShellItem::SetFindData(const WIN32_FIND_DATAA& data)
{
    // Facts from a folder listing take the place of a query by path: with the flags below set,
    // LoadFindData returns at once.
    SetFacts(data);
    m_findLoaded = true;
    m_findValid = true;
    m_findIsEntry = true;
}

BOOL ShellItem::IsSameShellItem(const ShellItem& other) const
{
    const BYTE* parentBytes = ParentBytes();
    const BYTE* otherParentBytes = other.ParentBytes();
    if (parentBytes == nullptr || otherParentBytes == nullptr)
        return FALSE;
    // The same bytes name the same item; two children of the same parent are compared by that
    // parent alone. Only other pairs are compared level by level from the desktop, which binds
    // into every folder on the way (a tree revealing a path compares each node's siblings).
    LPCITEMIDLIST own = GetRelativeId();
    LPCITEMIDLIST theirs = other.GetRelativeId();
    const UINT ownSize = IdListSize(own);
    const UINT theirSize = IdListSize(theirs);
    // The lengths are compared first, so memcmp reads no further than both parent lists reach.
    const bool sameParent =
        m_lastOffset == other.m_lastOffset && std::memcmp(parentBytes, otherParentBytes, m_lastOffset) == 0;
    if (sameParent && ownSize == theirSize && std::memcmp(own, theirs, ownSize) == 0)
        return TRUE;
    if (sameParent && m_parent != nullptr && ownSize != 0 && theirSize != 0) {
        const HRESULT hr = m_parent->CompareIDs(0, own, theirs);
        // The code part of the result is 0 for equal ids. A folder that cannot compare them leaves
        // the decision to the absolute lists below.
        if (SUCCEEDED(hr))
            return HRESULT_CODE(hr) == 0;
    }
    // For items from an enumeration this may build the absolute list, which is why the cheaper
    // tests come first.
    LPCITEMIDLIST list = GetIdList();
    LPCITEMIDLIST otherList = other.GetIdList();
    if (list == nullptr || otherList == nullptr)
        return FALSE;
    const UINT size = IdListSize(list);
    if (size == IdListSize(otherList) && std::memcmp(list, otherList, size) == 0)
        return TRUE;
    return ::ILIsEqual(list, otherList);
}

BOOL ShellItem::IsMyComputer() const
{
    return IsSpecialFolder(GetIdList(), CSIDL_DRIVES);
}

BOOL ShellItem::IsNetworkNeighborhood() const
{
    return IsSpecialFolder(GetIdList(), CSIDL_NETWORK);
}

// --- Shell path services --------------------------------------------------------------------

BOOL ParsePathToIdList(LPCSTR path, IShellFolder** parent, LPITEMIDLIST* list)
{
    *parent = nullptr;
    *list = nullptr;
    if (path == nullptr)
        return FALSE;
    // The number of leading backslashes selects the form: none is a drive path and five a marker
    // as LocalFolderMarker writes it. For the desktop the parent stays null and the list is empty.
    // On success the caller frees the list and releases a parent that is not null.
    int slashes = 0;
    while (path[slashes] == '\\')
        ++slashes;
    // Nothing but backslashes fails, except the desktop's own marker of five, which must read
    // back as the desktop it was written for.
    if (path[slashes] == '\0' && slashes != 5)
        return FALSE;
    if (slashes == 2) {
        *list = ConcatIdLists(nullptr, nullptr);  // the desktop
        return *list != nullptr;
    }
    if (slashes == 5) {
        if (path[5] == '\0') {
            *list = ConcatIdLists(nullptr, nullptr);
            return *list != nullptr;
        }
        // N after the marker means the network folder; any other letter gives the list of drives.
        LPITEMIDLIST special = SpecialFolderList(path[5] == 'N' ? CSIDL_NETWORK : CSIDL_DRIVES);
        return special != nullptr && FinishParse(special, parent, list);
    }
    if (slashes != 0)
        return FALSE;

    IShellFolder* desktop = DesktopFolder();
    // Drives are children of this folder, so the walk starts from it. An empty path takes no step
    // and yields the folder itself.
    LPITEMIDLIST absolute = SpecialFolderList(CSIDL_DRIVES);
    IShellFolder* folder = nullptr;
    if (desktop == nullptr || absolute == nullptr ||
        FAILED(desktop->BindToObject(absolute, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&folder))))
        folder = nullptr;
    if (desktop != nullptr)
        desktop->Release();
    // From here ok guards each step: once one fails, the loop ends and the clean-up below runs.
    bool ok = folder != nullptr;
    for (const char* start = path; ok && *start != '\0';) {
        const char* end = std::strchr(start, '\\');
        const size_t length = end != nullptr ? static_cast<size_t>(end - start) : std::strlen(start);
        if (length > MAX_PATH) {
            ok = false;  // a component too long for the shell is refused, never cut
            break;
        }
        // Empty components from doubled or trailing backslashes are skipped.
        if (length != 0) {
            char component[MAX_PATH + 2];
            std::memcpy(component, start, length);
            component[length] = '\0';
            // The shell's parser knows a drive by its root, so "C:" becomes "C:\". The array has
            // room for the extra character.
            if (length == 2 && component[1] == ':')
                lstrcatA(component, "\\");  // a drive root
            WCHAR wide[MAX_PATH + 2];
            ok = ::MultiByteToWideChar(CP_ACP, 0, component, -1, wide, MAX_PATH + 2) != 0;
            LPITEMIDLIST id = nullptr;
            ULONG eaten = 0;
            // The name is parsed by the folder reached so far, so the id is relative to that
            // folder.
            ok = ok && SUCCEEDED(folder->ParseDisplayName(nullptr, nullptr, wide, &eaten, &id, nullptr)) && id != nullptr;
            if (ok) {
                // The list grows by one step each round and the old one is freed. If memory runs
                // out, absolute is null, which CoTaskMemFree accepts at the end.
                LPITEMIDLIST grown = ConcatIdLists(absolute, id);
                ::CoTaskMemFree(absolute);
                absolute = grown;
                ok = absolute != nullptr;
                const bool more = end != nullptr && end[1] != '\0';
                if (ok && more) {
                    IShellFolder* child = nullptr;
                    ok = SUCCEEDED(folder->BindToObject(id, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&child)));
                    folder->Release();
                    // The old folder is already released, so after a failed bind the pointer must
                    // be null or it would be released twice.
                    folder = ok ? child : nullptr;
                }
            }
            if (id != nullptr)
                ::CoTaskMemFree(id);
        }
        start = end != nullptr ? end + 1 : start + length;
    }
    if (folder != nullptr)
        folder->Release();
    if (!ok) {
        ::CoTaskMemFree(absolute);
        return FALSE;
    }
    return FinishParse(absolute, parent, list);
}

ShellItem* CreateLocalItemFromPath(LPCSTR path)
{
    IShellFolder* parent = nullptr;
    LPITEMIDLIST list = nullptr;
    if (!ParsePathToIdList(path, &parent, &list))
        return nullptr;
    // The item makes its own copy of the list and takes its own reference on the parent, so both
    // are given up here.
    auto* item = new ShellItem(parent, list);
    ::CoTaskMemFree(list);
    if (parent != nullptr)
        parent->Release();
    // A drive path parses whether or not the file is there; only an existing one is an item.
    if (!item->IsDesktop() && item->IsInFileSystem() && !item->LoadFindData()) {
        // Release and not delete, because it also returns the parent reference.
        item->Release();
        return nullptr;
    }
    return item;
}

BOOL GetShellItemPath(ShellItem* item, CString& path)
{
    path.Empty();
    if (item == nullptr)
        return FALSE;
    char buffer[MAX_PATH];
    // A virtual folder has no path and fails here or gives an empty one.
    if (::SHGetPathFromIDListA(item->GetIdList(), buffer) && buffer[0] != '\0') {
        path = buffer;
        return TRUE;
    }
    // Items below the network folder may lack a file-system path, as a computer does. Their name
    // in the folder is used instead: "server" becomes \\server.
    LPITEMIDLIST network = SpecialFolderList(CSIDL_NETWORK);
    const bool onNetwork = network != nullptr && ::ILIsParent(network, item->GetIdList(), FALSE);
    if (network != nullptr)
        ::CoTaskMemFree(network);
    CString name;
    if (onNetwork && item->GetDisplayName(name, SHGDN_INFOLDER)) {
        path = "\\\\" + name;
        return TRUE;
    }
    return FALSE;
}

BOOL GetShellItemFindData(ShellItem* item, WIN32_FIND_DATAA& data)
{
    // Loading comes first because GetFindData only repackages what is already kept.
    if (item == nullptr || !item->LoadFindData())
        return FALSE;
    data = item->GetFindData();
    return TRUE;
}

BOOL SplitLocalPath(LPCSTR path, CString& folder, CString& name)
{
    folder.Empty();
    name.Empty();
    if (path == nullptr || *path == '\0')
        return FALSE;
    char drive[_MAX_DRIVE], directory[_MAX_DIR], base[_MAX_FNAME], extension[_MAX_EXT];
    if (_splitpath_s(path, drive, sizeof(drive), directory, sizeof(directory), base, sizeof(base), extension,
                     sizeof(extension)) != 0)
        return FALSE;
    folder = CString(drive) + directory;
    name = CString(base) + extension;
    return TRUE;
}

BOOL SplitShellItemPath(ShellItem* item, CString& folder, CString& name)
{
    CString path;
    folder.Empty();
    name.Empty();
    if (!GetShellItemPath(item, path) || path.IsEmpty())
        return FALSE;
    return SplitLocalPath(path, folder, name);
}

int AppendPathComponent(CString& path, LPCSTR component)
{
    // An empty component leaves the path alone, without a trailing backslash. The new length is
    // returned in either case.
    if (component == nullptr || *component == '\0')
        return path.GetLength();
    if (!path.IsEmpty() && path[path.GetLength() - 1] != '\\')
        path += '\\';
    path += component;
    return path.GetLength();
}

IShellFolder* BindShellFolder(ShellItem* folder)
{
    if (folder == nullptr)
        return nullptr;
    IShellFolder* desktop = DesktopFolder();
    // The desktop is not bound through a list but returned as it is, with its reference passed to
    // the caller. That caller releases whatever folder comes back.
    if (desktop == nullptr || folder->IsDesktop())
        return desktop;
    IShellFolder* result = nullptr;
    if (!folder->IsFolder() ||
        FAILED(desktop->BindToObject(folder->GetIdList(), nullptr, IID_IShellFolder, reinterpret_cast<void**>(&result))))
        result = nullptr;
    desktop->Release();
    return result;
}

BOOL EnumerateShellFolder(ShellItem* folder, std::vector<ShellItem*>& items, HWND owner, bool foldersOnly)
{
    // New items are appended to the vector and each carries one reference for the caller, which
    // DeleteItemArray gives up. FALSE covers both a folder that cannot be opened and one with
    // nothing to enumerate.
    IShellFolder* shellFolder = BindShellFolder(folder);
    if (shellFolder == nullptr)
        return FALSE;
    IEnumIDList* children = nullptr;
    const SHCONTF flags = SHCONTF_FOLDERS | SHCONTF_INCLUDEHIDDEN | (foldersOnly ? 0 : SHCONTF_NONFOLDERS);
    std::shared_ptr<const std::string> folderPath;
    char path[MAX_PATH];
    // The desktop gets no common path because its items come from more than one place. One shared
    // string serves all children of another folder.
    if (!folder->IsDesktop() && ::SHGetPathFromIDListA(folder->GetIdList(), path) && path[0] != '\0')
        folderPath = std::make_shared<const std::string>(path);
    // S_FALSE: nothing to enumerate, with no enumerator.
    if (shellFolder->EnumObjects(owner, flags, &children) != S_OK || children == nullptr) {
        shellFolder->Release();
        return FALSE;
    }
    // The folder's list, once for all its children.
    const std::shared_ptr<const ITEMIDLIST> parentList = ShareIdList(folder->GetIdList());
    LPITEMIDLIST id = nullptr;
    ULONG fetched = 0;
    while (children->Next(1, &id, &fetched) == S_OK && fetched == 1) {
        // The two bits that admit a child, and in the same call the folder and link bits
        // that the rows, the tree and the order ask of every child.
        const DWORD admit = kShellFileSystem | kShellFileSystemAncestor;
        const DWORD mask = admit | kShellFolder | kShellLink;
        // On input the bits to ask, on output those that are set. Both bits and mask go to the
        // item, so a clear bit is known to be clear and is not asked again.
        SFGAOF bits = mask;
        LPCITEMIDLIST child = id;
        if (SUCCEEDED(shellFolder->GetAttributesOf(1, &child, &bits)) && (bits & admit) != 0) {
            auto* item = new ShellItem(shellFolder, parentList, id, bits, mask);
            // What the id says of the directory entry (no disk access): the local order and
            // "Hide Hidden Files" need it of every child.
            WIN32_FIND_DATAA entry = {};
            const bool found = (bits & kShellFileSystem) &&
                               SUCCEEDED(::SHGetDataFromIDListA(shellFolder, child, SHGDFIL_FINDDATA, &entry, sizeof entry));
            // Passing null records that the id has no entry, which keeps LoadIdEntry from asking
            // again.
            item->SetIdEntry(found ? &entry : nullptr);
            // Without an entry name there is nothing to join to the folder's path, so such a child
            // goes without it.
            if (found)
                item->SetFolderPath(folderPath);
            items.push_back(item);
        }
        ::CoTaskMemFree(id);
    }
    children->Release();
    shellFolder->Release();
    return TRUE;
}

int ReadFolderFindData(const std::vector<ShellItem*>& items)
{
    // The items still without facts, by their entry names as the folder spells them (a case-
    // sensitive file system may hold "A" beside "a"); all of the first one's folder, whose path
    // the enumeration gave them.
    std::unordered_map<std::string, std::vector<ShellItem*>> waiting;
    const std::string* folderPath = nullptr;
    for (ShellItem* item : items) {
        // Skips items that already have facts, that were not given a folder path, or that are no
        // directory entries.
        if (item == nullptr || item->HasFindData() || item->GetFolderPath() == nullptr || !item->IsFileSystemEntry())
            continue;
        if (folderPath == nullptr)
            folderPath = item->GetFolderPath();
        if (*item->GetFolderPath() != *folderPath)
            continue;
        // A list per name, so several items with the same name all receive the facts.
        waiting[static_cast<LPCSTR>(item->GetEntryName())].push_back(item);
    }
    if (folderPath == nullptr || folderPath->empty())
        return 0;
    std::string pattern = *folderPath;
    if (pattern.back() != '\\')
        pattern += '\\';
    pattern += '*';
    WIN32_FIND_DATAA data;
    // Without short names, in large batches where the system offers it.
    HANDLE find = ::FindFirstFileExA(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                     FIND_FIRST_EX_LARGE_FETCH);
    // A system that refuses the extended search is asked again with the plain one.
    if (find == INVALID_HANDLE_VALUE)
        find = ::FindFirstFileA(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    int given = 0;
    do {
        auto found = waiting.find(data.cFileName);
        // In a do loop, continue goes on to the condition, so the next file is still fetched.
        if (found == waiting.end())
            continue;
        for (ShellItem* item : found->second) {
            item->SetFindData(data);
            ++given;
        }
        // Served names are removed, which lets the loop stop as soon as nobody is waiting instead
        // of reading the whole folder.
        waiting.erase(found);
    } while (!waiting.empty() && ::FindNextFileA(find, &data));
    ::FindClose(find);
    // Counts the items filled in. Those whose name was not listed keep no facts, and LoadFindData
    // asks for them one by one.
    return given;
}

void DeleteItemArray(std::vector<ShellItem*>& items)
{
    for (ShellItem* item : items) {
        // Gives up one reference; an item that someone else still holds stays alive.
        if (item != nullptr)
            item->Release();
    }
    items.clear();
}

void DeleteFileObjects(std::vector<FileObject*>& items)
{
    for (FileObject*& item : items) {
        delete item;
        // The pointers are cleared but the vector keeps its length, so a second call does no harm.
        item = nullptr;
    }
}

CString LocalFolderMarker(ShellItem* folder)
{
    // Written so that ParsePathToIdList can read it back: five backslashes for the desktop, with D
    // added for the list of drives and N for the network. No folder at all counts as the desktop.
    if (folder == nullptr || folder->IsDesktop())
        return "\\\\\\\\\\";
    if (folder->IsMyComputer())
        return "\\\\\\\\\\D";
    if (folder->IsNetworkNeighborhood())
        return "\\\\\\\\\\N";
    CString path;
    // The result is not tested: a folder without a path yields an empty text.
    GetShellItemPath(folder, path);
    return path;
}
