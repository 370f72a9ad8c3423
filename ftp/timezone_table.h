// TimeZoneTable: the Windows time zones from the registry, for server times in listings.
//
// Listings give file times in the server's wall-clock time. A session names the server's zone by
// its registry key name ("Pacific Standard Time"), or the connection guesses it from an
// abbreviation in the greeting. The table is read once at construction and never written; it
// is ordered by Bias from the westernmost zone eastward (UTC = local time + Bias, in minutes),
// zones of equal Bias in the reverse of their registry order.
//
// "Now" for daylight decisions is the framework's clock (AfxGetSystemTime), which tests pin.
#pragma once

#include <windows.h>

#include <vector>

#include "framework/cstring.h"
#include "framework/object.h"

struct TimeZoneEntry {
    CString keyName;       // registry key name: what sessions store
    CString standardName;  // "Std"; the key name when missing
    CString daylightName;  // "Dlt"; empty when missing
    CString displayText;   // "Display"; empty when missing
    TIME_ZONE_INFORMATION rules{};  // Bias, StandardBias, DaylightBias and the two transitions
};

class TimeZoneTable : public CObject {
    DECLARE_DYNAMIC(TimeZoneTable)
public:
    // Loads the zones of this Windows installation (HKEY_LOCAL_MACHINE).
    TimeZoneTable();
    // Loads the zones below another key (a test's fixture key); root and path as RegOpenKeyEx.
    TimeZoneTable(HKEY root, LPCSTR keyPath);
    ~TimeZoneTable() override = default;

    // The key of the zones on this platform family.
    static LPCSTR GetRegistryPath();

    // Whether the key could be read at all (an unreadable key leaves the table empty).
    BOOL IsLoaded() const { return m_loaded; }
    int GetCount() const { return int(m_entries.size()); }
    // Key name or display text; null for an index outside the table.
    LPCSTR GetName(int index) const;
    LPCSTR GetDisplayName(int index) const;
    // A copy of the entry (an empty entry for an index outside the table).
    TimeZoneEntry GetEntry(int index) const;

    // The first entry whose key name equals the name without regard to case; -1 when none.
    int FindIndexByName(LPCSTR name) const;
    // Maps a greeting's abbreviation (UTC, GMT, EST, PDT, ...) to the key name of the first zone
    // whose standard name begins with the matching Windows name; null when unknown.
    LPCSTR FindZoneByAbbreviation(LPCSTR abbreviation) const;
    // The daylight name when the zone is in daylight time now, else its standard name; null
    // when the key name is not in the table.
    LPCSTR GetCurrentZoneName(LPCSTR keyName) const;
    // Empty name: the local zone (daylightMode left alone). Known name: its rules, and
    // daylightMode 1 when in daylight time now, else 0. Returns FALSE for an unknown name.
    BOOL GetZoneInfo(LPCSTR keyName, TIME_ZONE_INFORMATION &rules, int &daylightMode) const;

    // Offset of the zone in hours and minutes (truncated toward zero: -330 gives -5 and -30):
    // Bias + StandardBias for mode 0, Bias + DaylightBias for a positive mode, and for a
    // negative mode whichever applies now. Returns TRUE.
    static BOOL GetZoneOffset(const TIME_ZONE_INFORMATION &rules, int &hours, int &minutes, int daylightMode);
    // Whether the zone's daylight time is in effect at the framework clock's "now".
    static BOOL IsDaylightNow(const TIME_ZONE_INFORMATION &rules);
    // The same at a given UTC time.
    static BOOL IsDaylightAt(const TIME_ZONE_INFORMATION &rules, const SYSTEMTIME &utc);

private:
    void Load(HKEY root, LPCSTR keyPath);

    std::vector<TimeZoneEntry> m_entries;
    BOOL m_loaded = FALSE;
};
