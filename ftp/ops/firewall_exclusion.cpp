// The firewall exclusion rule (see firewall_exclusion.h).
#include "firewall_exclusion.h"

#include <cstring>

static BOOL entry_matches(const char *entry, const char *host)
{
    size_t entryLength = strlen(entry);
    size_t hostLength = strlen(host);
    if (strcmp(entry, "*") == 0)
        return TRUE;
    // The wildcard forms compare with case, as stored lists have always been read.
    if (entry[0] == '*') {
        // Only the leading star is a wildcard here: "*.lan" leaves a suffix of 4, compared with
        // "nas.lan" from offset 3, while a second star at the end is compared literally.
        size_t suffix = entryLength - 1;
        return hostLength >= suffix && memcmp(host + hostLength - suffix, entry + 1, suffix) == 0;
    }
    if (entry[entryLength - 1] == '*') {
        size_t prefix = entryLength - 1;
        return hostLength >= prefix && memcmp(host, entry, prefix) == 0;
    }
    return lstrcmpiA(entry, host) == 0;
}

BOOL IsFirewallExcluded(LPCSTR host, const CStringArray &exclusions)
{
    // A null host is treated as an empty one, which "*" still matches.
    if (host == nullptr)
        host = "";
    for (INT_PTR i = 0; i < exclusions.GetSize(); ++i) {
        const CString &entry = exclusions[i];
        // entry_matches reads the character at entryLength - 1, so an empty entry must not reach
        // it.
        if (entry.IsEmpty())
            continue;
        if (entry_matches(entry, host))
            return TRUE;
    }
    return FALSE;
}
