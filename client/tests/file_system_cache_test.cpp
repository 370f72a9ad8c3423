// FileSystemCache and the list order, window-free, as tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "file_system_cache.h"

namespace {

// The defaults let a table row name only the fields its case turns on. The stamp defaults to -1,
// so two items built without one agree on it and cannot differ by version. The path is set only
// when given; otherwise it stays as FileObject's constructor left it.
FileObject Item(const char* name, DWORD attributes = FileKind::File, DWORD size = 0, DWORD writeTime = 0,
                LONG stamp = -1, const char* path = nullptr)
{
    FileObject item;
    item.attributes = attributes;
    item.SetName(name);
    if (path != nullptr)
        item.SetPath(path);
    item.sizeLow = size;
    item.lastWriteTime.dwLowDateTime = writeTime;
    item.version = stamp;
    return item;
}

// Supplies the type text that CompareItemsForList asks for through its last argument. Kind is
// tested before the name, so a directory called "x.zip" is still "Directory". Extensions are
// matched exactly as spelled: "txt" and "TXT" are known, while "Txt" falls through to "File".
CString TypeOf(const FileObject& item)
{
    if (item.IsDirectory())
        return "Directory";
    if (item.IsLink())
        return "Link";
    const std::string name = item.GetName();
    const size_t dot = name.rfind('.');
    // The test for npos matters: npos + 1 wraps to 0, so without it substr would return the whole
    // name and a file called just "zip" would count as an archive.
    const std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    if (ext == "txt" || ext == "TXT")
        return "Text Document";
    if (ext == "zip")
        return "Archive";
    return "File";
}

// The names of the items in the order CompareItemsForList gives.
std::string Sorted(std::vector<FileObject> items, DWORD column)
{
    // Sorts the by-value copy, so the caller's table keeps its order from case to case. Only a
    // negative result means "before", which makes equal items compare false both ways, as
    // std::sort requires. std::sort is not stable, so an expected string is dependable only when
    // no two items compare equal.
    std::sort(items.begin(), items.end(), [column](const FileObject& a, const FileObject& b) {
        return CompareItemsForList(a, b, column, TypeOf) < 0;
    });
    std::string names;
    for (const FileObject& item : items)
        names += std::string(item.GetName()) + " ";
    return names;
}

}  // namespace

TEST(FileSystemCache, NamesAndSameItems)
{
    FileSystemCache insensitive, sensitive;
    sensitive.SetCaseSensitive(TRUE);
    EXPECT_EQ(insensitive.CompareNames("README", "readme"), 0);
    EXPECT_NE(sensitive.CompareNames("README", "readme"), 0);

    const DWORD drive = FileKind::FixedDrive;
    struct Case
    {
        const char* name;
        FileObject a, b;
        BOOL ignorePath;
        BOOL insensitiveSame, sensitiveSame;
    };
    // Each row varies one property. A differing stamp separates two files but not two fixed
    // drives, and differing paths count only when ignorePath is FALSE. The name row is the one
    // where the two caches must disagree.
    const Case cases[] = {
        { "names differing by case", Item("README"), Item("readme"), TRUE, TRUE, FALSE },
        { "drives with other stamps", Item("C:", drive, 0, 0, 1), Item("C:", drive, 0, 0, 2), TRUE, TRUE, TRUE },
        { "files with other stamps", Item("a", FileKind::File, 0, 0, 1), Item("a", FileKind::File, 0, 0, 2), TRUE,
          FALSE, FALSE },
        { "other kinds", Item("a", FileKind::File), Item("a", FileKind::Directory), TRUE, FALSE, FALSE },
        { "other paths", Item("a", FileKind::File, 0, 0, -1, "/x"), Item("a", FileKind::File, 0, 0, -1, "/y"), FALSE,
          FALSE, FALSE },
        { "other paths ignored", Item("a", FileKind::File, 0, 0, -1, "/x"), Item("a", FileKind::File, 0, 0, -1, "/y"),
          TRUE, TRUE, TRUE },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(insensitive.SameItem(&c.a, &c.b, c.ignorePath), c.insensitiveSame);
        EXPECT_EQ(sensitive.SameItem(&c.a, &c.b, c.ignorePath), c.sensitiveSame);
    }
    EXPECT_FALSE(insensitive.SameItem(nullptr, &cases[0].a, TRUE));
}

TEST(FileSystemCache, PathLookupCreatesFoldersAndMarksThemComplete)
{
    FileSystemCache cache;
    FileSystemCacheNode* root = cache.AddNode(nullptr, Item("/", FileKind::Directory));
    ASSERT_NE(root, nullptr);
    const std::vector<CString> path = { "pub", "gnu", "emacs" };
    // Without the create flag a missing path gives null, and the lookup that follows can then show
    // that TRUE builds the whole chain.
    EXPECT_EQ(cache.FindPath(root, path, FALSE), nullptr);
    FileSystemCacheNode* emacs = cache.FindPath(root, path, TRUE);
    ASSERT_NE(emacs, nullptr);
    EXPECT_STREQ(emacs->GetItem().GetName(), "emacs");
    EXPECT_TRUE(emacs->GetItem().IsDirectory());
    // Two steps up from "emacs" must be "pub", which shows the parts were nested in path order
    // rather than added side by side under the root.
    EXPECT_STREQ(emacs->GetParent()->GetParent()->GetItem().GetName(), "pub");
    EXPECT_EQ(cache.FindPath(root, { "PUB", "Gnu", "emacs" }, FALSE), emacs) << "case-insensitive cache";
    EXPECT_EQ(cache.FindPath(root, path, TRUE), emacs) << "no second chain";
    EXPECT_EQ(root->GetChildCount(), 1);
    // A folder made by a lookup is known only by name, so it starts as not listed until
    // MarkComplete changes that.
    EXPECT_EQ(emacs->GetListState(), FileSystemCacheNode::kNotListed);
    FileSystemCache::MarkComplete(emacs);
    EXPECT_EQ(emacs->GetListState(), FileSystemCacheNode::kComplete);
    // With a null start the first part is matched among the top-level nodes, so the path has to
    // name "/" itself.
    EXPECT_EQ(cache.FindPath(nullptr, { "/", "pub" }, FALSE), root->GetChild(0));
}

// Replacing a listing keeps the nodes of folders still there (views point at them) and gives
// them the fresh children; a node a view holds survives being taken out of the cache.
TEST(FileSystemCache, MergeKeepsIdentityAndHeldNodesSurvive)
{
    FileSystemCache cache;
    FileSystemCacheNode* root = cache.AddNode(nullptr, Item("/", FileKind::Directory));
    FileSystemCacheNode* docs = cache.AddNode(root, Item("docs", FileKind::Directory));
    FileSystemCacheNode* old = cache.AddNode(docs, Item("old.txt"));
    cache.AddNode(root, Item("gone", FileKind::Directory));
    docs->SetListState(FileSystemCacheNode::kComplete);

    // This reference must be taken before the merge, which replaces the children of docs and drops
    // old.txt from them.
    old->AddRef();  // a view keeps the old file
    // The fresh listing of "/": docs (with its own fresh listing) and a new file.
    std::vector<FileSystemCacheNode*> fresh;
    FileSystemCache scratch;
    FileSystemCacheNode* freshDocs = scratch.AddNode(nullptr, Item("docs", FileKind::Directory));
    freshDocs->AddRef();  // the list's reference; the scratch cache keeps its own
    scratch.AddNode(freshDocs, Item("new.txt"));
    freshDocs->SetListState(FileSystemCacheNode::kComplete);
    // The word is set only on the fresh node, so finding 7 on docs after the merge shows it was
    // carried over along with the children.
    freshDocs->SetListWord(7);
    fresh.push_back(freshDocs);

    ASSERT_TRUE(cache.MergeListing(root, &fresh));
    EXPECT_TRUE(fresh.empty());
    EXPECT_EQ(root->GetChild(0), docs) << "the existing node keeps its identity";
    ASSERT_EQ(docs->GetChildCount(), 1);
    EXPECT_STREQ(docs->GetChild(0)->GetItem().GetName(), "new.txt");
    EXPECT_EQ(docs->GetChild(0)->GetParent(), docs);
    EXPECT_EQ(docs->GetListWord(), 7u);
    EXPECT_STREQ(old->GetItem().GetName(), "old.txt") << "still valid while the view holds it";
    // Pairs with the AddRef above; old must not be used after this.
    old->Release();
    EXPECT_FALSE(cache.MergeListing(nullptr, &fresh));
    EXPECT_FALSE(cache.MergeListing(root, nullptr));

    std::vector<FileSystemCacheNode*> taken;
    ASSERT_TRUE(cache.TakeChildren(root, &taken));
    // The merged list named only docs, yet two nodes are still under the root.
    EXPECT_EQ(taken.size(), 2u);
    EXPECT_EQ(root->GetChildCount(), 0);
    EXPECT_EQ(root->GetListState(), 0);
    // TakeChildren hands the nodes over to the caller's list, so their references have to be given
    // back here.
    FileSystemCache::ReleaseList(taken);
}

TEST(CompareItemsForList, KindThenColumnThenName)
{
    const std::vector<FileObject> items = {
        Item("b.txt", FileKind::File, 300, 5),    Item("a.zip", FileKind::File, 100, 9),
        Item("Docs", FileKind::Directory, 0, 1),  Item("link", FileKind::Link, 0, 3),
        Item("c", FileKind::File, 200, 7),        Item("A.TXT", FileKind::File, 300, 2),
        Item("bin", FileKind::Directory, 0, 8),
    };
    // The top bit of the column argument asks for descending order; the low bits still hold the
    // column number.
    const DWORD descending = 0x80000000;
    struct Case
    {
        DWORD column;
        const char* order;
    };
    // b.txt and A.TXT share size 300 and the same type text, so columns 1 and 2 must fall back to
    // the name, where case is ignored and A.TXT comes first. For column 1 that gives a.zip (100),
    // c (200), A.TXT, b.txt. Descending turns round the whole order, kinds and ties included, so
    // b.txt then leads. Column 3 follows the write times within each kind: Docs (1) before bin
    // (8), then link, then the files at 2, 5, 7 and 9.
    const Case cases[] = {
        { 0, "bin Docs link A.TXT a.zip b.txt c " },
        { 0 | descending, "c b.txt a.zip A.TXT link Docs bin " },
        { 1, "bin Docs link a.zip c A.TXT b.txt " },
        // Descending by size: the largest file first, directories after the files.
        { 1 | descending, "b.txt A.TXT c a.zip link Docs bin " },
        // By type text ("Archive", "File", "Text Document"), then extension, then name.
        { 2, "bin Docs link a.zip c A.TXT b.txt " },
        { 3, "Docs bin link A.TXT b.txt c a.zip " },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(Sorted(items, c.column), c.order);
    }
    // A type tie falls back to the extension, an item without one first.
    EXPECT_LT(CompareItemsForList(Item("Makefile"), Item("x.unknown"), 2, TypeOf), 0);
}
