// Files dropped on the window: drop lists built by cy32.dll's own entries are posted as
// WM_DROPFILES, 1380 or 1381 to a window that hands them to the operations as the main window
// does; the add of dropped names is recorded. The drop dialog (3000) is driven under Xvfb.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "ops_test_support.h"
#include "testing/screenshot.h"
#include "whole_archive.h"
#include "testing/message_pump.h"

using opstest::OpsWorld;
using opstest::PromptRecorder;

namespace {

constexpr UINT kDropOpen = WM_USER + 356, kDropAdd = WM_USER + 357;

std::string fx(const std::string &relative)
{
    return testenv::fixture_dir("arcdrop") + "\\" + relative;
}

std::vector<std::string> s_added;
std::string s_added_folder;

void record_add(HWND, const char *const *names, int count, const char *folder, int, bool, bool, const char *)
{
    s_added.assign(names, names + count);
    s_added_folder = folder;
}

// What the main window does with the three drop messages, for the test's window.
WNDPROC s_previous;
POINT s_last_point;
std::vector<std::string> s_last_names;
LRESULT CALLBACK drop_window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_DROPFILES || msg == kDropOpen || msg == kDropAdd) {
        HDROP drop = reinterpret_cast<HDROP>(wp);
        DragQueryPoint(drop, &s_last_point);
        s_last_names.clear();
        char name[MAX_PATH];
        for (UINT i = 0, n = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0); i < n; i++)
            if (DragQueryFileA(drop, i, name, sizeof name))
                s_last_names.push_back(name);
        g_ops.drop_message(hwnd, msg, drop);
        return 0;
    }
    return CallWindowProcA(s_previous, hwnd, msg, wp, lp);
}

HGLOBAL cy32_list(const std::vector<std::string> &names, POINT pt = {10, 10})
{
    HGLOBAL list = engine_drag_create_files(&pt, FALSE);
    for (const std::string &n : names)
        list = engine_drag_append_file(list, n.c_str());
    return list;
}

class Drops : public ::testing::Test {
protected:
    void SetUp() override
    {
        world = std::make_unique<OpsWorld>("drops");
        s_previous = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(world->main(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(drop_window_proc)));
        g_ops.add_dropped = record_add;
        s_added.clear();
        s_added_folder.clear();
        g_options.prompt_drop = 0;
        ASSERT_TRUE(ensure_engine_loaded());
    }
    void TearDown() override
    {
        BYTE keys[256];
        GetKeyboardState(keys);
        keys[VK_SHIFT] = 0;
        SetKeyboardState(keys);
        world.reset();
    }
    void post(UINT msg, const std::vector<std::string> &names)
    {
        HGLOBAL list = cy32_list(names);
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(PostMessageA(world->main(), msg, reinterpret_cast<WPARAM>(list), 0));
        testenv::pump_window(world->main());
    }
    std::unique_ptr<OpsWorld> world;
};

}  // namespace

// One archive dropped opens; 1380 insists on one archive (307 otherwise); an archive dropped with
// another file asks 460, and No ends the drop.
TEST_F(Drops, OneArchiveOpensAndMixedDropsAsk)
{
    PromptRecorder boxes;
    post(WM_DROPFILES, {fx("drop\\a.zip")});
    EXPECT_STREQ(g_current_archive.path, fx("drop\\a.zip").c_str()) << boxes.all();
    EXPECT_EQ(boxes.boxes().size(), 0u) << boxes.all();
    EXPECT_EQ(g_list.entry_count(), 1);

    close_archive();
    post(kDropOpen, {fx("drop\\other.txt")});
    EXPECT_EQ(boxes.count("No se pudo abrir " + fx("drop\\other.txt")), 1) << boxes.all();
    EXPECT_EQ(g_current_archive.type, 0);
    post(kDropOpen, {fx("drop\\b.zip")});
    EXPECT_STREQ(g_current_archive.path, fx("drop\\b.zip").c_str()) << boxes.all();

    boxes.clear();
    boxes.answer_next(IDNO);
    post(WM_DROPFILES, {fx("drop\\a.zip"), fx("drop\\other.txt")});
    EXPECT_EQ(boxes.count("Se han soltado varios ficheros y uno o m\xe1s son archivos comprimidos"), 1) << boxes.all();
    EXPECT_TRUE(s_added.empty());
    EXPECT_STREQ(g_current_archive.path, fx("drop\\b.zip").c_str()) << "the open archive stays";
}

// Yes to 460 with an archive open that takes additions and the drop dialog off: the names go
// straight to the add; Shift held turns the dialog on, and its archive is the open one.
TEST_F(Drops, ShiftInvertsTheDropDialog)
{
    PromptRecorder boxes;
    std::string dir = opstest::scratch_dir("drop-shift");
    std::string archive = dir + "\\a.zip";
    ASSERT_TRUE(CopyFileA(fx("drop\\a.zip").c_str(), archive.c_str(), FALSE));
    ASSERT_TRUE(open_archive_file(archive.c_str(), false));

    boxes.answer_next(IDYES);
    post(WM_DROPFILES, {fx("drop\\b.zip"), fx("drop\\other.txt")});
    EXPECT_EQ(s_added, (std::vector<std::string>{fx("drop\\b.zip"), fx("drop\\other.txt")})) << boxes.all();

    s_added.clear();
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_SHIFT] = 0x80;
    SetKeyboardState(keys);
    testenv::DialogDriver driver;
    driver.WaitDialog("Coger y Dejar")
        .Check(
            [&](testenv::DialogDriver &d) {
                EXPECT_EQ(d.Text(3004), "Fichero soltado: " + fx("drop\\other.txt"));
                EXPECT_EQ(d.Text(3001), archive);
                testenv::save_screenshot(d.Dialog(), "coffer_ops_drop_dialog");
            },
            "proposal")
        .Click(IDCANCEL)
        .ExpectClosed();
    driver.Run([&] {
        post(WM_DROPFILES, {fx("drop\\other.txt")});
        return 0;
    });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    EXPECT_TRUE(s_added.empty()) << "cancelled";
}

// The drop dialog's checks of the archive name: no type (503), no base name (529), a type that
// cannot be added to (326); then a new zip is opened and takes the names.
TEST_F(Drops, TheDropDialogRefusesWhatCannotTakeTheNames)
{
    PromptRecorder boxes;
    std::string dir = opstest::scratch_dir("drop-dialog");
    const struct {
        const char *typed;
        const char *message;
    } refused[] = {
        {"\\nuevo", "Formato de archivo desconocido."},
        {"\\.zip", "El nombre del archivo no est\xe1 completo."},
        {"\\nuevo.tar", "No se pueden crear ni ampliar ficheros ARC, TAR"},
    };
    testenv::DialogDriver driver;
    driver.WaitDialog("Coger y Dejar");
    for (const auto &r : refused)
        driver.Type(3001, dir + r.typed).Click(IDOK).ExpectPrompt(r.message, IDOK);
    driver.Type(3001, dir + "\\nuevo.zip").Click(IDOK).ExpectClosed();
    driver.Run([&] {
        post(WM_DROPFILES, {fx("drop\\other.txt")});
        return 0;
    });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    EXPECT_EQ(lstrcmpiA(g_current_archive.path, (dir + "\\nuevo.zip").c_str()), 0) << g_current_archive.path;
    EXPECT_EQ(s_added, std::vector<std::string>{fx("drop\\other.txt")});
}

// 1381 and "/addx" never ask 460 and say "Adding"; the list file is read and deleted; a
// dropped folder becomes the drop folder with "\*.*".
TEST_F(Drops, AddRequestsAndListFiles)
{
    PromptRecorder boxes;
    std::string dir = opstest::scratch_dir("drop-addx");
    std::string list = dir + "\\names.lst";
    ASSERT_TRUE(opstest::write_file(list, fx("drop\\a.zip") + "\r\n" + fx("drop\\other.txt") + "\n"));
    testenv::DialogDriver driver;
    driver.WaitDialog("Coger y Dejar")
        .Check([](testenv::DialogDriver &d) { EXPECT_EQ(d.Text(3004), "A\xf1" "adiendo 2 ficheros"); }, "list file")
        .Type(3001, dir + "\\lista.zip")
        .Click(IDOK)
        .ExpectClosed();
    driver.Run([&] {
        g_ops.add_list_file(list.c_str());
        return 0;
    });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    EXPECT_EQ(GetFileAttributesA(list.c_str()), INVALID_FILE_ATTRIBUTES) << "the list file is deleted";
    EXPECT_EQ(s_added, (std::vector<std::string>{fx("drop\\a.zip"), fx("drop\\other.txt")}));
    EXPECT_EQ(boxes.count("Se han soltado varios ficheros"), 0) << boxes.all();

    close_archive();
    s_added.clear();
    std::string folder = fx("drop\\span");
    testenv::DialogDriver second;
    second.WaitDialog("Coger y Dejar")
        .Check([&](testenv::DialogDriver &d) { EXPECT_EQ(d.Text(3004), "A\xf1" "adiendo archivo: " + folder + "\\*.*"); },
               "folder")
        .Type(3001, dir + "\\carpeta.zip")
        .Click(IDOK)
        .ExpectClosed();
    second.Run([&] {
        post(kDropAdd, {folder});
        return 0;
    });
    EXPECT_TRUE(second.Succeeded()) << second.Report();
    EXPECT_EQ(s_added, std::vector<std::string>{folder + "\\*.*"});
    EXPECT_EQ(s_added_folder, folder);
}

// With the real add behind the window's hook, a file dropped on an open zip is added to it: the
// list is read again with the new entry, and the zip on disk holds it.
TEST_F(Drops, DroppedFilesAreAddedToTheOpenZip)
{
    ops_install_add_delete();
    PromptRecorder boxes;
    std::string dir = opstest::scratch_dir("drop-real-add");
    std::string archive = dir + "\\a.zip";
    ASSERT_TRUE(CopyFileA(fx("drop\\a.zip").c_str(), archive.c_str(), FALSE));
    ASSERT_TRUE(open_archive_file(archive.c_str(), false));
    ASSERT_EQ(g_list.entry_count(), 1);
    g_options.add_action = 0;

    post(kDropAdd, {fx("drop\\other.txt")});
    EXPECT_EQ(g_list.entry_count(), 2) << boxes.all();
    close_archive();
    ASSERT_TRUE(open_archive_file(archive.c_str(), false));
    EXPECT_EQ(g_list.entry_count(), 2) << "the entry is in the zip on disk";
}

// The names a second start hands over arrive as a drop at (-2, -2), each in its long form.
TEST_F(Drops, HandedOverNamesArriveAsADropAtMinusTwo)
{
    PromptRecorder boxes;
    char short_form[MAX_PATH];
    ASSERT_TRUE(GetShortPathNameA(fx("drop\\other.txt").c_str(), short_form, MAX_PATH));
    g_ops.handed_over(world->main(), ("\"" + fx("drop\\a.zip") + "\" " + short_form).c_str());
    testenv::pump_window(world->main());
    EXPECT_EQ(s_last_point.x, -2);
    EXPECT_EQ(s_last_point.y, -2);
    EXPECT_EQ(s_last_names, (std::vector<std::string>{fx("drop\\a.zip"), fx("drop\\other.txt")}));
}
