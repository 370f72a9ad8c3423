/* PrintJob: one printed listing. The listing is collected from the archive list (columns in
 * their shown order, rows in their shown order, totals), then fitted, paginated and drawn on a
 * PrintDevice, copy by copy. */
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "print_device.h"
#include "print_layout.h"

/* What is printed, independent of the list window. */
struct print_listing {
    std::string archive_path;
    std::string created;                 /* the job's date and time */
    int rows = 0;
    /* The text of a row's cell in a column (by list column id). */
    std::function<void(int row, int column_id, char *out, int size)> cell;
    int64_t total_original = 0, total_packed = 0;   /* -1: unknown */
    print_column columns[kPrintPositions];          /* visible, id, heading, right */
    std::string type_sample;
    int name_pct = 30;
    int copies = 1;
    bool collate = false;
};

enum print_result { kPrintDone, kPrintTooNarrow, kPrintFailed };

/* Adds a size to a total; an unknown size (negative) makes the total unknown for good. */
void add_to_total(int64_t *total, int64_t size);
/* The summary cell of a column (Name: count and "file(s)", Size, Ratio, Packed), empty for
 * the others. */
void summary_cell(const print_listing &l, int column_id, char *out, int size);

/* Fits, paginates and prints the listing on the device. 1424 when the page is too narrow or too
 * short; a failing document call reports the system error, and the document is ended only when
 * no page failed. */
print_result print_listing_run(PrintDevice &device, print_listing &l, HWND owner);

/* The listing of the archive list as shown (g_list), with the job's date and the archive's
 * path. False without a listing. */
bool collect_list_listing(print_listing *l /* OUT */);
