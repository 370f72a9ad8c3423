// The View command over a real archive list and a recording extraction double: 433 without a
// selection, the entries viewed in turn in the internal viewer, the question before replacing a
// file left in the temporary folder, and the choice dialog with the associated program (tracked).
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "archiver/core/coffer.h"
#include "archiver/core/common/common.h"
#include "archiver/core/common/services.h"
#include "archiver/core/list/list_view.h"
#include "archiver/core/settings/options.h"
#include "archiver/core/settings/settings.h"
#include "testing/dialog_driver.h"
#include "view_choice.h"
#include "viewer.h"
#include "viewer_window.h"

namespace {

// The indices handed to double_extract, in call order. The tests compare this list to see which
// entries were extracted and how often; it lives outside the fixture, so SetUp has to empty it.
static std::vector<int> s_extracted;
static std::vector<std::string> s_shell;

// Stands in for the archive's extraction: writes a small file whose content names the entry, so
// that a viewer's text can be traced back to it. The folder must end with a separator because the
// name is appended directly.
static bool double_extract(HWND, int index, const char *folder)
{
    s_extracted.push_back(index);
    const ListEntry *e = g_list.entry_at(index);
    std::string name = e->name();
    // A name without a dot gets one at the end, as "LEEME" becomes "LEEME."; Win32 drops a
    // trailing dot from a path, so the file on disk is LEEME.
    if (name.find('.') == std::string::npos)
        name += '.';
    std::ofstream(std::string(folder) + name, std::ios::binary) << "contenido de " << e->path;
    return true;
}

// Records "verb file" instead of starting a program. ShellExecute reports success with a value
// above 32, so 42 makes the caller take the launch as done. A null verb is recorded as an empty
// string.
static HINSTANCE WINAPI recorded_shell(HWND, LPCSTR verb, LPCSTR file, LPCSTR, LPCSTR, INT)
{
    s_shell.push_back(std::string(verb ? verb : "") + " " + file);
    return reinterpret_cast<HINSTANCE>(42);
}

class ViewCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_coffer = coffer_globals();
        g_coffer.instance = GetModuleHandleA(nullptr);
        g_coffer.chicago = true;
        const std::string pid = std::to_string(GetCurrentProcessId());
        // The process id in the key and in the folder name keeps two test runs at the same time
        // from sharing settings or files.
        m_settings = "Software\\CofferTests\\viewcmd-" + pid + "\\Coffer";
        settings_set_root(m_settings.c_str());
        delete_settings_key();
        char temp[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        m_temp = std::string(temp) + "cyview" + pid + "\\";
        CreateDirectoryA(m_temp.c_str(), nullptr);
        lstrcpynA(g_coffer.temp_prefix, m_temp.c_str(), sizeof g_coffer.temp_prefix);
        // The reset comes first: called after the next line, it would replace the double with the
        // default that extracts nothing.
        viewer_reset_ops();
        g_viewer_ops.extract_entry = double_extract;
        s_extracted.clear();
        s_shell.clear();
        g_view_choice = kViewInternal;
        g_options.prompt_view = 0;
        g_options.lower = 0;

        WNDCLASSA wc = {};
        wc.lpfnWndProc = proc;
        wc.hInstance = g_coffer.instance;
        wc.lpszClassName = "ViewCmdParent";
        // The class stays registered for the life of the process, so from the second test on this
        // call fails and the window is created from the class already there.
        RegisterClassA(&wc);
        m_parent = CreateWindowExA(0, "ViewCmdParent", "Lista", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 600, 300,
                                   nullptr, nullptr, g_coffer.instance, nullptr);
        g_coffer.main_window = m_parent;
        ASSERT_TRUE(g_list.create(m_parent));
        g_list.set_sort(9, true);   // the archive's own order
        // Items 0 to 3 in this order, which the tests use as selection indices: 1 has a folder in
        // its path and 3 has no dot.
        for (const char *name : {"a.txt", "docs/b.txt", "c.txt", "LEEME"}) {
            DateTime d;
            d.init_from_fields(2024, 1, 2, 3, 4, 5, 0);
            ASSERT_TRUE(g_list.add_entry(name, false, d, 10, 10, 1, 0));
        }
        g_list.show_entries();
    }
    void TearDown() override
    {
        // Done while the main window still exists, since the tracking code shows its prompts on
        // that window and keeps a property there. It also empties the list of records, which
        // outlives the fixture.
        view_stop_tracking(false);
        g_list.destroy();
        DestroyWindow(m_parent);
        g_coffer.main_window = nullptr;
        WIN32_FIND_DATAA fd;
        HANDLE h = FindFirstFileA((m_temp + "*").c_str(), &fd);
        if (h != INVALID_HANDLE_VALUE) {
            // DeleteFileA fails on "." and "..", and that is ignored. The folder must be empty
            // before RemoveDirectoryA can take it away.
            do {
                DeleteFileA((m_temp + fd.cFileName).c_str());
            } while (FindNextFileA(h, &fd));
            FindClose(h);
        }
        RemoveDirectoryA(m_temp.c_str());
        delete_settings_key();
        settings_set_root(nullptr);
    }
    static LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
    {
        // A list view reports to its parent through WM_NOTIFY, so the parent has to pass these
        // messages on to g_list.
        if (msg == WM_NOTIFY)
            return g_list.on_notify(reinterpret_cast<NMHDR *>(lp));
        return DefWindowProcA(hwnd, msg, wp, lp);
    }
    void select(std::vector<int> items)
    {
        // Clears the earlier selection first, so that the items given are the whole selection; an
        // empty vector leaves nothing selected.
        g_list.select_all(false);
        for (int item : items) {
            LVITEMA it = {};
            // The mask names the bits to change and the state gives their new value; without the
            // mask the message would change nothing.
            it.stateMask = LVIS_SELECTED;
            it.state = LVIS_SELECTED;
            SendMessageA(g_list.window(), LVM_SETITEMSTATE, item, reinterpret_cast<LPARAM>(&it));
        }
    }
    std::string caption(testenv::DialogDriver &d)
    {
        char text[300] = {};
        GetWindowTextA(d.Dialog(), text, sizeof text);
        return text;
    }
    std::string m_settings, m_temp;
    HWND m_parent = nullptr;
};

TEST_F(ViewCommandTest, NothingSelected)
{
    select({});
    testenv::DialogDriver driver;
    driver.ExpectPrompt("No hay fichero seleccionado", IDOK);
    driver.Run([&] {
        view_selected_entries(m_parent, true);
        return INT_PTR(0);
    });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    // The missing selection is reported before any entry is extracted.
    EXPECT_TRUE(s_extracted.empty());
}

// The selected entries one after another through "&Ver Siguiente"; a name without a dot gets
// one; every viewed copy is deleted.
TEST_F(ViewCommandTest, InternalViewerThroughTheSelection)
{
    // Item 2, c.txt, is left out on purpose: the list {0, 1, 3} checked below shows that an
    // unselected entry is skipped.
    select({0, 1, 3});
    testenv::DialogDriver driver;
    auto shows = [this](const char *want) {
        // The lambda keeps the pointer and not a copy of the text, which works because the
        // captions passed in are string literals.
        return [=, this](testenv::DialogDriver &d) { EXPECT_EQ(caption(d), want); };
    };
    driver.WaitDialogId(kViewerDialog)
        .Check(shows("Ver: a.txt"), "first")
        .Check([](testenv::DialogDriver &d) { EXPECT_EQ(d.Text(kViewerText), "contenido de a.txt"); }, "its text")
        .Click(kViewerNext)
        .Check(shows("Ver: b.txt"), "second")
        .Click(kViewerNext)
        .Check(shows("Ver: LEEME"), "third")
        .Click(kViewerNext)
        .ExpectClosed();
    driver.Run([&] {
        view_selected_entries(m_parent, true);
        return INT_PTR(0);
    });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    EXPECT_EQ(s_extracted, (std::vector<int>{0, 1, 3}));
    for (const char *f : {"a.txt", "b.txt", "LEEME."})
        EXPECT_EQ(GetFileAttributesA((m_temp + f).c_str()), INVALID_FILE_ATTRIBUTES) << f;
}

// A file of the same name left in the temporary folder: replacing it is asked (No keeps it and
// views nothing).
TEST_F(ViewCommandTest, SameNameAskedBeforeReplacing)
{
    // Put there before the command runs, so that extracting c.txt would meet an existing file.
    std::ofstream(m_temp + "c.txt") << "de antes";
    select({2});
    testenv::DialogDriver driver;
    driver.ExpectPrompt("c.txt", IDNO);
    driver.Run([&] {
        view_selected_entries(m_parent, true);
        return INT_PTR(0);
    });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    EXPECT_TRUE(s_extracted.empty());

    // The same selection again: the file kept by the first answer is still there, so the question
    // returns, and Yes leads on to the viewer.
    testenv::DialogDriver again;
    again.ExpectPrompt("c.txt", IDYES)
        .WaitDialogId(kViewerDialog)
        .Check([](testenv::DialogDriver &d) { EXPECT_EQ(d.Text(kViewerText), "contenido de c.txt"); }, "replaced")
        .Check([](testenv::DialogDriver &d) { PostMessageA(d.Dialog(), WM_CLOSE, 0, 0); }, "closed")
        .ExpectClosed();
    again.Run([&] {
        view_selected_entries(m_parent, true);
        return INT_PTR(0);
    });
    EXPECT_TRUE(again.Succeeded()) << again.Report();
    // The list is not cleared between the two runs, so a single 2 means one extraction in both
    // together.
    EXPECT_EQ(s_extracted, (std::vector<int>{2}));
}

// "PromptView": the choice dialog first; the associated program gets the copy, which is tracked.
TEST_F(ViewCommandTest, PromptViewAndTheAssociatedProgram)
{
    g_options.prompt_view = 1;
    auto saved = g_shell_execute;
    g_shell_execute = recorded_shell;
    select({0});
    testenv::DialogDriver driver;
    driver.WaitDialogId(kViewChoiceDialog)
        .Check([](testenv::DialogDriver &d) { EnableWindow(d.Control(kViewAssociated), TRUE); },
               "the association offered (Wine's own .txt class)")
        .Click(kViewAssociated)
        .Click(IDOK)
        .ExpectClosed();
    driver.Run([&] {
        view_selected_entries(m_parent, true);
        return INT_PTR(0);
    });
    // Put back before the checks, because a failing ASSERT leaves the test at once and would keep
    // the recorder in place for later tests.
    g_shell_execute = saved;
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    ASSERT_EQ(s_shell.size(), 1u);
    EXPECT_NE(s_shell[0].find(m_temp + "a.txt"), std::string::npos) << s_shell[0];
    EXPECT_TRUE(view_is_tracked((m_temp + "a.txt").c_str()));
    // The property on the main window is 2 while at least one copy is tracked and 1 when there is
    // none.
    EXPECT_EQ(reinterpret_cast<intptr_t>(GetPropA(m_parent, "ViewChain")), 2);
}

}  // namespace
