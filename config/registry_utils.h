// Raw registry access for the settings that are not plain profile values (the synchronize
// profile's subkeys, the file-type section, shell associations): the application's profile
// sections opened without creating them, and text values read safely.
#pragma once

#include <windows.h>

#include "framework/cstring.h"

// HKEY_CURRENT_USER\Software\<company>\<application>\<section>, as the application's profile
// calls use it. With create, missing keys are made; otherwise a missing key gives null. Null
// also without an application or a registry key. The caller closes the key.
HKEY OpenProfileSection(LPCSTR section, REGSAM access, bool create);

// A REG_SZ or REG_EXPAND_SZ value of at most maxBytes bytes, cut at its first NUL or at the
// size returned (a stored text need not end in a NUL). False when missing, of another type or
// longer than maxBytes (the value counts as absent). Null name: the key's default value.
bool ReadRegistryText(HKEY key, LPCSTR name, CString& text, DWORD maxBytes = 1024);
// The same, also telling the number of bytes stored (the NUL included when stored).
bool ReadRegistryText(HKEY key, LPCSTR name, CString& text, DWORD maxBytes, DWORD& storedBytes);

// A value read into a DWORD; true with the byte count the registry returned.
bool ReadRegistryDword(HKEY key, LPCSTR name, DWORD& value, DWORD& bytes);

bool WriteRegistryText(HKEY key, LPCSTR name, LPCSTR text);
bool WriteRegistryDword(HKEY key, LPCSTR name, DWORD value);
