// COleDropTarget: registration and the IDropTarget calls turned into handlers.
#include "droptarget.h"

#include "wnd.h"

// Receives OLE's drag calls for one registered window and answers each with a drop effect.
// Register ties the object to a window handle; from then on DragEnter and DragOver go through
// Evaluate, which tries scrolling before the enter or over handler. The data object arrives with
// DragEnter and is held in m_dataObject, because DragOver brings only keys and point; DragLeave,
// Drop and Revoke let go of it. The default handlers find a CDropTargetWindow behind the CWnd by
// dynamic_cast and pass the call on.
IMPLEMENT_DYNAMIC(COleDropTarget, CCmdTarget)

// --- CDropTargetWindow defaults: refuse -------------------------------------------------------

DROPEFFECT CDropTargetWindow::OnDragEnter(COleDataObject*, DWORD, CPoint)
{
    return DROPEFFECT_NONE;
}

DROPEFFECT CDropTargetWindow::OnDragOver(COleDataObject*, DWORD, CPoint)
{
    return DROPEFFECT_NONE;
}

void CDropTargetWindow::OnDragLeave()
{
}

BOOL CDropTargetWindow::OnDrop(COleDataObject*, DROPEFFECT, CPoint)
{
    return FALSE;
}

DROPEFFECT CDropTargetWindow::OnDropEx(COleDataObject*, DROPEFFECT, DROPEFFECT, CPoint)
{
    // DROPEFFECT is unsigned, so -1 has all bits set. Drop compares the answer with this exact
    // value before masking it; a mask first would turn it into every allowed effect.
    return static_cast<DROPEFFECT>(-1);
}

DROPEFFECT CDropTargetWindow::OnDragScroll(DWORD, CPoint)
{
    return DROPEFFECT_NONE;
}

// --- Registration ---------------------------------------------------------------------------

COleDropTarget::COleDropTarget() = default;

COleDropTarget::~COleDropTarget()
{
    // Not virtual here: a derived Revoke is gone already.
    COleDropTarget::Revoke();
}

BOOL COleDropTarget::Register(CWnd* pWnd)
{
    if (pWnd == nullptr || pWnd->m_hWnd == nullptr || m_hWndRegistered != nullptr)
        return FALSE;
    // OLE calls AddRef on the object here. The members are set only after success, so a refused
    // registration leaves the object free for another try.
    if (FAILED(RegisterDragDrop(pWnd->m_hWnd, static_cast<IDropTarget*>(this))))
        return FALSE;
    m_pWnd = pWnd;
    m_hWndRegistered = pWnd->m_hWnd;
    return TRUE;
}

void COleDropTarget::Revoke()
{
    // The handle is kept apart from m_pWnd so that registration can be undone without asking the
    // CWnd, whose window may be destroyed by now. A second call finds null and skips this block.
    if (m_hWndRegistered != nullptr) {
        // A window that is gone has lost its registration with it.
        if (::IsWindow(m_hWndRegistered))
            RevokeDragDrop(m_hWndRegistered);
        m_hWndRegistered = nullptr;
    }
    m_pWnd = nullptr;
    m_dataObject.Release();
}

CPoint COleDropTarget::ClientPoint(POINTL pt) const
{
    // OLE passes screen coordinates. With the client area's origin at screen (100, 50), the point
    // (130, 70) becomes (30, 20).
    POINT point = { pt.x, pt.y };
    if (m_hWndRegistered != nullptr)
        ::ScreenToClient(m_hWndRegistered, &point);
    return CPoint(point);
}

// --- Default handlers: the window's own, else refuse ----------------------------------------------

DROPEFFECT COleDropTarget::OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point)
{
    // A cast across to a class unrelated to CWnd, resolved from the object's real type. It gives
    // null for a null pWnd as well as for a window without the interface, so one test covers both.
    auto* target = dynamic_cast<CDropTargetWindow*>(pWnd);
    return target != nullptr ? target->OnDragEnter(pDataObject, dwKeyState, point) : DROPEFFECT_NONE;
}

DROPEFFECT COleDropTarget::OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point)
{
    auto* target = dynamic_cast<CDropTargetWindow*>(pWnd);
    return target != nullptr ? target->OnDragOver(pDataObject, dwKeyState, point) : DROPEFFECT_NONE;
}

void COleDropTarget::OnDragLeave(CWnd* pWnd)
{
    if (auto* target = dynamic_cast<CDropTargetWindow*>(pWnd))
        target->OnDragLeave();
}

BOOL COleDropTarget::OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point)
{
    auto* target = dynamic_cast<CDropTargetWindow*>(pWnd);
    return target != nullptr && target->OnDrop(pDataObject, dropEffect, point);
}

DROPEFFECT COleDropTarget::OnDropEx(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropDefault,
                                    DROPEFFECT dropList, CPoint point)
{
    auto* target = dynamic_cast<CDropTargetWindow*>(pWnd);
    return target != nullptr ? target->OnDropEx(pDataObject, dropDefault, dropList, point)
                             : static_cast<DROPEFFECT>(-1);
}

DROPEFFECT COleDropTarget::OnDragScroll(CWnd* pWnd, DWORD dwKeyState, CPoint point)
{
    // A window with the interface takes over scrolling completely: the built-in scrolling below is
    // not tried even when its answer is DROPEFFECT_NONE.
    if (auto* target = dynamic_cast<CDropTargetWindow*>(pWnd))
        return target->OnDragScroll(dwKeyState, point);
    if (pWnd == nullptr || pWnd->m_hWnd == nullptr)
        return DROPEFFECT_NONE;

    const DWORD style = static_cast<DWORD>(::GetWindowLongPtrA(pWnd->m_hWnd, GWL_STYLE));
    RECT client;
    ::GetClientRect(pWnd->m_hWnd, &client);
    int vertical = 0;  // -1 up, +1 down
    int horizontal = 0;
    // Only an axis whose scroll bar style is set can scroll. With a client height of 200 and an
    // inset of 11, y from 0 to 10 scrolls up and y from 189 to 199 scrolls down. In a corner both
    // axes can be set.
    if ((style & WS_VSCROLL) != 0) {
        if (point.y < client.top + m_nScrollInset)
            vertical = -1;
        else if (point.y >= client.bottom - m_nScrollInset)
            vertical = 1;
    }
    if ((style & WS_HSCROLL) != 0) {
        if (point.x < client.left + m_nScrollInset)
            horizontal = -1;
        else if (point.x >= client.right - m_nScrollInset)
            horizontal = 1;
    }
    if (vertical == 0 && horizontal == 0) {
        m_dwScrollZoneSince = 0;
        return DROPEFFECT_NONE;
    }
    const DWORD now = ::GetTickCount();
    // 0 means outside the inset, so a tick count of 0 is stored as 1.
    if (m_dwScrollZoneSince == 0)
        m_dwScrollZoneSince = now != 0 ? now : 1;
    // The unsigned differences stay right when the tick count wraps. With both limits at 50 and
    // entry at 1000, a call at 1040 waits, one at 1060 scrolls, one at 1090 waits again and one at
    // 1110 scrolls.
    if (now - m_dwScrollZoneSince >= m_nScrollDelay && now - m_dwLastScroll >= m_nScrollInterval) {
        if (vertical != 0)
            ::SendMessageA(pWnd->m_hWnd, WM_VSCROLL, vertical < 0 ? SB_LINEUP : SB_LINEDOWN, 0);
        if (horizontal != 0)
            ::SendMessageA(pWnd->m_hWnd, WM_HSCROLL, horizontal < 0 ? SB_LINELEFT : SB_LINERIGHT, 0);
        m_dwLastScroll = now;
    }
    // Returned while the delay is still running too, so Evaluate does not ask the over handler as
    // long as the point stays in the inset.
    return DROPEFFECT_SCROLL | ((dwKeyState & MK_CONTROL) != 0 ? DROPEFFECT_COPY : DROPEFFECT_MOVE);
}

// --- IDropTarget -------------------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE COleDropTarget::QueryInterface(REFIID riid, void** ppv)
{
    if (ppv == nullptr)
        return E_POINTER;
    // The cast picks the IDropTarget part of an object with two bases; both interface ids must
    // yield the same pointer, as COM identity requires.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDropTarget)) {
        *ppv = static_cast<IDropTarget*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE COleDropTarget::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_refs));
}

ULONG STDMETHODCALLTYPE COleDropTarget::Release()
{
    // Nothing is deleted at zero, since the owner controls the lifetime. A negative count is
    // reported as 0 instead of a huge unsigned number.
    const LONG refs = InterlockedDecrement(&m_refs);
    return static_cast<ULONG>(refs > 0 ? refs : 0);
}

DROPEFFECT COleDropTarget::Evaluate(bool entering, DWORD dwKeyState, CPoint point, DROPEFFECT allowed)
{
    DROPEFFECT effect = OnDragScroll(m_pWnd, dwKeyState, point);
    if ((effect & DROPEFFECT_SCROLL) == 0) {
        effect = entering ? OnDragEnter(m_pWnd, &m_dataObject, dwKeyState, point)
                          : OnDragOver(m_pWnd, &m_dataObject, dwKeyState, point);
    }
    // The scroll bit is put back after the cut. SCROLL|MOVE against a source that allows only COPY
    // leaves SCROLL alone.
    return (effect & allowed) | (effect & DROPEFFECT_SCROLL);
}

HRESULT STDMETHODCALLTYPE COleDropTarget::DragEnter(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt,
                                                    DWORD* pdwEffect)
{
    if (pdwEffect == nullptr)
        return E_INVALIDARG;
    // The parameter is both input and output: the source's allowed effects must be read before the
    // refusal is written over them.
    const DROPEFFECT allowed = *pdwEffect;
    *pdwEffect = DROPEFFECT_NONE;
    if (m_pWnd == nullptr || pDataObj == nullptr)
        return S_OK;
    // OLE lends the pointer for this call only, so a reference is taken before it is kept.
    pDataObj->AddRef();
    m_dataObject.Attach(pDataObj, TRUE);  // kept for the calls that do not bring it
    m_dwScrollZoneSince = 0;
    *pdwEffect = Evaluate(true, grfKeyState, ClientPoint(pt), allowed);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE COleDropTarget::DragOver(DWORD grfKeyState, POINTL pt, DWORD* pdwEffect)
{
    if (pdwEffect == nullptr)
        return E_INVALIDARG;
    const DROPEFFECT allowed = *pdwEffect;
    *pdwEffect = DROPEFFECT_NONE;
    if (m_pWnd == nullptr || !m_dataObject.IsAttached())
        return S_OK;
    *pdwEffect = Evaluate(false, grfKeyState, ClientPoint(pt), allowed);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE COleDropTarget::DragLeave()
{
    if (m_pWnd != nullptr)
        OnDragLeave(m_pWnd);
    m_dataObject.Release();
    m_dwScrollZoneSince = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE COleDropTarget::Drop(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt,
                                               DWORD* pdwEffect)
{
    if (pdwEffect == nullptr)
        return E_INVALIDARG;
    const DROPEFFECT allowed = *pdwEffect;
    *pdwEffect = DROPEFFECT_NONE;
    // OLE sends no DragLeave after a drop, so each path from here on releases the data itself.
    if (m_pWnd == nullptr || pDataObj == nullptr) {
        m_dataObject.Release();
        return S_OK;
    }
    pDataObj->AddRef();
    m_dataObject.Attach(pDataObj, TRUE);
    const CPoint point = ClientPoint(pt);
    // The effect for the keys held at the moment of the drop.
    const DROPEFFECT dropDefault = OnDragOver(m_pWnd, &m_dataObject, grfKeyState, point) & allowed;
    // Asked even when dropDefault is NONE. If the source allows COPY|MOVE and the over handler
    // says LINK, dropDefault is 0: OnDropEx may still take the drop, but after -1 OnDrop is
    // skipped and NONE is reported.
    DROPEFFECT result = OnDropEx(m_pWnd, &m_dataObject, dropDefault, allowed, point);
    if (result == static_cast<DROPEFFECT>(-1)) {
        result = DROPEFFECT_NONE;
        if (dropDefault != DROPEFFECT_NONE && OnDrop(m_pWnd, &m_dataObject, dropDefault, point))
            result = dropDefault;
    }
    *pdwEffect = result & allowed;
    m_dataObject.Release();
    m_dwScrollZoneSince = 0;
    return S_OK;
}
