// Binding cy32.dll: recording stand-ins copied in as cy32.dll see the three init calls once and
// in order; a library without "ZE56" or whose version ranges exclude either side is refused
// with 451 once, and the program runs on without it. The uncompress table's error callback
// gets the program's help codes.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "ops_test_support.h"

using opstest::OpsWorld;
using opstest::PromptRecorder;
using opstest::scratch_dir;

namespace {

// Copies the fixture in as cy32.dll of a program folder of its own and points the program there.
void use_engine(const std::string &fixture_name, const std::string &folder)
{
    std::string target = folder + "\\cy32.dll";
    ASSERT_TRUE(CopyFileA((testenv::bin_dir() + "\\" + fixture_name).c_str(), target.c_str(), FALSE));
    unload_libraries();
    engine_forget_binding();
    lstrcpynA(g_program_folder, (folder + "\\").c_str(), MAX_PATH);
}

}  // namespace

TEST(Engine, BindingOnceWithTheTablesInOrder)
{
    OpsWorld world("binding");
    PromptRecorder boxes;
    const struct {
        const char *fixture;
        bool bound;
    } cases[] = {
        {"fx_engine_full.dll", true},
        {"fx_engine_noze.dll", false},
        {"fx_engine_old.dll", false},
        {"fx_engine_narrow.dll", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fixture);
        std::string folder = scratch_dir(std::string("binding-") + c.fixture);
        use_engine(c.fixture, folder);
        boxes.clear();
        EXPECT_EQ(ensure_engine_loaded(), c.bound);
        EXPECT_EQ(ensure_engine_loaded(), c.bound) << "a second call changes nothing";
        if (c.bound) {
            auto recorded = reinterpret_cast<const char *(CALLBACK *)(void)>(
                reinterpret_cast<void *>(GetProcAddress(compression_engine(), "recorded_calls")));
            ASSERT_NE(recorded, nullptr);
            EXPECT_STREQ(recorded(), "uncompress_init unzip_init zip_init");
            EXPECT_EQ(boxes.boxes().size(), 0u) << boxes.all();
        } else {
            EXPECT_EQ(boxes.boxes().size(), 1u) << boxes.all();
            EXPECT_EQ(boxes.count("Incorrect version of cy32.dll in use.  Verify the correct version of cy32.dll"), 1)
                << boxes.all();
            // The program runs on: a zip does not open, without a second 451.
            boxes.clear();
            EXPECT_FALSE(open_archive_file(opstest::fixture("zip\\plain.zip").c_str(), false));
            EXPECT_EQ(boxes.count("Incorrect version"), 0) << boxes.all();
        }
    }
    // No library at all: 484 with the full path, once.
    std::string empty = scratch_dir("binding-none");
    unload_libraries();
    engine_forget_binding();
    lstrcpynA(g_program_folder, (empty + "\\").c_str(), MAX_PATH);
    boxes.clear();
    EXPECT_FALSE(ensure_engine_loaded());
    EXPECT_FALSE(ensure_engine_loaded());
    EXPECT_EQ(boxes.count("Error loading " + empty + "\\cy32.dll"), 1) << boxes.all();
    EXPECT_EQ(boxes.boxes().size(), 1u) << boxes.all();
    unload_libraries();
    engine_forget_binding();
}

// The library's own results reach the uncompress and zip tables' error callback as 0 or
// 7000-7007, so the box gets its help topic: a file that is not gzip data is 7003 (topic 106).
TEST(Engine, UncompressErrorsCarryTheHelpCodes)
{
    OpsWorld world("helpcodes");
    PromptRecorder boxes;
    std::string bad = scratch_dir("helpcodes") + "\\bad.gz";
    ASSERT_TRUE(opstest::write_file(bad, std::string(44, 'x')));
    static const char *row = "bad";
    bool (*previous)(int, const char *) = g_reader_lister;
    int (*previous_type)(const char *) = g_archive_type_from_content;
    g_archive_type_from_content = [](const char *) { return 6; };
    g_reader_lister = [](int, const char *) {
        return g_list.add_entry(row, false, DateTime(), kUnknownSize, 1, 0, 0x80);
    };
    ASSERT_TRUE(open_archive_file(bad.c_str(), false)) << boxes.all();
    boxes.clear();
    bool failed = false;
    extract_entries(false, nullptr, scratch_dir("helpcodes-out").c_str(), true, false, &failed);
    EXPECT_TRUE(failed);
    ASSERT_GE(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].help, 106) << boxes.all();
    EXPECT_NE(boxes.boxes()[0].style & MB_ICONSTOP, 0u);
    close_archive();
    g_reader_lister = previous;
    g_archive_type_from_content = previous_type;
}
