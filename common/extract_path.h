// Safe extraction names: every place that writes a file whose name came from an archive entry
// or an encoded message goes through these two functions, so that no entry can reach outside
// the folder the user chose (no drive, no root, no "..") or open a device (CON, NUL, COM1...).
#pragma once
#include <string>

namespace extract_path {

// Turns an entry name ('/' or '\' separators) into a relative Windows path with '\' separators.
// Drops a drive prefix ("C:"), leading separators, empty and "." components. Refuses (returns
// false, `relative` cleared, `reason` set when given) a ".." component, a ':' anywhere after the
// drive prefix, a reserved device name as any component (CON, PRN, AUX, NUL, COM1-COM9,
// LPT1-LPT9, with or without an extension or trailing dots and blanks), a component made only
// of dots and blanks ("...", ".. ") or ending in two or more dots ("dir.. ", "dir..."), which
// Windows would turn into another name, control characters below 0x20, and a name with
// nothing left.
bool sanitize_entry_name(const std::string &name, std::string &relative, std::string *reason = nullptr);

// Joins the target folder and a relative path made by sanitize_entry_name, and checks that
// the result stays below the target (refuses anything else: absolute paths, "..", ':').
// False, with `full` cleared, when it would not.
bool join_under(const std::string &target_dir, const std::string &relative, std::string &full);

}  // namespace extract_path
