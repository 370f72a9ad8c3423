/* Fitting the printed columns and paginating the listing (pure: widths in, positions out). */
#include "print_layout.h"

#include <algorithm>

int clamp_name_pct(int stored)
{
    return std::clamp(stored, 10, 80);
}

static bool printed(const print_column &c)
{
    return c.visible && c.width > 0;
}

int layout_columns(print_column cols[kPrintPositions], int char_width)
{
    int x = 0;
    for (int i = 0; i < kPrintPositions; i++) {
        print_column &c = cols[i];
        if (!printed(c))
            continue;
        c.x = x;
        x += c.width + (i == kPrintPositions - 1 ? 0 : 2 * char_width);
    }
    return x;
}

static print_column *find_column(print_column cols[kPrintPositions], int id)
{
    for (int i = 0; i < kPrintPositions; i++)
        if (printed(cols[i]) && cols[i].id == id)
            return &cols[i];
    return nullptr;
}

/* The spare width (when at least 1) goes to the receiver, up to its widest cell. */
static void give_spare(print_column cols[kPrintPositions], print_column *receiver, const print_fit_input &in)
{
    if (!receiver)
        return;
    const int spare = in.page_width - layout_columns(cols, in.char_width);
    if (spare >= 1 && receiver->widest > receiver->width)
        receiver->width += std::min(spare, receiver->widest - receiver->width);
}

static bool fits(print_column cols[kPrintPositions], const print_fit_input &in)
{
    return layout_columns(cols, in.char_width) <= in.page_width;
}

static void drop(print_column *c)
{
    c->width = 0;
    c->visible = false;
}

/**********************************************************************
 * fit_columns
 *
 * The steps stop at the first that makes the listing fit.
 */
bool fit_columns(print_column cols[kPrintPositions], const print_fit_input &in)
{
    if (fits(cols, in))
        return true;

    /* (a) the Type column to its sample text */
    if (print_column *type = find_column(cols, kPrintType); type && in.type_sample_width < type->width) {
        type->width = std::max(1, in.type_sample_width);
        give_spare(cols, type, in);
        if (fits(cols, in))
            return true;
    }
    /* (b) the Path column to its heading */
    if (print_column *path = find_column(cols, kPrintPath); path && path->heading_width < path->width) {
        path->width = std::max(1, path->heading_width);
        give_spare(cols, path, in);
        if (fits(cols, in))
            return true;
    }
    /* (c) Name to its share of the page, or the Path column dropped in favour of Name */
    print_column *name = find_column(cols, kPrintName);
    const int share = in.page_width * clamp_name_pct(in.name_pct) / 100;
    if (name && name->width > share) {
        name->width = std::max(1, share);
        give_spare(cols, find_column(cols, kPrintPath), in);
    } else if (print_column *path = find_column(cols, kPrintPath)) {
        drop(path);
        give_spare(cols, name, in);
    }
    if (fits(cols, in))
        return true;

    /* (d) the rightmost printed column other than Name, one after another */
    for (;;) {
        int rightmost = -1;
        for (int i = 0; i < kPrintPositions; i++)
            if (printed(cols[i]) && cols[i].id != kPrintName)
                rightmost = i;
        if (rightmost < 0)
            break;
        drop(&cols[rightmost]);
        give_spare(cols, name, in);
        if (fits(cols, in))
            return true;
    }
    return fits(cols, in);
}

bool path_needs_second_line(int page_width, int char_width, int date_width, int path_width, int page_text_width)
{
    const int left = (page_width - path_width) / 2;
    const int right = left + path_width;
    return left < date_width + 3 * char_width || right > page_width - page_text_width - 3 * char_width;
}

/**********************************************************************
 * paginate_listing
 *
 * The header takes the top line (date, path, page), the path's own line when it moved, a blank
 * line and the headings; rows start on the next line. The summary line counts as a row so that
 * it never falls below the last page.
 */
bool paginate_listing(int rows, int printable_height, int line_height, bool path_second_line, print_pages *out)
{
    if (line_height <= 0)
        return false;
    out->heading_y = 2 * line_height + (path_second_line ? line_height : 0);
    out->rows_y = out->heading_y + line_height;
    const int header_lines = out->rows_y / line_height;
    out->lines_per_page = (printable_height - header_lines * line_height) / line_height;
    if (out->lines_per_page < 1)
        return false;
    const int lines = rows + 1;
    out->pages = (lines + out->lines_per_page - 1) / out->lines_per_page;
    return true;
}
