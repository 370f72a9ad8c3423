// The fuzz inputs of the record engine hold a whole database, the data file and the index file
// of a key/value tree, in one byte string: the data file's length (4 bytes, little-endian,
// cut to what follows), the data file, then the index file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace keyreg_db {

// Layout of the key/value tree's files (as the tree creates them): file numbers, key lengths.
const int kDataFile = 0;
const int kIdIndex = 1;       // "%08X" of a key's id
const int kMemberIndex = 2;   // member 1 of the index file: parent, kind, blank-padded name
const int kIdKeyLength = 8;
const int kMemberKeyLength = 248;

inline void split(const uint8_t *data, size_t size, std::string &dat, std::string &idx)
{
    size_t n = 0;
    if (size >= 4)
        n = size_t(data[0]) | size_t(data[1]) << 8 | size_t(data[2]) << 16 | size_t(data[3]) << 24;
    size_t rest = size >= 4 ? size - 4 : 0;
    if (n > rest)
        n = rest;
    const char *p = reinterpret_cast<const char *>(data) + (size >= 4 ? 4 : size);
    dat.assign(p, n);
    idx.assign(p + n, rest - n);
}

inline std::string join(const std::string &dat, const std::string &idx)
{
    std::string out;
    uint32_t n = uint32_t(dat.size());
    for (int i = 0; i < 4; ++i)
        out += char((n >> (8 * i)) & 0xFF);
    return out + dat + idx;
}

}  // namespace keyreg_db
