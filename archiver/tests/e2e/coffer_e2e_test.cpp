// coffer32.exe end to end, driven as a user drives it: started with a fresh settings root where
// setup is already done, then keys, accelerators, menus by keyboard, toolbar clicks, clicks,
// double-clicks and right-button menus over real archives made by Debian's zip, the results
// judged by Debian's unzip. Each step saves a screenshot (artifacts/screenshots/coffer_e2e_*).
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "coffer_driver.h"
#include "resource_ids.h"
#include "testing/fixtures.h"
#include "testing/files.h"
#include "testing/program_runner.h"
#include "testing/screenshot.h"
#include "testing/unix_tools.h"

namespace {

using e2e::Coffer;
using e2e::poll;

constexpr const char *kBase = "Software\\CofferTests\\e2e";
constexpr const char *kRoot = "Software\\CofferTests\\e2e\\Coffer";

void set_value(const char *section, const char *name, const char *value)
{
    RegSetKeyValueA(HKEY_CURRENT_USER, (std::string(kRoot) + "\\" + section).c_str(), name, REG_SZ, value,
                    DWORD(strlen(value) + 1));
}

// A fresh settings root for the program with setup already done (the version stamp of an
// installed copy) and the start-up questions answered; a temporary folder of its own (CYTMP)
// and a work folder holding a copy of the fixture archives.
class CofferE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegDeleteTreeA(HKEY_CURRENT_USER, kBase);
        set_value("WinIni", "win32_version", "7.0");
        for (const char *key : {"Wizard", "AutoOpen", "AssocMsg", "ShowTips"})
            set_value("Coffer", key, "0");
        SetEnvironmentVariableA("COFFER_SETTINGS_ROOT", kRoot);
        fixtures = testenv::fixture_dir("coffer_e2e");
        work = testenv::artifact_path("coffer_e2e\\work");
        testenv::remove_tree(work);
        CreateDirectoryA(work.c_str(), nullptr);
        temp = work + "\\tmp";
        CreateDirectoryA(temp.c_str(), nullptr);
        SetEnvironmentVariableA("CYTMP", temp.c_str());
        ASSERT_TRUE(CopyFileA((fixtures + "\\sample.zip").c_str(), (work + "\\sample.zip").c_str(), FALSE))
            << "fixture archive missing in " << fixtures;
    }
    void TearDown() override
    {
        SetEnvironmentVariableA("COFFER_SETTINGS_ROOT", nullptr);
        SetEnvironmentVariableA("CYTMP", nullptr);
        RegDeleteTreeA(HKEY_CURRENT_USER, kBase);
    }

    // Starts coffer32.exe with the arguments and attaches to its main window. With a question,
    // the message box holding it comes first (before the main window shows) and is answered Yes.
    Coffer &start(const std::string &args, const char *question = nullptr)
    {
        EXPECT_TRUE(app.start("coffer32.exe", args));
        program.reset(new Coffer(app.process_id()));
        if (question) {
            HWND box = program->wait_message_box(question, 60000);
            EXPECT_NE(box, nullptr) << "no question \"" << question << "\" on opening" << program->describe();
            if (box)
                press(box, IDYES);
        }
        HWND main = app.wait_for_window("CofferWClass", 60000);
        EXPECT_NE(main, nullptr) << "no main window";
        EXPECT_TRUE(main && program->attach(main));
        return *program;
    }

    // Alt+F4 on the main window (repeated when a first one was not taken) and the exit code.
    // A program still running after that is ended, so that it cannot take the next test's
    // command line as its second instance; the test fails with what was on the screen.
    long close_program(const std::string &step)
    {
        long code = -1;
        for (int attempt = 0; attempt < 3 && code == -1; ++attempt) {
            program->bring_to_front(program->main());
            Coffer::key(VK_F4, {VK_MENU});
            code = app.wait_for_exit(20000);
        }
        if (code == -1) {
            testenv::save_screenshot(program->main(), "coffer_e2e_" + step + "_not_closed");
            ADD_FAILURE() << "Alt+F4 did not end the program" << program->describe();
            if (HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, app.process_id())) {
                TerminateProcess(process, 99);
                CloseHandle(process);
            }
            app.wait_for_exit(20000);
        }
        return code;
    }

    void shot(const std::string &name)
    {
        app.wait_until_painted(program->main(), 20000);
        testenv::save_screenshot(program->main(), "coffer_e2e_" + name);
    }

    // Presses the dialog's button with the mouse and waits until the dialog is gone. A click that
    // only brought a box forward (it came up inactive) is repeated.
    void press(HWND dialog, int id)
    {
        auto gone = [&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); };
        for (int attempt = 0; attempt < 3 && !gone(); ++attempt) {
            program->bring_to_front(dialog);
            Coffer::click_control(GetDlgItem(dialog, id));
            poll(gone, 10000);
        }
        EXPECT_TRUE(gone()) << "dialog \"" << Coffer::text_of(dialog) << "\" stayed after button " << id
                            << program->describe();
    }

    // Ticks or clears a check box of a dialog with the mouse (a greyed one is left alone).
    void set_check(HWND dialog, int id, bool checked)
    {
        HWND box = GetDlgItem(dialog, id);
        if (!IsWindowEnabled(box))
            return;   /* an option this archive type does not offer */
        if ((SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED) != checked)
            Coffer::click_control(box);
        EXPECT_TRUE(poll([&] { return (SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED) == checked; }, 5000));
    }

    // Extract through the accelerator (or the toolbar button) and the Extract dialog: all
    // entries or the selection.
    void extract_to(const std::string &folder, bool all, const std::string &step, bool by_button = false)
    {
        CreateDirectoryA(folder.c_str(), nullptr);
        program->bring_to_front(program->main());
        if (by_button)
            ASSERT_TRUE(program->click_button(IDM_EXTRACT)) << "no Extract button";
        else
            Coffer::key('E', {VK_SHIFT});
        HWND dialog = program->wait_dialog("Extraer");
        ASSERT_NE(dialog, nullptr) << "Extract showed no dialog" << program->describe();
        Coffer::click_control(GetDlgItem(dialog, all ? IDC_EX_ALL : IDC_EX_SELECTED));
        set_check(dialog, IDC_EX_USE_FOLDERS, true);
        set_check(dialog, IDC_EX_OVERWRITE, true);
        HWND field = FindWindowExA(GetDlgItem(dialog, IDC_EX_FOLDER), nullptr, "Edit", nullptr);
        program->replace_text(field, folder);
        testenv::save_screenshot(dialog, "coffer_e2e_" + step + "_extract_dialog");
        press(dialog, IDOK);
    }

    // The name field of a file dialog: edt1, or the edit inside the name box cmb13.
    static HWND name_field(HWND dialog)
    {
        HWND edit = Coffer::descendant(dialog, 0x480, "Edit");
        return edit ? edit : Coffer::descendant(dialog, 0x47C, "Edit");
    }

    // The Add dialog (a file dialog): the file's full name typed into its name field.
    void add_file(HWND dialog, const std::string &file)
    {
        HWND field = name_field(dialog);
        ASSERT_NE(field, nullptr) << "the Add dialog has no name field" << Coffer::describe_children(dialog);
        program->replace_text(field, file);
        testenv::save_screenshot(dialog, "coffer_e2e_add_dialog");
        Coffer::key(VK_RETURN);
        EXPECT_TRUE(poll([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }))
            << "the Add dialog stayed" << program->describe();
    }

    // The entry's right-button menu, "Ver" by its key, the internal viewer chosen: the viewer
    // window showing the entry, or null (with the failure said).
    HWND view_from_context_menu(const std::string &name, const std::string &step)
    {
        POINT at;
        EXPECT_TRUE(program->click_row(program->row_of(name))) << name << " could not be selected";
        EXPECT_TRUE(program->row_point(program->row_of(name), &at));
        Coffer::click_at(at, true);
        EXPECT_TRUE(poll([&] {
            for (HWND w : program->top_level())
                if (Coffer::class_of(w) == "#32768" && IsWindowVisible(w))
                    return true;
            return false;
        })) << "no right-button menu";
        shot(step + "_context_menu");
        Coffer::key('V');
        HWND choice = program->wait_dialog("Ver");
        EXPECT_NE(choice, nullptr) << "View showed no choice" << program->describe();
        if (!choice)
            return nullptr;
        Coffer::click_control(GetDlgItem(choice, 803));
        press(choice, IDOK);
        HWND viewer = program->wait_dialog("Ver: " + name, true);
        EXPECT_NE(viewer, nullptr) << name << " was not shown" << program->describe();
        return viewer;
    }

    // A double-click on the entry: its copy in the temporary folder must hold the expected
    // bytes. The test prefix associates no program with .txt, which the program says
    // (SE_ERR_NOASSOC, 31); that box is dismissed.
    void open_by_double_click(const std::string &name, const std::string &expected_file)
    {
        const std::string copy = temp + "\\" + name;
        DeleteFileA(copy.c_str());
        POINT at;
        ASSERT_TRUE(program->click_row(program->row_of(name)));
        Sleep(GetDoubleClickTime() + 200);   /* the selecting click is not the double-click's first */
        ASSERT_TRUE(program->row_point(program->row_of(name), &at));
        Coffer::click_at(at, false, true);
        EXPECT_TRUE(poll([&] { return e2e::read_bytes(copy) == e2e::read_bytes(expected_file); }))
            << "the double-clicked entry was not extracted for opening" << program->describe();
        if (HWND no_program = program->wait_message_box("31", 5000))
            press(no_program, IDOK);
        EXPECT_EQ(program->message_box("problemas"), nullptr) << program->describe();
    }

    std::string unzip(const std::vector<std::string> &args, const std::string &archive)
    {
        std::vector<std::string> all = args;
        all.push_back(testenv::unix_path(archive));
        return testenv::run_unix_tool("unzip", all);
    }

    testenv::ProgramRunner app;
    std::unique_ptr<Coffer> program;
    std::string fixtures, work, temp;
};

// Open a zip, list it, extract all and a selection, Test, Add, Delete, View, open an entry by
// double-click, close it; the archive stays sound for Debian's unzip throughout.
TEST_F(CofferE2E, ZipOpenedListedExtractedTestedChangedViewedAndClosed)
{
    const std::string archive = work + "\\sample.zip";
    Coffer &c = start("\"" + archive + "\"");
    ASSERT_TRUE(poll([&] { return c.row_of("guia.txt") >= 0; })) << "the zip was not listed" << c.describe();
    for (const char *name : {"leeme.txt", "notas.txt", "guia.txt", "tabla.bin"})
        EXPECT_GE(c.row_of(name), 0) << name << " is not listed";
    shot("01_listed");

    /* the toolbar follows the open zip: its commands are offered */
    for (UINT command : {IDM_ADD, IDM_EXTRACT, IDM_VIEW, IDM_INSTALL_OR_CHECKOUT})
        EXPECT_TRUE(c.button_enabled(command)) << "button " << command << " is disabled with a zip open";

    /* extract all: Debian's unzip gives the same tree */
    const std::string all = work + "\\out_all";
    extract_to(all, true, "02");
    EXPECT_TRUE(poll([&] { return e2e::diff_trees(fixtures + "\\expected\\all", all).empty(); }))
        << e2e::diff_trees(fixtures + "\\expected\\all", all);

    /* extract the selected entry with its folder, from the toolbar button */
    ASSERT_TRUE(c.click_row(c.row_of("guia.txt")));
    const std::string selection = work + "\\out_sel";
    extract_to(selection, false, "03", true);
    EXPECT_TRUE(poll([&] {
        return e2e::read_bytes(selection + "\\docs\\guia.txt") ==
               e2e::read_bytes(fixtures + "\\expected\\all\\docs\\guia.txt");
    })) << "the selected entry was not extracted";
    EXPECT_EQ(e2e::tree_files(selection).size(), 1u) << "more than the selection was extracted";

    /* Test (Shift+T): the last output shows in the viewer */
    c.bring_to_front(c.main());
    Coffer::key('T', {VK_SHIFT});
    HWND output = c.wait_dialog("Ver Ultima Salida", true);
    ASSERT_NE(output, nullptr) << "Shift+T showed no test output" << c.describe();
    testenv::save_screenshot(output, "coffer_e2e_04_test_output");
    PostMessageA(output, WM_CLOSE, 0, 0);
    ASSERT_TRUE(poll([&] { return !IsWindow(output); }));

    /* Add a file (Shift+A and the Add dialog) */
    c.bring_to_front(c.main());
    Coffer::key('A', {VK_SHIFT});
    HWND add = c.wait_dialog("adir", true);
    ASSERT_NE(add, nullptr) << "Shift+A showed no Add dialog" << c.describe();
    add_file(add, fixtures + "\\add\\nuevo.txt");
    EXPECT_TRUE(poll([&] { return c.row_of("nuevo.txt") >= 0; })) << "the added file is not listed" << c.describe();
    shot("05_added");
    std::string listing = unzip({"-l"}, archive);
    EXPECT_NE(listing.find("nuevo.txt"), std::string::npos) << listing;

    /* Delete the selected entry (Shift+D and the Delete dialog) */
    ASSERT_TRUE(c.click_row(c.row_of("notas.txt")));
    c.bring_to_front(c.main());
    Coffer::key('D', {VK_SHIFT});
    HWND del = c.wait_dialog("Borrar");
    ASSERT_NE(del, nullptr) << "Shift+D showed no Delete dialog" << c.describe();
    Coffer::click_control(GetDlgItem(del, IDC_DEL_SELECTED));
    testenv::save_screenshot(del, "coffer_e2e_06_delete_dialog");
    press(del, IDOK);
    if (HWND sure = c.wait_message_box("notas", 3000))
        press(sure, IDYES);
    EXPECT_TRUE(poll([&] { return c.row_of("notas.txt") < 0; })) << "the deleted entry is still listed" << c.describe();
    listing = unzip({"-l"}, archive);
    EXPECT_EQ(listing.find("notas.txt"), std::string::npos) << listing;
    const std::string tested = unzip({"-t"}, archive);
    EXPECT_NE(tested.find("No errors detected"), std::string::npos) << tested;

    /* Comment (Shift+G): typed into its window and saved; Debian's unzip -z reads it back */
    c.bring_to_front(c.main());
    Coffer::key('G', {VK_SHIFT});
    HWND comment = c.wait_dialog("Comentario");
    ASSERT_NE(comment, nullptr) << "Shift+G showed no comment window" << c.describe();
    c.replace_text(GetDlgItem(comment, 9202), "Archivo de pruebas de Coffer");
    EXPECT_TRUE(poll([&] { return IsWindowEnabled(GetDlgItem(comment, 9203)) != FALSE; }, 10000))
        << "the typed comment did not enable Guardar";
    testenv::save_screenshot(comment, "coffer_e2e_06b_comment");
    Coffer::click_control(GetDlgItem(comment, 9203));
    EXPECT_TRUE(poll([&] {
        return unzip({"-z"}, archive).find("Archivo de pruebas de Coffer") != std::string::npos;
    })) << unzip({"-z"}, archive) << c.describe();
    if (IsWindow(comment))
        press(comment, 9201);
    EXPECT_NE(unzip({"-t"}, archive).find("No errors detected"), std::string::npos);

    /* View an entry from its right-button menu ("Ver"), in the program's own viewer */
    HWND viewer = view_from_context_menu("leeme.txt", "07");
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(poll([&] {
        return Coffer::text_of(GetDlgItem(viewer, IDC_VIEWER_TEXT)).find("Archivo de prueba") != std::string::npos;
    })) << Coffer::text_of(GetDlgItem(viewer, IDC_VIEWER_TEXT));
    testenv::save_screenshot(viewer, "coffer_e2e_08_viewer");
    PostMessageA(viewer, WM_CLOSE, 0, 0);
    ASSERT_TRUE(poll([&] { return !IsWindow(viewer); }));

    /* open an entry by double-click: extracted to the temporary folder and handed to its program */
    open_by_double_click("nuevo.txt", fixtures + "\\add\\nuevo.txt");
    shot("09_opened");

    /* close (Shift+L): the list empties and the toolbar offers no archive command */
    c.bring_to_front(c.main());
    Coffer::key('L', {VK_SHIFT});
    EXPECT_TRUE(poll([&] { return c.row_count() == 0 && Coffer::text_of(c.main()) == "Coffer"; })) << c.describe();
    EXPECT_TRUE(poll([&] { return !c.button_enabled(IDM_EXTRACT) && !c.button_enabled(IDM_ADD); }))
        << "archive buttons stay enabled without an archive";
    shot("10_closed");

    Coffer::key(VK_F4, {VK_MENU});
    EXPECT_EQ(app.wait_for_exit(30000), 0) << c.describe();
}

// An entry inside a folder (docs/guia.txt) is viewed from its right-button menu and opened by a
// double-click like an entry at the top.
TEST_F(CofferE2E, EntryInsideAFolderIsViewedAndOpened)
{
    Coffer &c = start("\"" + work + "\\sample.zip\"");
    ASSERT_TRUE(poll([&] { return c.row_of("guia.txt") >= 0; })) << "the zip was not listed" << c.describe();
    HWND viewer = view_from_context_menu("guia.txt", "11");
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(poll([&] {
        return Coffer::text_of(GetDlgItem(viewer, IDC_VIEWER_TEXT)).find("Linea 0 de la guia") != std::string::npos;
    })) << Coffer::text_of(GetDlgItem(viewer, IDC_VIEWER_TEXT)) << c.describe();
    testenv::save_screenshot(viewer, "coffer_e2e_12_folder_entry_viewed");
    PostMessageA(viewer, WM_CLOSE, 0, 0);
    ASSERT_TRUE(poll([&] { return !IsWindow(viewer); }));

    open_by_double_click("guia.txt", fixtures + "\\expected\\all\\docs\\guia.txt");
    shot("13_folder_entry_opened");
    Coffer::key(VK_F4, {VK_MENU});
    EXPECT_EQ(app.wait_for_exit(30000), 0) << c.describe();
}

// The other archive types, each opened from the command line, listed, and extracted whole
// through the Extract dialog; the files must be byte-identical to those Debian's tools packed.
// The gzip holds one tar, which the program offers to open (615, answered Yes); the lzh and arj
// are extracted by the external archivers (LHA.EXE, ARJ.EXE) the settings name; the mail
// message carries one uuencoded file.
TEST_F(CofferE2E, OtherArchiveTypesListedAndExtracted)
{
    /* the external archivers' command lines must stay short: a folder of their own on C: */
    const std::string dos = "C:\\ce2e";
    testenv::remove_tree(dos);
    CreateDirectoryA(dos.c_str(), nullptr);
    for (const char *program : {"LHA.EXE", "ARJ.EXE"})
        ASSERT_TRUE(CopyFileA((testenv::bin_dir() + "\\" + program).c_str(), (dos + "\\" + program).c_str(), FALSE));
    set_value("Programs", "lha", (dos + "\\LHA.EXE").c_str());
    set_value("Programs", "arj", (dos + "\\ARJ.EXE").c_str());
    const std::string tabla = "datos\\tabla.bin";
    const struct {
        const char *file;
        const char *question;   // a box shown on opening, answered Yes
        const char *listed;     // a row that must be listed
        bool whole_tree;        // else only tabla.bin comes out
    } cases[] = {
        {"sample.tar.gz", "un solo fichero", "guia.txt", true},
        {"sample.cab", nullptr, "guia.txt", true},
        {"sample.arj", nullptr, "guia.txt", true},
        {"sample.lzh", nullptr, "guia.txt", true},
        {"correo.txt", nullptr, "tabla.bin", false},
    };
    int step = 40;
    for (const auto &k : cases) {
        SCOPED_TRACE(k.file);
        const std::string archive = dos + "\\" + k.file;
        ASSERT_TRUE(CopyFileA((fixtures + "\\" + k.file).c_str(), archive.c_str(), FALSE)) << k.file;
        Coffer &c = start("\"" + archive + "\"", k.question);
        EXPECT_TRUE(poll([&] { return c.row_of(k.listed) >= 0; })) << "not listed" << c.describe();
        shot(std::to_string(step++) + "_listed_" + k.file);
        const std::string out = dos + "\\out_" + std::to_string(step);
        extract_to(out, true, std::to_string(step++));
        if (k.whole_tree) {
            EXPECT_TRUE(poll([&] { return e2e::diff_trees(fixtures + "\\expected\\all", out).empty(); }))
                << e2e::diff_trees(fixtures + "\\expected\\all", out) << c.describe();
        } else {
            EXPECT_TRUE(poll([&] {
                return e2e::read_bytes(out + "\\tabla.bin") == e2e::read_bytes(fixtures + "\\expected\\all\\" + tabla);
            })) << "the encoded file was not decoded" << c.describe();
        }
        EXPECT_EQ(c.message_box("problemas"), nullptr) << c.describe();
        EXPECT_EQ(close_program(std::to_string(step)), 0);
        program.reset();
    }
    testenv::remove_tree(dos);
}

// File > New by the keyboard, the Add dialog that follows, and Debian's unzip -t of the result.
TEST_F(CofferE2E, NewZipMadeFromTheFileMenuTakesAnAdd)
{
    Coffer &c = start("");
    shot("20_started");
    const std::string archive = work + "\\nuevo_archivo.zip";
    c.bring_to_front(c.main());
    Coffer::key(VK_MENU);
    Coffer::key('A');
    Coffer::key('N');
    HWND save = c.wait_dialog("Nuevo Archivo");
    ASSERT_NE(save, nullptr) << "File > New showed no dialog" << c.describe();
    HWND field = name_field(save);
    ASSERT_NE(field, nullptr) << Coffer::describe_children(save);
    c.replace_text(field, archive);
    testenv::save_screenshot(save, "coffer_e2e_21_new_dialog");
    Coffer::key(VK_RETURN);

    /* the Add dialog may follow at once: put off for now */
    if (HWND first = c.wait_dialog("adir", true, 5000))
        press(first, IDCANCEL);

    /* Print of the empty archive says there is nothing to print; the program goes on */
    c.bring_to_front(c.main());
    Coffer::key('P', {VK_CONTROL});
    HWND nothing = c.wait_message_box("imprimir");
    ASSERT_NE(nothing, nullptr) << "Ctrl+P on an empty zip" << c.describe();
    testenv::save_screenshot(nothing, "coffer_e2e_22_print_empty");
    press(nothing, IDOK);

    /* the empty new archive takes Add (Shift+A) */
    EXPECT_TRUE(poll([&] { return c.button_enabled(IDM_ADD); })) << "Add is not offered for the new zip";
    c.bring_to_front(c.main());
    Coffer::key('A', {VK_SHIFT});
    HWND add = c.wait_dialog("adir", true);
    ASSERT_NE(add, nullptr) << "no Add dialog for the new zip" << c.describe();
    add_file(add, fixtures + "\\add\\nuevo.txt");
    EXPECT_TRUE(poll([&] { return c.row_of("nuevo.txt") >= 0; })) << c.describe();
    shot("23_new_added");
    const std::string tested = unzip({"-t"}, archive);
    EXPECT_NE(tested.find("No errors detected"), std::string::npos) << tested;
    EXPECT_EQ(testenv::run_unix_tool("unzip", {"-p", testenv::unix_path(archive), "nuevo.txt"}),
              e2e::read_bytes(fixtures + "\\add\\nuevo.txt"));
    Coffer::key(VK_F4, {VK_MENU});
    EXPECT_EQ(app.wait_for_exit(30000), 0) << c.describe();
}

// Virus scan (Shift+S): the archive is extracted into a folder of its own and the configured
// scanner (the stand-in, which logs what it was given) scans every file of it.
TEST_F(CofferE2E, VirusScanHandsTheScannerTheArchivesFiles)
{
    set_value("Programs", "scan", (testenv::bin_dir() + "\\cyscan.exe").c_str());
    set_value("Programs", "scanp", "%d");
    const std::string log = work + "\\scan.log";
    SetEnvironmentVariableA("CYSCAN_LOG", log.c_str());
    Coffer &c = start("\"" + work + "\\sample.zip\"");
    SetEnvironmentVariableA("CYSCAN_LOG", nullptr);
    ASSERT_TRUE(poll([&] { return c.row_of("guia.txt") >= 0; })) << c.describe();
    c.bring_to_front(c.main());
    Coffer::key('S', {VK_SHIFT});
    HWND done = c.wait_dialog("Escanear Virus", false, 60000);
    ASSERT_NE(done, nullptr) << "Shift+S ended without the scan's result" << c.describe();
    testenv::save_screenshot(done, "coffer_e2e_30_scanned");
    press(done, IDOK);
    const std::string seen = e2e::read_bytes(log);
    for (const char *file : {"leeme.txt", "docs\\guia.txt", "datos\\tabla.bin"})
        EXPECT_NE(seen.find(std::string("file ") + file), std::string::npos) << file << " was not scanned:\n" << seen;
    Coffer::key(VK_F4, {VK_MENU});
    EXPECT_EQ(app.wait_for_exit(30000), 0) << c.describe();
}

// The command line: "-a" adds to a zip without a window, "-e" extracts one and ends.
TEST_F(CofferE2E, CommandLineAddAndExtract)
{
    const std::string archive = work + "\\cmdline.zip";
    const std::string file = fixtures + "\\add\\cmdline.txt";
    ASSERT_TRUE(app.start("coffer32.exe", "-a \"" + archive + "\" \"" + file + "\""));
    EXPECT_EQ(app.wait_for_exit(60000), 1) << "the windowless add ends with exit code 1";
    const std::string tested = unzip({"-t"}, archive);
    EXPECT_NE(tested.find("No errors detected"), std::string::npos) << tested;
    EXPECT_NE(unzip({"-l"}, archive).find("cmdline.txt"), std::string::npos);

    const std::string folder = work + "\\out_cmdline";
    CreateDirectoryA(folder.c_str(), nullptr);
    testenv::ProgramRunner extract;
    ASSERT_TRUE(extract.start("coffer32.exe", "-e \"" + work + "\\sample.zip\" \"" + folder + "\""));
    EXPECT_TRUE(poll([&] { return e2e::diff_trees(fixtures + "\\expected\\all", folder).empty(); }, 60000))
        << e2e::diff_trees(fixtures + "\\expected\\all", folder);
    EXPECT_NE(extract.wait_for_exit(60000), -1) << "the extract run did not end";
}

}  // namespace
