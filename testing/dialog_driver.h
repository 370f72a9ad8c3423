// A scripted user for modal dialogs, property sheets and wizards, at the Win32 level.
//
// A test writes down what a person would do, then runs the code that opens the
// dialog; the steps execute from a thread timer inside whatever message loop is
// running (the dialog's modal loop, a property sheet's loop, a message box's),
// one after the other. Steps that wait (for a dialog, a page, a message box, the
// dialog to close) are retried on every tick until they are met or their bounded
// wait runs out; then the driver records the failure and cancels every dialog of
// the thread so that the test never hangs.
//
//     testenv::DialogDriver driver;
//     driver.WaitDialog("Global Configuration")
//           .Type(IDC_RETRIES, "40000")
//           .Click(IDOK)
//           .ExpectPrompt("between 0 and 32000", IDOK)   // the page stays
//           .Check([](testenv::DialogDriver& d) { EXPECT_EQ(IDC_RETRIES, d.FocusId()); }, "focus")
//           .Type(IDC_RETRIES, "12")
//           .Click(IDOK)
//           .ExpectClosed();
//     INT_PTR result = driver.Run([&] { return sheet.DoModal(); });
//     EXPECT_TRUE(driver.Succeeded()) << driver.Report();
//
// Controls are named by id and looked up in the current dialog (for a property
// sheet: the page on top first, then the sheet's own buttons); only visible
// controls count, as for a person. Buttons must be enabled to be pressed.
//
// Message boxes: a box shown by the system (a #32770 dialog with the message
// text control) is read and answered by ExpectPrompt. A program whose message
// boxes go through a replaceable prompt hook can route them to AnswerPrompt
// instead (for the framework: testing/dialog_driver_prompts.h); then no
// window opens and ExpectPrompt answers it at once.
//
// Dialogs made by the framework carry their template id in the window property
// "Fw.DialogTemplate", which WaitDialogId and WaitPage read.
#pragma once

#include <windows.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testenv {

class DialogDriver
{
public:
    // A message box or dialog request as the driver sees it.
    struct Prompt
    {
        std::string text;
        std::string caption;
        UINT type = MB_OK;   // MB_ buttons and icon
        UINT id = 0;         // string or template id, 0 when none
        bool isDialog = false;  // a dialog request (recorded only)
    };

    // What the driver saw, in order.
    struct SeenPrompt
    {
        Prompt prompt;
        int answer = 0;
        bool expected = false;  // answered by an ExpectPrompt step
        bool real = false;      // a system message box window (not the hook)
    };
    struct SeenDialog
    {
        std::string caption;
        UINT templateId = 0;
        std::string controls;  // a snapshot of the controls when it was found
    };

    DialogDriver();
    ~DialogDriver();
    DialogDriver(const DialogDriver&) = delete;
    DialogDriver& operator=(const DialogDriver&) = delete;

    // --- The script (each call appends one step) -----------------------------------------
    // Waits for a visible dialog of this thread with exactly this caption and makes it current.
    DialogDriver& WaitDialog(const std::string& caption);
    // The same by template id (a dialog's own, or the page on top of a sheet).
    DialogDriver& WaitDialogId(UINT templateId);
    // Waits until the current sheet shows the page with this template id.
    DialogDriver& WaitPage(UINT templateId);
    // Focuses the field as a person would (the previous one loses the focus), selects
    // its text and types the text character by character (WM_CHAR). A combo box with
    // an edit field takes the text in its edit field.
    DialogDriver& Type(int id, const std::string& text);
    // Clicks the button (BM_CLICK). Fails when it is hidden or disabled.
    DialogDriver& Click(int id);
    // Clicks a check box until it shows the state (BST_CHECKED, BST_UNCHECKED, BST_INDETERMINATE).
    DialogDriver& SetCheck(int id, int state);
    // Selects the item (exact text, case-insensitive, or by index) and notifies the
    // dialog as a selection by the user does (CBN_SELCHANGE, LBN_SELCHANGE).
    DialogDriver& PickCombo(int id, const std::string& itemText);
    DialogDriver& PickComboIndex(int id, int index);
    DialogDriver& PickList(int id, const std::string& itemText);
    DialogDriver& PickListIndex(int id, int index);
    // Brings the sheet's page with this index to the top (as a click on its tab:
    // the page on top may refuse to be left).
    DialogDriver& SelectTab(int index);
    // Presses a key in the window that has the focus (posted: it goes through the
    // dialog's loop, so Enter and Escape work as dialog keys).
    DialogDriver& PressKey(UINT vk);
    // Waits for the next message box (hooked or real) whose text contains textPart
    // and answers it with the button id.
    DialogDriver& ExpectPrompt(const std::string& textPart, int answer);
    // Picks a command of the popup menu being tracked now by its item text (the
    // '&' marks are ignored).
    DialogDriver& PickMenuItem(const std::string& itemText);
    // Runs code inside the loop (checks with EXPECT_, or actions of its own).
    DialogDriver& Check(std::function<void(DialogDriver&)> action, const std::string& name);
    // Waits (bounded, like every step) until the condition holds; for state a dialog reaches
    // on its own, e.g. a selection made after it opened.
    DialogDriver& WaitUntil(std::function<bool(DialogDriver&)> condition, const std::string& name);
    // Waits until the current dialog is gone (or hidden).
    DialogDriver& ExpectClosed();

    // --- Running -------------------------------------------------------------------------------
    // Runs body (which shows the dialog modally) with the script running inside its
    // loops; returns body's result. Steps left when body returns are given a bounded
    // chance to finish and are otherwise failures.
    INT_PTR Run(const std::function<INT_PTR()>& body);
    // For modeless dialogs: pumps messages until every step ran (or failed).
    void RunSteps();

    // The prompt hook's entry: records the prompt and returns the answer of the
    // ExpectPrompt step that is next, or the box's default button (a failure) when
    // the next step expects something else. Dialog requests are only recorded and
    // answered with kShowReal.
    int AnswerPrompt(const Prompt& prompt);
    static constexpr int kShowReal = INT_MIN;
    // The driver running on this thread (inside Run or RunSteps), or null.
    static DialogDriver* Active();

    // --- Results -------------------------------------------------------------------------------
    bool Succeeded() const { return m_failures.empty() && m_next == m_steps.size(); }
    // The script was given up (a step failed or timed out); safe to read from any thread, e.g. a
    // watchdog that lets go of input a failed step left held.
    bool GaveUp() const { return m_gaveUp.load(); }
    const std::vector<std::string>& Failures() const { return m_failures; }
    const std::vector<SeenPrompt>& Prompts() const { return m_prompts; }
    const std::vector<SeenDialog>& Dialogs() const { return m_dialogs; }
    // Every step with its outcome, the dialogs and prompts seen, and the failures.
    std::string Report() const;

    // --- State of the current dialog (for Check steps) ------------------------------------
    HWND Dialog() const { return m_dialog; }
    // The visible control with the id (the sheet's page on top first); null when none.
    HWND Control(int id) const;
    std::string Text(int id) const;
    int CheckState(int id) const;
    bool IsEnabled(int id) const;
    bool IsVisible(int id) const;
    // The id of the control that has the focus; 0 when the focus is outside the dialog.
    int FocusId() const;
    // The selected item of a list or combo box (its text; empty without a selection).
    std::string Selection(int id) const;
    // For sheets: the index of the page on top (-1 when none) and its template id.
    int ActivePageIndex() const;
    UINT ActivePageTemplate() const;
    // One line per control of the dialog: id, class, text, state.
    std::string Snapshot() const;
    // Puts text on the clipboard and pastes it over the whole of the field, as Ctrl+V would
    // (for Check steps); a clipboard that cannot be opened is a failure of the script.
    void PasteInto(int id, const std::string& text);

    // The bounded wait of each step (default 20000 ms: a step ends as soon as its condition holds, so
    // the bound only matters on a machine slowed by other work) and the timer period (default 15 ms).
    void SetStepTimeout(DWORD ms) { m_stepTimeout = ms; }
    void SetTickPeriod(UINT ms) { m_tickPeriod = ms; }

    // Helpers usable on any window.
    static std::string WindowText(HWND hWnd);
    static std::string ClassName(HWND hWnd);
    static UINT TemplateIdOf(HWND hWnd);

private:
    struct Step
    {
        std::string name;
        std::function<bool()> ready;   // null: always ready
        std::function<void()> act;
        bool isPrompt = false;         // an ExpectPrompt step
        std::string promptText;
        int promptAnswer = 0;
        std::string outcome;           // "done", "failed: ...", or empty when not reached
    };

    DialogDriver& Add(Step step);
    DialogDriver& AddPick(int id, const char* kind, UINT findMessage, const std::string& itemText, int index);
    void Tick();
    void Fail(const std::string& what);
    void Abort();
    void CancelEverything();
    void StartTimer();
    void StopTimer();
    bool ControlUsable(int id, const char* verb, HWND* out);
    void FocusControl(HWND hWnd);
    void AnswerRealBox(HWND box, int answer, bool expected);
    void HandleUnexpectedBoxes();
    static void CALLBACK TimerProc(HWND, UINT, UINT_PTR, DWORD);

    std::vector<Step> m_steps;
    size_t m_next = 0;
    size_t m_current = SIZE_MAX;  // the step whose action runs now
    DWORD m_stepStart = 0;
    DWORD m_stepTimeout = 20000;
    UINT m_tickPeriod = 15;
    UINT_PTR m_timer = 0;
    bool m_aborted = false;
    std::atomic<bool> m_gaveUp{ false };
    bool m_inBody = false;  // Run's body has not returned yet
    HWND m_dialog = nullptr;
    std::vector<std::string> m_failures;
    std::vector<SeenPrompt> m_prompts;
    std::vector<SeenDialog> m_dialogs;
    DialogDriver* m_previous = nullptr;
};

}  // namespace testenv
