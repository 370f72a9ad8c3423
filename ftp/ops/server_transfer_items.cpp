// ServerTransferOperation, the items (see server_transfer_operation.h and the steps in
// server_transfer_operation.cpp): taking the next item and working out both sides' paths, the
// directory changes, learning what exists at the destination with the overwrite rules and the
// replace prompt, and entering a directory (MKD when missing, then the source listing).
#include "server_transfer_operation.h"

#include "connection_prompts.h"
#include "connection_session.h"
#include "ftp_connection.h"
#include "ops_strings.h"
#include "server_transfer_support.h"

#include "config/mime_type_manager.h"
#include "framework/prompt_hook.h"
#include "ftp/data_wire.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

using namespace servertransfer;

// --- next item ---

bool ServerTransferOperation::ItemsLeft() const
{
    // A negative m_listIndex starts the search at list 0 with item 0. The list in progress counts
    // from m_itemIndex and later lists from their first item, so a current list at its end does
    // not hide work in the lists behind it.
    for (size_t i = size_t(m_listIndex < 0 ? 0 : m_listIndex); i < m_lists.size(); ++i) {
        const CPtrArray *items = m_lists[i].items;
        int from = int(i) == m_listIndex ? m_itemIndex : 0;
        if (items && from < items->GetSize())
            return true;
    }
    return false;
}

// Handles at most one item per message and returns to the message loop between items. Lists
// appended by OnEnterDirectory are reached once the earlier ones are used up, so the walk is
// breadth first: directories A and B in list 0 become lists 1 and 2, started after list 0 has
// ended.
void ServerTransferOperation::OnNextItem(LPARAM)
{
    // A step posted before a cancel or finish can still arrive afterwards, and must not start
    // another item.
    if (m_cancelling || IsFinished() || m_finishPending)
        return;
    if (!IsUsable(m_source) || !IsUsable(m_destination)) {
        // A connection gone without its close reported (the engine closes one whose server never
        // answered an abort): the items still to come are not copied, which is a failure.
        if (!m_connectionLost && ItemsLeft()) {
            // The message box runs its own message loop, in which this object can be destroyed.
            // The weak pointer is a local copy, so it can still be tested afterwards, before a
            // member is touched.
            std::weak_ptr<int> alive = m_life;
            MessageBox(load_text(IDS_S2S_CONNECTION_CLOSED_TERMINATING), MB_ICONEXCLAMATION);
            if (alive.expired())
                return;
            m_result = RESULT_FAILED;
        }
        RequestFinish();
        return;
    }
    if (m_listIndex >= int(m_lists.size())) {
        RequestFinish();
        return;
    }
    ItemList &list = m_lists[size_t(m_listIndex)];
    // A list without an array or with no entries left is passed over here, including the empty one
    // that stays behind when a directory could not be created.
    if (!list.items || m_itemIndex >= list.items->GetSize()) {
        ++m_listIndex;
        m_itemIndex = 0;
        PostStep(WM_NEXT_ITEM);
        return;
    }
    // The index moves on before the item is examined, so a later WM_NEXT_ITEM passes over this
    // item, whatever the reason for giving it up.
    const FileObject *item = static_cast<const FileObject *>(list.items->GetAt(m_itemIndex++));
    if (!TakeItem(item))
        return;
    // TRUE marks a directory change that the item depends on: if it fails, the item is passed
    // over. FALSE is used while probing for the destination directory, where failure is an
    // ordinary answer.
    m_phase = TRUE;
    FtpResult result = m_source->ChangeDirectory(m_sourceDirectory);
    if (result != FTP_PENDING)
        OnDirectoryChanged(SIDE_SOURCE, result);
}

/*
 * TakeItem: the item's source and destination paths, names and transfer type; status and
 * observer updated. FALSE when the item is passed over (WM_NEXT_ITEM posted) or the operation
 * ends (WM_FINISH posted).
 */
BOOL ServerTransferOperation::TakeItem(const FileObject *item)
{
    // The converted record is not read in this method; the conversion serves as a test that the
    // item can be described at all.
    WIN32_FIND_DATAA findData;
    if (!item || !FileObjectToFindData(*item, findData)) {
        MessageBox(load_text(IDS_S2S_SOURCE_INFO_FAILED), MB_ICONEXCLAMATION);
        PostStep(WM_NEXT_ITEM);
        return FALSE;
    }
    const ServerDialect &sourceDialect = m_sourceSession->m_dialect;
    CString full;
    sourceDialect.GetFullPath(*item, full);
    if (IsUnresolvedLink(*item)) {
        LogFormat(SIDE_SOURCE, IDS_S2S_SKIP_UNRESOLVED_LINK, static_cast<LPCSTR>(full));
        PostStep(WM_NEXT_ITEM);
        return FALSE;
    }
    // Following the entries for the directory itself or its parent would list the same tree again.
    if (item->IsDirectory() && IsDotDirectory(*item)) {
        PostStep(WM_NEXT_ITEM);
        return FALSE;
    }
    if (!IsSafeRemoteName(item->GetName())) {
        LogFormat(SIDE_SOURCE, IDS_S2S_SKIP_UNSAFE_NAME, item->GetName());
        PostStep(WM_NEXT_ITEM);
        return FALSE;
    }
    m_item = item;
    m_isDirectory = item->IsDirectory();
    // These are first values from the listing. OnItemListed and OnSizeResult replace the size and
    // time of a file once the server has answered; a directory keeps size 0.
    m_sourceSize = 0;
    m_sourceSizeKnown = TRUE;
    m_sourceTime = item->lastWriteTime;
    CString destinationName;
    if (!m_isDirectory) {
        // If the dialect cannot split the full path, the path and name stored in the item are used
        // as they are.
        if (!sourceDialect.ParsePath(full, m_sourceDirectory, m_sourceName)) {
            m_sourceDirectory = item->GetPath();
            m_sourceName = item->GetName();
        }
        destinationName = m_sourceName;
        GlobalConfiguration *global = AppGlobalConfiguration();
        if (m_sourceSession->m_systemType == 2 && !(global && int(global->m_retainFileVersionNumber)))
            destinationName = item->GetName();   // VMS: the version number stays behind
        m_sourceSize = item->GetSize();
        m_itemType = m_request.transferType;
        // A requested type of 1 or 2 applies to the file as it stands. Otherwise the record for
        // the file's extension decides, then the global setting, and 2 if there is no global
        // configuration.
        if (m_itemType != 1 && m_itemType != 2) {
            const char *dot = std::strrchr(item->GetName(), '.');
            MIMETypeManager *types = AppFileTypes();
            // A name that ends in a dot, such as "notes.", has nothing after the dot, so no lookup
            // is made and the global type applies.
            FileTypeRecord *record = (types && dot && dot[1]) ? types->FindByExtension(dot + 1) : nullptr;
            if (record)
                m_itemType = int(record->m_transferType);
            else
                m_itemType = global ? int(global->m_transferType) : 2;
        }
    } else {
        // A directory is entered itself, not its parent, because OnDirectoryMade later lists the
        // source connection's current directory without naming a path.
        m_sourceDirectory = full;
        m_sourceName = item->GetName();
        destinationName = m_sourceName;
        m_itemType = 0;
    }

    const ServerDialect &destinationDialect = m_destinationSession->m_dialect;
    // Mode 0 has a destination item that supplies the base directory. The other modes begin with
    // an empty directory, which leaves the destination connection where it is.
    if (m_request.mode == 0) {
        if (!m_destinationItem || !FileObjectToFindData(*m_destinationItem, findData)) {
            Fail(IDS_S2S_DESTINATION_INFO_FAILED);
            return FALSE;
        }
        CString target;
        destinationDialect.GetFullPath(*m_destinationItem, target);
        if (IsUnresolvedLink(*m_destinationItem)) {
            CString text;
            text.Format(IDS_S2S_DESTINATION_LINK, static_cast<LPCSTR>(target));
            MessageBox(text, MB_ICONSTOP);
            m_result = RESULT_FAILED;
            RequestFinish();
            return FALSE;
        }
        // A directory receives the item under the item's own name. A file as destination supplies
        // both directory and name, so the source name plays no part in the result.
        if (m_destinationItem->IsDirectory()) {
            m_destinationDirectory = target;
            m_destinationName = destinationName;
        } else if (!destinationDialect.ParsePath(target, m_destinationDirectory, m_destinationName)) {
            m_destinationDirectory = m_destinationItem->GetPath();
            m_destinationName = m_destinationItem->GetName();
        }
        // Only the last name is changed here. The components of nested directories were taken from
        // m_destinationName after this step, so they already carry the chosen case.
        int fileCase = m_destinationSession->m_configuration.m_fileSystemCase;
        if (fileCase == 1)
            m_destinationName.MakeUpper();
        else if (fileCase == 2)
            m_destinationName.MakeLower();
    } else {
        m_destinationDirectory.Empty();
        m_destinationName = destinationName;
    }
    // Rebuilds the nested position below the base directory. With a dialect that joins by slashes,
    // base "/pub" and components "a" and "b" give "/pub/a/b".
    for (const CString &component : m_lists[size_t(m_listIndex)].components) {
        if (m_destinationDirectory.IsEmpty())
            m_destinationDirectory = component;
        else
            destinationDialect.JoinPath(m_destinationDirectory, component, TRUE);
    }

    if (m_isDirectory) {
        // For a directory m_sourceDirectory is already the full path; joining the name again would
        // repeat it.
        m_sourcePath = m_sourceDirectory;
    } else {
        m_sourcePath = m_sourceDirectory;
        sourceDialect.JoinPath(m_sourcePath, m_sourceName, FALSE);
    }
    m_destinationPath = m_destinationDirectory;
    if (m_destinationPath.IsEmpty())
        m_destinationPath = m_destinationName;
    else
        destinationDialect.JoinPath(m_destinationPath, m_destinationName, m_isDirectory);
    if (m_observer) {
        m_observer->SetTransferType(-1);
        m_observer->SetItemPaths(m_sourcePath, m_destinationPath);
    }
    SetStatus(IDS_S2S_CHANGING_DIRECTORIES);
    // Clears what was learned about the previous item's destination. Several paths reach the
    // decision without setting all of these, so old values would otherwise decide for this file.
    m_targetExists = FALSE;
    m_targetSize = 0;
    m_targetTime = FILETIME{0, 0};
    m_resumable = FALSE;
    m_itemCheck = FTP_OK;
    return TRUE;
}

// Like the other requests here, it may finish at once or later. FTP_PENDING leaves the answer to
// the reply handler; another result is passed on directly, so the next step runs either way.
void ServerTransferOperation::ChangeDestinationDirectory(LPCSTR path)
{
    // An empty directory is the destination connection's current one: nothing to change.
    if (!path || !*path) {
        OnDirectoryChanged(SIDE_DESTINATION, FTP_OK);
        return;
    }
    FtpResult result = m_destination->ChangeDirectory(path);
    if (result != FTP_PENDING)
        OnDirectoryChanged(SIDE_DESTINATION, result);
}

int ServerTransferOperation::ListOptions(int side) const
{
    ConnectionSession *session = Session(side);
    return session->m_systemType == 1 ? session->GetListOptions(0x601) : 0;
}

// Drives the checks. A file goes through source directory, source listing and size, destination
// directory, then destination listing and size. A directory goes through source directory,
// destination parent, then a change into the destination directory itself, which shows whether it
// exists. m_phase tells that last change from the ones before it.
void ServerTransferOperation::OnDirectoryChanged(int side, FtpResult result)
{
    if (result == FTP_PENDING || result == FTP_S_LOGIN_SENT || m_cancelling)
        return;
    if (result == FTP_E_CANCELLED) {
        PostStep(WM_NEXT_ITEM);
        return;
    }
    if (result != FTP_OK) {
        if (!m_phase) {
            PostStep(WM_ENTER_DIRECTORY, 0);   // the directory must be created
        } else {
            // The source directory or the destination parent could not be entered, so this item is
            // given up and the next one is taken.
            m_phase = FALSE;
            PostStep(WM_NEXT_ITEM);
        }
        return;
    }
    if (!m_phase) {
        PostStep(WM_ENTER_DIRECTORY, 1);   // the destination directory exists
        return;
    }
    if (side == SIDE_SOURCE && !m_isDirectory) {
        m_phase = FALSE;
        SetStatus(IDS_S2S_CHECKING_SOURCE);
        FtpResult started = m_source->ListItem(m_sourceName, 0, ListOptions(SIDE_SOURCE));
        if (started != FTP_PENDING)
            OnItemListed(SIDE_SOURCE, started, nullptr);
    } else if (side == SIDE_SOURCE) {
        m_phase = TRUE;
        ChangeDestinationDirectory(m_destinationDirectory);
    } else if (m_isDirectory) {
        // Must be cleared before the request, since an immediate result re-enters this method and
        // has to be read as the answer to the probe. If the change fails, the connection is still
        // in the parent, where MakeDirectory needs it.
        m_phase = FALSE;
        SetStatus(IDS_S2S_CHECKING_DESTINATION_DIRECTORY);
        CString name = m_destinationName;
        // A bare name would not be read as a subdirectory on VMS; "DOCS" is therefore sent as
        // "[.DOCS]", relative to the current directory.
        if (m_destinationSession->m_systemType == 2)
            name = "[." + m_destinationName + "]";
        FtpResult started = m_destination->ChangeDirectory(name);
        if (started != FTP_PENDING)
            OnDirectoryChanged(SIDE_DESTINATION, started);
    } else {
        m_phase = FALSE;
        // When everything is to be replaced, the destination's state cannot change the outcome, so
        // both its listing and its size request are spared.
        if (m_overwriteAction == 1) {
            PostStep(WM_START_FILE, 0);
            return;
        }
        SetStatus(IDS_S2S_CHECKING_DESTINATION_FILE);
        FtpResult started = m_destination->ListItem(m_destinationName, 0, ListOptions(SIDE_DESTINATION));
        if (started != FTP_PENDING)
            OnItemListed(SIDE_DESTINATION, started, nullptr);
    }
}

// --- what exists ---

void ServerTransferOperation::OnItemListed(int side, FtpResult result, const FileObject *item)
{
    if (m_cancelling || result == FTP_PENDING)
        return;
    // Kept for OnSizeResult, which has to know whether the listing succeeded when it judges a
    // failed size request or an old time.
    m_itemCheck = result;
    if (side == SIDE_DESTINATION) {
        // A 550 reply is taken as "no such file", so the transfer starts at offset 0 without a
        // question.
        if (result == FTP_E_REPLY_550) {
            m_targetExists = FALSE;
            PostStep(WM_START_FILE, 0);
            return;
        }
        if (result == FTP_OK && item) {
            m_targetExists = TRUE;
            m_targetSize = item->GetSize();
            m_targetTime = item->lastWriteTime;
            switch (m_overwriteAction) {
            case 2:
                SkipFile(IDS_S2S_SKIP_TARGET_EXISTS);
                return;
            case 1:
                PostStep(WM_START_FILE, 0);
                return;
            case 3:
                // Only a strictly older destination is replaced. If both times are equal the
                // comparison gives 0 and the file is passed over.
                if (CompareTimes(m_targetTime, m_sourceTime) < 0) {
                    PostStep(WM_START_FILE, 0);
                } else {
                    PostStep(WM_NEXT_ITEM);
                    LogFormat(SIDE_DESTINATION, IDS_S2S_SKIP_NOT_OLDER);
                }
                return;
            // With no standing answer, or with 4 (resume), the size is needed first, so control
            // goes on to CheckSize.
            default:
                break;
            }
        }
    } else if (result == FTP_OK && item) {
        m_sourceSize = item->GetSize();
        m_sourceTime = item->lastWriteTime;
    }
    // Also reached when the listing failed or gave no item: the size request is then a second way
    // to find out whether the file exists.
    CheckSize(side);
}

void ServerTransferOperation::CheckSize(int side)
{
    FTPConnection *connection = Connection(side);
    LPCSTR name = side == SIDE_SOURCE ? m_sourceName : m_destinationName;
    // The size a server reports can depend on the representation type, so the flag follows the
    // type the file will be transferred with.
    FtpResult started = connection->Size(name, 0, m_itemType == 1 ? 0x10 : 0x20);
    if (started != FTP_PENDING)
        OnSizeResult(side, started, 0);
}

// Second half of the check. The source comes first because the resume test for the destination
// compares against m_sourceSize.
void ServerTransferOperation::OnSizeResult(int side, FtpResult result, DWORD size)
{
    if (result == FTP_PENDING || m_cancelling)
        return;
    ULONGLONG full = size;
    FTPConnection *connection = Connection(side);
    // The DWORD argument cannot hold sizes above 4294967295, so the engine's own value replaces it
    // after a success. This also covers the 0 that CheckSize passes for an immediate result.
    if (result == FTP_OK && connection && connection->GetEngine())
        full = connection->GetEngine()->GetLastSize();
    // For the destination this overrides a listing that found the file. For the source it only
    // means that the size is unknown, and the transfer goes on.
    if (result == FTP_E_REPLY_550) {
        if (side == SIDE_DESTINATION) {
            m_targetExists = FALSE;
            PostStep(WM_START_FILE, 0);
            return;
        }
        m_sourceSizeKnown = FALSE;
    } else if (result != FTP_OK) {
        // If the listing did succeed, its size and time stand and control falls through to the
        // normal decision, with m_resumable still FALSE.
        if (side == SIDE_DESTINATION && m_itemCheck != FTP_OK) {
            // Existence unknown: the user decides (asked from the message loop, see
            // OnOperationStep).
            PostStep(WM_OPERATION_STEP, 1);
            return;
        }
        if (side == SIDE_SOURCE)
            m_sourceSizeKnown = FALSE;
    } else if (side == SIDE_SOURCE) {
        m_sourceSizeKnown = TRUE;
        m_sourceSize = full;
        if (m_itemCheck != FTP_OK)
            m_sourceTime = FILETIME{0, 0};
    } else {
        m_targetExists = TRUE;
        m_targetSize = full;
        if (m_itemCheck != FTP_OK)
            m_targetTime = FILETIME{0, 0};
        // Resuming needs a partial file: with a source of 1000 bytes, 400 at the destination
        // qualifies, while 0, 1000 and 1200 do not.
        m_resumable = full > 0 && full < m_sourceSize;
    }
    if (side == SIDE_SOURCE) {
        m_phase = TRUE;
        ChangeDestinationDirectory(m_destinationDirectory);
        return;
    }
    PostStep(WM_OPERATION_STEP, 2);
}

// The destination's size is known: the decision (and a question it may ask) runs from the
// message loop, not inside the connection's reply handler, where the server's close would be
// held back until the question was answered: it could not be ended when the server goes.
void ServerTransferOperation::OnOperationStep(LPARAM argument)
{
    if (m_cancelling || m_connectionLost || m_finishPending)
        return;
    // Argument 1 stands for an existence that could not be established, 2 for a completed check.
    // The same number goes to WaitForDragToEnd, so that ResumePrompt can later ask the matching
    // question.
    if (argument == 1) {
        if (!WaitForDragToEnd(PROMPT_REPLACE, 1))
            AskUnverifiedReplace();
        return;
    }
    DecideOnTarget();
}

// The order of the tests matters: a missing target needs no rule, standing answers come before
// mode 5, and the user is asked only when none of them settles it.
void ServerTransferOperation::DecideOnTarget()
{
    // m_sourceSize may then be just the listing's value, which is not firm enough to choose a
    // resume offset by.
    if (!m_sourceSizeKnown)
        m_resumable = FALSE;
    if (!m_targetExists) {
        PostStep(WM_START_FILE, 0);
    } else if (m_overwriteAction == 2) {
        SkipFile(IDS_S2S_SKIP_TARGET_EXISTS);
    } else if (m_overwriteAction == 1) {
        // The step's argument is the offset to start at: 0 sends the whole file, while the resume
        // branch below passes the destination's size, for example 400 to continue after 400 bytes.
        // A standing resume answer does not cover a file that cannot be resumed; outside mode 5
        // that one is asked about.
        PostStep(WM_START_FILE, 0);
    } else if (m_resumable && m_overwriteAction == 4) {
        PostStep(WM_START_FILE, LPARAM(m_targetSize));
    } else if (m_request.mode == 5) {
        PostStep(WM_START_FILE, 0);
    } else if (!WaitForDragToEnd(PROMPT_REPLACE, 2)) {
        AskReplace();
    }
}

void ServerTransferOperation::ResumePrompt(int prompt, LPARAM argument)
{
    if (prompt == PROMPT_REPLACE) {
        if (argument == 1)
            AskUnverifiedReplace();
        else
            AskReplace();
        return;
    }
    TransferOperationBase::ResumePrompt(prompt, argument);
}

void ServerTransferOperation::AskReplace()
{
    ReplacePrompt prompt;
    prompt.name = m_destinationName;
    prompt.incoming.dialect = m_sourceSession ? &m_sourceSession->m_dialect : nullptr;
    prompt.incoming.path = m_sourcePath;
    prompt.incoming.size = m_sourceSize;
    prompt.incoming.time = m_sourceTime;
    prompt.existing.dialect = m_destinationSession ? &m_destinationSession->m_dialect : nullptr;
    prompt.existing.path = m_destinationPath;
    prompt.existing.size = m_targetSize;
    prompt.existing.time = m_targetTime;
    CPtrArray *first = m_lists[0].items;
    // "To all" is withheld only for a lone item in the first list. For one selected directory the
    // files inside belong to a later list, so the choice is offered there.
    prompt.allowToAll = !((!first || first->GetSize() < 2) && m_listIndex == 0);
    prompt.buttonSet = m_resumable ? REPLACE_BUTTONS_WITH_RESUME : REPLACE_BUTTONS_PLAIN;
    int answer = IDCANCEL;
    if (!AskCounted([&](ConnectionPrompts &prompts) { return prompts.AskFileReplace(prompt); }, &answer))
        return;   // gone, or the lost connection ends the operation as failed
    // An answer for all is stored in m_overwriteAction and settles later files before a prompt is
    // reached; without it only this file is affected.
    if (answer == IDOK && prompt.choice == REPLACE_CHOICE_REPLACE) {
        if (prompt.toAll)
            m_overwriteAction = 1;
        if (m_observer)
            m_observer->SetItemPaths(nullptr, prompt.existing.path);
        PostStep(WM_START_FILE, 0);
    } else if (answer == IDOK && prompt.choice == REPLACE_CHOICE_RESUME) {
        if (prompt.toAll)
            m_overwriteAction = 4;
        PostStep(WM_START_FILE, LPARAM(m_targetSize));
    } else if (answer == IDOK && prompt.choice == REPLACE_CHOICE_SKIP) {
        if (prompt.toAll)
            m_overwriteAction = 2;
        SkipFile(IDS_S2S_SKIP_USER);
    } else {
        // Closing the prompt, or having no prompt provider, ends the whole operation as cancelled,
        // not just this file.
        m_result = RESULT_CANCELLED;
        RequestFinish();
    }
}

// Runs a modal question while both counters show it as open. FALSE means the answer must not be
// used: either the object is gone and the caller must return without touching members, or the
// connection was lost while the question was showing.
bool ServerTransferOperation::AskCounted(const std::function<int(ConnectionPrompts &)> &ask, int *answer)
{
    std::weak_ptr<int> alive = m_life;
    ++m_openPrompts;
    ++m_transferPrompts;
    ConnectionPrompts *prompts = GetConnectionPrompts();
    *answer = prompts ? ask(*prompts) : IDCANCEL;
    if (alive.expired())
        return false;
    // CheckFinish runs with this prompt already removed from m_openPrompts but still counted in
    // m_transferPrompts; keep this order.
    --m_openPrompts;
    CheckFinish();
    --m_transferPrompts;
    return !m_connectionLost;
}

void ServerTransferOperation::AskUnverifiedReplace()
{
    BOOL toAll = FALSE;
    int answer = IDCANCEL;
    if (!AskCounted([&](ConnectionPrompts &prompts) { return prompts.AskUnverifiedReplace(m_destinationName, toAll); },
                    &answer))
        return;   // gone, or the lost connection ends the operation as failed
    if (answer == IDYES) {
        if (toAll)
            m_overwriteAction = 1;
        PostStep(WM_START_FILE, 0);
    } else if (answer == IDNO) {
        // This shares the setting used by AskReplace, so "no to all" also skips later files that
        // are known to exist.
        if (toAll)
            m_overwriteAction = 2;
        SkipFile(IDS_S2S_SKIP_USER_UNVERIFIED);
    } else {
        m_result = RESULT_CANCELLED;
        RequestFinish();
    }
}

// Takes the file out of the expected totals as well as counting it as skipped, so that progress is
// measured against what will still be transferred.
void ServerTransferOperation::SkipFile(UINT logId)
{
    PostStep(WM_NEXT_ITEM);
    LogFormat(SIDE_DESTINATION, logId);
    if (m_totalFiles > 0)
        --m_totalFiles;
    ++m_filesSkipped;
    // The subtraction stops at 0 because the unsigned total would otherwise wrap: 1000 less 300
    // leaves 700, but 200 less 300 gives 0.
    m_totalBytes = m_totalBytes > m_sourceSize ? m_totalBytes - m_sourceSize : 0;
    if (m_observer)
        m_observer->UpdateProgress(TRUE);
}

// --- directories ---

void ServerTransferOperation::OnEnterDirectory(LPARAM exists)
{
    // Appends a list for the directory's contents before anything is created or read. The argument
    // is nonzero when the probe managed to enter the destination directory, and MKD is then left
    // out.
    if (m_cancelling || IsFinished() || m_finishPending)
        return;
    ItemList list;
    list.items = new (std::nothrow) CPtrArray;
    if (!list.items) {
        Fail(IDS_S2S_DIRECTORY_INDEX);
        return;
    }
    list.owned = TRUE;
    // The new list carries the whole path below the base: a parent with "a" and a directory named
    // "b" gives "a", "b".
    list.components = m_lists[size_t(m_listIndex)].components;
    list.components.push_back(m_destinationName);
    list.directory = m_item;
    list.sourcePath = m_sourcePath;
    m_lists.push_back(list);
    // The listing arrives in later callbacks, while m_listIndex still points at the parent list,
    // so the list to fill is remembered separately.
    m_fillIndex = int(m_lists.size()) - 1;
    SetStatus(IDS_S2S_RETRIEVING_DIRECTORY);
    if (m_observer)
        m_observer->UpdateProgress(FALSE);
    if (exists) {
        OnDirectoryMade(FTP_OK);
        return;
    }
    SetStatus(IDS_S2S_CREATING_DIRECTORY);
    // The plain name is enough, because the failed probe left the destination connection in the
    // parent directory.
    FtpResult started = m_destination->MakeDirectory(m_destinationName);
    if (started != FTP_PENDING)
        OnDirectoryMade(started);
}

// Also called directly for a directory that already exists, so both cases start the source listing
// in the same place.
void ServerTransferOperation::OnDirectoryMade(FtpResult result)
{
    if (result == FTP_PENDING || m_cancelling)
        return;
    if (result == FTP_OK) {
        SetStatus(IDS_S2S_READING_DIRECTORY);
        m_activity = 1;
        // No path is given: OnNextItem has already moved the source connection into this
        // directory. An immediate FTP_OK is turned into a failure, since the listing is expected
        // to go on through the later callbacks.
        FtpResult started = m_source->List(ListOptions(SIDE_SOURCE), nullptr);
        if (started != FTP_PENDING)
            OnListingStarted(started == FTP_OK ? FTP_E_FAILED : started);
        return;
    }
    if (result == FTP_E_REPLY_550 || result == 183) {
        // Refused: only this directory is dropped.
        MessageBox(load_text(IDS_S2S_MKD_DENIED), MB_ICONEXCLAMATION);
        PostStep(WM_NEXT_ITEM);
        return;
    }
    Fail(IDS_S2S_MKD_FAILED);
}

// A 550 reply is let through here because OnListingDone accepts it as the end of a listing,
// possibly with no entries. Other failures drop this directory and go on with the next item.
void ServerTransferOperation::OnListingStarted(FtpResult result)
{
    if (result == FTP_OK || result == FTP_PENDING || result == FTP_E_REPLY_550 || m_cancelling)
        return;
    EndListing();
    m_activity = 0;
    MessageBox(load_text(IDS_S2S_OPEN_DIRECTORY_FAILED), MB_ICONEXCLAMATION);
    PostStep(WM_NEXT_ITEM);
}

// Entries are taken as data arrives. DrainListing's result can be ignored here, because it has
// already called Fail when it returns FALSE.
void ServerTransferOperation::OnListingData(FtpResult result)
{
    if (m_cancelling) {
        SendAbort(SIDE_SOURCE);
        return;
    }
    if (result != FTP_OK && result != FTP_PENDING) {
        EndListing();
        Fail(IDS_S2S_READ_DIRECTORY);
        return;
    }
    DrainListing();
}

// Moves the entries available so far into the list being filled. It is called repeatedly during
// one listing and once more at its end, and picks up where the previous call stopped.
BOOL ServerTransferOperation::DrainListing()
{
    if (m_fillIndex < 0 || m_fillIndex >= int(m_lists.size()) || !m_lists[size_t(m_fillIndex)].items) {
        Fail(IDS_S2S_DIRECTORY_INDEX);
        return FALSE;
    }
    // This reference stays valid only while nothing is added to m_lists, since growing the vector
    // can move its elements.
    ItemList &list = m_lists[size_t(m_fillIndex)];
    for (;;) {
        FileObject entry;
        FtpResult result = m_source->NextEntry(&entry);
        if (result == FTP_E_LISTING_LINE)
            continue;   // lines that are no entry (totals, notes)
        // FTP_PENDING means no further entry is ready yet, not that the listing is over; the next
        // call goes on from there.
        if (result == FTP_PENDING || result == FTP_E_END_OF_LISTING)
            break;
        if (result != FTP_OK) {
            Fail(IDS_S2S_ENTRY_ERROR);
            return FALSE;
        }
        FileObject *copy = new (std::nothrow) FileObject(entry);
        if (!copy) {
            Fail(IDS_S2S_ENTRY_ERROR);
            return FALSE;
        }
        // The entry gets its directory's source path, from which TakeItem later builds the full
        // path.
        copy->SetPath(list.sourcePath);
        list.items->Add(copy);
        // Directories are counted through the files found inside them, and unresolved links are
        // passed over by TakeItem, so neither adds to the totals. The totals therefore grow as the
        // walk goes deeper.
        if (!copy->IsDirectory() && !IsUnresolvedLink(*copy)) {
            ++m_totalFiles;
            m_totalBytes += copy->GetSize();
            if (m_observer)
                m_observer->UpdateProgress(TRUE);
        }
    }
    CString text;
    text.Format(IDS_S2S_ENTRIES_RETRIEVED, unsigned(list.items->GetSize()));
    SetStatusText(text);
    return TRUE;
}

void ServerTransferOperation::OnListingDone(FtpResult result)
{
    if (m_cancelling)
        return;
    // The last entries must be taken before EndListing discards the listing. If that fails, Fail
    // has already been called and nothing more is posted.
    if ((result == FTP_OK || result == FTP_E_REPLY_550) && !DrainListing())
        return;
    EndListing();
    m_activity = 0;
    if (result == FTP_OK || result == FTP_E_REPLY_550) {
        SetStatus(IDS_S2S_LISTING_COMPLETED);
        PostStep(WM_NEXT_ITEM);
        return;
    }
    Fail(IDS_S2S_CLOSE_DIRECTORY);
}

// Drops the current item and what the source connection still holds of the listing, so that
// leftovers cannot turn up in the next directory. The entries already copied into m_lists are not
// touched.
void ServerTransferOperation::EndListing()
{
    m_item = nullptr;
    if (m_source)
        m_source->DiscardListing();
}
