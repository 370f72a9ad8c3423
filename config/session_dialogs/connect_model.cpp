// ConnectModel: see connect_model.h.
#include "connect_model.h"

#include <ole2.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "appcontext/app_context.h"
#include "config/session_database.h"
#include "framework/prompt_hook.h"
#include "site_file_importer.h"

namespace {

// Does the database work behind the session tree: copying, moving, renaming, creating, importing
// and linking items by key id. Paste picks CopyItem or MoveItem, and both run Transfer, which
// resolves the target to a folder, checks the move is possible and lets CopyInto recurse through
// CreateItem. The helpers take an open SessionDatabase by reference, so one transfer runs on a
// single open. The public methods open their own, so a method that calls other public ones, as
// Paste does, must not hold a database at that moment, because opens are exclusive.
void Warn(LPCSTR text)
{
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

// "Copy of <name>", "Copy of (2) <name>", ... the first name free in the folder.
CString CopyName(SessionDatabase& db, DWORD folder, const CString& name)
{
    const CString folderPath = db.GetItemPath(folder);
    CString candidate = "Copy of " + name;
    // The number goes into the name only after a candidate was found taken. For "Mirror" the loop
    // tests "Copy of Mirror", then "Copy of (2) Mirror", then "Copy of (3) Mirror", and stops at
    // the first path that has no item.
    for (int n = 2; db.FindItem(folderPath + "/" + candidate) != 0; ++n)
        candidate.Format("Copy of (%d) %s", n, static_cast<LPCSTR>(name));
    return candidate;
}

// Lists the direct children, folders first and then sessions. The result is a finished list, so a
// caller can create or delete items while looping over it. The inner block ends the folder
// iterator before the session iterator starts.
std::vector<ConnectModel::Child> ChildrenIn(SessionDatabase& db, DWORD folderKey)
{
    std::vector<ConnectModel::Child> children;
    {
        SessionTreeIterator it(db, folderKey);
        SessionFolder folder;
        while (it.NextFolder(folder))
            children.push_back({ folder.m_name, folder.m_keyId, true });
    }
    SessionTreeIterator it(db, folderKey);
    SessionConfiguration session(0);
    while (it.NextSession(session))
        children.push_back({ session.m_name, session.m_keyId, false });
    return children;
}

// Also called with session keys, when a session stands for the folder it lies in, so it depends on
// LoadFolder filling the common SessionObject fields for both kinds.
DWORD ParentIn(SessionDatabase& db, DWORD keyId)
{
    SessionObject item;
    db.LoadFolder(keyId, item);
    return item.m_parentKeyId;
}

// Creates a session or folder named name in folder. A create whose writes failed part way can
// leave a key behind; one that did not exist before is removed again.
DWORD CreateItem(SessionDatabase& db, DWORD folder, const CString& name, const SessionConfiguration* session,
                 bool reportClash)
{
    const CString path = db.GetItemPath(folder) + "/" + name;
    // Must be read before the create. The cleanup below finds its leftover by path alone, and
    // without this flag a create that failed on a name clash would delete the older item of that
    // name.
    const bool existed = db.FindItem(path) != 0;
    DWORD key = 0;
    if (session != nullptr) {
        // The name is set on a copy, because the caller's record may be stored under a different
        // name than its own.
        SessionConfiguration record = *session;
        record.m_name = name;
        key = db.CreateSession(folder, record, reportClash ? TRUE : FALSE);
    } else {
        key = db.CreateFolder(folder, name, reportClash ? TRUE : FALSE);
    }
    if (key == 0 && !existed) {
        if (const DWORD left = db.FindItem(path))
            db.DeleteItem(left);
    }
    return key;
}

// The database part of a copy: source into folder, the "Copy of" naming when asked and the
// source's own folder is the target. Lists a folder's children before creating anything and
// removes its partial result when a nested step fails.
DWORD CopyInto(SessionDatabase& db, DWORD source, DWORD folder, bool copyNaming)
{
    if (!db.IsFolder(source)) {
        SessionConfiguration session(0);
        db.LoadSession(source, session);
        // A key id of 0 after the load is taken as a session that is not there, and the copy fails
        // before anything is created.
        if (session.m_keyId == 0)
            return 0;
        const bool rename = copyNaming && session.m_parentKeyId == folder;
        const CString name = rename ? CopyName(db, folder, session.m_name) : session.m_name;
        // Clashes are reported only when the name was kept; a name from CopyName was just found to
        // be free.
        return CreateItem(db, folder, name, &session, !rename);
    }
    SessionObject item;
    db.LoadFolder(source, item);
    const bool rename = copyNaming && item.m_parentKeyId == folder;
    const std::vector<ConnectModel::Child> children = ChildrenIn(db, source);
    const DWORD copy = CreateItem(db, folder, rename ? CopyName(db, folder, item.m_name) : item.m_name, nullptr,
                                  !rename);
    if (copy == 0)
        return 0;
    for (const ConnectModel::Child& child : children) {
        // Nested items keep their names, since the new folder starts out empty. When a child
        // fails, each level deletes its own copy and returns 0, so the failure climbs to the
        // outermost copy and that one is removed too.
        if (CopyInto(db, child.keyId, copy, false) == 0) {
            db.DeleteItem(copy);
            return 0;
        }
    }
    return copy;
}

// The guards of a folder copy or move: not into itself, not into one of its descendants
// (judged by the target's chain of parent ids).
bool FolderMayGoInto(SessionDatabase& db, DWORD source, DWORD folder)
{
    if (source == folder) {
        Warn("ERROR: Cannot copy a folder into itself");
        return false;
    }
    const DWORD root = db.GetRootId();
    // Steps up first and compares afterwards, as the folder itself was tested above. Moving A into
    // its subfolder B starts at B, reaches A and is refused. Copying B into A goes from A to the
    // root without meeting B and is allowed. Because the comparison comes before the loop
    // condition, the root as source is refused as well. A parent id of 0 ends the walk.
    for (DWORD walk = folder; walk != 0 && walk != root;) {
        walk = ParentIn(db, walk);
        if (walk == source) {
            Warn("ERROR: Cannot copy or move a parent folder into a child");
            return false;
        }
    }
    return true;
}

DWORD Transfer(DWORD sourceKey, DWORD targetKey, bool move)
{
    SessionDatabase db;
    // An empty path is the sign that the key has no item, the same test Exists makes.
    if (!db.IsUsable() || db.GetItemPath(sourceKey).IsEmpty())
        return 0;
    // A session as target stands for its parent folder. The root is compared by key, so the result
    // does not depend on what IsFolder says about it.
    const DWORD folder = db.IsFolder(targetKey) || targetKey == db.GetRootId() ? targetKey : ParentIn(db, targetKey);
    if (db.IsFolder(sourceKey) && !FolderMayGoInto(db, sourceKey, folder))
        return 0;
    // Only a copy may be renamed to "Copy of"; a move carries the name over unchanged. The new
    // item is complete before the source is deleted.
    const DWORD copy = CopyInto(db, sourceKey, folder, !move);
    // A source that could not be deleted (whole) stays beside its copy: the copy is never given
    // up, it may be the only whole one.
    if (copy != 0 && move)
        db.DeleteItem(sourceKey);
    return copy;
}

}  // namespace

DWORD ConnectModel::RootId()
{
    SessionDatabase db;
    return db.GetRootId();
}

DWORD ConnectModel::ParentOf(DWORD keyId)
{
    SessionDatabase db;
    return ParentIn(db, keyId);
}

bool ConnectModel::IsFolder(DWORD keyId)
{
    SessionDatabase db;
    return keyId == db.GetRootId() || db.IsFolder(keyId) != 0;
}

bool ConnectModel::Exists(DWORD keyId)
{
    SessionDatabase db;
    return keyId == db.GetRootId() || !db.GetItemPath(keyId).IsEmpty();
}

std::vector<ConnectModel::Child> ConnectModel::Children(DWORD folderKey)
{
    SessionDatabase db;
    return ChildrenIn(db, folderKey);
}

DWORD ConnectModel::TargetFolder(DWORD selectedKey)
{
    SessionDatabase db;
    if (selectedKey == db.GetRootId() || db.IsFolder(selectedKey))
        return selectedKey;
    return ParentIn(db, selectedKey);
}

DWORD ConnectModel::CopyItem(DWORD sourceKey, DWORD targetKey)
{
    return Transfer(sourceKey, targetKey, false);
}

DWORD ConnectModel::MoveItem(DWORD sourceKey, DWORD targetKey)
{
    return Transfer(sourceKey, targetKey, true);
}

DWORD ConnectModel::Paste(const FolderTreeRecord& record, DWORD targetKey)
{
    // The key is checked here in opens of their own, and Transfer looks the source up again in its
    // own open, so an item that vanishes in between still ends in 0.
    if (record.keyId == 0 || !Exists(record.keyId) || record.keyId == RootId()) {
        Warn(kPasteGoneMessage);
        return 0;
    }
    // Both ways create a new item, so callers must go on with the returned key; after a move the
    // record's key belongs to the item that was deleted.
    return record.moveFlag ? MoveItem(record.keyId, targetKey) : CopyItem(record.keyId, targetKey);
}

bool ConnectModel::DeleteItem(DWORD keyId)
{
    SessionDatabase db;
    return db.DeleteItem(keyId) != 0;
}

bool ConnectModel::Rename(DWORD keyId, CString& newName)
{
    // Trims the caller's string in place, so it is changed even when the name is then refused.
    newName.Trim();
    bool refused = false;
    if (newName.IsEmpty()) {
        AfxMessageBox("Folder/Session name error.\n\nFolder/Session name must be non-empty.", MB_OK);
        refused = true;
    }
    if (newName.Find('/') >= 0) {
        AfxMessageBox("Folder/Session name error.\n\nFolder/Session name cannot contain: '/'", MB_OK);
        refused = true;
    }
    if (refused)
        return false;
    bool folder = false;
    bool ok = false;
    {
        SessionDatabase db;
        // The root and key 0 cannot be renamed; this returns without a message.
        if (keyId == 0 || keyId == db.GetRootId())
            return false;
        folder = db.IsFolder(keyId) != 0;
        if (folder) {
            SessionObject item;
            db.LoadFolder(keyId, item);
            // An unchanged name counts as success and writes nothing. Compare respects case, so
            // changing "site" to "Site" is still stored.
            if (item.m_name.Compare(newName) == 0)
                return true;
            item.m_name = newName;
            ok = db.RenameItem(item) != 0;
        } else {
            SessionConfiguration session(0);
            db.LoadSession(keyId, session);
            if (session.m_name.Compare(newName) == 0)
                return true;
            session.m_name = newName;
            ok = db.UpdateSession(session) != 0;
        }
    }
    // The block above has closed the database by now, so it is not held open while the message box
    // waits for the user. NewFolder and NewSession use an inner block for the same reason.
    if (!ok)
        Warn(folder ? "ERROR: folder rename failed" : "ERROR: session rename failed");
    return ok;
}

DWORD ConnectModel::NewFolder(DWORD parentKey)
{
    DWORD key = 0;
    {
        SessionDatabase db;
        key = db.CreateFolder(parentKey, "New Folder", TRUE);
    }
    if (key == 0)
        Warn("ERROR: adding folder to the database failed");
    return key;
}

DWORD ConnectModel::NewSession(DWORD parentKey, const SessionConfiguration& record)
{
    DWORD key = 0;
    {
        SessionDatabase db;
        key = db.CreateSession(parentKey, record, TRUE);
    }
    if (key == 0)
        Warn("ERROR: add of session to the database failed");
    return key;
}

DWORD ConnectModel::Import(DWORD parentKey, LPCSTR path, int& importResult)
{
    // Gives the caller a defined result on the early returns, where no importer runs.
    importResult = SiteFileImporter::kUnrecognised;
    const CString text = path != nullptr ? path : "";
    // Takes what follows the last dot and ignores case, so "sites.old.DAT" counts as "dat". In
    // "C:\my.dir\sites" the last dot is in the directory name, which gives "dir\sites" and a
    // refusal.
    const int dot = text.ReverseFind('.');
    const CString extension = dot >= 0 ? text.Mid(dot + 1) : CString();
    LPCSTR name = extension.CompareNoCase("dat") == 0   ? "CuteFTP Sites"
                  : extension.CompareNoCase("ini") == 0 ? "WS_FTP Sites"
                                                        : nullptr;
    if (name == nullptr) {
        Warn("ERROR: Unknown file extension choosen for import");
        return 0;
    }
    SessionDatabase db;
    const DWORD folder = db.CreateFolder(parentKey, name, TRUE);
    if (folder == 0) {
        CString message;
        message.Format("ERROR: Import of %s failed - unable to insert into database", name);
        Warn(message);
        return 0;
    }
    SiteFileImporter importer;
    // The importer works on the database that is already open, as a second open would collide with
    // this one.
    importResult = importer.Import(db, folder, text);
    // Only the failed open is shown here; other results reach the caller through importResult.
    if (importResult == SiteFileImporter::kCuteFtpOpenFailed)
        Warn(importer.m_errorText);
    return folder;
}

bool ConnectModel::CreateDesktopShortcut(DWORD sessionKey, const CString& label, LPCSTR folder)
{
    CString sessionPath;
    {
        SessionDatabase db;
        sessionPath = db.GetItemPath(sessionKey);
    }
    CString directory = folder != nullptr ? folder : "";
    // An empty folder is treated like null. If the desktop cannot be found, the directory stays
    // empty and the check below fails.
    if (directory.IsEmpty()) {
        char desktop[MAX_PATH] = "";
        if (SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, 0, desktop)))
            directory = desktop;
    }
    const CString fileName = MakeValidFileName(label);
    const AppContext* context = GetAppContext();
    // A path holding '"' cannot be quoted on the command line.
    bool ok = !sessionPath.IsEmpty() && sessionPath.Find('"') < 0 && !directory.IsEmpty() && !fileName.IsEmpty()
              && context != nullptr;
    if (ok) {
        IShellLinkA* link = nullptr;
        // COM must already be initialised on the calling thread, or this fails and ends in the
        // shortcut warning.
        ok = SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                        reinterpret_cast<void**>(&link)));
        if (ok) {
            const CString target = context->GetProgramDirectory() + "Quillon.exe";
            // The quotes keep a path with spaces together as one argument: /Work/My Site becomes
            // /S "/Work/My Site".
            const CString arguments = "/S \"" + sessionPath + "\"";
            ok = SUCCEEDED(link->SetPath(target)) && SUCCEEDED(link->SetArguments(arguments));
            IPersistFile* file = nullptr;
            if (ok)
                ok = SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)));
            if (ok) {
                CString linkPath = directory;
                // The index is valid because an empty directory was ruled out above. A directory
                // such as "C:\" keeps its single backslash.
                if (linkPath[linkPath.GetLength() - 1] != '\\')
                    linkPath += '\\';
                linkPath += fileName + ".lnk";
                wchar_t wide[MAX_PATH * 2];
                // IPersistFile takes wide strings. The length of -1 converts the terminator too,
                // and a result of 0, as for a path too long for the buffer, counts as failure.
                ok = MultiByteToWideChar(CP_ACP, 0, linkPath, -1, wide, MAX_PATH * 2) > 0
                     && SUCCEEDED(file->Save(wide, TRUE));
                file->Release();
            }
            link->Release();
        }
    }
    if (!ok)
        Warn("ERROR: creation of shortcut failed");
    return ok;
}

DWORD ConnectModel::DropEffect(DWORD keyState, bool targetIsFolder, DWORD targetKey, DWORD sourceKey,
                               DWORD sourceParentKey)
{
    // Descendants of the source are not ruled out here, as only the direct keys are known;
    // Transfer refuses those.
    if (!targetIsFolder || targetKey == sourceKey || targetKey == sourceParentKey)
        return DROPEFFECT_NONE;
    const DWORD modifiers = keyState & (MK_SHIFT | MK_CONTROL | MK_ALT);
    DWORD effect = DROPEFFECT_NONE;
    if (modifiers == 0 || modifiers == MK_CONTROL)
        effect = DROPEFFECT_COPY;
    else if (modifiers == MK_ALT)
        effect = DROPEFFECT_MOVE;
    // Compares the whole key state, not just the modifiers. A plain left drag starts as copy and
    // becomes a move here, Ctrl with the left button stays a copy, and so does a drag with the
    // right button. Shift or a mix such as Ctrl+Alt has already given no effect.
    if (effect == DROPEFFECT_COPY && (keyState == 0 || keyState == MK_LBUTTON))
        effect = DROPEFFECT_MOVE;
    return effect;
}
