// The zip records this library reads, as the published ZIP application note lays them out
// (all fields little-endian).
//
//  local file header (30 bytes + name + extra)     central directory header (46 bytes + name + extra + comment)
//   0 signature 0x04034B50                          0 signature 0x02014B50
//   4 version needed                                4 version made by (high byte: host system)
//   6 flags                                         6 version needed
//   8 method                                        8 flags
//  10 DOS time                                     10 method
//  12 DOS date                                     12 DOS time
//  14 CRC-32                                       14 DOS date
//  18 compressed size                              16 CRC-32
//  22 uncompressed size                            20 compressed size
//  26 name length                                  24 uncompressed size
//  28 extra length                                 28 name length, 30 extra length, 32 comment length
//                                                  34 disk number start
//  end of central directory (22 bytes + comment)   36 internal attributes
//   0 signature 0x06054B50                         38 external attributes
//   4 number of this disk                          42 local header offset
//   6 disk where the central directory starts
//   8 entries on this disk                         zip64 end record locator (20 bytes)
//  10 entries in total                              0 signature 0x07064B50
//  12 central directory size                        4 disk of the zip64 end record
//  16 central directory offset                      8 offset of the zip64 end record
//  20 comment length                               16 number of disks
//
//  zip64 end record (56 bytes + extensible data)   extra fields: 16-bit id, 16-bit size, data
//   0 signature 0x06064B50                          0x0001 zip64 sizes/offset/disk (only the 32-bit fields set to all ones)
//   4 size of the rest of the record                0x000A NTFS times (tag 1: write, access, create FILETIMEs)
//  12 version made by, 14 version needed            0x5455 extended timestamp (flags, then Unix write time)
//  16 number of this disk                           0x7075 Unicode path (version 1, CRC-32 of the stored name, UTF-8 name)
//  20 disk where the central directory starts
//  24 entries on this disk, 32 entries in total
//  40 central directory size, 48 central directory offset
#pragma once
#include <cstdint>
#include <cstring>

namespace cy32 {
namespace zip {

const uint32_t kLocalSignature = 0x04034B50;
const uint32_t kCentralSignature = 0x02014B50;
const uint32_t kEndSignature = 0x06054B50;
const uint32_t kZip64EndSignature = 0x06064B50;
const uint32_t kZip64LocatorSignature = 0x07064B50;
const uint32_t kSpanSignature = 0x08074B50;  // first bytes of the first volume of a split set

const size_t kLocalSize = 30;
const size_t kCentralSize = 46;
const size_t kEndSize = 22;
const size_t kZip64EndSize = 56;
const size_t kZip64LocatorSize = 20;
const size_t kMaxComment = 0xFFFF;

// Central header fields, counted from the signature.
namespace central {
const size_t made_by = 4, needed = 6, flags = 8, method = 10, time = 12, date = 14, crc = 16, csize = 20,
             usize = 24, name_len = 28, extra_len = 30, comment_len = 32, disk = 34, internal = 36,
             external = 38, offset = 42;
}
namespace local {
const size_t flags = 6, method = 8, name_len = 26, extra_len = 28;
}
namespace end {
const size_t disk = 4, cd_disk = 6, entries_disk = 8, entries = 10, cd_size = 12, cd_offset = 16, comment_len = 20;
}

// General-purpose flags.
const uint16_t kEncrypted = 0x0001;
const uint16_t kDataDescriptor = 0x0008;
const uint16_t kStrongEncryption = 0x0040;
const uint16_t kUtf8Names = 0x0800;

// Methods.
const uint16_t kStored = 0;
const uint16_t kDeflated = 8;

// Extra field ids.
const uint16_t kExtraZip64 = 0x0001;
const uint16_t kExtraNtfs = 0x000A;
const uint16_t kExtraTimestamp = 0x5455;
const uint16_t kExtraUnicodePath = 0x7075;

// Host systems (high byte of "version made by").
const int kHostMsDos = 0, kHostAmiga = 1, kHostUnix = 3, kHostOs2 = 6, kHostMac = 7, kHostNtfs = 11,
          kHostVfat = 14;

inline uint16_t get16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t get32(const uint8_t *p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
inline uint64_t get64(const uint8_t *p) { return get32(p) | static_cast<uint64_t>(get32(p + 4)) << 32; }
inline void put16(uint8_t *p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void put32(uint8_t *p, uint32_t v)
{
    put16(p, static_cast<uint16_t>(v));
    put16(p + 2, static_cast<uint16_t>(v >> 16));
}

}  // namespace zip
}  // namespace cy32
