// CMenu: one menu handle and the calls made on it.
//
// A CMenu owns its menu when it made or loaded it (CreateMenu, CreatePopupMenu,
// LoadMenu, Attach): the destructor and DestroyMenu destroy it. Menus handed
// out by FromHandle and GetSubMenu are borrowed (a sub-menu belongs to its
// parent menu, a window's menu to the window) and are never destroyed by the
// wrapper. Ownership can be given up with Detach.
//
// TrackPopupMenu with TPM_RETURNCMD returns the chosen command (0 when the menu
// was dismissed) instead of sending it to the owner window.
#pragma once

#include <windows.h>

#include "cstring.h"
#include "object.h"

class CWnd;

class CMenu : public CObject
{
    DECLARE_DYNAMIC(CMenu)
public:
    CMenu() = default;
    ~CMenu() override;
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    HMENU m_hMenu = nullptr;

    HMENU GetSafeHmenu() const { return m_hMenu; }
    operator HMENU() const { return m_hMenu; }
    BOOL IsOwner() const { return m_bOwner; }

    // --- Making and owning ----------------------------------------------------------------
    BOOL CreateMenu();
    BOOL CreatePopupMenu();
    // From the resource module; FALSE when the menu resource does not exist.
    BOOL LoadMenu(UINT nIDResource);
    BOOL LoadMenu(LPCSTR lpszResourceName);
    BOOL LoadMenuIndirect(const void* lpMenuTemplate);
    // Takes ownership; FALSE when this wrapper already holds a menu.
    BOOL Attach(HMENU hMenu);
    HMENU Detach();
    // Destroys an owned menu (and its sub-menus), forgets a borrowed one.
    BOOL DestroyMenu();
    // A borrowed wrapper, kept per thread; null for null.
    static CMenu* PASCAL FromHandle(HMENU hMenu);

    // --- Items ------------------------------------------------------------------------------
    BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, LPCSTR lpszNewItem = nullptr)
    {
        return ::AppendMenuA(m_hMenu, nFlags, nIDNewItem, lpszNewItem);
    }
    BOOL InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0, LPCSTR lpszNewItem = nullptr)
    {
        return ::InsertMenuA(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
    }
    BOOL ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0, LPCSTR lpszNewItem = nullptr)
    {
        return ::ModifyMenuA(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
    }
    // Removes the item; a sub-menu is kept (RemoveMenu) or destroyed (DeleteMenu).
    BOOL RemoveMenu(UINT nPosition, UINT nFlags) { return ::RemoveMenu(m_hMenu, nPosition, nFlags); }
    BOOL DeleteMenu(UINT nPosition, UINT nFlags) { return ::DeleteMenu(m_hMenu, nPosition, nFlags); }
    // Each returns the previous state, (UINT)-1 when the item does not exist.
    UINT EnableMenuItem(UINT nIDEnableItem, UINT nEnable) { return ::EnableMenuItem(m_hMenu, nIDEnableItem, nEnable); }
    UINT CheckMenuItem(UINT nIDCheckItem, UINT nCheck)
    {
        return static_cast<UINT>(::CheckMenuItem(m_hMenu, nIDCheckItem, nCheck));
    }
    BOOL CheckMenuRadioItem(UINT nIDFirst, UINT nIDLast, UINT nIDItem, UINT nFlags)
    {
        return ::CheckMenuRadioItem(m_hMenu, nIDFirst, nIDLast, nIDItem, nFlags);
    }
    BOOL SetDefaultItem(UINT uItem, BOOL fByPos = FALSE) { return ::SetMenuDefaultItem(m_hMenu, uItem, fByPos); }
    UINT GetDefaultItem(UINT gmdiFlags, BOOL fByPos = FALSE) const
    {
        return ::GetMenuDefaultItem(m_hMenu, fByPos, gmdiFlags);
    }
    int GetMenuItemCount() const { return ::GetMenuItemCount(m_hMenu); }
    // The command id at the position; 0 for a separator, (UINT)-1 for a sub-menu or none.
    UINT GetMenuItemID(int nPos) const { return ::GetMenuItemID(m_hMenu, nPos); }
    UINT GetMenuState(UINT nID, UINT nFlags) const { return ::GetMenuState(m_hMenu, nID, nFlags); }
    int GetMenuString(UINT nIDItem, LPSTR lpString, int nMaxCount, UINT nFlags) const
    {
        return ::GetMenuStringA(m_hMenu, nIDItem, lpString, nMaxCount, nFlags);
    }
    // The item's text, of any length; empty when the item does not exist.
    int GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const;
    BOOL GetMenuItemInfo(UINT uItem, LPMENUITEMINFOA lpMenuItemInfo, BOOL fByPos = FALSE) const
    {
        return ::GetMenuItemInfoA(m_hMenu, uItem, fByPos, lpMenuItemInfo);
    }
    // The pop-up at the position (borrowed); null when the item opens none.
    CMenu* GetSubMenu(int nPos) const;
    // The position of the item of this menu that opens a pop-up whose first item has
    // the command id; -1 when none.
    int FindMenuItem(UINT nID) const;

    // --- Pop-ups ------------------------------------------------------------------------------
    // Shows the menu at the screen point, owned by pWnd. With TPM_RETURNCMD the chosen
    // command (0: none); otherwise TRUE/FALSE and the command goes to the owner.
    // lpRect: an area of the screen the menu must not cover.
    BOOL TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect = nullptr);
    BOOL TrackPopupMenu(UINT nFlags, int x, int y, HWND hWndOwner, LPCRECT lpRect = nullptr);

private:
    BOOL m_bOwner = FALSE;
};
