// DateTime and FileInfo: validity, conversions, repair to the pinned clock, locale formatting,
// and the facts of real files (a 5 GiB sparse file among them).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core_test_util.h"
#include "archiver/core/datetime/datetime.h"

using coffertest::ScratchSettings;

namespace {

// Stands in for GetLocalTime with the same signature and gives 14 March 2026, 09:26:53.589. The
// third SYSTEMTIME field is the day of the week; the day of the month is the fourth.
void WINAPI pinned_now(SYSTEMTIME *now)
{
    *now = {2026, 3, 0, 14, 9, 26, 53, 589};
}

// Pins the clock the date code reads through g_local_time, so a value repaired to "now" can be
// compared with fixed numbers. TearDown puts the system clock back for tests that follow in the
// same process.
class DateTimeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        coffertest::reset_program_state();
        g_local_time = pinned_now;
    }
    void TearDown() override { g_local_time = GetLocalTime; }
};

// Returns the path with a trailing backslash, so callers append a bare file name. An existing
// folder makes CreateDirectoryA fail, which is ignored so that the folder can be reused.
std::string temp_dir()
{
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    std::string path = std::string(dir) + "coffer_fileinfo\\";
    CreateDirectoryA(path.c_str(), nullptr);
    return path;
}

}  // namespace

TEST_F(DateTimeTest, ValidityFollowsTheCalendar)
{
    // 2000 is a leap year because 400 divides it, 1900 is not because only 100 does. Years 0 and
    // 10000 fall outside the range and 9999 inside; the other rows go one step past each field's
    // limit.
    struct Case {
        int y, mo, d, h, mi, s, ms;
        bool valid;
    } cases[] = {
        {2000, 2, 29, 0, 0, 0, 0, true},   {2004, 2, 29, 0, 0, 0, 0, true},  {1900, 2, 29, 0, 0, 0, 0, false},
        {2001, 2, 29, 0, 0, 0, 0, false},  {2001, 4, 31, 0, 0, 0, 0, false}, {2001, 12, 31, 23, 59, 59, 999, true},
        {0, 1, 1, 0, 0, 0, 0, false},      {9999, 1, 1, 0, 0, 0, 0, true},   {10000, 1, 1, 0, 0, 0, 0, false},
        {2001, 13, 1, 0, 0, 0, 0, false},  {2001, 1, 0, 0, 0, 0, 0, false},  {2001, 1, 1, 24, 0, 0, 0, false},
        {2001, 1, 1, 0, 60, 0, 0, false},  {2001, 1, 1, 0, 0, 60, 0, false}, {2001, 1, 1, 0, 0, 0, 1000, false},
        {2001, 1, 1, -1, 0, 0, 0, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(datetime_fields_valid(c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms), c.valid)
            << c.y << "-" << c.mo << "-" << c.d << " " << c.h << ":" << c.mi << ":" << c.s << "." << c.ms;
    EXPECT_TRUE(is_leap_year(2000));
    EXPECT_FALSE(is_leap_year(2100));

    // A default DateTime is empty, which counts as a state of its own: not valid, yet accepted
    // where empty is allowed.
    DateTime empty;
    EXPECT_FALSE(empty.is_valid());
    EXPECT_TRUE(empty.is_valid_or_empty());
}

TEST_F(DateTimeTest, InvalidValuesAreRepairedToNow)
{
    // The scratch root keeps a value stored in the user's own settings from changing how invalid
    // dates are treated.
    ScratchSettings store("datetime_repair");   // "InvalidDateAssert" unset
    DateTime d;
    d.init_from_fields(2001, 2, 29, 10, 0, 0, 0);
    EXPECT_TRUE(d.is_valid());
    EXPECT_EQ(d.year(), 2026);
    EXPECT_EQ(d.month(), 3);
    EXPECT_EQ(d.day(), 14);
    // The fields gave second 0, so 53 shows that the whole value was replaced, not only the
    // impossible day.
    EXPECT_EQ(d.second(), 53);

    DateTime empty;   // a query needs a value: the empty one becomes now
    EXPECT_EQ(empty.year(), 2026);
    // The year query above filled the object itself; before it, is_valid would have been false, as
    // the previous test shows.
    EXPECT_TRUE(empty.is_valid());
}

TEST_F(DateTimeTest, ConversionsBetweenTheForms)
{
    // Day of the week against the system's own calendar.
    EXPECT_EQ([] { DateTime d; d.init_from_fields(2000, 1, 1, 0, 0, 0, 0); return d.day_of_week(); }(), 6);
    // 1601 is where FILETIME begins. Steps of 7 years reach a leap year every fourth round, 1608
    // being the first, and land on 2000.
    for (int year = 1601; year <= 2400; year += 7) {
        for (int month = 1; month <= 12; month += 1) {
            // The day stays within 1 to 28, so it exists in every month: 1601 and month 1 give 1 +
            // 1602 % 28 = 7. The weekday is left 0 because SystemTimeToFileTime ignores it; the
            // conversion back fills it in.
            SYSTEMTIME st = {WORD(year), WORD(month), 0, WORD(1 + (year + month) % 28), 0, 0, 0, 0};
            FILETIME ft;
            ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
            SYSTEMTIME back;
            FileTimeToSystemTime(&ft, &back);
            DateTime d;
            d.init_from_systemtime(st);
            ASSERT_EQ(d.day_of_week(), back.wDayOfWeek) << year << "-" << month;
        }
    }

    // C time values round up to an even second.
    struct TimeCase {
        time_t in;
        time_t as;
    } times[] = {{1000001, 1000002}, {1000002, 1000002}, {1700000000, 1700000000}};
    for (const TimeCase &c : times) {
        time_t as = c.as;
        // Copied at once, since localtime returns a buffer it reuses. The time expected is local,
        // and tm_year counts from 1900.
        struct tm expected = *localtime(&as);
        DateTime d;
        d.init_from_time_t(c.in);
        EXPECT_EQ(d.year(), expected.tm_year + 1900) << c.in;
        EXPECT_EQ(d.hour(), expected.tm_hour) << c.in;
        EXPECT_EQ(d.second(), expected.tm_sec) << c.in;
        EXPECT_EQ(d.millisecond(), 0);
    }

    // DOS stamps: the range 1980 to 2107, and back again.
    struct DosCase {
        // A DOS date keeps the year as 7 bits from 1980, so 1980 + 127 = 2107 is the last. Seconds
        // are stored in steps of two; the rows use even ones so that the round trip can be exact.
        int y, mo, d, h, mi, s;
        bool fits;
    } dos[] = {{1979, 12, 31, 23, 59, 58, false}, {1980, 1, 1, 0, 0, 0, true}, {2107, 12, 31, 0, 0, 0, true},
               {2108, 1, 1, 0, 0, 0, false}, {2026, 7, 15, 13, 45, 30, true}};
    for (const DosCase &c : dos) {
        DateTime d;
        d.init_from_fields(c.y, c.mo, c.d, c.h, c.mi, c.s, 0);
        if (!c.fits) {
            EXPECT_THROW(d.to_dos_stamp(), DateOutOfBounds) << c.y;
            continue;
        }
        DosDateTime stamp = d.to_dos_stamp();
        EXPECT_EQ(stamp.year(), c.y);
        EXPECT_EQ(stamp.second(), c.s);
        DateTime back;
        back.init_from_dos_stamp(stamp);
        EXPECT_TRUE(datetime_equal(back, d)) << c.y;
    }
    DateTime invalid_stamp;
    // Unlike impossible fields, which are repaired to now, a stamp that is no date leaves the
    // value empty.
    invalid_stamp.init_from_dos_words(0x0000, 0x0000);   // month 0: not a DOS date
    EXPECT_TRUE(invalid_stamp.is_empty());

    DateTime a, b;
    a.init_from_fields(2020, 5, 1, 12, 0, 0, 0);
    // One millisecond later than a, the smallest difference the fields can express, so the
    // comparisons must take in milliseconds.
    b.init_from_fields(2020, 5, 1, 12, 0, 0, 1);
    EXPECT_TRUE(datetime_less(a, b));
    EXPECT_TRUE(datetime_greater(b, a));
    EXPECT_TRUE(datetime_not_equal(a, b));
    EXPECT_TRUE(datetime_not_less(b, a));
    b.assign(a);
    EXPECT_TRUE(datetime_equal(a, b));
    // The high half is widened to 64 bits before the shift; shifting a 32-bit DWORD by 32 would be
    // undefined.
    EXPECT_EQ(a.as_file_time64(), [&] { FILETIME f = a.to_filetime(); return (uint64_t(f.dwHighDateTime) << 32) | f.dwLowDateTime; }());
}

TEST_F(DateTimeTest, FormattingIsTheLocalesOwn)
{
    DateTime d;
    d.init_from_fields(2026, 11, 5, 7, 8, 9, 0);
    SYSTEMTIME st = d.to_systemtime();
    for (DWORD flags : {DWORD(DATE_SHORTDATE), DWORD(DATE_LONGDATE)}) {
        char ours[50], theirs[50];
        d.format_date(flags, ours);
        // The expected text comes from the system with the same flags, so the test holds under any
        // regional settings.
        GetDateFormatA(LOCALE_USER_DEFAULT, flags, &st, nullptr, theirs, sizeof theirs);
        EXPECT_STREQ(ours, theirs);
    }
    char ours[50], theirs[50];
    d.format_time(TIME_NOSECONDS, ours);
    GetTimeFormatA(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &st, nullptr, theirs, sizeof theirs);
    EXPECT_STREQ(ours, theirs);
    char both[120], date[50], time[50];
    // The 2 is the number of spaces between date and time, as the expected string below shows.
    d.format_date_time(both, 2, DATE_SHORTDATE, 0);
    d.format_date(DATE_SHORTDATE, date);
    d.format_time(0, time);
    EXPECT_EQ(std::string(both), std::string(date) + "  " + time);
}

TEST_F(DateTimeTest, FileInfoOfRealFilesFoldersAndRoots)
{
    const std::string dir = temp_dir();
    // Read-only takes 0x92 off the mode (0x81B6 to 0x8124, 0x81FF to 0x816D); the .EXE, .bat and
    // .Com names add 0x49 (0x81B6 to 0x81FF). Their mixed case shows that the extension is matched
    // without regard to case.
    struct Case {
        const char *name;
        bool read_only;
        uint16_t mode;
    } cases[] = {
        {"plain.txt", false, 0x81B6}, {"ro.txt", true, 0x8124}, {"RUN.EXE", false, 0x81FF},
        {"ro.bat", true, 0x816D},     {"tool.Com", false, 0x81FF},
    };
    for (const Case &c : cases) {
        std::string path = dir + c.name;
        // A read-only file left by an interrupted run would make CREATE_ALWAYS fail, so the
        // attribute is cleared first.
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        DWORD written;
        WriteFile(h, "12345", 5, &written, nullptr);
        CloseHandle(h);
        if (c.read_only)
            SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
        FileInfo info;
        ASSERT_TRUE(get_file_info(path.c_str(), &info, 1)) << c.name;
        EXPECT_EQ(info.mode, c.mode) << c.name;
        EXPECT_EQ(info.size, 5u);
        EXPECT_TRUE(info.last_write.is_valid());
        EXPECT_TRUE(info.last_access.is_valid());
        EXPECT_TRUE(file_exists(path.c_str()));
        // DeleteFileA refuses read-only files.
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(path.c_str());
        EXPECT_FALSE(file_exists(path.c_str()));
    }

    FileInfo info;
    ASSERT_TRUE(get_file_info(dir.c_str(), &info, 0)) << "a folder with its trailing separator";
    EXPECT_EQ(info.mode, 0x41FF);
    EXPECT_TRUE(info.attributes & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_TRUE(info.last_write.is_empty()) << "no dates asked for";

    ASSERT_TRUE(get_file_info("C:\\", &info, 1));
    EXPECT_EQ(info.mode, 0x41FF);
    EXPECT_EQ(info.attributes, DWORD(FILE_ATTRIBUTE_DIRECTORY));
    // A drive root reports 1 January 1980 for its dates; year, month and day are each checked on a
    // different stamp.
    EXPECT_EQ(info.last_write.year(), 1980);
    EXPECT_EQ(info.creation.month(), 1);
    EXPECT_EQ(info.last_access.day(), 1);
    EXPECT_FALSE(get_file_info((dir + "*.txt").c_str(), &info, 1));
    EXPECT_FALSE(get_file_info((dir + "missing.txt").c_str(), &info, 1));
    // Relies on no drive being mounted as Q:.
    EXPECT_FALSE(file_exists("Q:\\"));
}

TEST_F(DateTimeTest, SizeOfA5GiBSparseFile)
{
    std::string path = temp_dir() + "sparse.bin";
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD bytes;
    // Marked sparse before it is extended, so the 5 GiB need not be allocated on disk.
    DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &bytes, nullptr);
    LARGE_INTEGER size;
    // 5 GiB is 5368709120, above the 4294967296 that 32 bits can count, so a size that lost its
    // high half would come out as 1 GiB.
    size.QuadPart = 5LL << 30;
    // SetEndOfFile cuts or extends at the current position, so the pointer has to be moved first.
    ASSERT_TRUE(SetFilePointerEx(h, size, nullptr, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(h));
    CloseHandle(h);
    FileInfo info;
    ASSERT_TRUE(get_file_info(path.c_str(), &info, 1));
    EXPECT_EQ(info.size, 5ULL << 30);
    DeleteFileA(path.c_str());
}
