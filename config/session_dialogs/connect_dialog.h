// ConnectDialog: the session manager. A resizable modal dialog showing the session database's
// folders and sessions as a tree under "FTP Sites", with a toolbar, a context menu, Ctrl+X/C/V,
// the OLE clipboard and drag and drop inside the tree. Connect loads the chosen session into the
// caller's configuration and ends with OK. In pick mode it serves as a session chooser ("OK" and
// "Cancel", no Connect command). Everything it does to the database goes through ConnectModel.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "config/session_configuration.h"
#include "connect_model.h"
#include "framework/cstring.h"
#include "framework/dialog.h"
#include "framework/droptarget.h"

class ConnectDialog;

// Forwards the tree's drag and drop calls to the dialog.
class ConnectDropTarget : public COleDropTarget
{
public:
    explicit ConnectDropTarget(ConnectDialog* dialog) : m_dialog(dialog) {}
    DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
    DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
    void OnDragLeave(CWnd* pWnd) override;
    BOOL OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point) override;
    DROPEFFECT OnDragScroll(CWnd* pWnd, DWORD dwKeyState, CPoint point) override;

private:
    ConnectDialog* m_dialog;
};

class ConnectDialog : public CDialog
{
    DECLARE_DYNAMIC(ConnectDialog)
public:
    ConnectDialog(SessionConfiguration& result, CWnd* pParent = nullptr);
    ~ConnectDialog() override;

    void SetPickMode(LPCSTR path, BOOL pick);

    // Drag and drop over the tree (from ConnectDropTarget).
    DROPEFFECT DragOver(COleDataObject* data, DWORD keyState, CPoint point);
    void DragLeave();
    BOOL Drop(COleDataObject* data, DROPEFFECT effect, CPoint point);
    DROPEFFECT DragScroll(CPoint point);

    // For tests and callers: the tree control and the item of a key (null when not shown).
    HWND Tree() const { return m_tree; }
    HTREEITEM FindItem(DWORD keyId, HTREEITEM start = nullptr) const;
    // Takes the cut mark off the item that has it, when it is still in the tree.
    void ClearCutMark();

    enum Command
    {
        kConnect = 2000, kNewSession, kEdit, kCut, kCopy, kPaste, kDelete, kNewFolder, kImport, kShortcut, kHelp,
        kMenuOffset = 100,  // context menu ids: toolbar id + 100
        kRename = 2110,
    };

protected:
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;

private:
    void CreateToolBar();
    void BuildTree();
    void AddFolderSubtree(HTREEITEM parentItem, DWORD folderKey);
    HTREEITEM AddItem(HTREEITEM parent, const CString& name, DWORD keyId, bool folder, bool hasChildren);
    void LoadSessions(HTREEITEM folderItem);
    void Preselect();
    void OnSelectionChanged();
    void EnableCommand(int id, bool enable);

    DWORD KeyOf(HTREEITEM item) const;
    bool IsFolderItem(HTREEITEM item) const;
    HTREEITEM Selected() const;
    HTREEITEM FolderItemFor(HTREEITEM item) const;
    bool ChildrenLoaded(HTREEITEM item) const;
    void SetChildButton(HTREEITEM item, bool on);
    void SelectNewItem(HTREEITEM folderItem, DWORD newKey);
    CString TextOf(HTREEITEM item) const;

    void Connect();
    void NewSession();
    void Edit();
    void NewFolder();
    void DeleteSelected();
    void CutOrCopy(bool cut);
    void Paste();
    void Import();
    void CreateShortcut();
    // The session's or the folder's menu: of the item at a screen point, or from the keyboard
    // (Shift+F10, the menu key) of the selected item, shown below its label.
    void ShowContextMenu(CPoint screen, bool keyboard);
    bool PlaceCopy(HTREEITEM targetItem, DWORD newKey);
    // The image that follows the pointer while an item of this tree is dragged over it: the
    // tree's own drag image, or the label drawn selected when the tree has no image list.
    HIMAGELIST MakeDragImage(HTREEITEM item) const;
    void BeginDragImage(HTREEITEM item, CPoint start);
    void MoveDragImage(CPoint point);
    void HideDragImage();
    void EndDragImage();
    void EndLabelEdit();
    void Resize(int width, int height);
    void StoreState();

    SessionConfiguration& m_result;
    HWND m_tree = nullptr;
    HWND m_toolBar = nullptr;
    CWnd m_treeWnd;
    ConnectDropTarget* m_dropTarget = nullptr;
    CLIPFORMAT m_format = 0;
    HTREEITEM m_dropHighlight = nullptr;
    DWORD m_cutKey = 0;  // the key of the item marked cut (0: none)
    DWORD m_dragSourceKey = 0;
    DWORD m_dragSourceParentKey = 0;
    bool m_dragging = false;
    HIMAGELIST m_dragImage = nullptr;   // while this dialog's own drag runs
    bool m_dragImageShown = false;      // entered into the tree (over it)
    bool m_editingLabel = false;
    HTREEITEM m_renameItem = nullptr;  // an ended label edit waiting to be stored
    CString m_renameText;
    LONG m_busy = 0;
    bool m_clipboardLoaded = false;
    bool m_selectionIsFolder = false;
    bool m_selectionIsRoot = false;
    HACCEL m_accelerators = nullptr;
    int m_lastWidth = 0;
    int m_lastHeight = 0;
    SIZE m_minTrack = {};
    UINT_PTR m_expandTimer = 0;
    CPoint m_expandPoint;
    bool m_pickMode = false;
    CString m_pickPath;
    bool m_showDetails = false;
    uint32_t m_nextItemNumber = 1;
};
