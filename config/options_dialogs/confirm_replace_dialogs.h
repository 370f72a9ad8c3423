// The two replace prompts of the transfers.
//
// ConfirmFileReplaceDialog shows the file that would be replaced and the one that would replace
// it (path, size, time and, for a server in another zone, the local time) and answers replace,
// skip or resume, each once or for all, or cancel; Rename... lets the user pick another target.
// Which buttons take part is the caller's button set; without to-all answers the remaining
// buttons close up to the right (ComputeReplaceButtons).
//
// ConfirmUnverifiedReplaceDialog asks whether to replace a remote file whose existence could
// not be checked.
#pragma once

#include <vector>

#include "framework/dialog.h"

class ServerDialect;

// Bits of the replace prompt's button set.
namespace ReplaceButtons {
const DWORD Yes = 2;      // Yes and Yes to All
const DWORD No = 4;       // No and No to All
const DWORD Resume = 16;
const DWORD Rename = 32;  // without it Rename... is hidden
}  // namespace ReplaceButtons

// One button of the replace prompt: shown, enabled, and the id of the button whose place it
// takes (its own id when it stays).
struct ReplaceButtonState
{
    int id;
    bool visible;
    bool enabled;
    int place;
};

// The seven buttons (Yes, Yes to All, No, No to All, Cancel, Resume, Rename...) for a button set.
std::vector<ReplaceButtonState> ComputeReplaceButtons(DWORD buttonSet, BOOL allowToAll);

// One side of the replace prompt. A remote file has its session's dialect; a local one none.
struct ReplaceFileInfo
{
    const ServerDialect* dialect = nullptr;
    CString path;
    ULONGLONG size = 0;
    FILETIME time{};  // UTC
};

// The two time lines of a file: the time shown and the extra "(Local time: ...)" line.
// displayLocalTime is the global "Display Local Time for Remote Files".
void FormatReplaceTimes(const ReplaceFileInfo& file, BOOL displayLocalTime, CString& shown, CString& extra);

class ConfirmFileReplaceDialog : public CDialog
{
public:
    // choice: 1 replace, 2 skip, 4 resume; toAll: the answer holds for the rest; buttonSet: the
    // ReplaceButtons bits.
    ConfirmFileReplaceDialog(int* choice, BOOL* toAll, DWORD* buttonSet, BOOL allowToAll, CWnd* parent = nullptr);

    void SetName(LPCSTR name) { m_name = name; }
    void SetIncoming(const ReplaceFileInfo& info) { m_incoming = info; }
    void SetExisting(const ReplaceFileInfo& info) { m_existing = info; }
    // The existing file's path, replaced by the one chosen with Rename...
    const CString& GetExistingPath() const { return m_existing.path; }

    // Waits while the explorer views run an OLE drag (the prompt would come up under it), then
    // shows the prompt. IDCANCEL when the program is quitting meanwhile.
    INT_PTR DoModal() override;

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;

private:
    void Answer(int choice, BOOL toAll, int overwriteAction);
    void OnYes() { Answer(1, FALSE, 1); }
    void OnYesToAll() { Answer(1, TRUE, 1); }
    void OnNo() { Answer(2, FALSE, 2); }
    void OnNoToAll() { Answer(2, TRUE, 2); }
    void OnResume() { Answer(4, FALSE, -1); }
    void OnRename();
    void ShowFile(const ReplaceFileInfo& file, int pathId, int sizeId, int timeId, int extraId);
    void ArrangeButtons();

    int* m_choice;
    BOOL* m_toAll;
    DWORD* m_buttonSet;
    BOOL m_allowToAll;
    CString m_name;
    ReplaceFileInfo m_incoming;
    ReplaceFileInfo m_existing;

    DECLARE_MESSAGE_MAP()
};

class ConfirmUnverifiedReplaceDialog : public CDialog
{
public:
    ConfirmUnverifiedReplaceDialog(BOOL* toAll, LPCSTR fileName, CWnd* parent = nullptr);

protected:
    BOOL OnInitDialog() override;

private:
    void Close(BOOL toAll, int result);
    void OnYes() { Close(FALSE, IDYES); }
    void OnYesToAll() { Close(TRUE, IDYES); }
    void OnNo() { Close(FALSE, IDNO); }
    void OnNoToAll() { Close(TRUE, IDNO); }

    BOOL* m_toAll;
    CString m_fileName;

    DECLARE_MESSAGE_MAP()
};

// The replace prompt as one call with plain data.
struct ReplaceQuestion
{
    CString name;
    ReplaceFileInfo incoming;
    ReplaceFileInfo existing;
    DWORD buttonSet = ReplaceButtons::Yes | ReplaceButtons::No;
    BOOL allowToAll = TRUE;
};
struct ReplaceAnswer
{
    INT_PTR result = IDCANCEL;  // IDOK for every answer but Cancel
    int choice = 0;             // 1 replace, 2 skip, 4 resume
    BOOL toAll = FALSE;
    CString existingPath;       // the target, changed by Rename...
};
ReplaceAnswer AskFileReplace(HWND parent, const ReplaceQuestion& question);
// IDYES, IDNO or IDCANCEL; toAll set for the to-all answers.
INT_PTR AskUnverifiedReplace(HWND parent, LPCSTR fileName, BOOL& toAll);
