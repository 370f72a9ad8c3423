// One seam for every question the program puts to the user.
//
// Message boxes (AfxMessageBox, CWnd::MessageBox) and the program's own
// prompts (login, overwrite, transfer-type questions) build a PromptRequest
// and hand it to RunPrompt together with the code that shows the real UI.
// Normally that code runs. A test installs a handler instead (usually through
// ScriptedPrompts), which records the request and returns the scripted
// answer, so no window ever opens and the test sees exactly what was asked.
#pragma once

#include <windows.h>

#include <climits>
#include <functional>
#include <initializer_list>
#include <vector>

#include "cstring.h"

enum class PromptKind
{
    MessageBox,  // text and MB_ type
    Dialog,      // a modal dialog: id is its template, subject the dialog object
};

struct PromptRequest
{
    PromptKind kind = PromptKind::MessageBox;
    CString text;           // message text (for dialogs: a short name of the prompt)
    CString caption;        // empty: the application's title
    UINT type = MB_OK;      // MB_ buttons and icon as the caller asked
    UINT id = 0;            // string id of the text, or dialog template id; 0 when none
    UINT helpId = 0;        // help context the caller gave; 0 when none
    HWND owner = nullptr;   // owner window of the real box
    void* subject = nullptr;  // the dialog object, so a handler can fill in its fields
};

// A handler's answer that lets the real UI run after all.
constexpr int kPromptShowReal = INT_MIN;

using PromptHandler = std::function<int(const PromptRequest&)>;

// Installs a handler (an empty one restores the real UI) and returns the previous one.
PromptHandler SetPromptHandler(PromptHandler handler);

// Puts the request to the installed handler; without one, or when it answers
// kPromptShowReal, runs showReal and returns its result.
int RunPrompt(const PromptRequest& request, const std::function<int()>& showReal);

// A message box owned by the main window (or the active window), titled with
// the application's name. Returns the button pressed (IDOK, IDYES, ...).
int AfxMessageBox(LPCSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
// The same with the text from the string table (id kept in the request).
int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = static_cast<UINT>(-1));

// For tests: answers prompts from a script for its lifetime and records every
// request. When the script runs out, the fallback answer is given.
class ScriptedPrompts
{
public:
    explicit ScriptedPrompts(std::initializer_list<int> answers = {}, int fallback = IDCANCEL);
    ~ScriptedPrompts();
    ScriptedPrompts(const ScriptedPrompts&) = delete;
    ScriptedPrompts& operator=(const ScriptedPrompts&) = delete;

    void Answer(int answer) { m_answers.push_back(answer); }
    const std::vector<PromptRequest>& requests() const { return m_requests; }
    size_t unused() const { return m_answers.size() - m_next; }

private:
    int Handle(const PromptRequest& request);

    std::vector<int> m_answers;
    size_t m_next = 0;
    int m_fallback;
    std::vector<PromptRequest> m_requests;
    PromptHandler m_previous;
};
