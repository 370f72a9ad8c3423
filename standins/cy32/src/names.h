// Entry names: from the bytes an archive stores to the ANSI text the program works with, and
// the matching of the program's names and patterns against them.
//
// Zip stores names in three ways: UTF-8 (flag bit 11, or an Info-ZIP Unicode path field
// whose check value matches), the OEM code page (DOS, OS/2, NTFS and VFAT hosts), or the
// bytes of whatever system made the archive (Unix zips made by Info-ZIP's zip hold UTF-8
// without the flag). Everything ends up in the ANSI code page; characters ANSI cannot show
// become '_'.
#pragma once
#include <string>

namespace cy32 {

// UTF-8 to ANSI. `lossless` tells whether every character had an ANSI form. Invalid UTF-8
// returns false and leaves `out` empty.
bool utf8_to_ansi(const std::string &utf8, std::string &out, bool &lossless);

// OEM code page to ANSI.
std::string oem_to_ansi(const std::string &oem);

// True when the text holds bytes of 0x80 or above and all of it is valid UTF-8.
bool looks_like_utf8(const std::string &text);

// Case-insensitive match of a name against a pattern with '*' (any run, separators
// included) and '?' (one character); '/' and '\' are the same character.
bool wildcard_match(const std::string &pattern, const std::string &name);

// Characters a Windows file name cannot hold ('<', '>', '|', '"', '?', '*') become '_'.
std::string windows_file_chars(const std::string &name);

// '/' becomes '\'.
std::string backslashes(const std::string &name);

// The part after the last '/' or '\'.
std::string last_component(const std::string &path);

}  // namespace cy32
