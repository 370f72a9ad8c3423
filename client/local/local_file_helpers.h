// Thin wrappers over local file-system calls: 0, or the system error of the failed call.
#pragma once

#include <windows.h>

class FileObject;

DWORD CreateLocalDirectory(LPCSTR path);
DWORD SetLocalCurrentDirectory(LPCSTR path);
// Attributes, the three times, the size and the name of a found file into the item; TRUE.
BOOL FindDataToFileObject(const WIN32_FIND_DATAA& data, FileObject& item);
