// CStatusBar: panes over the common status bar control.
#include "statusbar.h"

#include "dc.h"
#include "frame.h"

// Keeps the ids, styles, widths and texts of the panes in m_panes and pushes them to the status
// bar control, so the vector and not the control is the source for queries. UpdateParts sends the
// positions and ShowPane the text and drawing style; the setters call whichever their change
// requires. In the update pass, OnUpdateCmdUI sends a CStatusCmdUI along the frame's route for the
// indicators, and its overrides come back through the same setters. Setters that find nothing
// changed return early, which keeps repeated updates cheap.
IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)

BEGIN_MESSAGE_MAP(CStatusBar, CControlBar)
    ON_WM_SIZE()
END_MESSAGE_MAP()

namespace {

// The standard key indicators read the same in every program that does not
// give them texts of its own.
LPCSTR StandardIndicatorText(UINT nID)
{
    switch (nID) {
    case ID_INDICATOR_EXT: return "EXT";
    case ID_INDICATOR_CAPS: return "CAP";
    case ID_INDICATOR_NUM: return "NUM";
    case ID_INDICATOR_SCRL: return "SCRL";
    case ID_INDICATOR_OVR: return "OVR";
    case ID_INDICATOR_REC: return "REC";
    // Null makes SetIndicators report failure for an id that has no string of its own either.
    default: return nullptr;
    }
}

constexpr int kPanePadding = 8;  // room around a pane's text inside its borders
// The style bits that SB_SETTEXT understands. SBPS_DISABLED and SBPS_STRETCH belong to this class
// alone and must not reach the message, where they would be mixed with the pane index.
constexpr UINT kControlStyles = SBT_NOBORDERS | SBT_POPOUT | SBT_OWNERDRAW;

}  // namespace

// The update of one status bar pane: Enable shows or blanks its text, SetCheck
// pops it out, SetText sets the text.
class CStatusCmdUI : public CCmdUI
{
public:
    void Enable(BOOL bOn) override
    {
        m_bEnableChanged = TRUE;
        // The cast relies on OnUpdateCmdUI having put the bar in m_pOther.
        auto* pBar = static_cast<CStatusBar*>(m_pOther);
        // Only the disabled bit is replaced, so a pane's border and stretch styles survive an
        // update.
        UINT style = pBar->GetPaneStyle(static_cast<int>(m_nIndex)) & ~static_cast<UINT>(SBPS_DISABLED);
        if (!bOn)
            style |= SBPS_DISABLED;
        pBar->SetPaneStyle(static_cast<int>(m_nIndex), style);
    }
    void SetCheck(int nCheck) override
    {
        auto* pBar = static_cast<CStatusBar*>(m_pOther);
        UINT style = pBar->GetPaneStyle(static_cast<int>(m_nIndex)) & ~static_cast<UINT>(SBPS_POPOUT);
        if (nCheck != 0)
            style |= SBPS_POPOUT;
        pBar->SetPaneStyle(static_cast<int>(m_nIndex), style);
    }
    void SetRadio(BOOL bOn) override { SetCheck(bOn ? 1 : 0); }
    void SetText(LPCSTR lpszText) override
    {
        // The text changes but the pane's width does not: it stays as SetIndicators or SetPaneInfo
        // left it.
        static_cast<CStatusBar*>(m_pOther)->SetPaneText(static_cast<int>(m_nIndex), lpszText);
    }
};

BOOL CStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    return CreateEx(pParentWnd, 0, dwStyle, nID);
}

BOOL CStatusBar::CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, UINT nID)
{
    if (pParentWnd == nullptr)
        return FALSE;
    // The control's window class has to be registered before a window of it can be made.
    INITCOMMONCONTROLSEX icc = { sizeof icc, ICC_BAR_CLASSES };
    ::InitCommonControlsEx(&icc);

    // The frame places the bar: the control must not move or size itself.
    DWORD windowStyle = TakeBarStyle(dwStyle) | WS_CHILD | CCS_NOPARENTALIGN | CCS_NOMOVEY | CCS_NODIVIDER |
                        CCS_NORESIZE;
    // UpdateParts later reads this style back to keep the panes clear of the grip.
    if (pParentWnd->GetStyle() & WS_THICKFRAME)
        dwCtrlStyle |= SBARS_SIZEGRIP;
    if (!CWnd::CreateEx(0, STATUSCLASSNAMEA, nullptr, windowStyle | dwCtrlStyle, CRect(0, 0, 0, 0), pParentWnd, nID))
        return FALSE;
    AttachToFrame();
    return TRUE;
}

int CStatusBar::TextWidth(LPCSTR lpszText) const
{
    CClientDC dc(const_cast<CStatusBar*>(this));
    HFONT hFont = GetFontHandle();
    // Measures in the bar's own font, since the default font of the DC would give widths that do
    // not fit the text drawn.
    HGDIOBJ old = hFont != nullptr ? dc.SelectObject(hFont) : nullptr;
    const int width = dc.GetTextExtent(lpszText, lstrlenA(lpszText)).cx;
    if (old != nullptr)
        dc.SelectObject(old);
    return width;
}

BOOL CStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount)
{
    if (nIDCount < 0)
        return FALSE;
    BOOL result = TRUE;
    // Earlier panes are dropped with their texts and widths, so a second call starts afresh.
    m_panes.assign(static_cast<size_t>(nIDCount), Pane());
    for (int i = 0; i < nIDCount; ++i) {
        Pane& pane = m_panes[static_cast<size_t>(i)];
        pane.nID = lpIDArray != nullptr ? lpIDArray[i] : ID_SEPARATOR;
        if (pane.nID == ID_SEPARATOR) {
            // The first free-text pane is the message pane: it takes the room left over.
            if (i == 0)
                pane.nStyle = SBPS_NOBORDERS | SBPS_STRETCH;
            // A separator after the first keeps width 0 and so takes only the padding of 8 pixels,
            // until SetPaneInfo gives it a width or the stretch style.
            continue;
        }
        if (!pane.text.LoadString(pane.nID) || pane.text.IsEmpty()) {
            if (LPCSTR standard = StandardIndicatorText(pane.nID))
                pane.text = standard;
            else
                result = FALSE;
        }
        // The width is fixed from this text, also for a pane that starts out disabled, so
        // indicators going on and off do not shift their neighbours.
        pane.cxText = TextWidth(pane.text);
    }
    // The parts must exist in the control before texts can be put into them.
    UpdateParts();
    for (int i = 0; i < nIDCount; ++i)
        ShowPane(i);
    if (m_pFrame != nullptr)
        m_pFrame->RecalcLayout();
    return result;
}

int CStatusBar::CommandToIndex(UINT nIDFind) const
{
    // The first match wins, so with several separators only the first can be found by id.
    for (size_t i = 0; i < m_panes.size(); ++i) {
        if (m_panes[i].nID == nIDFind)
            return static_cast<int>(i);
    }
    return -1;
}

UINT CStatusBar::GetItemID(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() ? m_panes[static_cast<size_t>(nIndex)].nID : 0;
}

void CStatusBar::GetItemRect(int nIndex, LPRECT lpRect) const
{
    ::SetRectEmpty(lpRect);
    if (nIndex >= 0 && nIndex < GetCount())
        ::SendMessageA(m_hWnd, SB_GETRECT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpRect));
}

void CStatusBar::GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const
{
    if (nIndex < 0 || nIndex >= GetCount()) {
        nID = 0;
        nStyle = 0;
        cxWidth = 0;
        return;
    }
    const Pane& pane = m_panes[static_cast<size_t>(nIndex)];
    nID = pane.nID;
    nStyle = pane.nStyle;
    cxWidth = pane.cxText;
}

void CStatusBar::SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth)
{
    if (nIndex < 0 || nIndex >= GetCount())
        return;
    Pane& pane = m_panes[static_cast<size_t>(nIndex)];
    pane.nID = nID;
    pane.nStyle = nStyle;
    pane.cxText = cxWidth > 0 ? cxWidth : 0;
    // A new width moves the edges of the panes after this one too, so all parts are worked out
    // again. The pane's text is kept.
    UpdateParts();
    ShowPane(nIndex);
}

UINT CStatusBar::GetPaneStyle(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() ? m_panes[static_cast<size_t>(nIndex)].nStyle : 0;
}

void CStatusBar::SetPaneStyle(int nIndex, UINT nStyle)
{
    if (nIndex < 0 || nIndex >= GetCount())
        return;
    Pane& pane = m_panes[static_cast<size_t>(nIndex)];
    if (pane.nStyle == nStyle)
        return;
    // Of the style bits only SBPS_STRETCH affects the widths; for the others, showing the pane
    // again is enough.
    const bool stretchChanged = ((pane.nStyle ^ nStyle) & SBPS_STRETCH) != 0;
    pane.nStyle = nStyle;
    if (stretchChanged)
        UpdateParts();
    ShowPane(nIndex);
}

CString CStatusBar::GetPaneText(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() ? m_panes[static_cast<size_t>(nIndex)].text : CString();
}

BOOL CStatusBar::SetPaneText(int nIndex, LPCSTR lpszNewText, BOOL bUpdate)
{
    if (nIndex < 0 || nIndex >= GetCount())
        return FALSE;
    Pane& pane = m_panes[static_cast<size_t>(nIndex)];
    // Null counts as an empty text.
    const CString text = lpszNewText != nullptr ? lpszNewText : "";
    if (pane.text == text)
        return TRUE;
    pane.text = text;
    ShowPane(nIndex);
    // bUpdate governs only this extra repaint; ShowPane has passed the text to the control either
    // way.
    if (bUpdate && m_hWnd != nullptr) {
        CRect rect;
        GetItemRect(nIndex, &rect);
        InvalidateRect(&rect, TRUE);
    }
    return TRUE;
}

void CStatusBar::ShowPane(int nIndex)
{
    // Without a window the change stays in m_panes only.
    if (m_hWnd == nullptr || nIndex < 0 || nIndex >= GetCount())
        return;
    const Pane& pane = m_panes[static_cast<size_t>(nIndex)];
    // The stored text is not touched, so GetPaneText still returns it and enabling the pane brings
    // it back.
    LPCSTR shown = (pane.nStyle & SBPS_DISABLED) ? "" : static_cast<LPCSTR>(pane.text);
    ::SendMessageA(m_hWnd, SB_SETTEXTA, static_cast<WPARAM>(nIndex) | (pane.nStyle & kControlStyles),
                   reinterpret_cast<LPARAM>(shown));
}

void CStatusBar::UpdateParts()
{
    if (m_hWnd == nullptr || m_panes.empty())
        return;
    CRect client;
    GetClientRect(&client);
    // Example: 400 pixels, a stretching pane with no text and two indicators of 30 give fixed = 8
    // + 38 + 38 = 84 and spare = 316. The right edges become 324, 362 and 400.
    int available = client.Width();
    if (GetStyle() & SBARS_SIZEGRIP)
        available -= ::GetSystemMetrics(SM_CXVSCROLL);

    // Fixed panes get their text width and padding; stretching panes share what is left.
    int fixed = 0;
    int stretching = 0;
    for (const Pane& pane : m_panes) {
        if (pane.nStyle & SBPS_STRETCH)
            ++stretching;
        fixed += pane.cxText + kPanePadding;
    }
    int spare = available - fixed;
    // On a bar too narrow for its panes, the stretching ones fall back to their minimum and the
    // rightmost panes run past the edge.
    if (spare < 0)
        spare = 0;

    // SB_SETPARTS wants the right edge of each part, not its width, hence the running sum.
    std::vector<int> edges(m_panes.size());
    int right = 0;
    int stretchSeen = 0;
    for (size_t i = 0; i < m_panes.size(); ++i) {
        const Pane& pane = m_panes[i];
        int width = pane.cxText + kPanePadding;
        if (pane.nStyle & SBPS_STRETCH) {
            // Counting the stretching panes finds the last one: a spare of 101 over two panes
            // gives 50 and then 101 - 50 = 51, so no pixel is lost to rounding.
            ++stretchSeen;
            // The last stretching pane takes the remainder of the division.
            width += stretchSeen == stretching ? spare - (spare / stretching) * (stretching - 1) : spare / stretching;
        }
        right += width;
        edges[i] = right;
    }
    ::SendMessageA(m_hWnd, SB_SETPARTS, static_cast<WPARAM>(edges.size()), reinterpret_cast<LPARAM>(edges.data()));
}

void CStatusBar::OnSize(UINT nType, int cx, int cy)
{
    CControlBar::OnSize(nType, cx, cy);
    // The room for stretching panes depends on the bar's width, so the edges are worked out again
    // on each size change.
    UpdateParts();
}

CSize CStatusBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz)
{
    CSize size = CControlBar::CalcFixedLayout(bStretch, bHorz);
    CClientDC dc(this);
    HFONT hFont = GetFontHandle();
    // A font is always selected, the stock one if the bar has none, so there is always an old
    // object to put back.
    HGDIOBJ old = dc.SelectObject(hFont != nullptr ? static_cast<HGDIOBJ>(hFont) : ::GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICA tm = {};
    dc.GetTextMetrics(&tm);
    dc.SelectObject(old);
    // Starts as zeros, so the height is still usable if the control does not fill it in.
    int borders[3] = {};
    ::SendMessageA(m_hWnd, SB_GETBORDERS, 0, reinterpret_cast<LPARAM>(borders));
    // Only the height is replaced; the width stays as the base class gave it. A text height of 13
    // and a border of 2 give 13 + 4 + 6 = 23.
    size.cy = tm.tmHeight + 2 * borders[1] + 6;
    return size;
}

void CStatusBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL)
{
    // One object serves the whole pass; only the index and id change from pane to pane.
    CStatusCmdUI state;
    state.m_pOther = this;
    state.m_nIndexMax = static_cast<UINT>(GetCount());
    for (int i = 0; i < GetCount(); ++i) {
        const UINT id = m_panes[static_cast<size_t>(i)].nID;
        // Free-text panes have no command of their own; their text is set directly with
        // SetPaneText.
        if (id == ID_SEPARATOR)
            continue;
        state.m_nIndex = static_cast<UINT>(i);
        state.m_nID = id;
        // Indicators without a handler keep their text: no automatic disabling here.
        state.DoUpdate(pTarget, FALSE);
    }
}
