// Small system services: the clipboard and the machine-wide policy values of the client.
#pragma once

#include <windows.h>

// Puts text on the clipboard as CF_TEXT through an OLE data source. False for a null text or
// when memory or the clipboard fails.
bool CopyTextToClipboard(LPCSTR text);

// A DWORD of "Software\Ostrand Works\Quillon\Global" under HKEY_LOCAL_MACHINE; true when read.
bool ReadMachineGlobalDword(LPCSTR name, DWORD& value);

// The machine-wide "Disable Passwords" policy (HKEY_LOCAL_MACHINE); 0 when absent.
DWORD IsPasswordSavingDisabled();
