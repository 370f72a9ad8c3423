// Test environment look-ups (see fixtures.h).
#include "fixtures.h"

#include <windows.h>
#include <cstdlib>
#include <fstream>

namespace testenv {

// Builds paths from environment variables read afresh on each call: env_path converts the value,
// join appends the relative part, and an unset variable leaves just that part.
std::string windows_path(const std::string &unix_path)
{
    if (unix_path.empty() || unix_path[0] != '/')
        return unix_path;
    std::string out = "Z:";
    for (char c : unix_path)
        out += (c == '/') ? '\\' : c;
    return out;
}

std::string env_path(const char *name)
{
    const char *v = std::getenv(name);
    return v ? windows_path(v) : std::string();
}

// "Z:\a" and "b/c" give "Z:\a\b\c"; an empty dir adds no separator, so rel does not become rooted.
static std::string join(const std::string &dir, const std::string &rel)
{
    std::string out = dir;
    if (!out.empty() && out.back() != '\\')
        out += '\\';
    for (char c : rel)
        out += (c == '/') ? '\\' : c;
    return out;
}

std::string fixture_dir(const std::string &fixture)
{
    return join(env_path("PROJECT_FIXTURE_DIR"), fixture);
}

int fixture_port(const std::string &fixture)
{
    // A missing file, or text that is no number, fails the stream, which gives 0.
    std::ifstream in(join(fixture_dir(fixture), "port"));
    int port = 0;
    in >> port;
    return in ? port : 0;
}

std::string source_path(const std::string &relative)
{
    return join(env_path("PROJECT_SOURCE_DIR"), relative);
}

std::string corpus_path(const std::string &relative)
{
    return join(env_path("PROJECT_SOURCE_DIR"), "..\\shared\\corpus\\" + relative);
}

std::string bin_dir()
{
    return env_path("PROJECT_BIN_DIR");
}

std::string artifact_path(const std::string &relative)
{
    // The loop starts past the root "Z:\": for "Z:\a\s\x.png" it creates "Z:\a", then "Z:\a\s",
    // but not x.png; for a folder already there the call just fails.
    std::string path = join(env_path("PROJECT_ARTIFACT_DIR"), relative);
    // Create every folder on the way.
    for (size_t i = 3; i < path.size(); ++i)
        if (path[i] == '\\')
            CreateDirectoryA(path.substr(0, i).c_str(), nullptr);
    return path;
}

}  // namespace testenv
