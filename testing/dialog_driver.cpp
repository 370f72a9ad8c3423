// The scripted dialog user: steps, the timer that runs them, window look-ups.
#include "dialog_driver.h"

#include <commctrl.h>
#include <prsht.h>

#include <cstdio>
#include <memory>
#include <sstream>

namespace testenv {

namespace {

// Plays the user in dialogs on the thread under test. Calls such as Click() and WaitDialog() only
// queue steps; Run() starts a thread timer and calls the code under test, and whatever modal loop
// that code enters dispatches the timer, whose Tick() starts at most one step. t_active is the
// driver the timer serves on this thread; Run() and RunSteps() save the former one in m_previous
// and restore it, so drivers can nest. Failures are collected rather than thrown, and a step that
// times out aborts the script and cancels the open windows.
thread_local DialogDriver* t_active = nullptr;

// The window property holding a dialog's template id. A dialog without it may be taken for a
// system message box, so the name must match the one used where dialogs are created.
const char kTemplateProperty[] = "Fw.DialogTemplate";

// Message boxes, property sheets and their pages share this system class too, which is why callers
// add further tests.
bool IsDialogClass(HWND hWnd)
{
    return DialogDriver::ClassName(hWnd) == "#32770";
}

// A property sheet answers PSM_GETCURRENTPAGEHWND with its page; other dialogs with 0.
HWND CurrentPage(HWND sheet)
{
    // The PSM_ messages lie in the WM_USER range, where a window of another class could give the
    // same number its own meaning, hence the class test before sending.
    if (sheet == nullptr || !IsWindow(sheet) || !IsDialogClass(sheet))
        return nullptr;
    return reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
}

// A system message box: a dialog of ours in no way (no template id, not a sheet)
// whose controls are only statics and buttons.
bool IsMessageBox(HWND hWnd)
{
    if (!IsDialogClass(hWnd) || GetPropA(hWnd, kTemplateProperty) != nullptr || CurrentPage(hWnd) != nullptr)
        return false;
    bool hasButton = false;
    // A single child of another class, such as an edit field, rules the window out, and without a
    // button it does not count either.
    for (HWND child = GetWindow(hWnd, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        const std::string cls = DialogDriver::ClassName(child);
        if (_stricmp(cls.c_str(), "Button") == 0)
            hasButton = true;
        else if (_stricmp(cls.c_str(), "Static") != 0)
            return false;
    }
    return hasButton;
}

// The visible top-level windows of this thread, topmost first.
std::vector<HWND> ThreadWindows()
{
    // The order matters to callers that take the first match: with one dialog opened over another,
    // the upper one is found first.
    std::vector<HWND> windows;
    const DWORD thread = GetCurrentThreadId();
    for (HWND hWnd = GetTopWindow(nullptr); hWnd != nullptr; hWnd = GetWindow(hWnd, GW_HWNDNEXT)) {
        if (GetWindowThreadProcessId(hWnd, nullptr) == thread && IsWindowVisible(hWnd))
            windows.push_back(hWnd);
    }
    return windows;
}

HWND FindMessageBox()
{
    for (HWND hWnd : ThreadWindows()) {
        if (IsMessageBox(hWnd))
            return hWnd;
    }
    return nullptr;
}

// The text of a message box: its static texts, joined by line breaks.
std::string MessageBoxText(HWND box)
{
    std::string text;
    for (HWND child = GetWindow(box, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (_stricmp(DialogDriver::ClassName(child).c_str(), "Static") != 0)
            continue;
        // A static without text, such as one that shows an icon, would otherwise leave an empty
        // line in the result.
        const std::string part = DialogDriver::WindowText(child);
        if (part.empty())
            continue;
        if (!text.empty())
            text += "\n";
        text += part;
    }
    return text;
}

// The button a box answers with when nobody chose: its default button.
int DefaultAnswer(UINT type)
{
    // The type is a set of bit fields, so each is masked out before comparing. MB_YESNO |
    // MB_ICONQUESTION | MB_DEFBUTTON2 is 0x124: the type field gives 4 (MB_YESNO), the default
    // field 0x100 (the second button), and the answer is IDNO.
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return (type & MB_DEFMASK) == MB_DEFBUTTON2 ? IDCANCEL : IDOK;
    case MB_YESNO:
        return (type & MB_DEFMASK) == MB_DEFBUTTON2 ? IDNO : IDYES;
    case MB_YESNOCANCEL:
        return (type & MB_DEFMASK) == MB_DEFBUTTON2 ? IDNO : (type & MB_DEFMASK) == MB_DEFBUTTON3 ? IDCANCEL : IDYES;
    case MB_RETRYCANCEL:
        return (type & MB_DEFMASK) == MB_DEFBUTTON2 ? IDCANCEL : IDRETRY;
    case MB_ABORTRETRYIGNORE:
        return (type & MB_DEFMASK) == MB_DEFBUTTON2 ? IDRETRY : (type & MB_DEFMASK) == MB_DEFBUTTON3 ? IDIGNORE : IDABORT;
    default:
        return IDOK;
    }
}

bool ContainsNoCase(const std::string& haystack, const std::string& needle)
{
    // An empty part matches whatever the text is, so ExpectPrompt() with one accepts the next
    // prompt regardless of its wording.
    if (needle.empty())
        return true;
    // Written as a sum because the sizes are unsigned: with 3 characters to search and 5 to find,
    // 0 + 5 <= 3 is false at once, while 3 - 5 would wrap to a huge bound.
    for (size_t i = 0; i + needle.size() <= haystack.size(); ++i) {
        if (_strnicmp(haystack.c_str() + i, needle.c_str(), needle.size()) == 0)
            return true;
    }
    return false;
}

// The visible control with the id: a direct child of root first, then one inside
// a child dialog (a property page, a dialog hosted in another). Controls inside
// other controls (the edit of a combo box, the list of a shell view) do not count.
HWND FindVisibleChild(HWND root, int id)
{
    for (HWND child = GetWindow(root, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (IsWindowVisible(child) && GetDlgCtrlID(child) == id)
            return child;
    }
    // Hidden child dialogs are skipped whole, so an id used on several pages of a sheet leads to
    // the page on show.
    for (HWND child = GetWindow(root, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child) || !IsDialogClass(child))
            continue;
        if (HWND inner = FindVisibleChild(child, id))
            return inner;
    }
    return nullptr;
}

std::string Quote(const std::string& text)
{
    return "\"" + text + "\"";
}

std::string Describe(HWND hWnd)
{
    // Large enough for the id and a class name, which ClassName() cuts at 63 characters; the
    // window text can be of any length and is therefore appended to the string instead.
    char line[160];
    std::snprintf(line, sizeof line, "%d %s", GetDlgCtrlID(hWnd), DialogDriver::ClassName(hWnd).c_str());
    std::string text = line;
    text += " " + Quote(DialogDriver::WindowText(hWnd));
    if (!IsWindowVisible(hWnd))
        text += " hidden";
    if (!IsWindowEnabled(hWnd))
        text += " disabled";
    if (_stricmp(DialogDriver::ClassName(hWnd).c_str(), "Button") == 0) {
        // Plain push buttons answer BST_UNCHECKED, so they get no addition here.
        const LRESULT check = SendMessageA(hWnd, BM_GETCHECK, 0, 0);
        if (check == BST_CHECKED)
            text += " checked";
        else if (check == BST_INDETERMINATE)
            text += " indeterminate";
    }
    if (GetFocus() == hWnd)
        text += " focused";
    return text;
}

// Lists hidden controls too, marked as such by Describe(), but goes down only into child dialogs.
// The indent is two spaces per level, so a control on a page at depth 2 starts after four.
void DescribeTree(HWND root, int depth, std::string& out)
{
    for (HWND child = GetWindow(root, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        out += std::string(static_cast<size_t>(depth) * 2, ' ') + Describe(child) + "\n";
        if (IsDialogClass(child))
            DescribeTree(child, depth + 1, out);
    }
}

std::string DescribeThreadWindows()
{
    std::string out;
    for (HWND hWnd : ThreadWindows()) {
        out += "window " + Quote(DialogDriver::WindowText(hWnd)) + " (" + DialogDriver::ClassName(hWnd) + ")\n";
        DescribeTree(hWnd, 1, out);
    }
    return out.empty() ? "no windows shown\n" : out;
}

}  // namespace

// --- Construction and helpers ------------------------------------------------------------------

DialogDriver::DialogDriver() = default;

DialogDriver::~DialogDriver()
{
    // A driver that goes away while active must not stay reachable: the timer callback would call
    // Tick() on a destroyed object through t_active.
    StopTimer();
    if (t_active == this)
        t_active = m_previous;
}

DialogDriver* DialogDriver::Active()
{
    return t_active;
}

std::string DialogDriver::WindowText(HWND hWnd)
{
    if (hWnd == nullptr)
        return {};
    const int length = GetWindowTextLengthA(hWnd);
    // One place more than the length, for the closing null. The length is only an upper estimate,
    // so the string is cut to what was really copied: "OK" uses a buffer of 3 and ends up with
    // size 2.
    std::string text(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
    const int copied = GetWindowTextA(hWnd, text.data(), static_cast<int>(text.size()));
    text.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
    return text;
}

std::string DialogDriver::ClassName(HWND hWnd)
{
    char name[64] = {};
    if (hWnd != nullptr)
        GetClassNameA(hWnd, name, sizeof name);
    return name;
}

UINT DialogDriver::TemplateIdOf(HWND hWnd)
{
    // GetPropA gives null for a window without the property, so 0 stands for "no template id".
    return hWnd != nullptr ? static_cast<UINT>(reinterpret_cast<UINT_PTR>(GetPropA(hWnd, kTemplateProperty))) : 0;
}

// --- State of the current dialog -----------------------------------------------------------------

HWND DialogDriver::Control(int id) const
{
    // The dialog may have been destroyed since a step chose it; its handle is not cleared at that
    // moment, so it is tested on each look-up.
    if (m_dialog == nullptr || !IsWindow(m_dialog))
        return nullptr;
    // On a property sheet the page in front is searched first, then the sheet itself, where the OK
    // and Cancel buttons are.
    if (HWND page = CurrentPage(m_dialog)) {
        if (HWND control = FindVisibleChild(page, id))
            return control;
    }
    return FindVisibleChild(m_dialog, id);
}

std::string DialogDriver::Text(int id) const
{
    return WindowText(Control(id));
}

int DialogDriver::CheckState(int id) const
{
    HWND control = Control(id);
    // -1 for a control that is not shown, to keep it apart from BST_UNCHECKED, which is 0.
    return control != nullptr ? static_cast<int>(SendMessageA(control, BM_GETCHECK, 0, 0)) : -1;
}

bool DialogDriver::IsEnabled(int id) const
{
    HWND control = Control(id);
    return control != nullptr && IsWindowEnabled(control);
}

bool DialogDriver::IsVisible(int id) const
{
    // Control() finds only visible controls, so a hidden one and one that does not exist both give
    // false.
    return Control(id) != nullptr;
}

int DialogDriver::FocusId() const
{
    HWND focus = GetFocus();
    // Focus in another window, or in none, is reported as 0.
    if (focus == nullptr || m_dialog == nullptr || !IsChild(m_dialog, focus))
        return 0;
    // The edit field inside a combo box stands for the combo box.
    HWND parent = GetParent(focus);
    if (parent != nullptr && _stricmp(ClassName(parent).c_str(), "ComboBox") == 0)
        focus = parent;
    return GetDlgCtrlID(focus);
}

std::string DialogDriver::Selection(int id) const
{
    HWND control = Control(id);
    if (control == nullptr)
        return {};
    const bool combo = _stricmp(ClassName(control).c_str(), "ComboBox") == 0;
    const LRESULT index = SendMessageA(control, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0);
    // A negative index is CB_ERR or LB_ERR: nothing is selected.
    if (index < 0)
        return {};
    const LRESULT length = SendMessageA(control, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length <= 0)
        return {};
    // The text messages take no buffer size, so the length is asked first and the string made one
    // longer for the closing null.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    const LRESULT copied = SendMessageA(control, combo ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(index),
                                        reinterpret_cast<LPARAM>(text.data()));
    text.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
    return text;
}

int DialogDriver::ActivePageIndex() const
{
    HWND page = CurrentPage(m_dialog);
    if (page == nullptr)
        return -1;
    // Counts from 0 in the order of the tabs, like the index SelectTab() takes; -1 above means the
    // current dialog has no pages.
    return static_cast<int>(SendMessageA(m_dialog, PSM_HWNDTOINDEX, reinterpret_cast<WPARAM>(page), 0));
}

UINT DialogDriver::ActivePageTemplate() const
{
    return TemplateIdOf(CurrentPage(m_dialog));
}

std::string DialogDriver::Snapshot() const
{
    if (m_dialog == nullptr || !IsWindow(m_dialog))
        return "no current dialog\n";
    std::string out = "dialog " + Quote(WindowText(m_dialog)) + "\n";
    DescribeTree(m_dialog, 1, out);
    return out;
}

// --- Building the script ---------------------------------------------------------------------

DialogDriver& DialogDriver::Add(Step step)
{
    m_steps.push_back(std::move(step));
    return *this;
}

// Makes the topmost visible dialog with exactly this caption the current one, on which the later
// control steps work, and records what it looked like at that moment.
DialogDriver& DialogDriver::WaitDialog(const std::string& caption)
{
    Step step;
    step.name = "wait for dialog " + Quote(caption);
    // ready finds the window and act uses it, in two separate callables that are copied about; the
    // shared pointer gives both, and their copies, the same slot.
    auto found = std::make_shared<HWND>(nullptr);
    step.ready = [this, caption, found] {
        for (HWND hWnd : ThreadWindows()) {
            // A message box is passed over even when its caption is the same, since ExpectPrompt()
            // is there to answer it.
            if (IsDialogClass(hWnd) && !IsMessageBox(hWnd) && WindowText(hWnd) == caption) {
                *found = hWnd;
                return true;
            }
        }
        return false;
    };
    step.act = [this, found] {
        // Set before the record is made, because Snapshot() describes m_dialog.
        m_dialog = *found;
        m_dialogs.push_back(SeenDialog{ WindowText(m_dialog), TemplateIdOf(m_dialog), Snapshot() });
    };
    return Add(std::move(step));
}

DialogDriver& DialogDriver::WaitDialogId(UINT templateId)
{
    Step step;
    step.name = "wait for dialog " + std::to_string(templateId);
    auto found = std::make_shared<HWND>(nullptr);
    step.ready = [templateId, found] {
        for (HWND hWnd : ThreadWindows()) {
            if (!IsDialogClass(hWnd))
                continue;
            // A sheet is also found by the template of the page it shows. The record below then
            // still holds the id of the sheet window itself, 0 if it carries none.
            if (TemplateIdOf(hWnd) == templateId || TemplateIdOf(CurrentPage(hWnd)) == templateId) {
                *found = hWnd;
                return true;
            }
        }
        return false;
    };
    step.act = [this, found] {
        m_dialog = *found;
        m_dialogs.push_back(SeenDialog{ WindowText(m_dialog), TemplateIdOf(m_dialog), Snapshot() });
    };
    return Add(std::move(step));
}

DialogDriver& DialogDriver::WaitPage(UINT templateId)
{
    Step step;
    step.name = "wait for page " + std::to_string(templateId);
    // Looks only at the current dialog, so a sheet must have been chosen with WaitDialog() or
    // WaitDialogId() first.
    step.ready = [this, templateId] { return ActivePageTemplate() == templateId; };
    step.act = [] {};
    return Add(std::move(step));
}

// Finds the control for a step that acts on it. On false the failure has already been noted, so
// the caller just returns; out is written only on success.
bool DialogDriver::ControlUsable(int id, const char* verb, HWND* out)
{
    HWND control = Control(id);
    char text[128];
    if (control == nullptr) {
        std::snprintf(text, sizeof text, "cannot %s control %d: not shown", verb, id);
        Fail(text);
        return false;
    }
    if (!IsWindowEnabled(control)) {
        std::snprintf(text, sizeof text, "cannot %s control %d: disabled", verb, id);
        Fail(text);
        return false;
    }
    *out = control;
    return true;
}

void DialogDriver::FocusControl(HWND hWnd)
{
    // The dialog manager of the control's own dialog moves the focus (and the
    // default button), as tabbing or clicking would.
    HWND dialog = GetParent(hWnd);
    while (dialog != nullptr && !IsDialogClass(dialog) && (GetWindowLongPtrA(dialog, GWL_STYLE) & WS_CHILD) != 0)
        dialog = GetParent(dialog);  // the edit inside a combo box belongs to the combo's dialog
    // With TRUE as the last argument WM_NEXTDLGCTL takes a window handle instead of a direction.
    // Where no dialog is found above the control there is no dialog manager to ask, and plain
    // SetFocus has to do.
    if (dialog != nullptr && IsDialogClass(dialog))
        SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(hWnd), TRUE);
    else
        SetFocus(hWnd);
}

DialogDriver& DialogDriver::Type(int id, const std::string& text)
{
    Step step;
    step.name = "type " + Quote(text) + " into " + std::to_string(id);
    step.act = [this, id, text] {
        HWND control = nullptr;
        if (!ControlUsable(id, "type into", &control))
            return;
        // A combo box does not take characters itself; they have to go to the edit field inside
        // it, which the plain and the extended combo box reveal in different ways.
        HWND field = control;
        const std::string cls = ClassName(control);
        if (_stricmp(cls.c_str(), "ComboBox") == 0) {
            COMBOBOXINFO info = { sizeof info };
            if (GetComboBoxInfo(control, &info) && info.hwndItem != nullptr)
                field = info.hwndItem;
        } else if (_stricmp(cls.c_str(), WC_COMBOBOXEXA) == 0) {
            HWND edit = reinterpret_cast<HWND>(SendMessageA(control, CBEM_GETEDITCONTROL, 0, 0));
            if (edit != nullptr)
                field = edit;
        }
        FocusControl(field);
        // Selects the whole old text, so the first character typed replaces it.
        SendMessageA(field, EM_SETSEL, 0, -1);
        if (text.empty()) {
            SendMessageA(field, WM_CHAR, VK_BACK, 0);  // deletes the selected text
            return;
        }
        // Characters go in one by one so that the field handles and reports them as typing. The
        // cast matters above 127: where char is signed, the byte F3 is -13 and would be
        // sign-extended, while as unsigned it arrives as 243.
        for (char ch : text)
            SendMessageA(field, WM_CHAR, static_cast<unsigned char>(ch), 1);
    };
    return Add(std::move(step));
}

DialogDriver& DialogDriver::Click(int id)
{
    Step step;
    step.name = "click " + std::to_string(id);
    step.act = [this, id] {
        HWND control = nullptr;
        if (!ControlUsable(id, "click", &control))
            return;
        // Sent, not posted: if the button opens a modal dialog, this returns only when that dialog
        // has closed. The steps for it run meanwhile, from timer ticks in its own loop.
        SendMessageA(control, BM_CLICK, 0, 0);
    };
    return Add(std::move(step));
}

DialogDriver& DialogDriver::SetCheck(int id, int state)
{
    Step step;
    step.name = "set check " + std::to_string(id) + " to " + std::to_string(state);
    step.act = [this, id, state] {
        HWND control = nullptr;
        if (!ControlUsable(id, "check", &control))
            return;
        // Clicks as a user would, so that the dialog's own handlers run. A three-state box goes
        // round 0, 1, 2: from 2 to a wanted 1 takes two clicks, by way of 0. The limit of three
        // ends the loop for a box that never gets there.
        for (int clicks = 0; clicks < 3 && SendMessageA(control, BM_GETCHECK, 0, 0) != state; ++clicks)
            SendMessageA(control, BM_CLICK, 0, 0);
        if (SendMessageA(control, BM_GETCHECK, 0, 0) != state)
            Fail("check box " + std::to_string(id) + " does not take state " + std::to_string(state));
    };
    return Add(std::move(step));
}

namespace {

// Selects an item of a list or combo box and notifies the parent as the user's choice does.
bool PickItem(HWND control, int index)
{
    const bool combo = _stricmp(DialogDriver::ClassName(control).c_str(), "ComboBox") == 0;
    const int id = GetDlgCtrlID(control);
    HWND parent = GetParent(control);
    if (combo) {
        // CB_SETCURSEL changes the selection without telling the parent, so the notification is
        // sent by hand afterwards; without it the dialog would not react to the choice.
        if (SendMessageA(control, CB_SETCURSEL, static_cast<WPARAM>(index), 0) == CB_ERR)
            return false;
        SendMessageA(parent, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(control));
        return true;
    }
    const LONG_PTR style = GetWindowLongPtrA(control, GWL_STYLE);
    // Lists with multiple selection need LB_SETSEL. The first call, with -1, clears all items, so
    // that the picked one is the only one selected; the caret then follows it.
    if ((style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0) {
        SendMessageA(control, LB_SETSEL, FALSE, -1);
        if (SendMessageA(control, LB_SETSEL, TRUE, index) == LB_ERR)
            return false;
        SendMessageA(control, LB_SETCARETINDEX, static_cast<WPARAM>(index), FALSE);
    } else if (SendMessageA(control, LB_SETCURSEL, static_cast<WPARAM>(index), 0) == LB_ERR) {
        return false;
    }
    // A list without LBS_NOTIFY does not report a user's choice to its parent either.
    if ((style & LBS_NOTIFY) != 0)
        SendMessageA(parent, WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE), reinterpret_cast<LPARAM>(control));
    return true;
}

}  // namespace

// One pick step for a combo or list box: by exact item text (findMessage CB_ or
// LB_FINDSTRINGEXACT) or, with findMessage 0, by index.
DialogDriver& DialogDriver::AddPick(int id, const char* kind, UINT findMessage, const std::string& itemText,
                                    int index)
{
    // Worked out once and kept in the step, so that its name and its failure text describe the
    // item in the same way.
    const std::string item = findMessage ? Quote(itemText) : std::to_string(index);
    Step step;
    step.name = std::string("pick ") + (findMessage ? "" : "item ") + item + " in " + kind + " " + std::to_string(id);
    step.act = [this, id, kind, findMessage, itemText, index, item] {
        HWND control = nullptr;
        if (!ControlUsable(id, "pick in", &control))
            return;
        FocusControl(control);
        LRESULT at = index;
        // Starting after item -1 makes the search begin with the first item. The index comes from
        // the running dialog, not from the time the script was written.
        if (findMessage)
            at = SendMessageA(control, findMessage, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(itemText.c_str()));
        if (at < 0 || !PickItem(control, static_cast<int>(at)))  // CB_ERR and LB_ERR are -1
            Fail(std::string(kind) + " " + std::to_string(id) + " has no item " + item);
    };
    return Add(std::move(step));
}

DialogDriver& DialogDriver::PickCombo(int id, const std::string& itemText)
{
    return AddPick(id, "combo", CB_FINDSTRINGEXACT, itemText, 0);
}

DialogDriver& DialogDriver::PickComboIndex(int id, int index)
{
    return AddPick(id, "combo", 0, {}, index);
}

DialogDriver& DialogDriver::PickList(int id, const std::string& itemText)
{
    return AddPick(id, "list", LB_FINDSTRINGEXACT, itemText, 0);
}

DialogDriver& DialogDriver::PickListIndex(int id, int index)
{
    return AddPick(id, "list", 0, {}, index);
}

DialogDriver& DialogDriver::SelectTab(int index)
{
    Step step;
    step.name = "select tab " + std::to_string(index);
    step.act = [this, index] {
        // Covers a dialog that has closed in the meantime as well, since CurrentPage() returns
        // null for it.
        if (CurrentPage(m_dialog) == nullptr) {
            Fail("select tab: the current dialog is no property sheet");
            return;
        }
        SendMessageA(m_dialog, PSM_SETCURSEL, static_cast<WPARAM>(index), 0);
    };
    return Add(std::move(step));
}

DialogDriver& DialogDriver::PressKey(UINT vk)
{
    Step step;
    step.name = "press key " + std::to_string(vk);
    step.act = [vk] {
        HWND focus = GetFocus();
        // Posted, so that the key passes through the dialog's message loop, where Tab, Enter and
        // Escape get their meaning; sent straight to the control it would bypass that.
        PostMessageA(focus, WM_KEYDOWN, vk, 1);
        // The value a real key release carries: repeat count 1, with the two top bits set for "was
        // down" and "is being released".
        PostMessageA(focus, WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001u));
    };
    return Add(std::move(step));
}

DialogDriver& DialogDriver::ExpectPrompt(const std::string& textPart, int answer)
{
    Step step;
    step.name = "expect prompt " + Quote(textPart) + ", answer " + std::to_string(answer);
    // Lets AnswerPrompt() recognise the step and take its text and answer directly, without going
    // through ready and act.
    step.isPrompt = true;
    step.promptText = textPart;
    step.promptAnswer = answer;
    // Reached by a tick only when the prompt is a real box (hooked prompts consume
    // the step in AnswerPrompt).
    auto box = std::make_shared<HWND>(nullptr);
    step.ready = [box] {
        *box = FindMessageBox();
        return *box != nullptr;
    };
    step.act = [this, box, textPart, answer] {
        const std::string text = MessageBoxText(*box);
        const bool matches = ContainsNoCase(text, textPart);
        if (!matches)
            Fail("message box " + Quote(text) + " while expecting " + Quote(textPart));
        // The box is answered even when its text is the wrong one; left open, it would hold the
        // code under test in its loop.
        AnswerRealBox(*box, answer, matches);
    };
    return Add(std::move(step));
}

void DialogDriver::AnswerRealBox(HWND box, int answer, bool expected)
{
    SeenPrompt seen;
    seen.prompt.text = MessageBoxText(box);
    seen.prompt.caption = WindowText(box);
    seen.answer = answer;
    seen.expected = expected;
    seen.real = true;
    // Recorded before the answer is given, as the click closes the box and its texts can no longer
    // be read afterwards.
    m_prompts.push_back(seen);
    // Without a visible button of that id the box gets the command such a button would have sent.
    HWND button = GetDlgItem(box, answer);
    if (button != nullptr && IsWindowVisible(button))
        SendMessageA(button, BM_CLICK, 0, 0);
    else
        PostMessageA(box, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), 0);
}

DialogDriver& DialogDriver::PickMenuItem(const std::string& itemText)
{
    Step step;
    step.name = "pick menu item " + Quote(itemText);
    auto menuWindow = std::make_shared<HWND>(nullptr);
    step.ready = [menuWindow] {
        for (HWND hWnd : ThreadWindows()) {
            // The system's window class for popup menus.
            if (ClassName(hWnd) == "#32768") {
                *menuWindow = hWnd;
                return true;
            }
        }
        return false;
    };
    step.act = [this, menuWindow, itemText] {
        HMENU menu = reinterpret_cast<HMENU>(SendMessageA(*menuWindow, MN_GETHMENU, 0, 0));
        const int count = menu != nullptr ? GetMenuItemCount(menu) : 0;
        int position = -1;
        // Compares the text as the user sees it, without the mnemonic mark and the shortcut after
        // the tab: "&Open\tCtrl+O" is found as "Open", in upper or lower case.
        for (int i = 0; i < count && position < 0; ++i) {
            char text[256] = {};
            GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
            std::string plain;
            for (const char* p = text; *p != '\0'; ++p) {
                if (*p == '\t')
                    break;
                if (*p != '&')
                    plain += *p;
            }
            if (_stricmp(plain.c_str(), itemText.c_str()) == 0)
                position = i;
        }
        if (position < 0) {
            Fail("the menu has no item " + Quote(itemText));
            // An open menu runs a loop of its own, so a failed pick has to close it or the code
            // under test would go on waiting.
            PostMessageA(*menuWindow, WM_KEYDOWN, VK_ESCAPE, 0);
            return;
        }
        const UINT state = GetMenuState(menu, static_cast<UINT>(position), MF_BYPOSITION);
        if ((state & (MF_GRAYED | MF_DISABLED)) != 0) {
            Fail("menu item " + Quote(itemText) + " is disabled");
            PostMessageA(*menuWindow, WM_KEYDOWN, VK_ESCAPE, 0);
            return;
        }
        // Keys reach the menu's own loop: the first item, then down to the item (the
        // arrow keys pass over separators), then choose it.
        PostMessageA(*menuWindow, WM_KEYDOWN, VK_HOME, 0);
        // One Down for each real item passed. With Open, a separator and Close, picking Close
        // (position 2) posts Home, a single Down and Return; a Down for the separator as well
        // would overshoot.
        for (int i = 0; i < position; ++i) {
            if ((GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR) == 0)
                PostMessageA(*menuWindow, WM_KEYDOWN, VK_DOWN, 0);
        }
        PostMessageA(*menuWindow, WM_KEYDOWN, VK_RETURN, 0);
    };
    return Add(std::move(step));
}

DialogDriver& DialogDriver::Check(std::function<void(DialogDriver&)> action, const std::string& name)
{
    Step step;
    step.name = "check " + name;
    // The action gets the driver itself, so it can read the current dialog and report with Fail().
    step.act = [this, action] { action(*this); };
    return Add(std::move(step));
}

DialogDriver& DialogDriver::WaitUntil(std::function<bool(DialogDriver&)> condition, const std::string& name)
{
    Step step;
    step.name = "wait until " + name;
    // Has no act: Tick() moves on as soon as the condition holds, and the step timeout applies as
    // for other waits.
    step.ready = [this, condition] { return condition(*this); };
    return Add(std::move(step));
}

DialogDriver& DialogDriver::ExpectClosed()
{
    Step step;
    step.name = "expect the dialog closed";
    // A window that is only hidden counts as closed as well.
    step.ready = [this] { return m_dialog == nullptr || !IsWindow(m_dialog) || !IsWindowVisible(m_dialog); };
    // Later look-ups then find no control until another dialog is waited for.
    step.act = [this] { m_dialog = nullptr; };
    return Add(std::move(step));
}

// --- Running -------------------------------------------------------------------------------------

void CALLBACK DialogDriver::TimerProc(HWND, UINT, UINT_PTR, DWORD)
{
    // A timer callback is given no pointer of ours, so the driver is found through t_active.
    if (t_active != nullptr)
        t_active->Tick();
}

void DialogDriver::StartTimer()
{
    // A nonzero m_timer means it already runs, as when RunSteps() is called from Run(). With no
    // window given, the timer belongs to the thread, and any loop there that dispatches messages
    // calls TimerProc.
    if (m_timer == 0)
        m_timer = SetTimer(nullptr, 0, m_tickPeriod, &DialogDriver::TimerProc);
}

void DialogDriver::StopTimer()
{
    if (m_timer != 0) {
        KillTimer(nullptr, m_timer);
        m_timer = 0;
    }
}

void DialogDriver::Tick()
{
    // Cancelling is repeated on later ticks, because closing one window may bring up the next, for
    // instance a question whether to save.
    if (m_aborted) {
        CancelEverything();
        return;
    }
    // One step per tick: an action may end a modal loop (a box answered, a dialog
    // closed), and the next step must run in the loop that is left, not in the
    // one that is ending.
    if (m_next == m_steps.size() && m_inBody && GetTickCount() - m_stepStart > m_stepTimeout) {
        // Every step ran but the code under test still waits in a loop of its own.
        Fail("nothing closed after the last step; shown:\n" + DescribeThreadWindows());
        Abort();
    }
    if (m_next < m_steps.size() && !m_aborted) {
        Step& step = m_steps[m_next];
        // A step without a ready test runs at once; one that is not ready yet is tried again at
        // the next tick.
        if (step.ready && !step.ready()) {
            // Unsigned subtraction stays right when the tick count wraps: from FFFFFFF0 to
            // 00000010 gives 20 hex, 32 ms.
            if (GetTickCount() - m_stepStart > m_stepTimeout) {
                step.outcome = "failed: timed out";
                Fail("step " + std::to_string(m_next + 1) + " (" + step.name + ") timed out; shown:\n" +
                     DescribeThreadWindows());
                Abort();
            }
            return;
        }
        // Moved on before the action runs: a tick inside a nested loop must find the next step,
        // not start this one again.
        const size_t index = m_next++;
        m_stepStart = GetTickCount();
        // The action may run a nested loop in which later steps run; failures are
        // charged to the step running at the time.
        const size_t outer = m_current;
        m_current = index;
        // A copy, and m_steps is indexed anew below instead of using step: an action that adds
        // steps may make the vector move its elements, which would leave the reference dangling.
        auto act = m_steps[index].act;
        if (act)
            act();
        m_current = outer;
        // Fail() may have filled in the outcome during the action; that entry stays.
        if (m_steps[index].outcome.empty())
            m_steps[index].outcome = "done";
    }
}

void DialogDriver::Fail(const std::string& what)
{
    m_failures.push_back(what);
    // Only the first failure becomes the outcome of the step, while m_failures keeps them all.
    // Outside a step's range the failure is just listed.
    if (m_current < m_steps.size() && m_steps[m_current].outcome.empty())
        m_steps[m_current].outcome = "failed: " + what;
}

void DialogDriver::Abort()
{
    m_aborted = true;
    m_gaveUp = true;
    CancelEverything();
}

void DialogDriver::CancelEverything()
{
    // The order of the tests counts: message boxes and sheets are of the dialog class too and
    // would otherwise be caught by the general last case. Everything is posted, so that the
    // windows close in their own loops and not inside this call.
    for (HWND hWnd : ThreadWindows()) {
        if (ClassName(hWnd) == "#32768") {
            PostMessageA(hWnd, WM_KEYDOWN, VK_ESCAPE, 0);
        } else if (IsMessageBox(hWnd)) {
            // A box without a Cancel button, such as one with only OK, gets IDOK instead.
            HWND cancel = GetDlgItem(hWnd, IDCANCEL);
            PostMessageA(hWnd, WM_COMMAND, MAKEWPARAM(cancel != nullptr ? IDCANCEL : IDOK, BN_CLICKED), 0);
        } else if (CurrentPage(hWnd) != nullptr) {
            PostMessageA(hWnd, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
        } else if (IsDialogClass(hWnd)) {
            PostMessageA(hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        }
    }
}

int DialogDriver::AnswerPrompt(const Prompt& prompt)
{
    SeenPrompt seen;
    seen.prompt = prompt;
    // A prompt that is a dialog of its own is only recorded; kShowReal lets it appear, and the
    // steps that follow operate it.
    if (prompt.isDialog) {
        seen.answer = kShowReal;
        m_prompts.push_back(seen);
        return kShowReal;
    }
    // Only the very next step may answer. A prompt that comes earlier than the script expects uses
    // up no step.
    if (m_next < m_steps.size() && m_steps[m_next].isPrompt && !m_aborted) {
        Step& step = m_steps[m_next++];
        m_stepStart = GetTickCount();
        seen.expected = ContainsNoCase(prompt.text, step.promptText);
        seen.answer = seen.expected ? step.promptAnswer : DefaultAnswer(prompt.type);
        // Written here directly, because Fail() charges the step running now, often the click that
        // raised the prompt, and not the prompt step.
        step.outcome = seen.expected ? "done" : "failed: got " + Quote(prompt.text);
        if (!seen.expected)
            Fail("prompt " + Quote(prompt.text) + " while expecting " + Quote(step.promptText));
    } else {
        // The code under test gets an answer in any case, so it runs on and the mistake shows up
        // in the report.
        seen.answer = DefaultAnswer(prompt.type);
        Fail("unexpected prompt " + Quote(prompt.text) + " before step " + std::to_string(m_next + 1));
    }
    m_prompts.push_back(seen);
    return seen.answer;
}

INT_PTR DialogDriver::Run(const std::function<INT_PTR()>& body)
{
    m_previous = t_active;
    t_active = this;
    m_stepStart = GetTickCount();
    StartTimer();
    // Tells Tick() that the code under test is still running: once the steps are used up, waiting
    // longer than the step timeout then counts as a hang.
    m_inBody = true;
    const INT_PTR result = body();
    m_inBody = false;
    // Steps after the dialog closed (checks, expecting the close) still run.
    if (m_next < m_steps.size() && !m_aborted)
        RunSteps();
    StopTimer();
    t_active = m_previous;
    if (m_next < m_steps.size()) {
        std::string left;
        // Names the steps left over, so that a dialog which closed too early does not pass
        // unnoticed.
        for (size_t i = m_next; i < m_steps.size(); ++i)
            left += "\n  " + m_steps[i].name;
        Fail("steps not run:" + left);
    }
    return result;
}

void DialogDriver::RunSteps()
{
    // True when called on its own. Called from Run(), the driver is already active, and both the
    // timer and m_previous belong to Run().
    const bool outer = t_active != this;
    if (outer) {
        m_previous = t_active;
        t_active = this;
        m_stepStart = GetTickCount();
    }
    StartTimer();
    DWORD lastProgress = GetTickCount();
    size_t lastStep = m_next;
    while (m_next < m_steps.size() && !m_aborted) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // Put back for the loop further out, which still has to see it in order to end.
                PostQuitMessage(static_cast<int>(msg.wParam));
                Fail("WM_QUIT while steps were left");
                m_aborted = true;
                m_gaveUp = true;
                break;
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (m_next != lastStep) {
            lastStep = m_next;
            // A second more than a step is allowed, so that Tick(), which can name the step and
            // the windows shown, normally reports a timeout first.
            lastProgress = GetTickCount();
        } else if (GetTickCount() - lastProgress > m_stepTimeout + 1000) {
            // The timer itself stopped coming (a loop that dispatches nothing).
            Fail("no progress at step " + std::to_string(m_next + 1));
            Abort();
            break;
        }
        // Sleeps until a message arrives or a tick period has passed, instead of spinning.
        if (m_next < m_steps.size())
            MsgWaitForMultipleObjects(0, nullptr, FALSE, m_tickPeriod, QS_ALLINPUT);
    }
    if (outer) {
        StopTimer();
        t_active = m_previous;
    }
}

std::string DialogDriver::Report() const
{
    std::ostringstream out;
    out << "steps:\n";
    // Steps are numbered from 1, as in the failure texts: the step at index 0 is "step 1".
    for (size_t i = 0; i < m_steps.size(); ++i)
        out << "  " << (i + 1) << ". " << m_steps[i].name << ": "
            << (m_steps[i].outcome.empty() ? "not reached" : m_steps[i].outcome) << "\n";
    out << "dialogs:\n";
    for (const SeenDialog& dialog : m_dialogs)
        out << "  " << Quote(dialog.caption) << " template " << dialog.templateId << "\n";
    out << "prompts:\n";
    for (const SeenPrompt& seen : m_prompts)
        out << "  " << (seen.prompt.isDialog ? "dialog " : seen.real ? "box " : "prompt ") << Quote(seen.prompt.text)
            << " -> " << seen.answer << (seen.expected || seen.prompt.isDialog ? "" : " (unexpected)") << "\n";
    if (!m_failures.empty()) {
        out << "failures:\n";
        for (const std::string& failure : m_failures)
            out << "  " << failure << "\n";
    }
    return out.str();
}

}  // namespace testenv

namespace testenv {

// Acts at once instead of queueing a step, so a script calls it from inside a Check() action. The
// previous contents of the clipboard are lost.
void DialogDriver::PasteInto(int id, const std::string& text)
{
    if (!OpenClipboard(m_dialog)) {
        Fail("paste into " + std::to_string(id) + ": the clipboard could not be opened");
        return;
    }
    EmptyClipboard();
    // The clipboard requires movable memory, and CF_TEXT ends at a null, hence the extra byte.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
    GlobalUnlock(block);
    // From here the block belongs to the system, so it is not freed.
    SetClipboardData(CF_TEXT, block);
    CloseClipboard();
    HWND edit = Control(id);
    SetFocus(edit);
    // With everything selected, the paste replaces the old text.
    SendMessageA(edit, EM_SETSEL, 0, -1);
    SendMessageA(edit, WM_PASTE, 0, 0);
}

}  // namespace testenv
