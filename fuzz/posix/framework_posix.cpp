// The framework's message box (framework/prompt_hook.cpp, which needs windows) for the native
// fuzz build: the text goes to stderr and the box is answered with OK. A module reaches it only
// through its internal-error reporter, which a damaged file must never trigger: the target's
// run then fails on what follows (an error rethrown).
#include "prompt_hook.h"

#include <cstdio>

int AfxMessageBox(LPCSTR lpszText, UINT, UINT)
{
    std::fprintf(stderr, "message box: %s\n", lpszText ? lpszText : "");
    return IDOK;
}
