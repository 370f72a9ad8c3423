/* DateTime, the one date/time value of coffer32, with its DOS form (DosDateTime) and FileInfo,
 * the facts about one file on disk. An invalid value is repaired to the current local time
 * wherever it is found (with an internal error when the setting "InvalidDateAssert" is on). */
#pragma once
#include <windows.h>

#include <cstdint>
#include <ctime>

/* The clock: local "now"; tests pin it. */
extern void (WINAPI *g_local_time)(SYSTEMTIME *now);

bool is_leap_year(int year);
bool datetime_fields_valid(int year, int month, int day, int hour, int minute, int second, int millisecond);

class DateTimeError {
public:
    virtual ~DateTimeError() = default;
};
/* A value without a DOS date/time form (before 1980 or after 2107). */
class DateOutOfBounds : public DateTimeError {};

/* A DOS date word and time word in one 32-bit value, the date in the high half: year = bits
 * 25-31 + 1980, month 21-24, day 16-20, hour 11-15, minute 5-10, seconds = bits 0-4 times 2. */
class DosDateTime {
public:
    DosDateTime() = default;
    explicit DosDateTime(uint32_t stamp) : m_stamp(stamp) {}
    DosDateTime(WORD date, WORD time) : m_stamp((uint32_t(date) << 16) | time) {}
    uint32_t stamp() const { return m_stamp; }
    WORD date_word() const { return WORD(m_stamp >> 16); }
    WORD time_word() const { return WORD(m_stamp & 0xFFFF); }
    int year() const { return int(m_stamp >> 25) + 1980; }
    int month() const { return int(m_stamp >> 21) & 15; }
    int day() const { return int(m_stamp >> 16) & 31; }
    int hour() const { return int(m_stamp >> 11) & 31; }
    int minute() const { return int(m_stamp >> 5) & 63; }
    int second() const { return int(m_stamp & 31) * 2; }
    bool is_valid() const { return datetime_fields_valid(year(), month(), day(), hour(), minute(), second(), 0); }

private:
    uint32_t m_stamp = 0;
};

#pragma pack(push, 1)
class DateTime {
public:
    DateTime() { init_empty(); }

    void init_empty();
    void init_from_systemtime(const SYSTEMTIME &st);
    void init_from_fields(int year, int month, int day, int hour, int minute, int second, int millisecond);
    void init_from_filetime(const FILETIME &ft);
    void init_from_dos_words(WORD date, WORD time);
    void init_from_dos_stamp(DosDateTime stamp);
    void init_from_time_t(time_t t);

    void assign(const DateTime &other);
    void assign_systemtime(const SYSTEMTIME &st);
    void assign_filetime(const FILETIME &ft);
    void assign_dos_stamp(DosDateTime stamp);
    void set_now();

    int year();
    int month();
    int day();
    int hour() const { return m_hour; }
    int minute() const { return m_minute; }
    int second() const { return m_second; }
    int millisecond() const { return m_millisecond; }
    int day_of_week();
    bool is_valid() const;
    bool is_valid_or_empty() const;
    bool is_empty() const { return m_valid == 0; }

    SYSTEMTIME to_systemtime();
    FILETIME to_filetime();
    uint64_t as_file_time64();
    DosDateTime to_dos_stamp();   /* throws DateOutOfBounds */

    /* Texts of the user-default locale; each part stays below 50 characters. */
    /* picture: a date picture ("yyyy-MM-dd") used instead of the flags' locale format */
    void format_date(DWORD flags, char *out /* OUT: 50 bytes */, const char *picture = nullptr);
    void format_time(DWORD flags, char *out /* OUT: 50 bytes */);
    void format_date_time(char *out /* OUT: 100 + blanks bytes */, int blanks, DWORD date_flags, DWORD time_flags);

    /* Sets the value to now; an internal error first when "InvalidDateAssert" is set. */
    void repair(const char *source, int line);

private:
    void check(int line);          /* repairs a value that is neither valid nor empty */
    void require_valid(int line);  /* repairs an empty or invalid value */

    uint8_t m_valid;
    int32_t m_year, m_month, m_day, m_hour, m_minute, m_second, m_millisecond;
};
#pragma pack(pop)

bool datetime_equal(DateTime &a, DateTime &b);
bool datetime_not_equal(DateTime &a, DateTime &b);
bool datetime_less(DateTime &a, DateTime &b);
bool datetime_not_less(DateTime &a, DateTime &b);
bool datetime_greater(DateTime &a, DateTime &b);

#pragma pack(push, 1)
struct FileInfo {
    uint16_t mode;        /* stat-style: 0x8000 file or 0x4000 folder, rwx copied to group and other */
    uint32_t attributes;
    uint64_t size;
    DateTime last_access, last_write, creation;
};
#pragma pack(pop)

bool get_file_info(const char *path, FileInfo *info /* OUT */, int with_dates);
bool file_exists(const char *path);
