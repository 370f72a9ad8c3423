// FileObject: owned texts, kind tests, ordering, find data and the record array.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "fileobject.h"

namespace {

// Builds a record with just the name, attributes and version set; path, owner, group, size and
// times stay as the constructor left them. The default version of -1 is the value a fresh record
// has.
FileObject Item(const char *name, DWORD attributes, LONG version = -1)
{
    FileObject item;
    item.SetName(name);
    item.attributes = attributes;
    item.version = version;
    return item;
}

}  // namespace

// Checks the empty state twice, on a new record and on a filled one after Clear, so that a cleared
// record can stand in for a new one.
TEST(FileObject, DefaultAndClearedRecordsAreEmpty)
{
    FileObject item;
    EXPECT_EQ(-1, item.version);
    // The OR of the fields is 0 only when each of them is 0, so one check covers them all.
    EXPECT_EQ(0u, item.mode | item.attributes | item.sizeHigh | item.sizeLow);
    EXPECT_EQ(0u, item.lastWriteTime.dwLowDateTime | item.lastWriteTime.dwHighDateTime);
    // The name field itself is null while GetName still gives "", so callers of the getters need
    // no null check but readers of the field do.
    EXPECT_EQ(nullptr, item.name);
    EXPECT_STREQ("", item.GetName());
    EXPECT_STREQ("", item.GetPath());
    EXPECT_STREQ("", item.GetOwner());
    EXPECT_STREQ("", item.GetGroup());

    item.SetName("x");
    item.SetOwner("o");
    item.attributes = 0x10;
    item.version = 4;
    // The size has 1 in its high half and 2 in its low half, so a Clear that forgot either half
    // would show below.
    item.SetSize(0x100000002ULL);
    item.Clear();
    EXPECT_EQ(-1, item.version);
    EXPECT_EQ(0u, item.attributes | item.sizeHigh | item.sizeLow);
    EXPECT_EQ(nullptr, item.name);
    EXPECT_FALSE(item.HasOwner());
}

// A length of -1 takes the whole text, and any other length here is an upper bound: 3 of "abcdef"
// gives "abc", while 10 of "ab" stops at the terminator. An empty text with -1 is stored as "",
// but a length of 0 or a null text leaves the field null.
TEST(FileObject, AssignStringLengths)
{
    struct Case {
        const char *text;
        int length;
        const char *expected;  // nullptr: the field stays null
    };
    const Case cases[] = {
        {"abcdef", -1, "abcdef"}, {"abcdef", 3, "abc"}, {"ab", 10, "ab"},
        {"", -1, ""},             {"abc", 0, nullptr},  {nullptr, -1, nullptr},
        {nullptr, 5, nullptr},
    };
    for (const Case &c : cases) {
        FileObject item;
        // The earlier name makes the null cases meaningful: the field must lose "old", not merely
        // stay unset.
        item.SetName("old");
        item.SetName(c.text, c.length);
        // The null text is replaced in the label because a std::string cannot be built from a null
        // pointer.
        std::string label = std::string("text ") + (c.text ? c.text : "<null>") + " length " + std::to_string(c.length);
        if (c.expected == nullptr) {
            EXPECT_EQ(nullptr, item.name) << label;
        } else {
            ASSERT_NE(nullptr, item.name) << label;
            EXPECT_STREQ(c.expected, item.name) << label;
        }
    }
}

// Owner and group texts of any length survive copies, moves, reassignment from their own value
// and a switch between the short (in-record) and long forms.
TEST(FileObject, OwnerAndGroupThroughCopiesAndMoves)
{
    // 15 and 16 characters lie on either side of the limit between the two forms. Owner and group
    // take each pairing of the five lengths, so one can be short while the other is long.
    const std::string lengths[] = {"", "ftp", std::string(15, 'o'), std::string(16, 'g'), std::string(300, 'x')};
    for (const std::string &a : lengths) {
        for (const std::string &b : lengths) {
            std::string label = std::to_string(a.size()) + "/" + std::to_string(b.size());
            FileObject item;
            item.SetOwner(a.c_str());
            item.SetGroup(b.c_str());
            // The argument points at the text the record already holds, so the setter must not
            // overwrite or release it before it has been taken over.
            item.SetOwner(item.GetOwner());        // its own value
            // 1000 is more than the longest text here (300), so the bound must not make the setter
            // read past the terminator.
            item.SetGroup(item.GetGroup(), 1000);  // its own value, bounded length

            FileObject copy(item);
            FileObject assigned;
            // The target already holds a text, perhaps of the other form, which the assignment has
            // to replace.
            assigned.SetOwner(b.c_str());
            assigned = copy;
            FileObject moved(std::move(copy));
            FileObject moveAssigned;
            moveAssigned.SetGroup(a.c_str());
            moveAssigned = std::move(assigned);
            // The original is checked along with the results, since copying must leave it
            // unchanged. The two moved-from records, copy and assigned, are left out.
            for (const FileObject *o : {&item, &moved, &moveAssigned}) {
                EXPECT_STREQ(a.c_str(), o->GetOwner()) << label;
                EXPECT_STREQ(b.c_str(), o->GetGroup()) << label;
            }
            moved.SetOwner(b.c_str());  // short to long and back, reusing the record
            EXPECT_STREQ(b.c_str(), moved.GetOwner()) << label;
        }
    }
}

// Records that hold their owner and group in their own buffer move between containers and are
// swapped: no record ever reads a text from another record's storage, so destroying or reusing
// the source leaves every copy intact.
TEST(FileObject, OwnerAndGroupNeverPointIntoAnotherRecord)
{
    std::vector<FileObject> items;
    for (int i = 0; i < 40; ++i) {   // the vector relocates its records several times
        FileObject item;
        item.SetName(("n" + std::to_string(i)).c_str());
        // Odd records get the short "ftp" and even ones 20 equal letters, so both forms are mixed
        // in the vector; record 2, for example, holds 20 times 'c'.
        item.SetOwner(i % 2 ? "ftp" : std::string(20, char('a' + i % 26)).c_str());
        item.SetGroup(("g" + std::to_string(i)).c_str());
        // The conditional gives a temporary either way: a copy of item when i is not a multiple of
        // 3, otherwise a record moved from it. Both constructors thus feed the vector.
        items.push_back(i % 3 ? item : FileObject(std::move(item)));
    }
    for (int i = 0; i < 40; ++i) {
        const FileObject &item = items[size_t(i)];
        const char *base = reinterpret_cast<const char *>(&item);
        for (const char *text : {item.GetOwner(), item.GetGroup()}) {
            // A text is inside when its address falls within the record's own bytes.
            bool inside = text >= base && text < base + sizeof(FileObject);
            bool inAnother = false;
            for (const FileObject &other : items)
                if (&other != &item && text >= reinterpret_cast<const char *>(&other) &&
                    text < reinterpret_cast<const char *>(&other) + sizeof(FileObject))
                    inAnother = true;
            EXPECT_FALSE(inAnother) << i;
            // A text may lie outside its record only when it has 16 characters or more; a shorter
            // one found elsewhere would be in storage the record should not need.
            EXPECT_TRUE(inside || strlen(text) >= 16) << i;
        }
        EXPECT_STREQ(i % 2 ? "ftp" : std::string(20, char('a' + i % 26)).c_str(), item.GetOwner()) << i;
        EXPECT_STREQ(("g" + std::to_string(i)).c_str(), item.GetGroup()) << i;
    }

    FileObject shortText, longText;
    shortText.SetOwner("root");
    longText.SetOwner(std::string(40, 'L').c_str());
    // The owners have 4 and 40 characters, so each record has to change its form in the swap.
    // Afterwards the variable names no longer fit: shortText holds the long owner.
    std::swap(shortText, longText);
    EXPECT_STREQ("root", longText.GetOwner());
    EXPECT_EQ(std::string(40, 'L'), shortText.GetOwner());
    {
        // The inner scope ends the life of these three records before shortText is read again, so
        // a text borrowed from any of them would no longer be valid at the last check.
        FileObject source;
        source.SetOwner("wheel");
        source.SetGroup("staff");
        FileObject copied(source);
        FileObject moved(std::move(source));
        source.SetOwner("overwritten");   // the moved-from record is reused
        EXPECT_STREQ("wheel", copied.GetOwner());
        EXPECT_STREQ("wheel", moved.GetOwner());
        EXPECT_STREQ("staff", moved.GetGroup());
        shortText = moved;
    }
    EXPECT_STREQ("wheel", shortText.GetOwner());
}

// The extension is what follows the last dot, without the dot: "archive.tar.gz" gives "gz". A
// leading dot counts too, so ".profile" gives "profile", and with no dot or nothing after it the
// result is "", not null.
TEST(FileObject, Extensions)
{
    const char *cases[][2] = {
        {"archive.tar.gz", "gz"}, {"README", ""}, {".profile", "profile"}, {"", ""}, {"name.", ""}, {"a.b", "b"},
    };
    for (const auto &c : cases) {
        FileObject item;
        item.SetName(c[0]);
        EXPECT_STREQ(c[1], item.GetExtension()) << "name '" << c[0] << "'";
    }
}

// Each expected string has one position per kind test, in a fixed order. Position matters because
// D and R each occur twice: in "--DCRLD---" the first D means directory and the second link to
// directory.
TEST(FileObject, KindTests)
{
    struct Case {
        const char *label;
        const char *name;
        DWORD attributes;
        // computer root, drive, directory, container, real directory, link, link to directory,
        // resolved file link, file, dot file
        const char *expected;
    };
    // The bits combine: 0x40 alone is an unresolved link, 0xC0 adds 0x80 for a link to a file, and
    // 0x50 adds 0x10 for a link to a directory. Directories named ".", ".." or nothing are
    // containers but not real directories, and a record with no flags counts as a file.
    const Case cases[] = {
        {"plain file", "a.txt", 0x80, "--------F-"},
        {"directory", "pub", 0x10, "--DCR-----"},
        {"dot directory", ".", 0x10, "--DC-----H"},
        {"dot-dot directory", "..", 0x10, "--DC-----H"},
        {"nameless directory", "", 0x10, "--DC------"},
        {"unresolved link", "l", 0x40, "-----L----"},
        {"link to file", "l", 0xC0, "-----L-RF-"},
        {"link to directory", "l", 0x50, "--DCRLD---"},
        {"special file", "dev", 0x2000, "--------F-"},
        {"computer root", "", 0x10000, "X--C------"},
        {"fixed drive", "C", 0x80000, "-V-C------"},
        {"removable drive", "A", 0x40000, "-V-C------"},
        {"dot file", ".profile", 0x80, "--------FH"},
        {"no flags", "x", 0, "--------F-"},
    };
    for (const Case &c : cases) {
        FileObject item = Item(c.name, c.attributes);
        // These appends must keep the order of the expected strings; a new kind test needs a new
        // position in every case.
        std::string actual;
        actual += item.IsComputerRoot() ? 'X' : '-';
        actual += item.IsDrive() ? 'V' : '-';
        actual += item.IsDirectory() ? 'D' : '-';
        actual += item.IsContainer() ? 'C' : '-';
        actual += item.IsRealDirectory() ? 'R' : '-';
        actual += item.IsLink() ? 'L' : '-';
        actual += item.IsLinkToDirectory() ? 'D' : '-';
        actual += item.IsResolvedFileLink() ? 'R' : '-';
        actual += item.IsFile() ? 'F' : '-';
        actual += item.IsDotFile() ? 'H' : '-';
        EXPECT_EQ(std::string(c.expected), actual) << c.label;
    }
}

TEST(FileObject, CopiesAreDeepAndIndependent)
{
    FileObject source = Item("name", 0x80, 7);
    source.SetPath("/pub");
    source.SetOwner("root");
    source.SetGroup("wheel");
    source.SetSize(0x123456789ULL);

    FileObject copy(source);
    FileObject assigned;
    assigned.SetName("to be replaced");
    assigned = source;
    // Clearing the source before the checks exposes a copy that merely shares its texts.
    source.Clear();

    for (const FileObject *item : {&copy, &assigned}) {
        EXPECT_STREQ("name", item->GetName());
        EXPECT_STREQ("/pub", item->GetPath());
        EXPECT_STREQ("root", item->GetOwner());
        EXPECT_STREQ("wheel", item->GetGroup());
        EXPECT_EQ(7, item->version);
        EXPECT_EQ(0x123456789ULL, item->GetSize());
    }
    // This compares the addresses, not the characters, which are equal.
    EXPECT_NE(copy.name, assigned.name) << "each record owns its own texts";

    FileObject &self = assigned;
    // Self-assignment must not release the record's texts before copying them.
    assigned = self;
    EXPECT_STREQ("name", assigned.GetName());

    FileObject moved(std::move(assigned));
    EXPECT_STREQ("name", moved.GetName());
    // The moved-from record gives up its name pointer, so the text keeps a single owner.
    EXPECT_EQ(nullptr, assigned.name);
}

// Names are compared first, ignoring case, and the version decides only between equal names, lower
// first: "a" version 5 comes before "b" version 1, but "file.txt" version 1 before "FILE.TXT"
// version 2.
TEST(FileObject, Ordering)
{
    struct Case {
        const char *a;
        LONG versionA;
        const char *b;
        LONG versionB;
        int sign;
    };
    const Case cases[] = {
        {"file.txt", 1, "FILE.TXT", 2, -1}, {"FILE.TXT", 2, "file.txt", 1, 1}, {"abc", -1, "ABC", -1, 0},
        {"a", 5, "b", 1, -1},               {"b", 1, "a", 5, 1},               {"", -1, "a", -1, -1},
    };
    for (const Case &c : cases) {
        FileObject a = Item(c.a, 0x80, c.versionA), b = Item(c.b, 0x80, c.versionB);
        int r = CompareFileObjects(&a, &b);
        // Only the sign of the result is compared, so the function may return any negative or
        // positive number.
        int sign = r < 0 ? -1 : (r > 0 ? 1 : 0);
        EXPECT_EQ(c.sign, sign) << c.a << ";" << c.versionA << " vs " << c.b << ";" << c.versionB;
    }
    FileObject a = Item("a", 0x80);
    // A null on either side compares as equal.
    EXPECT_EQ(0, CompareFileObjects(nullptr, &a));
    EXPECT_EQ(0, CompareFileObjects(&a, nullptr));
}

TEST(FileObject, FindData)
{
    FileObject item = Item("report.pdf", 0x80);
    item.creationTime = FILETIME{1, 2};
    item.lastAccessTime = FILETIME{3, 4};
    item.lastWriteTime = FILETIME{5, 6};
    item.SetSize(0x200000003ULL);
    WIN32_FIND_DATAA data;
    // The filler makes fields the conversion does not write stand out, notably the reserved ones
    // and the alternate name, which must come out as zero and empty.
    memset(&data, 0xCC, sizeof(data));
    ASSERT_TRUE(FileObjectToFindData(item, data));
    EXPECT_EQ(0x80u, data.dwFileAttributes);
    EXPECT_EQ(1u, data.ftCreationTime.dwLowDateTime);
    EXPECT_EQ(4u, data.ftLastAccessTime.dwHighDateTime);
    EXPECT_EQ(5u, data.ftLastWriteTime.dwLowDateTime);
    EXPECT_EQ(2u, data.nFileSizeHigh);
    EXPECT_EQ(3u, data.nFileSizeLow);
    EXPECT_EQ(0u, data.dwReserved0 | data.dwReserved1);
    EXPECT_STREQ("report.pdf", data.cFileName);
    EXPECT_STREQ("", data.cAlternateFileName);

    // A name longer than the field is cut to MAX_PATH - 1 bytes and stays terminated.
    std::string longName(400, 'n');
    item.SetName(longName.c_str());
    ASSERT_TRUE(FileObjectToFindData(item, data));
    // The structure still holds "report.pdf" from the first conversion, so the cut name must also
    // replace that.
    EXPECT_EQ(size_t(MAX_PATH - 1), strlen(data.cFileName));
}

TEST(FileObject, FormatFileTime)
{
    CString text("stale");
    // FILETIME values with the top bit set are rejected by the Windows conversion to a system
    // time, which makes this one a dependable failure. The old text must go even then.
    FormatFileTime(text, FILETIME{0xFFFFFFFFu, 0xFFFFFFFFu}, TRUE);
    EXPECT_TRUE(text.IsEmpty()) << "a time that cannot be converted gives an empty text";

    SYSTEMTIME st = {};
    st.wYear = 2024;
    st.wMonth = 3;
    st.wDay = 15;
    st.wHour = 10;
    st.wMinute = 20;
    st.wSecond = 30;
    FILETIME ft;
    ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
    CString longForm, shortForm;
    FormatFileTime(longForm, ft, TRUE);
    FormatFileTime(shortForm, ft, FALSE);
    EXPECT_FALSE(longForm.IsEmpty());
    EXPECT_FALSE(shortForm.IsEmpty());
    EXPECT_NE(std::string(longForm), std::string(shortForm));
    // Only the year and the seconds are looked for, since a time zone shift of whole minutes
    // changes neither on a date in mid-March.
    EXPECT_NE(-1, longForm.Find("2024")) << LPCSTR(longForm);
    EXPECT_NE(-1, longForm.Find("30")) << "the long form carries the seconds: " << LPCSTR(longForm);
}

TEST(FileObject, ArrayConstructsEmptyRecordsAndDestroysDropped)
{
    FileObjectArray items;
    items.SetSize(3);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(-1, items[i].version);
        EXPECT_EQ(nullptr, items[i].name);
    }
    items[1].SetName("middle");
    // Adding may move the array's storage while the argument still refers to an element in it, so
    // the text has to survive the growth.
    items.Add(items[1]);  // an element of the array itself
    EXPECT_STREQ("middle", items[3].GetName());
    items.RemoveAt(0);
    EXPECT_STREQ("middle", items[0].GetName());
    // Three records are left after the removal; shrinking to one drops the last two, including the
    // copy of "middle".
    items.SetSize(1);
    EXPECT_EQ(1, items.GetSize());
    items.RemoveAll();
    EXPECT_EQ(0, items.GetSize());

    // DestroyFileObjects serves records that the owner lays out in its own block.
    alignas(FileObject) unsigned char block[2 * sizeof(FileObject)];
    FileObject *records = reinterpret_cast<FileObject *>(block);
    // Placement new builds the records in raw bytes, so no destructor runs for them when the block
    // goes out of scope.
    new (&records[0]) FileObject(Item("one", 0x80));
    new (&records[1]) FileObject(Item("two", 0x80));
    EXPECT_STREQ("two", records[1].GetName());
    // The count must match the number of records built, as each one owns a name; the block itself
    // is on the stack and is not freed.
    DestroyFileObjects(records, 2);
}
