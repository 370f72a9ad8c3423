// ExplorerFrame: the view commands of an Explorer window (view mode, arrangement, selection,
// Up One Level, switching panes) and its placement at close (see explorer_frame.h).
#include "explorer_frame.h"

#include <commctrl.h>

#include "client_app.h"
#include "config/global_configuration.h"
#include "explorer_views.h"
#include "framework/cmdui.h"
#include "resource.h"

// Passes the view commands of the menu to the list pane and stores the window's placement. The
// list's handlers fetch it through GetExplorerList, which gives null when the pane is missing or
// has no window; they then do nothing, and the update handlers that ask for the list disable their
// items. ModeOfCommand serves both the command and its radio mark, so the two agree on the mode.
// SavePlacement runs from OnDestroy, and ActivateFrame reads its result for a later window.
ExplorerListView* ExplorerFrame::GetExplorerList() const
{
    auto* list = dynamic_cast<ExplorerListView*>(GetListView());
    return list != nullptr && list->GetSafeHwnd() != nullptr ? list : nullptr;
}

void ExplorerFrame::OnSwitchPane()
{
    auto* tree = dynamic_cast<CView*>(GetTreeView());
    auto* list = dynamic_cast<CView*>(GetListView());
    if (tree == nullptr || list == nullptr)
        return;
    CView* next = GetActiveView() == tree ? list : tree;
    SetActiveView(next);
    next->SetFocus();
}

namespace {

// The message map sends a range of ids here; Details, like any id not named, falls to the default
// and gives report mode.
DWORD ModeOfCommand(UINT id)
{
    switch (id) {
    case ID_VIEW_LARGEICON:
        return LVS_ICON;
    case ID_VIEW_SMALLICON:
        return LVS_SMALLICON;
    case ID_VIEW_LIST:
        return LVS_LIST;
    default:
        return LVS_REPORT;
    }
}

// The modes are values, not flags: LVS_ICON is 0 and LVS_LIST is 3, which includes the bit of
// LVS_SMALLICON (2), so they are compared with == and not masked.
bool IsIconMode(DWORD mode)
{
    return mode == LVS_ICON || mode == LVS_SMALLICON;
}

}  // namespace

void ExplorerFrame::OnViewMode(UINT id)
{
    if (ExplorerListView* list = GetExplorerList())
        list->SetViewMode(ModeOfCommand(id));
}

void ExplorerFrame::OnUpdateViewMode(CCmdUI* pCmdUI)
{
    ExplorerListView* list = GetExplorerList();
    pCmdUI->Enable(list != nullptr);
    pCmdUI->SetRadio(list != nullptr && list->GetViewMode() == ModeOfCommand(pCmdUI->m_nID));
}

void ExplorerFrame::OnArrangeByName()
{
    OnArrangeBy(ID_VIEW_BYNAME);
}

// by Name, Size, Type and Date: the list's sort keys 0 to 3.
void ExplorerFrame::OnArrangeBy(UINT id)
{
    ExplorerListView* list = GetExplorerList();
    if (list == nullptr)
        return;
    // ID_VIEW_BYNAME, passed on by OnArrangeByName, matches none of the three tests and gives 0.
    const int key = id == ID_VIEW_BYSIZE ? 1 : id == ID_VIEW_BYTYPE ? 2 : id == ID_VIEW_BYDATE ? 3 : 0;
    list->SortByColumn(key);
}

void ExplorerFrame::OnAutoArrange()
{
    if (ExplorerListView* list = GetExplorerList())
        list->SetAutoArrange(!list->IsAutoArrange());
}

void ExplorerFrame::OnUpdateAutoArrange(CCmdUI* pCmdUI)
{
    ExplorerListView* list = GetExplorerList();
    pCmdUI->Enable(list != nullptr && IsIconMode(list->GetViewMode()));
    pCmdUI->SetCheck(list != nullptr && list->IsAutoArrange() ? 1 : 0);
}

void ExplorerFrame::OnLineUpIcons()
{
    ExplorerListView* list = GetExplorerList();
    if (list != nullptr && IsIconMode(list->GetViewMode()))
        list->LineUpIcons();
}

void ExplorerFrame::OnUpdateLineUpIcons(CCmdUI* pCmdUI)
{
    ExplorerListView* list = GetExplorerList();
    pCmdUI->Enable(list != nullptr && IsIconMode(list->GetViewMode()));
}

void ExplorerFrame::OnSelectAll()
{
    ExplorerListView* list = GetExplorerList();
    if (list == nullptr)
        return;
    // The list becomes the active view and takes the focus before it selects, so the keys and
    // commands that follow act on the selection just made.
    SetActiveView(list);
    list->SetFocus();
    list->SelectAll();
}

void ExplorerFrame::OnInvertSelection()
{
    ExplorerListView* list = GetExplorerList();
    if (list == nullptr)
        return;
    SetActiveView(list);
    list->SetFocus();
    list->InvertSelection();
}

void ExplorerFrame::OnUpdateAlwaysEnabled(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
}

void ExplorerFrame::OnUpOneLevel()
{
    if (ExplorerListView* list = GetExplorerList())
        list->GoUp();
}

void ExplorerFrame::OnUpdateUpOneLevel(CCmdUI* pCmdUI)
{
    ExplorerListView* list = GetExplorerList();
    pCmdUI->Enable(list != nullptr && list->CanGoUp());
}

void ExplorerFrame::SavePlacement()
{
    ClientApp* app = GetClientApp();
    GlobalConfiguration* config = app != nullptr ? app->GetGlobalConfiguration() : nullptr;
    WINDOWPLACEMENT placement = {};
    // GetWindowPlacement needs length set beforehand.
    placement.length = sizeof placement;
    if (config == nullptr || m_hWnd == nullptr || !::GetWindowPlacement(m_hWnd, &placement))
        return;
    ProfileWindowPlacement& saved = m_isLocal ? config->m_localFrameWindowSize : config->m_remoteFrameWindowSize;
    // The structure and its text are set together; ActivateFrame reads the structure, so the next
    // window in this run already gets the new placement.
    saved.m_placement = placement;
    saved.m_text.m_value = saved.Format();
}
