// MatchFileMask: a name against a file mask of "?" (one character), "*" (any run) and "\" (the
// next "?", "*" or "\" is literal).
//
// The comparison runs from the last characters backwards without backtracking: a "*" takes
// name characters until the next mask character to its left turns up. So a leading "*" needs at
// least one name character, a trailing "*" may match none, "*.*" matches names holding a dot.
#pragma once

#include <windows.h>

// True when name matches mask; without caseMatters both are compared in lower case.
bool MatchFileMask(LPCSTR mask, LPCSTR name, bool caseMatters);
