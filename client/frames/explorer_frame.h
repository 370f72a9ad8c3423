// ExplorerFrame and ExplorerTriFrame: the child frames of the Explorer windows.
//
// ExplorerFrame (local windows): the folder tree and the item list side by side in a static
// splitter, with a one-pane status bar. ExplorerTriFrame (remote windows) puts that splitter in
// row 0 of an outer splitter whose row 1 is the command-log pane, which Ctrl+L removes and
// makes again. Both take their state (status bar shown, height of the row above the log pane
// or -1 without it, tree width) from "Local ExplorerFrame State" or "Remote ExplorerFrame
// State" when created and write it back when destroyed.
#pragma once

#include "framework/mdi.h"
#include "framework/splitter.h"
#include "framework/statusbar.h"

class CCmdUI;
class ExplorerListView;
class FileSystemCacheNode;
class ProfileFrameState;
class ProfileWindowPlacement;

class ExplorerFrame : public CMDIChildWnd
{
    DECLARE_DYNCREATE(ExplorerFrame)
public:
    ExplorerFrame() = default;

    CStatusBar m_statusBar;
    CSplitterWnd m_panes;  // tree | list

    CWnd* GetTreeView() const { return m_panes.GetPane(0, 0); }
    CWnd* GetListView() const { return m_panes.GetPane(0, 1); }
    void SetStatusBarText(LPCSTR text);
    // The item of the tree's selected node (null without one).
    FileSystemCacheNode* GetCurrentFolder() const;
    // Sets whether accelerators work (label editing clears it); the previous value.
    BOOL EnableAccelerators(BOOL enable);

    BOOL PreTranslateMessage(MSG* pMsg) override;
    // The pane's status bar shows the document's texts ("%d entries"), not the idle or fly-by
    // texts of the frame.
    CWnd* GetMessageBar() override { return nullptr; }
    void ActivateFrame(int nCmdShow = -1) override;

protected:
    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
    BOOL OnCreateClient(LPCREATESTRUCTA lpcs, CCreateContext* pContext) override;
    // Status bar and the tree/list splitter inside parent (this frame, or the outer splitter).
    BOOL CreateExplorerPanes(CWnd* parent, UINT id, CCreateContext* pContext, int treeWidth, int clientWidth);
    void OnDestroy();
    // Tab and Shift+Tab: the list when the tree is active, else the tree.
    void OnSwitchPane();
    // A caption set after the window was listed (a remote window is named once its session is
    // read) is written into the Window menu's list of windows too.
    LRESULT OnSetText(WPARAM wParam, LPARAM lParam);

    // The view commands (explorer_frame_commands.cpp): they act on the list pane.
    ExplorerListView* GetExplorerList() const;
    void OnViewMode(UINT id);
    void OnUpdateViewMode(CCmdUI* pCmdUI);
    void OnArrangeByName();
    void OnArrangeBy(UINT id);
    void OnAutoArrange();
    void OnUpdateAutoArrange(CCmdUI* pCmdUI);
    void OnLineUpIcons();
    void OnUpdateLineUpIcons(CCmdUI* pCmdUI);
    void OnSelectAll();
    void OnInvertSelection();
    void OnUpdateAlwaysEnabled(CCmdUI* pCmdUI);
    void OnUpOneLevel();
    void OnUpdateUpOneLevel(CCmdUI* pCmdUI);
    // Stores the window's placement for the next window of its kind.
    void SavePlacement();

    // The frame state this window reads and writes (local or remote, by its document).
    ProfileFrameState* GetFrameState() const;
    bool IsLocal() const { return m_isLocal; }

    bool m_isLocal = true;
    BOOL m_acceleratorsEnabled = TRUE;

    DECLARE_MESSAGE_MAP()
};

class ExplorerTriFrame : public ExplorerFrame
{
    DECLARE_DYNCREATE(ExplorerTriFrame)
public:
    ExplorerTriFrame() = default;

    CSplitterWnd m_outer;  // row 0: the tree/list splitter; row 1: the log pane when shown
    BOOL IsLogShown() const { return m_logShown; }
    CWnd* GetLogView() const { return m_logShown ? m_outer.GetPane(1, 0) : nullptr; }

protected:
    BOOL OnCreateClient(LPCREATESTRUCTA lpcs, CCreateContext* pContext) override;
    void OnDestroy();
    void OnToggleLog();
    void OnUpdateToggleLog(CCmdUI* pCmdUI);

    BOOL m_logShown = TRUE;

    DECLARE_MESSAGE_MAP()
};
