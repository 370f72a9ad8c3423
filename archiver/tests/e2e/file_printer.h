// A printer of the test's Wine prefix that writes its PostScript into a file: Wine's PostScript
// driver (wineps.drv) with a small PPD of our own, its port the file's name, made the default
// printer while the object lives; the printer, its driver and the former default are put back
// afterwards. The printed text is read back from the glyph names the driver writes.
#pragma once

#include <string>

namespace e2e {

class FilePrinter {
public:
    // folder: where the PPD and the output file go.
    explicit FilePrinter(const std::string &folder);
    ~FilePrinter();
    FilePrinter(const FilePrinter &) = delete;
    FilePrinter &operator=(const FilePrinter &) = delete;

    bool ready() const { return m_ready; }
    const std::string &error() const { return m_error; }
    const std::string &output() const { return m_output; }
    // The output file once the job is complete ("%%EOF" written), else "".
    std::string finished_job() const;

    // The characters drawn, in order, from the "/name glyphshow" lines of a PostScript job
    // (letters, digits, '.', '-', '_', ' '; '?' for other glyphs).
    static std::string shown_text(const std::string &postscript);

private:
    bool m_ready = false;
    std::string m_error, m_output, m_former_default;
};

}  // namespace e2e
