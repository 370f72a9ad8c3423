// CheckOut and Install on archives made by Debian's zip, through the real cy32.dll, with their
// dialogs driven under Xvfb; CheckOut's group against the PROGMAN stand-in, whose log shows
// exactly what arrived; Install runs the setup fixture.
#include <gtest/gtest.h>

#include <windows.h>
#include <ddeml.h>

#include <string>
#include <vector>

#include "archiver/core/paths/paths.h"
#include "archiver/ops/progman/progman.h"
#include "ops_test_support.h"
#include "progman_standin.h"
#include "testing/screenshot.h"
#include "whole_archive.h"

using opstest::OpsWorld;
using opstest::PromptRecorder;

namespace {

std::string fx(const std::string &relative)
{
    return testenv::fixture_dir("arcdrop") + "\\" + relative;
}

std::string opened_copy(const std::string &name, const std::string &source)
{
    std::string dir = opstest::scratch_dir(name);
    std::string archive = dir + "\\" + file_name_part(source.c_str());
    EXPECT_TRUE(CopyFileA(source.c_str(), archive.c_str(), FALSE));
    EXPECT_TRUE(open_archive_file(archive.c_str(), false));
    return archive;
}

}  // namespace

namespace {

DWORD g_partner_pid;
// Runs as the g_progman_connected callback while the conversation is live. It goes from the
// conversation to the partner's window and from there to the process that owns it, which proves
// who answered the DDE connect.
void note_partner(HCONV conv)
{
    CONVINFO info = {};
    // DDEML requires the structure's size to be set before the query.
    info.cb = sizeof info;
    if (DdeQueryConvInfo(conv, QID_SYNC, &info))
        GetWindowThreadProcessId(info.hwndPartner, &g_partner_pid);
}

// The tests' document type: HKEY_CLASSES_ROOT\.cyfx opened by a fixed command.
class FixtureAssociation {
public:
    // RegSetValueA writes the default value of a key and creates the key when missing: the
    // extension names its class, and the class holds the command. checkout_forget_classes comes
    // after the registry change, here and in the destructor; keep that order.
    FixtureAssociation()
    {
        RegSetValueA(HKEY_CLASSES_ROOT, ".cyfx", REG_SZ, "CofferTest.cyfx", 0);
        RegSetValueA(HKEY_CLASSES_ROOT, "CofferTest.cyfx\\shell\\open\\command", REG_SZ, "C:\\fx\\abre.exe %1", 0);
        checkout_forget_classes();
    }
    ~FixtureAssociation()
    {
        RegDeleteTreeA(HKEY_CLASSES_ROOT, ".cyfx");
        RegDeleteTreeA(HKEY_CLASSES_ROOT, "CofferTest.cyfx");
        checkout_forget_classes();
    }
};

std::string short_of(const std::string &path)
{
    char out[MAX_PATH];
    return GetShortPathNameA(path.c_str(), out, MAX_PATH) ? out : "<none>";
}

}  // namespace

// The dialog's refusals: 51 icons (391); roots, the system's folders, their parents, the program
// and current folders, names that are not fully qualified (417), each checked on its canonical form.
TEST(CheckOut, DialogRefusesIconMaximumAndProtectedFolders)
{
    OpsWorld world("checkout-refusals");
    PromptRecorder boxes;
    opened_copy("checkout-refusals-zip", fx("co\\apps.zip"));
    char windows[MAX_PATH], system[MAX_PATH], temp[MAX_PATH], current[MAX_PATH];
    GetWindowsDirectoryA(windows, MAX_PATH);
    GetSystemDirectoryA(system, MAX_PATH);
    GetTempPathA(MAX_PATH, temp);
    GetCurrentDirectoryA(MAX_PATH, current);
    std::string program(g_program_folder);
    // Several entries are the same folder in another spelling: with C:\WINDOWS the fourth is
    // C:\WINDOWS\..\WINDOWS, which a plain text comparison would let through. GetTempPathA ends
    // its result with a backslash, so adding ".." names the parent; the program folder entry
    // relies on the same ending.
    const std::string refused[] = {
        "C:\\",
        "C:\\.",
        windows,
        std::string(windows) + "\\..\\" + file_name_part(windows),
        system,
        std::string(system) + "\\",
        temp,
        std::string(temp) + "..",   // the parent of the temporary folder
        program,
        program + "..\\",            // holds the program folder
        current,
        short_of(windows),
        "carpeta",
        "\\\\server\\share",
    };
    testenv::DialogDriver driver;
    // The count is refused first and then set to 5, so the refusals that follow can only come from
    // the folder. A refusal leaves the dialog open, which lets the whole list run through one
    // dialog.
    driver.WaitDialog("Crear Icono")
        .Check([](testenv::DialogDriver &d) { testenv::save_screenshot(d.Dialog(), "coffer_ops_checkout"); }, "shot")
        .Type(2105, "51")
        .Click(IDOK)
        .ExpectPrompt("El m\xe1ximo de iconos es 50", IDOK)
        .Type(2105, "5");
    for (const std::string &folder : refused)
        driver.Type(2101, folder).Click(IDOK).ExpectPrompt("Carpeta de CheckOut no v\xe1lida.", IDOK);
    driver.Click(IDCANCEL).ExpectClosed();
    driver.Run([&] {
        g_ops.checkout(world.main());
        return 0;
    });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    // One box per entry: a folder let through, or one refused twice, breaks the count.
    EXPECT_EQ(boxes.count("Carpeta de CheckOut no v\xe1lida."), int(std::size(refused))) << boxes.all();
    EXPECT_TRUE(g_ops.checkout_allows()) << "nothing pending";
}

// A whole CheckOut: the warnings of an existing folder and group, the extraction, the group's
// commands as the stand-in received them (programs, the fixture's document, the .diz with the
// viewer, names with blanks by their short form, a name with brackets skipped and logged, a
// file of no class left out), a drop from the folder refused (1416), then 302 deletes the
// folder and the group.
TEST(CheckOut, ExtractsAndBuildsTheGroupThroughProgramManager)
{
    OpsWorld world("checkout");
    PromptRecorder boxes;
    FixtureAssociation association;
    ProgmanStandIn pm;
    ASSERT_TRUE(pm.start("checkout-ops", "[apps]\r\n\"apps\",C:\\WINDOWS\\APPS.GRP,1,1\r\n"));
    g_partner_pid = 0;
    g_progman_connected = note_partner;
    output_log_clear();
    opened_copy("checkout-zip", fx("co\\apps.zip"));
    const std::string folder = opstest::scratch_dir("checkout-target") + "\\apps";
    // The folder and its old file exist beforehand to bring up the folder warning; the file's
    // absence later shows that the folder was emptied before the extraction.
    CreateDirectoryA(folder.c_str(), nullptr);
    opstest::write_file(folder + "\\viejo.txt", "old");
    lstrcpyA(g_settings.viewer, "C:\\fx\\visor.exe");

    testenv::DialogDriver driver;
    driver.WaitDialog("Crear Icono")
        .Check([](testenv::DialogDriver &d) { EXPECT_EQ(d.Text(2104), "apps"); }, "group from the name")
        .Type(2101, folder)
        .Type(2105, "50")
        .SetCheck(2106, BST_CHECKED)
        .Click(IDOK)
        .ExpectPrompt("El grupo apps ya existe.", IDOK)
        .ExpectClosed();
    driver.Run([&] {
        g_ops.checkout(world.main());
        return 0;
    });
    // Reset before the first ASSERT below, which would leave the test early with the callback
    // still installed.
    g_progman_connected = nullptr;
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    // A single box carries both warnings and the question: the driver matched it by the group's
    // line, and the checks here look for the folder's line and the question.
    ASSERT_EQ(boxes.boxes().size(), 1u) << boxes.all();
    EXPECT_NE(boxes.boxes()[0].text.find("La carpeta " + folder + " ya existe."), std::string::npos);
    EXPECT_NE(boxes.boxes()[0].text.find("\xbf Desea Continuar ?"), std::string::npos);
    EXPECT_EQ(GetFileAttributesA((folder + "\\viejo.txt").c_str()), INVALID_FILE_ATTRIBUTES) << "emptied";
    EXPECT_EQ(opstest::read_file(folder + "\\sub\\otro.bat"), "@echo off\r\n");
    EXPECT_EQ(g_partner_pid, pm.process_id()) << "the stand-in answered";

    const std::string program_blank = short_of(folder + "\\Mi Programa.exe");
    const std::string document_blank = short_of(folder + "\\informe (v2), final.cyfx");
    // Guards the comparison below: on a volume without short names the long name comes back, blank
    // included, and the expected commands would no longer show the short form.
    EXPECT_EQ(program_blank.find(' '), std::string::npos) << program_blank;
    // The whole list is compared, so an extra, missing or reordered command fails. The document's
    // line shows how a class command is filled in: "C:\fx\abre.exe %1" becomes C:\fx\abre.exe and
    // the short path, while the item's title keeps the long name.
    EXPECT_EQ(pm.executes(), (std::vector<std::string>{
                                 "execute [DeleteGroup(\"apps\")]",
                                 "execute [CreateGroup(\"apps\")]",
                                 "execute [AddItem(\"" + program_blank + "\",\"Mi Programa.exe\")]",
                                 "execute [AddItem(\"C:\\fx\\abre.exe " + document_blank +
                                     "\",\"informe (v2), final.cyfx\")]",
                                 "execute [AddItem(\"C:\\fx\\visor.exe " + folder + "\\leeme.diz\",\"leeme.diz\")]",
                                 "execute [AddItem(\"" + folder + "\\prog.exe\",\"prog.exe\")]",
                                 "execute [AddItem(\"" + folder + "\\sub\\otro.bat\",\"otro.bat\")]",
                                 "execute [ShowGroup(\"apps\",1)]",
                             }));
    // Brackets delimit the commands of a Program Manager execute string; parentheses and a comma
    // inside the quotes do get through, as the informe item shows.
    EXPECT_NE(opstest::output_log_text().find("notas (v2) [final], copia.cyfx"), std::string::npos)
        << opstest::output_log_text();

    // a name inside the CheckOut folder is not taken as a drop
    boxes.clear();
    POINT pt = {1, 1};
    // The drop handle is built by hand and given straight to the handler. This has to come before
    // checkout_allows below, which deletes the folder and ends the pending CheckOut.
    HGLOBAL drop = engine_drag_create_files(&pt, FALSE);
    drop = engine_drag_append_file(drop, (folder + "\\prog.exe").c_str());
    on_drop_files(world.main(), WM_DROPFILES, drop);
    EXPECT_EQ(boxes.count(folder + "\\prog.exe"), 1) << boxes.all();

    boxes.clear();
    boxes.answer_next(IDYES);
    EXPECT_TRUE(g_ops.checkout_allows());
    // The literal is split because D and e are hex digits and would be read as part of the \xbf
    // escape.
    EXPECT_EQ(boxes.count("\xbf" "Desea borrar la carpeta de CheckOut " + folder), 1) << boxes.all();
    EXPECT_EQ(GetFileAttributesA(folder.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(pm.executes().back(), "execute [DeleteGroup(\"apps\")]");
    // The second call finds nothing pending: it returns true and the box count stays at 1.
    EXPECT_TRUE(g_ops.checkout_allows()) << "asked once";
    EXPECT_EQ(boxes.boxes().size(), 1u);
}

// The icon maximum ends the items; with only programs and documents and none in the archive the
// group is deleted again and 466 says so.
TEST(CheckOut, IconMaximumAndNoIcons)
{
    OpsWorld world("checkout-max");
    PromptRecorder boxes;
    ProgmanStandIn pm;
    ASSERT_TRUE(pm.start("checkout-max"));
    // many.zip has to stop at exactly 3 items; noprog.zip has room for 50 but yields none, so its
    // expected count is 0 and the closing message is due.
    const struct {
        const char *archive;
        const char *maximum;
        size_t items;
        bool none;
    } cases[] = {{"co\\many.zip", "3", 3, false}, {"co\\noprog.zip", "50", 0, true}};
    for (const auto &c : cases) {
        boxes.clear();
        size_t before = pm.executes().size();
        opened_copy(std::string("checkout-max-") + c.maximum, fx(c.archive));
        std::string folder = opstest::scratch_dir(std::string("checkout-max-target-") + c.maximum) + "\\g";
        testenv::DialogDriver driver;
        driver.WaitDialog("Crear Icono")
            .Type(2101, folder)
            .Type(2105, c.maximum)
            .SetCheck(2106, BST_CHECKED)
            .Click(IDOK)
            .ExpectClosed();
        // Queued after ExpectClosed because this message comes once the dialog has gone.
        if (c.none)
            driver.ExpectPrompt("No hay programas, documentos ni ficheros especiales; no se crearon iconos", IDOK);
        driver.Run([&] {
            g_ops.checkout(world.main());
            return 0;
        });
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        std::vector<std::string> all = pm.executes();
        std::vector<std::string> sent(all.begin() + long(before), all.end());
        size_t items = 0;
        for (const std::string &line : sent)
            items += line.find("[AddItem(") != std::string::npos;
        EXPECT_EQ(items, c.items) << c.archive;
        EXPECT_EQ(boxes.count("No hay programas, documentos ni ficheros especiales; no se crearon iconos"), c.none ? 1 : 0)
            << boxes.all();
        if (c.none) {
            // DeleteGroup is the only command sent: with no item to add, CreateGroup never goes
            // out.
            EXPECT_EQ(sent, std::vector<std::string>{"execute [DeleteGroup(\"noprog\")]"});
        }
        // Yes settles the pending CheckOut, so the next case starts with nothing left over.
        boxes.answer_next(IDYES);
        EXPECT_TRUE(g_ops.checkout_allows());
    }
}

namespace {

// An empty value removes the variable, since SetEnvironmentVariableA deletes it on a null pointer.
// Returning the value lets a caller set a path and keep it in one line.
std::string env_set(const char *name, const std::string &value)
{
    SetEnvironmentVariableA(name, value.empty() ? nullptr : value.c_str());
    return value;
}

}  // namespace

// Install: the dialog (tracking box hidden without the setup-support library), the archive
// extracted into temp\install, setup.exe started from there by its full name, 681 while it still
// runs, the folder removed afterwards; Cancel at 681 keeps it (543).
TEST(Install, RunsTheSetupFromItsOwnFolderAndCleansUp)
{
    OpsWorld world("install");
    PromptRecorder boxes;
    opened_copy("install-zip", fx("inst\\setup.zip"));
    ASSERT_TRUE(g_current_archive.holds_installer);
    std::string dir = opstest::scratch_dir("install-run");
    std::string log = env_set("SETUP_FIXTURE_LOG", dir + "\\setup.log");
    std::string hold = dir + "\\hold";
    env_set("SETUP_FIXTURE_HOLD", hold);
    const std::string folder = std::string(g_coffer.temp_prefix) + "install";

    // OK must come first: it leaves no folder, so the Cancel round gets the plain name "install"
    // again. In the other order the kept folder would push the second round to install1. The old
    // log is deleted so that its "exit" cannot end the wait below too early.
    for (int answer : {IDOK, IDCANCEL}) {
        opstest::write_file(hold, "");
        DeleteFileA(log.c_str());
        boxes.clear();
        testenv::DialogDriver driver;
        driver.WaitDialog("Instalar")
            .Check(
                [&](testenv::DialogDriver &d) {
                    EXPECT_NE(d.Text(1201).find("el programa setup.exe"), std::string::npos) << d.Text(1201);
                    EXPECT_FALSE(d.IsVisible(1202)) << "no setup-support library";
                    if (answer == IDOK)
                        testenv::save_screenshot(d.Dialog(), "coffer_ops_install");
                },
                "dialog")
            .Click(IDOK)
            .ExpectPrompt("setup.exe sigue en marcha.", answer);
        if (answer == IDCANCEL)
            driver.ExpectPrompt("Ficheros en carpeta " + folder + " no borrados", IDOK);
        // The hold file has to go from within the driver, while Install may still be waiting for
        // the setup to end; after Run it would be too late.
        driver.Check([&](testenv::DialogDriver &) { DeleteFileA(hold.c_str()); }, "setup ends");
        driver.Run([&] {
            g_ops.install(world.main());
            return 0;
        });
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        // the program ends once its hold file is gone (at once when Install waited for it)
        std::string record;
        // Waits at most 400 times 25 ms, 10 seconds, reading the log afresh each time.
        for (int i = 0; i < 400 && (record = opstest::read_file(log)).find("exit") == std::string::npos; i++)
            Sleep(25);
        EXPECT_NE(record.find("cwd " + folder), std::string::npos) << record;
        EXPECT_NE(record.find("cmdline \"" + folder + "\\setup.exe\""), std::string::npos) << record;
        EXPECT_NE(record.find("file leeme.txt"), std::string::npos) << "extracted before it started; " << record;
        if (answer == IDOK) {
            EXPECT_EQ(GetFileAttributesA(folder.c_str()), INVALID_FILE_ATTRIBUTES) << "cleaned up";
        } else {
            EXPECT_NE(GetFileAttributesA(folder.c_str()), INVALID_FILE_ATTRIBUTES) << "kept";
        }
    }
    // Removes the folder the Cancel round kept, so later tests find the name "install" free.
    testenv::remove_tree(folder);
    env_set("SETUP_FIXTURE_LOG", "");
    env_set("SETUP_FIXTURE_HOLD", "");
}

// Refusals before the dialog: the product's own installer (490), a setup program in a folder
// (605); install1..install99 taken as well as install gives 358.
TEST(Install, RefusalsAndTheTemporaryFolderNames)
{
    OpsWorld world("install-refusals");
    PromptRecorder boxes;
    opened_copy("install-own", fx("inst\\own.zip"));
    // No driver is running here: the refusal must come as a recorded box before any dialog opens.
    g_ops.install(world.main());
    EXPECT_EQ(boxes.count("Este archivo contiene el programa de instalaci\xf3n de Coffer"), 1) << boxes.all();
    boxes.clear();
    opened_copy("install-nested", fx("inst\\nested.zip"));
    g_ops.install(world.main());
    EXPECT_EQ(boxes.count("No se puede instalar: el nombre del programa SETUP o INSTALL incluye una carpeta."), 1)
        << boxes.all();

    char made[MAX_PATH];
    std::string temp = g_coffer.temp_prefix;
    // The function creates the folder as well as naming it, which is why the same call then gives
    // install1.
    ASSERT_TRUE(make_install_folder(made));
    EXPECT_EQ(std::string(made), temp + "install");
    ASSERT_TRUE(make_install_folder(made));
    EXPECT_EQ(std::string(made), temp + "install1");
    // install and install1 exist from the calls above; 2 to 99 complete the 100 names, and the
    // next call has to fail.
    for (int n = 2; n <= 99; n++)
        CreateDirectoryA((temp + "install" + std::to_string(n)).c_str(), nullptr);
    EXPECT_FALSE(make_install_folder(made));

    boxes.clear();
    opened_copy("install-full", fx("inst\\setup.zip"));
    testenv::DialogDriver driver;
    // The dialog still opens with all names taken, since the folder is only made after OK.
    driver.WaitDialog("Instalar").Click(IDOK).ExpectPrompt("No se pudo crear la carpeta temporal", IDOK);
    driver.Run([&] {
        g_ops.install(world.main());
        return 0;
    });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    // n = 0 stands for the name without a number. RemoveDirectoryA removes only empty folders,
    // which these are.
    for (int n = 0; n <= 99; n++)
        RemoveDirectoryA((temp + "install" + (n ? std::to_string(n) : "")).c_str());
}
