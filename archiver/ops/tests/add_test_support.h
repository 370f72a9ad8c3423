// Helpers of the add, delete and file-command tests: Debian's own tools (zip, unzip, zipinfo,
// touch) run from the Wine test through Wine's start of Unix programs, their output captured in
// a file; source trees written here.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ops_test_support.h"
#include "testing/unix_tools.h"

namespace addtest {

// Debian's tools from the test (testing/unix_tools.h).
inline std::string unix_path(const std::string &windows)
{
    return testenv::unix_path(windows);
}

inline std::string run_tool(const std::string &tool, const std::vector<std::string> &args)
{
    return testenv::run_unix_tool(tool, args);
}

// zipinfo -1: the stored names, one each.
inline std::vector<std::string> stored_names(const std::string &archive)
{
    std::vector<std::string> names;
    std::istringstream in(run_tool("zipinfo", {"-1", unix_path(archive)}));
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            names.push_back(line);
    return names;
}

// Both of Debian's checks of an archive: unzip -t and zip -T (password when given).
inline void expect_sound_zip(const std::string &archive, const std::string &password = "")
{
    std::vector<std::string> unzip_args = {"-t"};
    std::vector<std::string> zip_args = {"-T"};
    if (!password.empty()) {
        unzip_args.insert(unzip_args.end(), {"-P", password});
        zip_args.insert(zip_args.end(), {"-TT", "unzip -tqq -P " + password});
    }
    unzip_args.push_back(unix_path(archive));
    zip_args.push_back(unix_path(archive));
    std::string t = run_tool("unzip", unzip_args);
    EXPECT_NE(t.find("No errors detected"), std::string::npos) << "unzip -t: " << t;
    std::string z = run_tool("zip", zip_args);
    EXPECT_NE(z.find(" OK"), std::string::npos) << "zip -T: " << z;
}

// One entry's bytes (unzip -p).
inline std::string entry_bytes(const std::string &archive, const std::string &name, const std::string &password = "")
{
    std::vector<std::string> args = {"-p"};
    if (!password.empty())
        args.insert(args.end(), {"-P", password});
    args.push_back(unix_path(archive));
    args.push_back(name);
    return run_tool("unzip", args);
}

// touch -d with a date text ("2020-01-01 10:00").
inline void touch(const std::string &path, const std::string &when)
{
    run_tool("touch", {"-d", when, unix_path(path)});
}

inline void make_folder(const std::string &path)
{
    CreateDirectoryA(path.c_str(), nullptr);
}

}  // namespace addtest
