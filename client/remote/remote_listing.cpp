// RemoteDocument: folder listing and navigation, the first folder, Change Directory and Quote
// Command (see remote_document.h).
#include "remote_document.h"

#include <cstring>

#include "client_app.h"
#include "config/global_configuration.h"
#include "config/options_dialogs/remote_command_dialogs.h"
#include "explorer_views.h"
#include "file_system_cache.h"
#include "framework/frame.h"
#include "framework/prompt_hook.h"
#include "ftp/fileobject.h"
#include "ftp/ops/connection_session.h"
#include "ftp/ops/ftp_connection.h"

namespace {

// A server may answer 550 for a folder with no entries. The listing code below therefore takes
// this reply as a complete, empty listing and not as a failure.
constexpr FtpResult kEmptyListing = FTP_E_REPLY_550;

// Without an application or configuration object nothing is hidden.
bool HideDotFiles()
{
    ClientApp* app = GetClientApp();
    GlobalConfiguration* config = app != nullptr ? app->GetGlobalConfiguration() : nullptr;
    return config != nullptr && config->m_hideDotFiles.m_value != 0;
}

// While a listing's entries arrive, its rows are drawn at most this often.
constexpr ULONGLONG kFillBatchMs = 250;

// What makes two entries of one folder the same for the cache (FileSystemCache::SameItem with
// the path ignored): kind bits, version and the name under the cache's case rule.
std::string ListedKey(const FileObject& item, BOOL caseSensitive)
{
    const char* name = item.GetName();
    const size_t length = name != nullptr ? std::strlen(name) : 0;
    // The two leading fields have a fixed size, so the name starts at the same offset in every key
    // and no separator is needed. A null name counts as an empty one.
    std::string key(sizeof item.attributes + sizeof item.version + length, '\0');
    std::memcpy(&key[0], &item.attributes, sizeof item.attributes);
    std::memcpy(&key[sizeof item.attributes], &item.version, sizeof item.version);
    if (length > 0) {
        char* text = &key[sizeof item.attributes + sizeof item.version];
        std::memcpy(text, name, length);
        // Only the name bytes are lowered, never the binary fields before them. With case ignored,
        // "README" and "Readme" of the same kind and version give one key; otherwise they give
        // two.
        if (!caseSensitive)
            ::CharLowerBuffA(text, static_cast<DWORD>(length));
    }
    return key;
}

}  // namespace

// Sends one step of filling a folder's rows to the views. The codes used here are 0 when a listing
// is requested, 1 and 2 ahead of rows, 3 for rows (see SendRows), 4 to close a batch, 5 for the
// end and 6 for an abandoned listing. The hint is aimed at m_requestFrame, so that member must
// still be set when this is called.
void RemoteDocument::SendFill(FileSystemCacheNode* folder, int code, FileSystemCacheNode* item)
{
    // The end or abandon of a listing draws its rows first.
    if ((code == 5 || code == 6) && folder == m_fillBatchNode)
        CloseFillBatch();
    ExplorerUpdateHint hint;
    hint.value = code;
    hint.target = m_requestFrame;
    hint.subject = folder;
    if (item != nullptr)
        hint.items.push_back(item);
    UpdateAllViews(nullptr, kHintFill, &hint);
}

// Hands over many rows in a single hint. The vector is swapped into the hint instead of being
// copied, so the caller must not count on its contents afterwards. An arrival that held only
// hidden or repeated entries sends nothing.
void RemoteDocument::SendRows(FileSystemCacheNode* folder, std::vector<void*>& rows)
{
    if (rows.empty())
        return;
    ExplorerUpdateHint hint;
    hint.value = 3;
    hint.target = m_requestFrame;
    hint.subject = folder;
    hint.items.swap(rows);
    UpdateAllViews(nullptr, kHintFill, &hint);
}

void RemoteDocument::CloseFillBatch()
{
    FileSystemCacheNode* folder = m_fillBatchNode;
    if (folder == nullptr)
        return;
    // Cleared before code 4 is sent, so the batch counts as closed while the views react. Without
    // an open batch the method does nothing, which lets callers use it freely.
    m_fillBatchNode = nullptr;
    SendFill(folder, 4);
}

// Makes the folder the one the list shows and holds a reference on it in m_shownNode until another
// folder takes its place.
void RemoteDocument::ShowInList(FileSystemCacheNode* folder)
{
    if (folder != m_shownNode) {
        // The new reference is taken before the old one is given up. Showing the same folder again
        // changes no count.
        folder->AddRef();
        if (m_shownNode != nullptr)
            m_shownNode->Release();
        m_shownNode = folder;
    }
    // Hint 1 inserts a root into the tree: it goes to the list only.
    ExplorerUpdateHint hint;
    hint.target = m_requestFrame;
    hint.items.push_back(folder);
    CView* tree = nullptr;
    // Finds the first tree view. It is passed to UpdateAllViews as the sender, and the sender is
    // the one view that gets no update.
    for (POSITION pos = GetFirstViewPosition(); pos != nullptr && tree == nullptr;) {
        CView* view = GetNextView(pos);
        if (dynamic_cast<ExplorerTreeView*>(view) != nullptr)
            tree = view;
    }
    UpdateAllViews(tree, kHintShowFolder, &hint);
    UpdateFrameTitle(folder);  // the caption names the folder the list shows
}

// Ends the keeping of an earlier listing: the children taken from a folder and the reference on
// that folder go together. With nothing kept it does no harm, so it also serves as a reset before
// new children are taken.
void RemoteDocument::FreeStaleItems()
{
    FileSystemCache::ReleaseList(m_staleItems);
    if (m_staleNode != nullptr)
        m_staleNode->Release();
    m_staleNode = nullptr;
}

// Walks the path from its root down, looking up each part below the node found before it. For a
// path that splits into three items, chain receives three nodes, root first, and the last is
// returned. With create off, the first missing part ends the walk with null, and chain then holds
// the parts found so far. No reference is added for the caller.
FileSystemCacheNode* RemoteDocument::NodeOfPath(LPCSTR path, BOOL create, std::vector<FileSystemCacheNode*>* chain)
{
    if (m_session == nullptr || m_cache == nullptr)
        return nullptr;
    FileObjectArray items;
    if (!m_session->m_dialect.SplitPath(path, items) || items.GetSize() == 0)
        return nullptr;
    // A null parent stands for the top level, where the root is looked up.
    FileSystemCacheNode* node = nullptr;
    for (int i = 0; i < items.GetSize(); ++i) {
        const FileObject& item = items[i];
        FileSystemCacheNode* next = m_cache->FindByName(node, item.GetName());
        if (next == nullptr) {
            if (!create)
                return nullptr;
            next = m_cache->AddNode(node, item);
        }
        node = next;
        if (chain != nullptr)
            chain->push_back(node);
    }
    return node;
}

// Shows a folder from the cache when its listing is complete, else asks the server for it. Returns
// 1 when the rows were shown or a request was started, 0 when neither happened. Of the flags, only
// bit 4 is tested here: it shows the cached children whatever the list state.
int RemoteDocument::ShowFolder(FileSystemCacheNode* folder, int flags)
{
    if (folder == nullptr || !folder->GetItem().IsContainer() || m_cache == nullptr)
        return 0;
    ShowInList(folder);
    if ((flags & 4) != 0 || folder->GetListState() == FileSystemCacheNode::kComplete) {
        ShowWaitCursor(TRUE);
        // The cached way sends the same codes as a real listing (1, 2, the rows, 4, 5), but all at
        // once and without a batch that stays open.
        SendFill(folder, 1);
        SendFill(folder, 2);
        const bool hideDots = HideDotFiles();
        int shown = 0, hidden = 0;
        std::vector<void*> rows;
        rows.reserve(static_cast<size_t>(folder->GetChildCount()));
        for (int i = 0; i < folder->GetChildCount(); ++i) {
            FileSystemCacheNode* child = folder->GetChild(i);
            // Hidden entries are left out of the rows but counted: 12 children with 3 dot files
            // give 9 rows, and the status text gets 9 and 3.
            if (hideDots && child->GetItem().IsDotFile()) {
                ++hidden;
                continue;
            }
            ++shown;
            rows.push_back(child);
        }
        SendRows(folder, rows);
        SendFill(folder, 4);
        SendFill(folder, 5);
        SetStatusText(FormatEntriesText(shown, hidden));
        // No server answer will follow on this way, so the request ends here and the document is
        // ready for the next one.
        m_pendingRequest = kRequestNone;
        ShowWaitCursor(FALSE);
        return 1;
    }
    // The children of an earlier listing are kept with their folder until this one completes.
    FreeStaleItems();
    if (folder->GetChildCount() > 0) {
        // Moves the old children out, so that arriving entries are not taken for repeats of them.
        // OnListDone merges the new listing with them if it is for this same folder.
        m_cache->TakeChildren(folder, &m_staleItems);
        // This reference belongs to m_staleNode and is given back by FreeStaleItems.
        folder->AddRef();
        m_staleNode = folder;
    }
    // The reference for m_listNode, taken before the old one is released because both may be the
    // same folder.
    folder->AddRef();
    if (m_listNode != nullptr) {
        // A listing still running for another folder leaves that folder unlisted.
        if (m_listNode != folder && m_listNode->GetListState() == FileSystemCacheNode::kListing)
            m_listNode->SetListState(FileSystemCacheNode::kNotListed);
        m_listNode->Release();
    }
    // Draws what has arrived for the earlier listing before m_listNode moves on.
    CloseFillBatch();
    m_listNode = folder;
    m_listedKeys.clear();
    // A null owner makes the first arrival build the key set anew, even if the same folder is
    // listed again.
    m_listedKeysNode = nullptr;
    // EndListing looks for this state to tell an abandoned listing from one that is done.
    folder->SetListState(FileSystemCacheNode::kListing);
    ShowWaitCursor(TRUE);
    m_pendingRequest = kRequestList;
    SendFill(folder, 0);
    m_hiddenCount = 0;
    // The target path is where the request has to go before it can list; the failure texts of
    // OnChangeDirectoryDone name it too.
    m_session->m_dialect.GetFullPath(folder->GetItem(), m_targetPath);
    m_requestArgument.Empty();
    return ExecutePendingRequest(TRUE) == kRequestStarted ? 1 : 0;
}

// Sends the list command. A result other than FTP_PENDING is final and is handled at once through
// OnListStarted. The return value says "started" even then, because a failure has already been
// reported and cleaned up there.
FtpResult RemoteDocument::StartList()
{
    SetStatusText("Retrieving directory entries ...");
    const int options = m_session->m_systemType == 1 ? m_session->GetListOptions(0x601) : 0;
    const FtpResult result = m_connection->List(options, nullptr);
    if (result != FTP_PENDING)
        OnListStarted(result);
    return kRequestStarted;
}

// Ends a listing in whatever way it came to its end, and gives back the reference on its folder.
// Without a connection only the open batch is closed and the rest stays as it is.
void RemoteDocument::EndListing()
{
    CloseFillBatch();
    if (m_connection == nullptr)
        return;
    m_connection->DiscardListing();
    if (m_listNode != nullptr) {
        // A folder still in kListing was cut short, so it must be asked for again the next time it
        // is shown. A state set to kComplete is left alone.
        if (m_listNode->GetListState() == FileSystemCacheNode::kListing)
            m_listNode->SetListState(FileSystemCacheNode::kNotListed);
        m_listNode->Release();
    }
    m_listNode = nullptr;
    m_listedKeys.clear();
    m_listedKeysNode = nullptr;
    // Abandoned stale children never reach another folder.
    FreeStaleItems();
    // Cleared last of the view state, as SendFill aims its hints with it. ShowPath and
    // RefreshFolder fall back to the first frame when they find it null.
    m_requestFrame = nullptr;
    m_pendingRequest = kRequestNone;
    ShowWaitCursor(FALSE);
}

// The answer to the list command itself, before any entry. Success goes on to reading entries and
// the empty-folder reply goes straight to the end; anything else is shown to the user.
void RemoteDocument::OnListStarted(FtpResult result)
{
    // The listing has already been ended, so there is no folder left to fill.
    if (m_pendingRequest == kRequestList && m_listNode == nullptr)
        return;
    if (result == 0) {
        OnEntriesArrived(0);
        return;
    }
    if (result == kEmptyListing) {
        OnListDone(kEmptyListing);
        return;
    }
    AfxMessageBox(FormatResultCode(result), MB_ICONEXCLAMATION);
    if (m_pendingRequest == kRequestList) {
        // The views are told before EndListing, which clears the frame the hint is aimed at.
        SendFill(m_listNode, 5);
        EndListing();
    }
}

// Takes the entries that have arrived so far and adds them to the listed folder. It runs several
// times for one listing, with the batch, the key set and the hidden count carried over between
// calls. It does not end a listing that goes well: that is left to OnListDone.
void RemoteDocument::OnEntriesArrived(FtpResult result)
{
    const bool listing = m_pendingRequest == kRequestList;
    if (listing && m_listNode == nullptr)
        return;
    if (result != 0) {
        AfxMessageBox(FormatResultCode(result), MB_ICONEXCLAMATION);
        if (listing) {
            SendFill(m_listNode, 5);
            EndListing();
        }
        return;
    }
    FileSystemCacheNode* folder = m_listNode;
    // The first arrival opens a batch with code 2, and later ones add rows to it until it is
    // closed.
    if (listing && m_fillBatchNode != folder) {
        CloseFillBatch();
        SendFill(folder, 2);
        m_fillBatchNode = folder;
        // The age is checked only when entries arrive. With arrivals at 0, 100 and 260 ms, the
        // first two leave the batch open and the third closes it, as 260 is past the 250 ms limit;
        // the next arrival opens a new one.
        m_fillBatchStart = ::GetTickCount64();
    }
    CString folderPath;
    if (listing)
        m_session->m_dialect.GetFullPath(folder->GetItem(), folderPath);
    const bool hideDots = HideDotFiles();
    const BOOL caseSensitive = m_cache->IsCaseSensitive();
    // The set is built once per listing from the children already there and then grows with each
    // entry. A repeat is thus found without going through all children again.
    if (listing && m_listedKeysNode != folder) {
        m_listedKeys.clear();
        for (int i = 0; i < folder->GetChildCount(); ++i)
            m_listedKeys.insert(ListedKey(folder->GetChild(i)->GetItem(), caseSensitive));
        m_listedKeysNode = folder;
    }
    FileObject entry;
    FtpResult code;
    std::vector<void*> rows;  // the arrival's new rows, handed to the views in one hint
    for (;;) {
        // Reads until the code is neither success nor an unreadable line. FTP_PENDING means that
        // more may arrive later, FTP_E_END_OF_LISTING that there is no more; both leave the loop
        // without a message.
        code = m_connection->NextEntry(&entry);
        if (code == FTP_E_LISTING_LINE)
            continue;
        if (code != 0)
            break;
        const char* name = entry.GetName();
        // The entries for the folder itself and its parent are no children, and a directory
        // without a name can't be opened. The null test comes first because strcmp needs a string.
        if (entry.IsDirectory() &&
            (name == nullptr || *name == '\0' || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0))
            continue;
        // Entries are still read when another request is running, so that they don't pile up in
        // the connection, but they go nowhere.
        if (!listing)
            continue;
        entry.SetPath(folderPath);
        // insert reports false in second when the key is already there; such a repeat is neither
        // added nor counted.
        if (!m_listedKeys.insert(ListedKey(entry, caseSensitive)).second)
            continue;
        FileSystemCacheNode* node = m_cache->AddNode(folder, entry);
        // A hidden entry is in the cache like the others and only lacks a row. The counts rely on
        // this, because the number shown is worked out as children less hidden.
        if (hideDots && entry.IsDotFile())
            ++m_hiddenCount;
        else if (node != nullptr)
            rows.push_back(node);
    }
    if (listing) {
        SendRows(folder, rows);
        // With 40 children so far and 5 of them hidden, the text gets 35 and 5.
        SetStatusText(FormatEntriesText(folder->GetChildCount() - m_hiddenCount, m_hiddenCount, true));
        // Drawing the list after every arrival of entries costs more than taking them; the rows
        // show at a steady pace instead.
        if (::GetTickCount64() - m_fillBatchStart >= kFillBatchMs)
            CloseFillBatch();
    }
    // The entries read before the error stay in the folder.
    if (code != FTP_E_END_OF_LISTING && code != FTP_PENDING)
        AfxMessageBox(FormatResultCode(code), MB_ICONEXCLAMATION);
}

// The end of the listing: settles the new children with the old ones, tells the views and sets the
// folder's final state. After a failure the entries that did arrive stay visible, but the folder
// is not marked complete and will be listed again.
void RemoteDocument::OnListDone(FtpResult result)
{
    // For another request only a failure is reported, and the pending request is left for its own
    // handler.
    if (m_pendingRequest != kRequestList) {
        if (result != 0 && result != kEmptyListing) {
            CString text;
            text.Format("Directory listing failed (%08X).", static_cast<unsigned>(result));
            AfxMessageBox(text, MB_ICONEXCLAMATION);
        }
        return;
    }
    if (m_listNode == nullptr)
        return;
    FileSystemCacheNode* folder = m_listNode;
    // EndListing below releases m_listNode, while the folder is still needed after it for its
    // state and the status text.
    folder->AddRef();
    const bool complete = result == 0 || result == kEmptyListing;
    if (!complete) {
        CString text;
        text.Format("Directory listing failed (%08X).", static_cast<unsigned>(result));
        AfxMessageBox(text, MB_ICONEXCLAMATION);
    }
    if (complete)
        FileSystemCache::MarkComplete(folder);
    // Only the children taken from this very folder are reconciled with it.
    if (m_staleNode == folder && !m_staleItems.empty())
        m_cache->MergeListing(folder, &m_staleItems);
    // Gives up whatever is still kept, including children taken from another folder.
    FreeStaleItems();
    // Sent before EndListing clears the frame it is aimed at. SendFill first closes a batch that
    // is still open, so the last rows are drawn too.
    SendFill(folder, 5);
    const int hidden = m_hiddenCount;
    EndListing();
    // Set after EndListing, which would look at the state of a folder still marked as being
    // listed.
    if (complete)
        folder->SetListState(FileSystemCacheNode::kComplete);
    SetStatusText(FormatEntriesText(folder->GetChildCount() - hidden, hidden));
    folder->Release();
}

// Winds down after a cancel. The entries already received stay in the cache, but the folder goes
// back to kNotListed.
void RemoteDocument::OnListCanceled(FtpResult result)
{
    m_cancelRequested = FALSE;
    // There is no listing to wind down for other requests, so ending the request is enough.
    if (m_pendingRequest != kRequestList) {
        ShowWaitCursor(FALSE);
        m_pendingRequest = kRequestNone;
        return;
    }
    SetStatusText("Directory list canceled");
    if (m_listNode == nullptr)
        return;
    // Code 6 tells the views that the listing was given up, where 5 would mean its end.
    SendFill(m_listNode, 6);
    EndListing();
    if (result == FTP_E_ABORT_TIMEOUT)
        PostDeferredNotice(1);
}

// Takes the next step after a directory change. To open a path, the whole argument is first tried
// as a folder. If that fails, it is split: "/pub/a.txt" becomes the target "/pub" and the name
// "a.txt", the server is sent to "/pub", and the name is then listed as an item. The mode in
// m_openMode tells which of these steps the answer belongs to.
void RemoteDocument::OnChangeDirectoryDone(FtpResult result)
{
    CString text;
    if (result == 0) {
        if (m_pendingRequest == kRequestOpen && m_openMode == kOpenChangeToTarget) {
            // The parent of the named item is current now, but no PWD confirms it: the folder
            // known before is no longer the server's.
            m_currentPathValid = FALSE;
            m_openMode = kOpenListItem;
            ExecutePendingRequest(TRUE);
            return;
        }
        // The argument turned out to be a folder, so no file is going to be opened and the
        // transfer type is dropped with the mode.
        if (m_pendingRequest == kRequestOpen && m_openMode == kOpenChangeToArgument)
            m_openMode = m_urlTransferType = -1;
        // The pending request stays set, because OnCurrentDirectoryDone chooses its next step by
        // it.
        PrintDirectory();
        return;
    }
    if (result == FTP_E_CANCELLED) {
        ResetAfterFailure();
        return;
    }
    // Not a final answer: all state must stay as it is.
    if (result == FTP_PENDING || result == 0xE0000042)
        return;
    // Not an error yet: the last part of the path may be a file, so its parent is tried before
    // anything is reported.
    if (m_pendingRequest == kRequestOpen && m_openMode == kOpenChangeToArgument) {
        CString directory, name;
        SplitRemotePath(m_requestArgument, directory, name);
        m_targetPath = directory;
        m_requestArgument = name;
        m_openMode = kOpenChangeToTarget;
        ExecutePendingRequest(TRUE);
        return;
    }
    if (m_pendingRequest == kRequestOpen && m_openMode == kOpenChangeToTarget) {
        // The parent failed as well. With the mode reset, the code below goes back to the folder
        // that is current.
        m_openMode = kOpenNone;
        text.Format("Failed to find the specified path.\n\nInvalid parent directory: '%s'.",
                    static_cast<LPCSTR>(m_targetPath));
        AfxMessageBox(text, MB_ICONEXCLAMATION);
    } else if (m_pendingRequest == kRequestList) {
        text.Format("Change directory operation failed with '%s'.", static_cast<LPCSTR>(m_targetPath));
        AfxMessageBox(text, MB_ICONEXCLAMATION);
        // Takes back what ShowFolder set up for the listing: the request, the list state, the
        // reference on the folder and the kept children. The old rows have already been replaced,
        // so code 6 goes to the views as well.
        ShowWaitCursor(FALSE);
        m_pendingRequest = kRequestNone;
        if (m_listNode == nullptr)
            return;
        SendFill(m_listNode, 6);
        if (m_listNode->GetListState() == FileSystemCacheNode::kListing)
            m_listNode->SetListState(FileSystemCacheNode::kNotListed);
        m_listNode->Release();
        m_listNode = nullptr;
        FreeStaleItems();
        // Goes back to the folder shown before. If that is the very path that just failed it is
        // not tried again, as the same failure would follow over and over.
        if (m_shownPathValid && m_session->m_dialect.CompareNames(m_shownPath, m_targetPath) != 0) {
            const CString shown = m_shownPath;
            ShowPath(shown);
        }
        return;
    } else {
        // A request may go to m_targetPath before it turns to its argument. The flag tells which
        // of the two was refused.
        text.Format("Change directory operation failed with '%s'.",
                    static_cast<LPCSTR>(m_targetDiffers ? m_targetPath : m_requestArgument));
        AfxMessageBox(text, MB_ICONEXCLAMATION);
    }
    // The server did not move, so a known current folder is still right and can be shown without
    // asking. If it isn't known, it has to be asked for first.
    if (m_currentPathValid) {
        ShowWaitCursor(FALSE);
        m_pendingRequest = kRequestNone;
        // A copy, because showing the path can lead to answers that assign the member.
        const CString current = m_currentPath;
        ShowPath(current);
    } else {
        PrintDirectory();
    }
}

// Takes the server's answer about its current folder, records it and lets the pending request go
// on. If the server gives no usable answer, the path that was asked for is taken instead wherever
// there is one.
void RemoteDocument::OnCurrentDirectoryDone(FtpResult result, LPCSTR pathText)
{
    const CString path(pathText != nullptr ? pathText : "");
    CString text;
    auto firstAnswer = [this] {
        // Runs once per session, on the first known folder. m_currentPath must be set before,
        // since ShowFirstFolder makes the root from it.
        if (m_sessionReady == 0) {
            ShowFirstFolder();
            OfferResumeTransfer();
            m_sessionReady = 1;
        }
    };
    if (result == 0) {
        m_session->m_configuration.m_lastDirectory = path;
        m_currentPath = path;
        m_currentPathValid = TRUE;
        firstAnswer();
        switch (m_pendingRequest) {
        case kRequestOpen:
            if (m_openMode == kOpenChangeToArgument && !m_requestArgument.IsEmpty() &&
                !m_session->m_dialect.IsAbsolutePath(m_requestArgument)) {
                ExecutePendingRequest(FALSE);  // the login folder was asked for a relative path
                return;
            }
            [[fallthrough]];
        case kRequestFirstFolder:
            ShowWaitCursor(FALSE);
            // Cleared before ShowPath, which may start a listing and set kRequestList itself;
            // clearing it afterwards would lose that request.
            m_pendingRequest = kRequestNone;
            m_shownPath = path;
            m_openMode = m_urlTransferType = -1;
            m_shownPathValid = TRUE;
            ShowPath(m_currentPath);
            return;
        case kRequestChangeDirectory:
            // With the flag set, the answer only confirms the way to m_targetPath, and the request
            // still has its own change to make.
            if (!m_targetDiffers) {
                ShowWaitCursor(FALSE);
                m_pendingRequest = kRequestNone;
                ShowPath(m_currentPath);
            } else {
                ExecutePendingRequest(FALSE);
            }
            return;
        case kRequestList:
            // Remembered as the folder to go back to if a later listing can't enter its own
            // folder.
            m_shownPath = path;
            m_shownPathValid = TRUE;
            ExecutePendingRequest(FALSE);
            return;
        case kRequestMakeDirectory:
        case kRequestQuote:
            ExecutePendingRequest(FALSE);
            return;
        default:
            ShowWaitCursor(FALSE);
            m_pendingRequest = kRequestNone;
            return;
        }
    }
    if (result == FTP_S_DIRECTORY_STATUS) {
        // The login's own PWD: the folder is known, nothing is shown yet.
        m_currentPath = path;
        m_currentPathValid = TRUE;
        return;
    }
    if (result == FTP_E_CANCELLED) {
        ResetAfterFailure();
        return;
    }
    if (result == FTP_PENDING || result == 0xE0000042)
        return;
    // Kept aside because the cases below clear m_pendingRequest before the message prints its
    // number.
    const int request = m_pendingRequest;
    // The format must take the request as %d and the result as %08X, in this order. With a known
    // folder, a change back to it becomes the new request; without one, the session can't go on
    // and a notice is posted.
    auto windDownOrBack = [this, request, result](LPCSTR format) {
        CString message;
        message.Format(format, request, static_cast<unsigned>(result));
        AfxMessageBox(message, MB_ICONEXCLAMATION);
        if (!m_currentPathValid) {
            PostDeferredNotice(0);
        } else {
            m_pendingRequest = kRequestChangeDirectory;
            // An empty target leaves the argument as the only place to go.
            m_targetPath.Empty();
            m_requestArgument = m_currentPath;
            ShowWaitCursor(TRUE);
            ExecutePendingRequest(FALSE);
        }
    };
    switch (request) {
    case kRequestFirstFolder:
        text.Format("Retrieving a valid, initial directory failed (%08X).", static_cast<unsigned>(result));
        AfxMessageBox(text, MB_ICONEXCLAMATION);
        ShowWaitCursor(FALSE);
        m_pendingRequest = kRequestNone;
        // Without a first folder there is nothing to fall back to.
        PostDeferredNotice(0);
        return;
    case kRequestOpen: {
        ShowWaitCursor(FALSE);
        m_pendingRequest = kRequestNone;
        m_openMode = m_urlTransferType = -1;
        CString directory, name;
        FileObjectArray items;
        // The split only tests whether the argument is a usable path; its parts are not needed. If
        // it is usable, the argument is taken as the current folder, although the server never
        // named it.
        if (m_requestArgument.IsEmpty() || !m_session->m_dialect.SplitPath(m_requestArgument, items)) {
            // Without a folder to show, the first folder is never known: wind down.
            text.Format("Failed to retrieve a valid directory after change directory (%d - %08X).", request,
                        static_cast<unsigned>(result));
            AfxMessageBox(text, MB_ICONEXCLAMATION);
            PostDeferredNotice(0);
            return;
        }
        m_session->m_configuration.m_lastDirectory = m_requestArgument;
        m_currentPath = m_shownPath = m_requestArgument;
        m_currentPathValid = m_shownPathValid = TRUE;
        // This may be the session's first known folder, so the root has to be in the views before
        // ShowPath selects a path below it.
        firstAnswer();
        ShowPath(m_currentPath);
        return;
    }
    case kRequestList:
        ShowWaitCursor(FALSE);
        m_pendingRequest = kRequestNone;
        // The folder of the listing is taken as current, and ShowPath starts over from there.
        m_session->m_configuration.m_lastDirectory = m_targetPath;
        m_currentPath = m_targetPath;
        m_currentPathValid = TRUE;
        ShowPath(m_currentPath);
        return;
    case kRequestChangeDirectory: {
        ShowWaitCursor(FALSE);
        m_pendingRequest = kRequestNone;
        CString folder;
        // A relative argument needs a base. If the current folder isn't known, the argument is
        // used as it was typed.
        if (m_currentPathValid)
            m_session->m_dialect.ResolveRelativePath(m_requestArgument, m_currentPath, folder);
        else
            folder = m_requestArgument;
        std::vector<FileSystemCacheNode*> chain;
        // An empty path is not looked up and counts as not found. Missing nodes are created, since
        // the folder may never have been listed.
        FileSystemCacheNode* node = folder.IsEmpty() ? nullptr : NodeOfPath(folder, TRUE, &chain);
        if (node == nullptr) {
            windDownOrBack("Failed to retrieve a valid directory after change directory (%d - %08X).");
            return;
        }
        m_session->m_configuration.m_lastDirectory = folder;
        m_currentPath = folder;
        m_currentPathValid = TRUE;
        ExplorerUpdateHint hint;
        hint.target = m_requestFrame;
        hint.items.assign(chain.begin(), chain.end());
        // The same steps as in ShowPath, which can't be used here because a failed lookup has to
        // lead to windDownOrBack and not to its own message.
        UpdateAllViews(nullptr, kHintSelectPath, &hint);
        ShowFolder(node, 0);
        return;
    }
    default:
        // The change to the target is taken as done, so the request itself can still be carried
        // out there.
        if (m_targetDiffers) {
            m_session->m_configuration.m_lastDirectory = m_targetPath;
            m_currentPath = m_targetPath;
            m_currentPathValid = TRUE;
            ExecutePendingRequest(FALSE);
            return;
        }
        ShowWaitCursor(FALSE);
        m_pendingRequest = kRequestNone;
        windDownOrBack("Retrieving a valid directory failed (%d - %08X).");
        return;
    }
}

BOOL RemoteDocument::SplitRemotePath(LPCSTR path, CString& folder, CString& name) const
{
    // Emptied first, so that without a session the caller gets no old text.
    folder.Empty();
    name.Empty();
    if (m_session == nullptr || !m_session->m_dialect.ParsePath(path, folder, name))
        return FALSE;
    // The folder without its trailing separator, as the server names it ("C:/" and "/" keep it).
    const char separator = m_session->m_dialect.GetSeparator();
    const int length = folder.GetLength();
    // "/pub/" has 5 characters and becomes "/pub". For "/" the length test fails, and for "C:/"
    // the character before the separator is a colon, so both stay whole.
    if (length > 1 && separator != 0 && folder[length - 1] == separator && folder[length - 2] != ':')
        folder = folder.Left(length - 1);
    return TRUE;
}

// Puts the root of the server's tree into the cache and the views. It runs before any other node
// is made, because the names of all later ones are compared under the case rule set here.
void RemoteDocument::ShowFirstFolder()
{
    FileObject root;
    DWORD caseFlags = 0;
    if (!m_session->m_dialect.MakeRootObject(m_currentPath, root, caseFlags)) {
        PostDeferredNotice(0);
        return;
    }
    // Bit 0 tells whether names differ by case. It must be set before the lookup below, which
    // already compares names.
    m_cache->SetCaseSensitive((caseFlags & 1) != 0);
    FileSystemCacheNode* node = m_cache->FindByName(nullptr, root.GetName());
    if (node == nullptr)
        node = m_cache->AddNode(nullptr, root);
    if (node == nullptr) {
        PostDeferredNotice(0);
        return;
    }
    ExplorerUpdateHint hint;
    hint.target = m_requestFrame;
    hint.items.push_back(node);
    // Unlike in ShowInList, the tree is not left out: this is how it gets its root.
    UpdateAllViews(nullptr, kHintShowFolder, &hint);
}

// Goes to a folder by its path. Missing nodes are created on the way, so a folder that was never
// listed can be shown as well. Returns what ShowFolder returns, or 0 if the path can't be split.
int RemoteDocument::ShowPath(LPCSTR path)
{
    std::vector<FileSystemCacheNode*> chain;
    FileSystemCacheNode* node = NodeOfPath(path, TRUE, &chain);
    if (node == nullptr) {
        AfxMessageBox("Failed to parse current directory!", MB_ICONSTOP);
        return 0;
    }
    // EndListing clears the frame, so a call that follows a finished listing has to find one
    // again.
    if (m_requestFrame == nullptr)
        m_requestFrame = GetFirstFrame();
    ExplorerUpdateHint hint;
    hint.target = m_requestFrame;
    hint.items.assign(chain.begin(), chain.end());
    // Carries the whole chain from the root down, so that the views can follow the path to a node
    // they have not seen yet.
    UpdateAllViews(nullptr, kHintSelectPath, &hint);
    UpdateFrameTitle(node);
    return ShowFolder(node, 0);
}

void RemoteDocument::UpdateFrameTitle(FileSystemCacheNode* folder)
{
    CFrameWnd* frame = GetFirstFrame();
    if (frame == nullptr)
        return;
    // "<session> - <folder>": the folder's full path with "Display Path in Title Bar", else its
    // name; the session alone before a folder is known.
    CString text = GetTitle();
    if (text.IsEmpty() && m_session != nullptr) {
        // Never a blank caption (the Window menu lists the window by it): the session's name,
        // else its host.
        const SessionConfiguration& configuration = m_session->m_configuration;
        text = configuration.m_name.IsEmpty() ? configuration.m_hostAddress : configuration.m_name;
    }
    // Callers without a folder at hand get the title for the one already shown. Before the first
    // folder this is null too, and only the session's name remains.
    if (folder == nullptr)
        folder = m_shownNode;
    if (folder != nullptr && m_session != nullptr) {
        ClientApp* app = GetClientApp();
        GlobalConfiguration* config = app != nullptr ? app->GetGlobalConfiguration() : nullptr;
        CString name;
        if (config != nullptr && config->m_displayPathInTitleBar.m_value != 0)
            m_session->m_dialect.GetFullPath(folder->GetItem(), name);
        else
            name = folder->GetItem().GetName();
        // No dash without a session text, so the caption never starts with one.
        if (!text.IsEmpty())
            text += " - ";
        text += name;
    }
    frame->SetWindowText(text);
}

// Lists the shown folder again from the server. Its old children are taken out of the cache first.
void RemoteDocument::RefreshFolder()
{
    if (m_requestFrame == nullptr)
        m_requestFrame = GetFirstFrame();
    FileSystemCacheNode* folder = m_shownNode;
    if (folder == nullptr || m_cache == nullptr)
        return;
    // Holds the folder during ShowFolder, which takes and releases references on the nodes it
    // replaces.
    folder->AddRef();
    // No list is passed, so these children are not kept for a later merge.
    m_cache->TakeChildren(folder, nullptr);
    ShowFolder(folder, 1);
    folder->Release();
}

void RemoteDocument::OnFolderSelected(FileSystemCacheNode* folder)
{
    // A selection made while a request is running is dropped and not queued, as the pending
    // request has only one place.
    if (m_pendingRequest != kRequestNone || !IsConnected())
        return;
    m_requestFrame = GetFirstFrame();
    ShowFolder(folder, 0);
}

BOOL RemoteDocument::IsReady()
{
    return m_pendingRequest == kRequestNone && IsConnected();
}

// Goes by the folder's path and not by the node itself, so the views are also led to it through
// ShowPath.
BOOL RemoteDocument::ListContainer(FileSystemCacheNode* folder)
{
    if (folder == nullptr || !IsReady() || m_session == nullptr)
        return FALSE;
    CString path;
    m_session->m_dialect.GetFullPath(folder->GetItem(), path);
    m_requestFrame = GetFirstFrame();
    return ShowPath(path) != 0;
}

BOOL RemoteDocument::ChangeDirectory(LPCSTR path)
{
    if (m_pendingRequest != kRequestNone || m_session == nullptr || m_shownNode == nullptr || path == nullptr ||
        *path == '\0')
        return FALSE;
    m_requestFrame = GetFirstFrame();
    m_requestArgument = path;
    m_pendingRequest = kRequestChangeDirectory;
    // The target is the folder on screen, which need not be the one the server is in. A relative
    // path is thus taken from what the user sees.
    m_session->m_dialect.GetFullPath(m_shownNode->GetItem(), m_targetPath);
    return ExecutePendingRequest(TRUE) == kRequestStarted;
}

// Runs a command in the shown folder. An empty command line is let through, while ChangeDirectory
// refuses an empty path.
BOOL RemoteDocument::QuoteCommand(LPCSTR commandLine)
{
    if (m_pendingRequest != kRequestNone || m_session == nullptr || m_shownNode == nullptr || commandLine == nullptr)
        return FALSE;
    m_requestFrame = GetFirstFrame();
    // Switched off again in OnQuoteDone.
    ShowWaitCursor(TRUE);
    m_pendingRequest = kRequestQuote;
    m_session->m_dialect.GetFullPath(m_shownNode->GetItem(), m_targetPath);
    m_requestArgument = commandLine;
    return ExecutePendingRequest(TRUE) == kRequestStarted;
}

void RemoteDocument::OnQuoteDone(const ReplyRecord* reply, FtpResult result)
{
    ShowWaitCursor(FALSE);
    // Ended before RefreshFolder below, which starts a listing as a request of its own.
    m_pendingRequest = kRequestNone;
    if (result != 0) {
        AfxMessageBox("Command failed.", MB_ICONEXCLAMATION);
        return;
    }
    // Without a reply the dialog gets no lines and a count of 0.
    QuoteCommandResponseDialog dialog(reply != nullptr ? reply->lines : nullptr, reply != nullptr ? reply->count : 0,
                                      GetFirstFrame());
    dialog.DoModal();
    // The command may have changed anything: the folder is confirmed and listed again.
    m_currentPath.Empty();
    m_currentPathValid = FALSE;
    RefreshFolder();
}

// The last step of opening a path: the item was looked for in its parent folder. If it is there,
// the file is opened and the current folder is then shown; if not, the user is told and only the
// folder is shown.
void RemoteDocument::OnListItemDone(const FileObject* item, FtpResult result)
{
    if (m_pendingRequest == kRequestOpen && m_openMode == kOpenListItem) {
        if (result == 0 && item != nullptr) {
            FileObject found(*item);
            // The item is constant and gets its folder's path only in this copy. m_targetPath must
            // therefore be emptied after the call that opens the file, not before.
            found.SetPath(m_targetPath);
            OpenRemoteFile(found, GetFirstFrame(), m_urlTransferType);
            m_targetPath.Empty();
            m_requestArgument.Empty();
            // The rest is the same as at the start of a session: the current folder is asked for
            // and shown. m_openMode is reset when that answer comes.
            m_pendingRequest = kRequestFirstFolder;
            ExecutePendingRequest(TRUE);
            return;
        }
        CString text;
        text.Format("Invalid file or directory specified: '%s'.", static_cast<LPCSTR>(m_requestArgument));
        AfxMessageBox(text, MB_ICONEXCLAMATION);
        // The request stays kRequestOpen, for which OnCurrentDirectoryDone also ends by showing
        // the current folder.
        PrintDirectory();
        return;
    }
    ShowWaitCursor(FALSE);
    m_pendingRequest = kRequestNone;
    m_requestFrame = nullptr;
}
