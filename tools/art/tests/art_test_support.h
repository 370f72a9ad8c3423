// Reading the drawn bitmaps and icons out of a built program (loaded as a data file).
#pragma once

#include <windows.h>

#include <string>

namespace arttest {

// A program's resources, without running it.
class ProgramResources {
public:
    explicit ProgramResources(const char *exe);
    ~ProgramResources();
    ProgramResources(const ProgramResources &) = delete;
    ProgramResources &operator=(const ProgramResources &) = delete;

    HMODULE module() const { return m_module; }
    // The bytes of a resource, empty when there is none.
    std::string data(LPCSTR name, LPCSTR type) const;

private:
    HMODULE m_module;
};

struct BitmapShape {
    int width = 0, height = 0, bits = 0;
    bool has_light_grey = false;  // in the colour table
};
BitmapShape shape_of(const std::string &dib);

struct Strip {
    LPCSTR name;
    const char *label;
    int cell_width, cell_height, cells;
    int max_bits;  // 4: the 16 standard colours only
};
// One cell per button, at a depth whose colour table holds the light grey the toolbar control
// turns into the button face.
void expect_strip(const ProgramResources &program, const Strip &strip);

// Every icon group offers 16 and 32 pixel images; there are at least `at_least` groups.
void expect_icons_of_both_sizes(const ProgramResources &program, size_t at_least);

}  // namespace arttest
