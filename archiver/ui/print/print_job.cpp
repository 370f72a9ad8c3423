/* Printing a collected listing on a device: measuring, fitting, paginating, then the pages with
 * their header, rows and the summary line after the last row. */
#include "print_job.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "archiver/core/coffer.h"
#include "archiver/core/common/common.h"
#include "archiver/core/common/services.h"
#include "archiver/core/hooks/ops_hooks.h"
#include "archiver/core/list/list_view.h"

// Carries a listing from the list window to paper. collect_list_listing fills rows, columns,
// totals and a callback that yields cell text; print_listing_run measures the visible cells
// through that callback, has the columns fitted and the rows paginated, and only then opens the
// document and draws its pages. The callback reads g_list anew at each call, so the list has to
// keep its rows and order until the last page is drawn. During a job the shared g_text_width
// pointer is diverted to the job's device.
constexpr UINT kStringPage = 1410;        /* "Página" */
constexpr UINT kStringFiles = 1411;       /* "file(s)" */
constexpr UINT kStringTooNarrow = 1424;
constexpr int kCellSize = MAX_PATH + 8;   /* room for the dots a path shortening inserts */

void add_to_total(int64_t *total, int64_t size)
{
    // The running total is tested as well as the size: after 100 and -1 the total is -1, and
    // without that test a following 50 would turn it into a plausible but false 49.
    if (*total < 0 || size < 0)
        *total = -1;
    else
        *total += size;
}

static void size_text(int64_t size, char *out, int n)
{
    if (size < 0) {
        snprintf(out, n, "?");
        return;
    }
    // Formatted into a local buffer first, so that the copy into out can be cut to n.
    char text[32];
    format_with_thousands(size, text);
    snprintf(out, n, "%s", text);
}

void summary_cell(const print_listing &l, int column_id, char *out, int size)
{
    // Columns without a summary keep this empty text, which print_page then skips.
    out[0] = '\0';
    switch (column_id) {
    case kPrintName:
        snprintf(out, size, "%d %s", l.rows, load_res_string(kStringFiles));
        break;
    case kPrintSize:
        size_text(l.total_original, out, size);
        break;
    case kPrintRatio:
        // A ratio needs both totals; one unknown total is enough for "?".
        if (l.total_original < 0 || l.total_packed < 0)
            snprintf(out, size, "?");
        else
            snprintf(out, size, "%d%%", compute_ratio_percent(l.total_original, l.total_packed));
        break;
    case kPrintPacked:
        size_text(l.total_packed, out, size);
        break;
    default:
        break;
    }
}

/* The text fitting service measures through g_text_width; while a job shortens cells it measures
 * on the job's device. */
static PrintDevice *s_measuring;
// The context argument is ignored, and the callers here pass null for it. The device comes from
// s_measuring, so this may run only while a DeviceMeasure exists.
static int device_text_width(HDC, const char *text, int count)
{
    return s_measuring->text_width(text, count);
}

// Scope guard for the diversion: its destructor puts the former measuring function back on each
// return path of print_listing_run. Only one may exist at a time, since the destructor clears
// s_measuring whatever it held before.
class DeviceMeasure {
public:
    explicit DeviceMeasure(PrintDevice &device) : m_saved(g_text_width)
    {
        // The device is set before the pointer is diverted, and the destructor goes the other way
        // round, so device_text_width is not reachable through g_text_width without a device.
        s_measuring = &device;
        g_text_width = device_text_width;
    }
    ~DeviceMeasure()
    {
        g_text_width = m_saved;
        s_measuring = nullptr;
    }
    DeviceMeasure(const DeviceMeasure &) = delete;
    DeviceMeasure &operator=(const DeviceMeasure &) = delete;

private:
    int (*m_saved)(HDC, const char *, int);
};

/* Step 1 of fitting: the widest cells in the normal font. The headings are measured in the bold
 * font they are printed in, so that none is cut. */
static void measure_columns(PrintDevice &device, print_listing &l)
{
    char text[kCellSize];
    device.select_font(true);
    for (print_column &c : l.columns)
        c.heading_width = c.visible ? device.text_width(c.heading.c_str(), -1) : 0;
    // Cells are measured in the font they are drawn in. It also stays selected on return, and
    // print_listing_run relies on that for the average character width and the Type sample.
    device.select_font(false);
    for (print_column &c : l.columns) {
        if (!c.visible)
            continue;
        c.widest = 0;
        for (int row = 0; row < l.rows; row++) {
            l.cell(row, c.id, text, MAX_PATH);
            c.widest = std::max(c.widest, device.text_width(text, -1));
        }
        // The summary line is measured like a row, so a long total can widen its column.
        summary_cell(l, c.id, text, MAX_PATH);
        c.widest = std::max(c.widest, device.text_width(text, -1));
        // widest leaves the heading out, width includes it: a heading of 50 over cells of at most
        // 30 gives width 50 and widest 30. Fitting later hands spare width back only up to widest.
        c.width = std::max(c.heading_width, c.widest);
        if (c.width == 0)
            c.width = 1;   /* an empty column still prints its (empty) heading */
    }
}

/* One cell at its column: the Path column shortened in path style, others at their end. */
static void draw_cell(PrintDevice &device, const print_column &c, int y, char *text)
{
    // Shortens the caller's buffer in place, measuring through g_text_width, hence only inside a
    // DeviceMeasure scope and in the font currently selected.
    shorten_text_to_width(nullptr, text, c.width, 0x4000 | (c.id == kPrintPath ? 4 : 2));
    int x = c.x;
    // Measured after the shortening, so the drawn text ends at the column's right edge: x 100,
    // width 80 and a text of 30 start at 150.
    if (c.right)
        x += c.width - device.text_width(text, -1);
    device.draw_text(x, y, text);
}

namespace {
// Decided once per job and only read by print_page, so repeated copies of a page are laid out
// alike.
struct page_plan {
    print_pages pages;
    bool path_second_line;
    int page_width;
};
}

static void page_text(int page, char *out, int size)
{
    snprintf(out, size, "%s %d", load_res_string(kStringPage), page);
}

// Draws one page, counted from 0. It keeps nothing between calls, so the caller may ask for pages
// repeatedly and in either copy order. False means that the page could not be started or ended.
static bool print_page(PrintDevice &device, print_listing &l, const page_plan &plan, int page)
{
    if (!device.start_page())
        return false;
    char text[kCellSize];
    device.select_font(true);
    // The bold font's line height, also used for the rows below. paginate_listing was given the
    // same one; spacing the rows by another height would no longer match lines_per_page.
    const int lh = device.line_height();
    device.draw_text(0, 0, l.created.c_str());
    page_text(page + 1, text, sizeof text);
    device.draw_text(plan.page_width - device.text_width(text, -1), 0, text);
    // Bounds the copy: a path of MAX_PATH characters or more loses its end here, before the
    // shortening to the page width.
    lstrcpynA(text, l.archive_path.c_str(), MAX_PATH);
    shorten_text_to_width(nullptr, text, plan.page_width, 0x4000 | 4);
    const int path_width = device.text_width(text, -1);
    device.draw_text((plan.page_width - path_width) / 2, plan.path_second_line ? lh : 0, text);
    for (const print_column &c : l.columns) {
        if (!c.visible || c.width <= 0)
            continue;
        lstrcpynA(text, c.heading.c_str(), MAX_PATH);
        draw_cell(device, c, plan.pages.heading_y, text);
    }

    device.select_font(false);
    const int first = page * plan.pages.lines_per_page;
    const int end = std::min(first + plan.pages.lines_per_page, l.rows + 1);
    for (int line = first; line < end; line++) {
        const int y = plan.pages.rows_y + (line - first) * lh;
        for (const print_column &c : l.columns) {
            if (!c.visible || c.width <= 0)
                continue;
            if (line < l.rows)
                l.cell(line, c.id, text, MAX_PATH);
            else
                summary_cell(l, c.id, text, MAX_PATH);
            if (text[0])
                draw_cell(device, c, y, text);
        }
    }
    return device.end_page();
}

/**********************************************************************
 * print_listing_run
 */
print_result print_listing_run(PrintDevice &device, print_listing &l, HWND owner)
{
    // Declared first so that it covers both the measuring and the drawing of all pages.
    DeviceMeasure measure(device);
    device.select_font(false);
    measure_columns(device, l);
    print_fit_input in = {device.printable_width(), device.char_width(),
                          device.text_width(l.type_sample.c_str(), -1), l.name_pct};
    page_plan plan = {};
    plan.page_width = in.page_width;
    // Both layout checks come before start_doc, so a page that is too small leaves no document
    // begun.
    if (in.page_width <= 0 || !fit_columns(l.columns, in)) {
        message_box(0, owner, load_res_string(kStringTooNarrow), MB_ICONEXCLAMATION);
        return kPrintTooNarrow;
    }

    /* The path's line is chosen once for the job, against the widest page number it can get. */
    device.select_font(true);
    char text[kCellSize];
    // The real page count is not known yet, because pagination itself depends on the path's line.
    // With at least one line per page there are at most rows + 1 pages, so that number is measured
    // instead.
    page_text(l.rows + 1, text, sizeof text);
    const int page_width_text = device.text_width(text, -1);
    plan.path_second_line = path_needs_second_line(in.page_width, device.char_width(),
                                                   device.text_width(l.created.c_str(), -1),
                                                   device.text_width(l.archive_path.c_str(), -1), page_width_text);
    // The bold font is still selected here, which gives the line height print_page will use.
    if (!paginate_listing(l.rows, device.printable_height(), device.line_height(), plan.path_second_line,
                          &plan.pages)) {
        message_box(0, owner, load_res_string(kStringTooNarrow), MB_ICONEXCLAMATION);
        return kPrintTooNarrow;
    }

    if (!device.start_doc("Coffer")) {
        show_last_error_box(owner);
        return kPrintFailed;
    }
    const int copies = std::max(1, l.copies);
    // Two copies of three pages: collated, the outer loop counts copies and the pages run 0 1 2 0
    // 1 2; otherwise it counts pages and they run 0 0 1 1 2 2.
    const int outer = l.collate ? copies : plan.pages.pages;
    const int inner = l.collate ? plan.pages.pages : copies;
    for (int i = 0; i < outer; i++) {
        for (int j = 0; j < inner; j++) {
            if (!print_page(device, l, plan, l.collate ? j : i)) {
                show_last_error_box(owner);
                return kPrintFailed;
            }
        }
    }
    if (!device.end_doc()) {
        show_last_error_box(owner);
        return kPrintFailed;
    }
    return kPrintDone;
}

/**********************************************************************
 * collect_list_listing
 *
 * Columns: with column reordering on, print position i takes the column shown at i; otherwise
 * column i. A column the list hides (width 0) is not printed. Rows: the shown order from the
 * top, which is where walking up from the top index ends.
 */
bool collect_list_listing(print_listing *l)
{
    HWND list = g_list.window();
    // Leaves the listing untouched when there is nothing to print.
    if (!list || g_list.entry_count() == 0)
        return false;
    const int items = int(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    // Counts list items, including those without an entry, which later print as blank lines.
    // Copies, collate and name_pct are not set here and keep the values the caller gave them.
    l->rows = items;
    l->archive_path = g_ops.archive_path ? g_ops.archive_path() : "";
    DateTime now;
    now.set_now();
    char created[160];
    now.format_date_time(created, 2, DATE_SHORTDATE, TIME_NOSECONDS);
    l->created = created;

    // The identity order stands unless the list allows its headers to be dragged.
    int order[kPrintPositions];
    for (int i = 0; i < kPrintPositions; i++)
        order[i] = i;
    const DWORD ex = DWORD(SendMessageA(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
    if (ex & LVS_EX_HEADERDRAGDROP)
        SendMessageA(list, LVM_GETCOLUMNORDERARRAY, kPrintPositions, reinterpret_cast<LPARAM>(order));
    for (int i = 0; i < kPrintPositions; i++) {
        print_column &c = l->columns[i];
        char heading[64] = {};
        LVCOLUMNA lc = {};
        lc.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
        lc.pszText = heading;
        lc.cchTextMax = sizeof heading;
        // Resets the position first, so one skipped just below stays invisible and keeps nothing
        // from an earlier collection.
        c = print_column();
        if (order[i] < 0 || order[i] >= kColumnCount
            || !SendMessageA(list, LVM_GETCOLUMNA, order[i], reinterpret_cast<LPARAM>(&lc)))
            continue;
        c.id = order[i];
        c.heading = heading;
        c.right = (lc.fmt & 1) != 0;   /* LVCFMT_RIGHT */
        c.visible = lc.cx > 0;
    }
    // A missing sample becomes an empty string, as std::string must not be built from null.
    l->type_sample = g_list_columns[kPrintType].sample ? g_list_columns[kPrintType].sample : "";

    l->total_original = l->total_packed = 0;
    for (int item = 0; item < items; item++) {
        const ListEntry *e = g_list.entry_of_item(item);
        if (!e)
            continue;
        add_to_total(&l->total_original, e->original_size);
        add_to_total(&l->total_packed, e->packed_size);
    }
    // Clears the buffer first, so an item without an entry yields empty text rather than the
    // previous cell's.
    l->cell = [](int row, int column_id, char *out, int size) {
        out[0] = '\0';
        if (ListEntry *e = g_list.entry_of_item(row))
            g_list.display_text(e, column_id, out, size);
    };
    return true;
}
