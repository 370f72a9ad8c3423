// The file printer of the end-to-end tests (see file_printer.h).
#include "file_printer.h"

#include <windows.h>
#include <winspool.h>

#include <cstring>
#include <map>

#include "coffer_driver.h"

namespace e2e {

namespace {

// These two names are the keys by which the constructor registers the printer and driver and
// remove_printer() finds them again, so both must use the same strings.
const char kPrinter[] = "Coffer Test File Printer";
const char kDriver[] = "Coffer Test PostScript";

// Letter and A4, monochrome, the standard fonts resident.
const char kPpd[] =
    "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
    "*LanguageEncoding: ISOLatin1\n*PCFileName: \"CTESTPS.PPD\"\n*Manufacturer: \"Coffer Tests\"\n"
    "*Product: \"(File Printer)\"\n*ModelName: \"Coffer Test File Printer\"\n"
    "*NickName: \"Coffer Test File Printer\"\n*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n"
    "*ColorDevice: False\n*DefaultColorSpace: Gray\n*FileSystem: False\n*Throughput: \"1\"\n"
    "*TTRasterizer: Type42\n*DefaultResolution: 300dpi\n"
    "*OpenUI *PageSize: PickOne\n*OrderDependency: 10 AnySetup *PageSize\n*DefaultPageSize: Letter\n"
    "*PageSize Letter/Letter: \"<</PageSize[612 792]/ImagingBBox null>>setpagedevice\"\n"
    "*PageSize A4/A4: \"<</PageSize[595 842]/ImagingBBox null>>setpagedevice\"\n*CloseUI: *PageSize\n"
    "*OpenUI *PageRegion: PickOne\n*OrderDependency: 10 AnySetup *PageRegion\n*DefaultPageRegion: Letter\n"
    "*PageRegion Letter/Letter: \"<</PageSize[612 792]/ImagingBBox null>>setpagedevice\"\n"
    "*PageRegion A4/A4: \"<</PageSize[595 842]/ImagingBBox null>>setpagedevice\"\n*CloseUI: *PageRegion\n"
    "*DefaultImageableArea: Letter\n*ImageableArea Letter/Letter: \"18 36 594 756\"\n"
    "*ImageableArea A4/A4: \"18 36 577 806\"\n*DefaultPaperDimension: Letter\n"
    "*PaperDimension Letter/Letter: \"612 792\"\n*PaperDimension A4/A4: \"595 842\"\n"
    "*DefaultFont: Courier\n*Font Courier: Standard \"(002.004S)\" Standard ROM\n"
    "*Font Courier-Bold: Standard \"(002.004S)\" Standard ROM\n"
    "*Font Helvetica: Standard \"(001.006S)\" Standard ROM\n"
    "*Font Helvetica-Bold: Standard \"(001.007S)\" Standard ROM\n"
    "*Font Times-Roman: Standard \"(001.007S)\" Standard ROM\n";

// Runs before the setup as well as in the destructor, so it has to cope with nothing being
// registered: a failed open skips the printer, and the result of the driver deletion is ignored.
void remove_printer()
{
    HANDLE printer = nullptr;
    // Deleting a printer needs administer access on its handle, which a default open doesn't ask
    // for.
    PRINTER_DEFAULTSA access = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (OpenPrinterA(const_cast<char *>(kPrinter), &printer, &access)) {
        DeletePrinter(printer);
        ClosePrinter(printer);
    }
    // Comes after the printer is deleted, because a driver that a printer still uses can't be
    // removed.
    DeletePrinterDriverA(nullptr, nullptr, const_cast<char *>(kDriver));
}

}  // namespace

// Each step needs the one before: PPD, driver, printer, default. A failed step records its error
// and returns with m_ready still false; since nothing is thrown, the destructor still runs and
// removes whatever was registered.
FilePrinter::FilePrinter(const std::string &folder) : m_output(folder + "\\printed.ps")
{
    // Read before SetDefaultPrinterA replaces it. If there is no default, m_former_default stays
    // empty and the destructor restores nothing.
    char former[256] = "";
    DWORD size = sizeof former;
    if (GetDefaultPrinterA(former, &size))
        m_former_default = former;
    remove_printer();
    // An old output file may already hold "%%EOF", which finished_job() would take for the end of
    // the new job.
    DeleteFileA(m_output.c_str());
    const std::string ppd = folder + "\\ctestps.ppd";
    write_bytes(ppd, kPpd);
    DRIVER_INFO_3A driver = {};
    driver.cVersion = 3;
    driver.pName = const_cast<char *>(kDriver);
    driver.pDriverPath = const_cast<char *>("wineps.drv");
    // The structure only borrows these pointers, so ppd has to outlive the AddPrinterDriverExA
    // call.
    driver.pDataFile = const_cast<char *>(ppd.c_str());
    driver.pConfigFile = const_cast<char *>("wineps.drv");
    driver.pDefaultDataType = const_cast<char *>("RAW");
    // Level 3 must match DRIVER_INFO_3A. APD_COPY_FROM_DIRECTORY lets the PPD be given by its full
    // path in the test folder.
    if (!AddPrinterDriverExA(nullptr, 3, reinterpret_cast<BYTE *>(&driver), APD_COPY_NEW_FILES | APD_COPY_FROM_DIRECTORY)) {
        m_error = "AddPrinterDriverEx failed: " + std::to_string(GetLastError());
        return;
    }
    PRINTER_INFO_2A info = {};
    info.pPrinterName = const_cast<char *>(kPrinter);
    info.pPortName = const_cast<char *>(m_output.c_str());
    info.pDriverName = const_cast<char *>(kDriver);
    info.pPrintProcessor = const_cast<char *>("WinPrint");
    info.pDatatype = const_cast<char *>("RAW");
    HANDLE printer = AddPrinterA(nullptr, 2, reinterpret_cast<BYTE *>(&info));
    if (!printer) {
        m_error = "AddPrinter failed: " + std::to_string(GetLastError());
        return;
    }
    // Closes only the handle; the printer stays registered until remove_printer() deletes it.
    ClosePrinter(printer);
    if (!SetDefaultPrinterA(kPrinter)) {
        m_error = "SetDefaultPrinter failed: " + std::to_string(GetLastError());
        return;
    }
    m_ready = true;
}

FilePrinter::~FilePrinter()
{
    remove_printer();
    if (!m_former_default.empty())
        SetDefaultPrinterA(m_former_default.c_str());
}

// An unfinished job gives the same empty string as no job, so a caller can poll until the result
// is non-empty.
std::string FilePrinter::finished_job() const
{
    const std::string text = read_bytes(m_output);
    return text.find("%%EOF") != std::string::npos ? text : std::string();
}

// Searches for each operator, then back to the nearest slash for its operand. In "/two glyphshow"
// the slash is at 0 and the match at 4, so the name is the 3 characters from 1, "two", which maps
// to '2'.
std::string FilePrinter::shown_text(const std::string &postscript)
{
    static const std::map<std::string, char> named = {
        {"period", '.'}, {"hyphen", '-'}, {"underscore", '_'}, {"space", ' '},  {"zero", '0'},
        {"one", '1'},    {"two", '2'},    {"three", '3'},      {"four", '4'},   {"five", '5'},
        {"six", '6'},    {"seven", '7'},  {"eight", '8'},      {"nine", '9'},   {"slash", '/'},
        {"colon", ':'},  {"percent", '%'}};
    std::string shown;
    size_t at = 0;
    while ((at = postscript.find(" glyphshow", at)) != std::string::npos) {
        size_t start = postscript.rfind('/', at);
        if (start != std::string::npos) {
            const std::string name = postscript.substr(start + 1, at - start - 1);
            auto it = named.find(name);
            // A one-letter glyph name is the letter itself, so the table needs no letters. The
            // cast keeps isalpha defined for bytes above 127.
            if (name.size() == 1 && isalpha(static_cast<unsigned char>(name[0])))
                shown += name[0];
            else
                shown += it != named.end() ? it->second : '?';
        }
        // Steps over the 10 characters of " glyphshow", so the next search can't find the same
        // match again.
        at += 10;
    }
    return shown;
}

}  // namespace e2e
