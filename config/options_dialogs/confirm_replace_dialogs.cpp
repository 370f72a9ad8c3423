// The replace prompts: button layout, the time lines of both files, the answers and their effect
// on the global "Overwrite Action", and Rename... through the save-file dialog.
#include "confirm_replace_dialogs.h"

#include "appcontext/app_context.h"
#include "config/global_configuration.h"
#include "config/path_utils.h"
#include "framework/commdialogs.h"
#include "ftp/fileobject.h"
#include "ftp/server_dialect.h"
#include "dialog_util.h"
#include "options_dialogs_ids.h"

// Builds the replace prompts, turns the clicked button into an answer and wraps both dialogs in
// plain calls. AskFileReplace fills the dialog before DoModal, which waits out a drag;
// OnInitDialog then shows both files and lays out the buttons from the list computed here. In the
// file prompt the answers go through Answer or OnRename, which write to the caller's pointers and
// close with IDOK, whereas Cancel writes nothing. With button set 6 and no to-all answers, Yes
// sits in No's place, No in Cancel's, and Resume is disabled in No to All's.
std::vector<ReplaceButtonState> ComputeReplaceButtons(DWORD buttonSet, BOOL allowToAll)
{
    const bool yes = (buttonSet & ReplaceButtons::Yes) != 0;
    const bool no = (buttonSet & ReplaceButtons::No) != 0;
    const bool resume = (buttonSet & ReplaceButtons::Resume) != 0;
    const bool rename = (buttonSet & ReplaceButtons::Rename) != 0;
    const bool all = allowToAll != FALSE;
    // Without the to-all answers, Cancel and both to-all buttons go and the others close up:
    // No takes the place of Cancel, Resume that of No to All, Yes that of No.
    return {
        { IDYES, true, yes, all ? IDYES : IDNO },
        { IDC_REP_YES_TO_ALL, all, yes, IDC_REP_YES_TO_ALL },
        { IDNO, true, no, all ? IDNO : IDCANCEL },
        { IDC_REP_NO_TO_ALL, all, no, IDC_REP_NO_TO_ALL },
        { IDCANCEL, all, true, IDCANCEL },
        { IDC_REP_RESUME, true, resume, all ? IDC_REP_RESUME : IDC_REP_NO_TO_ALL },
        { IDC_REP_RENAME, rename, rename, IDC_REP_RENAME },
    };
}

void FormatReplaceTimes(const ReplaceFileInfo& file, BOOL displayLocalTime, CString& shown, CString& extra)
{
    shown.Empty();
    extra.Empty();
    FILETIME local;
    if (file.dialect != nullptr && !displayLocalTime) {
        // The server's own wall clock, and the local time beside it when the zones differ.
        FILETIME server;
        // If this conversion fails, shown stays empty, but the extra line can still be filled
        // below.
        if (file.dialect->UtcToServerTime(file.time, server))
            FormatFileTime(shown, server, TRUE);
        if (!file.dialect->IsSameZoneAsLocal() && FileTimeToLocalFileTime(&file.time, &local)) {
            CString text;
            FormatFileTime(text, local, TRUE);
            if (!text.IsEmpty())
                extra = "(Local time: " + text + ")";
        }
        return;
    }
    // Reached for a local file, or for a remote one when local time is wanted; extra stays empty
    // in both cases.
    if (FileTimeToLocalFileTime(&file.time, &local))
        FormatFileTime(shown, local, TRUE);
}

// --- ConfirmFileReplaceDialog -------------------------------------------------------------------

BEGIN_MESSAGE_MAP(ConfirmFileReplaceDialog, CDialog)
    ON_BN_CLICKED(IDYES, OnYes)
    ON_BN_CLICKED(IDC_REP_YES_TO_ALL, OnYesToAll)
    ON_BN_CLICKED(IDNO, OnNo)
    ON_BN_CLICKED(IDC_REP_NO_TO_ALL, OnNoToAll)
    ON_BN_CLICKED(IDC_REP_RESUME, OnResume)
    ON_BN_CLICKED(IDC_REP_RENAME, OnRename)
END_MESSAGE_MAP()

ConfirmFileReplaceDialog::ConfirmFileReplaceDialog(int* choice, BOOL* toAll, DWORD* buttonSet, BOOL allowToAll,
                                                   CWnd* parent)
    : CDialog(IDD_CONFIRM_FILE_REPLACE, parent), m_choice(choice), m_toAll(toAll), m_buttonSet(buttonSet),
      m_allowToAll(allowToAll)
{
}

INT_PTR ConfirmFileReplaceDialog::DoModal()
{
    while (IsAppDragInProgress()) {
        MSG msg;
        // Messages are still dispatched during the wait, so the windows of this thread keep
        // working. With an empty queue the thread sleeps until input arrives instead of spinning.
        if (!::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
            continue;
        }
        if (msg.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));  // kept for the outer loop
            // The caller sees an ordinary cancel: no dialog was created, and choice and toAll keep
            // their values.
            return IDCANCEL;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    return CDialog::DoModal();
}

BOOL ConfirmFileReplaceDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The prompt may come in the middle of a drag and drop.
    if (::GetCapture() != nullptr)
        ::ReleaseCapture();
    SetCompactedPath(*this, IDC_REP_NAME, m_name);
    ShowFile(m_existing, IDC_REP_OLD_PATH, IDC_REP_OLD_SIZE, IDC_REP_OLD_TIME, IDC_REP_OLD_LOCAL_TIME);
    ShowFile(m_incoming, IDC_REP_NEW_PATH, IDC_REP_NEW_SIZE, IDC_REP_NEW_TIME, IDC_REP_NEW_LOCAL_TIME);
    ArrangeButtons();
    return TRUE;
}

void ConfirmFileReplaceDialog::ShowFile(const ReplaceFileInfo& file, int pathId, int sizeId, int timeId, int extraId)
{
    SetCompactedPath(*this, pathId, file.path);
    SetDlgItemText(sizeId, FormatByteCount(file.size));
    GlobalConfiguration* config = AppGlobalConfiguration();
    CString shown, extra;
    // Without a configuration object the flag is FALSE, so a remote file shows its server's time.
    FormatReplaceTimes(file, config != nullptr && config->m_displayLocalTimeForRemoteFiles != 0, shown, extra);
    SetDlgItemText(timeId, shown);
    SetDlgItemText(extraId, extra);
}

void ConfirmFileReplaceDialog::ArrangeButtons()
{
    const std::vector<ReplaceButtonState> buttons = ComputeReplaceButtons(*m_buttonSet, m_allowToAll);
    // The places are where the template puts each button; read them all before moving any.
    std::vector<RECT> places;
    for (const ReplaceButtonState& button : buttons) {
        RECT rect = {};
        if (HWND place = ::GetDlgItem(m_hWnd, button.place)) {
            ::GetWindowRect(place, &rect);
            ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(&rect), 2);
        }
        // Pushed even when the button does not exist, so that places[i] stays in step with
        // buttons[i].
        places.push_back(rect);
    }
    for (size_t i = 0; i < buttons.size(); ++i) {
        HWND control = ::GetDlgItem(m_hWnd, buttons[i].id);
        if (control == nullptr)
            continue;
        // Only the position is taken over: SWP_NOSIZE lets the button keep its own width and
        // height, and the two zeros are ignored.
        if (buttons[i].place != buttons[i].id)
            ::SetWindowPos(control, nullptr, places[i].left, places[i].top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        ::EnableWindow(control, buttons[i].enabled);
        ::ShowWindow(control, buttons[i].visible ? SW_SHOW : SW_HIDE);
    }
}

void ConfirmFileReplaceDialog::Answer(int choice, BOOL toAll, int overwriteAction)
{
    *m_choice = choice;
    *m_toAll = toAll;
    // Yes and No pass 1 or 2 here, whether once or for all, and a ticked box stores that as the
    // global action. OnResume passes -1, so resuming leaves the setting alone even with the box
    // ticked.
    if (overwriteAction >= 0 && IsDlgButtonChecked(IDC_REP_DO_NOT_SHOW) == BST_CHECKED) {
        if (GlobalConfiguration* config = AppGlobalConfiguration())
            config->m_overwriteAction.Set(overwriteAction);
    }
    EndDialog(IDOK);
}

void ConfirmFileReplaceDialog::OnRename()
{
    CString folder, name;
    SplitFileDialogPath(m_existing.path, folder, name);
    // OFN_OVERWRITEPROMPT makes the save dialog itself ask about a target that exists, so the
    // answer below can be "replace" without a second question.
    CFileDialog dialog(FALSE, nullptr, name, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "All files (*.*)|*.*||", this);
    if (!folder.IsEmpty())
        dialog.SetInitialFolder(folder);
    // Cancelling the save dialog only goes back to the replace prompt, which is still open with
    // nothing changed.
    if (dialog.DoModal() != IDOK)
        return;
    // AskFileReplace reads this path back through GetExistingPath, which is how the new target
    // reaches the caller. Choice 1 then means "write to that path".
    m_existing.path = dialog.GetPathName();
    *m_choice = 1;
    *m_toAll = FALSE;
    EndDialog(IDOK);
}

void ConfirmFileReplaceDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

// --- ConfirmUnverifiedReplaceDialog -----------------------------------------------------------------

BEGIN_MESSAGE_MAP(ConfirmUnverifiedReplaceDialog, CDialog)
    ON_BN_CLICKED(IDYES, OnYes)
    ON_BN_CLICKED(IDC_REP_YES_TO_ALL, OnYesToAll)
    ON_BN_CLICKED(IDNO, OnNo)
    ON_BN_CLICKED(IDC_REP_NO_TO_ALL, OnNoToAll)
END_MESSAGE_MAP()

ConfirmUnverifiedReplaceDialog::ConfirmUnverifiedReplaceDialog(BOOL* toAll, LPCSTR fileName, CWnd* parent)
    : CDialog(IDD_CONFIRM_UNVERIFIED, parent), m_toAll(toAll), m_fileName(fileName)
{
}

BOOL ConfirmUnverifiedReplaceDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetCompactedPath(*this, IDC_REP_NAME, m_fileName);
    return TRUE;
}

// The dialog result carries yes or no and the flag carries only the "to all" part: No to All is
// IDNO with TRUE.
void ConfirmUnverifiedReplaceDialog::Close(BOOL toAll, int result)
{
    *m_toAll = toAll;
    EndDialog(result);
}

// --- Plain-data calls ------------------------------------------------------------------------------

ReplaceAnswer AskFileReplace(HWND parent, const ReplaceQuestion& question)
{
    ReplaceAnswer answer;
    // The dialog keeps pointers to these locals, so they must be declared before it and outlive
    // DoModal.
    DWORD buttons = question.buttonSet;
    int choice = 0;
    BOOL toAll = FALSE;
    ConfirmFileReplaceDialog dialog(&choice, &toAll, &buttons, question.allowToAll, CWnd::FromHandle(parent));
    dialog.SetName(question.name);
    dialog.SetIncoming(question.incoming);
    dialog.SetExisting(question.existing);
    answer.result = dialog.DoModal();
    // Filled on cancel as well, when it is simply the path that came in with the question; choice
    // and toAll keep their defaults then.
    answer.existingPath = dialog.GetExistingPath();
    if (answer.result == IDOK) {
        answer.choice = choice;
        answer.toAll = toAll;
    }
    return answer;
}

INT_PTR AskUnverifiedReplace(HWND parent, LPCSTR fileName, BOOL& toAll)
{
    BOOL all = FALSE;
    ConfirmUnverifiedReplaceDialog dialog(&all, fileName, CWnd::FromHandle(parent));
    const INT_PTR result = dialog.DoModal();
    // On any other result the caller's flag keeps the value it had, rather than being reset to
    // FALSE.
    if (result == IDYES || result == IDNO)
        toAll = all;
    return result;
}
