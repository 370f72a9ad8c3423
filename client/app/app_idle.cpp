// ClientApp's idle work, the application timer and the local change notification.
#include "client_app.h"

#include "config/global_configuration.h"
#include "framework/doctemplate.h"
#include "local_document.h"
#include "remote_document.h"
#include "remote_file_cache.h"

namespace {
constexpr UINT kTimerPeriod = 3000;
constexpr DWORD kChangeFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SIZE |
                                FILE_NOTIFY_CHANGE_LAST_WRITE;  // 31
}  // namespace

void ClientApp::UpdateTimer()
{
    bool wanted = m_changeCount >= 1;
    if (!wanted && m_globalConfiguration != nullptr && m_globalConfiguration->m_keepAlive.m_value != 0 &&
        m_remoteTemplate != nullptr) {
        POSITION pos = m_remoteTemplate->GetFirstDocPosition();
        wanted = pos != nullptr;
    }
    if (wanted && m_timerId == 0) {
        m_timerId = ::SetTimer(nullptr, 0, kTimerPeriod, nullptr);
    } else if (!wanted && m_timerId != 0) {
        ::KillTimer(nullptr, m_timerId);
        m_timerId = 0;
    }
}

DWORD ClientApp::WatchLocalFolder(LPCSTR path, bool updateTimer)
{
    if (m_changeHandle != INVALID_HANDLE_VALUE)
        ::FindCloseChangeNotification(m_changeHandle);
    m_changeHandle = INVALID_HANDLE_VALUE;
    m_changeCount = 0;
    DWORD error = 0;
    if (path != nullptr) {
        m_changeHandle = ::FindFirstChangeNotificationA(path, FALSE, kChangeFilter);
        if (m_changeHandle == INVALID_HANDLE_VALUE)
            error = ::GetLastError();
        else
            m_changeCount = 1;
    }
    if (updateTimer)
        UpdateTimer();
    return error;
}

DWORD ClientApp::RearmLocalFolderWatch()
{
    m_refreshPending = false;
    if (m_changeHandle == INVALID_HANDLE_VALUE)
        return 0;
    return ::FindNextChangeNotification(m_changeHandle) ? 0 : ::GetLastError();
}

// A change in the watched folder refreshes the local window; within the document's interval of
// its last listing the refresh stays pending and is tried again on a later idle pass (the
// timer keeps those coming).
void ClientApp::CheckLocalFolderChange()
{
    if (!m_refreshPending && m_changeHandle != INVALID_HANDLE_VALUE &&
        ::WaitForSingleObject(m_changeHandle, 0) == WAIT_OBJECT_0)
        m_refreshPending = true;
    if (!m_refreshPending)
        return;
    auto* document = dynamic_cast<LocalDocument*>(GetLocalDocument());
    if (document == nullptr) {
        m_refreshPending = false;
        return;
    }
    if (document->RefreshOnChange() != 0)
        m_refreshPending = false;
}

BOOL ClientApp::OnIdle(LONG lCount)
{
    if (CWinApp::OnIdle(lCount))
        return TRUE;
    switch (lCount) {
    case 0:
    case 1:
    case 2:
        // Keep-alive: each idle session sends a NOOP after a full idle minute.
        if (m_globalConfiguration != nullptr && m_globalConfiguration->m_keepAlive.m_value != 0 &&
            m_remoteTemplate != nullptr) {
            for (POSITION pos = m_remoteTemplate->GetFirstDocPosition(); pos != nullptr;) {
                if (auto* document = dynamic_cast<RemoteDocument*>(m_remoteTemplate->GetNextDoc(pos)))
                    document->KeepAlive();
            }
        }
        return TRUE;
    case 3:
        if (m_timerUpdateRequested) {
            m_timerUpdateRequested = false;
            UpdateTimer();
        }
        return TRUE;
    case 4:
        CheckLocalFolderChange();
        return TRUE;
    case 5:
        CheckEditedFiles();
        return TRUE;
    default:
        return FALSE;
    }
}

CString ClientApp::MakeCacheFileName(const FileObject& remote) const
{
    if (m_globalConfiguration == nullptr)
        return CString();
    return m_remoteFileCache.MakeFileName(m_globalConfiguration->m_cacheDirectory.m_value, remote);
}

// One ended program per pass; a second one waits for the next pass.
BOOL ClientApp::CheckEditedFiles()
{
    if (m_editedFiles.GetCount() == 0)
        return FALSE;
    const int index = m_editedFiles.FindEnded();
    if (index < 0)
        return FALSE;
    EditedFileRecord record = m_editedFiles.Take(index);
    auto* document = dynamic_cast<RemoteDocument*>(FindRemoteDocument(record.documentId));
    if (document != nullptr) {
        document->CheckEditedFile(record);
    } else {
        // The window that launched the program has gone: nothing is offered, the copy stays
        // cached until exit.
        record.CloseHandles();
        m_remoteFileCache.ReleaseReference(record.session, record.remote);
    }
    return TRUE;
}

void ClientApp::RefreshAllRemoteViews()
{
    CMultiDocTemplate* remote = GetRemoteTemplate();
    for (POSITION pos = remote != nullptr ? remote->GetFirstDocPosition() : nullptr; pos != nullptr;) {
        if (CDocument* document = remote->GetNextDoc(pos)) {
            // The application's image lists may have been made anew (file types reset): the
            // panes take the current ones before they draw again.
            if (auto* remoteDocument = dynamic_cast<RemoteDocument*>(document))
                remoteDocument->AttachImageLists();
            document->UpdateAllViews(nullptr, 7, nullptr);
        }
    }
}
