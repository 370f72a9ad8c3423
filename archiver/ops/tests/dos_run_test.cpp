// The external archivers run for real: the program's batch file in the temp drive's root runs
// through cy.com and the command interpreter to fakearc installed as LHA.EXE, ARJ.EXE and the
// ARC family, which records its arguments, response and list files. What it recorded equals the
// builders' tables; exit codes, output, the ARJ program's date and version, the retry without the
// archive's folder, and no run file left behind.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "dos_archivers.h"
#include "archiver/core/paths/paths.h"
#include "dos_test_support.h"
#include "ops_test_support.h"

using opstest::PromptRecorder;

using namespace dostest;

// Extract (all, then the selection, with folders and overwrite) and test of an lzh archive: the
// arguments LHA got are the table's, the names came in a list file, nothing is left behind.
TEST(DosRun, LhaExtractAndTestGetTheTablesLines)
{
    DosWorld w("lha");
    PromptRecorder boxes;
    std::string archive = w.open_copy("lzh/test_read_format_lha_header1.lzh", "header1.lzh");
    ASSERT_GT(g_list.entry_count(), 0);
    std::string target = w.dir + "\\out";
    CreateDirectoryA(target.c_str(), nullptr);
    std::string lha = short_of(w.bin + "LHA.EXE"), lzh = short_of(archive), out = short_of(target);

    EXPECT_EQ(external_extract_with_retry({}, target.c_str(), false, false), 0) << boxes.all();
    g_list.select_all(true);
    EXPECT_TRUE(g_extract_handlers.extract_external(2, "selected", target.c_str(), true, true)) << boxes.all();
    test_archive_command(w.world.main());

    std::vector<Recorded> runs = w.runs();
    ASSERT_EQ(runs.size(), 3u) << opstest::read_file(w.log);
    EXPECT_EQ(runs[0].name, "LHA.EXE");
    EXPECT_EQ(runs[0].args, words("e /c1 /n1 " + lzh + " " + out + "\\"));
    ASSERT_EQ(runs[1].args.size(), 9u);
    std::string list_arg = runs[1].args[8];
    EXPECT_EQ(runs[1].args, words("e /x1 /c1 /m1 /n1 /p " + lzh + " " + out + "\\ " + list_arg));
    EXPECT_EQ(list_arg.substr(0, 1), "@");
    EXPECT_EQ(runs[1].files[list_arg], entry_names()) << "the list file holds every selected name, one a line";
    EXPECT_EQ(runs[2].args, words("t /m1 /n1 " + lzh));
    EXPECT_EQ(boxes.boxes().size(), 0u) << boxes.all();
    w.expect_nothing_left("after three runs");
    // the output log tells the last command and what the archiver wrote
    EXPECT_NE(opstest::output_log_text().find("t /m1 /n1"), std::string::npos) << opstest::output_log_text();
    (void)lha;
}

// ARJ: the command line names the response file only; its lines are the table's, with the
// password; the password never reaches the output log, and the response file is gone.
TEST(DosRun, ArjExtractThroughAResponseFileWithThePasswordMasked)
{
    DosWorld w("arj");
    PromptRecorder boxes;
    w.answer("ARJ 0 ARJ 2.60 Copyright (c) fake\\nExtracting OK\n");
    std::string archive = w.open_copy("arj/Arj.store.arj", "store.arj");
    std::string target = w.dir + "\\out";
    CreateDirectoryA(target.c_str(), nullptr);
    strcpy(g_current_archive.password, "s3cret");
    g_list.select_all(true);
    EXPECT_EQ(external_extract_with_retry(selected_entry_names(), target.c_str(), true, true), 0) << boxes.all();
    std::vector<Recorded> runs = w.runs();
    ASSERT_EQ(runs.size(), 1u) << opstest::read_file(w.log);
    ASSERT_EQ(runs[0].args.size(), 1u) << runs[0].cmdline;
    std::string response = runs[0].args[0];
    ASSERT_EQ(response.substr(0, 1), "@");
    // the fake program's date (now) gives long names outside NT: item-per-line mode " -@"
    EXPECT_TRUE(archive_type_table[3]->long_names);
    const std::vector<std::string> &lines = runs[0].files[response];
    ASSERT_EQ(lines.size(), 4u) << opstest::read_file(w.log);
    EXPECT_EQ(lines[0], "x -i -jyco -p -gs3cret -v -b5  -@");
    EXPECT_EQ(lines[1], archive);
    EXPECT_EQ(lines[2], target + "\\");
    ASSERT_EQ(lines[3].substr(0, 1), "!");
    EXPECT_EQ(runs[0].files[lines[3]], entry_names());
    std::string log = opstest::output_log_text();
    EXPECT_EQ(log.find("s3cret"), std::string::npos) << log;
    EXPECT_NE(log.find("-g***"), std::string::npos) << log;
    EXPECT_NE(log.find("Extracting OK"), std::string::npos) << log;
    EXPECT_EQ(boxes.boxes().size(), 0u) << boxes.all();
    w.expect_nothing_left("after the ARJ run");

    // Test with the diagnostic log on: the password is on ARJ's command line, never in the log
    g_options.log = 1;
    std::string before = opstest::read_file("c:\\coffer.log");
    test_archive_command(w.world.main());
    g_options.log = 0;
    std::string logged = opstest::read_file("c:\\coffer.log");
    if (before == "<missing>")
        DeleteFileA("c:\\coffer.log");
    logged = logged.substr(before == "<missing>" ? 0 : before.size());
    EXPECT_EQ(logged.find("s3cret"), std::string::npos) << logged;
    EXPECT_NE(logged.find("t -i -g*** "), std::string::npos) << logged;
    runs = w.runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].args, words("t -i -gs3cret " + archive)) << "ARJ itself gets the password";
    w.expect_nothing_left("after the test with a password");

    // a version that does not match the file date's long names: 1400, the run failed
    w.answer("ARJ 0 ARJ 2.55 Copyright (c) fake\n");
    EXPECT_NE(external_extract_with_retry({}, target.c_str(), true, true), 0);
    EXPECT_EQ(boxes.count("no corresponde al n\xfamero de versi\xf3n"), 1) << boxes.all();
    w.expect_nothing_left("after the mismatch");
}

// The ARJ program's file date: before 1995-12-12 the operation stops with 401; from
// 1997-11-16 long names (outside NT), before that none.
TEST(DosRun, ArjProgramDateDecides)
{
    DosWorld w("arjdate");
    PromptRecorder boxes;
    w.open_copy("arj/Arj.store.arj", "store.arj");
    std::string arj = w.bin + "ARJ.EXE";
    auto set_date = [&](WORD y, WORD m, WORD d) {
        SYSTEMTIME st = {};
        st.wYear = y, st.wMonth = m, st.wDay = d, st.wHour = 12;
        FILETIME local, utc;
        SystemTimeToFileTime(&st, &local);
        LocalFileTimeToFileTime(&local, &utc);
        HANDLE h = CreateFileA(arj.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        SetFileTime(h, nullptr, nullptr, &utc);
        CloseHandle(h);
    };
    const struct {
        WORD y, m, d;
        bool ok, long_names;
    } cases[] = {
        {1995, 12, 11, false, false}, {1995, 12, 12, true, false}, {1997, 11, 15, true, false}, {1997, 11, 16, true, true},
    };
    for (const auto &c : cases) {
        set_date(c.y, c.m, c.d);
        boxes.clear();
        archive_type_table[3]->long_names = !c.long_names;
        EXPECT_EQ(arj_program_check(401), c.ok) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(boxes.count("necesita ARJ versi\xf3n 2.5 o posterior"), c.ok ? 0 : 1) << boxes.all();
        if (c.ok) {
            EXPECT_EQ(archive_type_table[3]->long_names != 0, c.long_names) << c.y << "-" << c.m << "-" << c.d;
        }
    }
    g_coffer.win_nt = true;
    EXPECT_TRUE(arj_program_check(401));
    EXPECT_FALSE(archive_type_table[3]->long_names) << "NT keeps ARJ to short names";
    g_coffer.win_nt = false;
    // an old program ends the extraction before anything runs
    set_date(1995, 12, 11);
    boxes.clear();
    EXPECT_NE(external_extract_with_retry({}, w.dir.c_str(), false, false), 0);
    EXPECT_TRUE(w.runs().empty());
    // versions against long names
    const struct {
        const char *line;
        bool long_names, nt, ok;
    } versions[] = {
        {"ARJ 2.60 Copyright", true, false, true},  {"ARJ 2.60 Copyright", false, false, true},
        {"ARJ 2.60 Copyright", false, true, false}, {"ARJ 2.55 Copyright", false, true, true},
        {"ARJ 2.55 Copyright", true, false, false}, {"ARJ 2.41 Copyright", false, false, false},
        {"no version here", true, true, true},
    };
    for (const auto &v : versions) {
        boxes.clear();
        EXPECT_EQ(arj_version_matches({"", v.line}, v.long_names, v.nt), v.ok) << v.line << v.long_names << v.nt;
        EXPECT_EQ(boxes.count("no corresponde"), v.ok ? 0 : 1) << v.line;
    }
    archive_type_table[3]->long_names = 0;
}

// Exit codes through the tables; arc failures show 406 and the output; a line too long with the
// archive's folder runs once more with the archive named alone, from its folder.
TEST(DosRun, ExitCodesAndTheRetryWithoutTheFolder)
{
    DosWorld w("codes");
    PromptRecorder boxes;
    std::string target = w.dir + "\\out";
    CreateDirectoryA(target.c_str(), nullptr);
    w.open_copy("lzh/test_read_format_lha_header1.lzh", "h.lzh");
    w.answer("LHA 2 fatal\nARJ 9 not arj\nARC 1 bad arc\n");
    EXPECT_EQ(external_extract_with_retry({}, target.c_str(), false, false), 2);
    EXPECT_EQ(boxes.count("Error 2:"), 1) << boxes.all();
    EXPECT_EQ(boxes.count("Error grave"), 1) << boxes.all();
    w.open_copy("arj/Arj.store.arj", "s.arj");
    boxes.clear();
    EXPECT_EQ(external_extract_with_retry({}, target.c_str(), false, false), 9);
    EXPECT_EQ(boxes.count("El archivo no es un archivo ARJ"), 1) << boxes.all();
    w.open_copy("arc/Arc.uncompressed.arc", "u.arc");
    boxes.clear();
    EXPECT_EQ(external_extract_with_retry({}, target.c_str(), false, true), 1);
    EXPECT_EQ(boxes.count("Error extrayendo"), 1) << boxes.all();
    std::vector<Recorded> runs = w.runs();
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[2].name, "ARC.EXE");
    EXPECT_EQ(runs[2].args, words("xo " + std::string(g_current_archive.path)));
    EXPECT_EQ(runs[2].cwd, target) << "ARC extracts into the current folder";
    w.expect_nothing_left("after failures");

    // an archive so deep that the full line reaches 128 characters
    w.answer("");
    w.forget_runs();
    std::string deep = w.dir;
    while (deep.size() < 120) {
        deep += "\\deepfolder";
        CreateDirectoryA(deep.c_str(), nullptr);
    }
    std::string archive = deep + "\\h.lzh";
    opstest::write_file(archive, opstest::read_file(opstest::source_corpus("lzh/test_read_format_lha_header1.lzh")));
    ASSERT_TRUE(open_archive_file(archive.c_str(), false));
    boxes.clear();
    EXPECT_EQ(external_extract_with_retry({}, nullptr, false, false), 0) << boxes.all();
    runs = w.runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].args, words("e /c1 /n1 " + std::string(file_name_part(short_of(archive).c_str()))));
    EXPECT_EQ(short_of(runs[0].cwd), short_of(deep)) << "the archive named alone is found from its folder";
    w.expect_nothing_left("after the retry");
}

// The run files: an exit status file missing, empty or unreadable; the output's pieces; no free
// temp number on the temp drive gives 402.
TEST(DosRun, StatusOutputAndTempNames)
{
    DosWorld w("files");
    PromptRecorder boxes;
    std::string status = w.dir + "\\WD1";
    const struct {
        const char *content;   // null: missing
        int result;
        const char *box;
    } cases[] = {
        {"3\r\n", 3, nullptr}, {"0", 0, nullptr}, {"x", 220, nullptr}, {"", 219, "archivo 0: "},
        {nullptr, 219, "No se encontr\xf3 el fichero"},
    };
    for (const auto &c : cases) {
        boxes.clear();
        DeleteFileA(status.c_str());
        if (c.content)
            opstest::write_file(status, c.content);
        EXPECT_EQ(read_errorlevel_file(status.c_str(), "LHA"), c.result) << (c.content ? c.content : "missing");
        EXPECT_EQ(GetFileAttributesA(status.c_str()), INVALID_FILE_ATTRIBUTES) << "the status file is deleted";
        if (c.box) {
            EXPECT_EQ(boxes.count(c.box), 1) << boxes.all();
            EXPECT_EQ(boxes.count("Error inesperado del sistema al ejecutar la orden LHA"), 1)
                << boxes.all();
        } else {
            EXPECT_TRUE(boxes.boxes().empty()) << boxes.all();
        }
    }

    std::string output = w.dir + "\\WO1", list = w.dir + "\\CYT1";
    opstest::write_file(output, "first\r\nworking...\r    \rdone\r\n\x82nico\r\n");
    opstest::write_file(list, "A.TXT\r\nSUB\\B.TXT\r\n");
    show_dos_output("C:\\ARJ.EXE t -i -gpw C:\\A.ARJ", "Response file", list, output.c_str());
    EXPECT_EQ(opstest::output_log_text(), "C:\\ARJ.EXE t -i -g*** C:\\A.ARJ\nResponse file " + list +
                                              "\n >A.TXT\n >SUB\\B.TXT\nfirst\nworking...\ndone\n\xe9nico\n");
    EXPECT_EQ(GetFileAttributesA(output.c_str()), INVALID_FILE_ATTRIBUTES) << "the output file is deleted";
    show_dos_output("C:\\LHA.EXE t", "", "", output.c_str());
    EXPECT_NE(opstest::output_log_text().find("Error al abrir el fichero de salida"), std::string::npos);

    // a removable drive of its own whose root holds every marker name
    std::string root = opstest::scratch_dir("dos-root");
    opstest::WineDrive drive('R', root);
    ASSERT_TRUE(drive.ok());
    dos_temp_names names;
    ASSERT_TRUE(choose_dos_temp_names('R', &names));
    EXPECT_STREQ(names.output, "R:\\WO1");
    EXPECT_STREQ(names.status, "R:\\WD1");
    EXPECT_NE(GetFileAttributesA("R:\\WO1"), INVALID_FILE_ATTRIBUTES) << "the output name is taken at once";
    ASSERT_TRUE(choose_dos_temp_names('R', &names));
    EXPECT_STREQ(names.output, "R:\\WO2") << "a name another run holds is never shared";
    for (int i = 1; i <= 999; ++i) {
        char marker[32];
        snprintf(marker, sizeof marker, "R:\\WP%x", i);
        opstest::write_file(marker, "");
    }
    EXPECT_FALSE(choose_dos_temp_names('R', &names));
    lstrcpynA(g_coffer.temp_prefix, "R:\\", MAX_PATH);
    w.open_copy("lzh/test_read_format_lha_header1.lzh", "h.lzh");
    boxes.clear();
    EXPECT_EQ(run_dos_archiver("C:\\LHA.EXE t /m1 /n1 H.LZH", "LHA", "", ""), -1);
    EXPECT_EQ(boxes.count("No se pudieron crear ficheros temporales en la ra\xedz de la unidad R:"), 1) << boxes.all();
    // an ARJ extraction that cannot run leaves neither its list nor its response file
    w.open_copy("arj/Arj.store.arj", "s.arj");
    g_list.select_all(true);
    boxes.clear();
    EXPECT_EQ(external_extract_with_retry(selected_entry_names(), nullptr, false, false), -1);
    EXPECT_EQ(boxes.count("No se pudieron crear ficheros temporales en la ra\xedz de la unidad R:"), 1) << boxes.all();
    EXPECT_TRUE(files_named("R:\\", {"CYT"}).empty());
    EXPECT_TRUE(w.runs().empty());
    lstrcpynA(g_coffer.temp_prefix, w.temp_folder.c_str(), MAX_PATH);
}

namespace {

// Waits (bounded) until fakearc has recorded `count` runs.
bool wait_for_runs(const DosWorld &w, size_t count)
{
    for (int i = 0; i < 300; ++i) {
        std::string log = opstest::read_file(w.log);
        size_t ends = 0;
        for (size_t p = log.find("\nend\n"); p != std::string::npos; p = log.find("\nend\n", p + 1))
            ++ends;
        if (ends >= count)
            return true;
        WaitForSingleObject(GetCurrentProcess(), 100);   // the maker runs on its own; look again
    }
    return false;
}

}  // namespace

// Make .EXE of lzh and arj: the maker lines of LHA and ARJ through cy.com, then 609 with the
// archive's name (caption "Coffer", information icon); a failing maker gives its exit message
// and no 609; a cabinet gives 799.
TEST(MakeExe, LhaAndArjMakeTheirOwnAndCabinetsSay799)
{
    DosWorld w("mkdos");
    PromptRecorder boxes;
    std::string lzh = w.open_copy("lzh/test_read_format_lha_header1.lzh", "header1.lzh");
    make_exe_command(w.world.main());
    std::string arj = w.open_copy("arj/Arj.store.arj", "store.arj");
    make_exe_command(w.world.main());
    std::vector<Recorded> runs = w.runs();
    ASSERT_EQ(runs.size(), 2u) << boxes.all();
    EXPECT_EQ(runs[0].name, "LHA.EXE");
    EXPECT_EQ(runs[0].args, words("s /M1 " + short_of(lzh)));
    EXPECT_EQ(runs[1].name, "ARJ.EXE");
    EXPECT_EQ(runs[1].args, words("y -je " + arj)) << "the fake ARJ's date gives long names: the long form";
    ASSERT_EQ(boxes.boxes().size(), 2u) << boxes.all();
    EXPECT_EQ(boxes.boxes()[0].text, "Archivo auto-extra\xed" "ble header1.exe creado");
    EXPECT_EQ(boxes.boxes()[1].text, "Archivo auto-extra\xed" "ble store.exe creado");
    EXPECT_EQ(boxes.boxes()[0].style & MB_ICONMASK, UINT(MB_ICONINFORMATION));
    w.expect_nothing_left("after the makers");

    boxes.clear();
    w.answer("LHA 3\n");
    w.open_copy("lzh/test_read_format_lha_header1.lzh", "header1.lzh");
    make_exe_command(w.world.main());
    EXPECT_EQ(boxes.count("Error 3:"), 1) << boxes.all();
    EXPECT_EQ(boxes.count("creado"), 0) << boxes.all();

    boxes.clear();
    g_current_archive.type = 9;
    make_exe_command(w.world.main());
    EXPECT_EQ(boxes.count("CABARC.EXE, el complemento opcional"), 1) << boxes.all();
    g_current_archive.type = 2;
    w.expect_nothing_left("after the failures");
}

// Make .EXE of a zip: the maker in the program folder (cysepe32) or the configured one, started
// by its application name with a quoted command line; cyipsepe gets " -32"; the old ZIP2EXE warns
// 608 for long names and runs through cy.com; a spanned zip gives 532, a missing maker 314.
TEST(MakeExe, ZipMakers)
{
    DosWorld w("mkzip");
    PromptRecorder boxes;
    std::string zip = w.open_copy("zip/test_read_format_zip.zip", "plain.zip");
    ASSERT_EQ(g_current_archive.type, 1);
    {
        // fakearc's folder stands for the program folder, so that its maker records the line
        char saved[MAX_PATH];
        lstrcpynA(saved, g_program_folder, MAX_PATH);
        lstrcpynA(g_program_folder, (testenv::bin_dir() + "\\fakearc\\").c_str(), MAX_PATH);
        make_exe_command(w.world.main());
        lstrcpynA(g_program_folder, saved, MAX_PATH);
    }
    ASSERT_TRUE(wait_for_runs(w, 1)) << boxes.all();
    std::vector<Recorded> runs = w.runs();
    EXPECT_EQ(runs[0].name, "CYSEPE32.EXE");
    EXPECT_EQ(runs[0].cmdline, "\"" + testenv::bin_dir() + "\\fakearc\\cysepe32.exe\" " + short_of(zip));
    EXPECT_EQ(boxes.count("Archivo auto-extra\xed" "ble plain.exe creado"), 1) << boxes.all();

    const struct {
        const char *maker;
        const char *recorded;
        const char *tail;
    } makers[] = {{"cyipsepe.exe", "CYIPSEPE.EXE", " -32"}, {"cysepe16.exe", "CYSEPE16.EXE", " -32"}};
    for (const auto &m : makers) {
        w.forget_runs();
        std::string maker = w.dir + "\\" + m.maker;
        CopyFileA((testenv::bin_dir() + "\\fakearc\\" + m.maker).c_str(), maker.c_str(), FALSE);
        settings_write_string("Programs", "zip2exe", maker.c_str(), kSettingsFile);
        make_exe_command(w.world.main());
        ASSERT_TRUE(wait_for_runs(w, 1)) << m.maker;
        runs = w.runs();
        EXPECT_EQ(runs[0].name, m.recorded);
        EXPECT_EQ(runs[0].cmdline, "\"" + maker + "\" " + short_of(zip) + m.tail);
    }

    // the old maker: 608 for long names, then a DOS run whose exit status decides
    std::string long_zip = w.dir + "\\long.zip";
    opstest::write_file(long_zip, opstest::read_file(opstest::fixture("zip\\plain.zip")));
    ASSERT_TRUE(open_archive_file(long_zip.c_str(), false));
    std::string old = w.dir + "\\ZIP2EXE.EXE";
    CopyFileA((testenv::bin_dir() + "\\fakearc\\ZIP2EXE.EXE").c_str(), old.c_str(), FALSE);
    settings_write_string("Programs", "zip2exe", old.c_str(), kSettingsFile);
    w.forget_runs();
    boxes.clear();
    make_exe_command(w.world.main());
    runs = w.runs();
    ASSERT_EQ(runs.size(), 1u) << boxes.all();
    EXPECT_EQ(runs[0].name, "ZIP2EXE.EXE");
    EXPECT_EQ(runs[0].args, words(short_of(long_zip)));
    ASSERT_EQ(boxes.boxes().size(), 2u) << boxes.all();
    EXPECT_NE(boxes.boxes()[0].text.find("ficheros con nombres largos"), std::string::npos) << boxes.all();
    EXPECT_EQ(boxes.boxes()[1].text, "Archivo auto-extra\xed" "ble long.exe creado");
    w.answer("ZIP2EXE 4\n");
    boxes.clear();
    make_exe_command(w.world.main());
    EXPECT_EQ(boxes.count("Error desconocido 4"), 1) << boxes.all();
    EXPECT_EQ(boxes.count("creado"), 0) << boxes.all();
    w.expect_nothing_left("after the old maker");

    boxes.clear();
    g_current_archive.spanned = true;
    make_exe_command(w.world.main());
    EXPECT_EQ(boxes.count("No se puede crear un fichero auto-extra\xed" "ble de un archivo que ocupa varios discos"), 1) << boxes.all();
    g_current_archive.spanned = false;
    settings_write_string("Programs", "zip2exe", (w.dir + "\\GONE.EXE").c_str(), kSettingsFile);
    boxes.clear();
    make_exe_command(w.world.main());
    EXPECT_EQ(boxes.count("GONE.EXE\""), 1) << boxes.all();
}

// A multivolume arj on a removable drive, missing under its own name, is named by its first
// "A*" volume; on a fixed drive, or when the file is there, nothing is looked up.
TEST(DosRun, MultivolumeArjFoundByItsVolumes)
{
    std::string root = opstest::scratch_dir("dos-volumes");
    opstest::WineDrive drive('S', root);
    ASSERT_TRUE(drive.ok());
    for (const char *name : {"SET.A01", "SET.TXT", "OTHER.A01", "HERE.ARJ"})
        opstest::write_file(root + "\\" + name, "x");
    char found[MAX_PATH] = "";
    ASSERT_TRUE(find_multivolume_arj("S:\\SET.ARJ", found));
    EXPECT_STREQ(found, "S:\\SET.A01");
    EXPECT_FALSE(find_multivolume_arj("S:\\HERE.ARJ", found)) << "the archive is there";
    EXPECT_FALSE(find_multivolume_arj("S:\\NONE.ARJ", found)) << "no volume of that name";
    EXPECT_FALSE(find_multivolume_arj((root + "\\SET.ARJ").c_str(), found)) << "not a removable drive";
}

// An archive whose name holds a character the command interpreter would take as its own is
// refused with a message before anything runs, and the list file made for it is gone; entry
// names travel in the list file in the OEM code page, whatever they hold.
TEST(DosRun, NamesTheInterpreterWouldCutAreRefused)
{
    DosWorld w("refuse");
    PromptRecorder boxes;
    w.open_copy("lzh/test_read_format_lha_header1.lzh", "a&b.lzh");
    g_list.select_all(true);
    EXPECT_NE(external_extract_with_retry(selected_entry_names(), (w.dir + "\\out").c_str(), true, false), 0);
    EXPECT_EQ(boxes.count("no se puede pasar a un programa DOS"), 1) << boxes.all();
    ASSERT_FALSE(boxes.boxes().empty());
    EXPECT_NE(boxes.boxes().back().text.find("a&b.lzh"), std::string::npos) << "the message names the archive";
    EXPECT_TRUE(w.runs().empty());
    w.expect_nothing_left("after the refusal");

    std::string list;
    ASSERT_TRUE(write_dos_list_file({"caf\xe9.txt", "sub/x&y|z.txt", "100%.txt"}, &list));
    EXPECT_EQ(opstest::read_file(list), "caf\x82.txt\r\nsub\\x&y|z.txt\r\n100%.txt\r\n");
    EXPECT_EQ(list.rfind(w.temp_folder + "CYT", 0), 0u) << list;
    DeleteFileA(list.c_str());
}

// Add and delete of lzh and arj through the fakes: the names in the list file, relative to the
// base folder; ARJ's switches in its response file; nothing left behind.
TEST(DosRun, AddAndDeleteThroughTheFakes)
{
    DosWorld w("add");
    PromptRecorder boxes;
    std::string lzh = w.open_copy("lzh/test_read_format_lha_header1.lzh", "h.lzh");
    std::string source = w.dir + "\\Source Files";
    CreateDirectoryA(source.c_str(), nullptr);
    external_add_request rq;
    rq.names = {"new.txt", "sub/more.txt"};
    rq.base_folder = source;
    rq.action = 3;
    rq.recurse = true;
    EXPECT_EQ(external_add_with_retry(rq), 0) << boxes.all();
    EXPECT_EQ(external_delete_with_retry({"file1"}), 0) << boxes.all();

    std::string arj = w.open_copy("arj/Arj.store.arj", "s.arj");
    rq.action = 1;
    rq.reload_pending = true;
    rq.recurse = false;
    rq.full_paths = true;
    rq.long_name_option = true;
    strcpy(g_current_archive.password, "pw");
    EXPECT_EQ(external_add_with_retry(rq), 0) << boxes.all();
    EXPECT_EQ(external_delete_with_retry({"a*.txt"}), 0) << boxes.all();

    std::vector<Recorded> runs = w.runs();
    ASSERT_EQ(runs.size(), 4u) << opstest::read_file(w.log);
    ASSERT_EQ(runs[0].args.size(), 7u) << runs[0].cmdline;
    EXPECT_EQ(runs[0].args, words("u /m1 /n1 /r1x1 " + lzh + " " + short_of(source) + "\\ " + runs[0].args[6]))
        << "LHA takes the base folder's 8.3 form";
    EXPECT_EQ(runs[0].files[runs[0].args[6]], (std::vector<std::string>{"new.txt", "sub\\more.txt"}));
    ASSERT_EQ(runs[1].args.size(), 5u) << runs[1].cmdline;
    EXPECT_EQ(runs[1].args, words("d /m1 /p " + lzh + " " + runs[1].args[4]));
    EXPECT_EQ(runs[1].files[runs[1].args[4]], std::vector<std::string>{"file1"});

    std::string temp = w.temp_folder;
    ASSERT_EQ(runs[2].args.size(), 1u);
    std::vector<std::string> add = runs[2].files[runs[2].args[0]];
    ASSERT_EQ(add.size(), 4u) << opstest::read_file(w.log);
    EXPECT_EQ(add[0], " a -w" + temp + " -gpw -i -m3 -hf  -@");
    EXPECT_EQ(add[1], arj);
    EXPECT_EQ(add[2], source + "\\") << "ARJ with long names takes the long form, one name a line";
    EXPECT_EQ(runs[2].files[add[3]], (std::vector<std::string>{"new.txt", "sub\\more.txt"}));
    std::vector<std::string> del = runs[3].files[runs[3].args[0]];
    ASSERT_EQ(del.size(), 3u) << opstest::read_file(w.log);
    EXPECT_EQ(del[0], "d -i -w" + temp + "  -@") << "a pattern: no -p";
    EXPECT_EQ(del[1], arj);
    EXPECT_EQ(runs[3].files[del[2]], std::vector<std::string>{"a*.txt"});
    EXPECT_EQ(opstest::output_log_text().find("pw "), std::string::npos) << opstest::output_log_text();
    w.expect_nothing_left("after add and delete");
}
