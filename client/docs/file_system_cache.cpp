// FileSystemCache, its nodes and the list order (see file_system_cache.h).
#include "file_system_cache.h"

#include "shell_item.h"

#include <cstring>
#include <new>

// --- FileSystemCacheNode -----------------------------------------------------------------------

FileSystemCacheNode::~FileSystemCacheNode()
{
    for (FileSystemCacheNode* child : m_children) {
        // A child that a view still holds outlives this node, so its back pointer is cleared
        // first; otherwise GetParent would return a deleted node.
        if (child->m_parent == this)
            child->m_parent = nullptr;
        child->Release();
    }
    if (m_shellItem != nullptr)
        m_shellItem->Release();
}

void FileSystemCacheNode::Release()
{
    // m_references starts at 1, so a node that was never AddRef'd goes at the first Release. The
    // caller must not touch the node afterwards unless it holds another reference.
    if (--m_references == 0)
        delete this;
}

// --- FileSystemCache ---------------------------------------------------------------------------

FileSystemCache::~FileSystemCache()
{
    // Releasing the roots is enough: each root that goes releases its own children, and so on down
    // the tree.
    ReleaseList(m_roots);
}

void FileSystemCache::ReleaseList(std::vector<FileSystemCacheNode*>& list)
{
    for (FileSystemCacheNode* node : list)
        node->Release();
    list.clear();
}

int FileSystemCache::CompareNames(LPCSTR a, LPCSTR b) const
{
    // Callers may rely only on zero and the sign, not on the size of the result.
    return m_caseSensitive ? std::strcmp(a, b) : ::lstrcmpiA(a, b);
}

BOOL FileSystemCache::SameItem(const FileObject* a, const FileObject* b, BOOL ignorePath) const
{
    // A null item matches nothing, not even another null. The attribute words are compared whole,
    // so a changed flag alone makes a different item.
    if (a == nullptr || b == nullptr || a->attributes != b->attributes)
        return FALSE;
    if (CompareNames(a->GetName(), b->GetName()) != 0)
        return FALSE;
    if (!ignorePath) {
        // A null path counts as an empty one, so the two compare equal.
        const char* pathA = a->path != nullptr ? a->path : "";
        const char* pathB = b->path != nullptr ? b->path : "";
        if (CompareNames(pathA, pathB) != 0)
            return FALSE;
    }
    if (a->IsComputerRoot() || a->IsDrive())
        return TRUE;
    return a->version == b->version;
}

// The new node's single reference belongs to the child list it joins; the returned pointer is
// borrowed, and a view that keeps it must AddRef. Names are not checked for duplicates, and
// FindByName returns the earliest match. Null means the node could not be allocated.
FileSystemCacheNode* FileSystemCache::AddNode(FileSystemCacheNode* parent, const FileObject& item)
{
    auto* node = new (std::nothrow) FileSystemCacheNode(item);
    if (node == nullptr)
        return nullptr;
    node->m_parent = parent;
    (parent != nullptr ? parent->m_children : m_roots).push_back(node);
    return node;
}

// The result carries no added reference, and *index is left untouched when nothing matches.
FileSystemCacheNode* FileSystemCache::FindChild(FileSystemCacheNode* node, const FileObject& item, int* index) const
{
    const std::vector<FileSystemCacheNode*>& children = node != nullptr ? node->m_children : m_roots;
    for (size_t i = 0; i < children.size(); ++i) {
        if (SameItem(&children[i]->m_item, &item, TRUE)) {
            if (index != nullptr)
                *index = static_cast<int>(i);
            return children[i];
        }
    }
    return nullptr;
}

// Only the name counts here, not the attributes or the stamp, so a file can match as well as a
// folder.
FileSystemCacheNode* FileSystemCache::FindByName(FileSystemCacheNode* node, LPCSTR name) const
{
    const std::vector<FileSystemCacheNode*>& children = node != nullptr ? node->m_children : m_roots;
    for (FileSystemCacheNode* child : children) {
        if (CompareNames(child->m_item.GetName(), name) == 0)
            return child;
    }
    return nullptr;
}

// Walks one level per name. With "a" present and "b" missing, the names a, b and create set add
// only "b" under "a". An empty chain returns start itself. If an allocation fails midway, the
// folders already added stay in the cache.
FileSystemCacheNode* FileSystemCache::FindPath(FileSystemCacheNode* start, const std::vector<CString>& names,
                                               BOOL create)
{
    FileSystemCacheNode* node = start;
    for (const CString& name : names) {
        FileSystemCacheNode* next = FindByName(node, name);
        if (next == nullptr) {
            if (!create)
                return nullptr;
            // Only the kind and the name are known at this point. The new node's list state stays
            // kNotListed, so it is not mistaken for a folder whose contents were read.
            FileObject folder;
            folder.attributes = FileKind::Directory;
            folder.SetName(name);
            next = AddNode(node, folder);
            if (next == nullptr)
                return nullptr;
        }
        node = next;
    }
    return node;
}

BOOL FileSystemCache::TakeChildren(FileSystemCacheNode* node, std::vector<FileSystemCacheNode*>* list)
{
    // What the caller's list held before is released, not just overwritten, so it must contain
    // only references that the caller owns.
    if (list != nullptr)
        ReleaseList(*list);
    for (FileSystemCacheNode* child : node->m_children) {
        if (list != nullptr) {
            list->push_back(child);  // the list takes the cache's reference
        } else {
            child->m_parent = nullptr;
            child->Release();
        }
    }
    // The references have been handed over or released above; pointers left here would be released
    // a second time by the node's destructor.
    node->m_children.clear();
    node->m_listState = 0;
    return TRUE;
}

BOOL FileSystemCache::MergeListing(FileSystemCacheNode* parent, std::vector<FileSystemCacheNode*>* fresh)
{
    if (parent == nullptr || fresh == nullptr)
        return FALSE;
    for (FileSystemCacheNode* node : *fresh) {
        // A fresh node without children has nothing to hand over, so the existing item keeps the
        // children it has.
        if (node->m_children.empty())
            continue;
        // The match includes the version word, so a folder whose stamp changed finds no
        // counterpart. Its fresh node is then dropped with its children, not added to parent.
        FileSystemCacheNode* existing = FindChild(parent, node->m_item);
        if (existing == nullptr || existing == node)
            continue;
        std::vector<FileSystemCacheNode*> old;
        // Emptying the existing node first means that the swap leaves the fresh node with no
        // children, so ReleaseList below cannot release the ones just moved.
        TakeChildren(existing, &old);
        ReleaseList(old);
        existing->m_children.swap(node->m_children);
        // The moved children still point at the fresh node, which is about to be released.
        for (FileSystemCacheNode* child : existing->m_children)
            child->m_parent = existing;
        // Copied after TakeChildren, which resets the state to 0.
        existing->m_listState = node->m_listState;
        existing->m_listWord = node->m_listWord;
    }
    ReleaseList(*fresh);
    return TRUE;
}

// --- The list order ----------------------------------------------------------------------------

namespace {

// 0 directory, 1 link, 2 file.
int KindRank(const FileObject& item)
{
    // The container test comes first, so an item that is both a container and a link ranks as a
    // directory.
    if (item.IsContainer())
        return 0;
    if (item.IsLink())
        return 1;
    return 2;
}

CString ExtensionOf(const FileObject& item)
{
    const CString name(item.GetName());
    // The last dot decides: "a.tar.gz" gives "gz" and ".profile" gives "profile", while "name."
    // gives an empty extension, like a name without a dot.
    const int dot = name.ReverseFind('.');
    return dot >= 0 ? name.Mid(dot + 1) : CString();
}

int Sign(int value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

int CompareUnreversed(const FileObject& a, const FileObject& b, DWORD column, ItemTypeText typeText)
{
    const int rankA = KindRank(a), rankB = KindRank(b);
    if (rankA != rankB)
        return rankA < rankB ? -1 : 1;
    switch (column) {
    case 1: {
        // Joined into 64 bits, a high word of 1 with a low word of 0 is 4294967296 and sorts after
        // 4294967295. Comparing, not subtracting, avoids cutting the difference down to an int.
        const ULONGLONG sizeA = (static_cast<ULONGLONG>(a.sizeHigh) << 32) | a.sizeLow;
        const ULONGLONG sizeB = (static_cast<ULONGLONG>(b.sizeHigh) << 32) | b.sizeLow;
        if (sizeA != sizeB)
            return sizeA < sizeB ? -1 : 1;
        break;
    }
    case 2: {
        // The type text is optional; without it, or when both texts are equal, the extension
        // decides, and items without one come first.
        if (typeText != nullptr) {
            const int byType = Sign(::lstrcmpiA(typeText(a), typeText(b)));
            if (byType != 0)
                return byType;
        }
        const CString extA = ExtensionOf(a), extB = ExtensionOf(b);
        if (extA.IsEmpty() != extB.IsEmpty())
            return extA.IsEmpty() ? -1 : 1;
        const int byExtension = Sign(::lstrcmpiA(extA, extB));
        if (byExtension != 0)
            return byExtension;
        break;
    }
    case 3: {
        const int byDate = ::CompareFileTime(&a.lastWriteTime, &b.lastWriteTime);
        if (byDate != 0)
            return byDate;
        break;
    }
    default:
        break;
    }
    // Column 0, unknown columns and ties all end here. Sign limits the result to -1, 0 or 1, so
    // the caller can negate it without overflow.
    return Sign(CompareFileObjects(&a, &b));
}

}  // namespace

int CompareItemsForList(const FileObject& a, const FileObject& b, DWORD column, ItemTypeText typeText)
{
    // Column 0x80000001 is compared as column 1, by size; a smaller a gives -1, which the top bit
    // turns into 1, so a comes after b.
    const int result = CompareUnreversed(a, b, column & 0x7FFFFFFF, typeText);
    return (column & 0x80000000) ? -result : result;
}
