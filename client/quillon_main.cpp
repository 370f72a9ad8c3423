// Quillon's entry point: the one application object and the framework's start-up.
#include <windows.h>

#include "client_app.h"
#include "config/session_dialogs/connection_prompt_dialogs.h"

namespace {
// Settings under HKEY_CURRENT_USER\Software\Ostrand Works\Quillon.
ClientApp theApp("Quillon");
}  // namespace

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow)
{
    // Login prompts and the session sheet the connections ask for are the real dialogs.
    static DialogConnectionPrompts s_connectionPrompts;
    SetConnectionPrompts(&s_connectionPrompts);
    return AfxWinMain(hInstance, hPrevInstance, lpCmdLine, nCmdShow);
}
