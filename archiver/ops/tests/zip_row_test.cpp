// Central-directory headers to list rows: the folder test by host system, attributes, the
// encrypted flag and names that do not fit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ops.h"

namespace {

// A 42-byte header (no signature) with the given host, flags and external attributes.
std::string header(unsigned host, uint16_t flags, uint32_t external, uint32_t size = 1000, uint32_t packed = 400)
{
    // Offsets count from behind the 4-byte signature: the external attributes, at 38 in the full
    // record, sit at 34. Fields not set stay zero.
    std::string h(42, '\0');
    // Zip numbers are little-endian, so 0x2A21 is stored as 21 2A.
    auto put16 = [&](int at, uint16_t v) { h[at] = char(v & 0xFF); h[at + 1] = char(v >> 8); };
    auto put32 = [&](int at, uint32_t v) { put16(at, uint16_t(v & 0xFFFF)); put16(at + 2, uint16_t(v >> 16)); };
    // The host is the high byte: Unix, 3, gives 0x0314.
    put16(0, uint16_t((host << 8) | 20));
    put16(4, flags);
    put16(8, 0x6000);
    put16(10, 0x2A21);
    put32(12, 0xCAFEBABE);
    put32(16, packed);
    put32(20, size);
    put32(34, external);
    return h;
}

}  // namespace

TEST(ZipRow, FolderTestByHost)
{
    // Hosts 0, 11 and 14 decide by bit 0x10 and keep the attributes. Unix decides by the mode in
    // the upper half: 0x41ED is a directory, 0x81A4 a regular file, and the attributes come back 0
    // despite the low 0x10. Host 19 goes by the trailing slash, so 0x10 alone makes no folder.
    struct Case {
        const char *what;
        unsigned host;
        uint32_t external;
        const char *name;
        bool folder;
        uint32_t attributes;
    } cases[] = {
        {"DOS folder bit", 0, 0x10, "dir/", true, 0x10},
        {"DOS file", 0, 0x21, "a.txt", false, 0x21},
        {"NTFS folder", 11, 0x10, "d", true, 0x10},
        {"VFAT file", 14, 0x20, "f", false, 0x20},
        {"Unix folder mode", 3, 0x41ED0010, "dir/", true, 0},
        {"Unix file mode", 3, 0x81A40000, "f", false, 0},
        {"Amiga folder", 1, 2u << 26, "d", true, 0},
        {"other host, trailing slash", 19, 0, "dir/", true, 0},
        {"other host, file", 19, 0x10, "file", false, 0},
    };
    for (const Case &c : cases) {
        zip_row row;
        // The temporary header string lives until the call's full expression ends, so its data
        // pointer stays valid.
        ASSERT_TRUE(zip_row_from_central_header(reinterpret_cast<const unsigned char *>(header(c.host, 0, c.external).data()),
                                                c.name, &row))
            << c.what;
        EXPECT_EQ(row.folder, c.folder) << c.what;
        EXPECT_EQ(row.attributes, c.attributes) << c.what;
    }
}

TEST(ZipRow, FieldsEncryptionAndLongNames)
{
    zip_row row;
    std::string h = header(0, 1, 0x20, 123456, 7890);
    ASSERT_TRUE(zip_row_from_central_header(reinterpret_cast<const unsigned char *>(h.data()), "x.bin", &row));
    EXPECT_TRUE(row.encrypted);
    EXPECT_EQ(row.size, 123456);
    EXPECT_EQ(row.packed, 7890);
    EXPECT_EQ(row.crc, 0xCAFEBABEu);
    EXPECT_EQ(row.dos_date, 0x2A21);
    // The header is the one just accepted, so only the 300-character name can cause the refusal.
    std::string long_name(300, 'n');
    EXPECT_FALSE(zip_row_from_central_header(reinterpret_cast<const unsigned char *>(h.data()), long_name.c_str(), &row));
}
