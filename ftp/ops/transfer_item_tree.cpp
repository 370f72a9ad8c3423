// TransferItemTree, TransferItem and TransferNode (see transfer_item_tree.h).
#include "transfer_item_tree.h"

#include "connection_session.h"

#include <mbstring.h>

#include <new>

// One counter serves the node and item allocations alike, since every instantiation of the
// template below reads it. It is plain static state, so a setting left over carries into the next
// tree.
static int g_failAllocation = 0;   // the nth allocation from now fails; 0 none

void TransferItemTree::FailAllocationForTest(int nth)
{
    g_failAllocation = nth;
}

// One allocation of the tree: null when it fails (or a test makes it fail).
template <class T, class... Args>
static T *allocate(Args &&...args)
{
    // With 2 set, the first call counts down to 1 and goes on to allocate; the second reaches 0
    // and returns null. The counter then rests at 0, so later calls allocate normally. Growth of
    // the vectors does not pass through here and is not counted.
    if (g_failAllocation > 0 && --g_failAllocation == 0)
        return nullptr;
    return new (std::nothrow) T(static_cast<Args &&>(args)...);
}

// --- TransferNode ---

TransferNode::TransferNode(TransferItem *item, TransferNode *parent, FileObject *side1, FileObject *side2)
    : m_item(item), m_parent(parent), m_side1(side1), m_side2(side2)
{
}

// Deletion is recursive: each child destroys its own subtree first. The two objects go with the
// node, so a FileObject must not be held by two nodes.
TransferNode::~TransferNode()
{
    for (TransferNode *&child : m_children) {
        delete child;
        child = nullptr;
    }
    delete m_side1;
    delete m_side2;
}

// The child is appended to this node's list, but its upward link is whatever the caller passes as
// parent. Path comparison follows that link alone, so it has to name this node for the two
// directions to agree.
TransferNode *TransferNode::AddChild(TransferItem *item, TransferNode *parent, FileObject *side1, FileObject *side2)
{
    // Built without the objects on purpose: if the append below throws, deleting the child must
    // not delete objects the caller still owns. They are handed over only once nothing can fail
    // any more.
    TransferNode *child = allocate<TransferNode>(item, parent, nullptr, nullptr);
    if (!child)
        return nullptr;
    try {
        m_children.push_back(child);
    } catch (const std::bad_alloc &) {
        delete child;
        return nullptr;
    }
    child->m_side1 = side1;
    child->m_side2 = side2;
    return child;
}

void TransferNode::TakeLocalSnapshot(const WIN32_FIND_DATAA &data)
{
    m_localSnapshot.attributes = data.dwFileAttributes;
    m_localSnapshot.lastWriteTime = data.ftLastWriteTime;
    // The high half is widened before the shift, because shifting a 32-bit value by 32 is
    // undefined. High 1 and low 5 give 4294967301.
    m_localSnapshot.size = (ULONGLONG(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

const char *TransferNode::GetName() const
{
    if (m_side1)
        return m_side1->GetName();
    return m_side2 ? m_side2->GetName() : "";
}

// --- TransferItem ---

TransferItem::~TransferItem()
{
    delete m_root;
}

// Handle 0 asks the disk afresh at every call, unlike GetNodeAttributes, which answers from the
// stored snapshot.
BOOL TransferItem::GetAttributes(DWORD handle, const FileObject *object, WIN32_FIND_DATAA &out) const
{
    if (!object)
        return FALSE;
    if (handle == 0) {
        CString path;
        GetPath(0, object, path);
        HANDLE find = FindFirstFileA(path, &out);
        if (find == INVALID_HANDLE_VALUE) {
            // A drive root has no find data: its attributes stand in.
            DWORD attributes = GetFileAttributesA(path);
            if (attributes == INVALID_FILE_ATTRIBUTES)
                return FALSE;
            // Clears what the failed search may have left in the record, so name, times and size
            // read as zero and only the attributes carry information.
            ZeroMemory(&out, sizeof out);
            out.dwFileAttributes = attributes;
            return TRUE;
        }
        FindClose(find);
        return TRUE;
    }
    // A missing session table counts the same as an unknown handle: the call returns FALSE.
    ConnectionSession *session = m_sessions ? m_sessions->LookupSession(handle) : nullptr;
    if (!session)
        return FALSE;
    return FileObjectToFindData(*object, out);
}

BOOL TransferItem::GetPath(DWORD handle, const FileObject *object, CString &out) const
{
    out.Empty();
    if (!object)
        return FALSE;
    if (handle == 0) {
        out = object->GetPath();
        // An object without a name yields its folder alone, with no separator added. Folder "C:\"
        // with name "a" gives "C:\a", and "C:\dir" gives "C:\dir\a".
        if (*object->GetName()) {
            if (!out.IsEmpty() && out[out.GetLength() - 1] != '\\')
                out += "\\";
            out += object->GetName();
        }
        return TRUE;
    }
    ConnectionSession *session = m_sessions ? m_sessions->LookupSession(handle) : nullptr;
    if (!session)
        return FALSE;
    return session->m_dialect.GetFullPath(*object, out);
}

BOOL TransferItem::GetNodeAttributes(DWORD handle, const FileObject *object, const TransferNode *node,
                                     WIN32_FIND_DATAA &out) const
{
    // The object is not looked at here, so a node with no object on the local side still returns
    // TRUE, with zeros if no snapshot was ever taken.
    if (handle == 0) {
        ZeroMemory(&out, sizeof out);
        out.dwFileAttributes = node->m_localSnapshot.attributes;
        out.ftLastWriteTime = node->m_localSnapshot.lastWriteTime;
        out.nFileSizeLow = DWORD(node->m_localSnapshot.size);
        out.nFileSizeHigh = DWORD(node->m_localSnapshot.size >> 32);
        return TRUE;
    }
    return GetAttributes(handle, object, out);
}

BOOL TransferItem::GetSide1Attributes(const FileObject *object, WIN32_FIND_DATAA &out) const
{
    return GetAttributes(m_side1Handle, object, out);
}

BOOL TransferItem::GetSide2Attributes(const FileObject *object, WIN32_FIND_DATAA &out) const
{
    return GetAttributes(m_side2Handle, object, out);
}

BOOL TransferItem::GetSide1Path(const FileObject *object, CString &out) const
{
    return GetPath(m_side1Handle, object, out);
}

BOOL TransferItem::GetSide2Path(const FileObject *object, CString &out) const
{
    return GetPath(m_side2Handle, object, out);
}

BOOL TransferItem::GetNodeSide1Attributes(const TransferNode *node, WIN32_FIND_DATAA &out) const
{
    return node ? GetNodeAttributes(m_side1Handle, node->m_side1, node, out) : FALSE;
}

BOOL TransferItem::GetNodeSide2Attributes(const TransferNode *node, WIN32_FIND_DATAA &out) const
{
    return node ? GetNodeAttributes(m_side2Handle, node->m_side2, node, out) : FALSE;
}

// --- TransferItemTree ---

TransferItemTree::~TransferItemTree()
{
    for (TransferItem *&item : m_items) {
        delete item;
        item = nullptr;
    }
}

// Uses two counted allocations, the item and then its root, so a test setting of 2 makes the root
// fail.
int TransferItemTree::AddItem(LONG callerWord)
{
    TransferItem *item = allocate<TransferItem>();
    if (!item)
        return -1;
    item->m_root = allocate<TransferNode>(item, nullptr, nullptr, nullptr);
    if (!item->m_root) {
        delete item;
        return -1;
    }
    try {
        m_items.push_back(item);
    } catch (const std::bad_alloc &) {
        // The item's destructor also frees the root, so this one delete undoes both allocations.
        delete item;
        return -1;
    }
    item->m_callerWord = callerWord;
    item->m_index = int(m_items.size()) - 1;
    return item->m_index;
}

// --- the synchronize order ---

// The chain of a node from its root down to the node itself.
static std::vector<const TransferNode *> chain_of(const TransferNode *node)
{
    // Index 0 is the root and the last entry the node itself, so equal indexes in two chains are
    // equal depths. A null node gives an empty chain.
    std::vector<const TransferNode *> chain;
    for (; node; node = node->m_parent)
        chain.insert(chain.begin(), node);
    return chain;
}

int CompareNodePaths(const TransferNode *a, const TransferNode *b)
{
    if (!a || !b)
        return a ? 1 : (b ? -1 : 0);
    std::vector<const TransferNode *> first = chain_of(a), second = chain_of(b);
    size_t shorter = first.size() < second.size() ? first.size() : second.size();
    // Starts at 1 because the roots carry no objects to name them. Nodes of different items with
    // the same names below the root therefore compare equal; telling items apart is left to
    // CompareSynchronizeRows.
    for (size_t depth = 1; depth < shorter; ++depth) {
        int byName = _mbsicmp(reinterpret_cast<const unsigned char *>(first[depth]->GetName()),
                              reinterpret_cast<const unsigned char *>(second[depth]->GetName()));
        if (byName != 0)
            return byName < 0 ? -1 : 1;
    }
    if (first.size() == second.size())
        return 0;
    // Reached when one path is the beginning of the other: "a" against "a/b" has chains of 2 and
    // 3, so "a" comes first.
    return first.size() < second.size() ? -1 : 1;
}

int CompareSynchronizeRows(const TransferNode *a, const TransferNode *b, DWORD sortKey, const SynchronizeRowFacts &facts)
{
    if (!a || !b || !a->m_item || !b->m_item)
        return 0;
    // 0x80000001 splits into column 1, descending.
    DWORD column = sortKey & 0x7FFFFFFFu;
    bool descending = (sortKey & 0x80000000u) != 0;
    // Column 0 reverses every ordinary result; column 1 only the files within one folder.
    auto ordinary = [&](int result) { return (descending && column == 0) ? -result : result; };

    const TransferItem *ia = a->m_item, *ib = b->m_item;
    // Both words are settled before any path is compared, which keeps the rows of different items
    // from mixing even where their folder names match.
    if (ia->m_compareWord != ib->m_compareWord)
        return ordinary(ia->m_compareWord < ib->m_compareWord ? -1 : 1);
    if (ia->m_callerWord != ib->m_callerWord)
        return ordinary(ia->m_callerWord < ib->m_callerWord ? -1 : 1);

    bool aDirectory = facts.kind(a) == 1, bDirectory = facts.kind(b) == 1;
    if (aDirectory && bDirectory)
        return ordinary(CompareNodePaths(a, b));
    if (aDirectory) {
        // The folder is measured against the file's own folder. Zero means the file lies directly
        // in it, and that answer skips the reversal. For folder "x/y" and file "x/f", "x/y"
        // against "x" gives 1, so the file comes first when ascending.
        int result = CompareNodePaths(a, b->m_parent);
        return result == 0 ? -1 : ordinary(result);   // a folder stays ahead of its files
    }
    if (bDirectory) {
        // The mirror of the case above. The two must change together, or swapping the arguments
        // would no longer swap the sign and sorting would break.
        int result = CompareNodePaths(a->m_parent, b);
        return result == 0 ? 1 : ordinary(result);
    }
    int folders = CompareNodePaths(a->m_parent, b->m_parent);
    if (folders != 0)
        return ordinary(folders);
    int result = 0;
    if (column == 1) {
        // The code callback is used only here, for two non-directories of one folder with column
        // 1.
        int ca = facts.code(a), cb = facts.code(b);
        if (ca != cb)
            result = ca < cb ? -1 : 1;
    }
    // Column 0 always arrives with 0 and is decided by name; in column 1 the name only breaks ties
    // between equal codes.
    if (result == 0) {
        result = _mbsicmp(reinterpret_cast<const unsigned char *>(a->GetName()),
                          reinterpret_cast<const unsigned char *>(b->GetName()));
        result = result < 0 ? -1 : (result > 0 ? 1 : 0);
    }
    // Reverses the name tie-break along with the codes. Columns other than 0 and 1 ignore the
    // descending bit.
    return (descending && (column == 0 || column == 1)) ? -result : result;
}
