// The registration point of the engine's user prompts (see connection_prompts.h).
#include "connection_prompts.h"

// Keeps one process-wide pointer to the prompts object, swapped without a lock and not deleted
// here.
static ConnectionPrompts *g_prompts = nullptr;

ConnectionPrompts *SetConnectionPrompts(ConnectionPrompts *prompts)
{
    ConnectionPrompts *previous = g_prompts;
    g_prompts = prompts;
    return previous;
}

ConnectionPrompts *GetConnectionPrompts()
{
    return g_prompts;
}

void ConnectionPrompts::CloseOpenPrompt()
{
    // "#32770" is the system's dialog class; another active window is left alone. The posted
    // Cancel runs later, from the dialog's own loop.
    HWND dialog = GetActiveWindow();
    char name[16] = "";
    if (!dialog || GetWindowThreadProcessId(dialog, nullptr) != GetCurrentThreadId() ||
        !GetClassNameA(dialog, name, sizeof name) || lstrcmpA(name, "#32770") != 0)
        return;
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}
