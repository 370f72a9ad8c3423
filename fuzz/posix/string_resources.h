// String resources for LoadStringA (win32_posix.cpp) in the native fuzz build, which has no
// resource compiler. A target that links a module with a string table also links that table's
// source (made from the module's resource script by rc_strings.py), which defines this
// function; without one, every string is missing.
#pragma once

// The text of a string resource in the ANSI code page; null when there is none.
const char *fuzz_posix_string(unsigned id);
