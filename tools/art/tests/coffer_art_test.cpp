// coffer32's toolbar strips, pictures and icon as the built program holds them: the strips have
// one cell per toolbar image, the 16-colour ones keep to the 16 standard colours, and the wizard's,
// About box's, lamps' and sort arrows' pictures keep their sizes and depths.
#include <gtest/gtest.h>

#include "archiver/res/resource_ids.h"
#include "art_test_support.h"

using namespace arttest;

TEST(ArtResources, CofferStripsAndPicturesKeepTheirSizesAndDepths)
{
    ProgramResources coffer("coffer32.exe");
    ASSERT_NE(coffer.module(), nullptr) << "coffer32.exe cannot be read: " << GetLastError();

    const Strip strips[] = {
        {"TBSmall", "small strip", 20, 16, TOOLBAR_IMAGE_COUNT, 4},
        {"TBLarge16", "large 16-colour strip", 42, 28, TOOLBAR_IMAGE_COUNT, 4},
        {"TBLarge", "large high-colour strip", 42, 35, TOOLBAR_IMAGE_COUNT, 8},
    };
    for (const Strip &strip : strips)
        expect_strip(coffer, strip);

    const struct {
        const char *name;
        int width, height, bits;
    } pictures[] = {
        {"WIZ_DEFAULT_BMP256B", 164, 314, 8}, {"WIZ_DEFAULT_BMP", 128, 262, 8}, {"WIZ_DEFAULT_BMP16", 128, 262, 4},
        {"ABOUT_BMP256B", 96, 180, 8},        {"ABOUT_BMP256", 72, 140, 8},     {"ABOUT_BMP16", 72, 140, 4},
        {"about", 64, 64, 8},                 {"Red", 12, 12, 24},              {"Green", 12, 12, 24},
        {"DGray", 12, 12, 24},                {"Gray", 12, 12, 24},             {"RedBig", 16, 16, 24},
        {"GreenBig", 16, 16, 24},             {"DGrayBig", 16, 16, 24},         {"Up", 12, 12, 24},
        {"Dn", 12, 12, 24},                   {"UpSmall", 8, 8, 24},            {"DnSmall", 8, 8, 24},
    };
    for (const auto &p : pictures) {
        const BitmapShape shape = shape_of(coffer.data(p.name, RT_BITMAP));
        EXPECT_EQ(shape.width, p.width) << p.name;
        EXPECT_EQ(shape.height, p.height) << p.name;
        EXPECT_EQ(shape.bits, p.bits) << p.name;
    }
    expect_icons_of_both_sizes(coffer, 1);
}
