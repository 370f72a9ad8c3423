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

#include <vector>

#include "file_system_document.h"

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
    CString GetTitleText() const;
    // The current folder as stored in "Last Local Directory" (markers for the special folders).
    CString GetFolderPathForSaving() const;
    // How many listings ran (tests and the benchmark read it).
    int GetListingCount() const { return m_listings; }
    // When the last listing ran (GetTickCount64); tests move it to either side of the interval.
    void SetLastListingTime(ULONGLONG time) { m_lastListing = time; }

    // A new node carrying item (the node takes over the caller's reference).
    static FileSystemCacheNode* MakeNode(ShellItem* item);

    void GetItemInfo(FileSystemCacheNode* item, ItemInfo& info) override;
    int CompareItems(FileSystemCacheNode* a, FileSystemCacheNode* b, DWORD column) override;
    BOOL IsContainer(FileSystemCacheNode* item) override;
    BOOL HasSubContainers(FileSystemCacheNode* item) override;
    BOOL IsSameNode(FileSystemCacheNode* a, FileSystemCacheNode* b) override;
    void OnSettingsChanged(const GlobalConfiguration& previous, const GlobalConfiguration& current) override;
    BOOL CanCloseFrame(CFrameWnd* pFrame) override;
    void OnCloseDocument() override;

private:
    void StoreLastFolder() const;
    void SetStatusText(LPCSTR text);
    void SendFill(FileSystemCacheNode* folder, int code, const std::vector<void*>* items = nullptr);
    void ShowInList(FileSystemCacheNode* folder);
    void WatchFolder(FileSystemCacheNode* folder);

    CString m_computerName;
    FileSystemCacheNode* m_root = nullptr;     // the desktop; one reference
    FileSystemCacheNode* m_current = nullptr;  // the listed folder; one reference
    ExplorerFrame* m_frame = nullptr;
    int m_operation = kLocalIdle;
    ULONGLONG m_lastListing = 0;
    int m_listings = 0;
};
