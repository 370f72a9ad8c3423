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

// Encoders for inputs larger than the codec's read buffer (64 KiB).
std::string pseudo_random(size_t n, unsigned seed);
// One uuencode or xxencode line of up to 45 bytes: the count character, then groups of four.
// zero_char replaces the alphabet's character for 0 (a blank, as older uuencoders wrote).
std::string counted_line(const char *alphabet, const std::string &bytes, char zero_char = 0);
// The lines of data in 45-byte uuencode or xxencode lines, without line ends.
std::vector<std::string> counted_lines(const char *alphabet, const std::string &data);
// Base64 of the data cut into lines of width characters, without line ends.
std::vector<std::string> base64_lines(const std::string &data, size_t width);
std::string join_lines(const std::vector<std::string> &lines, const char *eol);
extern const char kUU[];   // uuencode alphabet, the grave accent for 0
extern const char kXX[];   // xxencode alphabet

}  // namespace mctest
