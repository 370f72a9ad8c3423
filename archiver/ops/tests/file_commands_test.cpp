// The File menu's commands on the archive file: Copy and Move on both shells (another spelling
// of the archive's own folder never loses it, an existing target asked with 4400 and replaced
// only whole, a move on one drive is a rename), Rename with dialog 1500 (507, 1405, 1426) and
// Delete (349 on the old shell and with Shift).
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "add_test_support.h"
#include "resource_ids.h"
#include "testing/screenshot.h"

using opstest::OpsWorld;
using opstest::PromptRecorder;
using opstest::read_file;
using opstest::scratch_dir;
using opstest::write_file;

namespace {

std::string g_target_folder;   // what the folder chooser answers
int g_chooser_calls;
std::string g_chooser_title;

bool answer_folder(HWND, const char *title, char *folder)
{
    g_chooser_calls++;
    g_chooser_title = title;
    lstrcpynA(folder, g_target_folder.c_str(), MAX_PATH);
    return true;
}

struct FileCommandWorld {
    explicit FileCommandWorld(bool chicago) : saved_shell(g_coffer.chicago)
    {
        g_coffer.chicago = chicago;
        saved_chooser = g_choose_target_folder;
        g_choose_target_folder = answer_folder;
        g_chooser_calls = 0;
    }
    ~FileCommandWorld()
    {
        g_coffer.chicago = saved_shell;
        g_choose_target_folder = saved_chooser;
    }
    bool saved_shell;
    bool (*saved_chooser)(HWND, const char *, char *);
};

struct FileId {
    DWORD high = 0, low = 0;
    bool ok = false;
};

FileId file_id(const std::string &path)
{
    FileId id;
    HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    BY_HANDLE_FILE_INFORMATION info;
    if (h != INVALID_HANDLE_VALUE && GetFileInformationByHandle(h, &info)) {
        id.high = info.nFileIndexHigh;
        id.low = info.nFileIndexLow;
        id.ok = true;
    }
    if (h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
    return id;
}

bool exists(const std::string &path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A small real zip, open in the program.
std::string make_open_archive(HWND owner, const std::string &folder, const char *name)
{
    write_file(folder + "\\member.txt", "member");
    std::string archive = folder + "\\" + name;
    if (!open_archive_file(archive.c_str(), false))
        return "";
    add_names_to_archive(owner, {folder + "\\member.txt"});
    return archive;
}

}  // namespace

// Copy and Move onto the archive's own folder under other spellings: refused with 506 on both
// shells, the archive whole. The second drive letter is a second name for the same folder.
TEST(ArchiveFileCommands, AnotherSpellingNeverLosesTheArchive)
{
    OpsWorld world("filecmd-same");
    PromptRecorder boxes;
    std::string dir = scratch_dir("filecmd-same");
    std::string folder = dir + "\\Carpeta Larga";
    addtest::make_folder(folder);
    std::string archive = make_open_archive(world.main(), folder, "mine.zip");
    ASSERT_FALSE(archive.empty());
    std::string bytes = read_file(archive);
    char short_folder[MAX_PATH];
    ASSERT_TRUE(GetShortPathNameA(folder.c_str(), short_folder, MAX_PATH));
    std::string upper = folder;
    for (char &c : upper)
        c = char(toupper(static_cast<unsigned char>(c)));
    opstest::WineDrive drive('S', folder);
    ASSERT_TRUE(drive.ok());
    const std::vector<std::string> spellings = {folder, upper, short_folder, folder + "\\.", dir + "\\.\\Carpeta Larga",
                                                "S:\\"};
    for (bool chicago : {false, true}) {
        for (int code : {87, 85}) {
            for (const std::string &spelling : spellings) {
                SCOPED_TRACE(spelling + (chicago ? " new shell" : " old shell") + (code == 85 ? " move" : " copy"));
                FileCommandWorld w(chicago);
                g_target_folder = spelling;
                boxes.clear();
                if (code == 85)
                    move_archive_command(world.main());
                else
                    copy_archive_command(world.main());
                EXPECT_EQ(boxes.count("Los nombres de fichero son iguales"), 1) << boxes.all();
                EXPECT_EQ(read_file(archive), bytes);
                EXPECT_EQ(g_current_archive.type, 1);
            }
        }
    }
    EXPECT_TRUE(same_file(archive.c_str(), "S:\\mine.zip"));
    EXPECT_FALSE(same_file(archive.c_str(), (dir + "\\mine.zip").c_str()));
}

// The old shell's copy and move: the title, a copy beside the source, an existing target asked
// about (No keeps it, Yes replaces it), and a move on the same drive that renames the file (its
// index stays) and reopens the archive under the new name.
TEST(ArchiveFileCommands, OldShellCopyAndMove)
{
    OpsWorld world("filecmd-old");
    PromptRecorder boxes;
    FileCommandWorld w(false);
    std::string dir = scratch_dir("filecmd-old");
    std::string from = dir + "\\from", to = dir + "\\to";
    addtest::make_folder(from);
    addtest::make_folder(to);
    std::string archive = make_open_archive(world.main(), from, "a.zip");
    ASSERT_FALSE(archive.empty());
    std::string bytes = read_file(archive);
    g_target_folder = to;

    copy_archive_command(world.main());
    EXPECT_EQ(g_chooser_title, "Copiar a.zip a:");
    EXPECT_EQ(read_file(to + "\\a.zip"), bytes);
    EXPECT_EQ(read_file(archive), bytes);
    EXPECT_EQ(std::string(g_current_archive.path), archive) << "a copy leaves the archive open where it was";

    write_file(to + "\\a.zip", "older");
    for (int answer : {IDC_OW_NO, IDC_OW_YES}) {
        testenv::DialogDriver driver;
        driver.WaitDialogId(IDD_CONFIRM_OVERWRITE)
            .Check([&](testenv::DialogDriver &d) {
                EXPECT_FALSE(d.IsEnabled(IDC_OW_ALL));
                if (answer == IDC_OW_NO)
                    testenv::save_screenshot(d.Dialog(), "coffer_file_copy_4400");
            }, "dialog")
            .Click(answer)
            .ExpectClosed();
        driver.Run([&] {
            copy_archive_command(world.main());
            return INT_PTR(0);
        });
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        EXPECT_EQ(read_file(to + "\\a.zip"), answer == IDC_OW_NO ? "older" : bytes);
    }
    // a copy that fails (the source cannot be read) leaves the old target and no temporary
    write_file(to + "\\a.zip", "older");
    {
        HANDLE lock = CreateFileA(archive.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(lock, INVALID_HANDLE_VALUE);
        testenv::DialogDriver driver;
        driver.WaitDialogId(IDD_CONFIRM_OVERWRITE).Click(IDC_OW_YES).ExpectPrompt("Error copiando fichero", IDOK);
        driver.Run([&] {
            copy_archive_command(world.main());
            return INT_PTR(0);
        });
        CloseHandle(lock);
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    }
    EXPECT_EQ(read_file(to + "\\a.zip"), "older");
    WIN32_FIND_DATAA fd;
    HANDLE find = FindFirstFileA((to + "\\*.tmp").c_str(), &fd);
    EXPECT_EQ(find, INVALID_HANDLE_VALUE) << "a temporary was left: " << fd.cFileName;
    if (find != INVALID_HANDLE_VALUE)
        FindClose(find);
    DeleteFileA((to + "\\a.zip").c_str());
    boxes.clear();

    FileId before = file_id(archive);
    move_archive_command(world.main());
    EXPECT_EQ(g_chooser_title, "Mover a.zip a:");
    EXPECT_FALSE(exists(archive));
    FileId after = file_id(to + "\\a.zip");
    ASSERT_TRUE(before.ok && after.ok);
    EXPECT_TRUE(before.high == after.high && before.low == after.low) << "renamed, not copied";
    EXPECT_EQ(std::string(g_current_archive.path), to + "\\a.zip");
    EXPECT_EQ(g_current_archive.entries, 1);
    EXPECT_EQ(boxes.all(), "");
}

// The same on the new shell, through the shell's file operations.
TEST(ArchiveFileCommands, NewShellCopyAndMove)
{
    OpsWorld world("filecmd-new");
    PromptRecorder boxes;
    FileCommandWorld w(true);
    std::string dir = scratch_dir("filecmd-new");
    std::string from = dir + "\\from", to = dir + "\\to";
    addtest::make_folder(from);
    addtest::make_folder(to);
    std::string archive = make_open_archive(world.main(), from, "n.zip");
    ASSERT_FALSE(archive.empty());
    std::string bytes = read_file(archive);
    g_target_folder = to;
    copy_archive_command(world.main());
    EXPECT_EQ(read_file(to + "\\n.zip"), bytes);
    DeleteFileA((to + "\\n.zip").c_str());
    move_archive_command(world.main());
    EXPECT_FALSE(exists(archive));
    EXPECT_EQ(read_file(to + "\\n.zip"), bytes);
    EXPECT_EQ(std::string(g_current_archive.path), to + "\\n.zip");
    EXPECT_EQ(boxes.all(), "");
}

// Rename: dialog 1500 with its checks; the extension is the archive's.
TEST(ArchiveFileCommands, Rename)
{
    OpsWorld world("filecmd-rename");
    PromptRecorder boxes;
    FileCommandWorld w(false);
    std::string dir = scratch_dir("filecmd-rename");
    std::string archive = make_open_archive(world.main(), dir, "old.zip");
    ASSERT_FALSE(archive.empty());
    std::string bytes = read_file(archive);
    std::string too_long(300, 'x');
    testenv::DialogDriver driver;
    driver.WaitDialogId(IDD_RENAME_ARCHIVE)
        .Check([](testenv::DialogDriver &d) {
            EXPECT_EQ(d.Text(IDC_REN_NAME), "old");
            EXPECT_EQ(d.Text(IDC_REN_OLD_EXT), ".zip");
            testenv::save_screenshot(d.Dialog(), "coffer_rename_1500");
        }, "dialog")
        .Type(IDC_REN_NAME, "sub\\new")
        .Click(IDOK)
        .ExpectPrompt("Nombre de fichero no v\xe1lido", IDOK)
        .Type(IDC_REN_NAME, too_long)
        .Click(IDOK)
        .ExpectPrompt("El nombre de fichero indicado es demasiado largo", IDOK)
        .Type(IDC_REN_NAME, "new.rar")
        .Click(IDOK)
        .ExpectPrompt("El archivo se llamar\xe1 'new.zip'", IDNO)
        .Click(IDOK)
        .ExpectPrompt("El archivo se llamar\xe1 'new.zip'", IDYES)
        .ExpectClosed();
    driver.Run([&] {
        rename_archive_command(world.main());
        return INT_PTR(0);
    });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    EXPECT_FALSE(exists(archive));
    EXPECT_EQ(read_file(dir + "\\new.zip"), bytes);
    EXPECT_EQ(std::string(g_current_archive.path), dir + "\\new.zip");

    // Cancel at 1405 closes the dialog and renames nothing; the same extension typed is dropped
    testenv::DialogDriver cancel;
    cancel.WaitDialogId(IDD_RENAME_ARCHIVE)
        .Type(IDC_REN_NAME, "other.arj")
        .Click(IDOK)
        .ExpectPrompt("El archivo se llamar\xe1 'other.zip'", IDCANCEL)
        .ExpectClosed();
    cancel.Run([&] {
        rename_archive_command(world.main());
        return INT_PTR(0);
    });
    EXPECT_TRUE(cancel.Succeeded()) << cancel.Report();
    EXPECT_TRUE(exists(dir + "\\new.zip"));
    testenv::DialogDriver same;
    same.WaitDialogId(IDD_RENAME_ARCHIVE).Type(IDC_REN_NAME, "last.ZIP").Click(IDOK).ExpectClosed();
    same.Run([&] {
        rename_archive_command(world.main());
        return INT_PTR(0);
    });
    EXPECT_TRUE(same.Succeeded()) << same.Report();
    EXPECT_EQ(read_file(dir + "\\last.zip"), bytes);
    EXPECT_EQ(std::string(g_current_archive.path), dir + "\\last.zip");
}

// Delete: the old shell asks 349 (No keeps the file); the new shell with Shift held asks too.
TEST(ArchiveFileCommands, DeleteAsks349)
{
    OpsWorld world("filecmd-delete");
    PromptRecorder boxes;
    std::string dir = scratch_dir("filecmd-delete");
    for (bool chicago : {false, true}) {
        SCOPED_TRACE(chicago ? "new shell with Shift" : "old shell");
        FileCommandWorld w(chicago);
        std::string archive = make_open_archive(world.main(), dir, "del.zip");
        ASSERT_FALSE(archive.empty());
        BYTE keys[256] = {}, saved[256] = {};
        GetKeyboardState(saved);
        memcpy(keys, saved, sizeof keys);
        keys[VK_SHIFT] = chicago ? 0x80 : 0;
        SetKeyboardState(keys);
        boxes.clear();
        boxes.answer_next(IDNO);
        delete_archive_command(world.main());
        EXPECT_TRUE(exists(archive));
        EXPECT_EQ(g_current_archive.type, 1);
        boxes.answer_next(IDYES);
        delete_archive_command(world.main());
        SetKeyboardState(saved);
        EXPECT_FALSE(exists(archive));
        EXPECT_EQ(g_current_archive.type, 0);
        EXPECT_EQ(boxes.count("\xbfSeguro que desea borrar todo el archivo"), 2) << boxes.all();
    }
}

// A type without long names (lzh): the new name is cut to 8.3 and 610 says so.
TEST(ArchiveFileCommands, RenameShortensForTypesWithoutLongNames)
{
    OpsWorld world("filecmd-lzh");
    PromptRecorder boxes;
    FileCommandWorld w(false);
    std::string dir = scratch_dir("filecmd-lzh");
    std::string archive = dir + "\\X.LZH";
    ASSERT_TRUE(CopyFileA(opstest::source_corpus("lzh/test_read_format_lha_header1.lzh").c_str(), archive.c_str(), FALSE));
    ASSERT_TRUE(open_archive_file(archive.c_str(), false));
    ASSERT_EQ(g_current_archive.type, 2);
    std::string bytes = read_file(archive);
    testenv::DialogDriver driver;
    driver.WaitDialogId(IDD_RENAME_ARCHIVE)
        .Type(IDC_REN_NAME, "Nombre Largo")
        .Click(IDOK)
        .ExpectPrompt("El nombre del archivo se ha acortado", IDOK);
    driver.Run([&] {
        rename_archive_command(world.main());
        return INT_PTR(0);
    });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    EXPECT_EQ(read_file(dir + "\\NombreLa.LZH"), bytes);
    EXPECT_FALSE(exists(archive));
    // reopened (a type without long names opens under the short form of its folder)
    EXPECT_TRUE(same_file(g_current_archive.path, (dir + "\\NombreLa.LZH").c_str())) << g_current_archive.path;
    EXPECT_EQ(g_current_archive.type, 2);
}

// The new shell without Shift: the shell's own delete with undo, after the shell's own question
// (Wine here has no recycle bin for the file and asks to delete it for good); no 349; the
// archive is closed.
TEST(ArchiveFileCommands, NewShellDeleteGoesToTheRecycleBin)
{
    OpsWorld world("filecmd-recycle");
    PromptRecorder boxes;
    FileCommandWorld w(true);
    std::string dir = scratch_dir("filecmd-recycle");
    std::string archive = make_open_archive(world.main(), dir, "bin.zip");
    ASSERT_FALSE(archive.empty());
    testenv::DialogDriver driver;
    driver.WaitUntil([](testenv::DialogDriver &) {
        HWND box = GetForegroundWindow();
        return box && testenv::DialogDriver::ClassName(box) == "#32770";
    }, "the shell's question")
        .Check([](testenv::DialogDriver &) {
            HWND box = GetForegroundWindow();
            testenv::save_screenshot(box, "coffer_file_recycle_question");
            SendMessageA(GetDlgItem(box, IDYES), BM_CLICK, 0, 0);
        }, "yes");
    driver.Run([&] {
        delete_archive_command(world.main());
        return INT_PTR(0);
    });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    EXPECT_FALSE(exists(archive));
    EXPECT_EQ(g_current_archive.type, 0);
    EXPECT_EQ(boxes.all(), "") << "no 349 without Shift";
}

// A move to another volume (here a tmpfs folder) copies the archive to a temporary there, renames
// it over the target and deletes the source last; the archive reopens there.
TEST(ArchiveFileCommands, OldShellMoveToAnotherVolumeCopies)
{
    OpsWorld world("filecmd-volume");
    PromptRecorder boxes;
    FileCommandWorld w(false);
    std::string dir = scratch_dir("filecmd-volume");
    std::string archive = make_open_archive(world.main(), dir, "far.zip");
    ASSERT_FALSE(archive.empty());
    std::string bytes = read_file(archive);
    std::string other = "Z:\\dev\\shm\\coffer-move-" + std::to_string(GetCurrentProcessId());
    testenv::remove_tree(other);
    ASSERT_TRUE(CreateDirectoryA(other.c_str(), nullptr)) << "no tmpfs folder";
    write_file(other + "\\far.zip", "older");
    g_target_folder = other;
    static std::string status_seen;
    status_seen.clear();
    auto saved_status = g_coffer.hooks.set_status_text;
    g_coffer.hooks.set_status_text = [](const char *text) { status_seen += std::string(text) + "|"; };
    {
        testenv::DialogDriver driver;
        driver.WaitDialogId(IDD_CONFIRM_OVERWRITE).Click(IDC_OW_YES).ExpectClosed();
        driver.Run([&] {
            move_archive_command(world.main());
            return INT_PTR(0);
        });
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    }
    g_coffer.hooks.set_status_text = saved_status;
    EXPECT_NE(status_seen.find("Moviendo archivo..."), std::string::npos) << "copied, not renamed: " << status_seen;
    EXPECT_EQ(read_file(other + "\\far.zip"), bytes);
    EXPECT_FALSE(exists(archive)) << "the source is deleted after the copy";
    EXPECT_TRUE(same_file(g_current_archive.path, (other + "\\far.zip").c_str())) << g_current_archive.path;
    std::map<std::string, std::string> left;
    opstest::collect_tree(other, "", &left);
    EXPECT_EQ(left.size(), 1u) << "no temporary left";
    close_archive();
    testenv::remove_tree(other);
}
