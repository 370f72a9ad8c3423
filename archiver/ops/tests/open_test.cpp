// Opening and closing archives: the name checks as a table (".zip" appended, trailing '.', 309,
// 305, 306, 304, 692, 307 for a locked file, 794 for a 4 GB file), title, recent list, the 8.3
// form of types without long names (610), close resetting the state, and the inner archive of
// a .tgz whose gzip name climbs out of the temporary folder.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "recording_hooks.h"
#include "archiver/core/bars/recent_menu.h"
#include "ops_test_support.h"
#include "resource_ids.h"
#include "testing/message_pump.h"

using opstest::OpsWorld;
using opstest::PromptRecorder;
using opstest::fixture;
using opstest::scratch_dir;

namespace {

std::string title_of(HWND window)
{
    char text[MAX_PATH + 32] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

}  // namespace

TEST(Open, NameChecks)
{
    OpsWorld world("names");
    PromptRecorder boxes;
    std::string dir = scratch_dir("names");
    SetCurrentDirectoryA(dir.c_str());
    CreateDirectoryA((dir + "\\afolder.zip").c_str(), nullptr);
    opstest::write_file(dir + "\\old.zip", opstest::opstest_read_plain_zip());
    const struct {
        std::string typed;
        int result;
        const char *message;    // part of the box shown, or null
        std::string full;       // the checked name, for results 1 and 2
    } cases[] = {
        {"newname", kNameNew, nullptr, dir + "\\newname.zip"},
        {"newname.", kNameNew, nullptr, dir + "\\newname"},
        {"\"quoted new.zip\"", kNameNew, nullptr, dir + "\\quoted new.zip"},
        {"OLD.ZIP", kNameExisting, nullptr, dir + "\\old.zip"},   // the file system's spelling
        {std::string(300, 'n'), kNameRefused, "El nombre de fichero escrito es demasiado largo", ""},
        {dir + "\\" + std::string(250, 'n'), kNameRefused, "demasiado largo", ""},
        {"bad<name.zip", kNameRefused, "Identificador de fichero no v\xe1lido: bad<name.zip", ""},
        {"afolder.zip", kNameRefused, "afolder.zip es una carpeta", ""},
        {"setup.exe", kNameRefused, "Para crear archivos auto-extra\xed" "bles use la opci\xf3n \"Crear Archivo .Exe\" del men\xfa Acciones", ""},
        {"mail.uue", kNameRefused, "No se puede crear un archivo codificado de esta forma", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        boxes.clear();
        char full[MAX_PATH] = "";
        EXPECT_EQ(check_archive_name_text(c.typed.c_str(), full), c.result);
        if (c.message) {
            EXPECT_EQ(boxes.boxes().size(), 1u) << boxes.all();
            EXPECT_EQ(boxes.count(c.message), 1) << boxes.all();
        } else {
            EXPECT_EQ(boxes.boxes().size(), 0u) << boxes.all();
            EXPECT_EQ(std::string(full), c.full);
        }
    }
}

// An existing file that cannot be read (locked) gives 307; one of 4 GB or more gives 794.
TEST(Open, LockedAndHugeFilesAreRefused)
{
    OpsWorld world("locked");
    PromptRecorder boxes;
    std::string dir = scratch_dir("locked");
    std::string locked = dir + "\\locked.zip";
    opstest::write_file(locked, opstest::opstest_read_plain_zip());
    HANDLE h = CreateFileA(locked.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(open_archive_file(locked.c_str(), false));
    CloseHandle(h);
    EXPECT_EQ(boxes.count("No se pudo abrir " + locked + ".\n\nCausa probable: un problema de uso compartido o de permisos del fichero"),
              1) << boxes.all();

    std::string huge = dir + "\\huge.zip";
    h = CreateFileA(huge.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD ignored;
    DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
    LARGE_INTEGER at;
    at.QuadPart = 0x100000000LL;
    ASSERT_TRUE(SetFilePointerEx(h, at, nullptr, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(h));
    CloseHandle(h);
    boxes.clear();
    EXPECT_FALSE(open_archive_file(huge.c_str(), false));
    EXPECT_EQ(boxes.count("El archivo ocupa m\xe1s de 4 gigabytes"), 1) << boxes.all();
    EXPECT_EQ(g_current_archive.type, 0);
    DeleteFileA(huge.c_str());
}

// Open lists and titles; a new name shows an empty list; close resets everything.
TEST(Open, TitleRecentListAndClose)
{
    OpsWorld world("title");
    PromptRecorder boxes;
    std::string archive = fixture("zip\\plain.zip");
    ASSERT_TRUE(open_archive_file(archive.c_str(), false)) << boxes.all();
    EXPECT_EQ(g_current_archive.type, 1);
    EXPECT_EQ(g_list.entry_count(), 4) << "folder rows are not shown";
    EXPECT_EQ(title_of(world.main()), "Coffer - " + archive.substr(2));
    char newest[MAX_PATH];
    ASSERT_TRUE(recent_archive_at(0, newest));
    EXPECT_EQ(std::string(newest), archive);
    char current[MAX_PATH];
    GetCurrentDirectoryA(sizeof current, current);
    EXPECT_EQ(std::string(current), fixture("zip"));
    strcpy(g_current_archive.password, "pw");

    std::string fresh = scratch_dir("title") + "\\fresh";
    ASSERT_TRUE(open_archive_file(fresh.c_str(), false));
    EXPECT_EQ(std::string(g_current_archive.path), fresh + ".zip");
    EXPECT_EQ(g_current_archive.name_check, kNameNew);
    EXPECT_EQ(g_current_archive.password[0], 0) << "a new open forgets the password";
    EXPECT_EQ(g_list.entry_count(), 0);
    EXPECT_EQ(GetFileAttributesA((fresh + ".zip").c_str()), INVALID_FILE_ATTRIBUTES) << "nothing is created yet";

    close_archive();
    EXPECT_EQ(g_current_archive.type, 0);
    EXPECT_EQ(g_current_archive.path[0], 0);
    EXPECT_EQ(g_coffer.open_archive_type, 0);
    EXPECT_EQ(title_of(world.main()), "Coffer");
    EXPECT_EQ(boxes.boxes().size(), 0u) << boxes.all();
}

// A type without long names opens under its 8.3 form and says so (610); the title keeps the
// long name.
TEST(Open, TypesWithoutLongNamesTakeTheShortForm)
{
    OpsWorld world("short");
    PromptRecorder boxes;
    bool (*previous)(int, const char *) = g_reader_lister;
    if (!previous)
        g_reader_lister = [](int, const char *) { return true; };
    std::string dir = scratch_dir("short");
    std::string lzh = dir + "\\Long Archive Name.lzh";
    opstest::write_file(lzh, opstest::read_file(opstest::source_corpus("lzh/test_read_format_lha_lh0.lzh")));
    ASSERT_TRUE(open_archive_file(lzh.c_str(), false)) << boxes.all();
    char short_form[MAX_PATH];
    GetShortPathNameA(lzh.c_str(), short_form, MAX_PATH);
    EXPECT_EQ(std::string(g_current_archive.path), short_form);
    EXPECT_NE(std::string(short_form), lzh);
    EXPECT_EQ(boxes.count(std::string("El nombre del archivo se ha acortado a \"") + short_form + "\""), 1) << boxes.all();
    // the title still names the archive by its long name
    std::string title = title_of(world.main());
    CharLowerA(&title[0]);
    EXPECT_NE(title.find("long archive name.lzh"), std::string::npos) << title_of(world.main());
    close_archive();
    // A zip keeps its long name.
    std::string zip = dir + "\\Long Archive Name.zip";
    opstest::write_file(zip, opstest::opstest_read_plain_zip());
    boxes.clear();
    ASSERT_TRUE(open_archive_file(zip.c_str(), false));
    EXPECT_EQ(std::string(g_current_archive.path), zip);
    EXPECT_EQ(boxes.boxes().size(), 0u) << boxes.all();
    g_reader_lister = previous;
}

// A .tgz whose gzip header names "..\..\victim.tar": Yes to 615 opens the tar's rows from a copy
// in a folder made for it under the temporary folder; closing deletes exactly that copy and
// folder, and a victim.tar planted in the temporary folder (and above it) survives.
TEST(Open, InnerArchiveOfATgz)
{
    OpsWorld world("inner");
    PromptRecorder boxes;
    bool (*previous)(int, const char *) = g_reader_lister;
    int (*previous_type)(const char *) = g_archive_type_from_content;
    if (!previous) {
        // The gzip row as the header reader gives it (the stored name), the tar's through the engine.
        g_archive_type_from_content = [](const char *path) { return strstr(path, ".tgz") ? 6 : 0; };
        g_reader_lister = [](int type, const char *) {
            if (type == 6)
                return g_list.add_entry("..\\..\\victim.tar", false, DateTime(), kUnknownSize, 1, 0, 0x80);
            for (const char *name : {"a.txt", "Read Me.txt", "sub/b.bin", "sub/deep/c.txt"})
                g_list.add_entry(name, false, DateTime(), 1, 1, 0, 0x80);
            return true;
        };
    }
    std::string temp = g_coffer.temp_prefix;   // ends in '\'
    std::string planted = temp + "victim.tar";
    ASSERT_TRUE(opstest::write_file(planted, "planted"));
    std::string above = temp.substr(0, temp.size() - 1);
    above = above.substr(0, above.rfind('\\'));
    std::string planted_above = above + "\\victim.tar";
    ASSERT_TRUE(opstest::write_file(planted_above, "planted above"));
    std::string tgz = fixture("gz\\inner.tgz");

    boxes.answer_next(IDYES);
    ASSERT_TRUE(open_archive_file(tgz.c_str(), false)) << boxes.all();
    EXPECT_EQ(boxes.count("El archivo contiene un solo fichero:\n\n..\\..\\victim.tar\n\n\xbf" "Desea que Coffer lo descomprima"), 1)
        << boxes.all();
    EXPECT_EQ(g_current_archive.type, 5);
    EXPECT_TRUE(g_current_archive.temporary_copy);
    EXPECT_EQ(std::string(g_current_archive.outer_path), tgz);
    std::string copy = g_current_archive.temp_file, folder = g_current_archive.temp_folder;
    EXPECT_EQ(copy.rfind(temp + "cyin", 0), 0u) << copy;
    EXPECT_EQ(copy, folder + "\\victim.tar");
    EXPECT_EQ(opstest::read_file(copy), opstest::read_file(fixture("tar\\plain.tar")));
    EXPECT_EQ(g_list.entry_count(), 4);
    char newest[MAX_PATH];
    ASSERT_TRUE(recent_archive_at(0, newest));
    EXPECT_EQ(std::string(newest), tgz) << "the copy is not a recent archive";

    close_archive();
    EXPECT_EQ(GetFileAttributesA(copy.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesA(folder.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(opstest::read_file(planted), "planted");
    EXPECT_EQ(opstest::read_file(planted_above), "planted above");
    char current[MAX_PATH];
    GetCurrentDirectoryA(sizeof current, current);
    EXPECT_EQ(std::string(current), fixture("gz")) << "back in the outer archive's folder";

    // No: the gzip stays open with its one row.
    boxes.clear();
    boxes.answer_next(IDNO);
    ASSERT_TRUE(open_archive_file(tgz.c_str(), false));
    EXPECT_EQ(g_current_archive.type, 6);
    EXPECT_FALSE(g_current_archive.temporary_copy);
    close_archive();
    DeleteFileA(planted.c_str());
    DeleteFileA(planted_above.c_str());
    g_reader_lister = previous;
    g_archive_type_from_content = previous_type;
}

// An executable coffer32 cannot open: 782 asks to run it, Yes starts exactly that file by its
// full name (a "my.exe" planted beside "my setup.exe" is not run); an installer the cabinet
// helper knows gives 929 with its kind, and Yes goes to Install.
TEST(Open, ExecutablesOfferToRun)
{
    OpsWorld world("exe");
    PromptRecorder boxes;
    std::string folder = "C:\\CYEXE";
    testenv::remove_tree(folder);
    CreateDirectoryA(folder.c_str(), nullptr);
    std::string marker = testenv::bin_dir() + "\\fx_marker.exe";
    std::string program = folder + "\\my setup.exe", planted = folder + "\\my.exe";
    ASSERT_TRUE(CopyFileA(marker.c_str(), program.c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(marker.c_str(), planted.c_str(), FALSE));

    boxes.answer_next(IDYES);
    EXPECT_FALSE(open_archive_file(("\"" + program + "\"").c_str(), false));
    EXPECT_EQ(boxes.count("Coffer no puede abrir este fichero.  No parece un archivo Zip."), 1) << boxes.all();
    EXPECT_TRUE(testenv::pump_until([&] { return GetFileAttributesA((program + ".ran").c_str()) != INVALID_FILE_ATTRIBUTES; },
                                    20000));
    EXPECT_TRUE(testenv::pump_until([&] { return opstest::read_file(program + ".ran").size() > 0; }, 5000));
    EXPECT_EQ(opstest::read_file(program + ".ran"), "\"" + program + "\"");
    EXPECT_EQ(GetFileAttributesA((planted + ".ran").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(g_current_archive.type, 0);

    // An installer kind: 929 names it; Yes goes to Install, nothing is started.
    DeleteFileA((program + ".ran").c_str());
    g_install_exe_kind = [](const char *) { return 3; };
    ops_recorded_calls().clear();
    g_ops.install = [](HWND) { ops_recorded_calls().push_back("install"); };
    boxes.clear();
    boxes.answer_next(IDYES);
    EXPECT_TRUE(open_archive_file(program.c_str(), false)) << "type 10 answers 1 in the classic interface";
    EXPECT_EQ(g_current_archive.type, 0) << "and leaves no archive open";
    EXPECT_EQ(boxes.count("Este fichero parece un instalador auto-extra\xed" "ble \"WISE\".\n\nNo est\xe1 en formato Zip"), 1)
        << boxes.all();
    EXPECT_EQ(ops_recorded_calls(), std::vector<std::string>{"install"});
    g_install_exe_kind = nullptr;
    // No: nothing runs.
    boxes.clear();
    boxes.answer_next(IDNO);
    EXPECT_FALSE(open_archive_file(program.c_str(), false));
    EXPECT_EQ(boxes.count("\xbf" "Desea ejecutar este programa?"), 1) << boxes.all();
    EXPECT_EQ(GetFileAttributesA((program + ".ran").c_str()), INVALID_FILE_ATTRIBUTES);
    testenv::remove_tree(folder);
}

// What the wizard and Install learn at open: the setup program (the first SETUP.EXE or
// INSTALL.EXE in list order), this program's own installation (a root coffer32.exe as well),
// and whether the file runs directly (an executable zip holding an installer).
TEST(Open, InstallerFactsOfTheEntries)
{
    OpsWorld world("installer");
    PromptRecorder boxes;
    const struct {
        const char *archive;
        bool holds, own, run;
        const char *setup;
    } cases[] = {
        {"zip\\installer.zip", true, true, false, "disk1\\SETUP.EXE"},
        {"zip\\selfextract.exe", true, true, true, "disk1\\SETUP.EXE"},
        {"zip\\plain.zip", false, false, false, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.archive);
        ASSERT_TRUE(open_archive_file(fixture(c.archive).c_str(), false)) << boxes.all();
        EXPECT_EQ(g_current_archive.holds_installer, c.holds);
        EXPECT_EQ(g_current_archive.own_installation, c.own);
        EXPECT_EQ(g_current_archive.run_directly, c.run);
        EXPECT_STREQ(g_current_archive.setup_program, c.setup);
        EXPECT_EQ(g_ops.archive_has_setup(), c.holds);
    }
    close_archive();
    EXPECT_FALSE(g_ops.archive_has_setup()) << "closing forgets it";
}

// A failed zip listing explains itself by the name: a name ending in '_' (622), anything else
// that is no archive (410); an open that does not move to the archive's folder when the wizard
// says so.
TEST(Open, FailedListingsAndTheFolderSetter)
{
    OpsWorld world("failed");
    PromptRecorder boxes;
    std::string dir = scratch_dir("failed");
    const struct {
        const char *name;
        const char *message;
    } cases[] = {
        {"notes.tx_", "aunque su nombre acaba en subrayado, no parece un fichero en formato Microsoft Compress"},
        {"junk.zip", "No se puede abrir el fichero: no parece un archivo comprimido v\xe1lido."},
        {"junk.dat", "No se puede abrir el fichero: no parece un archivo comprimido v\xe1lido."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir + "\\" + c.name;
        opstest::write_file(path, std::string(3000, 'x'));
        boxes.clear();
        EXPECT_FALSE(open_archive_file(path.c_str(), false));
        EXPECT_EQ(boxes.boxes().size(), 1u) << boxes.all();
        EXPECT_EQ(boxes.count(c.message), 1) << boxes.all();
        EXPECT_EQ(g_current_archive.type, 0);
    }
    SetCurrentDirectoryA(dir.c_str());
    set_open_changes_folder(false);
    ASSERT_TRUE(open_archive_file(fixture("zip\\plain.zip").c_str(), false));
    char current[MAX_PATH];
    GetCurrentDirectoryA(sizeof current, current);
    EXPECT_EQ(std::string(current), dir);
    set_open_changes_folder(true);
}

// A zip set split by "zip -s 64k" is a spanned archive (updates refused later); a plain zip not.
TEST(Open, SpannedZipSetIsKnown)
{
    OpsWorld world("spanned");
    PromptRecorder boxes;
    ASSERT_TRUE(open_archive_file(fixture("zip\\span\\set.zip").c_str(), false)) << boxes.all();
    EXPECT_EQ(g_list.entry_count(), 1);
    EXPECT_TRUE(g_current_archive.spanned);
    EXPECT_TRUE(g_ops.archive_spanned());
    EXPECT_EQ(refuse_multivolume_update(world.main()), 0);
    EXPECT_EQ(boxes.count("No se puede actualizar este archivo Zip porque ocupa varios discos."), 1) << boxes.all();
    ASSERT_TRUE(open_archive_file(fixture("zip\\plain.zip").c_str(), false));
    EXPECT_FALSE(g_current_archive.spanned);
    EXPECT_FALSE(g_ops.archive_spanned());
    // The first volume of an arj set is multivolume (1431 on update).
    std::string volume = scratch_dir("spanned") + "\\VOL.ARJ";
    ASSERT_TRUE(CopyFileA(opstest::source_corpus("arj/Arj.store.split.arj").c_str(), volume.c_str(), FALSE));
    boxes.clear();
    ASSERT_TRUE(open_archive_file(volume.c_str(), false)) << boxes.all();
    EXPECT_TRUE(archive_is_multivolume());
    refuse_multivolume_update(world.main());
    EXPECT_EQ(boxes.count("Los archivos ARJ de varios vol\xfamenes no se pueden actualizar."), 1) << boxes.all();
}

// The name question of single-file archives without a stored name: a gzip asks with the
// proposal "noname." and cancelling fails quietly; an SZDD whose byte 9 is empty asks with its
// own name and cancelling gives 502.
TEST(Open, NameQuestionsOfSingleFileArchives)
{
    OpsWorld world("namequestion");
    PromptRecorder boxes;
    const struct {
        const char *archive;
        const char *proposal;
        const char *message;   // after Cancel, or null for none
    } cases[] = {
        {"gz\\noname.gz", "noname.", nullptr},
        {"ms\\a.txt_", "a.txt_", "Directorio del archivo no v\xe1lido"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.archive);
        boxes.clear();
        testenv::DialogDriver driver;
        driver.WaitDialogId(IDD_INPUT)
            .Check([&](testenv::DialogDriver &d) { EXPECT_EQ(d.Text(IDC_INPUT_TEXT), c.proposal); }, "proposal")
            .Click(IDCANCEL);
        if (c.message)
            driver.ExpectPrompt(c.message, IDOK);
        else
            driver.ExpectClosed();
        INT_PTR opened = driver.Run([&] { return INT_PTR(open_archive_file(fixture(c.archive).c_str(), false)); });
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        EXPECT_EQ(opened, 0);
        EXPECT_EQ(g_current_archive.type, 0);
        EXPECT_EQ(boxes.boxes().size(), c.message ? 1u : 0u) << boxes.all();
    }
    // Answered, the row takes the typed name.
    testenv::DialogDriver driver;
    driver.WaitDialogId(IDD_INPUT).Type(IDC_INPUT_TEXT, "noname.txt").Click(IDOK).ExpectClosed();
    EXPECT_TRUE(driver.Run([&] { return INT_PTR(open_archive_file(fixture("gz\\noname.gz").c_str(), false)); }));
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    ASSERT_EQ(g_list.entry_count(), 1);
    EXPECT_STREQ(g_list.entry_at(0)->path, "noname.txt");
}

// Unix times of tar rows (2021-07-15 10:20:31 UTC) show in local time under that date's zone
// rule (TZ=Europe/Madrid: summer time, UTC+2), rounded up to an even second as DOS keeps them.
TEST(Open, UnixTimesOfRowsAreLocalTime)
{
    OpsWorld world("unixtime");
    PromptRecorder boxes;
    ASSERT_TRUE(open_archive_file(fixture("tar\\plain.tar").c_str(), false)) << boxes.all();
    ASSERT_GT(g_list.entry_count(), 0);
    ListEntry *e = g_list.entry_at(0);
    char date[32];
    snprintf(date, sizeof date, "%04d-%02d-%02d %02d:%02d:%02d", e->date.year(), e->date.month(), e->date.day(),
             e->date.hour(), e->date.minute(), e->date.second());
    EXPECT_STREQ(date, "2021-07-15 12:20:32");
}

// 602: an archive whose entries have long names, of a type without long names (arj while its
// program lacks them), tells that the external archiver may fail on it; only when that archiver
// is there, and not for a type that keeps long names.
TEST(Open, LongEntryNamesWithAnExternalArchiverWithoutThem)
{
    OpsWorld world("longnames");
    PromptRecorder boxes;
    static bool program_found;
    g_extract_handlers.archiver_program = [](int, char *out) {
        strcpy(out, program_found ? "C:\\ARJ\\ARJ.EXE" : "");
        return program_found;
    };
    const char *text602 = "Este archivo contiene ficheros con nombres largos, pero usa un programa externo";
    const struct {
        const char *archive;
        bool program, arj_long_names;
        int boxes602;
    } cases[] = {
        {"arj\\plain.arj", true, false, 1},   // "Read Me.txt" is no 8.3 name
        {"arj\\plain.arj", false, false, 0},
        {"arj\\plain.arj", true, true, 0},
        {"zip\\plain.zip", true, false, 0},
    };
    const uint32_t arj_long_names = archive_type_table[3]->long_names;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.archive) + (c.program ? " program" : " no program") +
                     (c.arj_long_names ? " long names" : ""));
        program_found = c.program;
        archive_type_table[3]->long_names = c.arj_long_names;
        boxes.clear();
        ASSERT_TRUE(open_archive_file(fixture(c.archive).c_str(), false)) << boxes.all();
        EXPECT_GT(g_list.entry_count(), 0);
        EXPECT_EQ(boxes.count(text602), c.boxes602) << boxes.all();
        close_archive();
    }
    archive_type_table[3]->long_names = arj_long_names;
}

// A file that is no zip, on a removable drive (a floppy without its disk looks the same): the
// open fails without a message; the same file elsewhere gives 410.
TEST(Open, FailedZipOnARemovableDriveIsSilent)
{
    OpsWorld world("floppy");
    PromptRecorder boxes;
    std::string folder = scratch_dir("floppy-a");
    ASSERT_TRUE(opstest::write_file(folder + "\\NOTZIP.ZIP", std::string(3000, 'x')));
    opstest::WineDrive a('A', folder);
    ASSERT_TRUE(a.ok()) << GetLastError();
    EXPECT_FALSE(open_archive_file("A:\\NOTZIP.ZIP", false));
    EXPECT_EQ(boxes.boxes().size(), 0u) << boxes.all();
    EXPECT_FALSE(open_archive_file((folder + "\\NOTZIP.ZIP").c_str(), false));
    EXPECT_EQ(boxes.count("no parece un archivo comprimido v\xe1lido"), 1) << boxes.all();
}
