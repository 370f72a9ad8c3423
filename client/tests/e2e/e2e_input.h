// Real input for the end-to-end tests: keys and mouse buttons through SendInput into the running
// program, and what a person sees of its toolbar and trees (read through the program's memory).
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <string>
#include <vector>

#include "e2e_driver.h"
#include "testing/key_input.h"

namespace e2e {

// Keys pressed in order and released in reverse (a chord such as Alt+F or Shift+F2), into the
// foreground window.
using testenv::PressKeys;

// One press and release of a mouse button at a screen point (the events carry the point), with
// the key held (Ctrl, Shift) when one is given.
inline void ClickAt(POINT at, bool right = false, int times = 1, WORD held = 0)
{
    std::vector<INPUT> inputs;
    auto key = [&](DWORD flags) {
        INPUT input = {};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = held;
        input.ki.dwFlags = flags;
        inputs.push_back(input);
    };
    if (held != 0)
        key(0);
    for (int i = 0; i < times; ++i) {
        for (DWORD flag : { right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN,
                            right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP }) {
            INPUT input = {};
            input.type = INPUT_MOUSE;
            input.mi.dx = ::MulDiv(at.x, 65535, ::GetSystemMetrics(SM_CXSCREEN) - 1);
            input.mi.dy = ::MulDiv(at.y, 65535, ::GetSystemMetrics(SM_CYSCREEN) - 1);
            input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | flag;
            inputs.push_back(input);
        }
    }
    if (held != 0)
        key(KEYEVENTF_KEYUP);
    ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

// What the program's controls show, read from outside.
class ControlReader
{
public:
    explicit ControlReader(DWORD pid)
    {
        m_process = ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
        if (m_process != nullptr)
            m_buffer = static_cast<char*>(::VirtualAllocEx(m_process, nullptr, 4096, MEM_COMMIT, PAGE_READWRITE));
    }
    ~ControlReader()
    {
        if (m_buffer != nullptr)
            ::VirtualFreeEx(m_process, m_buffer, 0, MEM_RELEASE);
        if (m_process != nullptr)
            ::CloseHandle(m_process);
    }
    ControlReader(const ControlReader&) = delete;
    ControlReader& operator=(const ControlReader&) = delete;

    // The screen point in the middle of the toolbar button of the command; false without one.
    bool ToolbarButton(HWND toolbar, UINT command, POINT& at)
    {
        const LRESULT index = Send(toolbar, TB_COMMANDTOINDEX, command, 0);
        RECT rect = {};
        if (index < 0 || !Read(toolbar, TB_GETITEMRECT, static_cast<WPARAM>(index), rect))
            return false;
        at = { (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2 };
        ::ClientToScreen(toolbar, &at);
        return true;
    }

    std::string TreeText(HWND tree, HTREEITEM item)
    {
        TVITEMA query = {};
        query.mask = TVIF_TEXT;
        query.hItem = item;
        query.pszText = m_buffer + 1024;
        query.cchTextMax = 1024;
        if (!Write(query) || !Send(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(m_buffer)))
            return {};
        char text[1024] = "";
        SIZE_T done = 0;
        ::ReadProcessMemory(m_process, m_buffer + 1024, text, sizeof text - 1, &done);
        return text;
    }

    // The visible tree items (those of expanded branches) in order, by text.
    std::vector<std::string> VisibleTreeItems(HWND tree)
    {
        std::vector<std::string> texts;
        for (auto item = reinterpret_cast<HTREEITEM>(Send(tree, TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0));
             item != nullptr && texts.size() < 500;
             item = reinterpret_cast<HTREEITEM>(Send(tree, TVM_GETNEXTITEM, TVGN_NEXTVISIBLE, reinterpret_cast<LPARAM>(item))))
            texts.push_back(TreeText(tree, item));
        return texts;
    }

    // The child items of the visible item with this text (empty when it is not visible).
    std::vector<std::string> TreeChildren(HWND tree, const std::string& parent)
    {
        std::vector<std::string> texts;
        const HTREEITEM node = VisibleTreeItem(tree, parent);
        for (auto child = node != nullptr ? reinterpret_cast<HTREEITEM>(Send(tree, TVM_GETNEXTITEM, TVGN_CHILD,
                                                                             reinterpret_cast<LPARAM>(node)))
                                          : nullptr;
             child != nullptr;
             child = reinterpret_cast<HTREEITEM>(Send(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(child))))
            texts.push_back(TreeText(tree, child));
        return texts;
    }

    // The screen point of the expand button of the visible item, the tree scrolled sideways as
    // a user would until the button is in sight; false when it shows none.
    bool TreeButton(HWND tree, const std::string& text, POINT& at)
    {
        RECT client = {};
        ::GetClientRect(tree, &client);
        for (int scroll = 0; scroll < 200; ++scroll) {
            POINT inside = {};
            if (!TreeButtonPoint(tree, text, inside)) {
                Send(tree, WM_HSCROLL, SB_LINERIGHT, 0);  // it may lie right of the pane
                continue;
            }
            if (inside.x >= client.left + 2 && inside.x < client.right - 2) {
                at = inside;
                ::ClientToScreen(tree, &at);
                return true;
            }
            Send(tree, WM_HSCROLL, inside.x < client.left + 2 ? SB_LINELEFT : SB_LINERIGHT, 0);
        }
        return false;
    }

private:
    // The button's point in the tree's client coordinates.
    bool TreeButtonPoint(HWND tree, const std::string& text, POINT& at)
    {
        const HTREEITEM node = VisibleTreeItem(tree, text);
        RECT label = {};
        std::memcpy(&label, &node, sizeof node);  // the item goes in, its rectangle comes out
        if (node == nullptr || !Read(tree, TVM_GETITEMRECT, TRUE, label))
            return false;
        const int y = (label.top + label.bottom) / 2;
        for (int x = label.left - 1; x >= 0; --x) {
            TVHITTESTINFO hit = {};
            hit.pt = { x, y };
            if (!Write(hit))
                return false;
            const auto found = reinterpret_cast<HTREEITEM>(Send(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(m_buffer)));
            SIZE_T done = 0;
            ::ReadProcessMemory(m_process, m_buffer, &hit, sizeof hit, &done);
            if (found == node && (hit.flags & TVHT_ONITEMBUTTON)) {
                at = { x, y };
                return true;
            }
        }
        return false;
    }

public:

    // The screen point on the row's name; false when the row has no rectangle.
    bool RowPoint(HWND list, int row, POINT& at)
    {
        RECT rect = {};
        rect.left = LVIR_LABEL;
        if (row < 0 || !Read(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), rect))
            return false;
        at = { rect.left + 8, (rect.top + rect.bottom) / 2 };
        ::ClientToScreen(list, &at);
        return true;
    }

    // The middle of an empty stretch of the list's client area below its last row.
    static POINT ListWhitespace(HWND list)
    {
        RECT client = {};
        ::GetClientRect(list, &client);
        POINT at = { client.right - 12, client.bottom - 12 };
        ::ClientToScreen(list, &at);
        return at;
    }

private:
    HTREEITEM VisibleTreeItem(HWND tree, const std::string& text)
    {
        for (auto item = reinterpret_cast<HTREEITEM>(Send(tree, TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0)); item != nullptr;
             item = reinterpret_cast<HTREEITEM>(Send(tree, TVM_GETNEXTITEM, TVGN_NEXTVISIBLE, reinterpret_cast<LPARAM>(item))))
            if (TreeText(tree, item) == text)
                return item;
        return nullptr;
    }
    template <typename T>
    bool Write(const T& value)
    {
        SIZE_T done = 0;
        return m_buffer != nullptr && ::WriteProcessMemory(m_process, m_buffer, &value, sizeof value, &done);
    }
    // Sends a message whose lParam is the buffer holding value; reads the buffer back into value.
    template <typename T>
    bool Read(HWND window, UINT message, WPARAM wParam, T& value)
    {
        if (!Write(value) || !Send(window, message, wParam, reinterpret_cast<LPARAM>(m_buffer)))
            return false;
        SIZE_T done = 0;
        return ::ReadProcessMemory(m_process, m_buffer, &value, sizeof value, &done) != FALSE;
    }
    static LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        DWORD_PTR result = 0;
        if (!::SendMessageTimeoutA(window, message, wParam, lParam, SMTO_ABORTIFHUNG, 5000, &result))
            return 0;
        return static_cast<LRESULT>(result);
    }

    HANDLE m_process = nullptr;
    char* m_buffer = nullptr;
};

}  // namespace e2e
