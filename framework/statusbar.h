// CStatusBar: a row of text panes at the bottom of a frame (the common status
// bar control, "msctls_statusbar32").
//
// Panes are set up from an array of ids (SetIndicators): ID_SEPARATOR gives a
// free-text pane that takes the room left over (SBPS_STRETCH); any other id is
// an indicator whose text is its string resource and whose width fits that
// text. In idle time each indicator is updated through the frame's command
// route (ON_UPDATE_COMMAND_UI): a disabled indicator shows no text.
//
// Pane 0 of the frame's bar with id AFX_IDW_STATUS_BAR shows the fly-by help
// and "Ready" (CFrameWnd::SetMessageText). A frame may have several status
// bars; they stack upwards from the bottom edge in the order they were made.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <vector>

#include "cmdids.h"
#include "controlbar.h"
#include "cstring.h"

// Pane styles.
#define SBPS_NORMAL 0x0000
#define SBPS_NOBORDERS SBT_NOBORDERS
#define SBPS_POPOUT SBT_POPOUT
#define SBPS_OWNERDRAW SBT_OWNERDRAW
#define SBPS_DISABLED 0x04000000  // the pane shows no text
#define SBPS_STRETCH 0x08000000   // the pane takes the room the others leave

class CStatusBar : public CControlBar
{
    DECLARE_DYNAMIC(CStatusBar)
public:
    CStatusBar() = default;

    // dwStyle: window and bar styles; a resizable parent gives the bar a size grip.
    virtual BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
                        UINT nID = AFX_IDW_STATUS_BAR);
    // dwCtrlStyle: styles of the control itself (SBARS_SIZEGRIP, ...).
    virtual BOOL CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle = 0,
                          DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, UINT nID = AFX_IDW_STATUS_BAR);

    // One pane per id; lpIDArray null gives nIDCount empty free-text panes. The key
    // indicators (ID_INDICATOR_CAPS, ...) read "CAP", "NUM", ... unless the program's string
    // table has texts for them. FALSE when another indicator has no string (its pane is
    // still made, empty).
    BOOL SetIndicators(const UINT* lpIDArray, int nIDCount);

    int GetCount() const { return static_cast<int>(m_panes.size()); }
    // The index of the pane with the id; -1 when none.
    int CommandToIndex(UINT nIDFind) const;
    UINT GetItemID(int nIndex) const;
    void GetItemRect(int nIndex, LPRECT lpRect) const;

    // Width in pixels of the pane's text area; a stretching pane's width is its minimum.
    void GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const;
    void SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth);
    UINT GetPaneStyle(int nIndex) const;
    void SetPaneStyle(int nIndex, UINT nStyle);

    // The pane's text; an index outside the panes gives an empty text / does nothing (FALSE).
    CString GetPaneText(int nIndex) const;
    void GetPaneText(int nIndex, CString& rString) const { rString = GetPaneText(nIndex); }
    BOOL SetPaneText(int nIndex, LPCSTR lpszNewText, BOOL bUpdate = TRUE);

    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;

protected:
    struct Pane
    {
        UINT nID = 0;
        UINT nStyle = SBPS_NORMAL;
        int cxText = 0;  // width of the text area
        CString text;
    };

    // Gives the control its part edges from the panes' widths and the bar's width.
    void UpdateParts();
    // Shows a pane's text and style in the control.
    void ShowPane(int nIndex);
    int TextWidth(LPCSTR lpszText) const;

    void OnSize(UINT nType, int cx, int cy);

    std::vector<Pane> m_panes;

    friend class CStatusCmdUI;

    DECLARE_MESSAGE_MAP()
};
