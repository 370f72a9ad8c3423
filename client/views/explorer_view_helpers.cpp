// What the two Explorer panes share (see explorer_view_helpers.h).
#include "explorer_view_helpers.h"

#include "client_app.h"
#include "explorer_frame.h"
#include "file_system_document.h"
#include "framework/cmdids.h"
#include "framework/cmdui.h"
#include "framework/oledata.h"
#include "resource.h"

// While a name is edited in place the frame's accelerators are off, so Delete, Backspace and F2
// reach the edit control.
void EnableFrameAccelerators(CWnd* view, BOOL enable)
{
    if (auto* frame = dynamic_cast<ExplorerFrame*>(view->GetParentFrame()))
        frame->EnableAccelerators(enable);
}

// The end of an in-place name edit in either view: the accelerators come back and a name that
// was entered renames the item (null text: the edit was cancelled). The view's node or row is
// not changed here: the document lists the folder again, so the item is held while it runs.
void EndNameEdit(CWnd* view, FileSystemDocument* document, FileSystemCacheNode* item, LPCSTR text)
{
    EnableFrameAccelerators(view, TRUE);
    if (document == nullptr || item == nullptr || text == nullptr)
        return;
    document->AddItemReference(item);
    document->RenameItem(item, text);
    document->ReleaseItem(item);
}


BOOL RefuseWhileBusy(bool busy, UINT id, int code, void* extra)
{
    if (!busy)
        return FALSE;
    switch (id) {
    case ID_EDIT_COPY:
    case ID_EDIT_PASTE:
    case ID_FILE_OPEN_ITEM:
    case ID_FILE_OPEN_WITH:
    case ID_FILE_DOWNLOAD:
    case ID_FILE_DELETE:
    case ID_FILE_RENAME:
    case ID_FILE_PROPERTIES:
    case ID_EDIT_COPY_URL:
    case ID_EDIT_COPY_PATH:
    case ID_FILE_SET_INITIAL_DIRECTORY:
        break;
    default:
        return FALSE;
    }
    if (code == CN_UPDATE_COMMAND_UI) {
        if (auto* cmdUI = static_cast<CCmdUI*>(extra))
            cmdUI->Enable(FALSE);
        return TRUE;
    }
    return code == CN_COMMAND;
}

BOOL SetBusyCursor(bool busy, UINT hitTest)
{
    if (!busy || hitTest != HTCLIENT)
        return FALSE;
    ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
    return TRUE;
}

void ShowBusyChange(HWND pane, bool busy)
{
    POINT cursor = {};
    RECT window = {};
    ::GetCursorPos(&cursor);
    ::GetWindowRect(pane, &window);
    if (::PtInRect(&window, cursor))
        ::SetCursor(::LoadCursorA(nullptr, busy ? IDC_WAIT : IDC_ARROW));
}

DWORD DragItemsOut(FileSystemDocument* document, const std::vector<FileSystemCacheNode*>& items,
                   COleDropSource* dropSource)
{
    if (document == nullptr || items.empty())
        return DROPEFFECT_NONE;
    COleDataSource* source = document->CreateDataSource(items);
    if (source == nullptr)
        return DROPEFFECT_NONE;
    ClientApp* app = GetClientApp();
    if (app != nullptr)
        app->m_dragInProgress = 1;  // prompts wait while a drag runs
    const DWORD effect = source->DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK, nullptr, dropSource);
    if (app != nullptr)
        app->m_dragInProgress = 0;
    delete source;
    return effect;
}

BOOL DropOnto(FileSystemDocument* document, FileSystemCacheNode* target, COleDataObject* data, DROPEFFECT effect)
{
    if (document == nullptr || target == nullptr)
        return FALSE;
    document->AddItemReference(target);
    const int kind = (effect & DROPEFFECT_COPY) ? 0 : (effect & DROPEFFECT_MOVE) ? 1 : 2;
    const BOOL dropped = document->Drop(target, data, kind);
    document->ReleaseItem(target);
    return dropped;
}

DROPEFFECT DropMenuOnto(FileSystemDocument* document, FileSystemCacheNode* target, COleDataObject* data,
                        POINT point, HWND pane)
{
    if (document == nullptr || target == nullptr)
        return DROPEFFECT_NONE;
    ::ClientToScreen(pane, &point);
    document->AddItemReference(target);
    const DROPEFFECT effect = document->DropMenu(target, data, CPoint(point.x, point.y), pane);
    document->ReleaseItem(target);
    return effect;
}
