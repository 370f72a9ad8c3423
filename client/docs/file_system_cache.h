// FileSystemCache: what an Explorer document has listed so far, as a tree of nodes that each
// hold one FileObject and its listed children, so that the tree and the list views show the
// same objects and a folder is listed once until refreshed.
//
// Nodes are reference-counted: the cache holds one reference to each node it owns, and a view
// that keeps a node adds one (AddRef) and drops it (Release) when it lets go. Taking a node's
// children out (TakeChildren) or replacing a listing (MergeListing) releases the cache's
// reference, so a node a view still holds stays valid until the view releases it.
//
// Names compare byte for byte in a case-sensitive cache (a remote system whose names differ by
// case), without regard to case otherwise.
#pragma once

#include <vector>

#include "framework/cstring.h"
#include "ftp/fileobject.h"

class ShellItem;

class FileSystemCacheNode
{
public:
    // Listing states a document keeps in a node.
    enum ListState { kNotListed = 0, kListing = 1, kComplete = 2 };

    explicit FileSystemCacheNode(const FileObject& item) : m_item(item) {}
    FileSystemCacheNode(const FileSystemCacheNode&) = delete;
    FileSystemCacheNode& operator=(const FileSystemCacheNode&) = delete;

    void AddRef() { ++m_references; }
    // Drops one reference; the last one deletes the node, which releases its children.
    void Release();

    const FileObject& GetItem() const { return m_item; }
    void SetItem(const FileObject& item) { m_item = item; }
    int GetChildCount() const { return static_cast<int>(m_children.size()); }
    FileSystemCacheNode* GetChild(int index) const { return m_children[static_cast<size_t>(index)]; }
    FileSystemCacheNode* GetParent() const { return m_parent; }
    int GetListState() const { return m_listState; }
    void SetListState(int state) { m_listState = state; }
    DWORD GetListWord() const { return m_listWord; }
    void SetListWord(DWORD word) { m_listWord = word; }
    // The local window's nodes each carry one reference on their shell item, given back when
    // the node goes.
    ShellItem* GetShellItem() const { return m_shellItem; }
    void AttachShellItem(ShellItem* item) { m_shellItem = item; }

private:
    ~FileSystemCacheNode();
    friend class FileSystemCache;

    FileObject m_item;
    std::vector<FileSystemCacheNode*> m_children;  // one reference each
    FileSystemCacheNode* m_parent = nullptr;
    int m_listState = kNotListed;
    DWORD m_listWord = 0;
    int m_references = 1;
    ShellItem* m_shellItem = nullptr;
};

class FileSystemCache
{
public:
    FileSystemCache() = default;
    ~FileSystemCache();
    FileSystemCache(const FileSystemCache&) = delete;
    FileSystemCache& operator=(const FileSystemCache&) = delete;

    BOOL SetCaseSensitive(BOOL caseSensitive)
    {
        m_caseSensitive = caseSensitive;
        return TRUE;
    }
    BOOL IsCaseSensitive() const { return m_caseSensitive; }
    int CompareNames(LPCSTR a, LPCSTR b) const;
    // The same item: equal attribute word, equal names by the case rule and (unless
    // ignorePath) equal containing paths; then the computer root and drives are the same
    // whatever their stamp, other items only with the same stamp (the version word).
    BOOL SameItem(const FileObject* a, const FileObject* b, BOOL ignorePath) const;

    int GetRootCount() const { return static_cast<int>(m_roots.size()); }
    FileSystemCacheNode* GetRoot(int index) const { return m_roots[static_cast<size_t>(index)]; }

    // A new node holding a copy of the item, appended to the parent's children (or to the roots).
    FileSystemCacheNode* AddNode(FileSystemCacheNode* parent, const FileObject& item);
    // The child that is the same item (paths ignored), or null; its index in *index.
    FileSystemCacheNode* FindChild(FileSystemCacheNode* node, const FileObject& item, int* index = nullptr) const;
    // The first child of node (or root, for null) with this name by the case rule.
    FileSystemCacheNode* FindByName(FileSystemCacheNode* node, LPCSTR name) const;
    // The node at the end of the chain of names below start (null: the roots). With create,
    // missing folders are added as directories; without, null when one is missing.
    FileSystemCacheNode* FindPath(FileSystemCacheNode* start, const std::vector<CString>& names, BOOL create);
    // The node's listing is complete.
    static void MarkComplete(FileSystemCacheNode* node) { node->SetListState(FileSystemCacheNode::kComplete); }

    // Moves the node's children into *list (emptied first), or releases them when list is null;
    // the node's listing state becomes 0.
    BOOL TakeChildren(FileSystemCacheNode* node, std::vector<FileSystemCacheNode*>* list);
    // A fresh listing of parent: every fresh node with children of its own hands them, with
    // its two listing words, to the existing child that is the same item (which keeps its
    // identity); the fresh nodes are then released and the list emptied.
    BOOL MergeListing(FileSystemCacheNode* parent, std::vector<FileSystemCacheNode*>* fresh);
    // Releases every node of the list and empties it.
    static void ReleaseList(std::vector<FileSystemCacheNode*>& list);

private:
    std::vector<FileSystemCacheNode*> m_roots;
    BOOL m_caseSensitive = FALSE;
};

// The hint a document passes to its views with UpdateAllViews (built on the stack).
struct ExplorerUpdateHint : public CObject
{
    int value = -1;
    void* target = nullptr;
    void* subject = nullptr;
    std::vector<void*> items;
};

// Text of an item's type for the Type column: "Directory", the description of the file type of
// a file's extension (or "File"), "Link". Supplied by the caller (the file-type table).
using ItemTypeText = CString (*)(const FileObject& item);

// The list panes' order: kind first (directory, link, file) unless both are of one kind, then
// the column (0 name, 1 size, 2 type, 3 date) and the items' own order for ties; bit 31 of
// column reverses every result, the kind rule too.
int CompareItemsForList(const FileObject& a, const FileObject& b, DWORD column, ItemTypeText typeText);
