// coffer32.exe end to end, driven as a user drives it: started with a fresh settings root where
// setup is already done, then keys, accelerators, menus by keyboard, toolbar clicks, clicks,
// double-clicks and right-button menus over real archives made by Debian's zip, the results
// judged by Debian's unzip. Each step saves a screenshot (artifacts/screenshots/coffer_e2e_*).
#include "coffer_session.h"
#include "file_printer.h"

#include <dlgs.h>

#include <algorithm>
#include <functional>
#include <iostream>

namespace {

using e2e::Coffer;
using e2e::FilePrinter;
using e2e::poll;

/* Steps whose work runs in other Wine processes started one after another (the external
   archivers through cy.com and the console, a setup program): on a loaded machine every start
   costs seconds, so these waits have a bound of their own. A step still ends when its
   condition holds. */
const DWORD kChainedPrograms = 180000;

constexpr int kOwnImages = 5;      // program, archive, generic, the two sort arrows
constexpr int kGenericImage = 2;

class CofferE2E : public e2e::CofferSession {
protected:
    CofferE2E() : CofferSession("e2e") {}

    // Install asks whether to go on waiting while the setup program runs (681); the question
    // comes when the program had not ended yet as Install looked (it ends at once). Waits until
    // Install has finished, answering OK (go on waiting) when the question came.
    void install_finished(const std::function<bool()> &finished)
    {
        HWND waiting = nullptr;
        EXPECT_TRUE(poll([&] { return finished() || (waiting = program->message_box("sigue en marcha")) != nullptr; },
                         60000)) << program->describe();
        if (waiting)
            press(waiting, IDOK);
        EXPECT_TRUE(poll(finished, 60000)) << "Install did not finish" << program->describe();
    }

    // The external archivers (our stand-ins) copied into a folder of the test's own on C: (their
    // command lines must stay short) and named in the settings.
    void install_dos_archivers(const std::string &dos, std::initializer_list<const char *> names)
    {
        testenv::remove_tree(dos);
        CreateDirectoryA(dos.c_str(), nullptr);
        for (const char *name : names) {
            const std::string program = std::string(name) + ".EXE";
            ASSERT_TRUE(CopyFileA((testenv::bin_dir() + "\\" + program).c_str(), (dos + "\\" + program).c_str(), FALSE))
                << program;
            std::string key = name;
            for (char &ch : key)
                ch = char(tolower(static_cast<unsigned char>(ch)));
            set_value("Programs", key.c_str(), (dos + "\\" + program).c_str());
        }
    }

    // The opened copy edited outside the program: new text, and a write time an hour on.
    static bool edit_opened_copy(const std::string &copy, const std::string &text)
    {
        HANDLE f = CreateFileA(copy.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (f == INVALID_HANDLE_VALUE)
            return false;
        DWORD put = 0;
        WriteFile(f, text.data(), DWORD(text.size()), &put, nullptr);
        FILETIME now;
        GetSystemTimeAsFileTime(&now);
        ULARGE_INTEGER later;
        later.LowPart = now.dwLowDateTime;
        later.HighPart = now.dwHighDateTime;
        later.QuadPart += 36000000000ULL;
        FILETIME written = {later.LowPart, later.HighPart};
        SetFileTime(f, nullptr, nullptr, &written);
        CloseHandle(f);
        return put == text.size();
    }

    // A visible caution dialog of the program whose text contains the part, or null.
    HWND caution(const std::string &part) const
    {
        for (HWND w : program->top_level()) {
            HWND text = GetDlgItem(w, IDC_CAUTION_TEXT);
            if (IsWindowVisible(w) && text && Coffer::text_of(text).find(part) != std::string::npos)
                return w;
        }
        return nullptr;
    }

    // Starts coffer32 on the archive and asks Copy Archive (F8): its folder chooser, or null.
    HWND copy_archive_chooser(const std::string &archive)
    {
        Coffer &c = start("\"" + archive + "\"");
        EXPECT_TRUE(poll([&] { return c.row_of("guia.txt") >= 0; })) << c.describe();
        c.bring_to_front(c.main());
        Coffer::key(VK_F8);
        HWND chooser = c.wait_dialog("Copiar", true);
        EXPECT_NE(chooser, nullptr) << "F8 showed no folder chooser" << c.describe();
        return chooser;
    }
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
    app.wait_until_painted(comment, 20000);   /* what was typed or loaded is drawn */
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
    app.wait_until_painted(viewer, 20000);   /* what was typed or loaded is drawn */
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
    app.wait_until_painted(viewer, 20000);   /* what was typed or loaded is drawn */
    testenv::save_screenshot(viewer, "coffer_e2e_12_folder_entry_viewed");
    PostMessageA(viewer, WM_CLOSE, 0, 0);
    ASSERT_TRUE(poll([&] { return !IsWindow(viewer); }));

    open_by_double_click("guia.txt", fixtures + "\\expected\\all\\docs\\guia.txt");
    shot("13_folder_entry_opened");
    /* the opened entry's program may hold the foreground: Alt+F4 must reach coffer32 */
    c.bring_to_front(c.main());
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
    install_dos_archivers(dos, {"LHA", "ARJ"});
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
            EXPECT_TRUE(poll([&] { return e2e::diff_trees(fixtures + "\\expected\\all", out).empty(); },
                             kChainedPrograms))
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

// A program coffer32 cannot open that carries an installer's mark: the question names the
// installer's kind, and Yes runs it through Install (its dialog, then the program itself).
TEST_F(CofferE2E, InstallerProgramRunsThroughInstallOnYes)
{
    const std::string exe = work + "\\instalar.exe";
    ASSERT_TRUE(CopyFileA((fixtures + "\\instalar.exe").c_str(), exe.c_str(), FALSE)) << "no installer fixture";
    const std::string log = work + "\\setup.log", hold = work + "\\hold";
    e2e::write_bytes(hold, "hold");
    SetEnvironmentVariableA("SETUP_FIXTURE_LOG", log.c_str());
    SetEnvironmentVariableA("SETUP_FIXTURE_HOLD", hold.c_str());
    ASSERT_TRUE(app.start("coffer32.exe", "\"" + exe + "\""));
    SetEnvironmentVariableA("SETUP_FIXTURE_LOG", nullptr);
    SetEnvironmentVariableA("SETUP_FIXTURE_HOLD", nullptr);
    program.reset(new Coffer(app.process_id()));
    HWND question = program->wait_message_box("WISE", 60000);
    ASSERT_NE(question, nullptr) << "no installer question" << program->describe();
    testenv::save_screenshot(question, "coffer_e2e_50_installer_question");
    press(question, IDYES);
    HWND install = program->wait_dialog("Instalar");
    ASSERT_NE(install, nullptr) << "Yes did not lead to Install" << program->describe();
    set_check(install, 1202, false);   /* no change tracking: the setup-support library is not the subject */
    testenv::save_screenshot(install, "coffer_e2e_51_install_dialog");
    press(install, IDOK);
    /* the installer runs (held open by its hold file): Install waits for it and says so */
    HWND waiting = program->wait_message_box("sigue en marcha", 60000);
    EXPECT_NE(waiting, nullptr) << "Install did not wait for the installer" << program->describe();
    EXPECT_TRUE(poll([&] { return e2e::read_bytes(log).find("exe " + exe) != std::string::npos; }, 60000))
        << "the installer did not run:\n" << e2e::read_bytes(log);
    DeleteFileA(hold.c_str());
    EXPECT_TRUE(poll([&] { return e2e::read_bytes(log).find("exit 0") != std::string::npos; }, 60000))
        << e2e::read_bytes(log);
    if (waiting)
        press(waiting, IDOK);   /* go on waiting: the installer has ended, Install finishes */
    HWND main = app.wait_for_window("CofferWClass", 60000);
    ASSERT_NE(main, nullptr) << program->describe();
    ASSERT_TRUE(program->attach(main));
    EXPECT_EQ(close_program("52"), 0);
}

// CheckOut (Shift+C) and Install (Shift+I) of lzh, arj and arc archives holding a SETUP.EXE:
// both extract the whole archive through the external archiver (LHA.EXE, ARJ.EXE, ARC.EXE, our
// stand-ins) into their folder; Install then runs the setup program there, beside its files.
TEST_F(CofferE2E, CheckOutAndInstallExtractThroughTheExternalArchivers)
{
    const std::string dos = "C:\\ce2i";
    install_dos_archivers(dos, {"LHA", "ARJ", "ARC"});
    const std::string setup = e2e::read_bytes(fixtures + "\\setup\\SETUP.EXE");
    const std::string leeme = e2e::read_bytes(fixtures + "\\setup\\leeme.txt");
    ASSERT_NE(setup, "<missing>") << "no installer fixture";
    int step = 60;
    for (const char *file : {"setup.lzh", "setup.arj", "setup.arc"}) {
        SCOPED_TRACE(file);
        const std::string archive = dos + "\\" + file;
        ASSERT_TRUE(CopyFileA((fixtures + "\\" + file).c_str(), archive.c_str(), FALSE));
        const std::string log = dos + "\\setup" + std::to_string(step) + ".log";
        SetEnvironmentVariableA("SETUP_FIXTURE_LOG", log.c_str());
        Coffer &c = start("\"" + archive + "\"");
        SetEnvironmentVariableA("SETUP_FIXTURE_LOG", nullptr);
        EXPECT_TRUE(poll([&] { return c.row_of("leeme.txt") >= 0; })) << "not listed" << c.describe();

        /* CheckOut into a folder that does not exist yet */
        const std::string folder = dos + "\\co" + std::to_string(step);
        c.bring_to_front(c.main());
        Coffer::key('C', {VK_SHIFT});
        HWND checkout = c.wait_dialog("Crear Icono");
        ASSERT_NE(checkout, nullptr) << "Shift+C showed no CheckOut dialog" << c.describe();
        c.replace_text(GetDlgItem(checkout, 2101), folder);
        /* a group of this run: the Start menu of the test prefix outlives the run */
        const std::string group = "Prueba " + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(step);
        c.replace_text(GetDlgItem(checkout, 2104), group);
        set_check(checkout, 2103, false);
        testenv::save_screenshot(checkout, "coffer_e2e_" + std::to_string(step) + "_checkout_" + file);
        press(checkout, IDOK);
        EXPECT_TRUE(poll([&] {
            return e2e::read_bytes(folder + "\\SETUP.EXE") == setup && e2e::read_bytes(folder + "\\leeme.txt") == leeme;
        }, kChainedPrograms)) << "CheckOut extracted nothing into " << folder << c.describe();
        EXPECT_EQ(c.message_box("problemas"), nullptr) << c.describe();
        /* the files are there before the archiver, and then the icons' group, are done */
        EXPECT_TRUE(c.wait_idle(kChainedPrograms)) << "CheckOut did not end" << c.describe();

        /* Install: the setup program runs in the folder its archive was extracted to */
        c.bring_to_front(c.main());
        Coffer::key('I', {VK_SHIFT});
        HWND install = c.wait_dialog("Instalar");
        ASSERT_NE(install, nullptr) << "Shift+I showed no Install dialog" << c.describe();
        set_check(install, 1202, false);
        press(install, IDOK);
        EXPECT_TRUE(poll([&] {
            const std::string ran = e2e::read_bytes(log);
            return ran.find("file leeme.txt") != std::string::npos && ran.find("exit 0") != std::string::npos;
        }, kChainedPrograms)) << "Install did not run SETUP.EXE beside the archive's files:\n" << e2e::read_bytes(log) << c.describe();
        install_finished([&] { return GetFileAttributesA((temp + "\\install").c_str()) == INVALID_FILE_ATTRIBUTES; });
        shot(std::to_string(step + 1) + "_installed_" + file);

        /* at exit the program offers to remove the CheckOut folder: Yes removes it */
        c.bring_to_front(c.main());
        Coffer::key(VK_F4, {VK_MENU});
        HWND remove = c.wait_message_box("CheckOut");
        EXPECT_NE(remove, nullptr) << "no question about the CheckOut folder at exit" << c.describe();
        if (remove)
            press(remove, IDYES);
        EXPECT_EQ(app.wait_for_exit(30000), 0) << c.describe();
        EXPECT_EQ(GetFileAttributesA(folder.c_str()), INVALID_FILE_ATTRIBUTES) << "the CheckOut folder stayed";
        program.reset();
        step += 2;
    }
    testenv::remove_tree(dos);
}

// A window the user maximised (a double-click on its caption) and closed comes back maximised
// at the next start; restored and closed, it comes back at its normal size.
TEST_F(CofferE2E, MaximisedWindowComesBackMaximised)
{
    const auto double_click_caption = [](HWND main) {
        RECT wr;
        GetWindowRect(main, &wr);
        const int caption = std::max<LONG>(wr.top, 0) + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2;
        Coffer::click_at({(wr.left + wr.right) / 2, caption}, false, true);
        return std::to_string(wr.left) + "," + std::to_string(wr.top) + "," + std::to_string(wr.right) + "," +
               std::to_string(wr.bottom) + " clicked at y " + std::to_string(caption);
    };
    for (const bool maximise : {true, false}) {
        SCOPED_TRACE(maximise ? "maximised" : "restored");
        Coffer &c = start("");
        EXPECT_TRUE(poll([&] { return (IsZoomed(c.main()) != 0) == !maximise; }))
            << "the window did not start as it was closed" << c.describe();
        c.bring_to_front(c.main());
        const std::string where = double_click_caption(c.main());
        EXPECT_TRUE(poll([&] { return (IsZoomed(c.main()) != 0) == maximise; }))
            << "the caption's double-click did not change the window " << where << c.describe();
        shot(maximise ? "75_maximised" : "75_restored");
        EXPECT_EQ(close_program(maximise ? "75" : "76"), 0);
        EXPECT_EQ(get_value("Coffer", "Main").substr(0, 2), maximise ? "1," : "0,") << get_value("Coffer", "Main");
        program.reset();
    }
    Coffer &c = start("");
    app.wait_until_painted(c.main(), 20000);
    EXPECT_FALSE(IsZoomed(c.main())) << "closed at its normal size, it came back maximised";
    EXPECT_EQ(close_program("77"), 0);
}

// "256ColorBtn" on a display of many colours: the large buttons take the high-colour images
// (taller than the 16-colour ones) and the status bar the big lamps (16 pixels wide instead of
// 14, seen in the lamp parts' edges). The history button carries a drop-down arrow whose click
// shows the history (empty here: its message, centred over the main window).
TEST_F(CofferE2E, HighColourButtonsAndBigLampsFollowTheOption)
{
    int heights[2] = {};
    for (int option : {1, 0}) {
        SCOPED_TRACE(option);
        set_value("Coffer", "256ColorBtn", option ? "1" : "0");
        set_value("Coffer", "LargeBtn", "1");
        set_value("ToolBar", "Buttons", "new,open,hist,extra");
        Coffer &c = start("");
        shot(std::string("70_bars_256_") + (option ? "on" : "off"));
        const int lamp = option ? 16 : 14;
        RECT rc;
        GetClientRect(c.status_bar(), &rc);
        const std::vector<int> edges = c.status_edges();
        ASSERT_EQ(edges.size(), 3u) << "no archive: text and two lamps";
        EXPECT_EQ(edges[0], rc.right - 2 * lamp - GetSystemMetrics(SM_CXHSCROLL) - 10);
        EXPECT_EQ(edges[1], rc.right - GetSystemMetrics(SM_CXHSCROLL) - lamp - 6);
        DWORD_PTR size = 0;
        SendMessageTimeoutA(c.toolbar(), TB_GETBUTTONSIZE, 0, 0, SMTO_ABORTIFHUNG, 5000, &size);
        heights[option] = HIWORD(size);

        /* the history button's arrow; its message comes up centred over the main window, which
         * stands away from the screen's centre */
        SetWindowPos(c.main(), nullptr, 0, 0, 720, 520, SWP_NOZORDER);
        EXPECT_TRUE(c.button_style(IDM_HISTORY) & BTNS_DROPDOWN) << "the history button has no arrow";
        RECT button;
        ASSERT_TRUE(c.button_rect(IDM_HISTORY, &button));
        c.bring_to_front(c.main());
        Coffer::click_at({button.right - 4, (button.top + button.bottom) / 2});
        HWND empty = c.wait_message_box("Historial");
        EXPECT_NE(empty, nullptr) << "the arrow showed no history" << c.describe();
        if (empty) {
            RECT main, box;
            GetWindowRect(c.main(), &main);
            EXPECT_TRUE(poll([&] {
                GetWindowRect(empty, &box);
                return abs((box.left + box.right) - (main.left + main.right)) <= 4 &&
                       abs((box.top + box.bottom) - (main.top + main.bottom)) <= 4;
            }, 5000)) << "the box is not centred over the main window: box " << box.left << "," << box.top << "-"
                      << box.right << "," << box.bottom << ", main " << main.right << "x" << main.bottom;
            app.wait_until_painted(empty, 20000);
            testenv::save_screenshot(empty, prefix() + "72_history_empty");
            press(empty, IDOK);
        }
        EXPECT_EQ(close_program(std::string("71_") + char('0' + option)), 0);
        program.reset();
    }
    EXPECT_GT(heights[1], heights[0]) << "the high-colour buttons are not the taller set";
}

// "/dump" writes the error report without an error: it names the compression library's bound
// unzip entry among the program's state.
TEST_F(CofferE2E, DumpReportNamesTheCompressionEntry)
{
    const std::string report = "C:\\CofferErrorReportLog.Txt";
    DeleteFileA(report.c_str());
    ASSERT_TRUE(app.start("coffer32.exe", "/dump"));
    program.reset(new Coffer(app.process_id()));
    HWND done = program->wait_message_box("CofferErrorReportLog", 60000);
    ASSERT_NE(done, nullptr) << "no message after /dump" << program->describe();
    press(done, IDOK);
    EXPECT_NE(app.wait_for_exit(30000), -1);
    const std::string text = e2e::read_bytes(report);
    const size_t at = text.find("CYDLL: unzip():");
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_NE(text.find("gcList:"), std::string::npos);
    std::cout << text.substr(at, text.find('\n', at) - at) << "\n";
    DeleteFileA(report.c_str());
}

// A file dragged with the pointer from another program's window (an OLE drag of CF_HDROP, as a
// file manager starts it) and dropped on the list: the drop dialog, then the file is added to
// the open zip (Debian's unzip lists it).
TEST_F(CofferE2E, FileDraggedFromAnotherWindowIsAdded)
{
    const std::string archive = work + "\\sample.zip";
    Coffer &c = start("\"" + archive + "\"");
    ASSERT_TRUE(poll([&] { return c.row_of("guia.txt") >= 0; })) << c.describe();
    SetWindowPos(c.main(), nullptr, 0, 0, 640, 480, SWP_NOZORDER);
    const std::string log = work + "\\drag.log";
    SetEnvironmentVariableA("DRAG_SOURCE_LOG", log.c_str());
    testenv::ProgramRunner source;
    ASSERT_TRUE(source.start("coffer_drag_source.exe", "700 100 \"" + fixtures + "\\add\\nuevo.txt\""));
    SetEnvironmentVariableA("DRAG_SOURCE_LOG", nullptr);
    HWND from = source.wait_for_window("CofferDragSource", 60000);
    ASSERT_NE(from, nullptr) << "the drag source did not start";
    source.wait_until_painted(from, 20000);
    RECT src, list;
    GetWindowRect(from, &src);
    GetWindowRect(c.list(), &list);
    ASSERT_TRUE(poll([&] {
        POINT at = {(src.left + src.right) / 2, (src.top + src.bottom) / 2};
        return WindowFromPoint(at) == from;
    })) << "the drag source is covered";
    EXPECT_TRUE(Coffer::drag(from, {(src.left + src.right) / 2, (src.top + src.bottom) / 2},
                             {(list.left + list.right) / 2, list.bottom - 40}))
        << "the drag did not start";
    HWND drop = c.wait_dialog("Coger y Dejar");
    ASSERT_NE(drop, nullptr) << "the drop showed no dialog\n" << e2e::read_bytes(log) << c.describe();
    testenv::save_screenshot(drop, prefix() + "80_drop_dialog");
    press(drop, IDOK);
    EXPECT_TRUE(poll([&] { return c.row_of("nuevo.txt") >= 0; })) << "the dropped file is not listed" << c.describe();
    EXPECT_NE(e2e::read_bytes(log).find("dropped"), std::string::npos) << e2e::read_bytes(log);
    shot("81_dropped_added");
    EXPECT_NE(unzip({"-l"}, archive).find("nuevo.txt"), std::string::npos);
    PostMessageA(from, WM_CLOSE, 0, 0);
    source.wait_for_exit(20000);
    EXPECT_EQ(close_program("82"), 0);
}

// A copy opened from the list (double-click) and changed afterwards is offered back when the
// archive is extracted into the temporary folder that holds it: Yes puts the changed copy into
// the zip (Debian's unzip reads it back) before the extraction goes on.
TEST_F(CofferE2E, ChangedOpenedCopyOfferedBackOnExtractIntoTheTemporaryFolder)
{
    const std::string archive = work + "\\sample.zip";
    Coffer &c = start("\"" + archive + "\"");
    ASSERT_TRUE(poll([&] { return c.row_of("notas.txt") >= 0; })) << c.describe();
    open_by_double_click("notas.txt", fixtures + "\\expected\\all\\notas.txt");

    ASSERT_TRUE(edit_opened_copy(temp + "\\notas.txt", "Notas: cambiadas fuera del programa.\r\n"));

    extract_to(temp, true, "90");
    HWND offer = c.wait_message_box("Actualizar el archivo comprimido");
    ASSERT_NE(offer, nullptr) << "extracting into the temporary folder did not offer the changed copy back"
                              << c.describe();
    testenv::save_screenshot(offer, prefix() + "90_offer_back");
    press(offer, IDYES);
    /* the copy was opened from the top of the archive: the program says it went in without a folder */
    HWND note = c.wait_message_box("sin la informaci");
    ASSERT_NE(note, nullptr) << c.describe();
    press(note, IDOK);
    EXPECT_TRUE(poll([&] { return unzip({"-p"}, archive).find("cambiadas fuera") != std::string::npos; }))
        << unzip({"-l"}, archive);
    shot("91_offered_back");
    EXPECT_EQ(close_program("92"), 0);
}

// The short-date format changed in the control panel while the program runs (the settings
// change announced for "intl"): the list's dates follow without a reopen.
TEST_F(CofferE2E, ListDatesFollowAShortDateFormatChange)
{
    const char *intl = "Control Panel\\International";
    char before[80] = "";
    DWORD size = sizeof before;
    const bool had = RegGetValueA(HKEY_CURRENT_USER, intl, "sShortDate", RRF_RT_REG_SZ, nullptr, before, &size) ==
                     ERROR_SUCCESS;
    struct Restore {
        const char *key;
        bool had;
        const char *value;
        ~Restore()
        {
            if (had)
                RegSetKeyValueA(HKEY_CURRENT_USER, key, "sShortDate", REG_SZ, value, DWORD(strlen(value) + 1));
            else
                RegDeleteKeyValueA(HKEY_CURRENT_USER, key, "sShortDate");
        }
    } restore{intl, had, before};

    Coffer &c = start("\"" + work + "\\sample.zip\"");
    ASSERT_TRUE(poll([&] { return c.row_of("leeme.txt") >= 0; })) << c.describe();
    /* the date column: the cell of the row written as the locale's month/day/year */
    int column = -1;
    std::string shown;
    for (int i = 1; i < 10 && column < 0; ++i) {
        shown = c.cell(c.row_of("leeme.txt"), i);
        if (std::count(shown.begin(), shown.end(), '/') == 2)
            column = i;
    }
    ASSERT_GE(column, 0) << "no date column" << c.describe();

    const char picture[] = "yyyy-MM-dd";
    ASSERT_EQ(RegSetKeyValueA(HKEY_CURRENT_USER, intl, "sShortDate", REG_SZ, picture, sizeof picture), ERROR_SUCCESS);
    /* announced to every top-level window, as the control panel does */
    DWORD_PTR answer = 0;
    ASSERT_NE(SendMessageTimeoutA(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>("intl"),
                                  SMTO_ABORTIFHUNG, 60000, &answer), 0);
    /* "2026-12-14 1:45 AM" for "12/14/2026 1:45 AM": the year first, then month and day */
    auto reordered = [&] {
        const std::string now = c.cell(c.row_of("leeme.txt"), column);
        return now.size() > 10 && now[4] == '-' && now[7] == '-' &&
               now.substr(0, 4) == shown.substr(shown.find('/', 3) + 1, 4);
    };
    EXPECT_TRUE(poll(reordered)) << shown << " became " << c.cell(c.row_of("leeme.txt"), column);
    shot("95_date_format_changed");
    EXPECT_EQ(close_program("96"), 0);
}

// File > Print (Ctrl+P) of an open zip on a printer that writes its PostScript into a file (Wine's
// PostScript driver): the job is complete and shows every listed entry's name.
TEST_F(CofferE2E, ListPrintedToAFilePrinter)
{
    FilePrinter printer(work);
    ASSERT_TRUE(printer.ready()) << printer.error();
    Coffer &c = start("\"" + work + "\\sample.zip\"");
    ASSERT_TRUE(poll([&] { return c.row_of("tabla.bin") >= 0; })) << c.describe();
    c.bring_to_front(c.main());
    Coffer::key('P', {VK_CONTROL});
    HWND dialog = c.wait_dialog("Imprimir");
    ASSERT_NE(dialog, nullptr) << "Ctrl+P showed no print dialog" << c.describe();
    testenv::save_screenshot(dialog, prefix() + "97_print_dialog");
    press(dialog, IDOK);
    std::string job;
    EXPECT_TRUE(poll([&] {
        job = printer.finished_job();
        return !job.empty();
    }, 120000)) << "no complete job in " << printer.output() << c.describe();
    const std::string shown = FilePrinter::shown_text(job);
    for (const char *name : {"leeme.txt", "notas.txt", "guia.txt", "tabla.bin"})
        EXPECT_NE(shown.find(name), std::string::npos) << name << " is not printed: " << shown;
    shot("98_printed");
    EXPECT_EQ(close_program("99"), 0);
}

// An entry dragged with the pointer out of the list onto another program's window that takes
// file drops through OLE (as a folder window does): the window gets the entry extracted, with
// Debian's unzip's bytes. The target stands right of coffer32's window at the row's height, so
// the pointer leaves coffer32 on the shortest way and the release is over the target alone; the
// button is released once the target has seen the drag arrive.
TEST_F(CofferE2E, EntryDraggedOutToAnotherWindowArrivesExtracted)
{
    const std::string archive = work + "\\sample.zip";
    Coffer &c = start("\"" + archive + "\"");
    ASSERT_TRUE(poll([&] { return c.row_of("notas.txt") >= 0; })) << c.describe();
    SetWindowPos(c.main(), nullptr, 0, 0, 640, 480, SWP_NOZORDER);
    POINT from;
    ASSERT_TRUE(poll([&] { return c.row_point(c.row_of("notas.txt"), &from) && from.x < 640; })) << c.describe();
    RECT window;
    GetWindowRect(c.main(), &window);
    ASSERT_LT(window.right, 680) << "coffer32's window did not take its place";

    const std::string log = work + "\\dropped.log";
    testenv::ProgramRunner target;
    ASSERT_TRUE(target.start("coffer_drop_target.exe",
                             "700 " + std::to_string(from.y - 80) + " \"" + log + "\""));
    HWND to = target.wait_for_window("CofferDropTarget", 60000);
    ASSERT_NE(to, nullptr) << "the drop target did not start";
    target.wait_until_painted(to, 20000);
    RECT dst;
    GetWindowRect(to, &dst);
    const POINT drop_at = {(dst.left + dst.right) / 2, from.y};
    ASSERT_GT(drop_at.y, dst.top);
    ASSERT_LT(drop_at.y, dst.bottom);
    ASSERT_TRUE(poll([&] { return WindowFromPoint(drop_at) == to; })) << "the drop target is covered";

    /* the press of the drag selects the row (a click before it would make a double-click) */
    c.bring_to_front(c.main());
    Coffer::DragWaits waits;
    waits.after_first_move = true;
    waits.arrived = [&] { return Coffer::text_of(to).find("encima") != std::string::npos; };
    const bool dragged = Coffer::drag(c.list(), from, drop_at, waits);
    if (HWND own = c.dialog("Coger y Dejar")) {
        press(own, IDCANCEL);
        FAIL() << "the drop ended over coffer32's own window" << c.describe();
    }
    EXPECT_TRUE(dragged) << "the list began no drag, or the drag never reached the target" << c.describe();
    std::string names;
    EXPECT_TRUE(poll([&] {
        names = e2e::read_bytes(log);
        return names.find("end\n") != std::string::npos;
    })) << "nothing was dropped" << c.describe();
    const size_t line_end = names.find('\n');
    ASSERT_NE(line_end, std::string::npos) << names;
    const std::string first = names.substr(0, line_end);
    EXPECT_EQ(first.substr(first.find_last_of('\\') + 1), "notas.txt") << names;
    EXPECT_EQ(e2e::read_bytes(first), e2e::read_bytes(fixtures + "\\expected\\all\\notas.txt")) << first;
    shot("85_dragged_out");
    PostMessageA(to, WM_CLOSE, 0, 0);
    target.wait_for_exit(20000);
    EXPECT_EQ(close_program("86"), 0);
}

// An entry dragged and released over coffer32's own list is no drop: the program neither offers
// the entry back to its archive (the "Coger y Dejar" box) nor changes the archive. A click on
// another row after the release comes after anything the drop would have posted.
TEST_F(CofferE2E, EntryDraggedOntoItsOwnListIsNoDrop)
{
    const std::string archive = work + "\\sample.zip";
    const std::string before = e2e::read_bytes(archive);
    Coffer &c = start("\"" + archive + "\"");
    ASSERT_TRUE(poll([&] { return c.row_of("notas.txt") >= 0 && c.row_of("leeme.txt") >= 0; })) << c.describe();
    POINT from;
    ASSERT_TRUE(c.row_point(c.row_of("notas.txt"), &from)) << c.describe();
    RECT list;
    GetWindowRect(c.list(), &list);
    const POINT to = {from.x + 40, list.bottom - 20};   /* the list's empty part, under its rows */
    ASSERT_GT(to.y, from.y + 2 * GetSystemMetrics(SM_CYDRAG)) << "the list is too low for a drag in it";

    c.bring_to_front(c.main());
    Coffer::DragWaits waits;
    waits.after_first_move = true;
    waits.arrived = [&] {
        POINT now;
        return GetCursorPos(&now) && now.x == to.x && now.y == to.y;
    };
    EXPECT_TRUE(Coffer::drag(c.list(), from, to, waits)) << "the list began no drag" << c.describe();
    const bool clicked = c.click_row(c.row_of("leeme.txt"));
    shot("87_dragged_onto_itself");
    if (HWND own = c.dialog("Coger y Dejar")) {
        press(own, IDCANCEL);
        ADD_FAILURE() << "the entry was offered back to its archive" << c.describe();
    }
    EXPECT_TRUE(clicked) << "the list took no click after the drag" << c.describe();
    EXPECT_EQ(c.message_box("problemas"), nullptr) << c.describe();
    EXPECT_EQ(close_program("88"), 0);
    EXPECT_TRUE(e2e::read_bytes(archive) == before) << "the archive changed";
}

// With "Extract95" off, Extract shows the classic dialog (the save-file dialog with the extract
// choices): the folder it is taken to is the target; all entries come out as Debian's unzip gives
// them, and a pattern takes only the entries it matches.
TEST_F(CofferE2E, ClassicExtractDialogExtractsIntoTheFolderItIsTakenTo)
{
    set_value("Coffer", "Extract95", "0");
    const std::string archive = work + "\\sample.zip";
    Coffer &c = start("\"" + archive + "\"");
    ASSERT_TRUE(poll([&] { return c.row_of("guia.txt") >= 0; })) << c.describe();
    const struct {
        const char *folder;
        int choice;
        const char *pattern;
    } cases[] = {
        {"\\clasico_todo", IDC_EX_ALL, ""},
        {"\\clasico_patron", IDC_EX_PATTERN, "*.bin"},
    };
    int step = 110;
    for (const auto &k : cases) {
        SCOPED_TRACE(k.folder);
        const std::string out = work + k.folder;
        CreateDirectoryA(out.c_str(), nullptr);
        c.bring_to_front(c.main());
        Coffer::key('E', {VK_SHIFT});
        HWND dialog = c.wait_dialog("Extraer");
        ASSERT_NE(dialog, nullptr) << "Extract showed no dialog" << c.describe();
        ASSERT_EQ(GetDlgItem(dialog, IDC_EX_TREE), nullptr) << "the Explorer-style dialog came";
        HWND name = name_field(dialog);
        ASSERT_NE(name, nullptr) << Coffer::describe_children(dialog);
        EXPECT_EQ(Coffer::text_of(name), "a.a");
        c.bring_to_front(dialog);
        /* each click is awaited where it lands (the control takes the focus) before the next
         * one: the radio button may already be checked, so its state says nothing */
        if (*k.pattern)
            EXPECT_TRUE(c.replace_text(GetDlgItem(dialog, IDC_EX_PATTERN_TEXT), k.pattern)) << c.input_state();
        else
            EXPECT_TRUE(c.click_to_focus(GetDlgItem(dialog, k.choice))) << c.input_state();
        EXPECT_TRUE(poll([&] { return IsDlgButtonChecked(dialog, k.choice) == BST_CHECKED; }, 5000));
        set_check(dialog, IDC_EX_USE_FOLDERS, true);
        set_check(dialog, IDC_EX_OVERWRITE, true);
        EXPECT_TRUE(c.replace_text(name, out + "\\a.a")) << "the name field shows \"" << Coffer::text_of(name) << "\""
                                                          << c.input_state();
        testenv::save_screenshot(dialog, prefix() + std::to_string(step++) + "_classic_extract_dialog");
        press(dialog, IDOK);
        if (k.choice == IDC_EX_ALL) {
            EXPECT_TRUE(poll([&] { return e2e::diff_trees(fixtures + "\\expected\\all", out).empty(); }))
                << e2e::diff_trees(fixtures + "\\expected\\all", out) << c.describe();
        } else {
            EXPECT_TRUE(poll([&] {
                return e2e::read_bytes(out + "\\datos\\tabla.bin") ==
                       e2e::read_bytes(fixtures + "\\expected\\all\\datos\\tabla.bin");
            })) << c.describe();
            EXPECT_EQ(e2e::tree_files(out).size(), 1u) << "more than the pattern's entry came out";
        }
        EXPECT_EQ(GetFileAttributesA((out + "\\a.a").c_str()), INVALID_FILE_ATTRIBUTES) << "a.a was made";
        shot(std::to_string(step++) + "_classic_extracted");
    }
    EXPECT_EQ(close_program(std::to_string(step)), 0);
}

// The rows show the shell's small icon of their extension (an extension the test gives an icon
// of its own shows it; rows of one extension share one image) and the shell's name of its type,
// and only the program's own images and type texts with "FileAssociationIcons" on.
TEST_F(CofferE2E, RowsShowTheShellIconOfTheirExtension)
{
    /* .bin takes coffer32's own icon; the class is the test's and goes afterwards */
    const char *kClass = "CofferPruebaBin";
    struct Association {
        const char *cls;
        ~Association()
        {
            RegDeleteTreeA(HKEY_CLASSES_ROOT, cls);
            RegDeleteTreeA(HKEY_CLASSES_ROOT, ".bin");
        }
    } association{kClass};
    const std::string icon = testenv::bin_dir() + "\\coffer32.exe,0";
    ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, ".bin", REG_SZ, kClass, DWORD(strlen(kClass))), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, (std::string(kClass) + "\\DefaultIcon").c_str(), REG_SZ,
                           icon.c_str(), DWORD(icon.size())), ERROR_SUCCESS);
    const std::string kDescription = "Tabla de prueba";
    ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, kClass, REG_SZ, kDescription.c_str(), DWORD(kDescription.size())),
              ERROR_SUCCESS);
    const std::string archive = work + "\\sample.zip";
    const struct {
        const char *file_association_icons;
        bool shell;
    } cases[] = {{"0", true}, {"1", false}};
    int step = 120;
    for (const auto &k : cases) {
        SCOPED_TRACE(std::string("FileAssociationIcons ") + k.file_association_icons);
        set_value("ListView", "FileAssociationIcons", k.file_association_icons);
        Coffer &c = start("\"" + archive + "\"");
        ASSERT_TRUE(poll([&] { return c.row_of("tabla.bin") >= 0 && c.row_of("notas.txt") >= 0; })) << c.describe();
        c.bring_to_front(c.main());
        const int bin = c.row_of("tabla.bin"), notas = c.row_of("notas.txt"), leeme = c.row_of("leeme.txt");
        std::vector<COLORREF> bin_icon, txt_icon;
        EXPECT_TRUE(poll([&] {
            bin_icon = c.row_icon_pixels(bin);
            txt_icon = c.row_icon_pixels(notas);
            return !bin_icon.empty() && !txt_icon.empty();
        })) << "the rows' icons are covered" << c.describe();
        shot(std::to_string(step++) + "_row_icons");
        EXPECT_EQ(c.row_image(notas), c.row_image(leeme)) << "two .txt rows with different images";
        EXPECT_EQ(c.cell(notas, 1), c.cell(leeme, 1)) << "two .txt rows with different types";
        if (k.shell) {
            EXPECT_GE(c.row_image(bin), kOwnImages) << "tabla.bin shows none of the shell's icons";
            EXPECT_NE(c.row_image(bin), c.row_image(notas));
            EXPECT_NE(bin_icon, txt_icon) << ".bin and .txt rows look alike";
            EXPECT_EQ(c.cell(bin, 1), kDescription) << "the type is not the shell's name of .bin";
        } else {
            EXPECT_EQ(c.row_image(bin), kGenericImage);
            EXPECT_EQ(c.row_image(notas), kGenericImage);
            EXPECT_EQ(bin_icon, txt_icon);
            EXPECT_EQ(c.cell(bin, 1), "BIN Archivo");
            EXPECT_EQ(c.cell(notas, 1), "TXT Archivo");
        }
        EXPECT_EQ(close_program(std::to_string(step++)), 0);
        program.reset();
    }
}

// Copy Archive (F8) picks its folder in the tree chooser: a folder typed, a new one made in it
// with "Nueva Carpeta", OK; the zip arrives there whole, and the folder is remembered in the
// "select" history. Cancel copies nothing.
TEST_F(CofferE2E, CopyArchivePicksItsFolderInTheTreeChooser)
{
    const std::string archive = work + "\\sample.zip";
    HWND chooser = copy_archive_chooser(archive);
    ASSERT_NE(chooser, nullptr);
    Coffer &c = *program;
    ASSERT_NE(GetDlgItem(chooser, IDC_EX_TREE), nullptr) << Coffer::describe_children(chooser);
    HWND field = FindWindowExA(GetDlgItem(chooser, IDC_EX_FOLDER), nullptr, "Edit", nullptr);
    c.replace_text(field, work);
    Coffer::click_control(GetDlgItem(chooser, IDC_EX_NEW_FOLDER));
    HWND made = c.wait_dialog("Crear Carpeta");
    ASSERT_NE(made, nullptr) << "Nueva Carpeta showed no dialog" << c.describe();
    c.replace_text(GetDlgItem(made, IDC_NF_NAME), "copias");
    testenv::save_screenshot(made, prefix() + "130_new_folder");
    press(made, IDOK);
    const std::string folder = work + "\\copias";
    EXPECT_TRUE(poll([&] { return lstrcmpiA(Coffer::text_of(field).c_str(), folder.c_str()) == 0; }))
        << Coffer::text_of(field);
    testenv::save_screenshot(chooser, prefix() + "131_tree_chooser");
    /* the tree follows the field: the new folder is selected under the folder it was made in,
       and no folder of the branches opened on the way is listed twice */
    HWND tree = GetDlgItem(chooser, IDC_EX_TREE);
    std::vector<std::string> selected;
    EXPECT_TRUE(poll([&] {
        selected = c.tree_selection(tree);
        return selected.size() >= 2 && lstrcmpiA(selected.back().c_str(), "copias") == 0;
    })) << "the tree selects " << (selected.empty() ? "nothing" : selected.back());
    if (selected.size() >= 2) {
        const std::string holder = work.substr(work.find_last_of('\\') + 1);
        EXPECT_EQ(lstrcmpiA(selected[selected.size() - 2].c_str(), holder.c_str()), 0)
            << "the selection's folder is " << selected[selected.size() - 2] << ", not " << holder;
    }
    for (const std::string &repeat : c.tree_repeats(tree))
        ADD_FAILURE() << "listed twice: " << repeat;
    press(chooser, IDOK);
    EXPECT_TRUE(poll([&] { return e2e::read_bytes(folder + "\\sample.zip") == e2e::read_bytes(archive); }))
        << "the zip was not copied" << c.describe();
    EXPECT_NE(get_value("select", "select1").find("copias"), std::string::npos) << get_value("select", "select1");

    /* Cancel: nothing more is copied */
    c.bring_to_front(c.main());
    Coffer::key(VK_F8);
    chooser = c.wait_dialog("Copiar", true);
    ASSERT_NE(chooser, nullptr) << c.describe();
    press(chooser, IDCANCEL);
    EXPECT_EQ(e2e::tree_files(folder).size(), 1u);
    EXPECT_EQ(close_program("132"), 0);
}

// On the old shell Copy Archive (F8) picks its folder in the classic chooser 4900 (the save-file
// dialog's folder and drive lists): a folder typed, a new one made in it with "Nueva Carpeta"
// (the lists follow it), OK; the zip arrives there whole and the folder is remembered in the
// "select" history. A folder that is not there is refused with 364; Cancel copies nothing.
TEST_F(CofferE2E, CopyArchiveOnTheOldShellPicksItsFolderInTheClassicChooser)
{
    set_value("Coffer", "chicago", "0");
    const std::string archive = work + "\\sample.zip";
    HWND chooser = copy_archive_chooser(archive);
    ASSERT_NE(chooser, nullptr);
    Coffer &c = *program;
    ASSERT_EQ(GetDlgItem(chooser, IDC_EX_TREE), nullptr) << "the tree chooser came on the old shell";
    HWND folders = GetDlgItem(chooser, lst2), shown = GetDlgItem(chooser, stc1);
    ASSERT_TRUE(folders && IsWindowVisible(folders) && shown) << Coffer::describe_children(chooser);
    HWND field = FindWindowExA(GetDlgItem(chooser, IDC_EX_FOLDER), nullptr, "Edit", nullptr);
    ASSERT_NE(field, nullptr) << Coffer::describe_children(chooser);
    EXPECT_TRUE(poll([&] { return !Coffer::text_of(field).empty(); })) << "the folder field is empty";
    c.replace_text(field, work);
    Coffer::click_control(GetDlgItem(chooser, IDC_EX_NEW_FOLDER));
    HWND made = c.wait_dialog("Crear Carpeta");
    ASSERT_NE(made, nullptr) << "Nueva Carpeta showed no dialog" << c.describe();
    EXPECT_EQ(lstrcmpiA(Coffer::text_of(GetDlgItem(made, IDC_NF_CURRENT)).c_str(), work.c_str()), 0)
        << Coffer::text_of(GetDlgItem(made, IDC_NF_CURRENT));
    c.replace_text(GetDlgItem(made, IDC_NF_NAME), "clasicas");
    press(made, IDOK);
    const std::string folder = work + "\\clasicas";
    EXPECT_TRUE(poll([&] { return lstrcmpiA(Coffer::text_of(field).c_str(), folder.c_str()) == 0; }))
        << Coffer::text_of(field);
    auto lower = [](std::string t) {
        CharLowerA(&t[0]);
        return t;
    };
    EXPECT_TRUE(poll([&] { return lower(Coffer::text_of(shown)).find("clasicas") != std::string::npos; }))
        << "the lists are not in the new folder: " << Coffer::text_of(shown);
    testenv::save_screenshot(chooser, prefix() + "135_classic_chooser");
    press(chooser, IDOK);
    EXPECT_TRUE(poll([&] { return e2e::read_bytes(folder + "\\sample.zip") == e2e::read_bytes(archive); }))
        << "the zip was not copied" << c.describe();
    EXPECT_NE(lower(get_value("select", "select1")).find("clasicas"), std::string::npos) << get_value("select", "select1");
    EXPECT_EQ(GetFileAttributesA((folder + "\\a.a").c_str()), INVALID_FILE_ATTRIBUTES) << "a.a was made";

    /* a folder that is not there keeps the chooser open; Cancel copies nothing more */
    c.bring_to_front(c.main());
    Coffer::key(VK_F8);
    chooser = c.wait_dialog("Copiar", true);
    ASSERT_NE(chooser, nullptr) << c.describe();
    field = FindWindowExA(GetDlgItem(chooser, IDC_EX_FOLDER), nullptr, "Edit", nullptr);
    c.replace_text(field, work + "\\no_existe");
    c.bring_to_front(chooser);
    Coffer::click_control(GetDlgItem(chooser, IDOK));
    HWND refused = c.wait_message_box("no_existe");
    ASSERT_NE(refused, nullptr) << "no message for a missing folder" << c.describe();
    testenv::save_screenshot(refused, prefix() + "136_classic_chooser_missing_folder");
    press(refused, IDOK);
    EXPECT_TRUE(poll([&] { return IsWindowVisible(chooser) != FALSE; })) << "the chooser closed";
    press(chooser, IDCANCEL);
    EXPECT_EQ(GetFileAttributesA((work + "\\no_existe").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(e2e::tree_files(folder).size(), 1u);
    EXPECT_EQ(close_program("137"), 0);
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
    c.bring_to_front(c.main());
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
    // The accelerator of a greyed item does nothing: the rows show a moment before the open
    // archive's commands are offered (Extract's button follows the same rule as the scan).
    EXPECT_TRUE(poll([&] { return c.button_enabled(IDM_EXTRACT); })) << "the zip's commands are not offered";
    c.bring_to_front(c.main());
    Coffer::key('S', {VK_SHIFT});
    HWND done = c.wait_dialog("Escanear Virus", false, 60000);
    ASSERT_NE(done, nullptr) << "Shift+S ended without the scan's result" << c.describe();
    testenv::save_screenshot(done, "coffer_e2e_30_scanned");
    press(done, IDOK);
    const std::string seen = e2e::read_bytes(log);
    for (const char *file : {"leeme.txt", "docs\\guia.txt", "datos\\tabla.bin"})
        EXPECT_NE(seen.find(std::string("file ") + file), std::string::npos) << file << " was not scanned:\n" << seen;
    c.bring_to_front(c.main());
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

// One double-click opens the entry once, though the list tells it twice (NM_DBLCLK, then
// LVN_ITEMACTIVATE). Each open hands the copy to the program associated with .txt; this prefix
// has none, which the program says (31): one box comes, and once it is dismissed a click on
// another row is taken with no second box before it.
TEST_F(CofferE2E, DoubleClickedEntryOpensOnce)
{
    Coffer &c = start("\"" + work + "\\sample.zip\"");
    ASSERT_TRUE(poll([&] { return c.row_of("notas.txt") >= 0; })) << c.describe();
    double_click_row("leeme.txt");
    HWND first = c.wait_message_box("31");
    ASSERT_NE(first, nullptr) << "the double-click opened nothing" << c.describe();
    shot("150_opened_once");
    press(first, IDOK);
    EXPECT_TRUE(c.click_row(c.row_of("notas.txt"))) << "the list took no click after the open" << c.describe();
    EXPECT_EQ(c.message_box("31"), nullptr) << "one double-click opened the entry twice" << c.describe();
    EXPECT_EQ(close_program("151"), 0);
}

// A .reg entry opened from the list merges into the registry through its association, so the
// program cautions first (1419), once per double-click: Cancel opens nothing; OK goes on to the
// association (none in this prefix: the program says so, 31).
TEST_F(CofferE2E, RegistryScriptEntryOpensOnlyPastTheCaution)
{
    ASSERT_TRUE(CopyFileA((fixtures + "\\registro.zip").c_str(), (work + "\\registro.zip").c_str(), FALSE));
    Coffer &c = start("\"" + work + "\\registro.zip\"");
    ASSERT_TRUE(poll([&] { return c.row_of("ajustes.reg") >= 0; })) << c.describe();
    for (const bool go_on : {false, true}) {
        SCOPED_TRACE(go_on ? "OK" : "Cancel");
        double_click_row("ajustes.reg");
        HWND box = nullptr;
        ASSERT_TRUE(poll([&] { return (box = caution(".reg")) != nullptr || c.message_box("31"); }))
            << "the double-click showed nothing" << c.describe();
        ASSERT_NE(box, nullptr) << "the .reg entry was opened without the caution" << c.describe();
        testenv::save_screenshot(box, prefix() + (go_on ? "152_caution_ok" : "152_caution_cancel"));
        press(box, go_on ? IDOK : IDCANCEL);
        if (go_on) {
            HWND no_program = c.wait_message_box("31");
            EXPECT_NE(no_program, nullptr) << "OK did not go on to open the entry" << c.describe();
            if (no_program)
                press(no_program, IDOK);
        }
        EXPECT_TRUE(c.click_row(c.row_of("leeme.txt"))) << c.describe();
        EXPECT_EQ(caution(".reg"), nullptr) << "one double-click cautioned twice" << c.describe();
        EXPECT_EQ(c.message_box("31"), nullptr) << "opened after " << (go_on ? "OK" : "Cancel") << c.describe();
    }
    EXPECT_EQ(close_program("153"), 0);
}

// A column made wider by dragging its divider in the list's header keeps its width across a
// restart (the layout is saved at exit).
TEST_F(CofferE2E, ColumnWidthDraggedComesBackAfterRestart)
{
    int dragged = 0;
    for (const bool first_run : {true, false}) {
        SCOPED_TRACE(first_run ? "dragged" : "restarted");
        Coffer &c = start("\"" + work + "\\sample.zip\"");
        ASSERT_TRUE(poll([&] { return c.row_of("notas.txt") >= 0; })) << c.describe();
        const auto width = [&] { return int(SendMessageA(c.list(), LVM_GETCOLUMNWIDTH, 0, 0)); };
        if (first_run) {
            HWND header = FindWindowExA(c.list(), nullptr, "SysHeader32", nullptr);
            ASSERT_NE(header, nullptr);
            RECT hr;
            GetWindowRect(header, &hr);
            const int before = width();
            /* the name column comes first and the list is not scrolled: its divider is at its width */
            const POINT divider = {hr.left + before - 1, (hr.top + hr.bottom) / 2};
            c.bring_to_front(c.main());
            EXPECT_TRUE(Coffer::drag(c.list(), divider, {divider.x + 90, divider.y}))
                << "the header took no drag" << c.input_state();
            EXPECT_TRUE(poll([&] { return width() >= before + 80; }))
                << "the drag left the column at " << width() << " (was " << before << ")";
            dragged = width();
            shot("154_column_dragged");
        } else {
            app.wait_until_painted(c.main(), 20000);
            EXPECT_EQ(width(), dragged) << "the dragged width was not kept";
            shot("155_column_restored");
        }
        EXPECT_EQ(close_program(first_run ? "154" : "155"), 0);
        program.reset();
    }
}

// An entry's opened copy changed outside the program is offered back when the program comes
// active again (a click on its window after another program's): Yes puts it into the zip, and
// the list shows its new size. The click on the caption starts Windows' move loop: the question
// comes once the button is up (asked inside that loop, it took the release, the loop ran on and
// swallowed the quit of the Alt+F4 after, and the process never ended).
TEST_F(CofferE2E, ChangedOpenedCopyOfferedBackWhenTheWindowIsActivated)
{
    const std::string archive = work + "\\sample.zip";
    Coffer &c = start("\"" + archive + "\"");
    ASSERT_TRUE(poll([&] { return c.row_of("notas.txt") >= 0; })) << c.describe();
    SetWindowPos(c.main(), nullptr, 0, 0, 640, 480, SWP_NOZORDER);
    open_by_double_click("notas.txt", fixtures + "\\expected\\all\\notas.txt");
    const std::string changed = "Notas: cambiadas mientras Coffer esperaba detras.\r\n";
    ASSERT_TRUE(edit_opened_copy(temp + "\\notas.txt", changed));

    testenv::ProgramRunner other;
    ASSERT_TRUE(other.start("coffer_drop_target.exe", "700 100 \"" + work + "\\other.log\""));
    HWND to = other.wait_for_window("CofferDropTarget", 60000);
    ASSERT_NE(to, nullptr) << "the other program did not start";
    other.wait_until_painted(to, 20000);
    RECT r;
    GetWindowRect(to, &r);
    const POINT on_other = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    EXPECT_TRUE(poll([&] {
        if (GetForegroundWindow() == to)
            return true;
        Coffer::click_at(on_other);
        return false;
    }, 20000, 500)) << "the other program did not come active";
    EXPECT_EQ(c.message_box("Actualizar"), nullptr) << "offered while another program was active";

    RECT mr;
    GetWindowRect(c.main(), &mr);
    const POINT caption = {(mr.left + mr.right) / 2,
                           std::max<LONG>(mr.top, 0) + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2};
    ASSERT_TRUE(poll([&] { return WindowFromPoint(caption) == c.main(); })) << "the caption is covered";
    Coffer::click_at(caption);
    HWND offer = c.wait_message_box("Actualizar el archivo comprimido");
    ASSERT_NE(offer, nullptr) << "coming active did not offer the changed copy back" << c.describe();
    testenv::save_screenshot(offer, prefix() + "156_offer_on_activation");
    press(offer, IDYES);
    HWND note = c.wait_message_box("sin la informaci");
    ASSERT_NE(note, nullptr) << c.describe();
    press(note, IDOK);
    EXPECT_TRUE(poll([&] { return unzip({"-p"}, archive).find(changed) != std::string::npos; }))
        << unzip({"-l"}, archive);
    const std::string size = std::to_string(changed.size());
    EXPECT_TRUE(poll([&] { return c.cell(c.row_of("notas.txt"), 3).find(size) != std::string::npos; }))
        << "the list shows " << c.cell(c.row_of("notas.txt"), 3) << " for notas.txt, not " << size;
    shot("157_offered_back_on_activation");
    PostMessageA(to, WM_CLOSE, 0, 0);
    other.wait_for_exit(20000);
    EXPECT_EQ(close_program("158"), 0);
}

// File > Print (Ctrl+P) of a zip that holds only folders (no file row to print): the program
// says there is nothing to print, starts no job and goes on running.
TEST_F(CofferE2E, PrintOfAZipHoldingOnlyFolders)
{
    FilePrinter printer(work);
    ASSERT_TRUE(printer.ready()) << printer.error();
    ASSERT_TRUE(CopyFileA((fixtures + "\\carpetas.zip").c_str(), (work + "\\carpetas.zip").c_str(), FALSE));
    Coffer &c = start("\"" + work + "\\carpetas.zip\"");
    ASSERT_TRUE(poll([&] { return c.button_enabled(IDM_EXTRACT); })) << "the zip was not opened" << c.describe();
    shot("159_folders_only");
    c.bring_to_front(c.main());
    Coffer::key('P', {VK_CONTROL});
    HWND nothing = c.wait_message_box("imprimir");
    ASSERT_NE(nothing, nullptr) << "Ctrl+P said nothing" << c.describe();
    testenv::save_screenshot(nothing, prefix() + "160_nothing_to_print");
    press(nothing, IDOK);
    EXPECT_EQ(c.dialog("Imprimir"), nullptr);
    EXPECT_TRUE(c.wait_idle()) << c.describe();
    EXPECT_EQ(printer.finished_job(), "");
    EXPECT_EQ(close_program("161"), 0);
}

// The command line's windowless add ("-a") into an lzh and an arj archive, through the external
// archivers the settings name (our stand-ins of LHA.EXE and ARJ.EXE): the program ends with exit
// code 1 and Debian's lhasa and arj read the file back from the archive it made.
TEST_F(CofferE2E, CommandLineAddIntoLzhAndArj)
{
    const std::string dos = "C:\\ce2a";
    install_dos_archivers(dos, {"LHA", "ARJ"});
    const std::string file = dos + "\\cmdline.txt";
    ASSERT_TRUE(CopyFileA((fixtures + "\\add\\cmdline.txt").c_str(), file.c_str(), FALSE));
    const std::string bytes = e2e::read_bytes(file);
    struct Case {
        const char *archive, *tool;   // and Debian's tool that reads it
        std::vector<std::string> test_args, print_args;
        const char *tested;
    };
    const Case cases[] = {
        {"cmdline.lzh", "lhasa", {"t"}, {"pq"}, "Tested"},
        {"cmdline.arj", "arj", {"t"}, {"p", "-i"}, "1 file(s)"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.archive);
        const std::string archive = dos + "\\" + k.archive;
        testenv::ProgramRunner run;
        ASSERT_TRUE(run.start("coffer32.exe", "-a \"" + archive + "\" \"" + file + "\""));
        const long code = run.wait_for_exit(kChainedPrograms);
        if (code == -1) {
            Coffer stuck(run.process_id());
            ADD_FAILURE() << "the windowless add did not end" << stuck.describe();
            for (HWND w : stuck.top_level())
                testenv::save_screenshot(w, prefix() + "162_add_stuck");
            if (HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, run.process_id())) {
                TerminateProcess(process, 99);
                CloseHandle(process);
            }
            run.wait_for_exit(20000);
            continue;
        }
        EXPECT_EQ(code, 1) << "the windowless add did not end with exit code 1";
        std::vector<std::string> args = k.test_args;
        args.push_back(testenv::unix_path(archive));
        const std::string tested = testenv::run_unix_tool(k.tool, args);
        EXPECT_NE(tested.find(k.tested), std::string::npos) << tested;
        args = k.print_args;
        args.push_back(testenv::unix_path(archive));
        const std::string printed = testenv::run_unix_tool(k.tool, args);
        EXPECT_NE(printed.find(bytes), std::string::npos) << printed;
    }
    testenv::remove_tree(dos);
}


// A second start hands a file over while the window is being moved (its caption held down with
// the mouse): the drop's dialog comes once the button is up, the file is added, and Alt+F4 then
// ends the program (asked inside Windows' move loop, the dialog took the button's release and
// the loop ran on and swallowed the quit).
TEST_F(CofferE2E, FileHandedOverWhileTheWindowIsMovedIsTakenOnceTheButtonIsUp)
{
    const std::string archive = work + "\\sample.zip";
    Coffer &c = start("\"" + archive + "\"");
    ASSERT_TRUE(poll([&] { return c.row_of("guia.txt") >= 0; })) << c.describe();
    SetWindowPos(c.main(), nullptr, 0, 0, 640, 480, SWP_NOZORDER);
    c.bring_to_front(c.main());
    ASSERT_TRUE(c.wait_idle()) << c.describe();
    RECT mr;
    GetWindowRect(c.main(), &mr);
    const POINT caption = {(mr.left + mr.right) / 2,
                           std::max<LONG>(mr.top, 0) + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2};
    ASSERT_TRUE(poll([&] { return WindowFromPoint(caption) == c.main(); })) << "the caption is covered";
    ASSERT_TRUE(Coffer::move_pointer(caption));
    const DWORD thread = GetWindowThreadProcessId(c.main(), nullptr);
    auto moving = [&] {
        GUITHREADINFO info = {sizeof info};
        return GetGUIThreadInfo(thread, &info) && (info.flags & GUI_INMOVESIZE);
    };
    auto button = [&](DWORD flag) {
        INPUT e = {};
        e.type = INPUT_MOUSE;
        e.mi.dx = LONG(caption.x * 65535 / (GetSystemMetrics(SM_CXSCREEN) - 1));
        e.mi.dy = LONG(caption.y * 65535 / (GetSystemMetrics(SM_CYSCREEN) - 1));
        e.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | flag;
        SendInput(1, &e, sizeof e);
    };
    button(MOUSEEVENTF_LEFTDOWN);
    const bool entered = poll(moving);
    if (!entered)
        button(MOUSEEVENTF_LEFTUP);
    ASSERT_TRUE(entered) << "pressing the caption began no move" << c.input_state();

    testenv::ProgramRunner second;
    ASSERT_TRUE(second.start("coffer32.exe", "\"" + fixtures + "\\add\\nuevo.txt\""));
    const long handed = second.wait_for_exit(60000);
    c.wait_idle(10000);
    const HWND early = c.dialog("Coger y Dejar");
    const bool still_moving = moving();
    button(MOUSEEVENTF_LEFTUP);
    EXPECT_EQ(handed, 0) << "the second start did not end after handing its file over";
    EXPECT_EQ(early, nullptr) << "the drop asked while the caption was held";
    EXPECT_TRUE(still_moving) << "the move ended before the button was released";

    HWND drop = c.wait_dialog("Coger y Dejar");
    ASSERT_NE(drop, nullptr) << "the handed-over file showed no drop dialog" << c.describe();
    testenv::save_screenshot(drop, prefix() + "163_drop_after_move");
    press(drop, IDOK);
    EXPECT_TRUE(poll([&] { return c.row_of("nuevo.txt") >= 0; })) << "the handed-over file is not listed" << c.describe();
    EXPECT_NE(unzip({"-l"}, archive).find("nuevo.txt"), std::string::npos);
    EXPECT_EQ(close_program("164"), 0);
}

}  // namespace
