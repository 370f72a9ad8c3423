// LocalDocument: the document of the one local Explorer window, showing the machine through the
// shell namespace rooted at the desktop.
//
// Every node the views hold is a FileSystemCacheNode carrying one reference on a ShellItem (the
// node gives it back when it goes); the document makes a fresh node per listed child, so a view
// that keeps a row keeps its item alive. A listing sends the fill hints (9: clear, redraw off,
// the rows, redraw on, end) for the folder node, which the list shows and the tree fills with
// the containers among the rows.
//
// The window lives for the whole run: closing it is refused (its last folder is remembered in
// "Last Local Directory" then, and again when the document closes at exit). A change in the
// watched folder is picked up from idle time, at most one listing per kRefreshInterval.
#pragma once

#include <windows.h>

#include <shellapi.h>

#include <functional>
#include <vector>

#include "file_system_document.h"

class CCmdUI;
class CFrameWnd;
class ExplorerFrame;
class ShellItem;
struct ItemInfo;

// Kinds of the operation in progress.
enum LocalOperation { kLocalIdle = 0, kLocalRename = 1, kLocalDelete = 2, kLocalListing = 7 };

// The list row of a local item: the Name, Size, Type, Modified and attribute texts, the image.
// explorerNames: "Display Explorer Filenames" (a link then keeps ".lnk").
void FillLocalRowTexts(ShellItem* item, ItemInfo& info, bool explorerNames);
// The attribute letters R, H, S, A of the file attributes, in that order.
CString LocalAttributeLetters(DWORD attributes);
// The local order (sort key in the low bits: 0 name, 1 size, 2 type, 3 date; bit 31 descending):
// folders before links before plain files, then by the key, ties by the parent folder's order.
int CompareLocalItems(ShellItem* a, ShellItem* b, DWORD key);

// The command line of Open With: the path in place of the first "%1" of the program text, else
// after it (quoted when it holds a space); environment variables expanded. FALSE when the result
// does not fit 260 characters (never cut).
BOOL BuildOpenWithCommand(LPCSTR program, LPCSTR path, CString& command);
// The shell's item-id array ("Shell IDList Array") and the file-drop list (CF_HDROP) of items of
// one folder: movable, shared, zero-filled blocks the caller owns; null when they cannot be made.
HGLOBAL MakeItemIdArray(const std::vector<ShellItem*>& items);
HGLOBAL MakeFileDropList(const std::vector<ShellItem*>& items);

class LocalDocument : public FileSystemDocument
{
    DECLARE_DYNCREATE(LocalDocument)
public:
    static constexpr DWORD kRefreshInterval = 5000;  // ms between change-driven listings
    enum ListFlags { kFoldersOnly = 4 };

    LocalDocument();
    ~LocalDocument() override;

    // Start-up: title, root, window, initial folder ("Initial Local Folder", else "Last Local
    // Directory"; the desktop without one). FALSE ends start-up.
    BOOL InitialLoad();
    // Resolves the path (the desktop when it does not) and opens it: each ancestor revealed in
    // the tree and listed folders only, the folder itself selected and listed.
    BOOL Navigate(LPCSTR path);
    // Fills the views with the folder's children (kFoldersOnly: folders only).
    BOOL ListFolder(FileSystemCacheNode* folder, int flags);
    // Lists the shown folder again; when it has gone, its nearest existing parent.
    BOOL RefreshFolder();
    // From idle time when the watched folder changed: 0 (try later) within kRefreshInterval of
    // the last listing, else refreshes and answers 1.
    int RefreshOnChange();

    FileSystemCacheNode* GetCurrentFolder() const { return m_current; }
    ShellItem* GetRootItem() const;
    ExplorerFrame* GetFrame() const { return m_frame; }
    int GetOperation() const { return m_operation; }
    // "Local", and " (<computer>)" when the computer's name is known.
    CString GetTitleText() const override;
    // The folder's path (its parsing name for a folder outside the file system), and its name
    // as the shell shows it in its parent.
    CString GetFolderTitleLong(FileSystemCacheNode* folder) override;
    CString GetFolderTitleShort(FileSystemCacheNode* folder) override;
    // The current folder as stored in "Last Local Directory" (markers for the special folders).
    CString GetFolderPathForSaving() const;
    // How many listings ran (tests and the benchmark read it).
    int GetListingCount() const { return m_listings; }
    // Seconds the last listing spent reading the folder and filling the views (benchmarks).
    double GetLastEnumerationSeconds() const { return m_lastEnumerationSeconds; }
    double GetLastFillSeconds() const { return m_lastFillSeconds; }
    // When the last listing ran (GetTickCount64); tests move it to either side of the interval.
    void SetLastListingTime(ULONGLONG time) { m_lastListing = time; }

    // --- User operations (local_operations.cpp) -----------------------------------------
    // Nothing else running, at least one item, each a file-system entry that may be deleted
    // (renamed).
    BOOL CanDelete(const std::vector<FileSystemCacheNode*>& items);
    BOOL CanRename(const std::vector<FileSystemCacheNode*>& items) override;
    // The shell deletes the items: to the recycle bin while "Move Files To Recycle Bin" is on
    // and Shift is not held. Refreshes after success.
    BOOL DeleteItems(const std::vector<FileSystemCacheNode*>& items, bool shiftHeld);
    // Renames in the item's folder, or moves it when the name holds "\". 0xE0000001 while an
    // operation runs or without a name.
    HRESULT RenameItem(FileSystemCacheNode* item, LPCSTR newName) override;
    // A new folder of that name in the shown folder; the system error (also shown), else 0.
    DWORD CreateFolderNamed(LPCSTR name);
    // Opens the item (a folder is navigated to); no associated program: Open With.
    DWORD OpenItem(FileSystemCacheNode* item);
    // Open is offered for exactly one item, never for the shown folder itself.
    BOOL CanOpen(const std::vector<FileSystemCacheNode*>& items);
    DWORD OpenWithChosenProgram(FileSystemCacheNode* item);
    // Starts the program on the item, in the item's folder; the system error (also shown).
    DWORD OpenWith(FileSystemCacheNode* item, LPCSTR program);
    DWORD OpenPathWith(const CString& path, LPCSTR program);
    DWORD OpenPathWithChosenProgram(const CString& path);
    DWORD GetLastStartedProcess() const { return m_lastProcess; }
    // The shell's own property sheet of the item ("properties" verb on its id list); FALSE when
    // the shell refused.
    BOOL ShowProperties(FileSystemCacheNode* item);
    // Where shell verbs go (tests record them); null: ShellExecuteExA.
    std::function<BOOL(SHELLEXECUTEINFOA*)> m_shellExecute;
    COleDataSource* CreateDataSource(const std::vector<FileSystemCacheNode*>& items) override;
    BOOL CopyToClipboard(const std::vector<FileSystemCacheNode*>& items);
    // Local items from the clipboard copied into the target folder (a plain file: its folder).
    BOOL PasteFromClipboard(FileSystemCacheNode* target);
    BOOL AcceptItemIdArray(HGLOBAL block, FileSystemCacheNode* target, bool move);

    // --- Drops (local_drop.cpp) ---------------------------------------------------------
    // Remote items, local items (item-id array) or other programs' files (file-drop list).
    BOOL CanAcceptData(COleDataObject* data) override;
    // No drop unless target is a plain file (its folder is meant) or a file-system folder;
    // remote items copy; local items not already in that folder copy with no key or Ctrl and
    // move with Shift or Alt; other keys or data: no drop.
    DROPEFFECT GetDropEffect(FileSystemCacheNode* target, COleDataObject* data, DWORD keyState,
                             BOOL* isFolder) override;
    BOOL Drop(FileSystemCacheNode* target, COleDataObject* data, int kind) override;
    // The right-button drop's menu: "Copy Here" (default), "Move Here" (only where a move may
    // go), "Cancel" for local items; the three "Download Here" choices for remote items.
    DROPEFFECT DropMenu(FileSystemCacheNode* target, COleDataObject* data, CPoint point, HWND owner) override;
    // A paste or drop of the data onto target (kind 1 moves; transferType for downloads: -1 by
    // file type, 1 ASCII, 2 binary). Remote items go to AcceptRemoteItems first.
    BOOL AcceptData(COleDataObject* data, FileSystemCacheNode* target, int kind, int transferType);
    // A "FilePropertyList" block dropped or pasted onto target: 1 taken, 0 refused (the user
    // was told), -1 not handled here (the local formats are tried next).
    virtual int AcceptRemoteItems(HGLOBAL block, FileSystemCacheNode* target, int kind, int transferType);
    // The folder a drop on target goes into (empty: none).
    CString DropDestination(FileSystemCacheNode* target);

    // A new node carrying item (the node takes over the caller's reference).
    static FileSystemCacheNode* MakeNode(ShellItem* item);

    void GetItemInfo(FileSystemCacheNode* item, ItemInfo& info) override;
    int CompareItems(FileSystemCacheNode* a, FileSystemCacheNode* b, DWORD column) override;
    BOOL IsContainer(FileSystemCacheNode* item) override;
    BOOL HasSubContainers(FileSystemCacheNode* item) override;
    BOOL IsSameNode(FileSystemCacheNode* a, FileSystemCacheNode* b) override;
    void OnSettingsChanged(const GlobalConfiguration& previous, const GlobalConfiguration& current) override;
    // Shows the folder in the list, lists it and watches it (a file-system folder) or nothing.
    void OnFolderSelected(FileSystemCacheNode* folder) override;
    BOOL CanCloseFrame(CFrameWnd* pFrame) override;

    // Copy Path, Set Initial Directory, the Rename dialog, Up One Level and the tree's folder
    // listing (local_commands.cpp).
    BOOL CanCopyPath(FileSystemCacheNode* item);
    BOOL CopyPath(FileSystemCacheNode* item);
    BOOL CanSetInitialDirectory(FileSystemCacheNode* item);
    BOOL SetInitialDirectory(FileSystemCacheNode* item);
    BOOL RenameWithDialog(FileSystemCacheNode* item);
    BOOL IsReady() override;
    BOOL ListContainer(FileSystemCacheNode* folder) override;
    BOOL CanGoUp(FileSystemCacheNode* folder) override;
    BOOL GoUp(FileSystemCacheNode* folder) override;
    ProfileListViewState* GetListViewStateSetting() override;
    void OnCloseDocument() override;

protected:
    // File Close is greyed and refused like the close box; Create Directory asks for a name.
    void OnFileClose();
    void OnUpdateFileClose(CCmdUI* pCmdUI);
    void OnCreateDirectory();
    void OnUpdateCreateDirectory(CCmdUI* pCmdUI);
    // The item commands act on the list's selection while the list is the active pane: Delete (Shift held: past the recycle bin),
    // Rename (the label edited in place), Copy, Paste (into the one selected container, else
    // the shown folder), Open and Open With (the focused selected item); Refresh lists again.
    void OnDelete();
    void OnUpdateDelete(CCmdUI* pCmdUI);
    void OnRename();
    void OnUpdateRename(CCmdUI* pCmdUI);
    void OnCopy();
    void OnUpdateHasSelection(CCmdUI* pCmdUI);
    void OnPaste();
    void OnOpenItem();
    void OnUpdateOpenItem(CCmdUI* pCmdUI);
    void OnProperties();
    void OnOpenWith();
    void OnRefresh();
    void OnUpdateOpenWith(CCmdUI* pCmdUI);
    void OnCopyPath();
    void OnUpdateCopyPath(CCmdUI* pCmdUI);
    void OnSetInitialDirectory();
    void OnUpdateSetInitialDirectory(CCmdUI* pCmdUI);

    DECLARE_MESSAGE_MAP()

private:
    void StoreLastFolder() const;
    // The shell copies (or moves) the paths into the folder; refreshes after success.
    BOOL TransferPaths(const std::vector<CString>& paths, const CString& destination, bool move);
    std::vector<FileSystemCacheNode*> SelectedItems() const;
    // Gives the list and tree the shell's image lists (shared: the system owns them).
    void AttachSystemImageLists();
    // The shell's system image lists: the local items' images index them.
    void GetImageLists(HIMAGELIST& small, HIMAGELIST& large) override;
    void SetStatusText(LPCSTR text);
    void SendFill(FileSystemCacheNode* folder, int code, const std::vector<void*>* items = nullptr);
    void ShowInList(FileSystemCacheNode* folder);
    void WatchFolder(FileSystemCacheNode* folder);
    // The shown listing's items, held until the next: a row shown reads its own exact facts; a
    // sort by size or date needs every row's and reads them in one scan of the folder.
    void KeepListedItems(const std::vector<void*>& rows);
    void ReleaseListedItems();
    void ReadListedFacts();

    CString m_computerName;
    FileSystemCacheNode* m_root = nullptr;     // the desktop; one reference
    FileSystemCacheNode* m_current = nullptr;  // the listed folder; one reference
    ExplorerFrame* m_frame = nullptr;
    int m_operation = kLocalIdle;
    ULONGLONG m_lastListing = 0;
    int m_listings = 0;
    double m_lastEnumerationSeconds = 0;
    double m_lastFillSeconds = 0;
    DWORD m_lastProcess = 0;
    std::vector<ShellItem*> m_listed;  // one reference each
    bool m_listedFactsRead = false;
};
