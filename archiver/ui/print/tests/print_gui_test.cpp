// Printing from a real archive list: the listing collected as the list shows it (column order,
// hidden columns, sorted rows, totals), pages rendered into an A4 bitmap context at 150 dpi and
// saved, the print dialog's template with its hook, and the Print command without a printer.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "recording_hooks.h"
#include "archiver/core/hooks/ops_hooks.h"
#include "archiver/core/list/list_view.h"
#include "archiver/core/settings/settings.h"
#include "print.h"
#include "print_dialog.h"
#include "print_job.h"
#include "print_test_util.h"
#include "printer.h"
#include "testing/dialog_driver.h"
#include "testing/fixtures.h"
#include "testing/png_writer.h"
#include "testing/screenshot.h"

namespace {

// Drives the printing code against a real list window, real dialogs and a memory bitmap in place
// of paper. The fixture gives each test its own settings root and a parent window that passes list
// notifications to g_list. Tests fill the list with add() and show_entries(), then collect a
// print_listing from it; BitmapPrinter turns such a listing into pixels that can be counted. The
// dialog tests script a DialogDriver first and then open the modal dialog inside Run(). The list,
// the operation hooks and the tick source are globals, so what a test replaces has to be reset or
// put back.
constexpr int kA4Width = 1240, kA4Height = 1754, kDpi = 150;   // A4 at 150 dpi

// The pages drawn into a 24-bit bitmap, each saved as a PNG when it ends.
class BitmapPrinter : public Printer {
public:
    BitmapPrinter(const std::string &name) : m_name(name)
    {
        BITMAPINFO bi = {};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = kA4Width;
        // A negative height makes the bitmap top-down, so that end_page() finds row y at y *
        // stride from the start of m_bits.
        bi.bmiHeader.biHeight = -kA4Height;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 24;
        HDC dc = CreateCompatibleDC(nullptr);
        m_bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, reinterpret_cast<void **>(&m_bits), nullptr, 0);
        m_old = SelectObject(dc, m_bitmap);
        // The base class is given the page size and resolution here; margins() follows from them,
        // one inch being 150 pixels.
        attach_area(dc, kA4Width, kA4Height, kDpi);
    }
    ~BitmapPrinter() override
    {
        // GDI does not delete a bitmap that is still selected into a device context, so the old
        // one goes back first.
        SelectObject(dc(), m_old);
        DeleteObject(m_bitmap);
    }
    bool start_doc(const char *) override { return true; }
    bool start_page(void) override
    {
        // After this the origin is the corner of the margins, so the sheet's own corner lies at
        // minus the left and top margin. The fill has to cover the whole sheet because every page
        // reuses the same bitmap and would otherwise show the one before.
        set_origin();
        PatBlt(dc(), -margins().left, -margins().top, kA4Width, kA4Height, WHITENESS);
        return true;
    }
    bool end_page(void) override
    {
        // GDI may hold drawing calls back in a batch; they must be finished before the bitmap's
        // memory is read directly.
        GdiFlush();
        pages.push_back(std::vector<uint8_t>());
        std::vector<uint8_t> &rgb = pages.back();
        // Bitmap rows are padded to a multiple of 4 bytes. Here 1240 * 3 = 3720 already is one, so
        // the stride is 3720; the copy in rgb never has padding.
        const int stride = (kA4Width * 3 + 3) & ~3;
        rgb.resize(size_t(kA4Width) * kA4Height * 3);
        for (int y = 0; y < kA4Height; y++)
            for (int x = 0; x < kA4Width; x++)
                for (int c = 0; c < 3; c++)   // BGR to RGB
                    rgb[(size_t(y) * kA4Width + x) * 3 + c] = m_bits[size_t(y) * stride + x * 3 + (2 - c)];
        // The page was already added above, so the file names count from 1.
        const std::string path =
            testenv::artifact_path("screenshots/" + m_name + "-page" + std::to_string(pages.size()) + ".png");
        EXPECT_TRUE(testenv::write_png(path, kA4Width, kA4Height, rgb)) << path;
        return true;
    }
    bool end_doc(void) override { return true; }

    // Dark pixels of a page within a rectangle (page coordinates).
    int dark_pixels(size_t page, int left, int top, int right, int bottom) const
    {
        // Looks at the red byte alone, which is enough for black text on white. The right and
        // bottom edges are excluded, and the rectangle must lie within the sheet, as it is not
        // clipped. Coordinates count from the sheet's corner, not from the margins.
        int n = 0;
        const std::vector<uint8_t> &rgb = pages.at(page);
        for (int y = top; y < bottom; y++)
            for (int x = left; x < right; x++)
                if (rgb[(size_t(y) * kA4Width + x) * 3] < 128)
                    n++;
        return n;
    }

    // One unpadded RGB copy per finished page, top row first; index 0 is page 1.
    std::vector<std::vector<uint8_t>> pages;

private:
    std::string m_name;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
    // Points into the memory of m_bitmap, which owns it, so it is valid only until that bitmap is
    // deleted.
    uint8_t *m_bits = nullptr;
};

class PrintGuiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes first because it replaces g_coffer as a whole: the instance it sets is used for
        // the window class below, and a main_window set earlier would be lost.
        printtest::reset_program_state();
        // The process id keeps test runs going on at the same time out of each other's settings.
        m_root = "Software\\CofferTests\\print-" + std::to_string(GetCurrentProcessId()) + "\\Coffer";
        settings_set_root(m_root.c_str());
        delete_settings_key();
        ops_reset_hooks();
        g_ops.archive_path = []() -> const char * { return "C:\\datos\\copias\\proyecto.zip"; };
        WNDCLASSA wc = {};
        wc.lpfnWndProc = proc;
        wc.hInstance = g_coffer.instance;
        wc.lpszClassName = "PrintTestParent";
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        // The class stays registered for the life of the process. From the second test on this
        // call fails because the name exists, which does no harm, so the result is not checked.
        RegisterClassA(&wc);
        m_parent = CreateWindowExA(0, "PrintTestParent", "Lista", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 760, 300,
                                   nullptr, nullptr, g_coffer.instance, nullptr);
        ASSERT_NE(m_parent, nullptr);
        g_coffer.main_window = m_parent;
        ASSERT_TRUE(g_list.create(m_parent));
        MoveWindow(g_list.window(), 0, 0, 740, 260, TRUE);
        g_list.set_sort(0, true);
    }
    void TearDown() override
    {
        // The list goes before its parent, since destroying the parent would destroy the child
        // window along with it.
        g_list.destroy();
        DestroyWindow(m_parent);
        g_coffer.main_window = nullptr;
        delete_settings_key();
        settings_set_root(nullptr);
    }
    // A list view sends its notifications to its parent, so g_list sees them only if they are
    // forwarded here, and its answer must be returned to the control.
    static LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
    {
        if (msg == WM_NOTIFY)
            return g_list.on_notify(reinterpret_cast<NMHDR *>(lp));
        return DefWindowProcA(hwnd, msg, wp, lp);
    }
    // Entries share date, CRC and attributes and differ in name and sizes. A failed ASSERT_TRUE
    // leaves only this helper; the calling test goes on.
    void add(const std::string &name, int64_t size, int64_t packed)
    {
        DateTime d;
        d.init_from_fields(2024, 3, 4, 5, 6, 7, 0);
        ASSERT_TRUE(g_list.add_entry(name.c_str(), false, d, size, packed, 0xdeadbeef, FILE_ATTRIBUTE_ARCHIVE));
    }
    // Gives the print position of a column, or -1 if no visible position holds it.
    int column_of(const print_listing &l, int id)
    {
        for (int i = 0; i < kPrintPositions; i++)
            if (l.columns[i].visible && l.columns[i].id == id)
                return i;
        return -1;
    }
    std::string m_root;
    HWND m_parent = nullptr;
};

TEST_F(PrintGuiTest, CollectsTheListAsShown)
{
    add("zeta.txt", 1000, 400);
    add("alfa/beta.doc", 3000, 600);
    add("medio.bin", kUnknownSize, 10);
    g_list.show_entries();
    HWND list = g_list.window();
    SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_HEADERDRAGDROP, LVS_EX_HEADERDRAGDROP);
    // Element i names the column shown at position i: Size (3) comes first and Name (0) second,
    // which is what the checks on columns[0] and columns[1] expect.
    int order[kColumnCount] = {3, 0, 1, 2, 4, 5, 6, 7, 8};   // Size dragged to the front
    SendMessageA(list, LVM_SETCOLUMNORDERARRAY, kColumnCount, reinterpret_cast<LPARAM>(order));
    SendMessageA(list, LVM_SETCOLUMNWIDTH, 6, 0);              // CRC hidden

    print_listing l;
    ASSERT_TRUE(collect_list_listing(&l));
    EXPECT_EQ(l.rows, 3);
    EXPECT_EQ(l.archive_path, "C:\\datos\\copias\\proyecto.zip");
    EXPECT_EQ(l.columns[0].id, kPrintSize);
    EXPECT_TRUE(l.columns[0].right);
    EXPECT_EQ(l.columns[1].id, kPrintName);
    EXPECT_FALSE(l.columns[1].right);
    EXPECT_EQ(column_of(l, kPrintCrc), -1);
    // The one entry of unknown size makes the whole total unknown, while the packed sizes still
    // add up: 400 + 600 + 10 = 1010.
    EXPECT_EQ(l.total_original, -1);
    EXPECT_EQ(l.total_packed, 1010);
    // rows in the shown (name-sorted) order
    char text[MAX_PATH];
    std::vector<std::string> names;
    for (int r = 0; r < l.rows; r++) {
        l.cell(r, kPrintName, text, sizeof text);
        names.push_back(text);
    }
    // The entries were added in another order, and the Name cell leaves out the folder of
    // "alfa/beta.doc".
    EXPECT_EQ(names, (std::vector<std::string>{"beta.doc", "medio.bin", "zeta.txt"}));

    // Without reordering, print position i is column i.
    SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_HEADERDRAGDROP, 0);
    ASSERT_TRUE(collect_list_listing(&l));
    EXPECT_EQ(l.columns[0].id, kPrintName);
    EXPECT_EQ(l.columns[3].id, kPrintSize);
}

TEST_F(PrintGuiTest, RendersA4PagesIntoABitmap)
{
    // Enough rows to run over to a second page without filling it. With lines of 23 pixels, the
    // 1454 printable ones hold 3 header lines and 60 more, so 75 rows and the summary leave 16
    // lines for page 2.
    for (int i = 0; i < 75; i++)
        add("carpeta" + std::to_string(i % 4) + "/fichero_" + std::to_string(i) + ".txt", 1000 + i * 37, 400 + i);
    g_list.show_entries();
    print_listing l;
    ASSERT_TRUE(collect_list_listing(&l));
    l.created = "12/12/2026  18:00";
    BitmapPrinter printer("print_a4_150dpi");
    // The fonts must exist before the job measures any text.
    printer.make_fonts(print_font_load());
    const printer_margins m = printer.margins();
    EXPECT_EQ(m.left, 150);
    EXPECT_EQ(m.width, kA4Width - 300);
    printtest::Prompts prompts;
    ASSERT_EQ(print_listing_run(printer, l, nullptr), kPrintDone);
    EXPECT_TRUE(prompts.texts.empty());
    ASSERT_EQ(printer.pages.size(), 2u);
    // Selects the normal font again, whichever one the job used last, so that lh is the height of
    // a row.
    printer.select_font(false);
    const int lh = printer.line_height();
    EXPECT_GT(lh, 15);   // 10 points at 150 dpi: about 21 pixels of text
    EXPECT_LT(lh, 30);
    for (size_t p = 0; p < 2; p++) {
        SCOPED_TRACE(p);
        // the margins stay blank; the header, headings and rows are drawn
        EXPECT_EQ(printer.dark_pixels(p, 0, 0, 150, kA4Height), 0);
        EXPECT_EQ(printer.dark_pixels(p, 0, 0, kA4Width, 150), 0);
        EXPECT_EQ(printer.dark_pixels(p, kA4Width - 150, 0, kA4Width, kA4Height), 0);
        EXPECT_GT(printer.dark_pixels(p, 150, 150, kA4Width - 150, 150 + lh), 100);
        EXPECT_GT(printer.dark_pixels(p, 150, 150 + 3 * lh, kA4Width - 150, 150 + 5 * lh), 100);
    }
    // page 2 ends early: the rest below its last lines is blank
    EXPECT_EQ(printer.dark_pixels(1, 0, kA4Height - 150 - 10 * lh, kA4Width, kA4Height), 0);
}

// The template shown as a plain dialog with the hook: "Todo" disabled and the note chosen by the
// tick's parity.
static INT_PTR CALLBACK hooked_template_proc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp)
{
    // The hook sees each message first; only what it leaves unhandled reaches the code below.
    if (print_dialog_hook(dialog, msg, wp, lp))
        return TRUE;
    if (msg == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
        // A dialog opened with DialogBoxParamA stays open until EndDialog; the button's id becomes
        // the result that the tests compare.
        EndDialog(dialog, LOWORD(wp));
        return TRUE;
    }
    return FALSE;
}

// The tick source is a plain function pointer and cannot carry state, so the value goes through
// this static.
static DWORD s_tick;
static DWORD WINAPI fixed_tick(void)
{
    return s_tick;
}

TEST_F(PrintGuiTest, DialogTemplateWithItsHook)
{
    struct tick_case {
        DWORD tick;
        bool tip;
    };
    DWORD (WINAPI *saved)(void) = g_print_tick;
    g_print_tick = fixed_tick;
    char tip[600];
    LoadStringA(g_coffer.instance, kStringPrintTip, tip, sizeof tip);
    for (tick_case tc : {tick_case{2, false}, tick_case{7, true}}) {
        SCOPED_TRACE(tc.tick);
        // Set before the dialog opens, because the hook picks the note from it: 2 is even and
        // gives another text, 7 is odd and gives the tip.
        s_tick = tc.tick;
        testenv::DialogDriver driver;
        driver.WaitDialogId(kPrintDialogId)
            .Check([&](testenv::DialogDriver &d) {
                EXPECT_FALSE(d.IsEnabled(kPrintAllButton));
                EXPECT_TRUE(d.IsEnabled(kPrintFontsButton));
                const std::string note = d.Text(kPrintNote);
                // Checks both directions at once: the tip must appear for the odd tick and must
                // not for the even one.
                EXPECT_EQ(note == tip, tc.tip) << note;
                testenv::save_screenshot(d.Dialog(), tc.tip ? "coffer_print_9250_tip" : "coffer_print_9250");
            }, "the hook's changes")
            .Click(IDCANCEL)
            .ExpectClosed();
        EXPECT_EQ(driver.Run([&] {
            return DialogBoxParamA(g_coffer.instance, MAKEINTRESOURCEA(kPrintDialogId), m_parent,
                                   hooked_template_proc, 0);
        }), IDCANCEL);
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    }
    // The loop uses EXPECT checks, which do not leave the test, so the saved function is put back
    // even after a failed one.
    g_print_tick = saved;
}

// "&Fuentes" opens the font dialog (the screen's fonts when no printer context can be made); the
// chosen size is stored back, cut to 16 points.
TEST_F(PrintGuiTest, FontsButtonStoresTheChoiceCut)
{
    // The font dialog opens on top of the print dialog, so the script waits for the print dialog
    // again after OK. That one is then cancelled, which shows that the font is stored without
    // printing.
    testenv::DialogDriver driver;
    driver.WaitDialogId(kPrintDialogId)
        .Click(kPrintFontsButton)
        .WaitDialogId(4000)
        .Type(0x472, "24")
        .Check([](testenv::DialogDriver &d) { testenv::save_screenshot(d.Dialog(), "coffer_print_font_dialog"); },
               "the font dialog")
        .Click(IDOK)
        .WaitDialogId(kPrintDialogId)
        .Click(IDCANCEL)
        .ExpectClosed();
    driver.Run([&] {
        return DialogBoxParamA(g_coffer.instance, MAKEINTRESOURCEA(kPrintDialogId), m_parent, hooked_template_proc, 0);
    });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    LOGFONTA stored = {};
    // Reads the raw setting instead of calling print_font_load(), so the cut from 24 to 16 is
    // proved for the stored value itself.
    ASSERT_TRUE(settings_get_binary("Coffer", "PrinterFont", &stored, sizeof stored, kSettingsFile));
    EXPECT_EQ(stored.lfHeight, 16);
}

// Wine here has no printer: its print dialog says so in its own box, and the command then ends
// quietly, printing nothing and adding no box of its own.
TEST_F(PrintGuiTest, PrintCommandWithoutPrinter)
{
    add("uno.txt", 10, 5);
    g_list.show_entries();
    // Must run before g_ops.print is called, since SetUp has reset the hooks.
    print_install();
    // Records the program's own boxes only; the system's box does not pass through this seam and
    // is answered by the driver.
    printtest::Prompts prompts;
    testenv::DialogDriver driver;
    driver.ExpectPrompt("you need to install a printer", IDOK);
    driver.Run([&] {
        g_ops.print(m_parent);
        return INT_PTR(0);
    });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    EXPECT_TRUE(prompts.texts.empty());
}

TEST_F(PrintGuiTest, FontSettings)
{
    // SetUp has cleared the settings, so these are the defaults.
    LOGFONTA lf = print_font_load();
    EXPECT_EQ(lf.lfHeight, 10);
    EXPECT_EQ(lf.lfWeight, FW_NORMAL);
    EXPECT_EQ(lf.lfPitchAndFamily, FF_SWISS);
    EXPECT_STREQ(lf.lfFaceName, "Arial");
    lf.lfHeight = 24;
    strcpy(lf.lfFaceName, "Courier New");
    print_font_save(lf);
    lf = print_font_load();
    EXPECT_EQ(lf.lfHeight, 16);   // cut to 16 points
    EXPECT_STREQ(lf.lfFaceName, "Courier New");
    // Written past any check on saving, so the limit has to be applied on reading: 5 comes back as
    // 10.
    settings_write_int("Coffer", "PrintNamePct", 5, kSettingsFile);
    EXPECT_EQ(print_name_pct(), 10);
    print_reset_settings();
    EXPECT_EQ(print_font_load().lfHeight, 10);
    EXPECT_EQ(print_name_pct(), 30);
}

}  // namespace
