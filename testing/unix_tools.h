// Debian's own tools (zip, unzip, tar, touch, ...) run from a Wine test, to make or judge files
// the programs under test read or wrote.
#pragma once
#include <string>
#include <vector>

namespace testenv {

// The Unix form of a Windows path (Z: is the Unix root here; other drives through Wine).
std::string unix_path(const std::string &windows);

// Text quoted for /bin/sh.
std::string shell_quoted(const std::string &text);

// Runs /usr/bin/<tool> with Unix arguments through /bin/sh and returns what it wrote to stdout
// and stderr. A Unix child's handle cannot be waited for under Wine: the shell writes the output
// under a temporary name and renames it when the tool has ended; the call waits (bounded, a test
// failure when the bound runs out) for it.
std::string run_unix_tool(const std::string &tool, const std::vector<std::string> &args);

}  // namespace testenv
