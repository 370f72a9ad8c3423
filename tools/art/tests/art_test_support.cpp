// Reading the drawn bitmaps and icons out of a built program (loaded as a data file).
#include "art_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "testing/fixtures.h"

namespace arttest {

// Mapped as data, the program runs no code and needs none of its DLLs. A failed load leaves the
// module null, which tests check through module() before reading anything.
ProgramResources::ProgramResources(const char *exe)
    : m_module(LoadLibraryExA((testenv::bin_dir() + "\\" + exe).c_str(), nullptr,
                              LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE))
{
}

ProgramResources::~ProgramResources()
{
    if (m_module)
        FreeLibrary(m_module);
}

// The locked bytes lie inside the mapped module and vanish with it, so they are copied; the
// returned string may outlive this object.
std::string ProgramResources::data(LPCSTR name, LPCSTR type) const
{
    HRSRC found = FindResourceA(m_module, name, type);
    if (!found)
        return {};
    HGLOBAL loaded = LoadResource(m_module, found);
    const char *bytes = static_cast<const char *>(LockResource(loaded));
    return bytes ? std::string(bytes, SizeofResource(m_module, found)) : std::string();
}

// A bitmap resource has no file header: it starts directly with the BITMAPINFOHEADER. Data too
// short for one gives a shape of all zeros, which expect_strip reports as a missing strip.
BitmapShape shape_of(const std::string &dib)
{
    BitmapShape shape;
    if (dib.size() < sizeof(BITMAPINFOHEADER))
        return shape;
    BITMAPINFOHEADER header;
    // Copied out because the string's bytes carry no promise of alignment for the structure.
    memcpy(&header, dib.data(), sizeof header);
    shape.width = header.biWidth;
    shape.height = header.biHeight;
    shape.bits = header.biBitCount;
    if (header.biBitCount <= 8) {
        // A colour count of zero means the full table for the depth, so 4 bits give 16 entries.
        // Deeper images skip this block and never report light grey.
        size_t colours = header.biClrUsed ? header.biClrUsed : size_t(1) << header.biBitCount;
        // The second condition stops at the end of the data when the header promises more entries
        // than there are.
        for (size_t i = 0; i < colours && header.biSize + (i + 1) * 4 <= dib.size(); ++i) {
            const unsigned char *quad = reinterpret_cast<const unsigned char *>(dib.data() + header.biSize + i * 4);
            if (quad[0] == 192 && quad[1] == 192 && quad[2] == 192)
                shape.has_light_grey = true;
        }
    }
    return shape;
}

// The fatal check leaves only this function, so a caller looping over strips still goes on to the
// next one. As an example of the width rule, 11 cells of 16 pixels need a bitmap 176 wide.
void expect_strip(const ProgramResources &program, const Strip &strip)
{
    const BitmapShape shape = shape_of(program.data(strip.name, RT_BITMAP));
    ASSERT_GT(shape.width, 0) << strip.label << " is missing";
    EXPECT_EQ(shape.width, strip.cell_width * strip.cells) << strip.label << ": one cell per button";
    EXPECT_EQ(shape.height, strip.cell_height) << strip.label;
    EXPECT_LE(shape.bits, strip.max_bits) << strip.label << ": the control recolours colour tables only";
    EXPECT_TRUE(shape.has_light_grey) << strip.label << ": no light grey for the button face to replace";
}

// The image sizes an icon group offers.
static std::set<int> icon_sizes(const std::string &group)
{
    std::set<int> sizes;
    if (group.size() < 6)
        return sizes;
    // The group starts with three WORDs, the last being the image count, followed by 14-byte
    // entries. Two images therefore need 6 + 28 = 34 bytes.
    const WORD count = reinterpret_cast<const WORD *>(group.data())[2];
    for (size_t i = 0; i < count && 6 + 14 * (i + 1) <= group.size(); ++i) {
        const unsigned char *entry = reinterpret_cast<const unsigned char *>(group.data() + 6 + 14 * i);
        // An entry's first byte is the width, where 0 stands for 256. Heights are not looked at.
        sizes.insert(entry[0] ? entry[0] : 256);
    }
    return sizes;
}

// Numeric ids arrive as small integers in the pointer itself and must not be read as text. They
// are stored as "#17", which expect_icons_of_both_sizes turns back into an id.
static BOOL CALLBACK collect_name(HMODULE, LPCSTR, LPSTR name, LONG_PTR names)
{
    reinterpret_cast<std::vector<std::string> *>(names)->push_back(
        IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<UINT_PTR>(name)) : std::string(name));
    return TRUE;
}

void expect_icons_of_both_sizes(const ProgramResources &program, size_t at_least)
{
    std::vector<std::string> names;
    EnumResourceNamesA(program.module(), RT_GROUP_ICON, collect_name, reinterpret_cast<LONG_PTR>(&names));
    EXPECT_GE(names.size(), at_least);
    for (const std::string &name : names) {
        LPCSTR id = name[0] == '#' ? MAKEINTRESOURCEA(std::stoi(name.substr(1))) : name.c_str();
        const std::set<int> sizes = icon_sizes(program.data(id, RT_GROUP_ICON));
        EXPECT_TRUE(sizes.count(16) && sizes.count(32)) << "icon " << name;
    }
}

}  // namespace arttest
