// Process-wide module handles: the program's instance and the module that
// resources (strings, dialogs, menus, icons) are loaded from.
//
// Both default to the executable itself (GetModuleHandle(NULL)). The
// application object records its instance at start-up; a program that keeps
// its resources in a separate DLL points the resource handle there.
#pragma once

#include <windows.h>

// The instance handle of the program; the executable's module until set.
HINSTANCE AfxGetInstanceHandle();
void AfxSetInstanceHandle(HINSTANCE hInstance);

// The module resources are loaded from; the instance handle until set.
// Setting null returns to that default.
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE hResource);

// The module that holds the named resource: the resource handle when it has
// it, else the instance handle (also when neither has it).
HINSTANCE AfxFindResourceHandle(LPCSTR lpszName, LPCSTR lpszType);
