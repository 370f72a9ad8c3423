// The prompt seam, message boxes on top of it, and the scripted test handler.
#include "prompt_hook.h"

#include <utility>

#include "winapp.h"
#include "wnd.h"

namespace {

PromptHandler& installedHandler()
{
    // A function-local static is built on first use, so a handler can be installed even while the
    // globals of other files are still being constructed.
    static PromptHandler handler;
    return handler;
}

// The window that owns application-wide message boxes: the main window's
// active popup when there is a main window, else the thread's active window.
HWND DefaultOwner()
{
    CWinApp* app = AfxGetApp();
    if (app != nullptr && app->m_pMainWnd != nullptr) {
        // The main window object can outlive its window, so the handle is checked before it is
        // asked for its popup.
        HWND main = app->m_pMainWnd->GetSafeHwnd();
        if (main != nullptr && IsWindow(main))
            return GetLastActivePopup(main);
    }
    return GetActiveWindow();
}

int ShowMessageBox(const PromptRequest& request)
{
    CString caption = request.caption;
    if (caption.IsEmpty()) {
        CWinApp* app = AfxGetApp();
        if (app != nullptr && app->m_pszAppName != nullptr)
            caption = app->m_pszAppName;
    }
    // With neither a caption nor an application name, MessageBoxA gets a null title and Windows
    // shows its own default one.
    return MessageBoxA(request.owner, request.text, caption.IsEmpty() ? nullptr : (LPCSTR)caption,
                       request.type);
}

}  // namespace

PromptHandler SetPromptHandler(PromptHandler handler)
{
    return std::exchange(installedHandler(), std::move(handler));
}

int RunPrompt(const PromptRequest& request, const std::function<int()>& showReal)
{
    // Copy: a handler may replace itself while it runs.
    PromptHandler handler = installedHandler();
    if (handler) {
        int answer = handler(request);
        if (answer != kPromptShowReal)
            return answer;
    }
    // Reached without a handler or after kPromptShowReal; an empty showReal counts as a cancelled
    // prompt.
    return showReal ? showReal() : IDCANCEL;
}

int AfxMessageBox(LPCSTR lpszText, UINT nType, UINT nIDHelp)
{
    PromptRequest request;
    request.kind = PromptKind::MessageBox;
    request.text = lpszText;
    request.type = nType;
    request.helpId = nIDHelp;
    request.owner = DefaultOwner();
    // Capturing by reference is enough, because RunPrompt calls the function before it returns and
    // does not keep it.
    return RunPrompt(request, [&request] { return ShowMessageBox(request); });
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp)
{
    PromptRequest request;
    request.kind = PromptKind::MessageBox;
    request.text.LoadString(nIDPrompt);
    request.id = nIDPrompt;
    request.type = nType;
    // The default help id of -1 stands for the prompt's own id: prompt 130 without a help id gets
    // 130, while an explicit 0 stays 0.
    request.helpId = nIDHelp == static_cast<UINT>(-1) ? nIDPrompt : nIDHelp;
    request.owner = DefaultOwner();
    return RunPrompt(request, [&request] { return ShowMessageBox(request); });
}

namespace fw {

// Shared with CWnd::MessageBox.
int ShowOwnedMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    PromptRequest request;
    request.kind = PromptKind::MessageBox;
    request.text = text;
    request.caption = caption;
    request.type = type;
    request.owner = owner;
    return RunPrompt(request, [&request] { return ShowMessageBox(request); });
}

}  // namespace fw

ScriptedPrompts::ScriptedPrompts(std::initializer_list<int> answers, int fallback)
    : m_answers(answers), m_fallback(fallback)
{
    m_previous = SetPromptHandler([this](const PromptRequest& request) { return Handle(request); });
}

ScriptedPrompts::~ScriptedPrompts()
{
    // Puts back the handler found at construction, so nested scripts must be destroyed in reverse
    // order.
    SetPromptHandler(std::move(m_previous));
}

int ScriptedPrompts::Handle(const PromptRequest& request)
{
    m_requests.push_back(request);
    // With answers {IDYES, IDNO} the third prompt gets the fallback; m_next then stays at 2, so an
    // answer added later is the next one used.
    if (m_next < m_answers.size())
        return m_answers[m_next++];
    return m_fallback;
}
