// The command sweep in an Explorer window: its list and tree, the selected row and the points
// a click goes to.
#include "command_sweep.h"

namespace sweep {

void CommandSweep::UseWindow(HWND child, const std::string& row)
{
    m_child = child;
    m_list = m_program->ListShowing(child, row);
    m_tree = m_program->ControlOf(child, "SysTreeView32");
    m_row = row;
}

void CommandSweep::Reselect()
{
    if (m_list == nullptr || m_row.empty())
        return;
    CloseMenus();
    ::SetForegroundWindow(m_main);
    if (m_activeTree) {
        ClickTreeSelection();
        return;
    }
    const int row = m_program->RowOf(m_list, m_row);
    POINT at = {};
    // Already the only selected row of the focused list: a click on its name would start
    // editing the name, so none is needed.
    if (Look().selected == 1 && FocusOf(m_main) == m_list && RowSelected(row))
        return;
    // A press on a row that is selected among others leaves them selected until the button
    // comes up, and for good when the list takes the press for the start of a drag (a late
    // pointer motion under load is enough); a press on a row that is not selected makes it
    // the only selected one at once. So such a row is first taken out of the selection by a
    // click with Ctrl held, and clicked once it is out.
    if (RowSelected(row) && Look().selected > 1) {
        ASSERT_TRUE(RowClickPoint(row, at)) << m_program->Describe();
        Click(at, VK_CONTROL);
        ASSERT_TRUE(Poll([&] { return !RowSelected(row); }, 10000))
            << "a click with Ctrl did not take " << m_row << " out of the selection" << m_program->Describe();
    }
    ASSERT_TRUE(RowClickPoint(row, at)) << m_program->Describe();
    Click(at);
    EXPECT_TRUE(Poll([&] { return Look().selected == 1 && RowSelected(row); }, 10000))
        << "the click on " << m_row << " did not select it alone" << m_program->Describe();
}

bool CommandSweep::RowClickPoint(int row, POINT& at)
{
    if (!RowIconPoint(row, at)) {
        ADD_FAILURE() << "no row " << m_row << m_program->DescribeList(m_list);
        return false;
    }
    m_flip = !m_flip;
    at.x += (m_flip ? 1 : -1) * (::GetSystemMetrics(SM_CXDOUBLECLK) / 2 + 2);
    if (!Poll([&] { return ::WindowFromPoint(at) == m_list; })) {
        ADD_FAILURE() << "the row is covered";
        return false;
    }
    return true;
}

bool CommandSweep::RowSelected(int row) const
{
    DWORD_PTR state = 0;
    ::SendMessageTimeoutA(m_list, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_SELECTED, SMTO_ABORTIFHUNG, 5000,
                          &state);
    return (state & LVIS_SELECTED) != 0;
}

bool CommandSweep::RowIconPoint(int row, POINT& at) const
{
    if (row < 0)
        return false;
    HANDLE process = ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE,
                                   m_app->process_id());
    void* buffer = ::VirtualAllocEx(process, nullptr, 64, MEM_COMMIT, PAGE_READWRITE);
    RECT rect = {};
    rect.left = LVIR_ICON;
    SIZE_T done = 0;
    ::WriteProcessMemory(process, buffer, &rect, sizeof rect, &done);
    DWORD_PTR ok = 0;
    ::SendMessageTimeoutA(m_list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(buffer),
                          SMTO_ABORTIFHUNG, 5000, &ok);
    ::ReadProcessMemory(process, buffer, &rect, sizeof rect, &done);
    ::VirtualFreeEx(process, buffer, 0, MEM_RELEASE);
    ::CloseHandle(process);
    if (!ok)
        return false;
    at = { (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2 };
    ::ClientToScreen(m_list, &at);
    return true;
}

void CommandSweep::ClickTreeSelection()
{
    if (FocusOf(m_main) == m_tree)
        return;
    POINT at = {};
    ASSERT_TRUE(TreeItemPoint(m_program->SelectedTreeItem(m_tree), at)) << m_program->Describe();
    at.x -= 14;
    Click(at);
    EXPECT_TRUE(Poll([&] { return FocusOf(m_main) == m_tree; }, 10000)) << "the tree did not take the focus";
}

bool CommandSweep::TreeItemPoint(const std::string& text, POINT& at) const
{
    DWORD_PTR item = 0;
    ::SendMessageTimeoutA(m_tree, TVM_GETNEXTITEM, TVGN_CARET, 0, SMTO_ABORTIFHUNG, 5000, &item);
    if (item == 0 || text.empty())
        return false;
    // The label's rectangle through the program's memory (the item goes in, the rectangle out).
    HANDLE process = ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE,
                                   m_app->process_id());
    void* buffer = ::VirtualAllocEx(process, nullptr, 64, MEM_COMMIT, PAGE_READWRITE);
    RECT rect = {};
    std::memcpy(&rect, &item, sizeof item);
    SIZE_T done = 0;
    ::WriteProcessMemory(process, buffer, &rect, sizeof rect, &done);
    DWORD_PTR ok = 0;
    ::SendMessageTimeoutA(m_tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG, 5000, &ok);
    ::ReadProcessMemory(process, buffer, &rect, sizeof rect, &done);
    ::VirtualFreeEx(process, buffer, 0, MEM_RELEASE);
    ::CloseHandle(process);
    if (!ok)
        return false;
    // A deep folder's name may lie right of the pane: the pane is scrolled as a user would.
    RECT client = {};
    ::GetClientRect(m_tree, &client);
    const bool left = rect.left < 16 && ::GetScrollPos(m_tree, SB_HORZ) > 0;
    if (left || rect.left + 16 > client.right) {
        if (++m_treeScrolls > 200)
            return false;
        ::SendMessageA(m_tree, WM_HSCROLL, left ? SB_LINELEFT : SB_LINERIGHT, 0);
        return TreeItemPoint(text, at);
    }
    m_treeScrolls = 0;
    at = { rect.left, (rect.top + rect.bottom) / 2 };
    ::ClientToScreen(m_tree, &at);
    return true;
}

void CommandSweep::ClickHeader(int column)
{
    HWND header = m_program->ControlOf(m_list, "SysHeader32");
    if (header == nullptr)
        return;
    RECT rect = {};
    HANDLE process = ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE,
                                   m_app->process_id());
    void* buffer = ::VirtualAllocEx(process, nullptr, 64, MEM_COMMIT, PAGE_READWRITE);
    DWORD_PTR ok = 0;
    SIZE_T done = 0;
    ::SendMessageTimeoutA(header, HDM_GETITEMRECT, column, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG, 5000,
                          &ok);
    ::ReadProcessMemory(process, buffer, &rect, sizeof rect, &done);
    ::VirtualFreeEx(process, buffer, 0, MEM_RELEASE);
    ::CloseHandle(process);
    if (!ok)
        return;
    const std::vector<std::string> before = Look().rows;
    POINT at = { (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2 };
    ::ClientToScreen(header, &at);
    ::SetForegroundWindow(m_main);
    Click(at);
    Poll([&] { return Look().rows != before; }, 10000);
}

}  // namespace sweep
