// CMenu: ownership, borrowed wrappers, string look-ups and pop-up tracking.
#include "menu.h"

#include <memory>
#include <unordered_map>

#include "module_state.h"
#include "wnd.h"

// Wraps menu handles in two ways: a menu that was made, loaded or attached is destroyed with its
// CMenu, while a borrowed one is only referred to through a per-thread table. The calls that make
// a menu pass it to Attach, which sets m_bOwner, and DestroyMenu reads that flag to decide between
// destroying the handle and forgetting it. Pointers from FromHandle belong to the table, and may
// go once their menu is dead and a later look-up sweeps it.
IMPLEMENT_DYNAMIC(CMenu, CObject)

namespace {

// Borrowed wrappers, one per handle and thread; never destroy anything. Dead
// handles are dropped when the map grows.
std::unordered_map<HMENU, std::unique_ptr<CMenu>>& borrowedMenus()
{
    thread_local std::unordered_map<HMENU, std::unique_ptr<CMenu>> menus;
    return menus;
}

void PruneDeadMenus()
{
    auto& menus = borrowedMenus();
    // Small tables are not scanned. Live menus survive the sweep, so the table can grow past 64.
    if (menus.size() < 64)
        return;
    for (auto it = menus.begin(); it != menus.end();) {
        if (!::IsMenu(it->first)) {
            it->second->m_hMenu = nullptr;
            it = menus.erase(it);
        } else {
            ++it;
        }
    }
}

const LPCSTR kMenuResourceType = MAKEINTRESOURCEA(4);  // RT_MENU

}  // namespace

CMenu::~CMenu()
{
    DestroyMenu();
}

BOOL CMenu::CreateMenu()
{
    return Attach(::CreateMenu());
}

BOOL CMenu::CreatePopupMenu()
{
    return Attach(::CreatePopupMenu());
}

BOOL CMenu::LoadMenu(UINT nIDResource)
{
    return LoadMenu(MAKEINTRESOURCEA(nIDResource));
}

BOOL CMenu::LoadMenu(LPCSTR lpszResourceName)
{
    HINSTANCE module = AfxFindResourceHandle(lpszResourceName, kMenuResourceType);
    return Attach(::LoadMenuA(module, lpszResourceName));
}

BOOL CMenu::LoadMenuIndirect(const void* lpMenuTemplate)
{
    return Attach(::LoadMenuIndirectA(lpMenuTemplate));
}

BOOL CMenu::Attach(HMENU hMenu)
{
    // Refusing null lets a failed create or load call come out as FALSE.
    if (m_hMenu != nullptr || hMenu == nullptr)
        return FALSE;
    m_hMenu = hMenu;
    m_bOwner = TRUE;
    return TRUE;
}

HMENU CMenu::Detach()
{
    HMENU hMenu = m_hMenu;
    m_hMenu = nullptr;
    m_bOwner = FALSE;
    return hMenu;
}

BOOL CMenu::DestroyMenu()
{
    if (m_hMenu == nullptr)
        return FALSE;
    // Read before Detach, which clears the flag.
    const BOOL owner = m_bOwner;
    HMENU hMenu = Detach();
    return owner ? ::DestroyMenu(hMenu) : TRUE;
}

CMenu* PASCAL CMenu::FromHandle(HMENU hMenu)
{
    if (hMenu == nullptr)
        return nullptr;
    auto& menus = borrowedMenus();
    auto it = menus.find(hMenu);
    if (it != menus.end())
        return it->second.get();
    PruneDeadMenus();
    auto wrapper = std::make_unique<CMenu>();
    wrapper->m_hMenu = hMenu;  // borrowed: m_bOwner stays FALSE
    // The wrapper lives on the heap, so this pointer stays good when the table rehashes.
    CMenu* result = wrapper.get();
    menus.emplace(hMenu, std::move(wrapper));
    return result;
}

int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const
{
    rString.Empty();
    const int length = ::GetMenuStringA(m_hMenu, nIDItem, nullptr, 0, nFlags);
    if (length <= 0)
        return 0;
    LPSTR buffer = rString.GetBuffer(length);
    // The limit counts the terminator: "Open" measures 4, so 5 is passed; with 4 the text would
    // end as "Ope".
    const int copied = ::GetMenuStringA(m_hMenu, nIDItem, buffer, length + 1, nFlags);
    rString.ReleaseBuffer(copied > 0 ? copied : 0);
    return copied > 0 ? copied : 0;
}

CMenu* CMenu::GetSubMenu(int nPos) const
{
    return FromHandle(::GetSubMenu(m_hMenu, nPos));
}

int CMenu::FindMenuItem(UINT nID) const
{
    const int count = GetMenuItemCount();
    for (int i = 0; i < count; ++i) {
        HMENU sub = ::GetSubMenu(m_hMenu, i);
        if (sub == nullptr)
            continue;
        // Only a popup's first item is compared, and empty popups are skipped. If the second popup
        // starts with nID, the result is 1.
        if (::GetMenuItemCount(sub) > 0 && ::GetMenuItemID(sub, 0) == nID)
            return i;
    }
    return -1;
}

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect)
{
    return TrackPopupMenu(nFlags, x, y, pWnd != nullptr ? pWnd->m_hWnd : nullptr, lpRect);
}

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, HWND hWndOwner, LPCRECT lpRect)
{
    // A pop-up needs an owner window of this thread for its messages; without one
    // the thread's active window serves.
    if (hWndOwner == nullptr)
        hWndOwner = ::GetActiveWindow();
    TPMPARAMS params = {};
    params.cbSize = sizeof params;
    if (lpRect != nullptr)
        params.rcExclude = *lpRect;
    // Without a rectangle no parameters are passed, so the zeroed rcExclude is not taken for an
    // area to avoid.
    return ::TrackPopupMenuEx(m_hMenu, nFlags, x, y, hWndOwner, lpRect != nullptr ? &params : nullptr);
}
