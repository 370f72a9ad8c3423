// The library binds the way the archive manager binds it: by full path, nine names, and a
// version resource with the mutual range entry for the program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "testing/fixtures.h"
#include "test_support.h"

namespace {

// Library::load gives up at the first name it cannot resolve and clears its module handle, so a
// live handle stands for all nine exports. The marker is a data export, and its pointer is checked
// with ASSERT because the next line dereferences it.
TEST(Cy32Binding, AllNineNamesBindAndTheMarkerIsThere)
{
    cyh::Library &lib = cyt::dll();
    ASSERT_NE(lib.handle(), nullptr);
    ASSERT_NE(lib.ze56, nullptr);
    EXPECT_NE(*lib.ze56, 0);
}

TEST(Cy32Binding, VersionResourceCarriesTheProgramRange)
{
    std::string path = testenv::bin_dir() + "\\cy32.dll";
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    // VerQueryValueA returns pointers into this block rather than copies, so it has to outlive
    // both fixed and text.
    std::vector<char> block(size);
    ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, block.data()));

    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT len = 0;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void **>(&fixed), &len));
    // The high word of dwFileVersionMS is the major version number.
    EXPECT_EQ(HIWORD(fixed->dwFileVersionMS), 5);

    char *text = nullptr;
    ASSERT_TRUE(VerQueryValueA(block.data(), CY32_VERSION_BLOCK CY32_PROGRAM_RANGE_VALUE,
                               reinterpret_cast<void **>(&text), &len));
    // "min,max": two decimal numbers, min <= max.
    char *end = nullptr;
    // strtol leaves end at the first character it did not use. For "3,7" it yields 3 and stops at
    // the comma; the second call starts one past the comma, yields 7 and must stop at the
    // terminator, so trailing text fails the test.
    long lo = std::strtol(text, &end, 10);
    ASSERT_EQ(*end, ',') << text;
    long hi = std::strtol(end + 1, &end, 10);
    EXPECT_EQ(*end, '\0') << text;
    EXPECT_LE(lo, hi) << text;
}

TEST(Cy32Binding, MissingRequestFieldsAreRefused)
{
    cyh::Recorder rec;
    cyh::NameArray none;
    // Each request is held by value because the library writes its result field, which is compared
    // with the return code after the call.
    struct Case {
        const char *what;
        UnzipRequest request;
        bool uncompress;
    } cases[] = {
        {"unzip without archive", cyh::list_request(nullptr), false},
        {"extract without target", cyh::extract_request("x.zip", nullptr, none), false},
        {"uncompress without target", cyh::extract_request("x.gz", "", none), true},
    };
    // extract_request fills in the zip type, which uncompress refuses as well (see the last check
    // below). Without a gzip type here the row would pass without ever testing the empty target.
    cases[2].request.archive_type = CY_TYPE_GZIP;
    for (auto &c : cases) {
        int rc = c.uncompress ? cyt::dll().uncompress(&c.request) : cyt::dll().unzip(&c.request);
        EXPECT_EQ(rc, CY_BAD_REQUEST) << c.what;
        EXPECT_EQ(c.request.result, rc) << c.what;
    }
    UnzipRequest wrong_type = cyh::uncompress_request(CY_TYPE_ZIP, "x", "y", none);
    EXPECT_EQ(cyt::dll().uncompress(&wrong_type), CY_BAD_REQUEST);
}

// Requests the zip entry cannot carry out: each is refused with its code, one error box, and
// leaves whatever file the archive name points at untouched.
TEST(Cy32Binding, ZipRefusesBadRequestsWithoutTouchingTheArchive)
{
    std::string dir = cyt::scratch("zip_refused");
    std::string not_zip = dir + "\\notes.zip";
    std::string missing = dir + "\\missing.zip";
    {
        // The handle is opened without sharing and closed before the cases run; left open, it
        // would keep the zip entry from opening the file. The 21 bytes written leave out the
        // terminator.
        HANDLE h = CreateFileA(not_zip.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        DWORD wrote = 0;
        WriteFile(h, "plain text, not a zip", 21, &wrote, nullptr);
        CloseHandle(h);
    }
    struct Case {
        const char *label;
        const char *archive;
        int action;
        int expected;
    } cases[] = {
        {"no archive name", nullptr, CY_ZIP_ADD, CY_BAD_REQUEST},
        {"unknown action", missing.c_str(), 9, CY_BAD_REQUEST},
        {"delete from a missing archive", missing.c_str(), CY_ZIP_DELETE, CY_NOT_ARCHIVE},
        {"add to a file that is not a zip", not_zip.c_str(), CY_ZIP_ADD, CY_NOT_ARCHIVE},
        {"archive name is a folder", dir.c_str(), CY_ZIP_ADD, CY_BAD_REQUEST},
    };
    CyNameNode node = {nullptr, {'x'}};
    for (const Case &c : cases) {
        // A new recorder for each case starts with an empty error list, so the size check below
        // counts only this request's error boxes.
        cyh::Recorder rec;
        ZipRequest request = {};
        request.archive = c.archive;
        request.action = c.action;
        request.method = -1;
        request.names = &node;
        EXPECT_EQ(cyt::dll().zip(&request), c.expected) << c.label;
        EXPECT_EQ(request.result, c.expected) << c.label;
        EXPECT_EQ(rec.errors.size(), 1u) << c.label;
    }
    EXPECT_EQ(cyt::read_file(not_zip), "plain text, not a zip");
    EXPECT_FALSE(cyt::exists(missing));
    // No recorder is alive here, so anything the library reports goes to the harness's fallback
    // recorder.
    EXPECT_EQ(cyt::dll().zip(nullptr), CY_BAD_REQUEST);
}

}  // namespace
