// The block that the menu probe (a test-only DLL loaded into the running Quillon.exe) fills with
// the items of one menu: menus belong to the process that made them, so the test process
// cannot read their states itself. The test writes the block into the program's memory, runs
// the probe's ReadMenu on a thread of the program, and reads the block back.
#pragma once

#include <windows.h>

namespace e2e {

struct MenuProbeItem
{
    UINT id;
    UINT state;     // MFS_* bits as the menu holds them now
    UINT type;      // MFT_* bits
    HMENU submenu;  // none for a command
    char text[96];
};

struct MenuProbeBlock
{
    HMENU menu;  // in: the menu to read
    int count;   // out: its items (at most kMaxItems), -1 when it is no menu
    enum { kMaxItems = 48 };
    MenuProbeItem items[kMaxItems];
};

}  // namespace e2e
