/* Printer: a printer device context (or any context handed over, such as a bitmap's) with its
 * one-inch margins, the listing's two fonts and the document calls. It owns the context and the
 * fonts. */
#pragma once
#include <windows.h>

#include "print_device.h"

/* Margins in device units, relative to the printable area's origin. */
struct printer_margins {
    int left, top, right, bottom;
    int width, height;   /* printable width and height inside the margins, never below 0 */
};

/* One inch (1440 twips, at least the printable offset) on every side of the physical page; the
 * offsets are where the device's printable area starts on the physical page. */
printer_margins compute_printer_margins(int dpi_x, int dpi_y, int physical_width, int physical_height,
                                        int offset_x, int offset_y);

class Printer : public PrintDevice {
public:
    Printer() = default;
    ~Printer() override;
    Printer(const Printer &) = delete;
    Printer &operator=(const Printer &) = delete;

    /* Takes the context over (deleted with the object) and measures its page: the physical page
     * from the GETPHYSPAGESIZE escape, or the whole area when the device has none. */
    void attach(HDC dc);
    /* The same for a context without a page of its own (a bitmap's): the whole area at the
     * resolution given is the physical page, without offsets. */
    void attach_area(HDC dc, int width, int height, int dpi);
    HDC dc(void) const { return m_dc; }
    const printer_margins &margins(void) const { return m_margins; }

    /* The listing's fonts from a font record whose height holds points: normal and bold (700);
     * the stock variable-width font when a font cannot be made. */
    void make_fonts(const LOGFONTA &record);
    int points_to_device(int points) const;

    void select_font(bool bold) override;
    int text_width(const char *text, int count) override;
    int char_width(void) override { return m_char_width; }
    int line_height(void) override { return m_line_height; }
    int printable_width(void) override { return m_margins.width; }
    int printable_height(void) override { return m_margins.height; }
    void draw_text(int x, int y, const char *text) override;
    bool start_doc(const char *name) override;
    bool start_page(void) override;
    bool end_page(void) override;
    bool end_doc(void) override;

protected:
    /* Origin at the top-left margin (a printer resets it at every page). */
    void set_origin(void);

private:
    HDC m_dc = nullptr;
    HGDIOBJ m_saved_font = nullptr;
    HFONT m_normal = nullptr, m_bold = nullptr;
    int m_dpi_x = 0, m_dpi_y = 0;
    printer_margins m_margins = {};
    int m_char_width = 1, m_line_height = 1;
};
