// Where tests find what the test scripts prepared: server fixtures (state folder, port), the
// source tree (data files) and the artifact folder (screenshots, logs). The scripts pass Unix
// paths in the environment; these helpers turn them into paths a Windows program can open.
#pragma once
#include <string>

namespace testenv {

// A Unix path as Wine's Z: drive sees it ("/a/b" -> "Z:\a\b"); other paths are returned as given.
std::string windows_path(const std::string &unix_path);

// The value of an environment variable turned into a Windows path; empty when unset.
std::string env_path(const char *name);

// State folder of a server fixture (CTest fixture name), as a Windows path.
std::string fixture_dir(const std::string &fixture);

// The port the fixture's server listens on (127.0.0.1); 0 when the fixture did not start.
int fixture_port(const std::string &fixture);

// A file under the source tree, e.g. source_path("shared-corpus/x.zip").
std::string source_path(const std::string &relative);

// A file of the shared sample corpus beside the checkout, e.g. corpus_path("archives/zip/a.zip").
std::string corpus_path(const std::string &relative);

// Folder of the built programs and DLLs.
std::string bin_dir();

// A path under the build tree's artifact folder (created on demand), e.g. "screenshots/x.png".
std::string artifact_path(const std::string &relative);

}  // namespace testenv
