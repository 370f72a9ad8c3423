// The zip comment window on archives made by Debian's zip, through the real cy32.dll, driven
// under Xvfb. The stored comment is read from the archive's end record here, and by Debian's
// zipinfo -z after the run (check_comment_zipinfo.py).
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "archiver/core/paths/paths.h"
#include "ops_test_support.h"
#include "testing/screenshot.h"
#include "whole_archive.h"

using opstest::OpsWorld;
using opstest::PromptRecorder;

namespace {

std::string fx(const std::string &relative)
{
    return testenv::fixture_dir("arcdrop") + "\\" + relative;
}

// The comment as the end-of-central-directory record holds it (read here, not by the library).
std::string stored_comment(const std::string &zip)
{
    std::string data = opstest::read_file(zip);
    size_t at = data.rfind(std::string("PK\x05\x06", 4));
    if (at == std::string::npos || at + 22 > data.size())
        return "<no record>";
    size_t length = static_cast<unsigned char>(data[at + 20]) | static_cast<unsigned char>(data[at + 21]) << 8;
    return data.substr(at + 22, length);
}

// A copy of its own for each run of the test program.
std::string opened_copy(const std::string &name, const std::string &source)
{
    std::string dir = opstest::scratch_dir(name + "-" + std::to_string(GetCurrentProcessId()));
    std::string archive = dir + "\\" + file_name_part(source.c_str());
    EXPECT_TRUE(CopyFileA(source.c_str(), archive.c_str(), FALSE));
    EXPECT_TRUE(open_archive_file(archive.c_str(), false));
    return archive;
}

}  // namespace

// A comment typed and saved is what the archive stores (and Debian's zipinfo -z reads it back:
// the fixture's clean-up step checks the copy left in the artifacts); the window's place is kept
// in CommentWin and the font record in CommentFont.
TEST(Comment, SavedTextRoundTrips)
{
    OpsWorld world("comment");
    PromptRecorder boxes;
    const std::string archive = opened_copy("comment-zip", fx("drop\\a.zip"));
    const std::string text = "Comentario de prueba\r\nsegunda linea";
    LOGFONTA font = {};
    font.lfHeight = -15;
    lstrcpyA(font.lfFaceName, "Courier New");
    ASSERT_TRUE(settings_write_binary("Coffer", "CommentFont", &font, sizeof font, kSettingsFile));

    testenv::DialogDriver driver;
    driver.WaitDialog("Comentario")
        .Check(
            [](testenv::DialogDriver &d) {
                EXPECT_FALSE(d.IsEnabled(9203)) << "nothing to save yet";
                EXPECT_FALSE(d.IsEnabled(9207)) << "nothing to clear";
                LOGFONTA used = {};
                GetObjectA(reinterpret_cast<HFONT>(SendMessageA(d.Control(9202), WM_GETFONT, 0, 0)), sizeof used, &used);
                EXPECT_STREQ(used.lfFaceName, "Courier New");
            },
            "fresh")
        .Type(9202, "Comentario de prueba")
        .Check(
            [](testenv::DialogDriver &d) {
                SendMessageA(d.Control(9202), EM_SETSEL, 100, 100);
                SendMessageA(d.Control(9202), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("\r\nsegunda linea"));
                EXPECT_TRUE(d.IsEnabled(9203));
            },
            "changed")
        .Check([](testenv::DialogDriver &d) { testenv::save_screenshot(d.Dialog(), "coffer_ops_comment"); }, "shot")
        .Click(9203)
        // The save rewrites the archive while the window keeps answering: wait for its end.
        .WaitUntil([](testenv::DialogDriver &d) { return !d.IsEnabled(9203); }, "saved")
        .Click(9201)
        .ExpectClosed();
    driver.Run([&] {
        g_ops.comment(world.main());
        return 0;
    });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    EXPECT_EQ(stored_comment(archive), text);
    EXPECT_EQ(boxes.boxes().size(), 0u) << boxes.all();
    char window[17];
    EXPECT_TRUE(settings_get_binary("Coffer", "CommentWin", window, sizeof window, kSettingsFile));


    // for the clean-up step's zipinfo -z
    std::string keep = opstest::scratch_dir("comment-zipinfo");
    EXPECT_TRUE(CopyFileA(archive.c_str(), (keep + "\\c.zip").c_str(), FALSE));
    opstest::write_file(keep + "\\expected.txt", text);
}

// Closing with changes asks 1406: Cancel stays, No leaves the archive alone, Yes saves. The
// limit of 48,000 characters shows 1407 when reached.
TEST(Comment, ClosingWithChangesAndTheLimit)
{
    OpsWorld world("comment-close");
    PromptRecorder boxes;
    const std::string archive = opened_copy("comment-close-zip", fx("drop\\a.zip"));
    const char kAsk[] = "El comentario ha cambiado.";
    testenv::DialogDriver no;
    no.WaitDialog("Comentario")
        .Type(9202, "descartado")
        .Click(9201)
        .ExpectPrompt(kAsk, IDCANCEL)
        .Check([](testenv::DialogDriver &d) { EXPECT_TRUE(IsWindowVisible(d.Dialog())) << "Cancel stays"; }, "stays")
        .Click(9201)
        .ExpectPrompt(kAsk, IDNO)
        .ExpectClosed();
    no.Run([&] {
        g_ops.comment(world.main());
        return 0;
    });
    EXPECT_TRUE(no.Succeeded()) << no.Report();
    EXPECT_EQ(stored_comment(archive), "");

    /* the limit's worth of text in lines of 80 characters with their line ends: one word of
     * 48,000 letters takes the edit control over a minute to lay out under Wine */
    std::string full;
    while (full.size() < size_t(kCommentLimit))
        full += std::string(78, 'x') + "\r\n";
    full.resize(size_t(kCommentLimit));
    ASSERT_EQ(full.substr(full.size() - 2), "\r\n");
    testenv::DialogDriver yes;
    yes.WaitDialog("Comentario")
        .Check(
            [&full](testenv::DialogDriver &d) {
                SetWindowTextA(d.Control(9202), full.c_str());
                SendMessageA(d.Control(9202), EM_SETSEL, kCommentLimit, kCommentLimit);
                PostMessageA(d.Control(9202), WM_CHAR, 'y', 0);
            },
            "at the limit")
        .ExpectPrompt("longitud del comentario, unos 48000 caracteres", IDOK)
        .Click(9201)
        .ExpectPrompt(kAsk, IDYES)
        .ExpectClosed();
    yes.Run([&] {
        g_ops.comment(world.main());
        return 0;
    });
    EXPECT_TRUE(yes.Succeeded()) << yes.Report();
    EXPECT_EQ(stored_comment(archive), full);
}

// A comment over the limit is not shown (1408); a spanned zip has none (1427).
TEST(Comment, RefusedArchives)
{
    OpsWorld world("comment-refused");
    PromptRecorder boxes;
    opened_copy("comment-big", fx("drop\\bigcomment.zip"));
    g_ops.comment(world.main());
    EXPECT_EQ(boxes.count("Lo siento, el comentario del archivo Zip es demasiado grande para verlo."), 1) << boxes.all();
    close_archive();
    ASSERT_TRUE(open_archive_file(fx("drop\\span\\set.zip").c_str(), false)) << boxes.all();
    boxes.clear();
    g_ops.comment(world.main());
    EXPECT_EQ(boxes.count("Los archivos de varios discos no admiten comentarios"), 1) << boxes.all();
    EXPECT_EQ(boxes.boxes().size(), 1u) << boxes.all();
}

// Debian's comment is shown; Borrar, then blanks typed in its place, store no comment at all.
TEST(Comment, BlanksStoreNone)
{
    OpsWorld world("comment-blanks");
    PromptRecorder boxes;
    const std::string archive = opened_copy("comment-blanks-zip", fx("drop\\commented.zip"));
    testenv::DialogDriver driver;
    driver.WaitDialog("Comentario")
        .Check([](testenv::DialogDriver &d) { EXPECT_EQ(d.Text(9202), "Comentario de Debian"); }, "shown")
        .Click(9207)
        .Check([](testenv::DialogDriver &d) { EXPECT_EQ(d.Text(9202), ""); }, "cleared")
        .Type(9202, "   \r\n  ")
        .Click(9203)
        .Click(9201)
        .ExpectClosed();
    driver.Run([&] {
        g_ops.comment(world.main());
        return 0;
    });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    EXPECT_EQ(stored_comment(archive), "");
}
