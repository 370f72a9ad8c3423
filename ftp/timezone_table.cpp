// TimeZoneTable: loading the registry's time zones, look-ups and daylight arithmetic.
#include "timezone_table.h"

#include "framework/clock.h"

#include <cstring>
#include <string.h>

IMPLEMENT_DYNAMIC(TimeZoneTable, CObject)

namespace {

const ULONGLONG kTicksPerMinute = 600000000ULL;  // 100-nanosecond units

bool ToTicks(const SYSTEMTIME &st, ULONGLONG &ticks)
{
    FILETIME ft;
    if (!SystemTimeToFileTime(&st, &ft))
        return false;
    ticks = (ULONGLONG(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    return true;
}

bool FromTicks(ULONGLONG ticks, SYSTEMTIME &st)
{
    FILETIME ft;
    ft.dwLowDateTime = DWORD(ticks);
    ft.dwHighDateTime = DWORD(ticks >> 32);
    return FileTimeToSystemTime(&ft, &st) != FALSE;
}

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return days[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

// Day of week of a Gregorian date, 0 Sunday to 6 Saturday.
int DayOfWeek(int year, int month, int day)
{
    static const int offsets[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (month < 3)
        year -= 1;
    return (year + year / 4 - year / 100 + year / 400 + offsets[month - 1] + day) % 7;
}

/*
 * TransitionTicks: the point in time (in the zone's standard time) of one transition rule in a
 * given year. A rule with a year is an absolute date; a rule without one means the Nth given
 * weekday of its month (week 1-5, 5 the last such weekday), at the rule's time of day.
 */
bool TransitionTicks(const SYSTEMTIME &rule, int year, ULONGLONG &ticks)
{
    SYSTEMTIME point = rule;
    point.wDayOfWeek = 0;
    if (rule.wYear == 0) {
        int days = DaysInMonth(year, rule.wMonth);
        if (days == 0 || rule.wDay < 1 || rule.wDay > 5 || rule.wDayOfWeek > 6)
            return false;
        int found = 0, count = 0;
        for (int day = 1; day <= days; day++) {
            if (DayOfWeek(year, rule.wMonth, day) != rule.wDayOfWeek)
                continue;
            found = day;
            if (++count == rule.wDay)
                break;
        }
        point.wYear = WORD(year);
        point.wDay = WORD(found);
    }
    return ToTicks(point, ticks);
}

// Reads a text value of at most 1024 bytes; false when missing, unreadable or not text.
bool ReadText(HKEY key, LPCSTR valueName, CString &out)
{
    char buffer[1025];
    DWORD type = 0, size = sizeof(buffer) - 1;
    if (RegQueryValueExA(key, valueName, nullptr, &type, reinterpret_cast<BYTE *>(buffer), &size) != ERROR_SUCCESS)
        return false;
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        return false;
    buffer[size] = '\0';
    out = CString(buffer, int(strnlen(buffer, size)));
    return true;
}

// The registry's binary "TZI" record: the rules without the zone names.
#pragma pack(push, 1)
struct RegistryZoneRules {
    LONG bias;
    LONG standardBias;
    LONG daylightBias;
    SYSTEMTIME standardDate;
    SYSTEMTIME daylightDate;
};
#pragma pack(pop)
static_assert(sizeof(RegistryZoneRules) == 44, "TZI record is 44 bytes");

}  // namespace

TimeZoneTable::TimeZoneTable()
{
    Load(HKEY_LOCAL_MACHINE, GetRegistryPath());
}

TimeZoneTable::TimeZoneTable(HKEY root, LPCSTR keyPath)
{
    Load(root, keyPath);
}

LPCSTR TimeZoneTable::GetRegistryPath()
{
    OSVERSIONINFOA version;
    memset(&version, 0, sizeof(version));
    version.dwOSVersionInfoSize = sizeof(version);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    BOOL known = GetVersionExA(&version);
#pragma GCC diagnostic pop
    if (known && version.dwPlatformId != VER_PLATFORM_WIN32_NT)
        return "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Time Zones";
    return "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Time Zones";
}

/*
 * Load: reads every subkey of the zones key in registry order. Each zone is inserted before the
 * first entry whose Bias is less than or equal to its own, so the table runs from the largest
 * Bias to the smallest and, among equal Biases, the zone read later comes first.
 * A zone without a complete "TZI" record is left out: without rules its times cannot be
 * converted, and a session naming it then falls back to the local zone like any unknown name.
 */
void TimeZoneTable::Load(HKEY root, LPCSTR keyPath)
{
    m_entries.clear();
    m_loaded = FALSE;
    HKEY zones;
    if (RegOpenKeyExA(root, keyPath, 0, KEY_READ, &zones) != ERROR_SUCCESS)
        return;
    m_loaded = TRUE;

    for (DWORD index = 0;; index++) {
        char name[256];
        DWORD nameLength = sizeof(name);
        LONG rc = RegEnumKeyExA(zones, index, name, &nameLength, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS)
            break;
        if (rc != ERROR_SUCCESS || nameLength < 2)
            continue;
        HKEY zoneKey;
        if (RegOpenKeyExA(zones, name, 0, KEY_READ, &zoneKey) != ERROR_SUCCESS)
            continue;

        TimeZoneEntry entry;
        entry.keyName = CString(name, int(nameLength));
        if (!ReadText(zoneKey, "Std", entry.standardName) || entry.standardName.IsEmpty())
            entry.standardName = entry.keyName;
        ReadText(zoneKey, "Dlt", entry.daylightName);
        ReadText(zoneKey, "Display", entry.displayText);

        RegistryZoneRules tzi;
        DWORD type = 0, size = sizeof(tzi);
        bool haveRules = RegQueryValueExA(zoneKey, "TZI", nullptr, &type, reinterpret_cast<BYTE *>(&tzi), &size) ==
                             ERROR_SUCCESS &&
                         type == REG_BINARY && size == sizeof(tzi);
        RegCloseKey(zoneKey);
        if (!haveRules)
            continue;
        entry.rules.Bias = tzi.bias;
        entry.rules.StandardBias = tzi.standardBias;
        entry.rules.DaylightBias = tzi.daylightBias;
        entry.rules.StandardDate = tzi.standardDate;
        entry.rules.DaylightDate = tzi.daylightDate;

        size_t at = 0;
        while (at < m_entries.size() && m_entries[at].rules.Bias > entry.rules.Bias)
            at++;
        m_entries.insert(m_entries.begin() + ptrdiff_t(at), std::move(entry));
    }
    RegCloseKey(zones);
}

LPCSTR TimeZoneTable::GetName(int index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return m_entries[size_t(index)].keyName;
}

LPCSTR TimeZoneTable::GetDisplayName(int index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return m_entries[size_t(index)].displayText;
}

TimeZoneEntry TimeZoneTable::GetEntry(int index) const
{
    if (index < 0 || index >= GetCount())
        return TimeZoneEntry();
    return m_entries[size_t(index)];
}

int TimeZoneTable::FindIndexByName(LPCSTR name) const
{
    if (name == nullptr)
        return -1;
    for (size_t i = 0; i < m_entries.size(); i++) {
        const CString &key = m_entries[i].keyName;
        if (!key.IsEmpty() && _stricmp(key, name) == 0)
            return int(i);
    }
    return -1;
}

LPCSTR TimeZoneTable::FindZoneByAbbreviation(LPCSTR abbreviation) const
{
    static const struct {
        const char *abbreviation;
        const char *standardName;
    } kAbbreviations[] = {
        {"CUT", "GMT Standard"},      {"UTC", "GMT Standard"},      {"GMT", "GMT Standard"},
        {"UT", "GMT Standard"},       {"AST", "Atlantic Standard"}, {"ADT", "Atlantic Standard"},
        {"EST", "Eastern Standard"},  {"EDT", "Eastern Standard"},  {"CST", "Central Standard"},
        {"CDT", "Central Standard"},  {"MST", "Mountain Standard"}, {"MDT", "Mountain Standard"},
        {"PST", "Pacific Standard"},  {"PDT", "Pacific Standard"},  {"YST", "Alaskan Standard"},
        {"YDT", "Alaskan Standard"},  {"HST", "Hawaiian Standard"}, {"HDT", "Hawaiian Standard"},
    };
    if (abbreviation == nullptr || abbreviation[0] == '\0')
        return nullptr;
    const char *prefix = nullptr;
    for (const auto &a : kAbbreviations) {
        if (_stricmp(a.abbreviation, abbreviation) == 0) {
            prefix = a.standardName;
            break;
        }
    }
    if (prefix == nullptr)
        return nullptr;
    size_t prefixLength = strlen(prefix);
    for (const TimeZoneEntry &entry : m_entries) {
        if (size_t(entry.standardName.GetLength()) >= prefixLength &&
            _strnicmp(entry.standardName, prefix, prefixLength) == 0)
            return entry.keyName;
    }
    return nullptr;
}

LPCSTR TimeZoneTable::GetCurrentZoneName(LPCSTR keyName) const
{
    int index = FindIndexByName(keyName);
    if (index < 0)
        return nullptr;
    const TimeZoneEntry &entry = m_entries[size_t(index)];
    return IsDaylightNow(entry.rules) ? LPCSTR(entry.daylightName) : LPCSTR(entry.standardName);
}

BOOL TimeZoneTable::GetZoneInfo(LPCSTR keyName, TIME_ZONE_INFORMATION &rules, int &daylightMode) const
{
    if (keyName == nullptr || keyName[0] == '\0') {
        GetTimeZoneInformation(&rules);
        return TRUE;
    }
    int index = FindIndexByName(keyName);
    if (index < 0)
        return FALSE;
    rules = m_entries[size_t(index)].rules;
    daylightMode = IsDaylightNow(rules) ? 1 : 0;
    return TRUE;
}

BOOL TimeZoneTable::GetZoneOffset(const TIME_ZONE_INFORMATION &rules, int &hours, int &minutes, int daylightMode)
{
    // A zone without daylight rules never is in daylight time, whatever the mode says.
    bool hasDaylight = rules.StandardDate.wMonth != 0 && rules.DaylightDate.wMonth != 0;
    bool daylight = hasDaylight && (daylightMode > 0 || (daylightMode < 0 && IsDaylightNow(rules)));
    long total = rules.Bias + (daylight ? rules.DaylightBias : rules.StandardBias);
    hours = int(total / 60);
    minutes = int(total % 60);
    return TRUE;
}

BOOL TimeZoneTable::IsDaylightNow(const TIME_ZONE_INFORMATION &rules)
{
    SYSTEMTIME now;
    AfxGetSystemTime(&now);
    return IsDaylightAt(rules, now);
}

/*
 * IsDaylightAt: the UTC time is shifted into the zone's standard time, and both transitions of
 * that year are placed on the same scale. Daylight time runs from the daylight start up to the
 * standard start; when the daylight start comes later in the year (southern hemisphere) the
 * interval wraps over the year end. A transition that cannot be placed counts as not passed.
 */
BOOL TimeZoneTable::IsDaylightAt(const TIME_ZONE_INFORMATION &rules, const SYSTEMTIME &utc)
{
    if (rules.StandardDate.wMonth == 0 || rules.DaylightDate.wMonth == 0)
        return FALSE;
    ULONGLONG now;
    if (!ToTicks(utc, now))
        return FALSE;
    LONGLONG shift = LONGLONG(rules.Bias + rules.StandardBias) * LONGLONG(kTicksPerMinute);
    if (shift > 0 && ULONGLONG(shift) > now)
        return FALSE;
    now = ULONGLONG(LONGLONG(now) - shift);
    SYSTEMTIME local;
    if (!FromTicks(now, local))
        return FALSE;

    ULONGLONG daylightStart = 0, standardStart = 0;
    bool haveDaylight = TransitionTicks(rules.DaylightDate, local.wYear, daylightStart);
    bool haveStandard = TransitionTicks(rules.StandardDate, local.wYear, standardStart);
    bool afterDaylightStart = haveDaylight && now >= daylightStart;
    bool afterStandardStart = haveStandard && now >= standardStart;
    if (haveDaylight && haveStandard && daylightStart > standardStart)
        return afterDaylightStart || !afterStandardStart;
    return afterDaylightStart && !afterStandardStart;
}
