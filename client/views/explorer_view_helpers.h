// Helpers the Explorer tree and list panes share.
#pragma once

#include <windows.h>

#include <vector>

#include "framework/oledata.h"

class CWnd;
class FileSystemCacheNode;
class FileSystemDocument;

// The comparison context of a pane's sort callback.
struct SortContext
{
    FileSystemDocument* document;
    DWORD column;
};

// While a name is edited in place the frame's accelerators are off, so Delete, Backspace and F2
// reach the edit control.
void EnableFrameAccelerators(CWnd* view, BOOL enable);
// The end of an in-place name edit in either view: the accelerators come back and a name that
// was entered renames the item (null text: the edit was cancelled).
void EndNameEdit(CWnd* view, FileSystemDocument* document, FileSystemCacheNode* item, LPCSTR text);

// While its pane is busy an item command (copy, paste, open, download, delete, rename,
// properties, the copies of URL and path, the initial folder) is greyed and does nothing: TRUE
// when the command or its update was answered here.
BOOL RefuseWhileBusy(bool busy, UINT id, int code, void* extra);

// A busy pane shows the wait cursor over its client area: TRUE when it was set here.
BOOL SetBusyCursor(bool busy, UINT hitTest);
// The cursor over the pane changes at once when its busy state does.
void ShowBusyChange(HWND pane, bool busy);

// Drags items out with the document's data source (copy, move and link allowed); the
// application's drag flag is set while the drag runs. The effect, or DROPEFFECT_NONE.
DWORD DragItemsOut(FileSystemDocument* document, const std::vector<FileSystemCacheNode*>& items,
                   COleDropSource* dropSource);
// A left-button drop onto target: the document's drop with mode 0 for a copy, 1 for a move, 2 for
// a link (copy tested first). The target is held meanwhile.
BOOL DropOnto(FileSystemDocument* document, FileSystemCacheNode* target, COleDataObject* data, DROPEFFECT effect);
// A right-button drop onto target: the document's drop menu at the pane's client point; its
// answer is the effect.
DROPEFFECT DropMenuOnto(FileSystemDocument* document, FileSystemCacheNode* target, COleDataObject* data,
                        POINT point, HWND pane);
