// The panes of an Explorer window: the folder tree, the item list and the command-log pane.
// They show their document's items as the documents and caches are built; until then the
// tree and the list are empty controls of the right kind.
#pragma once

#include "framework/ctrlview.h"

class ExplorerTreeView : public CTreeView
{
    DECLARE_DYNCREATE(ExplorerTreeView)
public:
    ExplorerTreeView() = default;

protected:
    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
};

class ExplorerListView : public CListView
{
    DECLARE_DYNCREATE(ExplorerListView)
public:
    ExplorerListView() = default;

protected:
    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
};
