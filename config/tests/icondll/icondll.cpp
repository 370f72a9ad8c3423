// A library that holds only icon groups (icons.rc, generated); the icon tests load it as data.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}
