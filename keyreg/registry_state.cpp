// Process-wide state of the key/value tree: the last error and its system error code (one for all
// registries), the table of registry slots, and the report of an exception nobody expected.
//
// The storage layers below never show anything to the user; this report, made by the frames of
// the public operations, is the one place the tree shows a message box.
#include "registry_state.h"

#include <cstring>

#include "framework/prompt_hook.h"

namespace keyreg {

namespace {
LONG g_lastError = 0;
LONG g_lastSystemError = 0;
bool g_slotUsed[kSlotCount] = {};
bool g_slotsSetUp = false;
}  // namespace

void SetLastError(LONG error) { g_lastError = error; }
LONG LastError() { return g_lastError; }
void SetLastSystemError(LONG error) { g_lastSystemError = error; }
LONG LastSystemError() { return g_lastSystemError; }

void ShowInternalError(const char* file, int line)
{
    CString text;
    text.Format("Internal Application Error: File: %s, Line: %d", file, line);
    AfxMessageBox(text, MB_OK | MB_ICONSTOP);
}

int FreeSlot()
{
    if (!g_slotsSetUp) {
        memset(g_slotUsed, 0, sizeof g_slotUsed);
        g_slotsSetUp = true;
    }
    for (int s = 0; s < kSlotCount; ++s)
        if (!g_slotUsed[s])
            return s;
    return -1;
}

void SetSlotUsed(int slot, bool used)
{
    if (slot >= 0 && slot < kSlotCount)
        g_slotUsed[slot] = used;
}

}  // namespace keyreg
