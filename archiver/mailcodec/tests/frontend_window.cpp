// The encoded-file front end in coffer32's archive window: files made on the Linux side by
// sharutils, coreutils, mpack, macutils and python's email package open as archives, list
// their files and extract them byte for byte as the reference decoders do; incomplete items,
// replace questions, hostile names and damaged data are handled; the open zip is uuencoded.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "archiver/core/bars/status_bar.h"
#include "mc_frontend.h"
#include "ops_test_support.h"
#include "resource_ids.h"
#include "testing/message_pump.h"
#include "testing/program_runner.h"
#include "testing/screenshot.h"

using opstest::OpsWorld;
using opstest::PromptRecorder;

namespace {

std::string fx(const std::string &relative)
{
    return testenv::fixture_dir("mailfe") + "\\" + relative;
}

// The program state with the front end bound.
struct FrontWorld : OpsWorld {
    explicit FrontWorld(const std::string &name) : OpsWorld("mailfe-" + name) { mailcodec_frontend_install(); }
};

bool open_fixture(const std::string &name)
{
    return open_archive_file(("\"" + fx(name) + "\"").c_str(), false);
}

std::vector<std::string> row_names(void)
{
    std::vector<std::string> out;
    for (int i = 0; i < g_list.entry_count(); i++)
        out.push_back(g_list.entry_at(i)->path);
    return out;
}

std::string joined(const std::vector<std::string> &v)
{
    std::string s;
    for (const std::string &x : v)
        s += x + ";";
    return s;
}

}  // namespace

// Every encoding and message shape lists its files (last name component, the file's own date,
// sizes unknown) and extracts them identical to uudecode, base64 -d, munpack and hexbin. Text
// parts are kept as rows (0001.txt ...); a news repost without its "begin" is an incomplete item
// (logged, 450 asked) while the file itself is whole.
TEST(MailFrontEnd, ListsAndExtractsLikeTheReferenceDecoders)
{
    FrontWorld world("reference");
    struct Case {
        const char *file, *expect, *rows;
        const char *row_of_one_bin;   // the row that holds the reference's one.bin, when renamed
        int asked;                    // 450 questions
        int warned = 0;               // codec warnings shown in a box by each load
    } cases[] = {
        {"uu.uue", "uu", "one.bin;two.dat;", nullptr, 0},
        // the begin-base64 line names the file
        {"b64frame.uue", "b64frame", "one.bin;", nullptr, 0},
        {"single.mim", "single", "two.dat;", nullptr, 0},
        // mpack's pieces one after another in one file: joined, the inner message's file listed
        // (the codec warns that it keeps the multipart inner message as text)
        {"split.mim", "split", "big.bin;", nullptr, 0, 1},
        {"one.hqx", "hqx", "one.bin;", nullptr, 0},
        {"nested.mim", "nested", "0001.txt;0002.txt;one.bin;two.dat;", nullptr, 0},
        {"news.uue", "news", "big.bin;0001.txt;", nullptr, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        PromptRecorder boxes;
        boxes.answer_next(IDNO);
        ASSERT_TRUE(open_fixture(c.file)) << boxes.all() << opstest::output_log_text();
        EXPECT_EQ(g_current_archive.type, 8);
        EXPECT_EQ(joined(row_names()), c.rows) << opstest::output_log_text();
        EXPECT_EQ(boxes.count("problemas"), c.asked) << boxes.all();
        EXPECT_EQ(boxes.count("Mensaje Multipart parcial tratado"), c.warned) << boxes.all();
        FileInfo info;
        ASSERT_TRUE(get_file_info(fx(c.file).c_str(), &info, 1));
        for (int i = 0; i < g_list.entry_count(); i++) {
            ListEntry *e = g_list.entry_at(i);
            EXPECT_EQ(e->original_size, kUnknownSize);
            EXPECT_EQ(e->packed_size, kUnknownSize);
            EXPECT_TRUE(datetime_equal(e->date, info.last_write)) << e->path;
        }
        boxes.clear();
        std::string target = opstest::scratch_dir(std::string("mailfe-x-") + c.expect);
        bool failed = true;
        EXPECT_EQ(extract_entries(false, nullptr, target.c_str(), true, false, &failed), 1);
        EXPECT_FALSE(failed) << opstest::output_log_text() << boxes.all();
        std::map<std::string, std::string> got;
        opstest::collect_tree(target, "", &got);
        std::map<std::string, std::string> want;
        opstest::collect_tree(fx(std::string("expect\\") + c.expect), "", &want);
        for (const auto &[name, data] : want) {
            std::string row = c.row_of_one_bin && name == "one.bin" ? c.row_of_one_bin : name;
            EXPECT_TRUE(got.count(row) && got[row] == data) << name;
        }
        EXPECT_EQ(boxes.boxes().size(), size_t(c.warned)) << boxes.all();
        close_archive();
    }
}

// One selected row is decoded alone; the name given by the list is matched without regard to
// case.
TEST(MailFrontEnd, ExtractsTheSelectedRowOrTheNamedOne)
{
    FrontWorld world("selected");
    PromptRecorder boxes;
    ASSERT_TRUE(open_fixture("uu.uue"));
    std::string target = opstest::scratch_dir("mailfe-named");
    bool failed = true;
    extract_entries(false, "TWO.DAT", target.c_str(), true, false, &failed);
    EXPECT_FALSE(failed);
    std::map<std::string, std::string> got;
    opstest::collect_tree(target, "", &got);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got["two.dat"] == opstest::read_file(fx("expect\\uu\\two.dat")));
}

// The listing's scan serves the extract that follows only while the file is as it was: a
// second extract of the unchanged file reads it afresh and gives the same files, and a file
// rewritten after the listing is decoded as it is now (not at the old scan's places).
TEST(MailFrontEnd, ExtractAfterTheListingReadsTheFileAsItIsNow)
{
    FrontWorld world("rescan");
    PromptRecorder boxes;
    std::string folder = opstest::scratch_dir("mailfe-rescan");
    std::string file = folder + "\\mail.uue";
    ASSERT_TRUE(opstest::write_file(file, opstest::read_file(fx("uu.uue"))));
    ASSERT_TRUE(open_archive_file(("\"" + file + "\"").c_str(), false));
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        std::string target = opstest::scratch_dir("mailfe-rescan-x" + std::to_string(round));
        bool failed = true;
        extract_entries(false, nullptr, target.c_str(), true, false, &failed);
        EXPECT_FALSE(failed) << opstest::output_log_text() << boxes.all();
        std::map<std::string, std::string> got;
        opstest::collect_tree(target, "", &got);
        EXPECT_EQ(got.size(), 2u);
        EXPECT_TRUE(got["one.bin"] == opstest::read_file(fx("expect\\uu\\one.bin")));
        EXPECT_TRUE(got["two.dat"] == opstest::read_file(fx("expect\\uu\\two.dat")));
    }
    close_archive();

    ASSERT_TRUE(open_archive_file(("\"" + file + "\"").c_str(), false));
    ASSERT_TRUE(opstest::write_file(file, opstest::read_file(fx("b64frame.uue"))));
    std::string target = opstest::scratch_dir("mailfe-rescan-changed");
    bool failed = true;
    extract_entries(false, nullptr, target.c_str(), true, false, &failed);
    EXPECT_FALSE(failed) << opstest::output_log_text() << boxes.all();
    std::map<std::string, std::string> got;
    opstest::collect_tree(target, "", &got);
    EXPECT_EQ(got.size(), 1u);
    EXPECT_TRUE(got["one.bin"] == opstest::read_file(fx("expect\\b64frame\\one.bin")));
    EXPECT_TRUE(boxes.boxes().empty()) << boxes.all();
    close_archive();
}

// Incomplete items become log lines with their state, then 450 is asked; no row is made for
// them. A file with no decodable item fails the listing with 502.
TEST(MailFrontEnd, IncompleteItemsAreLoggedAndAskedAbout)
{
    FrontWorld world("partial");
    {
        PromptRecorder boxes;
        boxes.answer_next(IDNO);
        ASSERT_TRUE(open_fixture("partial.uue")) << boxes.all();
        EXPECT_EQ(joined(row_names()), "whole.bin;");
        std::string log = opstest::output_log_text();
        EXPECT_NE(log.find("cut.dat"), std::string::npos) << log;
        EXPECT_NE(log.find(" - No End found"), std::string::npos) << log;
        ASSERT_EQ(boxes.boxes().size(), 1u) << boxes.all();
        EXPECT_NE(boxes.boxes()[0].text.find("problemas"), std::string::npos);
        EXPECT_EQ(boxes.boxes()[0].help, 111);
        close_archive();
    }
    {
        PromptRecorder boxes;
        boxes.answer_next(IDNO);
        open_fixture("newsgap.uue");
        std::string log = opstest::output_log_text();
        EXPECT_NE(log.find("Missing Part(s)"), std::string::npos) << log;
        EXPECT_GE(boxes.count("problemas"), 1) << boxes.all();
        close_archive();
    }
}

// A file the codec cannot load: the codec's error box, then 781 (with the system's reason) in
// the log and in a box with OK and Cancel: Cancel ends the listing as an error; OK goes on with what was found (nothing
// here). Either way 450 offers the log, and the listing fails with 502.
TEST(MailFrontEnd, LoadFailureAsksToGoOn)
{
    FrontWorld world("loadfail");
    std::string folder = opstest::scratch_dir("mailfe-loadfail");
    std::string path = folder + "\\held.uue";
    ASSERT_TRUE(opstest::write_file(path, opstest::read_file(fx("uu.uue"))));
    HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    for (int answer : {IDCANCEL, IDOK}) {
        PromptRecorder boxes;
        boxes.answer_next(IDOK);     // the codec's own error box (216)
        boxes.answer_next(answer);   // 781
        boxes.answer_next(IDNO);     // 450
        EXPECT_FALSE(uu_list_file(path.c_str()));
        ASSERT_EQ(boxes.boxes().size(), 4u) << boxes.all();
        EXPECT_EQ(boxes.boxes()[0].help, 216);
        EXPECT_EQ(boxes.boxes()[1].text.rfind("No se pudo cargar " + path + ": ", 0), 0u) << boxes.all();
        EXPECT_EQ(boxes.boxes()[1].style & 0xF, UINT(MB_OKCANCEL));
        EXPECT_NE(opstest::output_log_text().find("No se pudo cargar " + path), std::string::npos);
        EXPECT_EQ(boxes.count("problemas"), 1) << boxes.all();   // the log holds the 781 line
        EXPECT_EQ(boxes.count("Directorio del archivo no v\xe1lido"), 1) << boxes.all();
        EXPECT_EQ(g_list.entry_count(), 0);
    }
    CloseHandle(held);
}

// The replace question (dialog 4400): No skips with a log line, Yes to all replaces every
// later target without asking, Cancel ends the extract with nothing more written; a file whose
// name differs in case only is asked about too.
TEST(MailFrontEnd, ReplaceQuestionAnswers)
{
    FrontWorld world("replace");
    PromptRecorder boxes;
    ASSERT_TRUE(open_fixture("uu.uue"));
    std::string target = opstest::scratch_dir("mailfe-replace");
    auto reset = [&] {
        opstest::write_file(target + "\\one.bin", "old1");
        opstest::write_file(target + "\\two.dat", "old2");
    };
    struct Case {
        const char *what;
        std::vector<int> clicks;
        bool failed;
        const char *one, *two;   // "new" or the old text
    } cases[] = {
        {"yes to all", {IDC_OW_ALL}, false, "new", "new"},
        {"no then yes", {IDC_OW_NO, IDC_OW_YES}, false, "old1", "new"},
        {"cancel", {IDCANCEL}, true, "old1", "old2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        testenv::DialogDriver driver;
        for (int id : c.clicks)
            driver.WaitDialogId(IDD_CONFIRM_OVERWRITE).Click(id).ExpectClosed();
        bool failed = false;
        driver.Run([&] { return INT_PTR(extract_entries(false, nullptr, target.c_str(), true, false, &failed)); });
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        EXPECT_EQ(failed, c.failed) << opstest::output_log_text();
        auto check = [&](const char *name, const char *want, const char *old) {
            std::string got = opstest::read_file(target + "\\" + name);
            if (std::string(want) == "new") {
                EXPECT_TRUE(got == opstest::read_file(fx(std::string("expect\\uu\\") + name))) << name;
            } else {
                EXPECT_EQ(got, old) << name;
            }
        };
        check("one.bin", c.one, "old1");
        check("two.dat", c.two, "old2");
        if (c.clicks[0] == IDC_OW_NO) {
            EXPECT_NE(opstest::output_log_text().find("Omitiendo " + target + "\\one.bin"), std::string::npos)
                << opstest::output_log_text();
        }
    }
    {
        SCOPED_TRACE("a file whose name differs in case only is the same file");
        std::string other = opstest::scratch_dir("mailfe-replace-case");
        opstest::write_file(other + "\\ONE.BIN", "old1");
        testenv::DialogDriver driver;
        driver.WaitDialogId(IDD_CONFIRM_OVERWRITE).Click(IDC_OW_NO).ExpectClosed();
        bool failed = false;
        driver.Run([&] { return INT_PTR(extract_entries(false, nullptr, other.c_str(), true, false, &failed)); });
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        EXPECT_EQ(opstest::read_file(other + "\\one.bin"), "old1");
        EXPECT_TRUE(opstest::read_file(other + "\\two.dat") == opstest::read_file(fx("expect\\uu\\two.dat")));
    }
}

// The extract's overwrite choice (the command line's -o) replaces existing files without asking.
TEST(MailFrontEnd, OverwriteChoiceReplacesWithoutAsking)
{
    FrontWorld world("overwrite");
    PromptRecorder boxes;
    ASSERT_TRUE(open_fixture("uu.uue"));
    std::string target = opstest::scratch_dir("mailfe-overwrite");
    opstest::write_file(target + "\\one.bin", "old1");
    bool failed = true;
    extract_entries(false, nullptr, target.c_str(), true, true, &failed);   // no dialog may show
    EXPECT_FALSE(failed) << opstest::output_log_text();
    EXPECT_TRUE(opstest::read_file(target + "\\one.bin") == opstest::read_file(fx("expect\\uu\\one.bin")));
}

// Names that would leave the target folder or open a device are skipped with a log line; the
// good file beside them is written and nothing else.
TEST(MailFrontEnd, HostileNamesAreSkipped)
{
    FrontWorld world("hostile");
    PromptRecorder boxes;
    boxes.answer_next(IDNO);
    open_fixture("hostile.uue");
    std::string root = opstest::scratch_dir("mailfe-hostile");
    std::string target = root + "\\in";
    CreateDirectoryA(target.c_str(), nullptr);
    bool failed = true;
    extract_entries(false, nullptr, target.c_str(), true, false, &failed);
    std::map<std::string, std::string> got;
    opstest::collect_tree(root, "", &got);
    EXPECT_EQ(got.size(), 2u);   // in, in\good.bin
    EXPECT_TRUE(got["in\\good.bin"] == opstest::read_file(fx("expect\\uu\\one.bin")));
    std::string log = opstest::output_log_text();
    for (const char *name : {"CON", "a:b"})
        EXPECT_NE(log.find(std::string(name) + ": nombre no permitido"), std::string::npos) << name << "\n" << log;
}

// A decode that fails (the target is held open by another program) is shown once: the codec's own error
// box stands for 780, which goes to the log; the extract reports failure and stops.
TEST(MailFrontEnd, FailedDecodeIsShownOnceAndFails)
{
    FrontWorld world("failed");
    PromptRecorder boxes;
    ASSERT_TRUE(open_fixture("uu.uue")) << boxes.all();
    std::string target = opstest::scratch_dir("mailfe-failed");
    std::string locked = target + "\\one.bin";
    ASSERT_TRUE(opstest::write_file(locked, "old"));
    HANDLE held = CreateFileA(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    testenv::DialogDriver driver;
    driver.WaitDialogId(IDD_CONFIRM_OVERWRITE).Click(IDC_OW_YES).ExpectClosed();
    bool failed = false;
    driver.Run([&] { return INT_PTR(extract_entries(false, nullptr, target.c_str(), true, false, &failed)); });
    CloseHandle(held);
    EXPECT_TRUE(failed) << opstest::output_log_text();
    ASSERT_EQ(boxes.boxes().size(), 1u) << boxes.all();
    EXPECT_EQ(boxes.boxes()[0].help, 216);
    std::string log = opstest::output_log_text();
    EXPECT_NE(log.find("Error al decodificar one.bin"), std::string::npos) << log;
    EXPECT_EQ(opstest::read_file(locked), "old");
    EXPECT_EQ(GetFileAttributesA((target + "\\two.dat").c_str()), INVALID_FILE_ATTRIBUTES);   // the loop ended
}

// A garbled line inside uuencoded data (made by sharutils, one line cut): the codec's box
// tells, then the user is asked whether to keep what could be decoded. No (the default) keeps
// the failure: the item is not written, the log says why, and the command fails. Yes writes
// the file without the garbled line's 45 bytes, and the codec warns that it may be corrupt.
TEST(MailFrontEnd, GarbledDataLineFailsTheItemUnlessTheUserSalvagesIt)
{
    for (bool salvage : {false, true}) {
        SCOPED_TRACE(salvage ? "salvaged" : "refused");
        FrontWorld world(salvage ? "garbled-yes" : "garbled-no");
        PromptRecorder boxes;
        ASSERT_TRUE(open_fixture("damaged.uue")) << boxes.all();
        EXPECT_EQ(joined(row_names()), "damaged.dat;");
        boxes.clear();
        boxes.answer_next(IDOK);   // the codec's error box
        boxes.answer_next(salvage ? IDYES : IDNO);
        std::string target = opstest::scratch_dir(salvage ? "mailfe-garbled-yes" : "mailfe-garbled-no");
        bool failed = false;
        extract_entries(false, nullptr, target.c_str(), true, false, &failed);
        std::string log = opstest::output_log_text();
        EXPECT_NE(log.find("damaged.dat: una l"), std::string::npos) << log;
        EXPECT_GE(boxes.boxes().size(), 2u) << boxes.all();
        EXPECT_EQ(boxes.count("Los datos de damaged.dat est"), 1) << boxes.all();
        std::string written = target + "\\damaged.dat";
        if (!salvage) {
            EXPECT_TRUE(failed) << log;
            EXPECT_EQ(boxes.boxes().size(), 2u) << boxes.all();
            EXPECT_EQ(boxes.boxes()[0].help, 216);
            EXPECT_NE(log.find("Error al decodificar damaged.dat"), std::string::npos) << log;
            EXPECT_EQ(GetFileAttributesA(written.c_str()), INVALID_FILE_ATTRIBUTES);
            continue;
        }
        EXPECT_FALSE(failed) << log;
        EXPECT_EQ(boxes.count("Los datos parecen sospechosos"), 1) << boxes.all();
        std::string whole = opstest::read_file(fx("src/two.dat"));
        ASSERT_GT(whole.size(), 39u * 45);
        // awk replaced the file's 40th line: the 39th data line, bytes 38 * 45 to 39 * 45.
        EXPECT_TRUE(opstest::read_file(written) == whole.substr(0, 38 * 45) + whole.substr(39 * 45));
    }
}

// An encoded file holding just one zip asks 615 and opens the decoded copy of the zip; No
// keeps the encoded file open.
TEST(MailFrontEnd, OneZipInsideIsOpenedOnRequest)
{
    FrontWorld world("onezip");
    {
        PromptRecorder boxes;
        boxes.answer_next(IDYES);
        ASSERT_TRUE(open_fixture("onezip.uue")) << boxes.all();
        EXPECT_EQ(boxes.count("inner.zip"), 1) << boxes.all();
        EXPECT_EQ(g_current_archive.type, 1);
        EXPECT_TRUE(g_current_archive.temporary_copy);
        EXPECT_EQ(joined(row_names()), "one.bin;notes.txt;");
        EXPECT_TRUE(opstest::read_file(g_current_archive.path) == opstest::read_file(fx("inner.zip")));
        close_archive();
    }
    {
        PromptRecorder boxes;
        boxes.answer_next(IDNO);
        ASSERT_TRUE(open_fixture("onezip.uue")) << boxes.all();
        EXPECT_EQ(g_current_archive.type, 8);
        EXPECT_EQ(joined(row_names()), "inner.zip;");
        close_archive();
    }
}

// UUencode of the open zip writes <base>.uue beside it, which lists and decodes back to the
// zip; an existing output asks 773: Cancel writes nothing, OK replaces it; a stop deletes the
// half-written file.
TEST(MailFrontEnd, UuencodesTheOpenZipBesideIt)
{
    FrontWorld world("encode");
    std::string folder = opstest::scratch_dir("mailfe-encode");
    std::string zip = folder + "\\to code.zip", out = folder + "\\to code.uue";
    ASSERT_TRUE(CopyFileA(fx("tocode.zip").c_str(), zip.c_str(), FALSE));
    SetCurrentDirectoryA(testenv::artifact_path("").c_str());   // not the archive's folder
    {
        PromptRecorder boxes;
        strcpy(g_current_archive.path, zip.c_str());
        g_current_archive.type = 1;
        EXPECT_EQ(uuencode_command(world.main()), uu_ok);
        ASSERT_EQ(boxes.boxes().size(), 1u) << boxes.all();
        EXPECT_EQ(boxes.boxes()[0].text, "Archivo codificado como \"to code.uue\".");
        std::string text = opstest::read_file(out);
        EXPECT_NE(text.find("\r\nbegin 644 to code.zip\r\n"), std::string::npos) << text.substr(0, 200);
    }
    {   // decoded back by the front end: the zip itself
        PromptRecorder boxes;
        ASSERT_TRUE(open_archive_file(("\"" + out + "\"").c_str(), false)) << boxes.all();
        std::string back = opstest::scratch_dir("mailfe-encode-back");
        bool failed = true;
        extract_entries(false, nullptr, back.c_str(), true, false, &failed);
        EXPECT_FALSE(failed);
        EXPECT_TRUE(opstest::read_file(back + "\\to code.zip") == opstest::read_file(zip));
        close_archive();
    }
    strcpy(g_current_archive.path, zip.c_str());
    g_current_archive.type = 1;
    {   // Cancel on 773: the old file stays
        opstest::write_file(out, "old");
        PromptRecorder boxes;
        boxes.answer_next(IDCANCEL);
        EXPECT_EQ(uuencode_command(world.main()), uu_cancelled);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_NE(boxes.boxes()[0].text.find("Sobreescribir \"" + out + "\""), std::string::npos) << boxes.all();
        EXPECT_EQ(opstest::read_file(out), "old");
    }
    {   // OK replaces it
        PromptRecorder boxes;
        boxes.answer_next(IDOK);
        EXPECT_EQ(uuencode_command(world.main()), uu_ok) << boxes.all();
        EXPECT_NE(opstest::read_file(out).find(" to code.zip\r\n"), std::string::npos);
    }
    {   // the output cannot be written (a folder has its name): the codec's error, then the
        // final box gives the codec's text of the failure
        DeleteFileA(out.c_str());
        ASSERT_TRUE(CreateDirectoryA(out.c_str(), nullptr));
        PromptRecorder boxes;
        boxes.answer_next(IDOK);   // 773: replace it
        EXPECT_EQ(uuencode_command(world.main()), uu_error) << boxes.all();
        ASSERT_GE(boxes.boxes().size(), 2u) << boxes.all();
        EXPECT_EQ(boxes.boxes().back().text, "Error de E/S de fichero") << boxes.all();   // UUErrorText (1)
        EXPECT_EQ(boxes.boxes().back().help, 215);
        RemoveDirectoryA(out.c_str());
    }
    {   // a stop request: no output left
        DeleteFileA(out.c_str());
        PromptRecorder boxes;
        g_coffer.pumping_suspended = true;
        EXPECT_EQ(uuencode_command(world.main()), uu_cancelled);
        g_coffer.pumping_suspended = false;
        EXPECT_EQ(GetFileAttributesA(out.c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(boxes.boxes().size(), 0u) << boxes.all();
    }
    g_current_archive.type = 0;
}

// The folders of a target path are made from its root; a file in the way is refused with 473,
// a folder that cannot be made with 437; either cancels.
TEST(MailFrontEnd, FoldersOfATargetPath)
{
    FrontWorld world("folders");
    std::string root = opstest::scratch_dir("mailfe-folders");
    ASSERT_TRUE(opstest::write_file(root + "\\file", "x"));
    struct Case {
        std::string path;
        bool made;
        const char *box;   // a part of the box's text, or null for none
    } cases[] = {
        {root + "\\a\\b\\c.bin", true, nullptr},
        {root + "\\a\\b\\d.bin", true, nullptr},
        {root + "\\file\\e.bin", false, "Ya existe un fichero con el mismo nombre"},
        {root + "\\bad|name\\f.bin", false, "No se pudo crear la carpeta"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        PromptRecorder boxes;
        EXPECT_EQ(ensure_folders_of_path(c.path.c_str()), c.made);
        EXPECT_EQ(boxes.boxes().size(), c.box ? 1u : 0u) << boxes.all();
        if (c.box) {
            EXPECT_EQ(boxes.count(c.box), 1) << boxes.all();
        }
    }
    EXPECT_NE(GetFileAttributesA((root + "\\a\\b").c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_EQ(GetFileAttributesA((root + "\\a\\b\\c.bin").c_str()), INVALID_FILE_ATTRIBUTES) << "the file is not made";
}

// The encodings' names, as the extract log gives them.
TEST(MailFrontEnd, EncodingNames)
{
    const char *names[] = {"unknown encoding", "UUencoded", "Base64 encoded (MIME)", "XXencoded", "BinHex",
                           "Plain-Text encoded (MIME)", "Quoted-Printable (MIME)", "unknown encoding"};
    for (int code = 0; code <= 7; ++code)
        EXPECT_STREQ(uu_encoding_name(code), names[code]) << code;
}

// The meter: scanning shows the percent; decoding and encoding spread it over the parts.
TEST(MailFrontEnd, MeterFormula)
{
    struct Case {
        int action, part, parts, percent, want;
    } cases[] = {
        {UUACT_SCANNING, 0, 0, 37, 37},  {UUACT_DECODING, 1, 4, 0, 0},   {UUACT_DECODING, 2, 4, 50, 37},
        {UUACT_ENCODING, 1, 1, 80, 80},  {UUACT_DECODING, 4, 4, 100, 100}, {UUACT_IDLE, 1, 1, 50, -1},
        {UUACT_COPYING, 1, 1, 50, -1},
    };
    for (const Case &c : cases) {
        UUProgress p = {};
        p.action = c.action;
        p.partno = c.part;
        p.numparts = c.parts;
        p.percent = c.percent;
        EXPECT_EQ(uu_meter_percent(p), c.want) << c.action << " " << c.part << "/" << c.parts << " " << c.percent;
    }
}

// Messages: the log takes them above level 2 (or all while listing), an error box (216) above
// level 1; a text over 255 characters is cut.
TEST(MailFrontEnd, MessageCallbackLevels)
{
    FrontWorld world("messages");
    struct Case {
        int level;
        bool logged, boxed;
    } cases[] = {{UUMSG_NOTE, false, false}, {UUMSG_WARNING, false, true}, {UUMSG_ERROR, true, true}};
    for (const Case &c : cases) {
        PromptRecorder boxes;
        output_log_clear();
        uu_message_callback(nullptr, "a message", c.level);
        EXPECT_EQ(output_log_has_lines() != 0, c.logged) << c.level;
        EXPECT_EQ(boxes.boxes().size(), c.boxed ? 1u : 0u) << c.level;
        if (c.boxed) {
            EXPECT_EQ(boxes.boxes()[0].help, 216);
        }
    }
    PromptRecorder boxes;
    output_log_clear();
    uu_message_callback(nullptr, std::string(400, 'x').c_str(), UUMSG_FATAL);
    EXPECT_EQ(std::string(output_log_first()), std::string(255, 'x'));
}

namespace {

// One program run's settings, removed afterwards.
class ProgramSettings {
public:
    explicit ProgramSettings(const std::string &name) : m_root("Software\\CofferMailFeTests\\" + name + "\\Coffer")
    {
        settings_set_root(m_root.c_str());
        delete_settings_key();
        settings_write_string("WinIni", "win32_version", "7.0", kSettingsFile);
        settings_write_string("Coffer", "Wizard", "0", kSettingsFile);
        SetEnvironmentVariableA("COFFER_SETTINGS_ROOT", m_root.c_str());
    }
    ~ProgramSettings()
    {
        SetEnvironmentVariableA("COFFER_SETTINGS_ROOT", nullptr);
        delete_settings_key();
        settings_set_root(nullptr);
    }

private:
    std::string m_root;
};

struct FoundBox {
    DWORD pid;
    std::string text;
    HWND box;
};

BOOL CALLBACK find_box(HWND w, LPARAM lp)
{
    auto *f = reinterpret_cast<FoundBox *>(lp);
    char cls[32] = "", text[512] = "";
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    GetClassNameA(w, cls, sizeof cls);
    if (owner == f->pid && IsWindowVisible(w) && !strcmp(cls, "#32770") &&
        GetDlgItemTextA(w, 0xFFFF, text, sizeof text) && f->text == text) {
        f->box = w;
        return FALSE;
    }
    return TRUE;
}

HWND box_of(DWORD pid, const std::string &text)
{
    FoundBox f = {pid, text, nullptr};
    EnumWindows(find_box, reinterpret_cast<LPARAM>(&f));
    return f.box;
}

}  // namespace

// coffer32 itself: an encoded file given on its command line is listed in the window; the
// command line's extract decodes it; UUencode from the menu on an open zip writes the .uue
// beside it and ends with 775.
TEST(MailFrontEnd, ProgramListsExtractsAndEncodes)
{
    ProgramSettings settings("program");
    {
        testenv::ProgramRunner app;
        ASSERT_TRUE(app.start("coffer32.exe", "\"" + fx("uu.uue") + "\""));
        HWND main = app.wait_for_window("CofferWClass");
        ASSERT_NE(main, nullptr);
        HWND list = GetDlgItem(main, 9999);
        EXPECT_TRUE(testenv::pump_until([&] { return SendMessageA(list, LVM_GETITEMCOUNT, 0, 0) == 2; }, 20000));
        EXPECT_TRUE(app.wait_until_painted(main));
        EXPECT_FALSE(testenv::save_screenshot(main, "coffer_mailfe_listing").empty());
        PostMessageA(main, WM_CLOSE, 0, 0);
        EXPECT_EQ(app.wait_for_exit(), 0);
    }
    {
        std::string target = opstest::scratch_dir("mailfe-program-e");
        testenv::ProgramRunner app;
        ASSERT_TRUE(app.start("coffer32.exe", "-e -o \"" + fx("uu.uue") + "\" \"" + target + "\""));
        EXPECT_EQ(app.wait_for_exit(30000), 0);
        EXPECT_EQ(opstest::diff_trees(fx("expect\\uu"), target), "");
    }
    {
        std::string folder = opstest::scratch_dir("mailfe-program-u");
        std::string zip = folder + "\\coded.zip";
        ASSERT_TRUE(CopyFileA(fx("tocode.zip").c_str(), zip.c_str(), FALSE));
        testenv::ProgramRunner app;
        ASSERT_TRUE(app.start("coffer32.exe", "\"" + zip + "\""));
        HWND main = app.wait_for_window("CofferWClass");
        ASSERT_NE(main, nullptr);
        HWND list = GetDlgItem(main, 9999);
        ASSERT_TRUE(testenv::pump_until([&] { return SendMessageA(list, LVM_GETITEMCOUNT, 0, 0) == 2; }, 20000));
        PostMessageA(main, WM_COMMAND, IDM_DECODE, 0);
        HWND box = nullptr;
        ASSERT_TRUE(testenv::pump_until(
            [&] { return (box = box_of(app.process_id(), "Archivo codificado como \"coded.uue\".")) != nullptr; },
            30000));
        PostMessageA(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
        ASSERT_TRUE(testenv::pump_until([&] { return !IsWindow(box); }, 20000));
        PostMessageA(main, WM_CLOSE, 0, 0);
        EXPECT_EQ(app.wait_for_exit(), 0);
        EXPECT_NE(opstest::read_file(folder + "\\coded.uue").find(" coded.zip\r\n"), std::string::npos);
    }
}
