// A pending CheckOut (a real one: its folder extracted, its group made in the PROGMAN stand-in)
// is finished before the archive file commands and the Open dialog act: 302 comes first, Yes
// deletes the folder and the group before the command goes on, Cancel leaves everything as it
// was and the command does nothing.
#include <gtest/gtest.h>

#include <windows.h>
#include <dlgs.h>

#include <functional>
#include <string>
#include <vector>

#include "ops_test_support.h"
#include "progman_standin.h"
#include "resource_ids.h"
#include "whole_archive.h"

using opstest::OpsWorld;
using opstest::PromptRecorder;

namespace {

bool exists(const std::string &path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string g_target_folder;    // what the folder chooser answers
std::string g_checkout_folder;  // the pending CheckOut's folder
int g_chooser_calls;
bool g_checkout_gone_at_chooser;

bool answer_folder(HWND, const char *, char *folder)
{
    g_chooser_calls++;
    g_checkout_gone_at_chooser = !exists(g_checkout_folder);
    lstrcpynA(folder, g_target_folder.c_str(), MAX_PATH);
    return true;
}

class CheckOutFirst : public ::testing::Test {
protected:
    void SetUp() override
    {
        world = std::make_unique<OpsWorld>("checkout-first");
        ASSERT_TRUE(pm.start("checkout-first"));
        saved_shell = g_coffer.chicago;
        g_coffer.chicago = false;   // the old shell: the file work is the program's own
        saved_chooser = g_choose_target_folder;
        g_choose_target_folder = answer_folder;
        g_chooser_calls = 0;
    }
    void TearDown() override
    {
        g_coffer.chicago = saved_shell;
        g_choose_target_folder = saved_chooser;
        world.reset();
    }
    // A fresh copy of a.zip opened and checked out into its own folder.
    void open_and_check_out(const std::string &name)
    {
        dir = opstest::scratch_dir("checkout-first-" + name);
        archive = dir + "\\a.zip";
        ASSERT_TRUE(CopyFileA((testenv::fixture_dir("arcdrop") + "\\drop\\a.zip").c_str(), archive.c_str(), FALSE));
        ASSERT_TRUE(open_archive_file(archive.c_str(), false));
        g_checkout_folder = dir + "\\co";
        PromptRecorder boxes;
        testenv::DialogDriver driver;
        driver.WaitDialog("Crear Icono").Type(2101, g_checkout_folder).Type(2104, "grupo").Click(IDOK).ExpectClosed();
        driver.Run([&] {
            g_ops.checkout(world->main());
            return 0;
        });
        ASSERT_TRUE(driver.Succeeded()) << driver.Report();
        ASSERT_EQ(opstest::read_file(g_checkout_folder + "\\a.txt"), "a\r\n");
        ASSERT_EQ(std::string(pending_checkout_folder()), g_checkout_folder);
        g_target_folder = opstest::scratch_dir("checkout-first-" + name + "-target");
    }

public:   // read by the cases' checks
    std::unique_ptr<OpsWorld> world;
    ProgmanStandIn pm;
    bool saved_shell = false;
    bool (*saved_chooser)(HWND, const char *, char *) = nullptr;
    std::string dir, archive;
};

const char kQuestion[] = "\xbf" "Desea borrar la carpeta de CheckOut ";

}  // namespace

// Each command with a CheckOut pending: 302 (naming folder and group) before anything else; Yes
// deletes the folder and sends DeleteGroup, and only then the command's own steps run.
TEST_F(CheckOutFirst, FileCommandsFinishTheCheckOutFirst)
{
    struct Case {
        const char *name;
        std::function<void(testenv::DialogDriver &)> rest;   // the command's steps after 302
        std::function<void(HWND)> command;
        std::function<void(CheckOutFirst &)> outcome;
    } cases[] = {
        {"copy", [](testenv::DialogDriver &) {}, copy_archive_command,
         [](CheckOutFirst &t) {
             EXPECT_EQ(g_chooser_calls, 1);
             EXPECT_TRUE(g_checkout_gone_at_chooser) << "clean-up before the folder chooser";
             EXPECT_TRUE(exists(g_target_folder + "\\a.zip"));
             EXPECT_TRUE(exists(t.archive));
         }},
        {"move", [](testenv::DialogDriver &) {}, move_archive_command,
         [](CheckOutFirst &t) {
             EXPECT_TRUE(g_checkout_gone_at_chooser) << "clean-up before the folder chooser";
             EXPECT_FALSE(exists(t.archive));
             EXPECT_EQ(std::string(g_current_archive.path), g_target_folder + "\\a.zip");
         }},
        {"rename",
         [](testenv::DialogDriver &d) {
             d.WaitDialogId(IDD_RENAME_ARCHIVE)
                 .Check([](testenv::DialogDriver &) { EXPECT_FALSE(exists(g_checkout_folder)); }, "cleaned up before")
                 .Type(IDC_REN_NAME, "b")
                 .Click(IDOK)
                 .ExpectClosed();
         },
         rename_archive_command,
         [](CheckOutFirst &t) { EXPECT_TRUE(exists(t.dir + "\\b.zip")); }},
        {"delete",
         [](testenv::DialogDriver &d) {
             // 302's Yes has deleted the folder before it returns: its place before 349 is the order
             d.ExpectPrompt("\xbfSeguro que desea borrar todo el archivo", IDYES);
         },
         delete_archive_command,
         [](CheckOutFirst &t) {
             EXPECT_FALSE(exists(t.archive));
             EXPECT_EQ(g_current_archive.type, 0);
         }},
        {"open",
         [](testenv::DialogDriver &d) {
             d.WaitDialog("Abrir Archivo")
                 .Type(cmb13, testenv::fixture_dir("arcdrop") + "\\drop\\b.zip")
                 .Click(IDOK)
                 .ExpectPrompt(kQuestion, IDYES);
         },
         [](HWND owner) { g_ops.open_dialog(owner, false); },
         [](CheckOutFirst &) {
             EXPECT_EQ(std::string(g_current_archive.path), testenv::fixture_dir("arcdrop") + "\\drop\\b.zip");
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        open_and_check_out(c.name);
        size_t sent = pm.executes().size();
        g_chooser_calls = 0;
        g_checkout_gone_at_chooser = false;
        PromptRecorder boxes;
        testenv::DialogDriver driver;
        bool open = std::string(c.name) == "open";
        if (!open)
            driver.ExpectPrompt(kQuestion + g_checkout_folder + ", todos sus ficheros y subcarpetas, y el grupo de programas "
                                                                "\"grupo\"?",
                                IDYES);
        c.rest(driver);
        driver.Run([&] {
            c.command(world->main());
            return 0;
        });
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        EXPECT_EQ(boxes.count(kQuestion), 1) << boxes.all();
        EXPECT_FALSE(exists(g_checkout_folder));
        EXPECT_EQ(std::string(pending_checkout_folder()), "");
        std::vector<std::string> executes = pm.executes();
        ASSERT_GT(executes.size(), sent);
        EXPECT_EQ(executes.back(), "execute [DeleteGroup(\"grupo\")]");
        c.outcome(*this);
    }
}

// Cancel at 302 stops the command before its first step: no chooser, no dialog, no file
// touched, the CheckOut still pending.
TEST_F(CheckOutFirst, CancelStopsTheCommand)
{
    open_and_check_out("cancel");
    const std::vector<std::pair<const char *, void (*)(HWND)>> commands = {
        {"copy", copy_archive_command},
        {"move", move_archive_command},
        {"rename", rename_archive_command},
        {"delete", delete_archive_command},
    };
    for (const auto &[name, command] : commands) {
        SCOPED_TRACE(name);
        PromptRecorder boxes;
        boxes.answer_next(IDCANCEL);
        command(world->main());
        ASSERT_EQ(boxes.boxes().size(), 1u) << boxes.all();
        EXPECT_EQ(boxes.count(kQuestion), 1);
        EXPECT_EQ(g_chooser_calls, 0);
        EXPECT_TRUE(exists(archive));
        EXPECT_EQ(std::string(g_current_archive.path), archive);
        EXPECT_TRUE(exists(g_checkout_folder + "\\a.txt"));
        EXPECT_EQ(std::string(pending_checkout_folder()), g_checkout_folder);
    }
    PromptRecorder boxes;
    boxes.answer_next(IDYES);
    EXPECT_TRUE(g_ops.checkout_allows());
}
