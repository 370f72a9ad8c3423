// Debugging aids (see diagnostics.h).
#include "diagnostics.h"

#include <cstdarg>
#include <cstdio>

// Both functions here format into a fixed stack buffer with a bounded printf call, so longer text
// is cut short, and then pass it to OutputDebugStringA.
void AfxAssertFailed(LPCSTR lpszFileName, int nLine)
{
    char text[MAX_PATH + 64];
    std::snprintf(text, sizeof text, "%s(%d): assertion failed\n", lpszFileName, nLine);
    OutputDebugStringA(text);
    if (IsDebuggerPresent())
        DebugBreak();
}

void AfxTrace(LPCSTR lpszFormat, ...)
{
    char text[1024];
    va_list args;
    va_start(args, lpszFormat);
    std::vsnprintf(text, sizeof text, lpszFormat, args);
    va_end(args);
    OutputDebugStringA(text);
}
