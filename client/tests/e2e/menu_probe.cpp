// The menu probe (see menu_probe.h): a DLL that only the end-to-end tests load into Quillon.exe.
#include "menu_probe.h"

// Runs as a thread routine in the process that owns the menu and answers through the caller's
// block: exit code 1 means no block, while a bad menu gives 0 with a count of -1.
extern "C" __declspec(dllexport) DWORD WINAPI ReadMenu(LPVOID parameter)
{
    auto* block = static_cast<e2e::MenuProbeBlock*>(parameter);
    if (block == nullptr)
        return 1;
    if (!::IsMenu(block->menu)) {
        block->count = -1;
        return 0;
    }
    const int count = ::GetMenuItemCount(block->menu);
    block->count = 0;
    // A failed count of -1 skips the loop, leaving zero items.
    for (int i = 0; i < count && block->count < e2e::MenuProbeBlock::kMaxItems; ++i) {
        e2e::MenuProbeItem& item = block->items[block->count++];
        MENUITEMINFOA info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_ID | MIIM_STATE | MIIM_SUBMENU | MIIM_FTYPE | MIIM_STRING;
        info.dwTypeData = item.text;
        info.cch = sizeof item.text - 1;
        item.text[0] = '\0';
        // The slot is already taken, so items[i] stays menu position i; a failed one keeps the
        // caller's id, state, type and submenu.
        if (!::GetMenuItemInfoA(block->menu, static_cast<UINT>(i), TRUE, &info))
            continue;
        item.id = info.wID;
        item.state = info.fState;
        item.type = info.fType;
        item.submenu = info.hSubMenu;
    }
    return 0;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}
