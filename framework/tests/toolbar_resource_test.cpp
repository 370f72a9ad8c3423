// Reading tool bar resources: both compilers' layouts, and data that fits neither.
#include <gtest/gtest.h>

#include <vector>

#include "toolbar.h"

namespace {

// Feeds hand-built byte arrays to ParseToolBarResource and compares the outcome with the expected
// sizes and ids. This helper writes each value as two little-endian bytes and Dwords writes four,
// so the same tool bar can be given in both layouts.
std::vector<BYTE> Words(std::initializer_list<unsigned> values)
{
    std::vector<BYTE> bytes;
    for (unsigned v : values) {
        bytes.push_back(static_cast<BYTE>(v));
        bytes.push_back(static_cast<BYTE>(v >> 8));
    }
    return bytes;
}

std::vector<BYTE> Dwords(std::initializer_list<unsigned> values)
{
    std::vector<BYTE> bytes;
    for (unsigned v : values) {
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<BYTE>(v >> shift));
    }
    return bytes;
}

TEST(ToolBarResourceTest, ReadsBothLayoutsAndRefusesTheRest)
{
    struct Case
    {
        const char* name;
        std::vector<BYTE> data;
        bool ok;
        int width, height;
        std::vector<UINT> ids;
    };
    // The 16-bit layout starts with a version word; the 32-bit one starts directly with the width.
    // The count 0xFFFFFFFF checks the size arithmetic: 12 + 4 * count wraps to 8 in 32 bits, which
    // would seem to fit the 16 bytes present.
    const Case cases[] = {
        { "16-bit layout", Words({ 1, 16, 15, 3, 100, 0, 101 }), true, 16, 15, { 100, 0, 101 } },
        { "32-bit layout of windres", Dwords({ 16, 15, 3, 100, 0, 101 }), true, 16, 15, { 100, 0, 101 } },
        { "no buttons", Dwords({ 24, 24, 0 }), true, 24, 24, {} },
        { "16-bit count larger than the data", Words({ 1, 16, 15, 9, 100 }), false, 0, 0, {} },
        { "32-bit count larger than the data", Dwords({ 16, 15, 200, 100 }), false, 0, 0, {} },
        { "count wrapping the size", Dwords({ 16, 15, 0xFFFFFFFFu, 100 }), false, 0, 0, {} },
        { "zero image size", Dwords({ 0, 15, 1, 100 }), false, 0, 0, {} },
        { "absurd image size", Dwords({ 70000, 15, 1, 100 }), false, 0, 0, {} },
        { "unknown 16-bit version", Words({ 2, 16, 15, 1, 100 }), false, 0, 0, {} },
        { "too short", { 1, 0, 16 }, false, 0, 0, {} },
        { "empty", {}, false, 0, 0, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fw::ToolBarTemplate layout;
        EXPECT_EQ(c.ok, fw::ParseToolBarResource(c.data.data(), static_cast<DWORD>(c.data.size()), layout) != FALSE);
        // After a refusal the fresh layout must still have zero sizes and no ids.
        EXPECT_EQ(c.width, layout.imageWidth);
        EXPECT_EQ(c.height, layout.imageHeight);
        EXPECT_EQ(c.ids, layout.ids);
    }
    fw::ToolBarTemplate layout;
    // A null pointer is refused even when the size claims there is data.
    EXPECT_FALSE(fw::ParseToolBarResource(nullptr, 16, layout));
}

}  // namespace
