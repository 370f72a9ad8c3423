// A listing printed on a recording device with fake metrics: what each page holds, the summary
// line, copies and collation, cut cells, and the failures (page too narrow or too short, a page
// that cannot start).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "print_job.h"
#include "print_test_util.h"

namespace {

using printtest::FakeDevice;

// Runs print_listing_run() on a FakeDevice and checks the texts, positions and device calls it
// recorded. The fixture's listing() describes the rows in m_rows, so tests add their rows first
// and then build the listing. Expected positions follow from the fake metrics: characters are 10
// units wide, 12 in bold, and lines are 20 high. With three header lines the rows start at y 60,
// and a page 1000 high holds (1000 - 60) / 20 = 47 of them, the summary counting as one.
struct row {
    std::string name, size, ratio, packed, path;
};

// A listing of Name, Size, Ratio, Packed and Path over the rows given.
class PrintJobTest : public ::testing::Test {
protected:
    void SetUp() override { printtest::reset_program_state(); }

    // The totals are passed in and not summed from the rows, so a test can choose them freely; the
    // defaults give a ratio of 67%.
    print_listing listing(int64_t original = 3000, int64_t packed = 1000)
    {
        print_listing l;
        l.archive_path = "C:\\datos\\copia.zip";
        l.created = "12/12/2026  18:00";
        // The count is fixed here while the cells are read from m_rows at print time, so rows
        // added later would not be printed.
        l.rows = int(m_rows.size());
        // Captures the fixture, so the listing must not be used after the test object is gone.
        l.cell = [this](int r, int id, char *out, int size) {
            const row &x = m_rows.at(r);
            const std::string *t = nullptr;
            std::string empty;
            switch (id) {
            case kPrintName: t = &x.name; break;
            case kPrintSize: t = &x.size; break;
            case kPrintRatio: t = &x.ratio; break;
            case kPrintPacked: t = &x.packed; break;
            case kPrintPath: t = &x.path; break;
            default: t = &empty; break;
            }
            // Copies at most size - 1 characters and always ends the text with a zero.
            lstrcpynA(out, t->c_str(), size);
        };
        l.total_original = original;
        l.total_packed = packed;
        const int ids[] = {kPrintName, kPrintSize, kPrintRatio, kPrintPacked, kPrintPath};
        // The accented letters are single bytes, so the fake device, which counts bytes, measures
        // each as one character.
        const char *headings[] = {"Nombre", "Tama\xf1o", "Raz\xf3n", "Paquete", "Ruta"};
        for (int i = 0; i < 5; i++) {
            l.columns[i].visible = true;
            l.columns[i].id = ids[i];
            l.columns[i].heading = headings[i];
            l.columns[i].right = ids[i] == kPrintSize || ids[i] == kPrintPacked;
        }
        l.type_sample = "ZIP Archivo";
        return l;
    }
    // Names count from f0.txt in each call, so a second call in the same test adds names that
    // already exist.
    void add_rows(int n)
    {
        for (int i = 0; i < n; i++)
            m_rows.push_back({"f" + std::to_string(i) + ".txt", "100", "50%", "50", "docs\\"});
    }
    std::vector<row> m_rows;
};

TEST_F(PrintJobTest, OneRowPrintsTheSummaryRightUnderIt)
{
    add_rows(1);
    print_listing l = listing();
    FakeDevice dev(2000, 1000);
    printtest::Prompts prompts;
    ASSERT_EQ(print_listing_run(dev, l, nullptr), kPrintDone);
    EXPECT_TRUE(prompts.texts.empty());
    // The exact list also proves that the single row and its summary need no second page.
    EXPECT_EQ(dev.calls, (std::vector<std::string>{"start_doc Coffer", "start_page", "end_page", "end_doc"}));
    // header line 0, headings on line 2 (y 40), the row at 60, the summary at 80
    const auto *row0 = dev.find("f0.txt");
    const auto *summary = dev.find("1 fichero(s)");
    ASSERT_TRUE(row0 && summary);
    EXPECT_EQ(row0->y, 60);
    EXPECT_EQ(summary->y, 80);
    EXPECT_FALSE(summary->bold);
    // headings are bold and measured so: none is cut
    for (const char *heading : {"Nombre", "Tama\xf1o", "Raz\xf3n", "Paquete", "Ruta"})
        EXPECT_TRUE(dev.find(heading)) << heading;
    ASSERT_TRUE(dev.find("Nombre"));
    EXPECT_EQ(dev.find("Nombre")->y, 40);
    EXPECT_TRUE(dev.find("Nombre")->bold);
    // the totals: sizes right-aligned on their column's right edge, the ratio of the totals
    ASSERT_TRUE(dev.find("3,000") || dev.find("3.000"));
    // 1000 packed of 3000 saves 66.7%, rounded to 67%.
    EXPECT_TRUE(dev.find("67%"));
    const auto *date = dev.find("12/12/2026  18:00");
    ASSERT_TRUE(date);
    EXPECT_EQ(date->x, 0);
    EXPECT_EQ(date->y, 0);
    const auto *page = dev.find("P\xe1gina 1");
    ASSERT_TRUE(page);
    // The header is bold, 12 units a character: 8 characters take 96, so the text starts at 1904
    // on a page 2000 wide.
    EXPECT_EQ(page->x + int(page->text.size()) * 12, 2000);   // right-aligned on the page
}

TEST_F(PrintJobTest, UnknownTotalPrintsQuestionMark)
{
    add_rows(2);
    // An original total of -1 means unknown; without it no ratio can be worked out either, while
    // the packed total is still printed.
    print_listing l = listing(-1, 700);
    FakeDevice dev(2000, 1000);
    ASSERT_EQ(print_listing_run(dev, l, nullptr), kPrintDone);
    const auto *summary_line = dev.find("2 fichero(s)");
    ASSERT_TRUE(summary_line);
    const int summary_y = summary_line->y;
    int questions = 0;
    for (const auto &d : dev.draws)
        if (d.y == summary_y && d.text == "?")
            questions++;
    EXPECT_EQ(questions, 2);   // the Size total and the Ratio
    EXPECT_TRUE(dev.find("700"));

    int64_t total = 10;
    add_to_total(&total, 5);
    EXPECT_EQ(total, 15);
    add_to_total(&total, -1);
    add_to_total(&total, 5);
    EXPECT_EQ(total, -1);   // once unknown, stays unknown
}

TEST_F(PrintJobTest, CopiesAndCollation)
{
    // 1000 high: header 3 lines, 47 lines a page; 60 rows + summary make 2 pages.
    struct copy_case {
        int copies;
        bool collate;
        std::vector<int> order;
    };
    const std::vector<copy_case> table = {
        {1, false, {1, 2}}, {2, false, {1, 1, 2, 2}}, {2, true, {1, 2, 1, 2}}, {3, true, {1, 2, 1, 2, 1, 2}}};
    add_rows(60);
    for (const copy_case &cc : table) {
        SCOPED_TRACE(testing::Message() << cc.copies << " copies, collate " << cc.collate);
        print_listing l = listing();
        l.copies = cc.copies;
        l.collate = cc.collate;
        FakeDevice dev(2000, 1000);
        ASSERT_EQ(print_listing_run(dev, l, nullptr), kPrintDone);
        // Compares the numbers printed on the pages, not the order in which pages were started.
        // Without collation each page is repeated before the next one; with it the whole sequence
        // is repeated.
        EXPECT_EQ(dev.page_numbers(), cc.order);
        EXPECT_EQ(dev.calls.back(), "end_doc");
    }
}

TEST_F(PrintJobTest, LastPageExactlyFullAndNoSummaryLost)
{
    // 47 lines a page: 93 rows + the summary fill two pages exactly.
    add_rows(93);
    print_listing l = listing();
    FakeDevice dev(2000, 1000);
    ASSERT_EQ(print_listing_run(dev, l, nullptr), kPrintDone);
    EXPECT_EQ(dev.page_numbers(), (std::vector<int>{1, 2}));
    const auto *summary = dev.find("93 fichero(s)");
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->page, 2);
    EXPECT_EQ(summary->y, 60 + 46 * 20);   // the last line of the page
    // Page 1 holds rows 0 to 46, so f47.txt is the first row of page 2.
    EXPECT_EQ(dev.find("f46.txt")->page, 1);
    EXPECT_EQ(dev.find("f47.txt")->page, 2);
    EXPECT_EQ(dev.find("f47.txt")->y, 60);
}

TEST_F(PrintJobTest, LongPathMovesToSecondLineAndPushesHeadings)
{
    add_rows(1);
    print_listing l = listing();
    l.archive_path = "C:\\" + std::string(60, 'a') + "\\copia.zip";
    FakeDevice dev(1200, 1000);
    ASSERT_EQ(print_listing_run(dev, l, nullptr), kPrintDone);
    const auto *path = dev.find(l.archive_path);
    ASSERT_TRUE(path);
    EXPECT_EQ(path->y, 20);
    EXPECT_EQ(dev.find("Nombre")->y, 60);
    EXPECT_EQ(dev.find("f0.txt")->y, 80);
}

TEST_F(PrintJobTest, CellsAreCutToTheirColumns)
{
    m_rows.push_back({std::string(150, 'n') + ".txt", "100", "50%", "50", "uno\\dos\\tres\\cuatro\\"});
    m_rows.push_back({"b", "100", "50%", "50", std::string(200, 'p') + "\\fin\\"});
    print_listing l = listing();
    FakeDevice dev(1000, 1000);
    ASSERT_EQ(print_listing_run(dev, l, nullptr), kPrintDone);
    // Name gets 30% of 1000 = 300: 30 characters, cut at its end
    const auto *name = &dev.draws[0];
    for (const auto &d : dev.draws)
        if (d.text.rfind("nnn", 0) == 0)
            name = &d;
    EXPECT_EQ(name->text.size(), 30u);
    // The dots count towards the 30 characters: 27 of the name and 3 dots.
    EXPECT_EQ(name->text.substr(27), "...");
    for (const auto &d : dev.draws) {
        // Takes the texts from the first row down. Bold ones are left out because the check
        // assumes the normal width of 10.
        if (!d.bold && d.page == 1 && d.y >= 60) {
            EXPECT_LE(d.x + int(d.text.size()) * 10, 1000) << d.text;
        }
    }
}

TEST_F(PrintJobTest, PageTooNarrowOrTooShortGives1424)
{
    struct small_case {
        int width, height;
    };
    // The first two pages are too narrow even for the Name column. In the third the header's three
    // lines use up all 60 units, leaving no line for a row.
    for (small_case sc : {small_case{20, 1000}, small_case{0, 1000}, small_case{2000, 60}}) {
        SCOPED_TRACE(testing::Message() << sc.width << "x" << sc.height);
        // Rows pile up over the loop, 3, 6 and then 9, which does not change the outcome.
        add_rows(3);
        print_listing l = listing();
        FakeDevice dev(sc.width, sc.height);
        printtest::Prompts prompts;
        ASSERT_EQ(print_listing_run(dev, l, nullptr), kPrintTooNarrow);
        ASSERT_EQ(prompts.texts.size(), 1u);
        EXPECT_NE(prompts.texts[0].find("demasiado estrecha"), std::string::npos);
        EXPECT_EQ(prompts.styles[0] & MB_ICONMASK, UINT(MB_ICONEXCLAMATION));
        // The page is checked before the document starts, so no empty document reaches the
        // printer.
        EXPECT_TRUE(dev.calls.empty());
    }
}

TEST_F(PrintJobTest, FailingPageReportsAndSkipsEndDoc)
{
    add_rows(60);
    print_listing l = listing();
    FakeDevice dev(2000, 1000);
    // Counts started pages from 1, so the first page prints normally and the second fails to
    // start.
    dev.fail_page = 2;
    printtest::Prompts prompts;
    ASSERT_EQ(print_listing_run(dev, l, nullptr), kPrintFailed);
    EXPECT_EQ(prompts.texts.size(), 1u);
    // The device records a call before failing it, so the last entry is the page that did not
    // start; neither end_page nor end_doc may follow it.
    EXPECT_EQ(dev.calls, (std::vector<std::string>{"start_doc Coffer", "start_page", "end_page", "start_page"}));
}

}  // namespace
