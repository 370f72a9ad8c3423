// Compared rows on their own: the comparison column (times, then sizes), the status column by
// direction and transfer state, which codes a synchronize type acts on, and the row's name,
// relative path and full paths. Local sides throughout (the snapshot holds the local facts),
// with a remote handle where a direction needs one.
#include "ops_test_support.h"

#include "compare_item.h"
#include "connection_session.h"

using namespace opstest;

namespace {

class Sessions : public SessionLookup {
public:
    ConnectionSession *session = nullptr;
    ConnectionSession *LookupSession(DWORD handle) override { return handle == 7 ? session : nullptr; }
};

FileObject *Entry(const char *folder, const char *name, bool directory = false)
{
    FileObject *entry = new FileObject;
    entry->SetPath(folder);
    entry->SetName(name);
    entry->attributes = directory ? FileKind::Directory : 0;
    return entry;
}

FILETIME Time(DWORD low)
{
    return FILETIME{low, 0x01D00000};
}

class CompareItemTest : public AppTest {
protected:
    // A pair of two local folders; its root has both sides.
    TransferItem *Pair(LONG type = 0)
    {
        int index = tree.AddItem(0);
        TransferItem *item = tree.GetItem(index);
        item->m_sessions = &sessions;
        item->m_compareWord = type;
        item->m_texts[1] = "C:\\src";
        item->m_texts[2] = "C:\\dst";
        return item;
    }
    TransferItemTree tree;
    Sessions sessions;
};

// Both sides local: the snapshot is what both sides read, so one node compares with itself
// unless the sizes the listing gave differ; sizes of 4 GiB and more compare in full.
TEST_F(CompareItemTest, ComparisonColumn)
{
    TransferItem *pair = Pair();
    TransferNode *root = pair->m_root;
    const struct {
        bool source, target, directory;
        ULONGLONG sourceSize, targetSize;
        int code;
        const char *text;
    } cases[] = {
        {false, false, false, 0, 0, 0, "Invalid"},
        {true, false, false, 0, 0, 2, "Source only"},
        {false, true, false, 0, 0, 4, "Target only"},
        {true, true, true, 0, 0, 1, ""},
        {true, true, false, 5, 9, 1, "Identical times, Source is smaller"},
        {true, true, false, 9, 5, 1, "Identical times, Target is smaller"},
        {true, true, false, 7, 7, 1, "Identical times, Identical sizes"},
        // Files of 4 GiB and more: the sizes differ only above 32 bits, or not at all.
        {true, true, false, 0x140000000ull, 0x140000000ull, 1, "Identical times, Identical sizes"},
        {true, true, false, 0x100000005ull, 5, 1, "Identical times, Target is smaller"},
        {true, true, false, 0xFFFFFFFFull, 0x100000000ull, 1, "Identical times, Source is smaller"},
    };
    for (const auto &c : cases) {
        TransferNode *node = root->AddChild(pair, root, c.source ? Entry("C:\\src", "f", c.directory) : nullptr,
                                            c.target ? Entry("C:\\dst", "f", c.directory) : nullptr);
        node->m_localSnapshot.attributes = c.directory ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
        node->m_localSnapshot.lastWriteTime = Time(100);
        node->m_side1Size = c.sourceSize;
        node->m_side2Size = c.targetSize;
        CString text = "left as it was";
        EXPECT_EQ(CompareItem::Compare(node, text), c.code) << c.text;
        EXPECT_STREQ(text, c.text);
    }
    CString text;
    EXPECT_EQ(CompareItem::Compare(nullptr, text), 0);
    EXPECT_STREQ(text, "<unknown>");
}

// Local source against a remote target is an upload (direction 2), the other way a download
// (3); the readiness follows the code, the queued states the direction.
TEST_F(CompareItemTest, StatusColumn)
{
    TransferItem *upload = Pair(), *download = Pair();
    upload->m_side2Handle = 7;
    download->m_side1Handle = 7;
    const struct {
        TransferItem *pair;
        LONG state;
        int code;
        const char *text;
    } cases[] = {
        {upload, 0, 2, "Ready for upload"},       {download, 0, 2, "Ready for download"},
        {upload, 0, 8, "Ready for upload"},       {download, 0, 16, "Ready for upload"},
        {upload, 0, 4, "Ready for download"},     {upload, 0, 1, ""},
        {upload, 3, 2, "Queued for upload"},      {download, 3, 2, "Queued for download"},
        {upload, 4, 4, "Queued for download"},    {download, 4, 4, "Queued for upload"},
        {upload, 5, 2, "Transferred"},            {download, 6, 2, "Transferred"},
        {upload, 1, 2, "Transfer canceled"},      {upload, 2, 2, "Transfer failed"},
        {upload, 9, 2, ""},
    };
    for (const auto &c : cases) {
        TransferNode *node = c.pair->m_root;
        node->m_transferState = c.state;
        CString text = "x";
        CompareItem::GetStatusText(node, text, c.code);
        EXPECT_STREQ(text, c.text) << "state " << c.state << " code " << c.code << " direction "
                                   << CompareItem::GetDirection(node);
    }
    EXPECT_EQ(CompareItem::GetDirection(upload->m_root), 2);
    EXPECT_EQ(CompareItem::GetDirection(download->m_root), 3);
    EXPECT_EQ(CompareItem::GetDirection(Pair()->m_root), 0);
}

TEST_F(CompareItemTest, SynchronizeTypeDecidesWhichCodesQualify)
{
    const struct { LONG type; int code; bool qualifies; } cases[] = {
        {0, 1, true}, {0, 2, true}, {0, 4, false}, {0, 8, true}, {0, 16, false},
        {1, 1, true}, {1, 2, false}, {1, 4, true}, {1, 8, false}, {1, 16, true},
        {2, 1, true}, {2, 2, true}, {2, 4, true}, {2, 8, true}, {2, 16, true},
    };
    for (const auto &c : cases) {
        TransferItem *pair = Pair(c.type);
        EXPECT_EQ(CompareItem::QualifiesForTransfer(pair->m_root, c.code) != FALSE, c.qualifies)
            << "type " << c.type << " code " << c.code;
    }
    EXPECT_TRUE(CompareItem::QualifiesForTransfer(nullptr, 4));
}

TEST_F(CompareItemTest, NamesAndPaths)
{
    TransferItem *pair = Pair();
    TransferNode *root = pair->m_root;
    TransferNode *file = root->AddChild(pair, root, Entry("C:\\SRC\\sub", "report.tar.gz"), nullptr);
    TransferNode *outside = root->AddChild(pair, root, nullptr, Entry("C:\\dst2", "x"));
    TransferNode *atRoot = root->AddChild(pair, root, Entry("C:", "src", true), nullptr);
    TransferNode *dotLast = root->AddChild(pair, root, nullptr, Entry("C:\\dst", "name."));

    CString name, type, path, source, target;
    CompareItem::GetTypeName(file, name, type);
    EXPECT_STREQ(name, "report.tar.gz");
    EXPECT_STREQ(type, "gz");
    CompareItem::GetTypeName(dotLast, name, type);
    EXPECT_STREQ(type, "");
    CompareItem::GetTypeName(nullptr, name, type);
    EXPECT_STREQ(name, "<unknown>");

    CompareItem::GetRelativePath(file, path);
    EXPECT_STREQ(path, ".\\sub\\report.tar.gz");   // the root matches without regard to case
    CompareItem::GetRelativePath(atRoot, path);
    EXPECT_STREQ(path, ".");
    CompareItem::GetRelativePath(outside, path);   // "C:\dst2" does not lie under "C:\dst"
    EXPECT_STREQ(path, "C:\\dst2\\x");

    CompareItem::GetPaths(file, source, target);
    EXPECT_STREQ(source, "C:\\SRC\\sub\\report.tar.gz");
    EXPECT_STREQ(target, "<unknown>");
    CompareItem::GetPaths(nullptr, source, target);
    EXPECT_STREQ(source, "<unknown>");
    EXPECT_STREQ(target, "<unknown>");
}

}  // namespace
