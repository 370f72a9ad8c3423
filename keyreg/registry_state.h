// Process-wide state of the key/value tree: the last error (one for all registries), the system
// error code that came with it, the table of registry slots, and the internal-error report.
#pragma once

#include <windows.h>

#include "key_registry.h"

namespace keyreg {

constexpr int kSlotCount = 3;
// Bounds of the tree walks: deeper than any real tree, so only a damaged file (a parent cycle)
// reaches them; the walk then fails with kErrTreeWalk.
constexpr int kMaxPathDepth = 4096;
constexpr int kMaxDeleteDepth = 256;
constexpr int kErrTreeWalk = 249;

void SetLastError(LONG error);
LONG LastError();
void SetLastSystemError(LONG error);
LONG LastSystemError();
void ShowInternalError(const char* file, int line);
// Slot table: slot s owns the file numbers 3s, 3s+1 and 3s+2. -1 when all are taken.
int FreeSlot();
void SetSlotUsed(int slot, bool used);

}  // namespace keyreg
