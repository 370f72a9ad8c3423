// RemoteDocument: opening and editing remote files. What opening a file does comes from its
// file type ("Remote File Open Action") or the open dialogs; a copy downloaded into the cache is
// opened with an external program, the program is watched from the application's idle work, and
// a copy written meanwhile is offered for upload back to its folder once the program has ended.
#include <memory>

#include "client_app.h"
#include "config/global_configuration.h"
#include "config/mime_type_manager.h"
#include "config/options_dialogs/open_with_dialog.h"
#include "config/options_dialogs/remote_command_dialogs.h"
#include "config/options_dialogs/upload_resume_dialogs.h"
#include "edited_files.h"
#include "framework/frame.h"
#include "framework/prompt_hook.h"
#include "ftp/ops/connection_session.h"
#include "remote_document.h"
#include "remote_file_cache.h"
#include "res/resource.h"
#include "transfer_job.h"

namespace {

// The count that ExpandEnvironmentStringsA returns includes the terminating null, so an expanded
// command of 260 characters still fits and one of 261 is refused.
constexpr DWORD kExpandedCommandSize = 261;

// The copy's last-write time, or false when it is not there.
bool LastWriteTime(const CString& path, FILETIME& time)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    // A directory of that name counts as no copy. On a false return the caller's time is left
    // unset, so it must not be read.
    if (!::GetFileAttributesExA(path, GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return false;
    time = data.ftLastWriteTime;
    return true;
}

void ShowInvalidLocalPath(const CString& path)
{
    CString format;
    format.LoadString(IDS_EDIT_INVALID_LOCAL_PATH);
    CString text;
    text.Format(format, static_cast<LPCSTR>(path));
    AfxMessageBox(text, MB_OK | MB_ICONSTOP);
}

}  // namespace

// The title alone would let two sessions of one name (two quick connections to different servers)
// take each other's copies: the login names the server.
CString RemoteDocument::GetCacheSessionText() const
{
    // The text is the session part of the cache key, so a lookup finds a copy only while title,
    // user, host and port are what they were when it was added. Title "Site", user "ann", host
    // "host" and port 21 give "Site|ann@host:21".
    if (m_session == nullptr)
        return GetTitle();
    const SessionConfiguration& configuration = m_session->m_configuration;
    CString text;
    text.Format("%s|%s@%s:%d", static_cast<LPCSTR>(GetTitle()), static_cast<LPCSTR>(configuration.m_userName),
                static_cast<LPCSTR>(configuration.m_hostAddress), configuration.m_hostPort);
    return text;
}

// Starts the program on the cached copy and hands the running process to the application as an
// EditedFileRecord; CheckEditedFile takes the record up again when the program has ended. TRUE
// means that the process runs and is recorded. On FALSE neither the cache nor the list of edited
// files has been touched.
BOOL RemoteDocument::LaunchEditor(LPCSTR program, CFrameWnd* frame, const FileObject& remote, const FileObject& local,
                                  int transferType)
{
    ClientApp* app = GetClientApp();
    const CString path = JoinLocalPath(local.GetPath(), local.GetName());
    FILETIME baseline;
    // The time is read before the program starts, so that even a write made right after the launch
    // is later than the baseline.
    if (app == nullptr || !LastWriteTime(path, baseline)) {
        ShowInvalidLocalPath(path);
        return FALSE;
    }
    // A copy stamped in the future would hide every later edit: the launch time is the baseline.
    FILETIME now;
    ::GetSystemTimeAsFileTime(&now);
    if (::CompareFileTime(&baseline, &now) > 0)
        baseline = now;

    CString command = program != nullptr ? program : "";
    // A command that holds %1 gets the path in its place and nothing appended; quotes around it
    // come from the command itself. Otherwise the path goes to the end, in quotes when it has a
    // space: "edit.exe" with C:\my files\a.txt becomes edit.exe "C:\my files\a.txt".
    if (command.Find("%1") >= 0)
        command.Replace("%1", path);
    else if (path.Find(' ') < 0)
        command.Format("%s %s", program, static_cast<LPCSTR>(path));
    else
        command.Format("%s \"%s\"", program, static_cast<LPCSTR>(path));

    char expanded[kExpandedCommandSize];
    const DWORD needed = ::ExpandEnvironmentStringsA(command, expanded, kExpandedCommandSize);
    if (needed == 0 || needed > kExpandedCommandSize)
        return FALSE;

    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    const CString folder = local.GetPath();
    // With no application name given, Windows takes the program from the start of the command
    // line. The copy's folder becomes the working directory; an empty folder leaves the program in
    // ours.
    if (!::CreateProcessA(nullptr, expanded, nullptr, nullptr, FALSE, 0, nullptr,
                          folder.IsEmpty() ? nullptr : static_cast<LPCSTR>(folder), &startup, &process)) {
        AfxMessageBox(FormatResultCode(::GetLastError()), MB_OK | MB_ICONSTOP);
        return FALSE;
    }

    // The cache is told only after the process has started, since a failed launch would leave a
    // reference that no record gives back. A copy already in the cache gains a reference;
    // otherwise it is added with its transfer type, which a later lookup returns as the word.
    const CString session = GetCacheSessionText();
    RemoteFileCache& cache = app->GetRemoteFileCache();
    FileObject cached;
    LONG references = 0;
    DWORD word = 0;
    if (cache.Find(session, remote, cached, references, word))
        cache.AddReference(session, remote);
    else
        cache.Add(session, remote, local, static_cast<DWORD>(transferType));

    EditedFileRecord record;
    record.documentId = GetHandleId();
    // The record takes over both process handles, so they are not closed here; CheckEditedFile
    // closes them through CloseHandles.
    record.process = process.hProcess;
    record.thread = process.hThread;
    record.callerWord = static_cast<DWORD>(reinterpret_cast<UINT_PTR>(frame));
    record.local = local;
    record.remote = remote;
    record.transferType = static_cast<DWORD>(transferType);
    record.baseline = baseline;
    // The key is stored rather than built again later, because the title or the session's settings
    // may change while the program runs and the reference has to be released under the same text.
    record.session = session;
    app->AddEditedFile(record);
    return TRUE;
}

// Handles one program that has ended: closes its handles, gives back the cache reference, then
// decides whether the copy is uploaded. The handles and the reference come first because the later
// steps can return early, for instance when the copy has been deleted.
void RemoteDocument::CheckEditedFile(EditedFileRecord& record)
{
    record.CloseHandles();
    ClientApp* app = GetClientApp();
    if (app == nullptr)
        return;
    app->ReleaseCachedFileReference(record.session, record.remote);

    const CString path = JoinLocalPath(record.local.GetPath(), record.local.GetName());
    FILETIME written;
    if (!LastWriteTime(path, written)) {
        ShowInvalidLocalPath(path);
        return;
    }
    // An equal time means that nothing was saved. With a baseline of 10:00:00, a copy stamped
    // 10:00:00 ends here and one stamped 10:05:00 goes on to the upload decision.
    if (::CompareFileTime(&written, &record.baseline) <= 0)
        return;

    GlobalConfiguration* config = app->GetGlobalConfiguration();
    int action = config != nullptr ? config->m_remoteEditUploadAction.m_value : 0;
    // 1 uploads and 2 leaves the server's file alone, both without a question; other values, and a
    // missing configuration, ask.
    if (action != 1 && action != 2) {
        BOOL doNotShow = FALSE;
        CFrameWnd* frame = GetFirstFrame();
        const INT_PTR answer = AskConfirmUpload(frame != nullptr ? frame->GetSafeHwnd() : nullptr, &record.remote,
                                                m_session != nullptr ? &m_session->m_dialect : nullptr,
                                                m_session != nullptr
                                                    ? static_cast<LPCSTR>(m_session->m_configuration.m_hostAddress)
                                                    : "",
                                                doNotShow);
        // Closing the question counts as No. With "do not show" ticked the answer is stored either
        // way, so a stored No drops later edits without asking.
        action = answer == IDYES ? 1 : 2;
        if (doNotShow && config != nullptr)
            config->m_remoteEditUploadAction.Set(action);
    }
    if (action == 1)
        UploadEditedFile(record);
}

// Builds a job of one pair, the local copy as source and the remote item as target, using the
// transfer type kept in the record. TRUE means that the transfer was accepted, not that it has
// finished.
BOOL RemoteDocument::UploadEditedFile(const EditedFileRecord& record)
{
    auto job = std::make_unique<TransferJob>();
    job->purpose = kPurposeEditedFile;
    job->transferType = static_cast<int>(record.transferType);
    // The upload was chosen to replace the server's file: no overwrite question. The target is
    // the remote file item itself, so the copy lands in its folder under the server's name
    // (the cached copy's name may differ).
    job->overwriteAction = 1;
    job->sourceItems.push_back(record.local);
    job->targetItems.push_back(record.remote);
    // A hook that is set takes the place of the transfer: it sees the job by reference, and the
    // job is destroyed on return. Without a hook, ownership moves to StartTransfer.
    if (m_editedUploadHook)
        return m_editedUploadHook(*job);
    ClientApp* app = GetClientApp();
    return app != nullptr && app->StartTransfer(nullptr, this, std::move(job));
}

// Looks the program up by the item's extension. The result is empty when there is no type manager,
// no matching type or no program set for the type, so callers test IsEmpty.
CString RemoteDocument::ProgramForItem(const FileObject& item)
{
    ClientApp* app = GetClientApp();
    MIMETypeManager* types = app != nullptr ? app->GetMIMETypeManager() : nullptr;
    const FileTypeRecord* type = types != nullptr ? types->FindByExtension(item.GetExtension()) : nullptr;
    return type != nullptr ? type->m_application.m_value : CString();
}

// TRUE tells the caller that the request has been dealt with and nothing is to be downloaded.
// FALSE means that there is no copy, or that the user declined it.
BOOL RemoteDocument::OfferCachedCopy(const FileObject& remote, CFrameWnd* frame)
{
    ClientApp* app = GetClientApp();
    if (app == nullptr)
        return FALSE;
    const CString session = GetCacheSessionText();
    FileObject local;
    LONG references = 0;
    DWORD word = 0;
    if (!app->FindCachedFile(session, remote, local, references, word))
        return FALSE;
    if (AfxMessageBox(IDS_EDIT_CACHED_COPY, MB_YESNO | MB_ICONINFORMATION) != IDYES) {
        // The declined copy leaves the cache before the caller downloads the file again, so that a
        // later lookup does not offer the old one.
        app->RemoveCachedFile(session, remote);
        return FALSE;
    }
    const CString program = ProgramForItem(remote);
    // The word is the transfer type stored when the copy was added, so an edited copy goes back
    // with the type it was fetched with.
    if (!program.IsEmpty())
        LaunchEditor(program, frame, remote, local, static_cast<int>(word));
    return TRUE;
}

// Opens the copy once its download has ended with result 0. In a download the source is the remote
// item and the target the local copy, the reverse of UploadEditedFile. A null program means the
// one set for the file type.
BOOL RemoteDocument::OpenDownloadedCopy(const TransferJob& job, int result, LPCSTR program, CFrameWnd* frame)
{
    if (result != 0 || job.sourceItems.empty() || job.targetItems.empty())
        return FALSE;
    const FileObject& remote = job.sourceItems[0];
    const CString chosen = program != nullptr ? CString(program) : ProgramForItem(remote);
    if (chosen.IsEmpty())
        return FALSE;
    return LaunchEditor(chosen, frame, remote, job.targetItems[0], job.transferType);
}

// --- Opening a remote file ------------------------------------------------------------------------

void RemoteDocument::OpenRemoteFile(const FileObject& item, CFrameWnd* frame, int transferType)
{
    // A cached copy is offered before the action is chosen, so accepting it skips both the action
    // dialogs and the download.
    if (OfferCachedCopy(item, frame))
        return;
    switch (ChooseOpenAction(item, frame)) {
    case kOpenActionOpen:
        // A type whose program is gone (the action stored, the program since removed) is
        // opened with a program the user picks.
        if (!ProgramForItem(item).IsEmpty()) {
            DownloadIntoCache(item, transferType, kPurposeOpenByType, nullptr);
            return;
        }
        OpenWithChosenProgram(item, frame, transferType);
        return;
    case kOpenActionOpenWith:
        OpenWithChosenProgram(item, frame, transferType);
        return;
    case kOpenActionSaveAs:
        SaveRemoteFileAs(item, frame, transferType);
        return;
    // 0 comes back when a dialog was cancelled; nothing is opened.
    default:
        return;
    }
}

// Returns the action for the item, or 0 for none. An unknown or missing extension brings up the
// dialog for unknown files; a known type uses its stored action or asks. m_offeredFiles gets the
// item only when a dialog is about to be shown.
int RemoteDocument::ChooseOpenAction(const FileObject& item, CFrameWnd* frame)
{
    ClientApp* app = GetClientApp();
    MIMETypeManager* types = app != nullptr ? app->GetMIMETypeManager() : nullptr;
    const CString extension = item.GetExtension();
    FileTypeRecord* type =
        types != nullptr && !extension.IsEmpty() ? types->FindByExtension(extension) : nullptr;
    int action = 0;
    if (type == nullptr) {
        m_offeredFiles.push_back(item);
        OpenUnknownRemoteFileDialog dialog(&action, frame);
        // This answer is passed on unfiltered, while a known type can yield only Open or Save As.
        return dialog.DoModal() == IDOK ? action : 0;
    }
    action = type->m_remoteOpenAction.m_value;
    if (action == kOpenActionOpen || action == kOpenActionSaveAs)
        return action;
    // Ask (1, and any value the type should not hold).
    m_offeredFiles.push_back(item);
    action = 0;
    BOOL remember = FALSE;
    OpenRemoteFileDialog dialog(type, &action, &remember, frame);
    if (dialog.DoModal() != IDOK || (action != kOpenActionOpen && action != kOpenActionSaveAs))
        return 0;
    // Reached only with Open or Save As chosen, so a cancelled dialog cannot change the type's
    // stored action.
    if (remember) {
        type->m_remoteOpenAction.Set(action);
        type->Save();
    }
    return action;
}

// Asks for a program and starts the download that will be opened with it. FALSE covers a cancelled
// dialog and an empty program as well as a download that did not start.
BOOL RemoteDocument::OpenWithChosenProgram(const FileObject& item, CFrameWnd* frame, int transferType)
{
    CString program;
    int chosenType = transferType;
    // The transfer type is asked with the program unless the caller gave one (a URL's type).
    const bool fixedType = transferType == 1 || transferType == 2;
    // A null type pointer tells the dialog that the type is settled. With -1 passed in, the
    // pointer goes along and the answer lands in chosenType.
    OpenWithDialog dialog(&program, fixedType ? nullptr : &chosenType, frame);
    if (dialog.DoModal() != IDOK || program.IsEmpty())
        return FALSE;
    return DownloadIntoCache(item, chosenType, kPurposeOpenWith, program);
}

// Open With on a file, with the user's program instead of the type's. A cached copy is offered
// first; cancelling the program dialog then ends the command and keeps the copy, while No removes
// it and downloads anew.
void RemoteDocument::OpenWith(const FileObject& item, CFrameWnd* frame)
{
    ClientApp* app = GetClientApp();
    if (app == nullptr || item.IsContainer())
        return;
    const CString session = GetCacheSessionText();
    FileObject local;
    LONG references = 0;
    DWORD word = 0;
    if (app->FindCachedFile(session, item, local, references, word)) {
        if (AfxMessageBox(IDS_EDIT_CACHED_COPY, MB_YESNO) == IDYES) {
            CString program;
            // No transfer type is asked here: the copy is already on disk, and its type is in the
            // word.
            OpenWithDialog dialog(&program, nullptr, frame);
            if (dialog.DoModal() == IDOK && !program.IsEmpty())
                LaunchEditor(program, frame, item, local, static_cast<int>(word));
            return;
        }
        app->RemoveCachedFile(session, item);
    }
    OpenWithChosenProgram(item, frame, -1);
}
