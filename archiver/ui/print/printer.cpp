/* The printer device: margins from the physical page, fonts at the printer's resolution, text
 * drawing and the document calls with an abort procedure that keeps the window alive. */
#include "printer.h"

#include <algorithm>
#include <cstring>

// Implements PrintDevice on a GDI device context. attach or attach_area comes first, as both fonts
// and margins depend on the resolution; make_fonts follows, and select_font must precede measuring
// because it stores the character width and line height. start_page moves the origin to the margin
// corner, so callers draw from 0,0. Margins are one inch from the paper's edge, less the
// unprintable offset: at 600 dpi, a physical width of 5100 with offset 100 gives left 500, right
// 4400 and width 3900.
printer_margins compute_printer_margins(int dpi_x, int dpi_y, int physical_width, int physical_height,
                                        int offset_x, int offset_y)
{
    printer_margins m = {};
    const int inch_x = MulDiv(std::max(1440, offset_x), dpi_x, 1440);
    const int inch_y = MulDiv(std::max(1440, offset_y), dpi_y, 1440);
    m.left = std::max(0, inch_x - offset_x);
    m.top = std::max(0, inch_y - offset_y);
    m.right = std::min(physical_width - offset_x - inch_x, physical_width - offset_x);
    m.bottom = std::min(physical_height - offset_y - inch_y, physical_height - offset_y);
    m.width = std::max(0, m.right - m.left);
    m.height = std::max(0, m.bottom - m.top);
    return m;
}

Printer::~Printer()
{
    if (m_dc) {
        // GDI does not delete a font that is still selected, so the context gets its first font
        // back and goes before the two fonts do.
        if (m_saved_font)
            SelectObject(m_dc, m_saved_font);
        DeleteDC(m_dc);
    }
    if (m_normal)
        DeleteObject(m_normal);
    if (m_bold)
        DeleteObject(m_bold);
}

void Printer::attach(HDC dc)
{
    m_dc = dc;
    m_dpi_x = GetDeviceCaps(dc, LOGPIXELSX);
    m_dpi_y = GetDeviceCaps(dc, LOGPIXELSY);
    const int width = GetDeviceCaps(dc, HORZRES), height = GetDeviceCaps(dc, VERTRES);
    // Until the escape gives a larger page, the printable area counts as the whole page, which
    // makes both offsets 0.
    POINT physical = {width, height};
    int escape = GETPHYSPAGESIZE;
    if (Escape(dc, QUERYESCSUPPORT, sizeof escape, reinterpret_cast<LPCSTR>(&escape), nullptr) > 0) {
        POINT p = {};
        if (Escape(dc, GETPHYSPAGESIZE, 0, nullptr, &p) > 0 && p.x >= width && p.y >= height)
            physical = p;
    }
    // The printable area is taken as centred on the sheet: 5100 physical and 4900 printable give
    // an offset of 100.
    m_margins = compute_printer_margins(m_dpi_x, m_dpi_y, physical.x, physical.y, (physical.x - width) / 2,
                                        (physical.y - height) / 2);
    SetBkMode(dc, TRANSPARENT);
}

void Printer::attach_area(HDC dc, int width, int height, int dpi)
{
    m_dc = dc;
    m_dpi_x = m_dpi_y = dpi;
    m_margins = compute_printer_margins(dpi, dpi, width, height, 0, 0);
    SetBkMode(dc, TRANSPARENT);
}

int Printer::points_to_device(int points) const
{
    // A point is 1/72 inch, and MulDiv rounds to the nearest unit: 10 points at 600 dpi give 83.
    return MulDiv(m_dpi_y, points, 72);
}

void Printer::make_fonts(const LOGFONTA &record)
{
    LOGFONTA lf = record;
    // A negative height asks GDI for the character height, which is what a point size means; a
    // positive one would include the internal leading.
    lf.lfHeight = -points_to_device(record.lfHeight);
    lf.lfWidth = 0;
    m_normal = CreateFontIndirectA(&lf);
    lf.lfWeight = FW_BOLD;
    m_bold = CreateFontIndirectA(&lf);
}

void Printer::select_font(bool bold)
{
    HGDIOBJ font = bold ? m_bold : m_normal;
    if (!font)
        font = GetStockObject(ANSI_VAR_FONT);
    HGDIOBJ old = SelectObject(m_dc, font);
    // Only the first font replaced is the context's own; later calls replace one selected here,
    // which must not be kept for the destructor.
    if (!m_saved_font)
        m_saved_font = old;
    TEXTMETRICA tm = {};
    GetTextMetricsA(m_dc, &tm);
    // At least 1 even if the metrics call fails and leaves zeros; paginate_listing divides by the
    // line height and refuses 0.
    m_char_width = std::max(1, int(tm.tmAveCharWidth));
    m_line_height = std::max(1, int(tm.tmHeight + tm.tmExternalLeading));
}

int Printer::text_width(const char *text, int count)
{
    SIZE size = {};
    GetTextExtentPoint32A(m_dc, text, count < 0 ? int(strlen(text)) : count, &size);
    return size.cx;
}

void Printer::draw_text(int x, int y, const char *text)
{
    TextOutA(m_dc, x, y, text, int(strlen(text)));
}

void Printer::set_origin(void)
{
    SetViewportOrgEx(m_dc, m_margins.left, m_margins.top, nullptr);
}

/* Keeps the program's windows answering while the spooler works; never aborts. */
static BOOL CALLBACK print_abort_proc(HDC, int)
{
    MSG msg;
    // Takes messages for all windows of this thread, so their handlers can run in the middle of a
    // print job.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return TRUE;
}

bool Printer::start_doc(const char *name)
{
    // Installed before StartDoc so that it is in place for the whole document.
    SetAbortProc(m_dc, print_abort_proc);
    DOCINFOA info = {};
    info.cbSize = sizeof info;
    info.lpszDocName = name;
    return StartDocA(m_dc, &info) > 0;
}

bool Printer::start_page(void)
{
    if (StartPage(m_dc) <= 0)
        return false;
    set_origin();
    SetBkMode(m_dc, TRANSPARENT);
    return true;
}

bool Printer::end_page(void)
{
    return EndPage(m_dc) > 0;
}

bool Printer::end_doc(void)
{
    return EndDoc(m_dc) > 0;
}
