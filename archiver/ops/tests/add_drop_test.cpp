// The add of dropped names: the drop dialog's proposal of the archive last added to, and the
// list file an lzh add of dropped names hands to the external archiver (fakearc as LHA.EXE,
// through cy.com), compared byte for byte.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <memory>
#include <string>
#include <vector>

#include "archiver/core/paths/paths.h"
#include "dos_archivers.h"
#include "ops_test_support.h"
#include "testing/screenshot.h"
#include "testing/message_pump.h"

using opstest::OpsWorld;
using opstest::PromptRecorder;

namespace {

constexpr UINT kDropAdd = WM_USER + 357;

WNDPROC s_previous;
LRESULT CALLBACK drop_window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_DROPFILES || msg == kDropAdd) {
        g_ops.drop_message(hwnd, msg, reinterpret_cast<HDROP>(wp));
        return 0;
    }
    return CallWindowProcA(s_previous, hwnd, msg, wp, lp);
}

// Posts a drop list made by cy32.dll's own entries and handles it.
void post_drop(HWND window, UINT msg, const std::vector<std::string> &names)
{
    POINT pt = {10, 10};
    HGLOBAL list = engine_drag_create_files(&pt, FALSE);
    for (const std::string &n : names)
        list = engine_drag_append_file(list, n.c_str());
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(PostMessageA(window, msg, reinterpret_cast<WPARAM>(list), 0));
    testenv::pump_window(window);
}

// The window hands drops to the real operations, the engine bound, the add installed.
struct DropWorld {
    explicit DropWorld(const std::string &name) : world(std::make_unique<OpsWorld>(name))
    {
        s_previous = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(world->main(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(drop_window_proc)));
        ops_install_add_delete();
        g_options = g_default_options;
        g_last_add_archive[0] = 0;
        EXPECT_TRUE(ensure_engine_loaded());
    }
    ~DropWorld()
    {
        g_options = g_default_options;
        g_last_add_archive[0] = 0;
        world.reset();
    }
    HWND main() const { return world->main(); }
    std::unique_ptr<OpsWorld> world;
};

std::string hex_of(const std::string &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// One fakearc run as recorded: its command line and the hex of the files it was given.
struct ArcRun {
    std::string cmdline;
    std::vector<std::string> file_hex;
};

std::vector<ArcRun> parse_runs(const std::string &log)
{
    std::vector<ArcRun> runs;
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        if (end == std::string::npos)
            end = log.size();
        std::string line = log.substr(start, end - start);
        start = end + 1;
        if (line.rfind("run ", 0) == 0)
            runs.emplace_back();
        else if (!runs.empty() && line.rfind("cmdline ", 0) == 0)
            runs.back().cmdline = line.substr(8);
        else if (!runs.empty() && line.rfind("hex ", 0) == 0)
            runs.back().file_hex.push_back(line.substr(4));
    }
    return runs;
}

std::string lower(std::string s)
{
    for (char &c : s)
        c = char(tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

// The drop dialog proposes the open archive when it takes additions, else the archive last
// added to (after a successful add only); without either, for a plain drop, the current folder.
TEST(DropProposal, TheArchiveLastAddedToIsProposed)
{
    DropWorld w("drop-last-add");
    PromptRecorder boxes;
    std::string dir = opstest::scratch_dir("drop-last-add");
    std::string file = dir + "\\nota.txt", zip = dir + "\\ultimo.zip", other = dir + "\\otro.zip";
    ASSERT_TRUE(opstest::write_file(file, "nota\r\n"));

    auto proposal_of_drop = [&](const char *shot) {
        std::string proposed;
        testenv::DialogDriver driver;
        driver.WaitDialog("Coger y Dejar")
            .Check(
                [&](testenv::DialogDriver &d) {
                    proposed = d.Text(3001);
                    if (shot)
                        testenv::save_screenshot(d.Dialog(), shot);
                },
                "proposal")
            .Click(IDCANCEL)
            .ExpectClosed();
        driver.Run([&] {
            post_drop(w.main(), WM_DROPFILES, {file});
            return 0;
        });
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        return proposed;
    };

    // nothing added yet: the current folder, which the drop moved to the dropped file's
    std::string before = proposal_of_drop(nullptr);
    EXPECT_EQ(lower(before), lower(dir + "\\"));

    // a real add to a new zip makes it the archive last added to
    ASSERT_TRUE(open_archive_file(zip.c_str(), false));
    ASSERT_TRUE(add_names_to_archive(w.main(), {file})) << boxes.all();
    ASSERT_EQ(g_list.entry_count(), 1);
    close_archive();
    EXPECT_EQ(proposal_of_drop("coffer_ops_drop_last_add"), zip) << "no archive open";

    // another zip open that takes additions is proposed before it
    ASSERT_TRUE(CopyFileA(zip.c_str(), other.c_str(), FALSE));
    ASSERT_TRUE(open_archive_file(other.c_str(), false));
    EXPECT_EQ(proposal_of_drop(nullptr), other);
    close_archive();

    // a failed add leaves the proposal as it was
    ASSERT_TRUE(open_archive_file((dir + "\\nunca.zip").c_str(), false));
    add_names_to_archive(w.main(), {dir + "\\no-existe.txt"});
    close_archive();
    EXPECT_EQ(proposal_of_drop(nullptr), zip) << boxes.all();
}

// Dropped names added to an lzh reach LHA in a "CYT" list file, one name a line in the OEM code
// page: with subfolders and without full paths relative to the first name's folder, which is
// the command's base folder; a dropped folder is cut from its names' front and becomes the
// base folder. The list file is gone afterwards.
TEST(DropProposal, DroppedNamesReachLhaInAnOemListFile)
{
    DropWorld w("drop-lzh");
    PromptRecorder boxes;
    std::string dir = "C:\\cb-droplzh";
    testenv::remove_tree(dir);
    ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((dir + "\\t").c_str(), nullptr));
    lstrcpynA(g_coffer.temp_prefix, (dir + "\\t\\").c_str(), MAX_PATH);
    std::string log = dir + "\\fakearc.log";
    SetEnvironmentVariableA("FAKEARC_LOG", log.c_str());
    SetEnvironmentVariableA("FAKEARC_SCRIPT", (dir + "\\none.script").c_str());
    ASSERT_TRUE(CopyFileA((testenv::bin_dir() + "\\fakearc\\LHA.EXE").c_str(), (dir + "\\LHA.EXE").c_str(), FALSE));
    settings_write_string("Programs", "lha", (dir + "\\LHA.EXE").c_str(), kSettingsFile);

    std::string src = dir + "\\src";
    ASSERT_TRUE(CreateDirectoryA(src.c_str(), nullptr));
    ASSERT_TRUE(opstest::write_file(src + "\\a\xf1o.txt", "a"));      // "año.txt" in ANSI
    ASSERT_TRUE(opstest::write_file(src + "\\b.txt", "b"));
    std::string archive = dir + "\\h.lzh";
    opstest::write_file(archive, opstest::read_file(opstest::source_corpus("lzh/test_read_format_lha_header1.lzh")));
    ASSERT_TRUE(open_archive_file(archive.c_str(), false));
    ASSERT_EQ(g_current_archive.type, 2);
    char short_src[MAX_PATH];
    ASSERT_TRUE(GetShortPathNameA(src.c_str(), short_src, MAX_PATH));

    const struct {
        const char *what;
        std::vector<std::string> dropped;
        int recurse, save_path;
        std::string list_hex;   // the list file, whole
        bool base_folder;       // the source folder stands before "@list"
    } cases[] = {
        {"two files, subfolders without full paths", {src + "\\a\xf1o.txt", src + "\\b.txt"}, 1, 0,
         hex_of("a\xa4o.txt\r\nb.txt\r\n"), true},
        {"two files, full paths", {src + "\\a\xf1o.txt", src + "\\b.txt"}, 0, 1,
         hex_of(dir + "\\src\\a\xa4o.txt\r\n" + dir + "\\src\\b.txt\r\n"), false},
        {"a folder", {src}, 1, 0, hex_of("*.*\r\n"), true},
    };
    g_options.prompt_drop = 0;
    size_t seen = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        g_options.add_action = 0;
        g_options.add_recurse = c.recurse;
        g_options.add_save_path = c.save_path;
        post_drop(w.main(), kDropAdd, c.dropped);
        std::vector<ArcRun> runs = parse_runs(opstest::read_file(log));
        ASSERT_EQ(runs.size(), seen + 1) << boxes.all();
        const ArcRun &run = runs[seen++];
        ASSERT_EQ(run.file_hex.size(), 1u) << run.cmdline;
        EXPECT_EQ(run.file_hex[0], c.list_hex) << run.cmdline;
        std::string line = lower(run.cmdline);
        size_t at = line.rfind(" @");
        ASSERT_NE(at, std::string::npos) << run.cmdline;
        std::string list_file = run.cmdline.substr(at + 2);
        EXPECT_EQ(lower(file_name_part(list_file.c_str())).rfind("cyt", 0), 0u) << list_file;
        EXPECT_EQ(GetFileAttributesA(list_file.c_str()), INVALID_FILE_ATTRIBUTES) << "deleted: " << list_file;
        std::string base = lower(std::string(short_src) + "\\ @");
        EXPECT_EQ(line.find(base) != std::string::npos, c.base_folder) << run.cmdline;
        EXPECT_STREQ(g_last_add_archive, g_current_archive.path) << "the archive opened under its 8.3 name";
    }
    close_archive();
    SetEnvironmentVariableA("FAKEARC_LOG", nullptr);
    SetEnvironmentVariableA("FAKEARC_SCRIPT", nullptr);
    testenv::remove_tree(dir);
}
