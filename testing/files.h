// File-system chores of tests: removing what a test left behind.
#pragma once
#include <string>

namespace testenv {

// Deletes a folder and everything below it, read-only and hidden files included. Quiet: what
// cannot be removed is left.
void remove_tree(const std::string &path);

}  // namespace testenv
