// Linked lists: positions, insertion and removal while walking, node reuse, errors.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core.h"

namespace {

// GetNext returns the current element and moves pos on, to null after the last. A space follows
// each element, so expected strings end in one.
std::string joined(const CStringList& list)
{
    std::string out;
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
        out += (LPCSTR)list.GetNext(pos);
        out += ' ';
    }
    return out;
}

// Walks the backward links, which a forward walk would not show to be broken.
std::string joined_backwards(const CStringList& list)
{
    std::string out;
    for (POSITION pos = list.GetTailPosition(); pos != nullptr;) {
        out += (LPCSTR)list.GetPrev(pos);
        out += ' ';
    }
    return out;
}

// live is the number of objects now in existence. Copies count as well, while assignment changes a
// value without creating an object and so leaves it alone. The counter is static, so a test resets
// it before use.
struct Counted
{
    static int live;
    int value;
    Counted(int v = 0) : value(v) { ++live; }
    Counted(const Counted& other) : value(other.value) { ++live; }
    Counted& operator=(const Counted&) = default;
    ~Counted() { --live; }
    // Find needs this to compare elements.
    bool operator==(const Counted& other) const { return value == other.value; }
};
int Counted::live = 0;

}  // namespace

TEST(List, PositionsInsertAndFind)
{
    CStringList list;
    // The positions kept in b and d must stay valid while other elements are inserted around them.
    POSITION b = list.AddTail("b");
    list.AddHead("a");
    POSITION d = list.AddTail("d");
    list.InsertBefore(d, "c");
    list.InsertAfter(d, "e");
    list.InsertBefore(nullptr, "0");  // null: at the head
    list.InsertAfter(nullptr, "f");   // null: at the tail
    EXPECT_EQ("0 a b c d e f ", joined(list));
    EXPECT_EQ("f e d c b a 0 ", joined_backwards(list));
    EXPECT_EQ(7, list.GetCount());
    EXPECT_STREQ("0", (LPCSTR)list.GetHead());
    EXPECT_STREQ("f", (LPCSTR)list.GetTail());
    EXPECT_STREQ("b", (LPCSTR)list.GetAt(b));

    EXPECT_EQ(b, list.Find("b"));
    EXPECT_EQ(nullptr, list.Find("b", b)) << "search starts after the given position";
    EXPECT_EQ(nullptr, list.Find("zz"));
    // Indexes start at 0: in "0 a b c d e f", d is number 4 and the last is 6, so 7 is one past
    // the end.
    EXPECT_EQ(d, list.FindIndex(4));
    EXPECT_EQ(nullptr, list.FindIndex(7));
    EXPECT_EQ(nullptr, list.FindIndex(-1));

    // Replaces the element in place, so b still refers to the same node.
    list.SetAt(b, "B");
    EXPECT_STREQ("B", (LPCSTR)list.GetAt(b));
    EXPECT_STREQ("0", (LPCSTR)list.RemoveHead());
    EXPECT_STREQ("f", (LPCSTR)list.RemoveTail());
    EXPECT_EQ("a B c d e ", joined(list));
}

TEST(List, RemovingWhileWalkingKeepsOtherPositions)
{
    CPtrList list(3);  // small blocks, so that nodes span several blocks
    int values[10];
    for (int i = 0; i < 10; ++i) {
        values[i] = i;
        list.AddTail(&values[i]);
    }
    POSITION pos = list.GetHeadPosition();
    while (pos != nullptr) {
        POSITION current = pos;
        // GetNext moves pos on before anything is removed. Removing first would leave pos on a
        // node that is no longer in the list.
        int* p = static_cast<int*>(list.GetNext(pos));
        if (*p % 2 == 1)
            list.RemoveAt(current);
    }
    ASSERT_EQ(5, list.GetCount());
    // The odd values are gone, so the walk must give 0, 2, 4, 6, 8 in the original order.
    int expected = 0;
    for (pos = list.GetHeadPosition(); pos != nullptr; expected += 2)
        EXPECT_EQ(expected, *static_cast<int*>(list.GetNext(pos)));
    EXPECT_EQ(&values[0], list.GetHead());
    EXPECT_EQ(&values[8], list.GetTail());
}

TEST(List, NodesAreReusedAndElementsDestroyed)
{
    Counted::live = 0;
    {
        CList<Counted, const Counted&> list(4);
        // Each round adds six and removes five, a net gain of one, so 50 rounds leave 50. Of the
        // 300 added, the first 250 are removed, and the new head is number 250, with value 250 % 6
        // = 4.
        for (int round = 0; round < 50; ++round) {
            for (int i = 0; i < 6; ++i)
                list.AddTail(Counted(i));
            for (int i = 0; i < 5; ++i)
                list.RemoveHead();
        }
        EXPECT_EQ(50, list.GetCount());
        // The temporaries passed to AddTail and returned by RemoveHead are gone by now, so live
        // counts just what the list holds.
        EXPECT_EQ(50, Counted::live) << "removed elements are destroyed at once";
        EXPECT_EQ(4, list.GetHead().value) << "the last 50 of the repeating 0..5 sequence";
        list.RemoveAll();
        EXPECT_EQ(0, Counted::live);
        EXPECT_TRUE(list.IsEmpty());
        // A list must still accept elements after RemoveAll. These two are left in place for the
        // destructor check below.
        list.AddTail(Counted(1));
        list.AddTail(Counted(2));
        EXPECT_NE(nullptr, list.Find(Counted(2)));
    }
    EXPECT_EQ(0, Counted::live) << "the destructor destroys what is left";
}

TEST(List, AppendsOtherListsAndItself)
{
    CStringList a, b;
    a.AddTail("1");
    a.AddTail("2");
    b.AddTail("x");
    // The whole of a goes in front of "x" in its own order, not reversed as adding its elements
    // one by one at the head would do.
    b.AddHead(&a);
    b.AddTail(&a);
    EXPECT_EQ("1 2 x 1 2 ", joined(b));
    // The copy has to stop at the element that was last when the call began; otherwise it would
    // chase the tail it is extending.
    a.AddTail(&a);
    EXPECT_EQ("1 2 1 2 ", joined(a));
}

TEST(List, EmptyListAndNullPositionsThrow)
{
    CObList list;
    // GetNext changes its position argument, so it needs a variable and cannot take a literal
    // null.
    POSITION none = nullptr;
    struct Case { const char* name; std::function<void()> run; };
    const Case cases[] = {
        {"GetHead", [&] { (void)list.GetHead(); }},
        {"GetTail", [&] { (void)list.GetTail(); }},
        {"RemoveHead", [&] { (void)list.RemoveHead(); }},
        {"RemoveTail", [&] { (void)list.RemoveTail(); }},
        {"GetNext(null)", [&] { (void)list.GetNext(none); }},
        {"GetAt(null)", [&] { (void)list.GetAt(nullptr); }},
        {"RemoveAt(null)", [&] { list.RemoveAt(nullptr); }},
    };
    for (const Case& c : cases) {
        try {
            c.run();
            ADD_FAILURE() << c.name << " did not throw";
        } catch (CException* e) {
            EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CInvalidArgException))) << c.name;
            e->Delete();
        }
    }
    // The failed calls must leave the list empty and usable.
    EXPECT_EQ(nullptr, list.GetHeadPosition());
    EXPECT_EQ(nullptr, list.GetTailPosition());
}
