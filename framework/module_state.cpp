// Process-wide module handles (see module_state.h).
#include "module_state.h"

#include <atomic>

namespace {

// Keeps two atomic handles whose null value means "not set": the resource handle then falls back
// to the instance handle, and that one to the executable's module.
std::atomic<HINSTANCE> g_instance{nullptr};
std::atomic<HINSTANCE> g_resource{nullptr};

}  // namespace

HINSTANCE AfxGetInstanceHandle()
{
    HINSTANCE h = g_instance.load();
    return h != nullptr ? h : GetModuleHandleA(nullptr);
}

void AfxSetInstanceHandle(HINSTANCE hInstance)
{
    g_instance.store(hInstance);
}

HINSTANCE AfxGetResourceHandle()
{
    HINSTANCE h = g_resource.load();
    return h != nullptr ? h : AfxGetInstanceHandle();
}

void AfxSetResourceHandle(HINSTANCE hResource)
{
    g_resource.store(hResource);
}

// Looks only in the resource module; the fallback is returned unchecked, so a successful return
// does not prove that the resource exists.
HINSTANCE AfxFindResourceHandle(LPCSTR lpszName, LPCSTR lpszType)
{
    HINSTANCE hResource = AfxGetResourceHandle();
    if (FindResourceA(hResource, lpszName, lpszType) != nullptr)
        return hResource;
    return AfxGetInstanceHandle();
}
