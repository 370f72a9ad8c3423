// FileTransferOperation, directories (see file_transfer_operation.h): entering a directory
// appends a level with its entries: on a download the local directory is made and the remote
// one listed; on an upload the local folder is enumerated and the remote directory made when it
// is missing.
#include "file_transfer_operation.h"

#include "connection_prompts.h"
#include "connection_session.h"
#include "file_transfer_support.h"
#include "ftp_connection.h"
#include "ops_strings.h"

#include "framework/prompt_hook.h"
#include "ftp/data_wire.h"

#include <cstring>
#include <new>

using namespace filetransfer;

// --- directories ---

void FileTransferOperation::EnumerateLocalFolder(Level &level, const CString &folder)
{
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(JoinLocal(folder, "*"), &data);
    // A folder that cannot be read yields a level without entries, just like an empty one.
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        if (std::strcmp(data.cFileName, ".") == 0 || std::strcmp(data.cFileName, "..") == 0)
            continue;
        FileObject *item = new (std::nothrow) FileObject;
        if (!item)
            break;
        item->SetPath(folder);
        item->SetName(data.cFileName);
        item->attributes = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? FileKind::Directory : 0;
        item->SetSize(find_data_size(data));
        item->creationTime = data.ftCreationTime;
        item->lastAccessTime = data.ftLastAccessTime;
        item->lastWriteTime = data.ftLastWriteTime;
        level.items.push_back(item);
        // A subdirectory adds nothing to the totals here; its files are counted when it is entered
        // itself.
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            ++m_totalFiles;
            m_totalBytes += find_data_size(data);
            RoutineProgress();
        }
    } while (FindNextFileA(find, &data));
    FindClose(find);
}

// A nonzero argument means the target directory is there already, so the step that makes it is
// left out.
void FileTransferOperation::OnEnterDirectory(LPARAM argument)
{
    if (m_cancelStarted)
        return;
    BOOL exists = argument != 0;
    Level level;
    // This reference points into m_levels and holds only until the push_back below, which may move
    // the levels. An empty parent gives the bare directory name.
    const CString &parent = m_levels[m_itemLevel].relative;
    if (m_download)
        level.relative = parent.IsEmpty() ? m_destinationName : JoinLocal(parent, m_destinationName);
    else
        level.relative = parent.IsEmpty() ? m_destinationName : JoinRemote(parent, m_destinationName, TRUE);
    Status(IDS_OPS_XFER_RETRIEVING_DIRECTORY);
    if (m_observer)
        m_observer->SetTransferType(1);
    m_fileSize = m_fileMoved = 0;
    if (m_observer)
        m_observer->UpdateProgress(FALSE);

    CString text;
    if (!m_download) {
        Status(IDS_OPS_XFER_READING_LOCAL);
        EnumerateLocalFolder(level, m_sourcePath);
        text.Format(load_text(IDS_OPS_XFER_ENTRIES), unsigned(level.items.size()));
        StatusText(text);
        Status(IDS_OPS_XFER_LISTING_COMPLETED);
        // Pushed before the directory is made, because OnDirectoryMade finds the level through
        // m_fillLevel and drops its entries on a refusal. The move empties the local level, hence
        // the entry count taken earlier.
        m_levels.push_back(std::move(level));
        m_fillLevel = int(m_levels.size() - 1);
        if (!exists) {
            Status(IDS_OPS_XFER_CREATING_REMOTE);
            FtpResult result = m_remoteConnection->MakeDirectory(m_destinationPath);
            if (result != FTP_PENDING)
                OnDirectoryMade(result);
        } else {
            PostStep(WM_NEXT_ITEM, 0);
        }
        return;
    }
    if (!exists) {
        Status(IDS_OPS_XFER_CREATING_LOCAL);
        // "Already exists" is a folder made meanwhile, or a file that holds the name: nothing of
        // the remote folder can be written below a file.
        bool made = CreateDirectoryA(m_destinationPath, nullptr) != FALSE;
        if (!made && GetLastError() == ERROR_ALREADY_EXISTS) {
            DWORD attributes = GetFileAttributesA(m_destinationPath);
            made = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
        }
        // No level has been pushed yet, so the operation goes on with the next item and the remote
        // folder's contents are never listed.
        if (!made) {
            text.Format(load_text(IDS_OPS_XFER_SKIP_DIRECTORY), static_cast<LPCSTR>(m_destinationPath));
            Log(text, LINE_INFO);
            PostStep(WM_NEXT_ITEM, 0);
            return;
        }
    }
    // The level starts empty and must be in place before List, since OnListingData appends to the
    // level m_fillLevel names.
    m_levels.push_back(std::move(level));
    m_fillLevel = int(m_levels.size() - 1);
    Status(IDS_OPS_XFER_READING_REMOTE);
    m_phase = PHASE_LISTING;
    // The mask lets only three option bits through: a stored 0x203 becomes 0x201. Other system
    // types list without options.
    int options = m_remoteSession->m_systemType == SystemType::Unix ? m_remoteSession->GetListOptions(0x601) : 0;
    ApplyBufferSizes(false);
    FtpResult result = m_remoteConnection->List(options, nullptr);
    if (result != FTP_PENDING)
        OnListingStarted(result);
}

void FileTransferOperation::OnDirectoryMade(FtpResult result)
{
    if (m_cancelStarted)
        return;
    if (result == FTP_OK) {
        PostStep(WM_NEXT_ITEM, 0);
        return;
    }
    // The directory's entries are not transferred.
    if (m_fillLevel >= 0 && size_t(m_fillLevel) < m_levels.size()) {
        // The level holds plain pointers, so the items are deleted before the list is cleared. The
        // level itself stays, with nothing left in it to transfer.
        for (FileObject *item : m_levels[size_t(m_fillLevel)].items)
            delete item;
        m_levels[size_t(m_fillLevel)].items.clear();
    }
    m_fillLevel = -1;
    // These two results cost only this directory, counted as refused; another failure goes to
    // Fail.
    if (result == FTP_E_REPLY_550 || result == ERROR_ALREADY_EXISTS) {
        MessageId(IDS_OPS_XFER_MKD_DENIED, MB_ICONEXCLAMATION);
        ++m_itemsRefused;
        PostStep(WM_NEXT_ITEM, 0);
        return;
    }
    Fail(IDS_OPS_XFER_MKD_FAILED);
}

void FileTransferOperation::EndListing()
{
    // With -1 a late data notice fails the index check in OnListingData instead of adding to a
    // finished level.
    m_fillLevel = -1;
    if (m_remoteConnection)
        m_remoteConnection->DiscardListing();
}

void FileTransferOperation::OnListingStarted(FtpResult result)
{
    // Success here only means the listing has begun: the entries arrive through OnListingData and
    // the end through OnListingDone.
    if (m_cancelStarted || result == FTP_OK)
        return;
    // A 550 is taken as a directory with nothing to list: OnListingDone moves on without a
    // message.
    if (result == FTP_E_REPLY_550) {
        OnListingDone(result);
        return;
    }
    EndListing();
    m_phase = PHASE_IDLE;
    MessageId(IDS_OPS_XFER_OPEN_DIRECTORY, MB_ICONEXCLAMATION);
    PostStep(WM_NEXT_ITEM, 0);
}

void FileTransferOperation::OnListingData(FtpResult result)
{
    if (m_cancelStarted) {
        // m_abortSent keeps further data notices from sending a second abort. When Abort is not
        // pending, both closing flags are set at once.
        if (!m_abortSent && m_remoteConnection) {
            m_abortSent = true;
            if (m_remoteConnection->Abort(-1) != FTP_PENDING)
                m_dataClosed = m_abortDone = true;
        }
        return;
    }
    if (result != FTP_OK) {
        EndListing();
        Fail(IDS_OPS_XFER_READ_DIRECTORY);
        return;
    }
    if (m_fillLevel < 0 || size_t(m_fillLevel) >= m_levels.size()) {
        Fail(IDS_OPS_XFER_DIRECTORY_INDEX);
        return;
    }
    Level &level = m_levels[size_t(m_fillLevel)];
    FileObject entry;
    for (;;) {
        // A line that gives no entry is skipped. FTP_PENDING ends this round only; the next data
        // notice carries on in the same level.
        FtpResult next = m_remoteConnection->NextEntry(&entry);
        if (next == FTP_E_LISTING_LINE)
            continue;
        if (next == FTP_E_END_OF_LISTING || next == FTP_PENDING)
            break;
        if (next != FTP_OK) {
            Fail(IDS_OPS_XFER_DIRECTORY_ENTRY);
            return;
        }
        // The entry variable is reused for the next line, so the level gets its own heap copy.
        FileObject *item = new (std::nothrow) FileObject(entry);
        if (!item)
            break;
        item->SetPath(m_sourcePath);
        level.items.push_back(item);
        if (!(item->attributes & FileKind::Directory)) {
            ++m_totalFiles;
            m_totalBytes += item->GetSize();
            RoutineProgress();
        }
    }
    CString text;
    // Counts the whole level so far, not this notice: 40 entries followed by 25 more show as 65.
    text.Format(load_text(IDS_OPS_XFER_ENTRIES), unsigned(level.items.size()));
    StatusText(text);
}

void FileTransferOperation::OnListingDone(FtpResult result)
{
    if (result == FTP_OK && !m_cancelStarted)
        OnListingData(FTP_OK);   // lines that came with the end
    // The call above may have ended the operation through Fail, and then nothing more may be
    // posted.
    if (IsFinished())
        return;
    // Done for a cancelled operation too, so the listing is dropped; the phase is then left as it
    // is.
    EndListing();
    if (m_cancelStarted)
        return;
    m_phase = PHASE_IDLE;
    if (result == FTP_OK || result == FTP_E_REPLY_550) {
        Status(IDS_OPS_XFER_LISTING_COMPLETED);
        PostStep(WM_NEXT_ITEM, 0);
        return;
    }
    Fail(IDS_OPS_XFER_CLOSE_DIRECTORY);
}
