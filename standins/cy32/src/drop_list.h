// Drop-file lists in the platform's layout (what CF_HDROP carries):
//
//   0  offset of the names (always 20)     12 nonclient flag
//   4  drop point x                        16 wide-character flag (0: ANSI names)
//   8  drop point y                        20 names, each ended by NUL, then one more NUL
//
// A new list has no names: the header and two NULs. Appending puts the name where the final
// NUL stood and ends the list again.
#pragma once
#include <windows.h>

namespace cy32 {

HGLOBAL create_drop_list(const POINT *point, BOOL nonclient);
HGLOBAL append_drop_file(HGLOBAL list, const char *name);

}  // namespace cy32
