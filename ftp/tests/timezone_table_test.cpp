// TimeZoneTable: loading from the registry (Wine's own zones and fixture zones written under
// HKEY_CURRENT_USER by the test), look-ups, offsets and daylight decisions at pinned times.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/clock.h"
#include "listing_case_support.h"
#include "timezone_table.h"

using namespace listing_test;

namespace {

// One key per test process: CTest runs the cases of this fixture in parallel processes, and each
// wipes its key before and after.
const std::string kFixtureKeyText = "Software\\QuillonTests\\TimeZoneTable-" + std::to_string(GetCurrentProcessId());
const char *const kFixtureKey = kFixtureKeyText.c_str();

// A transition on the week-th given weekday of a month (week 5: the last), in standard time.
SYSTEMTIME Rule(int month, int week, int dayOfWeek, int hour)
{
    SYSTEMTIME st = {};
    st.wMonth = WORD(month);
    st.wDay = WORD(week);
    st.wDayOfWeek = WORD(dayOfWeek);
    st.wHour = WORD(hour);
    return st;
}

SYSTEMTIME NoRule()
{
    return SYSTEMTIME{};
}

struct FixtureZone {
    const char *key;
    const char *standardName;  // nullptr: no "Std" value
    const char *daylightName;
    const char *display;
    int tziSize;  // 44 for a whole record, 0 for none
    LONG bias, daylightBias;
    SYSTEMTIME standardDate, daylightDate;
};

// Written in name order, so creation order and the registry's enumeration order agree.
const FixtureZone kFixtureZones[] = {
    {"Absolute Date Time", "Absolute Standard", "Absolute Daylight", "(UTC) Absolute", 44, 0, -60,
     Utc(2024, 6, 1), Utc(2024, 5, 1)},
    {"Equal Bias One", "Equal One Standard", nullptr, "(UTC-02:00) One", 44, 120, 0, NoRule(), NoRule()},
    {"Equal Bias Two", "Equal Two Standard", nullptr, "(UTC-02:00) Two", 44, 120, 0, NoRule(), NoRule()},
    {"Fixed Zone Time", nullptr, nullptr, nullptr, 44, -480, -60, NoRule(), NoRule()},
    {"GMT Standard Time", "GMT Standard Time", "GMT Daylight Time", "(UTC+00:00) London", 44, 0, -60,
     Rule(10, 5, 0, 1), Rule(3, 5, 0, 1)},
    {"No Rules Zone", "No Rules Standard", nullptr, nullptr, 0, 0, 0, NoRule(), NoRule()},
    {"Northern Standard Time", "Eastern Standard Time", "Eastern Daylight Time", "(UTC-05:00) Northern", 44, 300,
     -60, Rule(11, 1, 0, 1), Rule(3, 2, 0, 2)},
    {"Pacific Standard Time", "Pacific Standard Time", "Pacific Daylight Time", "(UTC-08:00) Pacific", 44, 480, -60,
     Rule(11, 1, 0, 1), Rule(3, 2, 0, 2)},
    {"Short Rules Zone", "Short Standard", nullptr, nullptr, 10, 0, 0, NoRule(), NoRule()},
    {"Southern Standard Time", "Southern Standard Time", "Southern Daylight Time", "(UTC+10:00) Southern", 44, -600,
     -60, Rule(4, 1, 0, 2), Rule(10, 1, 0, 2)},
    {"X", "X Standard", nullptr, nullptr, 44, 0, 0, NoRule(), NoRule()},
};

void SetText(HKEY key, const char *name, const char *value)
{
    if (value)
        RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(value), DWORD(strlen(value) + 1));
}

class TimeZoneFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegDeleteTreeA(HKEY_CURRENT_USER, kFixtureKey);
        HKEY root;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, kFixtureKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                                 &root, nullptr));
        for (const FixtureZone &z : kFixtureZones) {
            HKEY key;
            ASSERT_EQ(ERROR_SUCCESS,
                      RegCreateKeyExA(root, z.key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
            SetText(key, "Std", z.standardName);
            SetText(key, "Dlt", z.daylightName);
            SetText(key, "Display", z.display);
            if (z.tziSize > 0) {
                BYTE tzi[44];
                memcpy(tzi, &z.bias, 4);
                LONG standardBias = 0;
                memcpy(tzi + 4, &standardBias, 4);
                memcpy(tzi + 8, &z.daylightBias, 4);
                memcpy(tzi + 12, &z.standardDate, 16);
                memcpy(tzi + 28, &z.daylightDate, 16);
                RegSetValueExA(key, "TZI", 0, REG_BINARY, tzi, DWORD(z.tziSize));
            }
            RegCloseKey(key);
        }
        RegCloseKey(root);
    }

    void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, kFixtureKey); }

    const TIME_ZONE_INFORMATION &Rules(const TimeZoneTable &table, const char *key)
    {
        int index = table.FindIndexByName(key);
        EXPECT_GE(index, 0) << key;
        m_entry = table.GetEntry(index);
        return m_entry.rules;
    }

    TimeZoneEntry m_entry;
};

}  // namespace

TEST_F(TimeZoneFixture, LoadsUsableZonesOrderedByBias)
{
    TimeZoneTable table(HKEY_CURRENT_USER, kFixtureKey);
    ASSERT_TRUE(table.IsLoaded());
    // Westernmost first; of equal Biases the zone read later first. Zones without a complete
    // "TZI" record and one-letter key names are left out.
    const std::vector<std::string> expected = {
        "Pacific Standard Time", "Northern Standard Time", "Equal Bias Two", "Equal Bias One",
        "GMT Standard Time",     "Absolute Date Time",     "Fixed Zone Time", "Southern Standard Time",
    };
    std::vector<std::string> actual;
    for (int i = 0; i < table.GetCount(); i++)
        actual.push_back(table.GetName(i));
    EXPECT_EQ(expected, actual);

    EXPECT_EQ(nullptr, table.GetName(-1));
    EXPECT_EQ(nullptr, table.GetName(table.GetCount()));
    EXPECT_EQ(nullptr, table.GetDisplayName(table.GetCount()));
    EXPECT_STREQ("(UTC-08:00) Pacific", table.GetDisplayName(0));

    TimeZoneEntry fixed = table.GetEntry(table.FindIndexByName("Fixed Zone Time"));
    EXPECT_STREQ("Fixed Zone Time", fixed.standardName) << "a zone without \"Std\" uses its key name";
    EXPECT_STREQ("", fixed.daylightName);
    EXPECT_STREQ("", fixed.displayText);
    EXPECT_EQ(-480, fixed.rules.Bias);
    EXPECT_EQ(-60, fixed.rules.DaylightBias);

    EXPECT_EQ(3, table.FindIndexByName("equal BIAS one"));
    EXPECT_EQ(-1, table.FindIndexByName("No Rules Zone"));
    EXPECT_EQ(-1, table.FindIndexByName(""));
    EXPECT_EQ(-1, table.FindIndexByName(nullptr));
}

TEST_F(TimeZoneFixture, Abbreviations)
{
    TimeZoneTable table(HKEY_CURRENT_USER, kFixtureKey);
    struct Case {
        const char *abbreviation;
        const char *key;
    };
    const Case cases[] = {
        {"CUT", "GMT Standard Time"},      {"utc", "GMT Standard Time"},      {"GMT", "GMT Standard Time"},
        {"Ut", "GMT Standard Time"},       {"pdt", "Pacific Standard Time"},  {"PST", "Pacific Standard Time"},
        {"EST", "Northern Standard Time"}, {"edt", "Northern Standard Time"}, {"CST", nullptr},
        {"CET", nullptr},                  {"HST", nullptr},                  {"", nullptr},
        {"GMT Standard", nullptr},
    };
    for (const Case &c : cases) {
        const char *key = table.FindZoneByAbbreviation(c.abbreviation);
        EXPECT_EQ(std::string(c.key ? c.key : "<none>"), std::string(key ? key : "<none>"))
            << "abbreviation '" << c.abbreviation << "'";
    }
    EXPECT_EQ(nullptr, table.FindZoneByAbbreviation(nullptr));
}

TEST_F(TimeZoneFixture, DaylightAtGivenTimes)
{
    TimeZoneTable table(HKEY_CURRENT_USER, kFixtureKey);
    struct Case {
        const char *zone;
        SYSTEMTIME utc;
        bool daylight;
    };
    const Case cases[] = {
        // Second Sunday of March 02:00 to first Sunday of November 01:00, five hours west.
        {"Northern Standard Time", Utc(2024, 1, 15), false},
        {"Northern Standard Time", Utc(2024, 3, 10, 6, 59, 59), false},
        {"Northern Standard Time", Utc(2024, 3, 10, 7, 0, 0), true},
        {"Northern Standard Time", Utc(2024, 7, 1), true},
        {"Northern Standard Time", Utc(2024, 11, 3, 5, 59, 59), true},
        {"Northern Standard Time", Utc(2024, 11, 3, 6, 0, 0), false},
        {"Northern Standard Time", Utc(2024, 12, 25), false},
        // Southern hemisphere: from the first Sunday of October over the year end to April.
        {"Southern Standard Time", Utc(2024, 1, 15), true},
        {"Southern Standard Time", Utc(2024, 4, 6, 15, 59, 59), true},
        {"Southern Standard Time", Utc(2024, 4, 6, 16, 0, 0), false},
        {"Southern Standard Time", Utc(2024, 7, 1), false},
        {"Southern Standard Time", Utc(2024, 10, 5, 15, 59, 59), false},
        {"Southern Standard Time", Utc(2024, 10, 5, 16, 0, 0), true},
        {"Southern Standard Time", Utc(2024, 12, 31, 23, 0, 0), true},
        // Week 5 is the last such weekday: March 2024 has five Sundays, October 2024 four.
        {"GMT Standard Time", Utc(2024, 3, 31, 0, 59, 59), false},
        {"GMT Standard Time", Utc(2024, 3, 31, 1, 0, 0), true},
        {"GMT Standard Time", Utc(2024, 10, 27, 0, 59, 59), true},
        {"GMT Standard Time", Utc(2024, 10, 27, 1, 0, 0), false},
        // Rules with a year are absolute dates.
        {"Absolute Date Time", Utc(2024, 5, 15), true},
        {"Absolute Date Time", Utc(2024, 4, 15), false},
        {"Absolute Date Time", Utc(2025, 5, 15), false},
        // No daylight rules: never.
        {"Fixed Zone Time", Utc(2024, 7, 1), false},
        {"Equal Bias One", Utc(2024, 1, 1), false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.daylight, bool(TimeZoneTable::IsDaylightAt(Rules(table, c.zone), c.utc)))
            << c.zone << " at " << FileTimeText([&] {
                   FILETIME ft;
                   SystemTimeToFileTime(&c.utc, &ft);
                   return ft;
               }());
    }

    CManualClock clock(Utc(2024, 7, 1));
    EXPECT_TRUE(TimeZoneTable::IsDaylightNow(Rules(table, "Northern Standard Time")));
    EXPECT_FALSE(TimeZoneTable::IsDaylightNow(Rules(table, "Southern Standard Time")));
    clock.Set(Utc(2024, 1, 15));
    EXPECT_FALSE(TimeZoneTable::IsDaylightNow(Rules(table, "Northern Standard Time")));
    EXPECT_TRUE(TimeZoneTable::IsDaylightNow(Rules(table, "Southern Standard Time")));
}

TEST_F(TimeZoneFixture, OffsetsAndZoneInfo)
{
    TimeZoneTable table(HKEY_CURRENT_USER, kFixtureKey);
    CManualClock clock(Utc(2024, 7, 1));
    struct Case {
        const char *id;
        TIME_ZONE_INFORMATION rules;
        int mode;
        SYSTEMTIME now;
        int hours, minutes;
    };
    const Case cases[] = {
        {"half-hour east, truncated", FixedZone(-330), 0, Utc(2024, 7, 1), -5, -30},
        {"ninety minutes east", FixedZone(-90), 0, Utc(2024, 7, 1), -1, -30},
        {"northern standard", Rules(table, "Northern Standard Time"), 0, Utc(2024, 7, 1), 5, 0},
        {"northern daylight", Rules(table, "Northern Standard Time"), 1, Utc(2024, 1, 1), 4, 0},
        {"northern now, summer", Rules(table, "Northern Standard Time"), -1, Utc(2024, 7, 1), 4, 0},
        {"northern now, winter", Rules(table, "Northern Standard Time"), -1, Utc(2024, 1, 1), 5, 0},
        {"southern now, january", Rules(table, "Southern Standard Time"), -1, Utc(2024, 1, 1), -11, 0},
        {"no rules, daylight asked", Rules(table, "Fixed Zone Time"), 1, Utc(2024, 7, 1), -8, 0},
        {"no rules, decided now", Rules(table, "Fixed Zone Time"), -1, Utc(2024, 7, 1), -8, 0},
    };
    for (const Case &c : cases) {
        clock.Set(c.now);
        int hours = 99, minutes = 99;
        ASSERT_TRUE(TimeZoneTable::GetZoneOffset(c.rules, hours, minutes, c.mode)) << c.id;
        EXPECT_EQ(c.hours, hours) << c.id;
        EXPECT_EQ(c.minutes, minutes) << c.id;
    }

    clock.Set(Utc(2024, 7, 1));
    EXPECT_STREQ("Eastern Daylight Time", table.GetCurrentZoneName("Northern Standard Time"));
    EXPECT_STREQ("Fixed Zone Time", table.GetCurrentZoneName("fixed zone time"));
    EXPECT_EQ(nullptr, table.GetCurrentZoneName("Nowhere Time"));
    clock.Set(Utc(2024, 1, 15));
    EXPECT_STREQ("Eastern Standard Time", table.GetCurrentZoneName("Northern Standard Time"));

    TIME_ZONE_INFORMATION rules;
    int mode = 42;
    ASSERT_TRUE(table.GetZoneInfo("Southern Standard Time", rules, mode));
    EXPECT_EQ(-600, rules.Bias);
    EXPECT_EQ(1, mode);
    clock.Set(Utc(2024, 7, 1));
    ASSERT_TRUE(table.GetZoneInfo("Southern Standard Time", rules, mode));
    EXPECT_EQ(0, mode);
    EXPECT_FALSE(table.GetZoneInfo("Nowhere Time", rules, mode));

    TIME_ZONE_INFORMATION local;
    GetTimeZoneInformation(&local);
    mode = 42;
    ASSERT_TRUE(table.GetZoneInfo("", rules, mode));
    EXPECT_EQ(local.Bias, rules.Bias);
    EXPECT_EQ(42, mode) << "the local zone leaves the mode alone";
}

TEST(TimeZoneTable, UnreadableKeyGivesEmptyTable)
{
    TimeZoneTable table(HKEY_CURRENT_USER, "Software\\QuillonTests\\NoSuchZonesKey");
    EXPECT_FALSE(table.IsLoaded());
    EXPECT_EQ(0, table.GetCount());
    EXPECT_EQ(-1, table.FindIndexByName("GMT Standard Time"));
    EXPECT_EQ(nullptr, table.FindZoneByAbbreviation("UTC"));
    EXPECT_EQ(nullptr, table.GetCurrentZoneName("GMT Standard Time"));
}

TEST(TimeZoneTable, WineRegistryZones)
{
    TimeZoneTable table;
    ASSERT_TRUE(table.IsLoaded());
    ASSERT_GT(table.GetCount(), 0);
    for (int i = 1; i < table.GetCount(); i++)
        EXPECT_GE(table.GetEntry(i - 1).rules.Bias, table.GetEntry(i).rules.Bias) << "entry " << i;

    const char *utc = table.FindZoneByAbbreviation("UTC");
    ASSERT_NE(nullptr, utc);
    EXPECT_EQ(0, _strnicmp(table.GetEntry(table.FindIndexByName(utc)).standardName, "GMT Standard", 12));
    const char *pacific = table.FindZoneByAbbreviation("pdt");
    ASSERT_NE(nullptr, pacific);
    TimeZoneEntry entry = table.GetEntry(table.FindIndexByName(pacific));
    EXPECT_EQ(0, _strnicmp(entry.standardName, "PACIFIC STANDARD", 16)) << LPCSTR(entry.standardName);
    EXPECT_EQ(480, entry.rules.Bias);
}
