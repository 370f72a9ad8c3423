// The layout of a printed listing as pure functions: fitting the columns, the path's header line,
// pagination with the summary line, and the printer margins.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "print_layout.h"
#include "printer.h"

namespace {

struct col_spec {
    int id, heading, widest;
};

// Columns in print positions; width = max(heading, widest) as the job measures them.
static void make_columns(print_column cols[kPrintPositions], const std::vector<col_spec> &specs)
{
    for (int i = 0; i < kPrintPositions; i++)
        cols[i] = print_column();
    for (size_t i = 0; i < specs.size(); i++) {
        print_column &c = cols[i];
        c.visible = true;
        c.id = specs[i].id;
        c.heading_width = specs[i].heading;
        c.widest = specs[i].widest;
        c.width = std::max(c.heading_width, c.widest);
    }
}

static int width_of(const print_column cols[kPrintPositions], int id)
{
    for (int i = 0; i < kPrintPositions; i++)
        if (cols[i].id == id && cols[i].visible)
            return cols[i].width;
    return 0;
}

TEST(PrintLayout, GapsAndPositions)
{
    print_column cols[kPrintPositions];
    make_columns(cols, {{kPrintName, 10, 100}, {kPrintSize, 20, 40}});
    EXPECT_EQ(layout_columns(cols, 5), 100 + 10 + 40 + 10);
    EXPECT_EQ(cols[1].x, 110);
    // The column in the last position has no gap after it.
    make_columns(cols, {{kPrintName, 10, 100}, {1, 0, 1}, {2, 0, 1}, {3, 0, 1}, {4, 0, 1}, {5, 0, 1}, {6, 0, 1},
                        {7, 0, 1}, {kPrintPath, 10, 50}});
    EXPECT_EQ(layout_columns(cols, 5), 100 + 10 + 7 * (1 + 10) + 50);
    EXPECT_EQ(cols[8].x, 100 + 10 + 7 * 11);
}

// Each row: the columns, the page width; the widths after fitting (0: dropped) or a failure.
struct fit_case {
    const char *name;
    std::vector<col_spec> columns;
    int page_width, name_pct;
    bool fits;
    std::vector<std::pair<int, int>> widths;   // (id, width)
};

TEST(PrintLayout, FittingStepsTable)
{
    const int cw = 5, sample = 30;   // gaps of 10
    const std::vector<fit_case> cases = {
        {"fits as measured", {{0, 20, 100}, {1, 20, 60}, {3, 20, 40}}, 300, 30, true, {{0, 100}, {1, 60}, {3, 40}}},
        // (a) Type to its sample (30): 100+10+30+10+40+10 = 200 of 205; the 5 spare back to Type.
        {"a: type to its sample", {{0, 20, 100}, {1, 20, 60}, {3, 20, 40}}, 205, 30, true,
         {{0, 100}, {1, 35}, {3, 40}}},
        // (b) Path to its heading (30): 100+10+40+10+30+10 = 200 of 210, spare 10 back to Path.
        {"b: path to its heading", {{0, 20, 100}, {3, 20, 40}, {8, 30, 120}}, 210, 30, true,
         {{0, 100}, {3, 40}, {8, 40}}},
        // (c) Path at its heading still too wide; Name 300 -> 30% of 400 = 120; spare to Path.
        {"c: name to its share", {{0, 20, 300}, {3, 20, 40}, {8, 150, 200}}, 400, 30, true,
         {{0, 120}, {3, 40}, {8, 200}}},
        // (c) Name within its share: Path dropped, spare to Name (up to its widest).
        {"c: path dropped for name", {{0, 20, 150}, {3, 20, 40}, {8, 60, 200}}, 220, 80, true,
         {{0, 150}, {3, 40}, {8, 0}}},
        // (d) rightmost columns other than Name go, one after another.
        {"d: rightmost dropped", {{0, 20, 100}, {2, 20, 60}, {3, 20, 60}, {5, 20, 60}}, 190, 80, true,
         {{0, 100}, {2, 60}, {3, 0}, {5, 0}}},
        {"d: name moved right stays", {{3, 20, 60}, {0, 20, 100}, {5, 20, 60}}, 125, 80, true,
         {{3, 0}, {0, 100}, {5, 0}}},
        // Name alone still too wide for the page: 1424.
        {"too narrow", {{0, 20, 100}, {3, 20, 40}}, 40, 80, false, {}},
    };
    for (const fit_case &fc : cases) {
        SCOPED_TRACE(fc.name);
        print_column cols[kPrintPositions];
        make_columns(cols, fc.columns);
        print_fit_input in = {fc.page_width, cw, sample, fc.name_pct};
        ASSERT_EQ(fit_columns(cols, in), fc.fits);
        if (!fc.fits)
            continue;
        EXPECT_LE(layout_columns(cols, cw), fc.page_width);
        for (auto [id, width] : fc.widths)
            EXPECT_EQ(width_of(cols, id), width) << "column " << id;
    }
}

TEST(PrintLayout, NameShareIsClamped)
{
    const std::vector<std::pair<int, int>> table = {{5, 10}, {10, 10}, {30, 30}, {80, 80}, {95, 80}, {-3, 10}};
    for (auto [stored, used] : table)
        EXPECT_EQ(clamp_name_pct(stored), used) << stored;
    // With 5 stored, the Name column gets 10% of the page.
    print_column cols[kPrintPositions];
    make_columns(cols, {{0, 20, 500}, {8, 600, 900}});
    print_fit_input in = {1000, 5, 30, 5};
    ASSERT_TRUE(fit_columns(cols, in));
    EXPECT_EQ(width_of(cols, 0), 100);
}

TEST(PrintLayout, PathLineNearTheSideTexts)
{
    // page 1000, char 10: the centred path of width 400 spans 300..700.
    EXPECT_FALSE(path_needs_second_line(1000, 10, 260, 400, 260));
    EXPECT_TRUE(path_needs_second_line(1000, 10, 271, 400, 100));    // within 3 chars of the date
    EXPECT_TRUE(path_needs_second_line(1000, 10, 100, 400, 271));    // within 3 chars of the page
    EXPECT_TRUE(path_needs_second_line(1000, 10, 100, 990, 100));
}

struct page_case {
    int rows, height, line;
    bool second;
    bool ok;
    int heading_y, rows_y, lines_per_page, pages;
};

TEST(PrintLayout, PaginationTable)
{
    const std::vector<page_case> table = {
        // header: 3 lines (top, blank, headings); summary counted as a row
        {1, 100, 10, false, true, 20, 30, 7, 1},
        {6, 100, 10, false, true, 20, 30, 7, 1},     // 6 rows + summary: exactly full
        {7, 100, 10, false, true, 20, 30, 7, 2},     // the summary alone on page 2
        {13, 100, 10, false, true, 20, 30, 7, 2},    // last page exactly full
        {1, 100, 10, true, true, 30, 40, 6, 1},      // the path's own line
        {0, 100, 10, false, true, 20, 30, 7, 1},
        {5, 39, 10, false, false, 0, 0, 0, 0},       // not one line under the header
        {5, 30, 40, false, false, 0, 0, 0, 0},       // font larger than the page
    };
    for (const page_case &pc : table) {
        SCOPED_TRACE(testing::Message() << pc.rows << " rows, height " << pc.height << ", line " << pc.line);
        print_pages p = {};
        ASSERT_EQ(paginate_listing(pc.rows, pc.height, pc.line, pc.second, &p), pc.ok);
        if (!pc.ok)
            continue;
        EXPECT_EQ(p.heading_y, pc.heading_y);
        EXPECT_EQ(p.rows_y, pc.rows_y);
        EXPECT_EQ(p.lines_per_page, pc.lines_per_page);
        EXPECT_EQ(p.pages, pc.pages);
    }
}

TEST(PrintLayout, MarginsTable)
{
    struct margin_case {
        int dpi, phys_w, phys_h, off_x, off_y;
        printer_margins want;
    };
    const std::vector<margin_case> table = {
        // A4 bitmap at 150 dpi: no offsets, one inch on every side
        {150, 1240, 1754, 0, 0, {150, 150, 1090, 1604, 940, 1454}},
        // a printer at 600 dpi whose printable area starts 100 units in
        {600, 4960, 7016, 100, 120, {500, 480, 4260, 6296, 3760, 5816}},
        // an offset beyond an inch keeps it as the margin
        {600, 4960, 7016, 2000, 100, {0, 500, 2127, 6316, 2127, 5816}},
        // a page smaller than the margins: nothing printable
        {150, 200, 200, 0, 0, {150, 150, 50, 50, 0, 0}},
    };
    for (const margin_case &mc : table) {
        SCOPED_TRACE(testing::Message() << mc.dpi << " dpi " << mc.phys_w << "x" << mc.phys_h);
        printer_margins m = compute_printer_margins(mc.dpi, mc.dpi, mc.phys_w, mc.phys_h, mc.off_x, mc.off_y);
        EXPECT_EQ(m.left, mc.want.left);
        EXPECT_EQ(m.top, mc.want.top);
        EXPECT_EQ(m.right, mc.want.right);
        EXPECT_EQ(m.bottom, mc.want.bottom);
        if (mc.want.width || mc.want.height) {
            EXPECT_EQ(m.width, mc.want.width);
            EXPECT_EQ(m.height, mc.want.height);
        }
        EXPECT_GE(m.width, 0);
        EXPECT_GE(m.height, 0);
    }
}

}  // namespace
