// CWnd: handle map, creation, the shared window procedure and safe deletion.
#include "wnd.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>

#include "dispatch_scope.h"
#include "exceptions.h"
#include "module_state.h"

// <windowsx.h> (used by parts of the user interface) defines a macro of this name.
#ifdef SubclassWindow
#undef SubclassWindow
#endif

// Ties CWnd objects to window handles and carries the windows' messages to them. A handle enters
// the per-thread map through the creation hook during CreateEx, or through Attach and
// SubclassWindow, and leaves it at WM_NCDESTROY, on Detach or in the destructor. FwWindowProcedure
// finds the object, and Dispatch runs WindowProc inside a scope that postpones deletion and
// catches exceptions. What the handlers leave over goes to the window's earlier procedure or to
// DefWindowProcA. Since the maps belong to a thread, an object has to be used on the thread that
// attached it.
IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

namespace fw {
int ShowOwnedMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);  // prompt_hook.cpp
}

namespace {

// Windows belong to threads, so the maps and the creation state do too.
struct WndThreadState
{
    // The objects are not owned here. Attach refuses a handle that already has an entry, so two
    // objects do not compete for one window.
    std::unordered_map<HWND, CWnd*> permanent;                   // attached objects
    std::unordered_map<HWND, std::unique_ptr<CWnd>> temporary;  // FromHandle wrappers
    CWnd* creating = nullptr;  // object whose window CreateWindowEx is making now
    HHOOK hook = nullptr;      // creation hook, installed while any CreateEx runs
    // Number of WndCreation objects alive on this thread; the hook goes in when it rises from 0 to
    // 1 and comes out when it falls back to 0.
    int hookUsers = 0;
    MSG current = {};          // the message being handled
};

// Made on first use and kept for the thread's life: destructors of windows that
// run late at exit still find it.
WndThreadState& threadState()
{
    thread_local WndThreadState* state = nullptr;
    if (state == nullptr)
        state = new WndThreadState;
    return *state;
}

void ReportToDebugger(const char* what)
{
    OutputDebugStringA("Unhandled exception in a message handler: ");
    OutputDebugStringA(what);
    OutputDebugStringA("\n");
}

// Shared by all threads, unlike the maps. It is not null: SetHandlerFailureReporter puts the
// default in place of a null argument, so callers need no test.
HandlerFailureReporter g_failureReporter = &ReportToDebugger;

// The result that tells Windows a failed creation message failed; 0 otherwise.
LRESULT FailureResult(UINT message)
{
    // WM_CREATE signals failure with -1; a 0 would let the creation go on although the handler
    // threw.
    if (message == WM_CREATE)
        return -1;
    return 0;  // WM_NCCREATE: FALSE stops the creation as well
}

void DestroyNow(CWnd* p)
{
    // The start of the complete object must be found before the destructor runs, because
    // dynamic_cast needs a live object. It can differ from p when a derived class has another base
    // in front of CWnd.
    void* whole = dynamic_cast<void*>(p);
    p->~CWnd();
    ::operator delete(whole);
}

void DestroyDeferred(void* object)
{
    DestroyNow(static_cast<CWnd*>(object));
}

// The control (child window) a parent-bound control message is about, or null.
HWND ControlOfMessage(HWND parent, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)wParam;
    switch (message) {
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CHARTOITEM:
    case WM_VKEYTOITEM:
        // For the scroll messages lParam is null when they come from the window's own scroll bar;
        // the result is then null and nothing is reflected.
        return reinterpret_cast<HWND>(lParam);
    case WM_DRAWITEM: {
        auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        // For a menu item hwndItem holds a menu handle, not a window, so it must not be looked up
        // as a control.
        return item != nullptr && item->CtlType != ODT_MENU ? item->hwndItem : nullptr;
    }
    case WM_MEASUREITEM: {
        auto* item = reinterpret_cast<const MEASUREITEMSTRUCT*>(lParam);
        // This structure has no window handle, just the control's ID, so the window is found
        // through the parent.
        return item != nullptr && item->CtlType != ODT_MENU ? ::GetDlgItem(parent, item->CtlID) : nullptr;
    }
    case WM_COMPAREITEM: {
        auto* item = reinterpret_cast<const COMPAREITEMSTRUCT*>(lParam);
        return item != nullptr ? item->hwndItem : nullptr;
    }
    case WM_DELETEITEM: {
        auto* item = reinterpret_cast<const DELETEITEMSTRUCT*>(lParam);
        return item != nullptr ? item->hwndItem : nullptr;
    }
    default:
        return nullptr;
    }
}

}  // namespace

LRESULT CALLBACK FwCreationHook(int code, WPARAM wParam, LPARAM lParam);

// Marks the object whose window is being created, for the creation hook and the
// window procedure, and keeps the hook installed while any creation runs.
struct WndCreation
{
    explicit WndCreation(CWnd* pWnd)
    {
        WndThreadState& st = threadState();
        // Creations nest. While A handles WM_CREATE it may create B: the count goes from 1 to 2,
        // and when B is done it drops to 1, which leaves the hook in place for the rest of A's
        // creation.
        m_previous = st.creating;
        st.creating = pWnd;
        if (st.hookUsers++ == 0)
            st.hook = SetWindowsHookExA(WH_CBT, FwCreationHook, nullptr, GetCurrentThreadId());
    }
    ~WndCreation()
    {
        WndThreadState& st = threadState();
        // This also removes the mark when CreateWindowExA failed before any window was attached;
        // otherwise the next window made on this thread could be taken for this object's.
        st.creating = m_previous;
        if (--st.hookUsers == 0 && st.hook != nullptr) {
            UnhookWindowsHookEx(st.hook);
            st.hook = nullptr;
        }
    }
    WndCreation(const WndCreation&) = delete;
    WndCreation& operator=(const WndCreation&) = delete;

    CWnd* m_previous;
};

// Attaches the window that CreateWindowEx has just made to the waiting object,
// before the window sees its first message, and routes its messages through the
// framework when its class has a procedure of its own.
LRESULT CALLBACK FwCreationHook(int code, WPARAM wParam, LPARAM lParam)
{
    WndThreadState& st = threadState();
    if (code == HCBT_CREATEWND && st.creating != nullptr && st.creating->m_hWnd == nullptr) {
        HWND hWnd = reinterpret_cast<HWND>(wParam);
        CWnd* pWnd = st.creating;
        // Cleared before anything else happens, so that a child window created from the new
        // window's handlers is not attached to the same object.
        st.creating = nullptr;
        pWnd->AttachHandle(hWnd);
        auto proc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(hWnd, GWLP_WNDPROC));
        // Classes from AfxRegisterWndClass already use the framework's procedure. Storing it as
        // m_pfnSuper would make DefWindowProc call back into FwWindowProcedure without end.
        if (proc != FwWindowProcedure) {
            pWnd->m_pfnSuper = proc;
            SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FwWindowProcedure));
        }
    }
    return CallNextHookEx(st.hook, code, wParam, lParam);
}

LRESULT CALLBACK FwWindowProcedure(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    WndThreadState& st = threadState();
    CWnd* pWnd = nullptr;
    auto it = st.permanent.find(hWnd);
    if (it != st.permanent.end()) {
        pWnd = it->second;
    } else if (st.creating != nullptr && st.creating->m_hWnd == nullptr) {
        // The creation hook did not run (it could not be installed): attach on the first message.
        pWnd = st.creating;
        st.creating = nullptr;
        pWnd->AttachHandle(hWnd);
    }
    // A window may use this procedure without having an object, for instance after Detach on a
    // window of a framework class; it then gets the default handling.
    if (pWnd == nullptr)
        return DefWindowProcA(hWnd, message, wParam, lParam);
    return CWnd::Dispatch(pWnd, hWnd, message, wParam, lParam);
}

LRESULT CWnd::Dispatch(CWnd* pWnd, HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    WndThreadState& st = threadState();
    if (fw::IsDeletePending(pWnd)) {
        // Deleted from inside one of its handlers: the object takes nothing more.
        LRESULT result = pWnd->m_pfnSuper != nullptr
                             ? ::CallWindowProcA(pWnd->m_pfnSuper, hWnd, message, wParam, lParam)
                             : ::DefWindowProcA(hWnd, message, wParam, lParam);
        // The handlers no longer run for this object, but its handle must still leave the map, or
        // the entry would outlive the object.
        if (message == WM_NCDESTROY)
            pWnd->FinishNcDestroy();
        return result;
    }

    // Handlers can send further messages that pass through here and overwrite current. The saved
    // copy is put back at the end, so that Default in the outer handler still repeats the outer
    // message. The time and point fields are left at zero.
    const MSG saved = st.current;
    st.current = MSG{ hWnd, message, wParam, lParam, 0, {} };
    LRESULT result = 0;
    {
        fw::DispatchScope scope(pWnd);
        char text[256];
        // Exceptions are stopped here because they must not unwind through the Windows code that
        // called the window procedure. The failure is reported and the message gets a result from
        // FailureResult.
        try {
            result = pWnd->WindowProc(message, wParam, lParam);
        } catch (CException* e) {
            // The text, or the class name when there is no text, is copied into the local buffer
            // because e is deleted before the report is made.
            if (!e->GetErrorMessage(text, sizeof text))
                std::snprintf(text, sizeof text, "%s", e->GetRuntimeClass()->m_lpszClassName);
            e->Delete();
            g_failureReporter(text);
            result = FailureResult(message);
        } catch (const std::exception& e) {
            g_failureReporter(e.what());
            result = FailureResult(message);
        } catch (...) {
            g_failureReporter("unknown exception");
            result = FailureResult(message);
        }
        if (message == WM_NCDESTROY) {
            // The window is gone: the object lets go of it, then has its last call.
            if (scope.alive()) {
                // The handle is dropped before PostNcDestroy, so an override that deletes the
                // object leads to a destructor that finds m_hWnd null and does not destroy the
                // window again.
                pWnd->FinishNcDestroy();
                pWnd->PostNcDestroy();  // a delete here waits for the scope to close
            } else if (fw::IsDeletePending(pWnd)) {
                pWnd->FinishNcDestroy();  // still in memory until the scope closes
            }
        }
    }
    // The scope has closed and the object may be gone by now, so pWnd must not be used from here
    // on.
    st.current = saved;
    return result;
}

void CWnd::FinishNcDestroy()
{
    // A second call does nothing, because the first one cleared the handle. Several paths may
    // therefore end here for the same window.
    if (m_hWnd == nullptr)
        return;
    WndThreadState& st = threadState();
    auto it = st.permanent.find(m_hWnd);
    // The entry is erased just when it still names this object; Windows reuses handle values, and
    // the handle may belong to another object by now.
    if (it != st.permanent.end() && it->second == this)
        st.permanent.erase(it);
    m_hWnd = nullptr;
    m_pfnSuper = nullptr;
}

void CWnd::AttachHandle(HWND hWnd)
{
    m_hWnd = hWnd;
    threadState().permanent[hWnd] = this;
}

CWnd::CWnd() = default;

CWnd::~CWnd()
{
    if (m_hWnd != nullptr) {
        WndThreadState& st = threadState();
        auto it = st.permanent.find(m_hWnd);
        if (it != st.permanent.end() && it->second == this) {
            // Still the window's object: the window goes with it. Its last messages
            // reach only what is left of the object (the CWnd part).
            if (::IsWindow(m_hWnd))
                ::DestroyWindow(m_hWnd);
            // WM_NCDESTROY normally clears m_hWnd during DestroyWindow. The handle is still set
            // when the message did not come through the framework, as with a window attached
            // without subclassing.
            if (m_hWnd != nullptr) {
                // Looked up afresh, because messages handled during DestroyWindow can change the
                // map and make the earlier iterator invalid.
                it = st.permanent.find(m_hWnd);
                if (it != st.permanent.end() && it->second == this)
                    st.permanent.erase(it);
            }
        }
        m_hWnd = nullptr;
    }
    fw::NoteDestroyed(this);
}

// A destroying operator delete is entered before the destructor has run, so the whole deletion can
// be put off while one of the object's handlers is still on the stack. In return, DestroyNow has
// to run the destructor and free the memory itself.
void CWnd::operator delete(CWnd* p, std::destroying_delete_t)
{
    if (fw::DeferDeleteIfDispatching(p, &DestroyDeferred))
        return;
    DestroyNow(p);
}

// --- Handle map ------------------------------------------------------------------------------

CWnd* CWnd::FromHandlePermanent(HWND hWnd)
{
    if (hWnd == nullptr)
        return nullptr;
    WndThreadState& st = threadState();
    auto it = st.permanent.find(hWnd);
    return it != st.permanent.end() ? it->second : nullptr;
}

// Prefers the attached object and otherwise makes or reuses a temporary wrapper. The thread's
// temporary map owns the wrapper until DeleteTempMap runs in idle work, so callers must not keep
// the pointer. The handle is not checked: a stale one gets a wrapper too.
CWnd* CWnd::FromHandle(HWND hWnd)
{
    if (hWnd == nullptr)
        return nullptr;
    if (CWnd* pWnd = FromHandlePermanent(hWnd))
        return pWnd;
    auto& temporary = threadState().temporary;
    auto it = temporary.find(hWnd);
    if (it != temporary.end())
        return it->second.get();
    auto wrapper = std::make_unique<CWnd>();
    wrapper->m_hWnd = hWnd;  // not in the permanent map: never destroys the window
    CWnd* result = wrapper.get();
    temporary.emplace(hWnd, std::move(wrapper));
    return result;
}

void CWnd::DeleteTempMap()
{
    auto& temporary = threadState().temporary;
    // The wrappers are moved out first, so the map is already empty while they are destroyed. A
    // moved-from map has unspecified contents, hence the clear that follows.
    auto wrappers = std::move(temporary);
    temporary.clear();
    for (auto& entry : wrappers)
        entry.second->m_hWnd = nullptr;
}

BOOL CWnd::Attach(HWND hWndNew)
{
    if (m_hWnd != nullptr || hWndNew == nullptr || FromHandlePermanent(hWndNew) != nullptr)
        return FALSE;
    // Drops the wrapper an earlier FromHandle made for this window, which the permanent entry
    // would hide. Pointers to that wrapper become invalid here.
    threadState().temporary.erase(hWndNew);
    AttachHandle(hWndNew);
    return TRUE;
}

// Ends the tie without destroying the window; the caller gets the handle back, or null when
// nothing was attached.
HWND CWnd::Detach()
{
    HWND hWnd = m_hWnd;
    if (hWnd == nullptr)
        return nullptr;
    // A window subclassed by us goes back to its own procedure: without an
    // object the framework's procedure would not know where to send its messages.
    if (m_pfnSuper != nullptr &&
        reinterpret_cast<WNDPROC>(GetWindowLongPtrA(hWnd, GWLP_WNDPROC)) == FwWindowProcedure)
        SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    m_pfnSuper = nullptr;
    WndThreadState& st = threadState();
    auto it = st.permanent.find(hWnd);
    if (it != st.permanent.end() && it->second == this)
        st.permanent.erase(it);
    m_hWnd = nullptr;
    return hWnd;
}

BOOL CWnd::SubclassWindow(HWND hWnd)
{
    if (!::IsWindow(hWnd) || !Attach(hWnd))
        return FALSE;
    auto proc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(hWnd, GWLP_WNDPROC));
    if (proc != FwWindowProcedure) {
        // The object is attached and the old procedure stored before the switch, so the first
        // message that arrives through FwWindowProcedure finds both.
        m_pfnSuper = proc;
        SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FwWindowProcedure));
    }
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent)
{
    if (pParent == nullptr)
        return FALSE;
    HWND hWnd = ::GetDlgItem(pParent->m_hWnd, static_cast<int>(nID));
    return hWnd != nullptr && SubclassWindow(hWnd);
}

HWND CWnd::UnsubclassWindow()
{
    return Detach();
}

// --- Creation and destruction ------------------------------------------------------------------

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, int x,
                    int y, int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam)
{
    if (m_hWnd != nullptr)
        return FALSE;
    CREATESTRUCTA cs = {};
    cs.dwExStyle = dwExStyle;
    cs.lpszClass = lpszClassName;
    cs.lpszName = lpszWindowName;
    cs.style = static_cast<LONG>(dwStyle);
    cs.x = x;
    cs.y = y;
    cs.cx = nWidth;
    cs.cy = nHeight;
    cs.hwndParent = hWndParent;
    cs.hMenu = nIDorHMenu;
    cs.hInstance = AfxGetInstanceHandle();
    cs.lpCreateParams = lpParam;
    // An override may change any field of cs. The creation below therefore reads cs and not the
    // parameters.
    if (!PreCreateWindow(cs))
        return FALSE;

    // A failed creation destroys the window again, and PostNcDestroy may delete
    // this object: the scope keeps it until the call is over.
    fw::DispatchScope scope(this);
    HWND hWnd;
    {
        WndCreation creation(this);
        hWnd = CreateWindowExA(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x,
                               cs.y, cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    }
    // Covers a failed creation in which the hook had attached a window but WM_NCDESTROY did not
    // clear it: the dead handle is dropped, and CreateEx can be called on the object again.
    if (hWnd == nullptr && scope.alive() && m_hWnd != nullptr && !::IsWindow(m_hWnd))
        FinishNcDestroy();
    return hWnd != nullptr;
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle,
                    const RECT& rect, CWnd* pParentWnd, UINT nID, LPVOID lpParam)
{
    // Turns corners into a size: left 10, top 20, right 110, bottom 70 gives 100 by 50. For a
    // child window, Windows takes the menu argument as the control's ID.
    return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top,
                    rect.right - rect.left, rect.bottom - rect.top,
                    pParentWnd != nullptr ? pParentWnd->m_hWnd : nullptr,
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)), lpParam);
}

BOOL CWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd, UINT nID, CCreateContext* pContext)
{
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID, pContext);
}

BOOL CWnd::PreCreateWindow(CREATESTRUCTA&)
{
    return TRUE;
}

BOOL CWnd::DestroyWindow()
{
    // Kept in a local because handling WM_NCDESTROY clears m_hWnd while the call below is still
    // running.
    HWND hWnd = m_hWnd;
    if (hWnd == nullptr)
        return FALSE;
    fw::DispatchScope scope(this);  // PostNcDestroy may delete this
    BOOL result = ::DestroyWindow(hWnd);
    // A window attached without subclassing never told us it is gone.
    if (scope.alive() && m_hWnd == hWnd && !::IsWindow(hWnd))
        FinishNcDestroy();
    return result;
}

// The last call to an object after its window is gone, with m_hWnd already null. An override may
// delete the object here.
void CWnd::PostNcDestroy()
{
}

// --- Messages ---------------------------------------------------------------------------------

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::SendMessageA(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::PostMessageA(m_hWnd, message, wParam, lParam);
}

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer)
{
    return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
}

BOOL CWnd::KillTimer(UINT_PTR nIDEvent)
{
    return ::KillTimer(m_hWnd, nIDEvent);
}

// The pointer leads to the thread's state, whose contents change while a nested message is
// handled; copy the message if it has to last.
const MSG* CWnd::GetCurrentMessage()
{
    return &threadState().current;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == WM_COMMAND) {
        // FALSE makes WindowProc pass the message to DefWindowProc; a handled command answers 0.
        if (!OnCommand(wParam, lParam))
            return FALSE;
        *pResult = 0;
        return TRUE;
    }
    if (message == WM_NOTIFY)
        return lParam != 0 && OnNotify(wParam, lParam, pResult);
    if (DispatchWindowMessage(message, wParam, lParam, pResult))
        return TRUE;

    // A control's message to its parent that the parent does not handle: the
    // control's own object may (reflected message map entries).
    HWND control = ControlOfMessage(m_hWnd, message, wParam, lParam);
    CWnd* pControl = FromHandlePermanent(control);
    if (pControl != nullptr && pControl != this && !fw::IsDeletePending(pControl)) {
        fw::DispatchScope scope(pControl);
        return pControl->OnChildNotify(message, wParam, lParam, pResult);
    }
    return FALSE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // An edit control with ID 1001 that sends EN_CHANGE (0x0300) has wParam 0x030003E9: the low
    // word gives nID 1001, the high word gives nCode 0x0300.
    const UINT nID = LOWORD(wParam);
    HWND control = reinterpret_cast<HWND>(lParam);
    int nCode = HIWORD(wParam);
    if (control != nullptr) {
        CWnd* pControl = FromHandlePermanent(control);
        if (pControl != nullptr && pControl != this && !fw::IsDeletePending(pControl)) {
            fw::DispatchScope scope(pControl);
            // For WM_COMMAND and WM_NOTIFY the control's own object is asked before the parent.
            // The other control messages go the opposite way: OnWndMsg tries the parent's handlers
            // first.
            if (pControl->OnChildNotify(WM_COMMAND, wParam, lParam, nullptr))
                return TRUE;
        }
        if (nID == 0)
            return FALSE;
    } else {
        nCode = CN_COMMAND;  // a menu item (0) or an accelerator (1)
    }
    return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    CWnd* pControl = FromHandlePermanent(header->hwndFrom);
    if (pControl != nullptr && pControl != this && !fw::IsDeletePending(pControl)) {
        fw::DispatchScope scope(pControl);
        if (pControl->OnChildNotify(WM_NOTIFY, header->idFrom, lParam, pResult))
            return TRUE;
    }
    // Carries the header and the place for the result through the single pointer argument of
    // OnCmdMsg, so that a handler can set the message's return value.
    NotifyInfo info = { header, pResult };
    return OnCmdMsg(static_cast<UINT>(header->idFrom), MakeNotifyCode(WM_NOTIFY, header->code), &info,
                    nullptr);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    return ReflectChildNotify(message, wParam, lParam, pResult);
}

// Offers a parent's message to the control's own message map. The offset WM_REFLECT_BASE keeps
// reflected entries apart from messages with the same number that are sent to the control itself,
// and the ID is 0 because the control is handling its own notification.
BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    switch (message) {
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        NotifyInfo info = { header, pResult };
        return OnCmdMsg(0, MakeNotifyCode(WM_REFLECT_BASE + WM_NOTIFY, header->code), &info, nullptr);
    }
    case WM_COMMAND:
        return OnCmdMsg(0, MakeNotifyCode(WM_REFLECT_BASE + WM_COMMAND, HIWORD(wParam)), nullptr, nullptr);
    default:
        return DispatchWindowMessage(WM_REFLECT_BASE + message, wParam, lParam, pResult);
    }
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The stored procedure must be called through CallWindowProcA: what GetWindowLongPtrA returns
    // may be a special handle instead of a plain function address.
    if (m_pfnSuper != nullptr)
        return CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

// Repeats the message being handled with its original parameters, so changes a handler made to its
// own arguments have no effect. It is meant to be called from inside a handler.
LRESULT CWnd::Default()
{
    const MSG& current = threadState().current;
    return DefWindowProc(current.message, current.wParam, current.lParam);
}

BOOL CWnd::PreTranslateMessage(MSG*)
{
    return FALSE;
}

// Offers the message to its target window and then upwards through the parents, skipping windows
// without an attached object. hWndStop itself still gets its turn, since the test follows the
// offer; with a null hWndStop the walk goes on to the top.
BOOL CWnd::WalkPreTranslateTree(HWND hWndStop, MSG* pMsg)
{
    for (HWND hWnd = pMsg->hwnd; hWnd != nullptr; hWnd = ::GetParent(hWnd)) {
        CWnd* pWnd = FromHandlePermanent(hWnd);
        if (pWnd != nullptr && !fw::IsDeletePending(pWnd)) {
            fw::DispatchScope scope(pWnd);
            if (pWnd->PreTranslateMessage(pMsg))
                return TRUE;
        }
        if (hWnd == hWndStop)
            break;
    }
    return FALSE;
}

int CWnd::OnCreate(LPCREATESTRUCTA)
{
    return static_cast<int>(Default());
}

void CWnd::OnDestroy()
{
    Default();
}

void CWnd::OnNcDestroy()
{
    Default();
}

void CWnd::OnTimer(UINT_PTR)
{
    Default();
}

// DefWindowProcA answers WM_CLOSE by destroying the window, so an override that leaves out this
// call keeps the window open.
void CWnd::OnClose()
{
    Default();
}

int CWnd::MessageBox(LPCSTR lpszText, LPCSTR lpszCaption, UINT nType)
{
    return fw::ShowOwnedMessageBox(m_hWnd, lpszText, lpszCaption, nType);
}

// --- Thin wrappers with a little logic -------------------------------------------------------

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags)
{
    // A null pWndInsertAfter equals HWND_TOP, so the window moves to the top of the Z order unless
    // nFlags contains SWP_NOZORDER.
    return ::SetWindowPos(m_hWnd, pWndInsertAfter != nullptr ? pWndInsertAfter->m_hWnd : nullptr, x, y, cx,
                          cy, nFlags);
}

void CWnd::GetWindowText(CString& rString) const
{
    // The reported length may be larger than the real text, so the string is cut to the number of
    // characters copied. The size passed to GetWindowTextA counts the closing NUL.
    int length = ::GetWindowTextLengthA(m_hWnd);
    if (length <= 0) {
        rString.Empty();
        return;
    }
    LPSTR buffer = rString.GetBuffer(length);
    int copied = ::GetWindowTextA(m_hWnd, buffer, length + 1);
    rString.ReleaseBuffer(copied > 0 ? copied : 0);
}

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    DWORD style = GetStyle();
    // Removal comes before adding, so a bit named in both ends up set. Style 0x50 with remove 0x10
    // and add 0x01 becomes 0x41.
    DWORD newStyle = (style & ~dwRemove) | dwAdd;
    // FALSE means that nothing had to change, not that something failed.
    if (style == newStyle)
        return FALSE;
    ::SetWindowLongPtrA(m_hWnd, GWL_STYLE, static_cast<LONG_PTR>(newStyle));
    if (nFlags != 0)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
    return TRUE;
}

// --- Window classes and failure reports ---------------------------------------------------------

LPCSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon)
{
    static std::mutex lock;
    static std::set<std::string> names;  // node-based: the returned pointers stay valid

    HINSTANCE instance = AfxGetInstanceHandle();
    char name[128];
    // The name is built from all the class's properties, so equal arguments lead to the same name
    // and an existing class is reused.
    std::snprintf(name, sizeof name, "Fw:%p:%x:%p:%p:%p", static_cast<void*>(instance), nClassStyle,
                  static_cast<void*>(hCursor), static_cast<void*>(hbrBackground), static_cast<void*>(hIcon));

    // Held until the return, so that two threads asking for the same class cannot both find it
    // missing and register it.
    std::lock_guard<std::mutex> guard(lock);
    const std::string& kept = *names.insert(name).first;
    WNDCLASSA existing;
    if (!GetClassInfoA(instance, kept.c_str(), &existing)) {
        WNDCLASSA wc = {};
        wc.style = nClassStyle;
        wc.lpfnWndProc = FwWindowProcedure;
        wc.hInstance = instance;
        wc.hIcon = hIcon;
        wc.hCursor = hCursor;
        wc.hbrBackground = hbrBackground;
        wc.lpszClassName = kept.c_str();
        RegisterClassA(&wc);  // a failure shows when the window cannot be created
    }
    return kept.c_str();
}

void fw::ReportHandlerFailure(const char* what)
{
    g_failureReporter(what);
}

// Null brings back the debugger output. The returned reporter lets a caller restore the earlier
// one.
HandlerFailureReporter SetHandlerFailureReporter(HandlerFailureReporter reporter)
{
    HandlerFailureReporter previous = g_failureReporter;
    g_failureReporter = reporter != nullptr ? reporter : &ReportToDebugger;
    return previous;
}
