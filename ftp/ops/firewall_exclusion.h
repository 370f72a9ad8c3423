// The firewall exclusion rule: hosts reached directly even when a firewall is configured.
#pragma once

#include <windows.h>

#include "framework/arrays.h"

// True when one non-empty entry of the list matches the host: "*" matches every host; "*suffix"
// matches a host that ends with the suffix and "prefix*" one that begins with the prefix, both
// compared byte for byte with case; any other entry matches a host equal to it without regard
// to case. Entries are tried in order; empty entries are skipped.
BOOL IsFirewallExcluded(LPCSTR host, const CStringArray &exclusions);
