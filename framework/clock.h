// The program's one source of "now".
//
// Everything that asks for the current date or time (CTime::GetCurrentTime,
// COleDateTime::GetCurrentTime, listing year inference, daylight-saving
// decisions, statistics) reads it from here, so that a test can pin time.
// The system clock is used until a CClock is installed; CManualClock is a
// clock that stands still until told to move.
#pragma once

#include <windows.h>

// A source of the current time.
class CClock
{
public:
    virtual ~CClock() = default;
    // The current time as a UTC file time (100 ns units since 1601).
    virtual ULONGLONG NowUtc() = 0;
    // Milliseconds since an arbitrary start, wrapping like GetTickCount.
    virtual DWORD TickCount() = 0;
};

// Installs pClock as the program's clock (null: the system clock again);
// returns the clock that was installed before. The caller keeps ownership.
CClock* AfxSetClock(CClock* pClock);

// Now, from the installed clock.
void AfxGetSystemTimeAsFileTime(FILETIME* pNowUtc);
void AfxGetSystemTime(SYSTEMTIME* pNowUtc);
void AfxGetLocalTime(SYSTEMTIME* pNowLocal);   // in the machine's time zone
DWORD AfxGetTickCount();

// File times as 64-bit counts and back.
ULONGLONG AfxFileTimeToUInt64(const FILETIME& ft);
FILETIME AfxUInt64ToFileTime(ULONGLONG value);

// A clock that shows a set time and moves only when told. Installs itself for
// its lifetime and puts the previous clock back when destroyed. Its tick count
// follows its time.
class CManualClock : public CClock
{
public:
    explicit CManualClock(const SYSTEMTIME& utc);
    explicit CManualClock(ULONGLONG fileTimeUtc);
    CManualClock(const CManualClock&) = delete;
    CManualClock& operator=(const CManualClock&) = delete;
    ~CManualClock() override;

    void Set(const SYSTEMTIME& utc);
    void Set(ULONGLONG fileTimeUtc);
    void Advance(LONGLONG milliseconds);

    ULONGLONG NowUtc() override;
    DWORD TickCount() override;

private:
    ULONGLONG m_now;
    CClock* m_previous;
};
