// Run-time class records: hierarchy, look-up by name and dynamic creation.
#include <gtest/gtest.h>

#include <stdexcept>

#include "core.h"

namespace {

// Sets up a small class tree with the different declaration macros and checks what the run-time
// records say about it: base links, sizes, schema numbers and creation by name. The zoo classes
// differ in what they support, from type information only, through creation by name, to a schema
// number, and one has a constructor that throws. The later tests cover exceptions, which are
// thrown as pointers, describe themselves in text, and free themselves through Delete only when
// built to do so.
class ZooAnimal : public CObject
{
    DECLARE_DYNAMIC(ZooAnimal)
public:
    int legs = 0;
};

class ZooDog : public ZooAnimal
{
    DECLARE_DYNCREATE(ZooDog)
public:
    // ZooAnimal starts legs at 0, so finding 4 later proves that this constructor ran and the
    // memory was not merely allocated.
    ZooDog() { legs = 4; }
    // Makes ZooDog larger than ZooAnimal, so a record holding the base's size would fail the
    // m_nObjectSize check.
    char name[32] = {};
};

// Has no constructor of its own; its legs become 4 through ZooDog's, which lets the creation test
// use one check for both classes.
class ZooPuppy : public ZooDog
{
    DECLARE_SERIAL(ZooPuppy)
};

// Its constructor fails: creation by name must report null, not crash.
class ZooBroken : public CObject
{
    DECLARE_DYNCREATE(ZooBroken)
public:
    ZooBroken() { AfxThrowResourceException(); }
};

// Only the serial macro takes a schema number, here 3; the test expects ZooDog's record to hold
// 0xFFFF instead.
IMPLEMENT_DYNAMIC(ZooAnimal, CObject)
IMPLEMENT_DYNCREATE(ZooDog, ZooAnimal)
IMPLEMENT_SERIAL(ZooPuppy, ZooDog, 3)
IMPLEMENT_DYNCREATE(ZooBroken, CObject)

}  // namespace

TEST(RuntimeClass, RecordsDescribeTheClass)
{
    const CRuntimeClass* dog = RUNTIME_CLASS(ZooDog);
    EXPECT_STREQ("ZooDog", dog->m_lpszClassName);
    EXPECT_EQ(static_cast<int>(sizeof(ZooDog)), dog->m_nObjectSize);
    EXPECT_EQ(0xFFFFu, dog->m_wSchema);
    EXPECT_EQ(RUNTIME_CLASS(ZooAnimal), dog->m_pBaseClass);
    EXPECT_EQ(RUNTIME_CLASS(CObject), RUNTIME_CLASS(ZooAnimal)->m_pBaseClass);
    // CObject is the root, and its null base pointer is what ends a walk up the chain.
    EXPECT_EQ(nullptr, RUNTIME_CLASS(CObject)->m_pBaseClass);
    EXPECT_EQ(3u, RUNTIME_CLASS(ZooPuppy)->m_wSchema);
}

TEST(RuntimeClass, IsKindOfFollowsTheBaseChain)
{
    ZooPuppy puppy;
    ZooDog dog;
    // Asking through a CObject reference shows that the record comes from the object's real type,
    // not from the type of the variable.
    const CObject& asObject = puppy;
    EXPECT_EQ(RUNTIME_CLASS(ZooPuppy), asObject.GetRuntimeClass());
    EXPECT_TRUE(puppy.IsKindOf(RUNTIME_CLASS(ZooPuppy)));
    EXPECT_TRUE(puppy.IsKindOf(RUNTIME_CLASS(ZooDog)));
    EXPECT_TRUE(puppy.IsKindOf(RUNTIME_CLASS(ZooAnimal)));
    EXPECT_TRUE(puppy.IsKindOf(RUNTIME_CLASS(CObject)));
    // Kinship runs upwards only: a puppy is a dog, but a dog is not a puppy.
    EXPECT_FALSE(dog.IsKindOf(RUNTIME_CLASS(ZooPuppy)));
    EXPECT_FALSE(dog.IsKindOf(RUNTIME_CLASS(CException)));
    EXPECT_TRUE(puppy.IsSerializable());
    EXPECT_FALSE(dog.IsSerializable());
}

TEST(RuntimeClass, CreatesObjectsByName)
{
    struct Case { const char* name; const CRuntimeClass* expected; };
    const Case cases[] = {
        {"ZooDog", RUNTIME_CLASS(ZooDog)},
        {"ZooPuppy", RUNTIME_CLASS(ZooPuppy)},
        {"ZooAnimal", nullptr},   // no factory: DECLARE_DYNAMIC only
        {"ZooBroken", nullptr},   // the constructor throws
        {"zoodog", nullptr},      // names are case-sensitive
        {"NoSuchClass", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CObject* object = CRuntimeClass::CreateObject(c.name);
        // Rows that expect null stop here, because the checks below dereference the object.
        if (c.expected == nullptr) {
            EXPECT_EQ(nullptr, object);
            continue;
        }
        ASSERT_NE(nullptr, object);
        EXPECT_EQ(c.expected, object->GetRuntimeClass());
        // The cast holds because both names that can succeed are ZooDog or a class derived from
        // it.
        EXPECT_EQ(4, static_cast<ZooDog*>(object)->legs);  // the real constructor ran
        // The caller owns what CreateObject returns.
        delete object;
    }
    EXPECT_EQ(nullptr, CRuntimeClass::CreateObject(static_cast<LPCSTR>(nullptr)));
}

TEST(RuntimeClass, FindsFrameworkClassesByName)
{
    // Classes of the framework itself are registered too.
    EXPECT_EQ(RUNTIME_CLASS(CObject), CRuntimeClass::FromName("CObject"));
    EXPECT_EQ(RUNTIME_CLASS(CStringArray), CRuntimeClass::FromName("CStringArray"));
    EXPECT_EQ(RUNTIME_CLASS(CFileException), CRuntimeClass::FromName("CFileException"));
    CObject* array = RUNTIME_CLASS(CStringArray)->CreateObject();
    ASSERT_NE(nullptr, array);
    EXPECT_TRUE(array->IsKindOf(RUNTIME_CLASS(CStringArray)));
    delete array;
}

TEST(Exceptions, ThrownAsPointersAndDescribeThemselves)
{
    try {
        AfxThrowFileException(CFileException::accessDenied, ERROR_ACCESS_DENIED, "C:\\x.txt");
        FAIL() << "no exception";
    } catch (CException* e) {
        // The kind is asserted before the static_cast, which does no checking of its own.
        ASSERT_TRUE(e->IsKindOf(RUNTIME_CLASS(CFileException)));
        auto* fe = static_cast<CFileException*>(e);
        EXPECT_EQ(CFileException::accessDenied, fe->m_cause);
        EXPECT_EQ(ERROR_ACCESS_DENIED, fe->m_lOsError);
        char text[128];
        // Starts at 99 so that the 0 expected below shows the call really wrote a help id.
        UINT help = 99;
        EXPECT_TRUE(e->GetErrorMessage(text, sizeof text, &help));
        EXPECT_STREQ("Access to the file was denied: C:\\x.txt.", text);
        EXPECT_EQ(0u, help);
        // A short buffer gets a cut, terminated text.
        char small[8];
        // Eight bytes hold seven characters and the terminator, so the text is cut after "Access "
        // with its space.
        EXPECT_TRUE(e->GetErrorMessage(small, sizeof small));
        EXPECT_STREQ("Access ", small);
        // Comes last, since fe and e point to the same object and neither may be used once it is
        // deleted.
        e->Delete();
    }
}

TEST(Exceptions, OsErrorsMapToCauses)
{
    struct Case { LONG error; int cause; };
    const Case cases[] = {
        {ERROR_FILE_NOT_FOUND, CFileException::fileNotFound},
        {ERROR_PATH_NOT_FOUND, CFileException::badPath},
        {ERROR_ACCESS_DENIED, CFileException::accessDenied},
        {ERROR_SHARING_VIOLATION, CFileException::sharingViolation},
        {ERROR_LOCK_VIOLATION, CFileException::lockViolation},
        {ERROR_DISK_FULL, CFileException::diskFull},
        {ERROR_HANDLE_DISK_FULL, CFileException::diskFull},
        {ERROR_NEGATIVE_SEEK, CFileException::badSeek},
        {ERROR_INVALID_HANDLE, CFileException::invalidFile},
        {ERROR_HANDLE_EOF, CFileException::endOfFile},
        {NO_ERROR, CFileException::none},
        {12345, CFileException::generic},
    };
    // Two different disk-full errors share one cause, and 12345, which has no cause of its own,
    // falls back to generic.
    for (const Case& c : cases)
        EXPECT_EQ(c.cause, CFileException::OsErrorToException(c.error)) << "error " << c.error;
}

TEST(Exceptions, StackExceptionIsNotFreedByDelete)
{
    // Delete() on an exception built without auto-delete must leave it alone.
    CFileException onStack(CFileException::generic, 5, "a", FALSE);
    // The final FALSE above turns auto-delete off, so the members can still be read after this
    // call; freeing a stack object would corrupt the heap.
    onStack.Delete();
    EXPECT_EQ(CFileException::generic, onStack.m_cause);
    EXPECT_EQ(CString("a"), onStack.m_strFileName);
}
