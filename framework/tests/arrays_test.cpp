// Growable arrays: the growth rule, element lifetime, editing and bounds.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>

#include "core.h"

namespace {

// Counts live instances, so that construction and destruction of elements can be checked.
struct Tracked
{
    static int live;
    // Copying and assignment carry this over, so an element still at -1 was default-constructed.
    int value = -1;
    Tracked() { ++live; }
    // Copies count as births too, so the total stays balanced when an array copies its elements to
    // another block and destroys the old ones.
    Tracked(const Tracked& other) : value(other.value) { ++live; }
    Tracked& operator=(const Tracked&) = default;
    ~Tracked() { --live; }
};
int Tracked::live = 0;

}  // namespace

// The rows pin one formula: a size that fits leaves the capacity alone, and an empty capacity
// becomes exactly the request. Otherwise the step is added to maxSize and the larger of that sum
// and the request wins. Without growBy the step is size / 8 held between 4 and 1024: size 4 with
// capacity 20 gives 4 / 8 = 0, raised to 4, hence 24.
TEST(ArrayGrowth, CapacityRule)
{
    struct Case { INT_PTR size, maxSize, growBy, newSize, expected; const char* name; };
    const Case cases[] = {
        {0, 0, 0, 1, 1, "first allocation is exact"},
        {0, 0, 0, 37, 37, "first allocation of many is exact"},
        {0, 0, 16, 1, 1, "first allocation ignores the step"},
        {1, 1, 0, 2, 5, "small arrays grow by at least 4"},
        {31, 31, 0, 32, 35, "31 / 8 = 3 is raised to 4"},
        {40, 40, 0, 41, 45, "one eighth of the size"},
        {4, 20, 0, 21, 24, "the step follows the size, not the capacity"},
        {8192, 8192, 0, 8193, 9216, "8192 / 8 = 1024"},
        {20000, 20000, 0, 20001, 21024, "at most 1024"},
        {10, 10, 0, 100, 100, "a larger request is taken as it is"},
        {10, 10, 3, 11, 13, "explicit step"},
        {10, 10, 3, 50, 50, "explicit step, larger request"},
        {5, 9, 0, 7, 9, "fits: unchanged"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, AfxArrayNewCapacity(c.size, c.maxSize, c.growBy, c.newSize)) << c.name;
}

// The same rule through a real array. Up to 33 elements each step is 4; at 41 elements 41 / 8 = 5,
// so the 42nd Add takes the capacity to 46.
TEST(ArrayGrowth, AddGrowsByTheRule)
{
    // (elements after the Add, capacity then)
    const std::pair<INT_PTR, INT_PTR> steps[] = {
        {1, 1}, {2, 5}, {5, 5}, {6, 9}, {9, 9}, {10, 13}, {14, 17}, {33, 33}, {34, 37}, {41, 41}, {42, 46},
    };
    CDWordArray a;
    size_t next = 0;
    for (INT_PTR n = 1; n <= 42; ++n) {
        a.Add(static_cast<DWORD>(n));
        EXPECT_EQ(static_cast<DWORD>(n), a[n - 1]);
        if (next < std::size(steps) && steps[next].first == n) {
            EXPECT_EQ(steps[next].second, a.GetCapacity()) << "after " << n << " elements";
            ++next;
        }
    }
    // Fails if a row was skipped, since next advances only when a row's element count is met in
    // order.
    EXPECT_EQ(std::size(steps), next);
}

TEST(ArrayGrowth, ExplicitStepAndRelease)
{
    CDWordArray a;
    // Sets only the step. The first Add still allocates exactly 1, and the second adds the step: 1
    // + 100 = 101.
    a.SetSize(0, 100);
    a.Add(1);
    EXPECT_EQ(1, a.GetCapacity());
    a.Add(2);
    EXPECT_EQ(101, a.GetCapacity());
    a.FreeExtra();
    EXPECT_EQ(2, a.GetCapacity());
    a.RemoveAll();
    EXPECT_EQ(0, a.GetCapacity()) << "shrinking to nothing frees the block";
    EXPECT_EQ(0, a.GetSize());
    a.Add(7);
    EXPECT_EQ(1, a.GetCapacity());
}

TEST(Array, ElementsAreConstructedAndDestroyed)
{
    // The counter is shared by the whole program, so it starts from zero here.
    Tracked::live = 0;
    {
        CArray<Tracked, const Tracked&> a;
        a.SetSize(10);
        EXPECT_EQ(10, Tracked::live);
        EXPECT_EQ(-1, a[9].value) << "new elements are default-constructed";
        a.SetSize(3);
        EXPECT_EQ(3, Tracked::live) << "dropped elements are destroyed";
        a.RemoveAt(0, 2);
        EXPECT_EQ(1, Tracked::live);
        a.SetSize(0);
        EXPECT_EQ(0, Tracked::live);
        // Leaves four live elements for the destructor; with an empty array the check after the
        // block would prove nothing.
        a.SetSize(4);
    }
    EXPECT_EQ(0, Tracked::live) << "the destructor destroys the rest";

    CPtrArray pointers;
    pointers.SetSize(3);
    EXPECT_EQ(nullptr, pointers[2]) << "new pointers are null";
    CDWordArray words;
    words.SetSize(3);
    EXPECT_EQ(0u, words[1]);
}

TEST(Array, InsertRemoveAndCopy)
{
    CStringArray a;
    a.Add("b");
    a.Add("d");
    a.InsertAt(0, "a");
    a.InsertAt(2, "c");
    a.InsertAt(6, "g");  // beyond the end: grows, the gap holds empty strings
    ASSERT_EQ(7, a.GetSize());
    const char* expected[] = {"a", "b", "c", "d", "", "", "g"};
    for (int i = 0; i < 7; ++i)
        EXPECT_STREQ(expected[i], (LPCSTR)a[i]) << i;
    // Takes out the two gap strings, leaving a b c d g; the next insert makes it a x x b c d g.
    a.RemoveAt(4, 2);
    a.InsertAt(1, "x", 2);
    EXPECT_EQ(7, a.GetSize());
    EXPECT_STREQ("x", (LPCSTR)a[2]);
    a.RemoveAt(5, 99);  // cut to the end
    EXPECT_EQ(5, a.GetSize());
    EXPECT_EQ(4, a.GetUpperBound());

    CStringArray b;
    b.Copy(a);
    b.Append(a);
    EXPECT_EQ(10, b.GetSize());
    EXPECT_STREQ("a", (LPCSTR)b[5]);
    // The ten old elements go in after the first, so b[1] is old b[0], and b[17] is old b[7], an
    // "x".
    b.InsertAt(1, &b);  // from itself
    EXPECT_EQ(20, b.GetSize());
    EXPECT_STREQ("a", (LPCSTR)b[1]);
    EXPECT_STREQ("x", (LPCSTR)b[20 - 3]);

    CStringArray c(a);  // copies are deep
    c[0] = "changed";
    EXPECT_STREQ("a", (LPCSTR)a[0]);
}

TEST(Array, AddingAnElementOfItselfSurvivesReallocation)
{
    CStringArray a;
    a.Add("first");
    for (int i = 0; i < 50; ++i)
        a.Add(a[0]);  // the argument refers into the block that Add reallocates
    for (INT_PTR i = 0; i < a.GetSize(); ++i)
        ASSERT_STREQ("first", (LPCSTR)a[i]) << i;
    // Growing from 51 to 201 elements while the argument refers into the array: the value must
    // survive the move, and the gap up to 199 is filled with empty strings.
    a.SetAtGrow(200, a[3]);
    EXPECT_STREQ("first", (LPCSTR)a[200]);
    EXPECT_STREQ("", (LPCSTR)a[199]);
}

TEST(Array, IndexesOutsideThrow)
{
    CDWordArray a;
    // Valid indexes are 0 and 1, so 2 is the first one outside.
    a.SetSize(2);
    struct Case { const char* name; std::function<void()> run; };
    const Case cases[] = {
        {"GetAt(-1)", [&] { (void)a.GetAt(-1); }},
        {"GetAt(2)", [&] { (void)a.GetAt(2); }},
        {"ElementAt(5)", [&] { (void)a.ElementAt(5); }},
        {"SetAt(2)", [&] { a.SetAt(2, 0); }},
        {"RemoveAt(2)", [&] { a.RemoveAt(2); }},
        {"InsertAt(-1)", [&] { a.InsertAt(-1, DWORD{7}); }},
        {"SetAtGrow(-1)", [&] { a.SetAtGrow(-1, 0); }},
        {"SetSize(-1)", [&] { a.SetSize(-1); }},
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
    EXPECT_EQ(2, a.GetSize());
}

TEST(Array, TypedPointerArray)
{
    CObArray* one = new CObArray;
    CObArray* two = new CObArray;
    CTypedPtrArray<CObArray, CObArray*> a;
    a.Add(one);
    a.Add(two);
    CObArray* got = a[1];
    EXPECT_EQ(two, got);
    a.ElementAt(0) = two;
    EXPECT_EQ(two, a.GetAt(0));
    EXPECT_TRUE(a.IsKindOf(RUNTIME_CLASS(CObArray)));
    // The array holds bare pointers and does not delete them. Both slots now hold two, yet each
    // object is deleted exactly once here.
    delete one;
    delete two;
}

TEST(Array, ImpossibleSizeIsAMemoryException)
{
    CDWordArray a;
    a.Add(1);
    try {
        // A quarter of the address range in 4-byte elements: the byte count comes just below the
        // top of size_t without wrapping, so the request fails as too large instead of turning
        // into a small one.
        a.SetSize(static_cast<INT_PTR>(~static_cast<size_t>(0) >> 2));
        ADD_FAILURE() << "no exception";
    } catch (CException* e) {
        EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CMemoryException)));
        e->Delete();
    }
    ASSERT_EQ(1, a.GetSize()) << "the array is unchanged";
    EXPECT_EQ(1u, a[0]);
}
