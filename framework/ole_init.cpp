// OLE initialisation of the user-interface thread.
#include "ole_init.h"

#include <ole2.h>

#include <cstdlib>

namespace {

thread_local bool t_oleInitialized = false;
DWORD g_atexitThread = 0;

void OleTermAtExit()
{
    // Only meaningful on the thread that registered it (the program's main thread).
    if (GetCurrentThreadId() == g_atexitThread)
        AfxOleTerm();
}

}  // namespace

BOOL AfxOleInit()
{
    if (t_oleInitialized)
        return TRUE;
    HRESULT hr = OleInitialize(nullptr);
    if (FAILED(hr))
        return FALSE;
    t_oleInitialized = true;
    if (g_atexitThread == 0) {
        g_atexitThread = GetCurrentThreadId();
        std::atexit(OleTermAtExit);
    }
    return TRUE;
}

void AfxOleTerm()
{
    if (!t_oleInitialized)
        return;
    t_oleInitialized = false;
    // Data this thread left on the OLE clipboard is rendered into the system
    // clipboard first, so that it outlives the program (a no-op otherwise).
    OleFlushClipboard();
    OleUninitialize();
}

BOOL AfxOleIsInitialized()
{
    return t_oleInitialized;
}
