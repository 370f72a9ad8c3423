// CompareOperation (see compare_operation.h): the size step with its transfer-type choice, the
// item states the synchronize window reports after transfers, and the refresh that reads a
// folder again once its last queued transfer has completed.
#include "compare_operation.h"

#include "compare_item.h"
#include "connection_prompts.h"
#include "connection_session.h"
#include "file_transfer_support.h"
#include "ftp_connection.h"
#include "ops_strings.h"

#include "appcontext/app_context.h"
#include "config/global_configuration.h"
#include "config/mime_type_manager.h"
#include "ftp/ftp.h"

#include <cstring>
#include <new>

namespace {

bool IsDirectoryEntry(const FileObject *entry)
{
    return entry && entry->IsDirectory();
}

bool SameKind(const FileObject *object, bool directory)
{
    return object && IsDirectoryEntry(object) == directory;
}

}  // namespace

// --- sizes ---

int CompareOperation::FileTransferType(LPCSTR name)
{
    LPCSTR dot = name ? std::strrchr(name, '.') : nullptr;
    MIMETypeManager *types = AppFileTypes();
    if (dot && dot[1] && types)
        if (FileTypeRecord *record = types->FindByExtension(dot + 1))
            return int(record->m_transferType);
    GlobalConfiguration *global = AppGlobalConfiguration();
    return global ? int(global->m_transferType) : 0;
}

/*
 * OnNextSize: the next file of the folder that exists on both sides gets its transfer type and
 * its exact remote size; after the last one the folder is reported and the next folder taken.
 * The files that follow it with the same type, settled without a prompt, are asked in the same
 * batch: their SIZE commands go out back to back and the answers come in order (a round trip per
 * file would cost most of a comparison's time).
 */
void CompareOperation::OnNextSize(LPARAM retry)
{
    bool fromReply = m_sizeFromReply;
    m_sizeFromReply = false;
    if (m_stopping || !m_running || !m_current || m_pendingPrompt || !m_sizeBatch.empty())
        return;
    if (!retry) {
        int count = m_sourceIsFile ? 1 : m_current->GetChildCount();
        if (m_sizeIndex >= count) {
            // The folder's rows are reported from a posted step, outside the engine's reply.
            if (fromReply) {
                Post(WM_NEXT_SIZE, 0);
                return;
            }
            m_sized = nullptr;
            ReportFolder();
            return;
        }
        m_sized = m_sourceIsFile ? m_current : m_current->GetChild(m_sizeIndex);
        ++m_sizeIndex;
    }
    TransferNode *item = m_sized;
    if (!item)
        return;
    FileObject *remote = RemoteObject(item);
    if (!item->m_side1 || !item->m_side2 || IsDirectoryEntry(remote)) {
        Post(WM_NEXT_SIZE, 0);
        return;
    }
    int type = FileTransferType(remote->GetName());
    if (type != 1 && type != 2) {
        if (m_sameTypeForAll) {
            type = m_rememberedType;
        } else if (fromReply) {
            // No prompt inside the engine's reply: asked from a posted step for the same file.
            Post(WM_NEXT_SIZE, 1);
            return;
        } else if (!AskTransferType(remote->GetName(), type)) {
            return;
        }
    }
    item->m_transferType = type;
    SetStatus(IDS_CMP_RETRIEVING_SIZE);
    if (!m_sourceIsFile)
        GatherSizeBatch(item, type);
    if (m_sizeBatch.size() <= 1) {
        m_sizeBatch.clear();
        FtpResult result = m_connection->Size(remote->GetName(), 0, type == 1 ? TRANSFER_ASCII : 0);
        if (result != FTP_PENDING)
            OnSize(result, 0, false);
        return;
    }
    std::vector<std::string> names;
    names.reserve(m_sizeBatch.size());
    for (TransferNode *node : m_sizeBatch)
        names.emplace_back(RemoteObject(node)->GetName());
    m_sizeAnswered = 0;
    FtpResult result = m_connection->SizeBatch(names, type == 1 ? TRANSFER_ASCII : 0);
    if (result != FTP_PENDING) {
        // Nothing went out: the sizes stay as the listings gave them.
        m_sizeBatch.clear();
        OnSize(result, 0, false);
    }
}

// The batch of the sized item: it and the files after it, up to the first that needs another
// type or a prompt. Children passed over by the size step (one side only, folders) are skipped.
void CompareOperation::GatherSizeBatch(TransferNode *first, int type)
{
    m_sizeBatch.assign(1, first);
    const int count = m_current->GetChildCount();
    while (m_sizeIndex < count && m_sizeBatch.size() < MaxSizeBatch) {
        TransferNode *next = m_current->GetChild(m_sizeIndex);
        FileObject *remote = RemoteObject(next);
        if (!next->m_side1 || !next->m_side2 || IsDirectoryEntry(remote)) {
            ++m_sizeIndex;
            continue;
        }
        int nextType = FileTransferType(remote->GetName());
        if ((nextType != 1 && nextType != 2) && m_sameTypeForAll)
            nextType = m_rememberedType;
        if (nextType != type)
            break;
        next->m_transferType = type;
        m_sizeBatch.push_back(next);
        ++m_sizeIndex;
    }
}

BOOL CompareOperation::AskTransferType(LPCSTR name, int &type)
{
    if (IsAppDragInProgress() && SetSinkTimer(TIMER_PROMPT_WAIT, 500)) {
        // No modal prompt inside the drag loop: the frame flashes until the drag has ended.
        m_pendingPrompt = TRUE;
        if (m_observer)
            m_observer->RequestAttention(TRUE);
        return FALSE;
    }
    TransferTypePrompt prompt;
    prompt.fileName = name;
    prompt.transferType = 2;
    prompt.useForAll = m_sameTypeForAll;
    ConnectionPrompts *prompts = GetConnectionPrompts();
    std::weak_ptr<int> alive = m_life;
    ++m_typePrompts;
    int answer = prompts ? prompts->AskTransferType(prompt) : IDCANCEL;
    if (alive.expired())
        return FALSE;
    --m_typePrompts;
    if (!m_running)
        return FALSE;
    if (answer != IDOK) {
        Post(WM_FINISH, 1);
        return FALSE;
    }
    type = prompt.transferType == 1 ? 1 : 2;
    if (prompt.useForAll) {
        m_sameTypeForAll = TRUE;
        m_rememberedType = type;
    }
    return TRUE;
}

void CompareOperation::OnPromptWait()
{
    if (IsAppDragInProgress()) {
        if (m_observer)
            m_observer->RequestAttention(TRUE);
        return;
    }
    KillSinkTimer(TIMER_PROMPT_WAIT);
    if (m_observer)
        m_observer->RequestAttention(FALSE);
    if (m_pendingPrompt) {
        m_pendingPrompt = FALSE;
        OnNextSize(1);
    }
}

void CompareOperation::OnSize(FtpResult result, ULONGLONG size, bool fromReply)
{
    if (result == FTP_PENDING || m_stopping || !m_running)
        return;
    // The answers of a batch come in the order of its items.
    TransferNode *sized = m_sized;
    if (!m_sizeBatch.empty())
        sized = m_sizeAnswered < m_sizeBatch.size() ? m_sizeBatch[m_sizeAnswered] : nullptr;
    // Only the remote side's word: the local size is the snapshot's.
    if (result == FTP_OK && sized) {
        if (m_remoteSide == 2)
            sized->m_side2Size = size;
        else
            sized->m_side1Size = size;
    }
    if (!m_sizeBatch.empty()) {
        if (++m_sizeAnswered < m_sizeBatch.size())
            return;   // more answers to come; the engine takes no command before the last
        m_sizeBatch.clear();
        m_sizeAnswered = 0;
    }
    if (fromReply) {
        // One SIZE after the other without a message round between them (a round of the
        // message loop per file costs more than the command under Wine).
        m_sizeFromReply = true;
        OnNextSize(0);
        return;
    }
    Post(WM_NEXT_SIZE, 0);
}

void CompareOperation::EndListing()
{
    if (m_connection)
        m_connection->DiscardListing();
}

// --- item states and the refresh ---

int CompareOperation::SetItemState(TransferNode *item, LONG state)
{
    if (!item || !item->m_item)
        return ITEM_STATE_IGNORED;
    item->m_transferState = state;
    if (!item->m_parent && CompareItem::GetKind(item) == COMPARE_KIND_DIRECTORY)
        return ITEM_STATE_IGNORED;
    if (state != CompareState::Transferred && state != CompareState::TransferredBack)
        return ITEM_STATE_STORED;
    TransferNode *folder = item->m_parent ? item->m_parent : item;
    if (item->m_parent) {
        for (int i = 0; i < folder->GetChildCount(); ++i) {
            LONG other = folder->GetChild(i)->m_transferState;
            if (other == CompareState::QueuedUpload || other == CompareState::QueuedDownload)
                return ITEM_STATE_WAITING;
        }
    }
    // A refresh needs the operation idle (the comparison over) and the pair's session.
    TransferItem *pair = item->m_item;
    if (m_running || m_stopping || pair->m_index < 0 || size_t(pair->m_index) >= m_pairOfItem.size())
        return ITEM_STATE_STORED;
    const PairPosition &position = m_pairOfItem[size_t(pair->m_index)];
    if (position.item < 0 || position.item >= m_profile.m_items.GetSize())
        return ITEM_STATE_STORED;
    const SynchronizeItem &profileItem = m_profile.m_items[position.item];
    m_pair = position;
    m_item = pair;
    m_remoteSide = pair->m_side1Handle ? 1 : 2;
    m_includeSubdirectories = profileItem.m_sources[position.source].m_includeSubdirectories != 0;
    m_folders.assign(1, folder);
    m_folderIndex = 0;
    m_sizeIndex = 0;
    m_sized = nullptr;
    m_sizeBatch.clear();
    m_sizeAnswered = 0;
    m_current = nullptr;
    m_refresh = TRUE;
    m_running = TRUE;
    m_connecting = FALSE;
    // Timer 1 watches the refresh as it does a comparison: a stop needs its ticks to go
    // through the closing watchdog.
    SetSinkTimer(TIMER_ELAPSED, 500);
    LPCSTR sessionPath = m_remoteSide == 1 ? profileItem.m_sources[position.source].m_sessionPath
                                           : profileItem.m_targets[position.target].m_sessionPath;
    ConnectPair(sessionPath);
    return ITEM_STATE_REFRESHING;
}

/*
 * RefreshLocalEntry: a local entry of the folder read again. A row whose local name is exactly
 * the entry's gets its snapshot renewed; else a row with only its remote entry, of the same kind
 * and named alike (case ignored), receives the entry (a download made it); else it is dropped:
 * a refresh adds no rows.
 */
void CompareOperation::RefreshLocalEntry(LPCSTR folder, const WIN32_FIND_DATAA &data)
{
    bool directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    for (int i = 0; i < m_current->GetChildCount(); ++i) {
        TransferNode *child = m_current->GetChild(i);
        FileObject *local = LocalObject(child);
        if (SameKind(local, directory) && std::strcmp(local->GetName(), data.cFileName) == 0) {
            local->SetSize((ULONGLONG(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
            local->lastWriteTime = data.ftLastWriteTime;
            child->TakeLocalSnapshot(data);
            return;
        }
    }
    for (int i = 0; i < m_current->GetChildCount(); ++i) {
        TransferNode *child = m_current->GetChild(i);
        if (LocalObject(child) || !SameKind(RemoteObject(child), directory) ||
            _stricmp(RemoteObject(child)->GetName(), data.cFileName) != 0)
            continue;
        FileObject *entry = new (std::nothrow) FileObject;
        if (!entry)
            return;
        entry->SetPath(folder);
        entry->SetName(data.cFileName);
        entry->attributes = directory ? FileKind::Directory : 0;
        entry->SetSize((ULONGLONG(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
        entry->lastWriteTime = data.ftLastWriteTime;
        LocalObject(child) = entry;
        child->TakeLocalSnapshot(data);
        return;
    }
}

/*
 * RefreshRemoteEntry: a remote entry of the folder read again. A row whose remote name is
 * exactly the entry's keeps its remote entry as it is; else a row with only its local entry, of
 * the same kind and named alike (case ignored), receives a copy (an upload made it).
 */
void CompareOperation::RefreshRemoteEntry(const FileObject &entry)
{
    bool directory = entry.IsDirectory() != FALSE;
    for (int i = 0; i < m_current->GetChildCount(); ++i) {
        const FileObject *remote = RemoteObject(m_current->GetChild(i));
        if (SameKind(remote, directory) && std::strcmp(remote->GetName(), entry.GetName()) == 0)
            return;
    }
    for (int i = 0; i < m_current->GetChildCount(); ++i) {
        TransferNode *child = m_current->GetChild(i);
        if (RemoteObject(child) || !SameKind(LocalObject(child), directory) ||
            _stricmp(LocalObject(child)->GetName(), entry.GetName()) != 0)
            continue;
        FileObject *copy = new (std::nothrow) FileObject(entry);
        if (!copy)
            return;
        copy->SetPath(m_remoteFolder);
        RemoteObject(child) = copy;
        return;
    }
}
