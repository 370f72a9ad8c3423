// File/Open and File/New through the common dialogs under Xvfb: the filter index kept on
// cancel, a chosen archive opened, a new name opened empty with the Add dialog asked for, and
// the checks of a new name (354, 1430, 464, 414 and 326) as a table.
#include <gtest/gtest.h>

#include <windows.h>
#include <dlgs.h>

#include <string>

#include "recording_hooks.h"
#include "ops_test_support.h"
#include "resource_ids.h"
#include "testing/screenshot.h"

using opstest::OpsWorld;
using opstest::PromptRecorder;
using opstest::fixture;
using opstest::scratch_dir;

// Each row is one call with one prepared answer. Decision 1 comes back for a name that can be
// created, 2 for an existing zip the user agrees to open, and 0 for a refusal. So old.zip gives 2
// with IDYES but 0 with IDNO.
TEST(ArchiveDialogs, NewNameChecks)
{
    OpsWorld world("newnames");
    PromptRecorder boxes;
    std::string dir = scratch_dir("newnames");
    // Only the two "old" files exist on disk. The rows that name them depend on that, just as the
    // "new" rows depend on their files being absent.
    opstest::write_file(dir + "\\old.zip", opstest::opstest_read_plain_zip());
    opstest::write_file(dir + "\\old.tar", opstest::read_file(fixture("tar\\plain.tar")));
    const struct {
        const char *name;
        int answer;   // to 464
        int decision;
        std::vector<const char *> messages;
    } cases[] = {
        {"new.zip", IDOK, 1, {}},
        {"new.lzh", IDOK, 1, {}},
        {"new.tar", IDOK, 0, {"No se pueden crear archivos ARC, TAR, CAB, gzip ni comprimidos de Microsoft nuevos"}},
        {"new.gz", IDOK, 0, {"No se pueden crear archivos ARC, TAR"}},
        {"new.uue", IDOK, 0, {"Para crear un fichero codificado con UUencode, abra o cree primero un archivo Zip"}},
        {"old.zip", IDYES, 2, {"old.zip.  El fichero ya existe.  \xbf" "Abrir el fichero existente?"}},
        {"old.zip", IDNO, 0, {"El fichero ya existe"}},
        {"old.tar", IDOK, 0, {"No se pudo abrir el fichero", "No se pueden crear ni ampliar ficheros ARC, TAR, CAB"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.answer));
        // Boxes recorded for the previous row are dropped, so the count below belongs to this row
        // alone.
        boxes.clear();
        boxes.answer_next(c.answer);
        EXPECT_EQ(check_new_archive_name(world.main(), (dir + "\\" + c.name).c_str()), c.decision);
        // The count must be exact: an empty messages list means that no box may appear. It is an
        // ASSERT because the loop below indexes boxes by the same i, and a shorter list would be
        // read past its end.
        ASSERT_EQ(boxes.boxes().size(), c.messages.size()) << boxes.all();
        for (size_t i = 0; i < c.messages.size(); i++)
            EXPECT_NE(boxes.boxes()[i].text.find(c.messages[i]), std::string::npos) << boxes.all();
    }
}

// The open dialog: cancel keeps the filter index; a typed name opens the archive.
TEST(ArchiveDialogs, OpenDialog)
{
    OpsWorld world("opendlg");
    PromptRecorder boxes;
    // A value other than the default 0 used in the later read, so a lost setting cannot pass for a
    // kept one.
    settings_write_int("Coffer", "FilterIndex", 3, kSettingsFile);
    {
        testenv::DialogDriver driver;
        driver.WaitDialog("Abrir Archivo")
            .Check([](testenv::DialogDriver &d) { testenv::save_screenshot(d.Dialog(), "coffer_ops_open_dialog"); },
                   "screenshot")
            .Click(IDCANCEL)
            .ExpectClosed();
        // The dialog call blocks until the dialog closes, so the steps are queued on the driver
        // first and carried out while Run is inside the call.
        driver.Run([&] {
            open_archive_dialog(world.main());
            return INT_PTR(0);
        });
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        EXPECT_EQ(settings_get_int("Coffer", "FilterIndex", 0, kSettingsFile), 3);
        // Type 0 here means that cancelling opened no archive.
        EXPECT_EQ(g_current_archive.type, 0);
    }
    std::string archive = fixture("zip\\plain.zip");
    testenv::DialogDriver driver;
    // The full path is typed, so the result does not depend on the folder or the filter the dialog
    // starts with.
    driver.WaitDialog("Abrir Archivo").Type(cmb13, archive).Click(IDOK).ExpectClosed();
    driver.Run([&] {
        open_archive_dialog(world.main());
        return INT_PTR(0);
    });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    EXPECT_EQ(std::string(g_current_archive.path), archive) << boxes.all();
    EXPECT_EQ(g_list.entry_count(), 4);
}

// The new dialog: a name without extension gets ".ZIP", opens empty, and with "Añadir diálogo"
// ticked the Add command follows.
TEST(ArchiveDialogs, NewDialogOpensEmptyAndAsksForAdd)
{
    OpsWorld world("newdlg");
    PromptRecorder boxes;
    std::string dir = scratch_dir("newdlg");
    ops_recorded_calls().clear();
    // The Add command is replaced by a recorder before the dialog runs. This shows that it was
    // asked for without opening a second dialog that the driver has no steps for.
    g_ops.add = [](HWND) { ops_recorded_calls().push_back("add"); };
    testenv::DialogDriver driver;
    driver.WaitDialog("Nuevo Archivo")
        .SetCheck(IDC_NEW_ADD_DIALOG, BST_CHECKED)
        .Check([](testenv::DialogDriver &d) { testenv::save_screenshot(d.Dialog(), "coffer_ops_new_dialog"); },
               "screenshot")
        .Type(cmb13, dir + "\\fresh")
        .Click(IDOK)
        .ExpectClosed();
    driver.Run([&] {
        new_archive_dialog(world.main());
        return INT_PTR(0);
    });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    // The comparison ignores case, since the added extension may be in capitals: "fresh" may
    // become "fresh.ZIP".
    EXPECT_EQ(_stricmp(g_current_archive.path, (dir + "\\fresh.zip").c_str()), 0) << g_current_archive.path;
    EXPECT_EQ(g_current_archive.name_check, kNameNew);
    // Comparing the whole vector requires exactly one recorded call; a second "add" would fail as
    // surely as none.
    EXPECT_EQ(ops_recorded_calls(), std::vector<std::string>{"add"}) << boxes.all();
}
