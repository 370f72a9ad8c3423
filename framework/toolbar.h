// CToolBar: a row of command buttons along the top of a frame (the common tool
// bar control, "ToolbarWindow32").
//
// Buttons come from a tool bar resource (LoadToolBar: image size and command
// ids, with a bitmap of the same id) or from a bitmap and an id array
// (LoadBitmap, SetButtons); ID_SEPARATOR makes a gap. Pressing a button sends
// its command to the frame. In idle time every button is brought up to date
// through the frame's command route (ON_UPDATE_COMMAND_UI; buttons without a
// handler are disabled).
//
// With CBRS_TOOLTIPS a button's tip is the text after the last "\n" of its
// command's string (the frame answers the tip requests); with CBRS_FLYBY the
// frame's status bar shows the text before the first "\n" while the mouse is
// over the button.
//
// The user can rearrange the buttons (Customize, or a double click when the
// bar has the CCS_ADJUSTABLE style): the dialog offers the buttons the bar was
// loaded with. SaveState and RestoreState keep the arrangement in the registry
// (the control's own format). A derived bar may answer the customisation
// notifications itself with ON_NOTIFY_REFLECT entries, which come first.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <vector>

#include "cmdids.h"
#include "controlbar.h"
#include "toolbarctrl.h"

class CToolBar : public CControlBar
{
    DECLARE_DYNAMIC(CToolBar)
public:
    CToolBar();
    ~CToolBar() override;

    // The control wrapper for the bar's own window (borrowed: it never destroys it).
    CToolBarCtrl& GetToolBarCtrl() const;

    // dwStyle: window and bar styles (CBRS_); the bar is made without the control's flat look.
    virtual BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP,
                        UINT nID = AFX_IDW_TOOLBAR);
    // dwCtrlStyle: styles of the control itself (TBSTYLE_FLAT, CCS_ADJUSTABLE, ...).
    virtual BOOL CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle = TBSTYLE_FLAT,
                          DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, UINT nID = AFX_IDW_TOOLBAR);

    // Button and image sizes in pixels (default 23x22 and 16x15); before the bitmap is loaded.
    void SetSizes(SIZE sizeButton, SIZE sizeImage);
    // The images: one bitmap resource, the images side by side.
    BOOL LoadBitmap(UINT nIDResource);
    // A tool bar resource and the bitmap of the same id. FALSE for a missing or malformed resource.
    BOOL LoadToolBar(UINT nIDResource);
    // Replaces the buttons: one per id, images in order, ID_SEPARATOR a gap. These
    // buttons are also what the customisation dialog offers.
    BOOL SetButtons(const UINT* lpIDArray, int nIDCount);

    int GetCount() const;
    // The index of the first button with the command; -1 when none.
    int CommandToIndex(UINT nIDFind) const;
    UINT GetItemID(int nIndex) const;  // ID_SEPARATOR for a gap or an index out of range
    void GetItemRect(int nIndex, LPRECT lpRect) const;
    // TBSTYLE_ style and TBSTATE_ state of a button (by index).
    UINT GetButtonStyle(int nIndex) const;
    void SetButtonStyle(int nIndex, UINT nStyle);
    UINT GetButtonState(int nIndex) const;
    void GetButtonInfo(int nIndex, UINT& nID, UINT& nStyle, int& iImage) const;
    void SetButtonInfo(int nIndex, UINT nID, UINT nStyle, int iImage);

    // --- Customisation ---------------------------------------------------------------------
    // Shows the control's customise dialog (modal).
    void Customize();
    // The arrangement in a registry value under hKeyRoot\lpszSubKey (made when missing).
    BOOL SaveState(HKEY hKeyRoot, LPCSTR lpszSubKey, LPCSTR lpszValueName);
    // Restores a saved arrangement; FALSE when none is stored or it cannot be read.
    BOOL RestoreState(HKEY hKeyRoot, LPCSTR lpszSubKey, LPCSTR lpszValueName);

    void SetBarStyle(DWORD dwStyle);
    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;

protected:
    // Fly-by help: the prompt of the button under the mouse, "Ready" when it leaves.
    void OnMouseMove(UINT nFlags, CPoint point);
    LRESULT OnMouseLeave(WPARAM wParam, LPARAM lParam);
    void ShowFlyBy(UINT nID);

    // The customisation notifications (reflected from the frame).
    BOOL OnQueryInsert(NMHDR* pNMHDR, LRESULT* pResult);
    BOOL OnQueryDelete(NMHDR* pNMHDR, LRESULT* pResult);
    BOOL OnGetButtonInfoA(NMHDR* pNMHDR, LRESULT* pResult);
    BOOL OnGetButtonInfoW(NMHDR* pNMHDR, LRESULT* pResult);
    BOOL OnToolBarChange(NMHDR* pNMHDR, LRESULT* pResult);
    BOOL OnReset(NMHDR* pNMHDR, LRESULT* pResult);
    BOOL OnRestore(NMHDR* pNMHDR, LRESULT* pResult);

    CSize m_sizeButton;
    CSize m_sizeImage;
    std::vector<TBBUTTON> m_available;  // the buttons the bar was loaded with
    UINT m_nFlyByID = 0;                // command whose prompt the status bar shows
    mutable CToolBarCtrl m_toolBarCtrl;  // borrowed view of this window

    DECLARE_MESSAGE_MAP()
};

// The tool bar resource type (a tool bar statement of a resource script).
#define RT_TOOLBAR MAKEINTRESOURCEA(241)

namespace fw {

// A tool bar resource read: image size and the command ids (0 for a gap).
struct ToolBarTemplate
{
    int imageWidth = 0;
    int imageHeight = 0;
    std::vector<UINT> ids;
};

// Reads a tool bar resource. Two layouts exist: 16-bit fields (version 1, width,
// height, count, ids) as the platform's resource compiler writes them, and 32-bit
// fields without a version (width, height, count, ids) as GNU windres writes them.
// FALSE for data that fits neither (wrong size, zero or implausible image size).
BOOL ParseToolBarResource(const void* pData, DWORD cbData, ToolBarTemplate& result);

}  // namespace fw
