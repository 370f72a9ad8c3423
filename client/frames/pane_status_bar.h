// PaneStatusBar: a status bar whose panes share its width evenly and show paths: each pane's
// full text is kept and shown shortened to the pane's pixel width (the middle folders become
// "...") with "&" doubled, so that it shows as itself. It has no size grip.
#pragma once

#include <vector>

#include "framework/statusbar.h"

class PaneStatusBar : public CStatusBar
{
    DECLARE_DYNAMIC(PaneStatusBar)
public:
    PaneStatusBar() = default;

    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
                UINT nID = AFX_IDW_STATUS_BAR) override;
    // Keeps the full text and shows it fitted; an index outside the panes is ignored.
    BOOL SetPaneText(int nIndex, LPCSTR lpszNewText, BOOL bUpdate = TRUE);
    CString GetFullText(int nIndex) const;

protected:
    void OnSize(UINT nType, int cx, int cy);
    // The text as the pane shows it.
    CString FitText(int nIndex, const CString& text) const;

    std::vector<CString> m_fullTexts;

    DECLARE_MESSAGE_MAP()
};
