/* The layout of a printed listing, as pure functions of measured widths: fitting the columns to
 * the page width, whether the archive's path needs its own header line, and pagination. */
#pragma once

#include <string>

constexpr int kPrintPositions = 9;

/* The list's column ids. */
enum print_column_id {
    kPrintName = 0, kPrintType, kPrintDate, kPrintSize, kPrintRatio, kPrintPacked, kPrintCrc, kPrintAttrib,
    kPrintPath
};

/* One print position. A column is printed while visible and of non-zero width. */
struct print_column {
    bool visible = false;
    int id = 0;
    int x = 0, width = 0, widest = 0, heading_width = 0;   /* printer units */
    std::string heading;
    bool right = false;
};

struct print_fit_input {
    int page_width;
    int char_width;          /* average character width of the normal font */
    int type_sample_width;   /* the Type column's sample text */
    int name_pct;            /* share of the page the Name column may take (10..80) */
};

/* "PrintNamePct" as used: clamped to 10..80. */
int clamp_name_pct(int stored);

/* Sets the x positions from the widths and returns the total: width plus two average characters
 * per printed column, the column in the last position without the gap. */
int layout_columns(print_column cols[kPrintPositions], int char_width);

/* Fits the printed columns to the page width in steps (Type to its sample, Path to its heading,
 * Name to its share or Path dropped, then the rightmost columns other than Name dropped), each
 * width change handing the spare width on up to a column's widest cell. False when even Name
 * alone does not fit. The x positions are set. */
bool fit_columns(print_column cols[kPrintPositions], const print_fit_input &in);

/* The centred path moves to the second header line when it comes within three average
 * characters of the date on the left or the page number on the right. */
bool path_needs_second_line(int page_width, int char_width, int date_width, int path_width, int page_text_width);

struct print_pages {
    int heading_y;        /* the column headings' line */
    int rows_y;           /* the first row's line */
    int lines_per_page;
    int pages;
};

/* Pagination of rows plus the summary line. False when not even one line fits under the header
 * (a tiny page or a large font). */
bool paginate_listing(int rows, int printable_height, int line_height, bool path_second_line,
                      print_pages *out /* OUT */);
