// ShellItem: a reference-counted handle on one item of the shell namespace (rooted at the
// desktop), and the shell path services the local window and the transfers use.
//
// An item keeps its absolute item id list (the shell allocator's memory) and the parent's
// folder interface; attributes, icon, type name and file-system facts are asked once and
// remembered, so a list that paints thousands of rows asks the shell once per item.
//
// Paths resolve by walking from My Computer (drive paths), never through the desktop's own
// parser, so that a path with one leading backslash does not resolve. The marker forms stored
// in "Last Local Directory" (five backslashes, alone or with "D" or "N") resolve to the
// desktop, My Computer and Network Neighborhood.
#pragma once

#include <windows.h>
#include <shlobj.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/cstring.h"

class FileObject;

// Attribute bits the local window asks for.
enum ShellAttribute : DWORD
{
    kShellCanRename = SFGAO_CANRENAME,             // 0x10
    kShellCanDelete = SFGAO_CANDELETE,             // 0x20
    kShellLink = SFGAO_LINK,                       // 0x10000
    kShellShared = SFGAO_SHARE,                    // 0x20000
    kShellFileSystemAncestor = SFGAO_FILESYSANCESTOR,  // 0x10000000
    kShellFolder = SFGAO_FOLDER,                   // 0x20000000
    kShellFileSystem = SFGAO_FILESYSTEM,           // 0x40000000
    kShellHasSubfolders = SFGAO_HASSUBFOLDER,      // 0x80000000
};

class ShellItem
{
public:
    // The desktop's attributes when the shell cannot say.
    static constexpr DWORD kDefaultDesktopAttributes = 0xF0000050;

    // A child of parent (whose absolute list is parentList): the list is parentList followed by
    // childId (copied). Holds a reference on parent.
    ShellItem(IShellFolder* parent, LPCITEMIDLIST parentList, LPCITEMIDLIST childId, DWORD attributes, DWORD mask);
    // A child of a listing: parentList, the folder's absolute list, is shared by all its children
    // (each keeps its own id; the whole list is made when first asked for).
    ShellItem(IShellFolder* parent, std::shared_ptr<const ITEMIDLIST> parentList, LPCITEMIDLIST childId, DWORD attributes,
              DWORD mask);
    // An item from an absolute list (copied). Without a parent it is the desktop: its
    // attributes are read now and every bit is known.
    ShellItem(IShellFolder* parent, LPCITEMIDLIST absoluteList);
    ShellItem(const ShellItem&) = delete;
    ShellItem& operator=(const ShellItem&) = delete;

    // A new item equal to this one (own list, own parent reference, the facts known so far).
    ShellItem* Clone() const;
    void AddRef();
    // Gives back one reference (and one parent reference); the last deletes the item.
    void Release();

    IShellFolder* GetParentFolder() const { return m_parent; }
    LPCITEMIDLIST GetIdList() const;
    LPCITEMIDLIST GetRelativeId() const
    {
        return m_child != nullptr ? m_child : reinterpret_cast<LPCITEMIDLIST>(reinterpret_cast<const BYTE*>(m_list) + m_lastOffset);
    }
    // A new copy (shell allocator) of the list up to the last id: the parent's absolute list.
    LPITEMIDLIST GetParentIdList() const;

    // The asked bits of *mask; answered from the known bits when all are known, else asked of
    // the parent folder and remembered. FALSE when the shell fails.
    BOOL GetAttributes(DWORD* mask);
    BOOL HasAttributes(DWORD bits);
    BOOL GetDisplayName(CString& text, DWORD flags);
    int GetIconIndex();
    int GetOpenIconIndex();
    const CString& GetTypeName();
    // The item's file-system facts (see LoadFindData in the .cpp); FALSE when there are none.
    // Exact size and times: read from the disk once per item (the id holds a 32-bit size and
    // two-second times), so a listing asks them only of the rows it shows or sorts by.
    BOOL LoadFindData();
    BOOL HasFindData() const { return m_findLoaded; }
    // The facts as a find record (made on each call: the item keeps them in a compact form).
    WIN32_FIND_DATAA GetFindData() const;
    DWORD GetFindSizeLow() const { return m_facts.sizeLow; }
    const FILETIME& GetFindWriteTime() const { return m_facts.written; }
    // The facts of the item's directory entry, found by a scan of its folder (a sort by size or
    // date scans once instead of finding every file by name).
    void SetFindData(const WIN32_FIND_DATAA& data);
    // What the item's own id says of its directory entry, as the folder's enumeration made it
    // (SHGetDataFromIDList, no disk access): whether it is one, its name and attribute bits.
    // The enumeration hands it over; other items ask their parent folder once.
    void SetIdEntry(const WIN32_FIND_DATAA* entry);
    // The path of the item's folder, shared by the children of one listing: with the entry's
    // name it makes the item's path without asking the shell (which costs milliseconds a row).
    void SetFolderPath(std::shared_ptr<const std::string> path) { m_folderPath = std::move(path); }
    const std::string* GetFolderPath() const { return m_folderPath.get(); }
    // The entry's file name and Windows attribute bits: from the id, else from the disk.
    CString GetEntryName();
    DWORD GetEntryAttributes();
    BOOL IsSameShellItem(const ShellItem& other) const;

    BOOL IsDesktop() const { return m_parent == nullptr; }
    BOOL IsMyComputer() const;
    BOOL IsNetworkNeighborhood() const;
    BOOL IsFolder() { return HasAttributes(kShellFolder); }
    BOOL IsLink() { return HasAttributes(kShellLink); }
    BOOL IsShared() { return HasAttributes(kShellShared); }
    BOOL IsInFileSystem() { return HasAttributes(kShellFileSystem); }
    BOOL CanDelete() { return HasAttributes(kShellCanDelete); }
    BOOL CanRename() { return HasAttributes(kShellCanRename); }
    BOOL HasSubfolders() { return HasAttributes(kShellHasSubfolders); }
    // A file or directory of a file system (not a drive, not a special folder). The shell's
    // attribute bits do not tell: the ancestor bit's documented meaning takes in file-system
    // folders themselves, and Wine sets it on plain directories as on drives. The item's id
    // does: only a directory entry's id holds entry data. Items without it (drives, the
    // shell's folders mapped to a directory) are judged by their entry being found on the disk.
    BOOL IsFileSystemEntry();
    BOOL IsPlainFile() { return IsFileSystemEntry() && !(GetEntryAttributes() & FILE_ATTRIBUTE_DIRECTORY); }
    BOOL IsFileSystemFolder() { return HasAttributes(kShellFileSystem | kShellFolder); }
    BOOL IsFileSystemFolderNoAncestor() { return IsFileSystemEntry() && (GetEntryAttributes() & FILE_ATTRIBUTE_DIRECTORY); }
    BOOL IsAncestorFolder() { return HasAttributes(kShellFileSystemAncestor | kShellFolder); }
    BOOL IsHiddenFile() { return HasFileAttribute(FILE_ATTRIBUTE_HIDDEN); }
    BOOL IsSystemFile() { return HasFileAttribute(FILE_ATTRIBUTE_SYSTEM); }

private:
    ~ShellItem();
    BOOL HasFileAttribute(DWORD bit);
    bool LoadIdEntry();

    // The bytes of the parent's absolute list (m_lastOffset of them).
    const BYTE* ParentBytes() const;

    IShellFolder* m_parent = nullptr;
    // The absolute list; for a listing's child made from m_sharedParent and m_child when asked.
    mutable LPITEMIDLIST m_list = nullptr;
    std::shared_ptr<const ITEMIDLIST> m_sharedParent;
    LPITEMIDLIST m_child = nullptr;
    UINT m_lastOffset = 0;
    LONG m_references = 1;
    DWORD m_attributes = 0;
    DWORD m_mask = 0;
    int m_icon = -1;
    int m_openIcon = -1;
    bool m_typeLoaded = false;
    CString m_typeName;
    bool m_findLoaded = false;
    bool m_findValid = false;
    bool m_findIsEntry = false;  // found as a directory entry (not a drive root's fallback)
    // The directory entry's facts: a listing holds one item per entry, so they are kept without
    // the find record's fixed name buffers (its name is m_findName).
    struct EntryFacts
    {
        DWORD attributes = 0;
        DWORD sizeHigh = 0;
        DWORD sizeLow = 0;
        FILETIME created = {};
        FILETIME accessed = {};
        FILETIME written = {};
    };
    void SetFacts(const WIN32_FIND_DATAA& data);
    EntryFacts m_facts;
    CString m_findName;
    bool m_idLoaded = false;  // the id's entry data asked
    bool m_idEntry = false;   // the id is a directory entry's
    DWORD m_idAttributes = 0;
    CString m_idName;
    std::shared_ptr<const std::string> m_folderPath;
};

// --- Item id lists --------------------------------------------------------------------------
UINT IdListSize(LPCITEMIDLIST list);  // bytes without the terminating zero id
// A new list (shell allocator): a followed by b (either may be null).
LPITEMIDLIST ConcatIdLists(LPCITEMIDLIST a, LPCITEMIDLIST b);
// A copy of list (shell allocator) that frees itself with its last holder; null when out of memory.
std::shared_ptr<const ITEMIDLIST> ShareIdList(LPCITEMIDLIST list);

// --- Shell path services --------------------------------------------------------------------
// Resolves a path (drive paths walked from My Computer; two leading backslashes: the desktop;
// the five-backslash markers; any other leading backslashes fail) into the parent folder (one
// reference, null for the desktop) and a new absolute list. FALSE on failure, nothing held.
BOOL ParsePathToIdList(LPCSTR path, IShellFolder** parent, LPITEMIDLIST* list);
// A new item for an existing path, owned by the caller; null when the path does not resolve.
ShellItem* CreateLocalItemFromPath(LPCSTR path);
// The file-system path; "\\" and the in-folder name for a network item without one; else empty.
BOOL GetShellItemPath(ShellItem* item, CString& path);
BOOL GetShellItemFindData(ShellItem* item, WIN32_FIND_DATAA& data);
// Drive plus directory (ending in "\") and name plus extension; both empty when the item has no
// file-system path.
BOOL SplitShellItemPath(ShellItem* item, CString& folder, CString& name);
BOOL SplitLocalPath(LPCSTR path, CString& folder, CString& name);
// Appends with exactly one "\" between; an empty path takes the component unchanged; a null or
// empty component changes nothing. The new length.
int AppendPathComponent(CString& path, LPCSTR component);
// Appends a new item for every child of the folder (folders, files, hidden items) that is in the
// file system or is a file-system ancestor. FALSE when the item is no folder or the shell fails.
BOOL EnumerateShellFolder(ShellItem* folder, std::vector<ShellItem*>& items, HWND owner = nullptr,
                          bool foldersOnly = false);
// Reads the exact facts of the items not yet read, children of one folder as its enumeration
// made them, in one scan of that folder (other items are left to read their own). The number of
// items given facts.
int ReadFolderFindData(const std::vector<ShellItem*>& items);
// Releases every item and empties the array.
void DeleteItemArray(std::vector<ShellItem*>& items);
// Deletes every FileObject and clears each slot; the array keeps its size.
void DeleteFileObjects(std::vector<FileObject*>& items);
// The shell folder of a folder item (the desktop's for the desktop), one reference; null when
// the item is no folder or cannot be bound.
IShellFolder* BindShellFolder(ShellItem* folder);
// "Last Local Directory" form of a folder: the markers for none, the desktop, My Computer and
// Network Neighborhood, else its path.
CString LocalFolderMarker(ShellItem* folder);
