// RemoteFileOperation (see remote_file_operation.h).
//
// Every command goes through Step: connect first when the connection is gone; then, when the
// command must run in another directory than the one known to be current, CWD there and PWD to
// learn its name (a PWD that fails after a good CWD takes the target as current); then the
// command of the kind and sub-step. The command's result comes back through the connection's
// callback (Dispatch) and moves the operation on:
//   rename   RNFR/RNTO, then done
//   delete   depth first over the selection: DELE for a file or a link (a link is never
//            entered, whatever it points to), for a directory CWD into it and LIST it, delete
//            its entries, then CWD back to its parent and RMD it
//   chmod    "SITE chmod <octal> <name>" for each item whose bits change
//   link     CWD into the link (a directory: done), else list the one item (a file)
#include "remote_file_operation.h"

#include "connection_session.h"
#include "ftp_connection.h"

#include "ftp/data_wire.h"

#include <cstring>
#include <new>

RemoteFileOperation::RemoteFileOperation(ConnectionSession **session, Connection **connection)
    : m_session(session), m_connection(connection)
{
}

RemoteFileOperation::~RemoteFileOperation()
{
    ClearLevels();
}

// Takes over the connection's events: the callback context is this object's own address, and the
// client's pair is kept for Finish and End. With no connection yet, Step passes the same Dispatch
// to EnsureConnected instead. The current directory starts unknown, so the first command with a
// target directory sends a CWD unless SetCurrentDirectory is called first.
FtpResult RemoteFileOperation::Begin(DWORD_PTR context, ConnectionCallback callback)
{
    m_clientContext = context;
    m_clientCallback = callback;
    if (Conn())
        Conn()->SetCallback(reinterpret_cast<DWORD_PTR>(this), &RemoteFileOperation::Dispatch);
    m_kind = KIND_IDLE;
    m_reportEvent = -1;
    m_knownValid = false;
    m_knownDirectory.Empty();
    return FTP_OK;
}

// Gives the connection back to the client's callback. Call it before this object is deleted,
// because the connection otherwise keeps its address as callback context; the destructor only
// frees the levels.
FtpResult RemoteFileOperation::End()
{
    if (Conn())
        Conn()->SetCallback(m_clientContext, m_clientCallback);
    return FTP_OK;
}

void RemoteFileOperation::SetCurrentDirectory(LPCSTR path)
{
    m_knownValid = path && *path;
    m_knownDirectory = m_knownValid ? path : "";
}

void RemoteFileOperation::GetCurrentDirectory(CString &out) const
{
    out = m_knownValid ? m_knownDirectory : CString();
}

void RemoteFileOperation::ClearLevels()
{
    // Only levels filled from a listing own their FileObjects; the bottom one borrows the caller's
    // selection and must not delete it.
    for (Level &level : m_levels) {
        if (!level.owned)
            continue;
        for (FileObject *item : level.items)
            delete item;
    }
    m_levels.clear();
}

// --- starting ---

FtpResult RemoteFileOperation::DeleteItems(const CPtrArray &items)
{
    if (m_kind != KIND_IDLE)
        return FTP_E_FAILED;
    if (items.GetSize() == 0)
        return FTP_E_INVALID_ARGUMENT;
    ClearLevels();
    // The pointers are copied, not the objects, so the caller's items must stay alive until the
    // end event. The array itself may go once this returns.
    Level top;
    for (INT_PTR i = 0; i < items.GetSize(); ++i)
        top.items.push_back(static_cast<FileObject *>(items[i]));
    m_levels.push_back(std::move(top));
    m_kind = KIND_DELETE;
    m_reportEvent = EVENT_DELETED;
    NextDelete();
    // The operation may already be over here, for example when every item is a dot directory; the
    // callback has then run before FTP_E_STARTED is returned.
    return FTP_E_STARTED;
}

FtpResult RemoteFileOperation::RenameItem(const CPtrArray &items, LPCSTR newName)
{
    if (m_kind != KIND_IDLE)
        return FTP_E_FAILED;
    if (items.GetSize() != 1 || newName == nullptr || std::strpbrk(newName, "*?") != nullptr)
        return FTP_E_INVALID_ARGUMENT;
    m_kind = KIND_RENAME;
    m_reportEvent = EVENT_RENAMED;
    const FileObject *item = static_cast<const FileObject *>(items[0]);
    // From here on a refusal is reported through the end event, not the return value: the caller
    // sees FTP_E_STARTED either way.
    if (!item || !Session() || !(item->IsFile() || item->IsRealDirectory())) {
        Finish(FTP_E_UNUSABLE_ITEM);
        return FTP_E_STARTED;
    }
    const ServerDialect &dialect = Session()->m_dialect;
    dialect.GetEntryPathAndName(*item, m_targetDirectory, m_itemText);
    if (m_targetDirectory.IsEmpty() && m_knownValid)
        m_targetDirectory = m_knownDirectory;
    m_newName = newName;
    // VMS directories are files named NAME.DIR: the new name must say so too.
    if (Session()->m_systemType == SystemType::Vms && item->IsDirectory() && m_newName.Find(".DIR") < 0)
        m_newName += ".DIR";
    m_selection.assign(1, const_cast<FileObject *>(item));
    m_selectionIndex = 0;
    Step(true);
    return FTP_E_STARTED;
}

FtpResult RemoteFileOperation::ChangePermissions(const CPtrArray &items, DWORD setBits, DWORD mask)
{
    if (m_kind != KIND_IDLE)
        return FTP_E_FAILED;
    if (items.GetSize() == 0)
        return FTP_E_INVALID_ARGUMENT;
    m_selection.clear();
    for (INT_PTR i = 0; i < items.GetSize(); ++i)
        m_selection.push_back(static_cast<FileObject *>(items[i]));
    m_selectionIndex = 0;
    m_setBits = setBits;
    m_mask = mask;
    m_kind = KIND_CHMOD;
    m_reportEvent = EVENT_PERMISSIONS_CHANGED;
    NextPermission();
    return FTP_E_STARTED;
}

// Finds out what a link points to by trying it. For link "cur" in "/pub": CWD /pub, then CWD cur.
// If that succeeds, the end event carries FTP_OK and data 0; if it is refused, the item is listed
// with LIST_DEREFERENCE and the data of that listing is passed on.
FtpResult RemoteFileOperation::ResolveLink(const FileObject *link)
{
    if (!link || m_kind != KIND_IDLE)
        return FTP_E_FAILED;
    m_link = *link;
    m_kind = KIND_RESOLVE_LINK;
    m_reportEvent = EVENT_LINK_RESOLVED;
    m_targetDirectory = link->GetPath();
    m_itemText = link->GetName();
    m_step = STEP_ENTER_LINK;
    return Step(true);
}

// --- the step ---

FtpResult RemoteFileOperation::Step(bool checkDirectory)
{
    Connection *connection = Conn();
    if (!connection || !connection->IsConnected()) {
        // A lost connection takes its current directory with it; clearing the name makes the step,
        // once resumed by OnConnectResult, change directory again.
        m_knownValid = false;
        m_knownDirectory.Empty();
        if (!Session()) {
            Finish(FTP_E_FAILED);
            return FTP_E_STARTED;
        }
        FtpResult result = Session()->EnsureConnected(m_connection, &RemoteFileOperation::Dispatch,
                                                      reinterpret_cast<DWORD_PTR>(this));
        if (result != FTP_PENDING)
            OnConnectResult(result);
        return FTP_E_STARTED;
    }
    if (m_kind == KIND_IDLE)
        return FTP_OK;
    m_mustChangeDirectory = false;
    // With target "/pub/a" and known "/pub" this gives CWD /pub/a, PWD, then the command; with
    // both "/pub" the command goes out at once. An empty target means staying where the server is.
    // Names are compared through the server's dialect, not as plain strings.
    if (checkDirectory && !m_targetDirectory.IsEmpty())
        m_mustChangeDirectory = !m_knownValid ||
                                Session()->m_dialect.CompareNames(m_targetDirectory, m_knownDirectory) != 0;
    if (m_mustChangeDirectory) {
        m_enteringLink = false;
        AfterSend(connection->ChangeDirectory(m_targetDirectory), ConnectionEvent::DirectoryChanged);
        return FTP_E_STARTED;
    }
    return SendCommand();
}

FtpResult RemoteFileOperation::SendCommand()
{
    Connection *connection = Conn();
    // SITE goes through FTPConnection only; with another kind of connection the cast gives null
    // and the chmod ends with FTP_E_FAILED.
    FTPConnection *ftp = dynamic_cast<FTPConnection *>(connection);
    switch (m_kind) {
    case KIND_RENAME:
        if (m_itemText.IsEmpty() || m_newName.IsEmpty()) {
            Finish(FTP_E_UNUSABLE_ITEM);
            break;
        }
        ++m_selectionIndex;
        AfterSend(connection->Rename(m_itemText, m_newName), ConnectionEvent::Renamed);
        break;
    case KIND_DELETE:
        switch (m_step) {
        case STEP_DELETE_FILE:
            AfterSend(connection->Delete(m_itemText), ConnectionEvent::Deleted);
            break;
        case STEP_REMOVE_DIRECTORY:
            AfterSend(connection->RemoveDirectory(m_itemText), ConnectionEvent::DirectoryRemoved);
            break;
        case STEP_LIST_DIRECTORY: {
            int options = Session()->m_systemType == SystemType::Unix ? Session()->GetListOptions(0x601) : 0;
            AfterSend(connection->List(options, nullptr), ConnectionEvent::ListingStarted);
            break;
        }
        default:
            Finish(FTP_E_INVALID_ARGUMENT);
            break;
        }
        break;
    case KIND_CHMOD:
        AfterSend(ftp ? ftp->Site(m_itemText) : FTP_E_FAILED, ConnectionEvent::SiteDone);
        break;
    case KIND_RESOLVE_LINK:
        if (m_step == STEP_ENTER_LINK) {
            // Tells OnChangeDirectory that the CWD in flight is the one into the link, not the one
            // into its parent.
            m_enteringLink = true;
            AfterSend(connection->ChangeDirectory(m_itemText), ConnectionEvent::DirectoryChanged);
        } else {
            int options = (Session()->GetListOptions(0) & 0x201) | LIST_DEREFERENCE;
            AfterSend(connection->ListItem(m_itemText, 0, options), ConnectionEvent::ItemListed);
        }
        break;
    default:
        break;
    }
    return FTP_E_STARTED;
}

// A command that did not go out (or finished at once) is handled as its result now.
void RemoteFileOperation::AfterSend(FtpResult sent, int event)
{
    if (sent == FTP_PENDING)
        return;
    // The result loops back in as an event, so one command can lead to the next, or to Finish,
    // before this returns. Callers therefore do nothing after AfterSend but return.
    OnEvent(event, sent, 0);
}

void RemoteFileOperation::Finish(FtpResult result, DWORD_PTR data)
{
    // The state is idle again and the levels are gone before the client hears of the end, so its
    // callback may start the next operation. No member is touched after that call.
    int event = m_reportEvent;
    m_kind = KIND_IDLE;
    m_step = STEP_START;
    m_enteringLink = false;
    ClearLevels();
    if (m_clientCallback)
        m_clientCallback(m_clientContext, event, result, data);
}

// --- results ---

void RemoteFileOperation::Dispatch(DWORD_PTR context, int event, FtpResult result, DWORD_PTR data)
{
    reinterpret_cast<RemoteFileOperation *>(context)->OnEvent(event, result, data);
}

void RemoteFileOperation::OnEvent(int event, FtpResult result, DWORD_PTR data)
{
    // Log lines and connect results are handled even while idle; other events are dropped then,
    // such as listing events that trail in after Finish.
    if (event == ConnectionEvent::LogLine) {
        if (m_clientCallback)
            m_clientCallback(m_clientContext, event, result, data);
        return;
    }
    if (event == ConnectionEvent::Connect) {
        OnConnectResult(result);
        return;
    }
    if (m_kind == KIND_IDLE)
        return;
    switch (event) {
    case ConnectionEvent::Closed:
        m_knownValid = false;
        m_knownDirectory.Empty();
        Finish(result ? result : FTP_E_FAILED);
        break;
    case ConnectionEvent::Renamed:
    case ConnectionEvent::DirectoryRemoved:
    case ConnectionEvent::Deleted:
    case ConnectionEvent::SiteDone:
        OnCommandResult(result);
        break;
    case ConnectionEvent::ListingStarted:
        if (result != FTP_OK && result != FTP_PENDING && m_kind == KIND_DELETE) {
            if (Conn())
                Conn()->DiscardListing();
            Finish(result);
        }
        break;
    case ConnectionEvent::ListingData:
        if (m_kind == KIND_DELETE)
            OnListingData();
        break;
    case ConnectionEvent::ListingDone:
        OnListingDone(result);
        break;
    case ConnectionEvent::DirectoryChanged:
        OnChangeDirectory(result);
        break;
    case ConnectionEvent::DirectoryPrinted:
        OnPrintDirectory(result, reinterpret_cast<LPCSTR>(data));
        break;
    case ConnectionEvent::ItemListed:
        if (m_kind == KIND_RESOLVE_LINK)
            Finish(result, result == FTP_OK ? data : 0);
        break;
    default:
        break;
    }
}

void RemoteFileOperation::OnConnectResult(FtpResult result)
{
    if (result == FTP_PENDING)
        return;
    bool progress = result == FTP_E_LOOKUP_PENDING || result == FTP_E_CONNECT_PENDING ||
                    (result >= FTP_S_CONNECTED && result <= FTP_S_UMASK_DONE);
    if (progress || m_kind == KIND_IDLE) {
        if (m_clientCallback)
            m_clientCallback(m_clientContext, ConnectionEvent::Connect, result, 0);
        return;
    }
    if (result == FTP_OK) {
        // Resumes the interrupted step: kind, step and texts were left as they were, and the known
        // directory was cleared, so a CWD to the target is sent again.
        Step(true);
        return;
    }
    // A cancelled connect is reported as a Connect event, not as the operation's own end event, so
    // a client must watch for both.
    if (result == FTP_E_CANCELLED) {
        m_kind = KIND_IDLE;
        ClearLevels();
        if (m_clientCallback)
            m_clientCallback(m_clientContext, ConnectionEvent::Connect, result, 0);
        return;
    }
    Finish(result);
}

void RemoteFileOperation::OnChangeDirectory(FtpResult result)
{
    if (result == FTP_PENDING || result == FTP_S_LOGIN_SENT)
        return;   // a login prompt answered the CWD; its outcome comes as event 0
    if (result == FTP_OK) {
        if (m_kind == KIND_RESOLVE_LINK && m_enteringLink) {
            // The link leads to a directory; the server now stands inside it.
            m_knownValid = false;
            m_knownDirectory.Empty();
            // No PWD is sent, so the directory stays unknown and the next command with a target
            // directory starts with a CWD.
            Finish(FTP_OK, 0);
            return;
        }
        AfterSend(Conn()->PrintDirectory(), ConnectionEvent::DirectoryPrinted);
        return;
    }
    if (result == FTP_E_CANCELLED) {
        Finish(result);
        return;
    }
    if (m_kind == KIND_RESOLVE_LINK) {
        if (m_enteringLink) {
            m_enteringLink = false;
            // The CWD into the link was refused, so it is tried as a file. The server still stands
            // in the parent, and Step sends another CWD only if the known name differs from the
            // target.
            m_step = STEP_LIST_LINK;
            Step(true);
        } else {
            Finish(FTP_E_UNUSABLE_ITEM);
        }
        return;
    }
    Finish(result);
}

void RemoteFileOperation::OnPrintDirectory(FtpResult result, LPCSTR path)
{
    if (result == FTP_S_DIRECTORY_STATUS || result == FTP_PENDING || result == FTP_S_LOGIN_SENT)
        return;   // the login's own PWD, or a prompt on the way
    if (result == FTP_OK && path) {
        Session()->m_configuration.m_lastDirectory = path;
        m_knownDirectory = path;
        m_knownValid = true;
        // False, because the server may spell the directory differently from the target, as with
        // "/home/a" sent and "/export/a" returned; checking again would then repeat CWD and PWD
        // without end.
        Step(false);
        return;
    }
    if (result == FTP_E_CANCELLED) {
        Finish(result);
        return;
    }
    if (m_mustChangeDirectory) {
        // The CWD went through: the target is where the server stands.
        Session()->m_configuration.m_lastDirectory = m_targetDirectory;
        m_knownDirectory = m_targetDirectory;
        m_knownValid = true;
        Step(false);
        return;
    }
    Finish(result);
}

void RemoteFileOperation::OnCommandResult(FtpResult result)
{
    // One failed command ends the whole operation, and the remaining items are not tried. Full
    // success reaches the client as FTP_E_END_OF_LISTING, not FTP_OK, for rename, delete and
    // chmod.
    if (result != FTP_OK) {
        Finish(result);
        return;
    }
    switch (m_kind) {
    case KIND_RENAME:
        Finish(FTP_E_END_OF_LISTING);   // the one item is done
        break;
    case KIND_DELETE:
        NextDelete();
        break;
    case KIND_CHMOD:
        NextPermission();
        break;
    default:
        break;
    }
}

static bool is_dot_directory(const FileObject &item)
{
    // Listings may contain the directory itself and its parent; following them would list the same
    // directory forever or climb out of the selected tree.
    return item.IsDirectory() && (std::strcmp(item.GetName(), ".") == 0 || std::strcmp(item.GetName(), "..") == 0);
}

// m_levels is the stack of the depth-first walk. For a selected directory "d" holding "f": the
// first level takes d and pushes a second, LIST fills it, f is deleted, the second level runs out
// and is popped, d is removed from its parent, then the first level runs out and the operation
// ends. Each call starts one step or finishes; the step's result calls it again.
void RemoteFileOperation::NextDelete()
{
    const ServerDialect &dialect = Session()->m_dialect;
    for (;;) {
        Level &level = m_levels.back();
        if (level.next >= level.items.size()) {
            if (m_levels.size() == 1) {
                m_itemText.Empty();
                Finish(FTP_E_END_OF_LISTING);
                return;
            }
            // A directory emptied: back to its parent, and remove it there.
            dialect.GetEntryPathAndName(level.directory, m_targetDirectory, m_itemText);
            for (FileObject *item : level.items)
                delete item;
            m_levels.pop_back();
            m_step = STEP_REMOVE_DIRECTORY;
            Step(true);
            return;
        }
        FileObject *item = level.items[level.next++];
        if (!item) {
            Finish(FTP_E_FAILED);
            return;
        }
        if (is_dot_directory(*item))
            continue;
        if (item->IsLink() || !item->IsDirectory()) {
            // Files, and links of any kind: a link is removed itself, never entered, so a link
            // to a directory cannot take the delete outside the selected tree.
            dialect.GetEntryPathAndName(*item, m_targetDirectory, m_itemText);
            m_step = STEP_DELETE_FILE;
            Step(true);
            return;
        }
        Level child;
        // The entries added by OnListingData are allocated copies, freed when this level is popped
        // or by ClearLevels. The directory is copied too, since its path and name are needed again
        // for the RMD.
        child.owned = true;
        child.directory = *item;
        dialect.GetFullPath(*item, m_targetDirectory);
        m_itemText.Empty();
        m_levels.push_back(std::move(child));
        m_step = STEP_LIST_DIRECTORY;
        Step(true);
        return;
    }
}

void RemoteFileOperation::OnListingData()
{
    Connection *connection = Conn();
    // Entries belong in the level of the directory being listed; the first level holds the
    // caller's selection and must not receive allocated copies.
    if (!connection || m_levels.size() < 2)
        return;
    Level &level = m_levels.back();
    CString directory;
    Session()->m_dialect.GetFullPath(level.directory, directory);
    FileObject entry;
    for (;;) {
        FtpResult result = connection->NextEntry(&entry);
        if (result == FTP_E_LISTING_LINE)
            continue;
        if (result == FTP_PENDING || result == FTP_E_END_OF_LISTING)
            return;
        if (result != FTP_OK) {
            connection->DiscardListing();
            Finish(FTP_E_FAILED);
            return;
        }
        if (is_dot_directory(entry))
            continue;
        FileObject *copy = new (std::nothrow) FileObject(entry);
        if (!copy) {
            connection->DiscardListing();
            Finish(FTP_E_OUT_OF_MEMORY);
            return;
        }
        copy->SetPath(directory);
        level.items.push_back(copy);
    }
}

void RemoteFileOperation::OnListingDone(FtpResult result)
{
    if (m_kind != KIND_DELETE || m_step != STEP_LIST_DIRECTORY)
        return;
    // A 550 reply counts as the end of the listing, since some servers give it for an empty
    // directory. If the directory does hold entries, the server's answer to the RMD decides.
    if (result == FTP_OK || result == FTP_E_REPLY_550) {
        OnListingData();   // lines that came with the end
        // Taking the last lines may have failed and finished the operation; going on would walk
        // levels that are already cleared.
        if (m_kind != KIND_DELETE)
            return;
        Conn()->DiscardListing();
        NextDelete();
        return;
    }
    Conn()->DiscardListing();
    Finish(result);
}

void RemoteFileOperation::NextPermission()
{
    while (m_selectionIndex < m_selection.size()) {
        FileObject *item = m_selection[m_selectionIndex++];
        if (!item)
            continue;
        // Bits inside the mask come from m_setBits, the others from the item. With mode 0644, mask
        // 0022 and set bits 0020 the result is 0664, sent as "chmod 664 name"; with set bits 0 it
        // stays 0644 and the item is skipped.
        DWORD mode = (m_setBits & m_mask) | (item->mode & ~m_mask);
        if (mode == item->mode)
            continue;   // nothing to change: no command
        if (item->IsDirectory() && !item->IsRealDirectory()) {
            Finish(FTP_E_UNUSABLE_ITEM);
            return;
        }
        m_itemText.Format("chmod %lo %s", static_cast<unsigned long>(mode), item->GetName());
        m_targetDirectory = item->GetPath()[0] ? CString(item->GetPath()) : (m_knownValid ? m_knownDirectory : CString());
        Step(true);
        return;
    }
    m_selection.clear();
    Finish(FTP_E_END_OF_LISTING);
}
