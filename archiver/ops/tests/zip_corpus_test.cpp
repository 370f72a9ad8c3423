// Every zip archive of the sample corpus opens into the list through cy32.dll or gives its
// error; none ends the program.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "archiver/core/app/startup.h"
#include "archiver/core/coffer.h"
#include "archiver/core/common/common.h"
#include "archiver/core/common/services.h"
#include "archiver/core/list/list_view.h"
#include "archiver/core/system/system.h"
#include "ops.h"
#include "testing/fixtures.h"

namespace {

// Opens the corpus archives one after another in a single setup of engine and list, and holds each
// to one of two outcomes: a zip with its rows in the list window, or no archive and exactly one
// box. quiet_boxes replaces the message boxes, counting them here and answering OK, so nothing
// waits for a user. The program folder and version path must be set before the engine loads, and
// the list must exist before the first open.
int g_boxes;
int quiet_boxes(const char *, const char *, UINT)
{
    g_boxes++;
    return IDOK;
}

}  // namespace

TEST(ZipCorpus, EveryZipOpensOrGivesItsError)
{
    g_coffer = coffer_globals();
    g_coffer.instance = GetModuleHandleA(nullptr);
    std::string bin = testenv::bin_dir() + "\\";
    lstrcpynA(g_program_folder, bin.c_str(), MAX_PATH);
    prompt_hook_fn previous = set_prompt_hook(quiet_boxes);
    std::string program = bin + "coffer32.exe";   /* the version ranges are the program's */
    g_version_program_path = program.c_str();
    ASSERT_TRUE(load_compression_engine());
    // The pointer refers to a local string's buffer, so it must not stay set after the test.
    g_version_program_path = nullptr;
    HWND parent = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPEDWINDOW, 0, 0, 600, 400, nullptr, nullptr,
                                  g_coffer.instance, nullptr);
    ASSERT_TRUE(g_list.create(parent));

    std::string folder = testenv::corpus_path("archives/zip");
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((folder + "\\*.zip").c_str(), &fd);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    int opened = 0, refused = 0;
    do {
        std::string path = folder + "\\" + fd.cFileName;
        g_boxes = 0;
        // Nothing closes the previous archive between files; type 0 after a refusal shows that it
        // does not linger.
        bool ok = open_archive_file(path.c_str(), false);
        if (ok) {
            opened++;
            EXPECT_EQ(g_current_archive.type, 1) << fd.cFileName;
            EXPECT_EQ(SendMessageA(g_list.window(), LVM_GETITEMCOUNT, 0, 0), g_list.entry_count()) << fd.cFileName;
        } else {
            refused++;
            EXPECT_EQ(g_current_archive.type, 0) << fd.cFileName;
            EXPECT_EQ(g_boxes, 1) << fd.cFileName << ": a refusal says so once";
        }
        if (!strcmp(fd.cFileName, "Zip.deflate.dd.zip")) {
            EXPECT_TRUE(ok);
            EXPECT_EQ(g_list.entry_count(), 3);
        }
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    close_archive();
    // Refusals pass too, so this floor of 11 keeps a run that opens next to nothing from
    // succeeding.
    EXPECT_GT(opened, 10);
    std::printf("opened %d, refused %d\n", opened, refused);
    set_prompt_hook(previous);
    g_list.destroy();
    DestroyWindow(parent);
    unload_libraries();
}
