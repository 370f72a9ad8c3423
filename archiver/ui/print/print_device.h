/* The device a listing is drawn on: text extents and metrics of the selected font, the printable
 * area, drawing and the document calls. The printer (and a bitmap context) implement it with
 * GDI; tests give fake metrics and record what is drawn. */
#pragma once

class PrintDevice {
public:
    virtual ~PrintDevice() = default;
    virtual void select_font(bool bold) = 0;
    /* Width of the first count characters (all with -1) in the selected font. */
    virtual int text_width(const char *text, int count) = 0;
    virtual int char_width(void) = 0;    /* average character width of the selected font */
    virtual int line_height(void) = 0;   /* text height plus external leading */
    virtual int printable_width(void) = 0;
    virtual int printable_height(void) = 0;
    /* Text with its top-left corner at (x, y), relative to the top-left margin. */
    virtual void draw_text(int x, int y, const char *text) = 0;
    /* Document calls: false on failure, GetLastError telling why. */
    virtual bool start_doc(const char *name) = 0;
    virtual bool start_page(void) = 0;
    virtual bool end_page(void) = 0;
    virtual bool end_doc(void) = 0;
};
