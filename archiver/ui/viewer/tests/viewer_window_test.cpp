// The text viewer window: the 32K rule and the zero byte as a table, RichEdit against the plain
// edit control ("RichEdit" 0 on the Windows 95 road), copying to the clipboard, "&Ver Siguiente"
// through three entries, the font kept in "ViewerFont", and the last output in blocks.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "recording_hooks.h"
#include "archiver/core/coffer.h"
#include "archiver/core/common/common.h"
#include "archiver/core/common/services.h"
#include "archiver/core/hooks/ops_hooks.h"
#include "archiver/core/settings/settings.h"
#include "testing/dialog_driver.h"
#include "testing/screenshot.h"
#include "viewer.h"
#include "viewer_window.h"

namespace {

// The viewer has no close button: the caption's close (WM_CLOSE) ends it.
static void close_window(testenv::DialogDriver &d)
{
    PostMessageA(d.Dialog(), WM_CLOSE, 0, 0);
}

// Each test gets an empty settings key and an empty output log. Files made through write() are
// listed in m_files and deleted at the end, including after a failed check.
class ViewerWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_coffer = coffer_globals();
        g_coffer.instance = GetModuleHandleA(nullptr);
        // Together with win_nt false this sets up the Windows 95 road, which the plain edit test
        // depends on.
        g_coffer.chicago = true;
        g_coffer.win_nt = false;
        m_settings = "Software\\CofferTests\\viewer-" + std::to_string(GetCurrentProcessId()) + "\\Coffer";
        settings_set_root(m_settings.c_str());
        delete_settings_key();
        char temp[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        m_dir = temp;
        output_log_clear();
    }
    void TearDown() override
    {
        // Some of these files were already deleted by the viewer; DeleteFileA then just fails, and
        // the result is not looked at.
        for (const std::string &f : m_files)
            DeleteFileA(f.c_str());
        output_log_clear();
        delete_settings_key();
        settings_set_root(nullptr);
    }
    std::string write(const std::string &name, const std::string &content)
    {
        const std::string path = m_dir + name;
        // Binary mode keeps CR LF and zero bytes as given, so the sizes expected by the tests are
        // exact. The temporary stream closes at the end of this statement, before a viewer opens
        // the file.
        std::ofstream(path, std::ios::binary) << content;
        m_files.push_back(path);
        return path;
    }
    static std::string text_40k()
    {
        std::string s;
        // Numbered lines make each line different, so that a cut or a lost block would show in a
        // comparison.
        for (int i = 0; s.size() < 40960; i++)
            s += "linea " + std::to_string(i) + " del texto de prueba\r\n";
        // Cuts the text to exactly 40 * 1024 bytes, possibly in the middle of a line; that is
        // 8,193 bytes more than the 32,767 the plain control shows.
        s.resize(40960);
        return s;
    }
    static std::string class_of(HWND w)
    {
        char cls[64] = {};
        GetClassNameA(w, cls, sizeof cls);
        return cls;
    }
    static std::string window_text(HWND w)
    {
        // One byte more than the text length, for the terminating zero that GetWindowTextA writes;
        // the second resize takes it off again by using the count returned, which leaves the zero
        // out.
        std::string s(size_t(GetWindowTextLengthA(w)) + 1, '\0');
        s.resize(size_t(GetWindowTextA(w, &s[0], int(s.size()))));
        return s;
    }
    std::string m_settings, m_dir;
    std::vector<std::string> m_files;
};

TEST_F(ViewerWindowTest, LoadTextTable)
{
    const std::string note = load_res_string(562);
    const std::string zero_note = load_res_string(337);
    const std::string big = write("v40k.txt", text_40k());
    const std::string small = write("vsmall.txt", "hola\r\nmundo");
    // The length is given because a string built from the bare literal would stop at the zero
    // byte: 5 + 1 + 7 = 13 bytes.
    const std::string zero = write("vzero.bin", std::string("antes\0despues", 13));
    struct load_case {
        std::string path;
        bool whole;
        int result;
        size_t size;
        std::string ends_with;
    };
    // The cut row counts the note within its 32,767 bytes, so less than that comes from the file.
    // The small file has 4 + 2 + 5 = 11 bytes. With a zero byte the text stops after "antes" and
    // the zero note follows. A missing file gives 339 and an empty text.
    const std::vector<load_case> table = {
        {big, false, 0, 32767, note},
        {big, true, 0, 40960, ""},
        {small, false, 0, 11, "mundo"},
        {zero, true, 0, 5 + zero_note.size(), zero_note},
        {m_dir + "no_existe.txt", true, 339, 0, ""},
    };
    for (const load_case &lc : table) {
        SCOPED_TRACE(lc.path + (lc.whole ? " whole" : " cut"));
        std::string text;
        EXPECT_EQ(load_viewer_text(lc.path.c_str(), lc.whole, &text), lc.result);
        EXPECT_EQ(text.size(), lc.size);
        if (!lc.ends_with.empty()) {
            // An assertion that ends the test, because with a shorter text the unsigned
            // subtraction below would wrap round.
            ASSERT_GE(text.size(), lc.ends_with.size());
            EXPECT_EQ(text.substr(text.size() - lc.ends_with.size()), lc.ends_with);
        }
    }
}

// With "RichEdit" 1 the whole file shows in a RichEdit; copying takes all the text.
TEST_F(ViewerWindowTest, RichEditShowsEverythingAndCopies)
{
    // No "RichEdit" value is written here, so this test runs on what the viewer does with an empty
    // settings key.
    const std::string content = text_40k();
    const std::string file = write("vrich.txt", content);
    testenv::DialogDriver driver;
    driver.WaitDialogId(kViewerDialog)
        .Check([&](testenv::DialogDriver &d) {
            HWND edit = d.Control(kViewerText);
            EXPECT_EQ(class_of(edit), "RichEdit20A");
            EXPECT_EQ(window_text(d.Dialog()), "Ver: vrich.txt");
            // Without a callback for the next entry the button has nothing to fetch and is
            // disabled.
            EXPECT_FALSE(d.IsEnabled(kViewerNext));
            testenv::save_screenshot(d.Dialog(), "coffer_viewer_2700_richedit");
        }, "a RichEdit")
        .Click(kViewerCopy)
        .ExpectPrompt("portapapeles", IDOK)
        .Check(close_window, "closed from its caption")
        .ExpectClosed();
    driver.Run([&] {
        // The false keeps the viewed file; the plain edit test passes true and expects its file to
        // be gone.
        show_file_viewer(nullptr, file.c_str(), "vrich.txt", false, nullptr);
        return INT_PTR(0);
    });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    // Read after the viewer has closed, so the copied text must outlive the window that put it
    // there.
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE data = GetClipboardData(CF_TEXT);
    // Copied into a string before the clipboard is closed, since the memory belongs to the
    // clipboard and must not be used afterwards.
    std::string copied = data ? static_cast<const char *>(GlobalLock(data)) : "";
    if (data)
        GlobalUnlock(data);
    CloseClipboard();
    // RichEdit copies its paragraphs with CR LF: compare without the line ends
    auto strip = [](std::string s) {
        std::string out;
        for (char c : s)
            if (c != '\r' && c != '\n')
                out += c;
        return out;
    };
    EXPECT_EQ(strip(copied), strip(content));
    EXPECT_TRUE(GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES);   // not ours to delete
}

// "RichEdit" 0 on Windows 95: the plain edit control with the first 32,767 bytes and 562.
TEST_F(ViewerWindowTest, PlainEditCutsAt32K)
{
    // Written before the viewer opens, because the kind of control is already settled when the
    // dialog appears.
    settings_write_int("Coffer", "RichEdit", 0, kSettingsFile);
    const std::string file = write("vplain.txt", text_40k());
    const std::string note = load_res_string(562);
    testenv::DialogDriver driver;
    driver.WaitDialogId(kViewerDialog)
        .Check([&](testenv::DialogDriver &d) {
            HWND edit = d.Control(kViewerText);
            EXPECT_EQ(class_of(edit), "Edit");
            const std::string text = window_text(edit);
            // The limit covers text and note together: the note takes the place of the last bytes
            // and does not come on top of them.
            EXPECT_EQ(text.size(), 32767u);
            EXPECT_EQ(text.substr(text.size() - note.size()), note);
            // The cut text has only about a thousand lines, so scrolling by 2,000 stops at the end
            // and the picture shows the note.
            SendMessageA(edit, EM_LINESCROLL, 0, 2000);
            testenv::save_screenshot(d.Dialog(), "coffer_viewer_2700_edit");
        }, "plain edit, cut")
        .Check(close_window, "closed from its caption")
        .ExpectClosed();
    driver.Run([&] {
        show_file_viewer(nullptr, file.c_str(), "vplain.txt", true, nullptr);
        return INT_PTR(0);
    });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    EXPECT_EQ(GetFileAttributesA(file.c_str()), INVALID_FILE_ATTRIBUTES);   // the viewed copy deleted
}

TEST_F(ViewerWindowTest, NextThroughThreeEntries)
{
    const std::string a = write("va.txt", "primero"), b = write("vb.txt", "segundo"), c = write("vc.txt", "tercero");
    // The first entry is passed to the viewer directly; only the later ones wait in the queue.
    std::vector<std::pair<std::string, std::string>> queue = {{b, "vb.txt"}, {c, "vc.txt"}};
    testenv::DialogDriver driver;
    auto shows = [](const char *caption, const char *text) {
        return [=](testenv::DialogDriver &d) {
            EXPECT_EQ(window_text(d.Dialog()), caption);
            EXPECT_EQ(d.Text(kViewerText), text);
        };
    };
    driver.WaitDialogId(kViewerDialog)
        .Check(shows("Ver: va.txt", "primero"), "first")
        .Click(kViewerNext)
        .Check(shows("Ver: vb.txt", "segundo"), "second")
        .Click(kViewerNext)
        .Check(shows("Ver: vc.txt", "tercero"), "third")
        .Click(kViewerNext)
        .ExpectClosed();
    driver.Run([&] {
        // The callback's contract: fill in path and display name and return true, or return false
        // when there is nothing left. Three clicks ask three times; the third finds the queue
        // empty and the window closes.
        show_file_viewer(nullptr, a.c_str(), "va.txt", true, [&](std::string *file, std::string *name) {
            if (queue.empty())
                return false;
            *file = queue.front().first;
            *name = queue.front().second;
            // Erased only after both strings are copied, because front() refers to the element
            // that goes away here.
            queue.erase(queue.begin());
            return true;
        });
        return INT_PTR(0);
    });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    // The true passed for the first file holds for the ones fetched by the callback as well: all
    // three copies are gone.
    for (const std::string &f : {a, b, c})
        EXPECT_EQ(GetFileAttributesA(f.c_str()), INVALID_FILE_ATTRIBUTES) << f;
}

TEST_F(ViewerWindowTest, FontChoiceKept)
{
    const std::string file = write("vfont.txt", "texto");
    LOGFONTA stored;
    // On an empty settings key there is no stored font yet, which makes the final check
    // meaningful: the value can only come from the dialog.
    EXPECT_FALSE(settings_get_binary("Coffer", "ViewerFont", &stored, sizeof stored, kSettingsFile));
    // With nothing stored, loading falls back to Courier New.
    EXPECT_STREQ(viewer_font_load().lfFaceName, "Courier New");
    testenv::DialogDriver driver;
    driver.WaitDialogId(kViewerDialog)
        .Click(kViewerFont)
        .WaitDialogId(4000)
        .Click(IDOK)
        .WaitDialogId(kViewerDialog)
        .Check(close_window, "closed from its caption")
        .ExpectClosed();
    driver.Run([&] {
        show_file_viewer(nullptr, file.c_str(), "vfont.txt", false, nullptr);
        return INT_PTR(0);
    });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    EXPECT_TRUE(settings_get_binary("Coffer", "ViewerFont", &stored, sizeof stored, kSettingsFile));
}

// The last output: every line with CR LF in a RichEdit; the plain control ends with 792 when it
// takes no more.
TEST_F(ViewerWindowTest, LastOutputInBlocks)
{
    const std::string line(98, 'x');
    // The leading digit i % 10 is a single character, so each line has 99 characters, and the
    // first line starts with "0".
    for (int i = 0; i < 1200; i++)
        output_log_add_line((std::to_string(i % 10) + line).c_str());
    // 1,200 lines of 99 characters plus CR LF: 1200 * 101 = 121,200 bytes.
    const size_t total = 1200 * (99 + 2);
    const std::string note = load_res_string(792);
    // Both rounds show the same log, so the first viewer must leave it intact for the second.
    for (int rich : {1, 0}) {
        SCOPED_TRACE(rich);
        settings_write_int("Coffer", "RichEdit", rich, kSettingsFile);
        testenv::DialogDriver driver;
        driver.WaitDialogId(kViewerDialog)
            .Check([&](testenv::DialogDriver &d) {
                EXPECT_EQ(window_text(d.Dialog()), "Ver Ultima Salida");
                EXPECT_FALSE(d.IsEnabled(kViewerNext));
                const std::string text = window_text(d.Control(kViewerText));
                if (text.size() >= total) {
                    EXPECT_EQ(text.substr(0, 101), "0" + line + "\r\n");
                } else {
                    ASSERT_GE(text.size(), note.size());
                    EXPECT_EQ(text.substr(text.size() - note.size()), note);
                }
                if (rich) {
                    // The allowance is one byte for each line: with CR alone the text has 1200 *
                    // 100 = 120,000 bytes, and adding 1,200 gives the full 121,200.
                    EXPECT_GE(text.size() + 1200, total);   // RichEdit may keep CR alone
                }
                testenv::save_screenshot(d.Dialog(), rich ? "coffer_viewer_output_richedit" : "coffer_viewer_output_edit");
            }, "the output")
            .Check(close_window, "closed from its caption")
            .ExpectClosed();
        driver.Run([&] {
            show_output_viewer(nullptr, 336);
            return INT_PTR(0);
        });
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    }
}

// The first window is 83 OEM characters wide (plus frames and a scroll bar), centred; a size the
// user gives it is kept for the next one.
TEST_F(ViewerWindowTest, FirstSizeFromTheOemFontLaterKept)
{
    const std::string file = write("vsize.txt", "texto");
    // Loads the metrics before the width is worked out, as the expected size is computed from the
    // same global values.
    init_oem_font_metrics(nullptr);
    // With characters 8 pixels wide, a frame of 4 and a scroll bar of 16, this is 664 + 8 + 16 =
    // 688; a screen 640 wide would limit it to 640.
    const int first = std::min(83 * g_oem_metrics.char_width + 2 * GetSystemMetrics(SM_CXFRAME)
                                   + GetSystemMetrics(SM_CXVSCROLL),
                               GetSystemMetrics(SM_CXSCREEN));
    auto width_of = [](HWND w) {
        RECT r;
        GetWindowRect(w, &r);
        return int(r.right - r.left);
    };
    testenv::DialogDriver driver;
    driver.WaitDialogId(kViewerDialog)
        .Check([&](testenv::DialogDriver &d) {
            EXPECT_EQ(width_of(d.Dialog()), first);
            // Position and size both differ from the first window's, so the second one can only
            // have them if they were kept.
            MoveWindow(d.Dialog(), 20, 30, 700, 420, TRUE);
            RECT text, client;
            GetWindowRect(d.Control(kViewerText), &text);
            GetClientRect(d.Dialog(), &client);
            // Measured straight after the move: the text control must have followed the new size,
            // leaving two character widths free in all.
            EXPECT_EQ(text.right - text.left, client.right - 2 * g_oem_metrics.char_width);   // fills the width
        }, "first size, then resized")
        .Check(close_window, "closed")
        .ExpectClosed()
        .WaitDialogId(kViewerDialog)
        .Check([&](testenv::DialogDriver &d) {
            RECT r;
            GetWindowRect(d.Dialog(), &r);
            EXPECT_EQ(r.left, 20);
            EXPECT_EQ(r.top, 30);
            EXPECT_EQ(width_of(d.Dialog()), 700);
        }, "the size kept")
        .Check(close_window, "closed again")
        .ExpectClosed();
    driver.Run([&] {
        // Two viewers one after the other in the same run. The file is not deleted on closing,
        // because the second needs it again.
        show_file_viewer(nullptr, file.c_str(), "vsize.txt", false, nullptr);
        show_file_viewer(nullptr, file.c_str(), "vsize.txt", false, nullptr);
        return INT_PTR(0);
    });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
}

}  // namespace


namespace {

// A text shown under a title (the About box's system information): the window "Ver: Sistema"
// holds it with CR LF line ends, and its temporary file is gone once the window closes.
TEST_F(ViewerWindowTest, TextUnderATitle)
{
    // Changes hooks shared by the whole process; ops_reset_hooks at the end of the test puts them
    // back for the tests that follow.
    viewer_install();
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    // Counts the matching temporary files. The folder is shared with other programs and runs, so
    // the test compares counts before, during and after and does not expect zero.
    auto temp_files = [&] {
        int n = 0;
        WIN32_FIND_DATAA fd;
        HANDLE h = FindFirstFileA((std::string(folder) + "cys*.tmp").c_str(), &fd);
        if (h != INVALID_HANDLE_VALUE) {
            do
                n++;
            while (FindNextFileA(h, &fd));
            FindClose(h);
        }
        return n;
    };
    const int before = temp_files();
    testenv::DialogDriver driver;
    driver.WaitDialogId(kViewerDialog)
        .Check([&](testenv::DialogDriver &d) {
            EXPECT_EQ(window_text(d.Dialog()), "Ver: Sistema");
            std::string text = d.Text(kViewerText);
            // Turns each CR into LF, so that the searches below do not depend on the line ends the
            // control gives back.
            for (char &c : text)
                if (c == '\r')
                    c = '\n';
            EXPECT_NE(text.find("Coffer 7.0"), std::string::npos) << text;
            EXPECT_NE(text.find("Pantalla:\t"), std::string::npos) << text;
            // Exactly one more file while the window is open: the text is shown by way of a
            // temporary file.
            EXPECT_EQ(temp_files(), before + 1);
            testenv::save_screenshot(d.Dialog(), "coffer_viewer_system");
        }, "the report")
        .Check(close_window, "closed from its caption")
        .ExpectClosed();
    driver.Run([&] {
        // The text goes in with LF alone and tabs between label and value; the check for
        // "Pantalla:" with its tab shows that the tabs survive.
        show_text_viewer(nullptr, "Sistema", "Coffer 7.0\nCarpeta:\tC:\\coffer\\\nPantalla:\t1024 x 768, 24 bits");
        return INT_PTR(0);
    });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    EXPECT_EQ(temp_files(), before);
    ops_reset_hooks();
}

}  // namespace
