// Icons from program files: finding an icon group and making a large and a small icon of it
// with a limit on colour depth, and the colour depth the shell uses for icons.
//
// The program file is loaded as a data file (no code of it runs).
#pragma once

#include <windows.h>

// The image lists' colour flag (ILC_COLOR4 or ILC_COLOR16) from the user's "Shell Icon BPP" and
// the display; colourKnown is false when the display's depth could not be read.
int GetShellIconBitsPerPixel(bool& colourKnown);

// The position of the icon group with numeric id groupId among the file's icon groups, or -1.
int FindIconGroupIndex(LPCSTR programFile, int groupId);

// The icons of one group: index >= 0 is a position among the groups, a negative index names a
// group by id. Among square 16- and 32-pixel entries the deepest not above maxBitsPerPixel is
// taken; a missing size is made from the other. An icon file (".ico") rather than a program
// gives, at index 0, its 32- and 16-pixel images. True when at least one icon was made; the
// caller destroys them.
bool ExtractIconPair(LPCSTR programFile, int index, HICON& large, HICON& small, int maxBitsPerPixel);
