// The command sweep in the remote window on the vsftpd fixture.
#include "command_sweep.h"

namespace sweep {

// Sweeps the commands with the program showing a folder on an FTP server. OpenRemote comes first:
// it writes settings and files, launches the program and waits for the listing. The bar, button
// and key sweeps then share the same sets of greyed and skipped commands. Disconnecting, and
// opening a URL that cannot connect, are played through as sequences of their own, and Finish ends
// the program before it looks at the saved session.
void RemoteSweep::OpenRemote()
{
    // Settings, session and button arrangement have to be in place before Launch, so that the
    // program finds them when it starts.
    WriteSettings();
    WriteSession();
    WriteAllButtons();
    ::CreateDirectoryA(Join(m_remote, "data").c_str(), nullptr);
    e2e::WriteBytes(Join(m_remote, "data\\inside.txt"), "inside\r\n");
    e2e::WriteBytes(Join(m_remote, ".hidden-file"), "dot\r\n");
    // Sizes of 3000, 1 and 500 bytes and ages of 300, 60 and 180 minutes give name, size and date
    // different orders, so a sort by the wrong column shows.
    e2e::WriteBytes(Join(m_remote, "a-big.txt"), std::string(3000, 'a'));
    e2e::WriteBytes(Join(m_remote, "b-small.txt"), "b");
    e2e::WriteBytes(Join(m_remote, "c-mid.txt"), std::string(500, 'c'));
    e2e::SetMinutesAgo(Join(m_remote, "a-big.txt"), 300);
    e2e::SetMinutesAgo(Join(m_remote, "b-small.txt"), 60);
    e2e::SetMinutesAgo(Join(m_remote, "c-mid.txt"), 180);
    m_sortOrders[ID_VIEW_BYNAME] = { "a-big.txt", "b-small.txt", "c-mid.txt" };
    m_sortOrders[ID_VIEW_BYSIZE] = { "b-small.txt", "c-mid.txt", "a-big.txt" };
    // All three files share one extension, so the names decide.
    m_sortOrders[ID_VIEW_BYTYPE] = { "a-big.txt", "b-small.txt", "c-mid.txt" };
    // Oldest first: 300, 180, then 60 minutes ago.
    m_sortOrders[ID_VIEW_BYDATE] = { "a-big.txt", "c-mid.txt", "b-small.txt" };
    // A failed ASSERT inside Launch returns only from Launch; this wrapper ends the method here as
    // well.
    ASSERT_NO_FATAL_FAILURE(Launch(std::string("/S /") + kSessionName));
    HWND child = nullptr;
    // Waits for both a file and the folder, so that the list is filled before UseWindow; child
    // keeps the window found.
    ASSERT_TRUE(Poll([&] {
        child = m_program->MdiChildWithCaption(kSessionName);
        return child != nullptr && m_program->ListShowing(child, "c-mid.txt") != nullptr &&
               m_program->RowOf(m_program->ListShowing(child, "c-mid.txt"), "data") >= 0;
    })) << m_program->Describe();
    m_program->Activate(child);
    UseWindow(child, "data");
    m_folder = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    m_shownPath = m_remote;
    // The window's Rename command asks for the new name in a dialog; the list's own menu
    // edits the name in place.
    m_override[ID_FILE_RENAME] = { ID_FILE_RENAME, Does::OpenDialog, "Rename" };
}

void RemoteSweep::SweepBarMenus(const std::string& state)
{
    for (const auto& menu : BarMenus()) {
        Route route{ Route::Bar, { menu.first }, {}, {}, state + ": " + menu.second };
        SweepMenu(route, m_greyed, m_skip);
    }
}

void RemoteSweep::SweepButtonsAndKeys(const std::string& state)
{
    SweepToolbar(state, m_greyed, m_skip);
    SweepKeys(state, m_greyed, m_skip);
}

// Disconnects and reconnects through the File menu, reading each state from the menu itself.
void RemoteSweep::DisconnectAndReconnect()
{
    const Route file{ Route::Bar, { 'F' }, {}, {}, "remote: File" };
    Invoke(file, 'C');
    HWND question = nullptr;
    // The question need not appear; without it the 5 seconds simply pass.
    if (Poll([&] { return (question = m_program->MessageBoxWith("connection")) != nullptr; }, 5000))
        m_program->Press(question, IDYES);
    // Gives 1 for greyed, 0 for offered and -1 when the item or menu was not found, so a missing
    // item satisfies neither comparison.
    auto state = [&](UINT id) {
        std::vector<e2e::MenuProbeItem> items;
        int greyed = -1;
        if (OpenPath(file, items, 1)) {
            for (const e2e::MenuProbeItem& item : items)
                if (item.id == id)
                    greyed = (item.state & MFS_GRAYED) != 0 ? 1 : 0;
        }
        CloseMenus();
        return greyed;
    };
    const bool disconnected = Poll([&] { return state(ID_FILE_RECONNECT) == 0; }, 15000);
    Note("remote: File > Disconnect", disconnected ? "" : "Reconnect was never offered");
    EXPECT_TRUE(disconnected) << m_program->Describe();
    for (UINT id : { ID_FILE_DISCONNECT, ID_FILE_CREATE_DIRECTORY, ID_FILE_MANUAL_DOWNLOAD, ID_FILE_MANUAL_UPLOAD })
        EXPECT_EQ(state(id), 1) << "command " << id << " offered while disconnected";
    // With both sets empty, each command in the Window menu must be offered and is tried.
    SweepMenu(Route{ Route::Bar, { 'W' }, {}, {}, "remote, disconnected: Window" }, {}, {});
    const std::vector<std::string> before = Look().rows;
    Invoke(file, 'R');
    // The row alone could be left from the earlier listing, so Disconnect must be offered again
    // too.
    const bool listed = Poll([&] { return m_program->RowOf(m_list, "c-mid.txt") >= 0 && state(ID_FILE_DISCONNECT) == 0; },
                             30000);
    Note("remote: File > Reconnect", listed ? "" : "the window did not connect and list again");
    EXPECT_TRUE(listed) << m_program->Describe();
}

void RemoteSweep::UnconnectedWindow()
{
    // The new window is recognised as the child that was not there before.
    const std::vector<HWND> before = m_program->MdiChildren();
    Invoke(Route{ Route::Bar, { 'F' }, {}, {}, "remote: File" }, 'P');
    HWND dialog = nullptr;
    ASSERT_TRUE(Poll([&] { return (dialog = m_program->DialogCaptioned("Open URL")) != nullptr; })) << m_program->Describe();
    m_program->SetText(dialog, IDC_HOST, "ftp://127.0.0.1:1/");
    ::SetForegroundWindow(dialog);
    e2e::PressKeys({ VK_RETURN });
    HWND second = nullptr;
    ASSERT_TRUE(Poll([&] {
        for (HWND child : m_program->MdiChildren())
            if (std::find(before.begin(), before.end(), child) == before.end())
                second = child;
        return second != nullptr;
    })) << m_program->Describe();
    HWND box = nullptr;
    ASSERT_TRUE(Poll([&] { return (box = m_program->MessageBoxWith("Attempt to connect to 127.0.0.1 failed.")) != nullptr; }, 90000))
        << m_program->Describe();
    const std::string caption = e2e::Program::TextOf(second);
    Note("remote: unconnected window \"" + caption + "\"", caption == "127.0.0.1" ? "" : "not named by its host");
    EXPECT_EQ(caption, "127.0.0.1");
    // The Window menu's list of windows, read as it stands with the box up.
    std::vector<std::string> listed;
    // Read through the probe without opening the menu, as OpenPath would first wait for the main
    // window to be enabled, which it is not under a modal box.
    for (const e2e::MenuProbeItem& bar : m_menus->Read(::GetMenu(m_main)))
        if (bar.submenu != nullptr && Plain(bar.text) == "Window")
            for (const e2e::MenuProbeItem& item : m_menus->Read(bar.submenu))
                if (item.text[0] == '&' && item.text[1] >= '1' && item.text[1] <= '9')
                    listed.push_back(item.text);
    std::string names;
    for (const std::string& name : listed)
        names += "[" + name + "] ";
    EXPECT_EQ(listed.size(), 3u) << names;
    EXPECT_TRUE(std::find_if(listed.begin(), listed.end(), [](const std::string& name) {
                    return name.size() > 10 && name.compare(name.size() - 10, 10, " 127.0.0.1") == 0;
                }) != listed.end())
        << names;
    ::SetForegroundWindow(box);
    // The unconnected window must close by itself once its box has been answered.
    e2e::PressKeys({ VK_RETURN });
    EXPECT_TRUE(Poll([&] { return !::IsWindow(second); })) << "the never-connected window stayed" << m_program->Describe();
    SweepMenu(Route{ Route::Bar, { 'W' }, {}, {}, "remote, after the refused connection: Window" }, {}, {});
    // Puts the connected window back on top for whatever runs next.
    m_program->Activate(m_child);
}

void RemoteSweep::Finish(const char* shot)
{
    // The program has to end first, so that the session is read as it left it.
    Exit(shot);
    // Set Initial Directory kept the chosen folder in the saved session.
    EXPECT_EQ(SessionString("Initial Directory"), m_keptInitial);
}

}  // namespace sweep
