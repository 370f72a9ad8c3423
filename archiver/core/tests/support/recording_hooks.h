/* Recording defaults of the operation hooks, for tests only: every entry records its call (name
 * and arguments) and does nothing. Linked into every test binary of the archive manager, where
 * they are in place before main(). */
#pragma once
#include "archiver/core/hooks/ops_hooks.h"

#include <string>
#include <vector>

/* The calls the defaults recorded ("name" or "name arg,..."), oldest first. */
std::vector<std::string> &ops_recorded_calls(void);
/* Every hook back to its recording default; the record emptied. */
void ops_reset_hooks(void);
