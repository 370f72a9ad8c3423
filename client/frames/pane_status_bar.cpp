// PaneStatusBar (see pane_status_bar.h).
#include "pane_status_bar.h"

#include "config/text_utils.h"

// Keeps the full text of each pane and shows it shortened to the pane's width. SetPaneText stores
// the text and passes a fitted copy to the base class. OnSize gives the panes equal widths and
// fits again from the stored texts, because a shortened text could not grow back when the window
// widens.
IMPLEMENT_DYNAMIC(PaneStatusBar, CStatusBar)

BEGIN_MESSAGE_MAP(PaneStatusBar, CStatusBar)
    ON_WM_SIZE()
END_MESSAGE_MAP()

BOOL PaneStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    if (!CStatusBar::Create(pParentWnd, dwStyle, nID))
        return FALSE;
    ModifyStyle(SBARS_SIZEGRIP, 0);
    return TRUE;
}

CString PaneStatusBar::GetFullText(int nIndex) const
{
    if (nIndex < 0 || nIndex >= static_cast<int>(m_fullTexts.size()))
        return CString();
    return m_fullTexts[static_cast<size_t>(nIndex)];
}

CString PaneStatusBar::FitText(int nIndex, const CString& text) const
{
    RECT pane = {};
    GetItemRect(nIndex, &pane);
    int borders[3] = {};
    ::SendMessageA(m_hWnd, SB_GETBORDERS, 0, reinterpret_cast<LPARAM>(borders));
    // borders[2] is the gap between panes: a pane 200 wide with a gap of 2 leaves 200 - 4 - 4 =
    // 192 pixels for the text.
    const int width = pane.right - pane.left - 2 * borders[2] - 4;
    HDC dc = ::GetDC(m_hWnd);
    HFONT font = reinterpret_cast<HFONT>(::SendMessageA(m_hWnd, WM_GETFONT, 0, 0));
    HGDIOBJ old = ::SelectObject(dc, font != nullptr ? static_cast<HGDIOBJ>(font) : ::GetStockObject(DEFAULT_GUI_FONT));
    const CString fitted = CompactPathToWidth(text, width, [dc](const CString& candidate) {
        SIZE size = {};
        ::GetTextExtentPoint32A(dc, candidate, candidate.GetLength(), &size);
        return static_cast<int>(size.cx);
    });
    ::SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
    // Escaping comes after fitting, so the characters it adds do not count towards the measured
    // width.
    return EscapeAmpersands(fitted);
}

BOOL PaneStatusBar::SetPaneText(int nIndex, LPCSTR lpszNewText, BOOL bUpdate)
{
    if (nIndex < 0 || nIndex >= GetCount())
        return FALSE;
    if (m_fullTexts.size() < static_cast<size_t>(GetCount()))
        m_fullTexts.resize(static_cast<size_t>(GetCount()));
    m_fullTexts[static_cast<size_t>(nIndex)] = lpszNewText != nullptr ? lpszNewText : "";
    return CStatusBar::SetPaneText(nIndex, FitText(nIndex, m_fullTexts[static_cast<size_t>(nIndex)]), bUpdate);
}

void PaneStatusBar::OnSize(UINT nType, int cx, int cy)
{
    const int count = GetCount();
    if (count > 0) {
        RECT client = {};
        ::GetClientRect(m_hWnd, &client);
        for (int i = 0; i < count; ++i) {
            UINT id = 0, style = 0;
            int width = 0;
            GetPaneInfo(i, id, style, width);
            // Whole division: a client width of 1000 with 3 panes gives 333 each.
            SetPaneInfo(i, id, style & ~SBPS_STRETCH, client.right / count);
        }
    }
    // The base class handles the new size first; FitText below reads the resulting pane
    // rectangles.
    CStatusBar::OnSize(nType, cx, cy);
    for (int i = 0; i < count && i < static_cast<int>(m_fullTexts.size()); ++i)
        CStatusBar::SetPaneText(i, FitText(i, m_fullTexts[static_cast<size_t>(i)]), TRUE);
}
