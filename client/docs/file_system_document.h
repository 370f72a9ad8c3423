// FileSystemDocument: what the local and the remote Explorer documents share: the 32-bit handle
// id that names the document in clipboard blocks, transfer requests and edited-file records
// (never a pointer), and the notification that the global settings changed.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <vector>

#include "framework/cstring.h"
#include "framework/document.h"
#include "framework/geometry.h"
#include "framework/oledata.h"
#include "list_view_state.h"

class FileSystemCacheNode;
class GlobalConfiguration;
class ProfileListViewState;

// What a list row shows of an item: the texts of its columns and its image.
struct ItemInfo
{
    CString texts[8];
    int image = -1;
};

class FileSystemDocument : public CDocument
{
    DECLARE_DYNAMIC(FileSystemDocument)
public:
    FileSystemDocument();

    DWORD GetHandleId() const { return m_handleId; }

    // The list pane's column layout: read from the document's setting when the document is
    // made, written back to it when the document closes.
    const ListViewState& GetListViewState() const { return m_listViewState; }
    // The list pane keeps its view mode, sort order and column layout here as the user changes
    // them.
    ListViewState& GetListViewStateForUpdate() { return m_listViewState; }
    // The setting that holds it ("Local ListView State v2", "Remote ListView State v2"); null:
    // none (the defaults, nothing stored).
    virtual ProfileListViewState* GetListViewStateSetting() { return nullptr; }
    BOOL OnNewDocument() override;
    void OnCloseDocument() override;
    // Reads the layout from the setting (a document opened on a path calls it itself, so that
    // closing never writes the defaults over the user's layout).
    void LoadListViewState();

    // The settings changed from previous to current (Global Configuration, Hide Dot Files).
    virtual void OnSettingsChanged(const GlobalConfiguration& previous, const GlobalConfiguration& current);
    // The frame's caption: the title text, then " - " and the folder's long title (with "Display
    // Path in Title Bar") or short title; folder null: the frame's current folder.
    void UpdateFrameTitle(FileSystemCacheNode* folder);
    // "Local (<computer>)", the session's name, ...; empty: the caption is the folder's title.
    virtual CString GetTitleText() const { return CString(); }
    virtual CString GetFolderTitleLong(FileSystemCacheNode* folder) { return GetFolderTitleShort(folder); }
    virtual CString GetFolderTitleShort(FileSystemCacheNode* folder);
    // How many times OnSettingsChanged was called (the views' refresh comes with them).
    int GetSettingsChangeCount() const { return m_settingsChanges; }
    // The status line's count of a folder's rows: "%d entries", "%d entries (plus %d hidden
    // entries)", with "... retrieved ..." while a listing runs; one row or one hidden row reads
    // "entry" (the local and the remote window say it alike).
    static CString FormatEntriesText(int shown, int hidden, bool retrieving = false);

    // --- Items as the views see them (cache nodes) ---------------------------------------
    // The panes' image lists, small and large, indexed by the items' images: the
    // application's (shared; the panes never destroy them).
    virtual void GetImageLists(HIMAGELIST& small, HIMAGELIST& large);
    // The row texts and image of an item.
    virtual void GetItemInfo(FileSystemCacheNode* item, ItemInfo& info);
    // Detail text of an item for its kind; kDetailToolTip: what the list's tip over the row
    // says. Empty: nothing to add (no tip).
    enum { kDetailToolTip = 4 };
    virtual CString GetItemDetail(FileSystemCacheNode* item, int kind)
    {
        (void)item;
        (void)kind;
        return CString();
    }
    // The list order of two items for a column (bit 31: descending).
    virtual int CompareItems(FileSystemCacheNode* a, FileSystemCacheNode* b, DWORD column);
    virtual void AddItemReference(FileSystemCacheNode* item);
    virtual void ReleaseItem(FileSystemCacheNode* item);
    virtual BOOL IsContainer(FileSystemCacheNode* item);
    // Whether a container holds (or may hold) containers: its tree node gets an expand button.
    virtual BOOL HasSubContainers(FileSystemCacheNode* item);
    virtual BOOL IsSameNode(FileSystemCacheNode* a, FileSystemCacheNode* b);
    // The user selected a folder in the tree (the document shows and lists it).
    virtual void OnFolderSelected(FileSystemCacheNode* folder) { (void)folder; }
    // Whether the document takes a request now (a tree selection or expansion waits otherwise).
    virtual BOOL IsReady() { return TRUE; }
    // Lists the folder's sub-containers for the tree (an expansion); the fill hints carry them.
    // FALSE when it cannot be listed now.
    virtual BOOL ListContainer(FileSystemCacheNode* folder)
    {
        (void)folder;
        return FALSE;
    }
    // Up One Level: whether the folder has a parent to show, and showing it (the base: the
    // cache parent, as if selected in the tree).
    virtual BOOL CanGoUp(FileSystemCacheNode* folder);
    virtual BOOL GoUp(FileSystemCacheNode* folder);
    // A new data source holding the items for the clipboard or a drag (the caller owns it);
    // null when they cannot be offered.
    virtual COleDataSource* CreateDataSource(const std::vector<FileSystemCacheNode*>& items);
    // --- Drops ---------------------------------------------------------------------------
    // Whether a drag of the data may go on over the document's panes: it offers "Shell
    // IDList Array" or "FilePropertyList".
    virtual BOOL CanAcceptData(COleDataObject* data);
    // The effect of dropping the data on target (a row's item or the shown folder) with the
    // keys held (MK_ flags); isFolder (may be null): whether the target is a folder the pane
    // highlights.
    virtual DROPEFFECT GetDropEffect(FileSystemCacheNode* target, COleDataObject* data, DWORD keyState,
                                     BOOL* isFolder)
    {
        (void)target, (void)data, (void)keyState;
        if (isFolder != nullptr)
            *isFolder = FALSE;
        return DROPEFFECT_NONE;
    }
    // The data dropped on target; kind 0 copy, 1 move, 2 link (a copy).
    virtual BOOL Drop(FileSystemCacheNode* target, COleDataObject* data, int kind)
    {
        (void)target, (void)data, (void)kind;
        return FALSE;
    }
    // A drop with the right button: the drop menu at point (screen), owned by the pane (no
    // frame greys its commands), chooses what happens; the effect carried out.
    virtual DROPEFFECT DropMenu(FileSystemCacheNode* target, COleDataObject* data, CPoint point, HWND owner)
    {
        (void)target, (void)data, (void)point, (void)owner;
        return DROPEFFECT_NONE;
    }
    // Whether the items may be renamed (a pane's label edit starts only then).
    virtual BOOL CanRename(const std::vector<FileSystemCacheNode*>& items)
    {
        (void)items;
        return FALSE;
    }
    // The list's label edit ended with a new name: renames the item (E_NOTIMPL where items
    // cannot be renamed). The views are refreshed by the document, not by the edit.
    virtual HRESULT RenameItem(FileSystemCacheNode* item, LPCSTR newName)
    {
        (void)item;
        (void)newName;
        return E_NOTIMPL;
    }

private:
    DWORD m_handleId;
    ListViewState m_listViewState;
    int m_settingsChanges = 0;
};

// The next document handle id: the instance handle's low 32 bits plus a process-wide counter
// that starts at 1; never 0.
DWORD NextDocumentHandleId();
