// The transfer item tree: items and nodes, side paths and attributes through the session
// look-up and the dialect, local snapshots, allocation failures; and the synchronize order of
// its rows.
#include "ops_test_support.h"

#include "connection_session.h"
#include "transfer_item_tree.h"

#include <algorithm>
#include <map>

using namespace opstest;

namespace {

class Sessions : public SessionLookup {
public:
    std::map<DWORD, ConnectionSession *> table;
    int lookups = 0;
    ConnectionSession *LookupSession(DWORD handle) override
    {
        ++lookups;
        auto it = table.find(handle);
        return it == table.end() ? nullptr : it->second;
    }
};

FileObject *Object(const char *path, const char *name, DWORD attributes, ULONGLONG size = 0)
{
    FileObject *item = new FileObject;
    item->SetPath(path);
    item->SetName(name);
    item->attributes = attributes;
    item->SetSize(size);
    return item;
}

class TreeTest : public AppTest {};

}  // namespace

// Adding items and nodes; a failed allocation at any point of AddItem or AddChild leaves the
// tree as it was.
TEST_F(TreeTest, ItemsNodesAndAllocationFailures)
{
    TransferItemTree tree;
    ASSERT_EQ(tree.AddItem(7), 0);
    ASSERT_EQ(tree.AddItem(8), 1);
    TransferItem *item = tree.GetItem(1);
    EXPECT_EQ(item->m_callerWord, 8);
    EXPECT_EQ(item->m_index, 1);
    EXPECT_EQ(item->m_compareWord, -1);
    ASSERT_NE(item->m_root, nullptr);
    EXPECT_EQ(item->m_root->m_compareCode, -1);
    EXPECT_EQ(item->m_root->m_transferState, -1);

    for (int nth : {1, 2}) {
        TransferItemTree::FailAllocationForTest(nth);
        EXPECT_EQ(tree.AddItem(9), -1) << nth;
        EXPECT_EQ(tree.GetCount(), 2) << nth;
    }
    TransferItemTree::FailAllocationForTest(0);

    TransferNode *root = item->m_root;
    TransferNode *dir = root->AddChild(item, root, Object("/pub", "dir", FileKind::Directory), nullptr);
    ASSERT_NE(dir, nullptr);
    TransferNode *file = dir->AddChild(item, dir, nullptr, Object("/pub/dir", "f", FileKind::File));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(dir->GetChild(0), file);
    EXPECT_STREQ(file->GetName(), "f");   // side 2 when side 1 has none
    TransferItemTree::FailAllocationForTest(1);
    FileObject *kept = Object("/", "x", FileKind::File);
    EXPECT_EQ(dir->AddChild(item, dir, kept, nullptr), nullptr);
    EXPECT_EQ(dir->GetChildCount(), 1);
    delete kept;   // still the caller's
    TransferItemTree::FailAllocationForTest(0);
}

// Remote sides go through the session look-up and the session's path rules; two local sides
// need no look-up; a local node reports its snapshot exactly, with a zero high size word.
TEST_F(TreeTest, SidePathsAndAttributes)
{
    Sessions sessions;
    ConnectionSession remote(LoopbackSession(21));
    remote.SetSystemType(SystemType::Unix);
    remote.m_dialect.DetectPathSyntax("/");
    sessions.table[5] = &remote;

    TransferItemTree tree;
    TransferItem *item = tree.GetItem(tree.AddItem(0));
    item->m_sessions = &sessions;
    item->m_side1Handle = 0;
    item->m_side2Handle = 5;

    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    std::string local = std::string(folder) + "tree-test-" + std::to_string(GetCurrentProcessId()) + ".txt";
    HANDLE h = CreateFileA(local.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(h, "12345", 5, &written, nullptr);
    CloseHandle(h);
    std::string name = local.substr(local.rfind('\\') + 1);
    std::string directory = local.substr(0, local.rfind('\\'));

    TransferNode *node = item->m_root->AddChild(item, item->m_root, Object(directory.c_str(), name.c_str(), FileKind::File),
                                                Object("/pub", "remote.bin", FileKind::File, 0x100000002ULL));
    CString path;
    EXPECT_TRUE(item->GetSide1Path(node->m_side1, path));
    EXPECT_EQ(std::string(path), local);
    EXPECT_TRUE(item->GetSide2Path(node->m_side2, path));
    EXPECT_EQ(path, CString("/pub/remote.bin"));

    WIN32_FIND_DATAA data;
    ASSERT_TRUE(item->GetSide1Attributes(node->m_side1, data));
    EXPECT_EQ(data.nFileSizeLow, 5u);
    ASSERT_TRUE(item->GetSide2Attributes(node->m_side2, data));
    EXPECT_EQ(data.nFileSizeHigh, 1u);
    EXPECT_EQ(data.nFileSizeLow, 2u);
    EXPECT_STREQ(data.cFileName, "remote.bin");

    node->m_localSnapshot.attributes = FILE_ATTRIBUTE_ARCHIVE;
    node->m_localSnapshot.lastWriteTime = FILETIME{0x11111111, 0x01D00000};
    node->m_localSnapshot.size = 4242;
    memset(&data, 0xCC, sizeof data);
    ASSERT_TRUE(item->GetNodeSide1Attributes(node, data));
    EXPECT_EQ(data.dwFileAttributes, DWORD(FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(data.ftLastWriteTime.dwLowDateTime, 0x11111111u);
    EXPECT_EQ(data.nFileSizeLow, 4242u);
    EXPECT_EQ(data.nFileSizeHigh, 0u);
    EXPECT_EQ(data.ftCreationTime.dwLowDateTime, 0u);
    EXPECT_EQ(data.cFileName[0], '\0');
    ASSERT_TRUE(item->GetNodeSide2Attributes(node, data));
    EXPECT_EQ(data.nFileSizeLow, 2u);

    // A local file of 4 GiB and more keeps its whole size in the snapshot.
    WIN32_FIND_DATAA large = {};
    large.nFileSizeHigh = 1;
    large.nFileSizeLow = 7;
    node->TakeLocalSnapshot(large);
    EXPECT_EQ(node->m_localSnapshot.size, 0x100000007ull);
    ASSERT_TRUE(item->GetNodeSide1Attributes(node, data));
    EXPECT_EQ(data.nFileSizeHigh, 1u);
    EXPECT_EQ(data.nFileSizeLow, 7u);

    // A session handle the table does not know: no answer.
    item->m_side2Handle = 6;
    EXPECT_FALSE(item->GetSide2Path(node->m_side2, path));
    EXPECT_FALSE(item->GetSide2Attributes(node->m_side2, data));

    // Two local sides: no look-up at all.
    int before = sessions.lookups;
    item->m_side2Handle = 0;
    item->GetSide1Attributes(node->m_side1, data);
    item->GetSide2Path(node->m_side2, path);
    item->GetNodeSide2Attributes(node, data);
    EXPECT_EQ(sessions.lookups, before);
    DeleteFileA(local.c_str());
}

namespace {

// Rows of two items: item 0 holds folder "Docs" (files b.txt, A.txt) with sub-folder "docs/z"
// (file y), and file "top" at its root; item 1 holds one file. Codes by name.
struct Rows {
    TransferItemTree tree;
    std::vector<TransferNode *> rows;
    static std::map<std::string, int> codes;

    static int Kind(const TransferNode *node)
    {
        const FileObject *o = node->m_side1 ? node->m_side1 : node->m_side2;
        return o && o->IsDirectory() ? 1 : 2;
    }
    static int Code(const TransferNode *node) { return codes[node->GetName()]; }

    Rows()
    {
        TransferItem *first = tree.GetItem(tree.AddItem(1));
        TransferItem *second = tree.GetItem(tree.AddItem(0));   // smaller caller's word: first
        TransferNode *root = first->m_root;
        TransferNode *docs = root->AddChild(first, root, Object("/", "Docs", FileKind::Directory), nullptr);
        TransferNode *sub = docs->AddChild(first, docs, nullptr, Object("/docs", "z", FileKind::Directory));
        rows = {root->AddChild(first, root, Object("/", "top", FileKind::File), nullptr),
                docs,
                docs->AddChild(first, docs, Object("/Docs", "b.txt", FileKind::File), nullptr),
                sub,
                docs->AddChild(first, docs, Object("/Docs", "A.txt", FileKind::File), nullptr),
                sub->AddChild(first, sub, Object("/Docs/z", "y", FileKind::File), nullptr),
                second->m_root->AddChild(second, second->m_root, Object("/", "other", FileKind::File), nullptr)};
    }
    std::string Sorted(DWORD key)
    {
        std::vector<TransferNode *> sorted = rows;
        SynchronizeRowFacts facts = {&Rows::Kind, &Rows::Code};
        std::stable_sort(sorted.begin(), sorted.end(), [&](const TransferNode *a, const TransferNode *b) {
            return CompareSynchronizeRows(a, b, key, facts) < 0;
        });
        std::string out;
        for (const TransferNode *n : sorted)
            out += std::string(n->GetName()) + " ";
        return out;
    }
};
std::map<std::string, int> Rows::codes = {{"b.txt", 2}, {"A.txt", 8}, {"y", 1}, {"top", 4}, {"other", 16}};

}  // namespace

// Folders directly ahead of their contents in every order; files of one folder by name or by
// code, reversed by the descending bit as each column says; items never interleave.
TEST(SynchronizeOrder, RowsTable)
{
    Rows rows;
    const DWORD down = 0x80000000u;
    struct Case { DWORD key; const char *order; };
    const Case cases[] = {
        {0, "other top Docs A.txt b.txt z y "},
        {0 | down, "z y Docs b.txt A.txt top other "},     // each folder still directly ahead of its files
        {1, "other top Docs b.txt A.txt z y "},           // codes 2 before 8
        {1 | down, "other top Docs A.txt b.txt z y "},    // folders keep their order, files reverse
        {7 | down, "other top Docs A.txt b.txt z y "},    // another column: plain order, never reversed
    };
    for (const Case &c : cases)
        EXPECT_EQ(rows.Sorted(c.key), c.order) << std::hex << c.key;
}

TEST(SynchronizeOrder, NodePaths)
{
    Rows rows;
    TransferNode *docs = rows.rows[1], *sub = rows.rows[3], *y = rows.rows[5];
    EXPECT_EQ(CompareNodePaths(nullptr, nullptr), 0);
    EXPECT_EQ(CompareNodePaths(nullptr, docs), -1);
    EXPECT_EQ(CompareNodePaths(docs, nullptr), 1);
    EXPECT_EQ(CompareNodePaths(docs, sub), -1);   // the deeper of equal paths second
    EXPECT_EQ(CompareNodePaths(sub, docs), 1);
    EXPECT_EQ(CompareNodePaths(y->m_parent, sub), 0);
    FileObject *upper = Object("/", "DOCS", FileKind::Directory);
    TransferNode *other = rows.tree.GetItem(1)->m_root->AddChild(rows.tree.GetItem(1), rows.tree.GetItem(1)->m_root, upper, nullptr);
    EXPECT_EQ(CompareNodePaths(docs, other), 0);   // names differ only in case
    EXPECT_EQ(CompareSynchronizeRows(docs, nullptr, 0, {&Rows::Kind, &Rows::Code}), 0);
}
