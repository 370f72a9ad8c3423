// RowTip: the tip window of a list pane, one text per row. The pane tells it the row under the
// pointer with every mouse move; moving onto another row hides the tip and starts the show delay
// again, so the next tip asks for the new row's text. The pane answers the tip's text request
// (IsTextRequest, then SetText) with the row's text; an empty text shows no tip.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>

class RowTip
{
public:
    RowTip() = default;
    ~RowTip();
    RowTip(const RowTip&) = delete;
    RowTip& operator=(const RowTip&) = delete;

    // The tip over the whole client area of owner; false when the tip window cannot be made.
    bool Create(HWND owner);
    void Destroy();
    HWND GetSafeHwnd() const { return m_tip; }
    // A mouse message of the owner, with the row under its point (-1: none).
    void Relay(UINT message, WPARAM wParam, LPARAM lParam, int row);
    // The row whose text the tip shows or is about to ask (-1: none).
    int GetRow() const { return m_row; }
    // Whether a notice the owner got is the tip asking for its text.
    bool IsTextRequest(const NMHDR* notice) const;
    // Answers the request with text (kept until the next request).
    void SetText(NMHDR* notice, const std::string& text);

private:
    HWND m_tip = nullptr;
    HWND m_owner = nullptr;
    int m_row = -1;
    std::string m_text;
    std::wstring m_wideText;
};
