// ConnectModel: what the Connect dialog does to the session database, without a window: copy
// and move of folders and sessions (with the "Copy of" naming), delete, rename, new items,
// import, desktop shortcuts, the drop-effect rule and the walk of a saved path. Each operation
// opens the database for itself and closes it again (opens are exclusive), and reports its
// failures with the dialog's message boxes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "config/session_configuration.h"
#include "framework/cstring.h"

// The data behind the clipboard format "FolderTree": five 32-bit fields, 20 bytes. Offset 0
// holds the dialog's own number for the tree item (never a pointer); items are found by key id.
struct FolderTreeRecord
{
    uint32_t itemNumber = 0;
    uint32_t keyId = 0;
    uint32_t parentKeyId = 0;
    uint32_t isFolder = 0;
    uint32_t moveFlag = 0;  // 1 Cut (and every drag), 0 Copy
};
static_assert(sizeof(FolderTreeRecord) == 20, "the clipboard block is 20 bytes");

inline constexpr char kFolderTreeFormat[] = "FolderTree";

class ConnectModel
{
public:
    // The item's parent folder key; 0 when the item does not exist.
    static DWORD ParentOf(DWORD keyId);
    static bool IsFolder(DWORD keyId);
    static bool Exists(DWORD keyId);
    static DWORD RootId();

    // Copies the item into the folder (the target, or the target's parent for a session). An
    // item copied into its own folder is named "Copy of <name>", then "Copy of (2) <name>", ...
    // A folder copy copies every child and fails whole: a failed nested step removes what was
    // made. Returns the new key, 0 on failure (reported).
    static DWORD CopyItem(DWORD sourceKey, DWORD targetKey);
    // Copy without the naming, then the source is deleted; 0 (and the source kept) on failure.
    static DWORD MoveItem(DWORD sourceKey, DWORD targetKey);
    // Paste of a clipboard record onto the target: move or copy by its flag. The source is found
    // by its key id; when it is gone the user is warned and nothing changes.
    static DWORD Paste(const FolderTreeRecord& record, DWORD targetKey);

    // The folder a new item goes into for a selected item: itself when a folder, else its parent.
    static DWORD TargetFolder(DWORD selectedKey);

    static bool DeleteItem(DWORD keyId);
    // Renames a folder or a session (written back under the new name). The text is trimmed;
    // empty or "/" texts are refused with both messages as they apply. Returns true when the
    // stored name is now newName (which holds the trimmed text); false leaves everything as it was.
    static bool Rename(DWORD keyId, CString& newName);
    static DWORD NewFolder(DWORD parentKey);
    static DWORD NewSession(DWORD parentKey, const SessionConfiguration& record);
    // Creates "CuteFTP Sites" or "WS_FTP Sites" in the folder and imports the file into it;
    // importResult gets the importer's result. Returns the new folder's key (0 when it could
    // not be made); a failed import keeps what it made.
    static DWORD Import(DWORD parentKey, LPCSTR path, int& importResult);
    // Writes "<label>.lnk" into the folder (the user's desktop when null) pointing at the
    // program with "/S "<session path>"". False (reported) on any failure.
    static bool CreateDesktopShortcut(DWORD sessionKey, const CString& label, LPCSTR folder = nullptr);

    // DROPEFFECT_ for a drag over an item: only onto a folder that is neither the source nor its
    // parent; no modifier or Ctrl copies, Alt moves, others nothing; with no key or only the left
    // button a copy becomes a move.
    static DWORD DropEffect(DWORD keyState, bool targetIsFolder, DWORD targetKey, DWORD sourceKey,
                            DWORD sourceParentKey);

    // The walk of a saved path ("/a/b", leading "/" skipped) from the root: each component is
    // matched byte for byte among the current item's children; each matched folder is expanded
    // (also the last one). Returns the item found, or the root when the path is empty or a
    // component is missing.
    template <class Node>
    static Node WalkPath(LPCSTR path, Node root,
                         const std::function<std::vector<std::pair<CString, Node>>(Node)>& children,
                         const std::function<bool(Node)>& isFolder, const std::function<void(Node)>& expand);

    // The paths of the items below a folder, for tests and the window's refills.
    struct Child
    {
        CString name;
        DWORD keyId;
        bool folder;
    };
    static std::vector<Child> Children(DWORD folderKey);
};

template <class Node>
Node ConnectModel::WalkPath(LPCSTR path, Node root,
                            const std::function<std::vector<std::pair<CString, Node>>(Node)>& children,
                            const std::function<bool(Node)>& isFolder, const std::function<void(Node)>& expand)
{
    CString rest = path != nullptr ? path : "";
    if (rest.IsEmpty())
        return root;
    if (rest[0] == '/')
        rest = rest.Mid(1);
    Node current = root;
    expand(root);
    while (!rest.IsEmpty()) {
        const int slash = rest.Find('/');
        const CString part = slash >= 0 ? rest.Left(slash) : rest;
        rest = slash >= 0 ? rest.Mid(slash + 1) : CString();
        bool found = false;
        for (const auto& child : children(current)) {
            if (child.first.Compare(part) == 0) {
                current = child.second;
                found = true;
                break;
            }
        }
        if (!found)
            return root;
        if (isFolder(current))
            expand(current);
    }
    return current;
}

inline constexpr char kPasteGoneMessage[] = "The item to paste no longer exists.";
