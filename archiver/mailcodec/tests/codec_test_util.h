// Helpers of the mail codec's tests: an initialised codec with captured messages, the fixture
// folder of reference outputs, scratch folders, whole-file reads and writes.
#pragma once
#include "mailcodec.h"

#include <string>
#include <utility>
#include <vector>

namespace mctest {

struct captured {
    int level;
    std::string text;
};

// UUInitialize with a message callback that records every message; UUCleanUp on destruction.
class Session {
public:
    Session();
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;
    std::vector<captured> messages;
    bool saw(const char *fragment) const;   // a captured message contains the fragment
    std::string dump() const;               // all messages, for failure output
};

std::string oracle(const std::string &name);       // a file the oracle fixture wrote
std::string scratch(const std::string &name);      // a fresh, empty folder under the artifacts
std::string read_file(const std::string &path);
void write_file(const std::string &path, const std::string &bytes);
bool exists(const std::string &path);
std::vector<UUFileItem *> items();                 // the codec's current file list

}  // namespace mctest
