// The program's one source of "now" (see clock.h).
#include "clock.h"

#include <atomic>

namespace {

// Supplies the current time from the system or from an installed CClock. The readers check g_clock
// on each call, and local time is derived from the UTC reading, so both follow the same source. A
// CManualClock installs itself when constructed and restores its predecessor when destroyed, so
// nested ones must end in reverse order.
std::atomic<CClock*> g_clock{nullptr};

ULONGLONG system_time_to_u64(const SYSTEMTIME& st)
{
    FILETIME ft{};
    SystemTimeToFileTime(&st, &ft);
    return AfxFileTimeToUInt64(ft);
}

}  // namespace

ULONGLONG AfxFileTimeToUInt64(const FILETIME& ft)
{
    return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

FILETIME AfxUInt64ToFileTime(ULONGLONG value)
{
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(value);
    ft.dwHighDateTime = static_cast<DWORD>(value >> 32);
    return ft;
}

// Returns the clock replaced, so the caller can restore it; null selects the system. Ownership
// does not change hands.
CClock* AfxSetClock(CClock* pClock)
{
    return g_clock.exchange(pClock);
}

void AfxGetSystemTimeAsFileTime(FILETIME* pNowUtc)
{
    CClock* clock = g_clock.load();
    if (clock != nullptr)
        *pNowUtc = AfxUInt64ToFileTime(clock->NowUtc());
    else
        GetSystemTimeAsFileTime(pNowUtc);
}

void AfxGetSystemTime(SYSTEMTIME* pNowUtc)
{
    FILETIME ft;
    AfxGetSystemTimeAsFileTime(&ft);
    FileTimeToSystemTime(&ft, pNowUtc);
}

void AfxGetLocalTime(SYSTEMTIME* pNowLocal)
{
    SYSTEMTIME utc;
    AfxGetSystemTime(&utc);
    // If the zone conversion fails, the UTC time is given.
    if (!SystemTimeToTzSpecificLocalTime(nullptr, &utc, pNowLocal))
        *pNowLocal = utc;
}

DWORD AfxGetTickCount()
{
    CClock* clock = g_clock.load();
    return clock != nullptr ? clock->TickCount() : GetTickCount();
}

CManualClock::CManualClock(const SYSTEMTIME& utc)
    : CManualClock(system_time_to_u64(utc))
{
}

CManualClock::CManualClock(ULONGLONG fileTimeUtc)
    : m_now(fileTimeUtc), m_previous(AfxSetClock(this))
{
}

CManualClock::~CManualClock()
{
    AfxSetClock(m_previous);
}

void CManualClock::Set(const SYSTEMTIME& utc)
{
    m_now = system_time_to_u64(utc);
}

void CManualClock::Set(ULONGLONG fileTimeUtc)
{
    m_now = fileTimeUtc;
}

void CManualClock::Advance(LONGLONG milliseconds)
{
    // A millisecond is 10000 FILETIME units. Negative values move the clock back through unsigned
    // wraparound.
    m_now += static_cast<ULONGLONG>(milliseconds * 10000);
}

ULONGLONG CManualClock::NowUtc()
{
    return m_now;
}

DWORD CManualClock::TickCount()
{
    // Keeps the low 32 bits, so it wraps about every 49.7 days, as GetTickCount does.
    return static_cast<DWORD>(m_now / 10000);
}
