// ProfileRestartParameters: see restart_parameters.h.
//
// The parse reads field by field into growable strings and checks each against its limit, so an
// overlong stored text resets the record instead of overrunning anything.
#include "restart_parameters.h"

#include <cerrno>
#include <cstdlib>

IMPLEMENT_SERIAL(ProfileRestartParameters, CObject, 0)

namespace {

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

void SkipSpace(const char*& p)
{
    while (IsSpace(*p))
        ++p;
}

// A decimal integer as "%d" reads it (leading blanks, optional sign).
bool ReadInt(const char*& p, int& value)
{
    SkipSpace(p);
    char* end = nullptr;
    errno = 0;
    long v = strtol(p, &end, 10);
    if (end == p)
        return false;
    value = static_cast<int>(v);
    p = end;
    return true;
}

// One or more characters of a set (the "%[...]" conversions): printable without blanks, or
// anything but CR and LF. Fails when none is there or the run is longer than maxLength.
bool ReadRun(const char*& p, bool (*inSet)(char), int maxLength, CString& out)
{
    const char* start = p;
    while (*p != '\0' && inSet(*p))
        ++p;
    const ptrdiff_t length = p - start;
    if (length == 0 || length > maxLength)
        return false;
    out = CString(start, static_cast<int>(length));
    return true;
}

bool IsToken(char c)
{
    return c >= '!' && c <= '~';
}

bool IsLineChar(char c)
{
    return c != '\r' && c != '\n';
}

}  // namespace

CString ProfileRestartParameters::Format() const
{
    CString text;
    text.Format("%d\n%d\n%s\n%s\n%s", m_direction, m_transferType, static_cast<LPCSTR>(m_restartOffset),
                static_cast<LPCSTR>(m_sourcePath), static_cast<LPCSTR>(m_destinationPath));
    return text;
}

void ProfileRestartParameters::Reset()
{
    m_direction = 0;
    m_transferType = 0;
    m_restartOffset.Empty();
    m_sourcePath.Empty();
    m_destinationPath.Empty();
}

void ProfileRestartParameters::Parse(LPCSTR text)
{
    const char* p = text != nullptr ? text : "";
    ProfileRestartParameters parsed;
    bool ok = ReadInt(p, parsed.m_direction) && ReadInt(p, parsed.m_transferType);
    if (ok) {
        SkipSpace(p);
        ok = ReadRun(p, IsToken, kMaxOffsetLength, parsed.m_restartOffset);
    }
    if (ok) {
        SkipSpace(p);
        ok = ReadRun(p, IsLineChar, kMaxPathLength, parsed.m_sourcePath);
    }
    if (ok) {
        SkipSpace(p);
        ok = ReadRun(p, IsLineChar, kMaxPathLength, parsed.m_destinationPath);
    }
    if (ok)
        *this = parsed;
    else
        Reset();
}
