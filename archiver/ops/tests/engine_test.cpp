// Binding cy32.dll: recording stand-ins copied in as cy32.dll see the three init calls once and
// in order; a library without "ZE56" or whose version ranges exclude either side is refused
// with 451 once, and the program runs on without it. The uncompress table's error callback
// gets the program's help codes.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "ops_test_support.h"
#include "resource_ids.h"
#include "testing/screenshot.h"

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
            EXPECT_EQ(boxes.count("Versi\xf3n incorrecta de cy32.dll en uso.  Compruebe que est\xe1 instalada la versi\xf3n correcta de cy32.dll"), 1)
                << boxes.all();
            // The program runs on: a zip does not open, without a second 451.
            boxes.clear();
            EXPECT_FALSE(open_archive_file(opstest::fixture("zip\\plain.zip").c_str(), false));
            EXPECT_EQ(boxes.count("Versi\xf3n incorrecta"), 0) << boxes.all();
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
    EXPECT_EQ(boxes.count("Error al cargar " + empty + "\\cy32.dll"), 1) << boxes.all();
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

// The disk prompts of spanned zip writing: Span 2 says "Disco lleno" and cancels; otherwise
// 3900 answers 1, 3 with the wipe box, 2 on cancel; the first disk (5600) only with Span 1.
TEST(Engine, DiskPrompts)
{
    OpsWorld world("disks");
    PromptRecorder boxes;
    g_options.span = 2;
    EXPECT_EQ(engine_next_disk(2, "A:\\SET.ZIP"), 2);
    EXPECT_EQ(boxes.count("Disco lleno"), 1) << boxes.all();
    g_options.span = 1;
    const struct {
        bool wipe;
        int button;
        int answer;
    } cases[] = {{false, IDOK, 1}, {true, IDOK, 3}, {false, IDCANCEL, 2}};
    bool shot = false;
    for (const auto &c : cases) {
        for (bool first : {false, true}) {
            SCOPED_TRACE(std::to_string(c.answer) + (first ? " first" : " next"));
            testenv::DialogDriver driver;
            driver.WaitDialogId(first ? IDD_FIRST_DISK : IDD_NEXT_DISK)
                .Check([&](testenv::DialogDriver &d) {
                    if (first)
                        EXPECT_EQ(d.Text(IDC_DISK_TEXT), "Inserte el primer disco");
                    else
                        EXPECT_EQ(d.Text(IDC_DISK_PATH), "A:\\SET.ZIP");
                    if (!shot && c.wipe) {
                        testenv::save_screenshot(d.Dialog(), first ? "coffer_ops_first_disk_5600" : "coffer_ops_next_disk_3900");
                    }
                }, "texts")
                .SetCheck(IDC_DISK_WIPE, c.wipe ? BST_CHECKED : BST_UNCHECKED)
                .Click(c.button)
                .ExpectClosed();
            INT_PTR r = driver.Run([&] {
                return INT_PTR(first ? engine_first_disk("Inserte el primer disco") : engine_next_disk(3, "A:\\SET.ZIP"));
            });
            EXPECT_TRUE(driver.Succeeded()) << driver.Report();
            EXPECT_EQ(r, c.answer);
        }
        if (c.wipe)
            shot = true;
    }
    // The first disk is not asked with another Span or with NoDiskOnePrompt.
    g_options.span = 0;
    EXPECT_EQ(engine_first_disk("x"), 1);
    g_options.span = 1;
    settings_write_int("Coffer", "NoDiskOnePrompt", 1, kSettingsFile);
    EXPECT_EQ(engine_first_disk("x"), 1);
    g_options.span = 0;
}

// The stop question (2000): "Continuar" goes on, "Detener" stops and sets the flag the next
// engine call sees (it then does nothing and reports a failure).
TEST(Engine, StopQuestion)
{
    OpsWorld world("stop");
    PromptRecorder boxes;
    g_stop_requested = false;
    for (int button : {IDC_STOP_CONTINUE, IDC_STOP_STOP}) {
        testenv::DialogDriver driver;
        driver.WaitDialogId(IDD_STOP_QUESTION).Click(button).ExpectClosed();
        INT_PTR r = driver.Run([] { return INT_PTR(stop_question_dialog(g_coffer.main_window)); });
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        EXPECT_EQ(r, button == IDC_STOP_STOP ? 1 : 0);
        EXPECT_EQ(g_stop_requested, button == IDC_STOP_STOP);
    }
    ASSERT_TRUE(open_archive_file(opstest::fixture("zip\\plain.zip").c_str(), false));
    std::string target = scratch_dir("stop-out");
    bool failed = false;
    extract_entries(false, nullptr, target.c_str(), true, true, &failed);
    EXPECT_TRUE(failed);
    EXPECT_FALSE(g_stop_requested) << "the request is taken once";
    EXPECT_EQ(opstest::diff_trees(target, target + "-none"), "") << "nothing written";
}

// Writing through the zip entry: a new archive takes a folder with its subfolders, a delete
// removes one entry, the comment goes in and comes back, and drag-out's drop list holds names.
TEST(Engine, ZipWritingCommentAndDropList)
{
    OpsWorld world("zipwrite");
    PromptRecorder boxes;
    std::string dir = scratch_dir("zipwrite");
    std::string archive = dir + "\\made.zip";
    ASSERT_TRUE(open_archive_file(archive.c_str(), false));
    ASSERT_EQ(g_current_archive.name_check, kNameNew);
    g_options.add_recurse = 1;
    g_options.add_save_path = 0;
    g_options.zip_compression = 0;
    int result = -1;
    EXPECT_EQ(engine_zip(0, (opstest::fixture("src") + "\\*.*").c_str(), nullptr, &result, 0), 1);
    EXPECT_EQ(result, 0) << boxes.all() << opstest::output_log_text();
    EXPECT_NE(opstest::output_log_text().find("Dll: cy32.dll - "), std::string::npos) << opstest::output_log_text();

    ASSERT_TRUE(open_archive_file(archive.c_str(), false));
    std::string out = scratch_dir("zipwrite-out");
    bool failed = true;
    extract_entries(false, nullptr, out.c_str(), true, false, &failed);
    EXPECT_FALSE(failed);
    EXPECT_EQ(opstest::diff_trees(opstest::fixture("src"), out), "");

    EXPECT_EQ(engine_zip(4, "Read Me.txt", nullptr, &result, 0), 1);
    EXPECT_EQ(result, 0) << boxes.all();
    ASSERT_TRUE(open_archive_file(archive.c_str(), false));
    bool found = false;
    for (int i = 0; i < g_list.entry_count(); i++)
        found |= !strcmp(g_list.entry_at(i)->path, "Read Me.txt");
    EXPECT_FALSE(found) << "deleted";

    EXPECT_TRUE(engine_write_comment("hola desde coffer32"));
    char *comment = engine_read_comment();
    ASSERT_NE(comment, nullptr);
    EXPECT_STREQ(comment, "hola desde coffer32");
    free(comment);

    POINT at = {10, 20};
    HGLOBAL drop = engine_drag_create_files(&at, FALSE);
    ASSERT_NE(drop, nullptr);
    drop = engine_drag_append_file(drop, "C:\\one.txt");
    ASSERT_NE(drop, nullptr);
    drop = engine_drag_append_file(drop, "C:\\two words.txt");
    ASSERT_NE(drop, nullptr);
    HDROP hdrop = static_cast<HDROP>(drop);
    ASSERT_EQ(DragQueryFileA(hdrop, 0xFFFFFFFF, nullptr, 0), 2u);
    char name[MAX_PATH];
    DragQueryFileA(hdrop, 1, name, sizeof name);
    EXPECT_STREQ(name, "C:\\two words.txt");
    GlobalFree(drop);

    char report[128] = "";
    FILE *f = tmpfile();
    ASSERT_NE(f, nullptr);
    dump_engine_entry(f);
    rewind(f);
    ASSERT_NE(fgets(report, sizeof report, f), nullptr);
    fclose(f);
    EXPECT_EQ(std::string(report).rfind("CYDLL: unzip():      ", 0), 0u) << report;
    char expected[64];
    snprintf(expected, sizeof expected, "CYDLL: unzip():      %08llx\n",
             (unsigned long long)(uintptr_t)GetProcAddress(compression_engine(), "unzip"));
    EXPECT_STREQ(report, expected);
}
