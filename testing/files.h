// File-system chores of tests: whole files read and written as bytes, and removing what a test
// left behind.
#pragma once
#include <string>

namespace testenv {

// Deletes a folder and everything below it, read-only and hidden files included. Quiet: what
// cannot be removed is left.
void remove_tree(const std::string &path);

// The whole content of a file, as bytes: "" and *found false when it cannot be opened.
std::string read_file(const std::string &path, bool *found = nullptr);

// Writes the bytes as the whole file (made or emptied first); false when it cannot be written.
bool write_file(const std::string &path, const std::string &bytes);

// Whether a file or folder is there.
bool file_exists(const std::string &path);

}  // namespace testenv
