// TransferItemTree: the items a comparison between two sides works on.
//
// One TransferItem per compared pair of starting points; under each a hierarchy of
// TransferNodes, one per pair of matching entries, whose children are the entries of a
// directory. Each side is the local file system (session handle 0) or a remote session of the
// open-session table (SessionLookup). A node's objects are FileObjects on both sides: on the
// local side a FileObject names a local file by its folder (path) and name, as the client holds
// local items when the shell namespace is not in use.
//
// The tree answers the questions of either side in one way: the attributes of a node's object
// and the full path of an object.
#pragma once

#include <windows.h>

#include <vector>

#include "framework/cstring.h"
#include "ftp/fileobject.h"

class ConnectionSession;
class TransferItem;

// The open-session table's look-up of a session by its handle (the client's open-session table
// implements it); null when the handle names no session.
class SessionLookup {
public:
    virtual ~SessionLookup() = default;
    virtual ConnectionSession *LookupSession(DWORD handle) = 0;
};

class TransferNode {
public:
    TransferNode(TransferItem *item, TransferNode *parent, FileObject *side1, FileObject *side2);
    ~TransferNode();
    TransferNode(const TransferNode &) = delete;
    TransferNode &operator=(const TransferNode &) = delete;

    // A new child owning the two objects (either may be null), appended; null when it cannot be
    // allocated (the objects then stay the caller's).
    TransferNode *AddChild(TransferItem *item, TransferNode *parent, FileObject *side1, FileObject *side2);
    // No bounds check: the caller keeps the index below GetChildCount.
    TransferNode *GetChild(int index) const { return m_children[size_t(index)]; }
    int GetChildCount() const { return int(m_children.size()); }
    // The side-1 object's name when it has one, else the side-2 object's; "" without either.
    const char *GetName() const;

    TransferItem *m_item;
    TransferNode *m_parent;
    FileObject *m_side1;   // owned
    FileObject *m_side2;   // owned
    LONG m_compareCode = -1;   // for the compare operation
    // The compare operation's transfer type: 0 an entered folder, 1 ASCII or 2 binary for a
    // file whose size was asked, -1 never settled.
    LONG m_transferType = -1;
    // Sizes SIZE answered (0: not asked), in full: files of 4 GiB and more compare too.
    ULONGLONG m_side1Size = 0, m_side2Size = 0;
    // The local object's attributes, last-write time and size when it was examined.
    struct Snapshot {
        DWORD attributes = 0;
        FILETIME lastWriteTime = {0, 0};
        ULONGLONG size = 0;
    } m_localSnapshot;
    // Takes the snapshot from the local object's find data.
    void TakeLocalSnapshot(const WIN32_FIND_DATAA &data);
    LONG m_transferState = -1;   // for the compare operation

private:
    std::vector<TransferNode *> m_children;   // owned
};

class TransferItem {
public:
    TransferItem() = default;
    ~TransferItem();
    TransferItem(const TransferItem &) = delete;
    TransferItem &operator=(const TransferItem &) = delete;

    // Local side: the find data of the local file; remote side: the session is looked up by its
    // handle and the object's record converted. FALSE when the file or the session is missing.
    BOOL GetSide1Attributes(const FileObject *object, WIN32_FIND_DATAA &out) const;
    BOOL GetSide2Attributes(const FileObject *object, WIN32_FIND_DATAA &out) const;
    // Local: folder and name joined with one "\" (always TRUE). Remote: the full path by the
    // session's path rules, and their result.
    BOOL GetSide1Path(const FileObject *object, CString &out) const;
    BOOL GetSide2Path(const FileObject *object, CString &out) const;
    // Local side: from the node's snapshot (attributes, last-write time, size; nothing else, no
    // name), always TRUE. Remote side: the record of the node's object on that side.
    BOOL GetNodeSide1Attributes(const TransferNode *node, WIN32_FIND_DATAA &out) const;
    BOOL GetNodeSide2Attributes(const TransferNode *node, WIN32_FIND_DATAA &out) const;

    SessionLookup *m_sessions = nullptr;
    DWORD m_side1Handle = 0;   // 0: local
    DWORD m_side2Handle = 0;
    LONG m_compareWord = -1;   // for the compare operation; orders the rows first
    LONG m_callerWord = -1;    // the word given to AddItem; orders the rows next
    int m_index = -1;
    LONG m_state = 0;          // for the compare operation
    CString m_texts[3];        // for the compare operation
    TransferNode *m_root = nullptr;   // owned

private:
    BOOL GetAttributes(DWORD handle, const FileObject *object, WIN32_FIND_DATAA &out) const;
    BOOL GetPath(DWORD handle, const FileObject *object, CString &out) const;
    BOOL GetNodeAttributes(DWORD handle, const FileObject *object, const TransferNode *node,
                           WIN32_FIND_DATAA &out) const;
};

class TransferItemTree {
public:
    TransferItemTree() = default;
    virtual ~TransferItemTree();
    TransferItemTree(const TransferItemTree &) = delete;
    TransferItemTree &operator=(const TransferItemTree &) = delete;

    // A new item with an empty root node, appended; its index, or -1 when an allocation failed
    // (nothing is left behind).
    int AddItem(LONG callerWord);
    // No bounds check: the caller keeps the index below GetCount.
    TransferItem *GetItem(int index) const { return m_items[size_t(index)]; }
    int GetCount() const { return int(m_items.size()); }

    // Tests: the nth allocation from now on fails (0: none fails).
    static void FailAllocationForTest(int nth);

private:
    std::vector<TransferItem *> m_items;   // owned
};

// Orders two nodes by their directory paths: a missing node first; then the names below the
// root, level by level, without regard to case; then the shorter chain first.
int CompareNodePaths(const TransferNode *a, const TransferNode *b);

// What the synchronize order needs of a node beyond the tree, from the compare operation: its
// kind (1 directory; anything else a file or nothing) and its comparison code.
struct SynchronizeRowFacts {
    int (*kind)(const TransferNode *node);
    int (*code)(const TransferNode *node);
};

// The order of the synchronize window's rows: grouped by owning item, every directory directly
// ahead of its contents, the files of one folder by name (column 0) or comparison code
// (column 1). The sort key holds the column in its low 31 bits and "descending" in bit 31.
// Descending reverses everything for column 0 but the fixed place of a folder ahead of its
// files, and only the files within one folder for column 1.
int CompareSynchronizeRows(const TransferNode *a, const TransferNode *b, DWORD sortKey, const SynchronizeRowFacts &facts);
