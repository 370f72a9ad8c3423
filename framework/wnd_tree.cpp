// CWnd: finding frames and descendants in the window tree.
#include "wnd.h"

#include "frame.h"

namespace {

// Walks the window tree by raw handles, climbing with GetParent and descending with
// EnumChildWindows or sibling links. On the way up, only windows with an attached object that
// reports itself as a frame count; plain windows in between are skipped. The search by id keeps
// its state in a DescendantSearch on the caller's stack, while message sending recurses child by
// child.
struct DescendantSearch
{
    int id;
    BOOL onlyPermanent;
    HWND found;
};

// EnumChildWindows itself goes into grandchildren, so this needs no recursion; returning FALSE
// stops it at the first match.
BOOL CALLBACK FindDescendant(HWND hWnd, LPARAM lParam)
{
    auto* search = reinterpret_cast<DescendantSearch*>(lParam);
    if (::GetDlgCtrlID(hWnd) == search->id &&
        (!search->onlyPermanent || CWnd::FromHandlePermanent(hWnd) != nullptr)) {
        search->found = hWnd;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

BOOL CWnd::IsFrameWnd() const
{
    return FALSE;
}

CFrameWnd* CWnd::GetParentFrame() const
{
    if (m_hWnd == nullptr)
        return nullptr;
    for (HWND hWnd = ::GetParent(m_hWnd); hWnd != nullptr; hWnd = ::GetParent(hWnd)) {
        CWnd* pWnd = FromHandlePermanent(hWnd);
        // The downcast rests on IsFrameWnd alone, so only classes derived from CFrameWnd may
        // return TRUE there.
        if (pWnd != nullptr && pWnd->IsFrameWnd())
            return static_cast<CFrameWnd*>(pWnd);
    }
    return nullptr;
}

CFrameWnd* CWnd::GetTopLevelFrame() const
{
    if (m_hWnd == nullptr)
        return nullptr;
    CFrameWnd* pFrame = IsFrameWnd() ? static_cast<CFrameWnd*>(const_cast<CWnd*>(this)) : GetParentFrame();
    while (pFrame != nullptr) {
        CFrameWnd* pOuter = pFrame->GetParentFrame();
        if (pOuter == nullptr)
            break;
        pFrame = pOuter;
    }
    return pFrame;
}

CWnd* CWnd::GetDescendantWindow(int nID, BOOL bOnlyPerm) const
{
    if (m_hWnd == nullptr)
        return nullptr;
    // Direct children first: a frame's own bars win over those of frames inside it.
    HWND direct = ::GetDlgItem(m_hWnd, nID);
    if (direct != nullptr && (!bOnlyPerm || FromHandlePermanent(direct) != nullptr))
        return FromHandle(direct);
    // Also reached when a direct child has the id but no object and bOnlyPerm is set; a deeper
    // match can still be found.
    DescendantSearch search = { nID, bOnlyPerm, nullptr };
    ::EnumChildWindows(m_hWnd, FindDescendant, reinterpret_cast<LPARAM>(&search));
    return search.found != nullptr ? FromHandle(search.found) : nullptr;
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep, BOOL bOnlyPerm)
{
    for (HWND hChild = ::GetTopWindow(m_hWnd); hChild != nullptr; hChild = ::GetNextWindow(hChild, GW_HWNDNEXT)) {
        // The next sibling is taken after the call: a handler may not destroy its siblings.
        CWnd* pChild = FromHandlePermanent(hChild);
        if (!bOnlyPerm || pChild != nullptr)
            ::SendMessageA(hChild, message, wParam, lParam);
        // The handler may have destroyed hChild, hence the IsWindow test before descending.
        if (bDeep && ::IsWindow(hChild) && ::GetTopWindow(hChild) != nullptr) {
            CWnd* pWnd = FromHandle(hChild);
            pWnd->SendMessageToDescendants(message, wParam, lParam, bDeep, bOnlyPerm);
        }
    }
}
