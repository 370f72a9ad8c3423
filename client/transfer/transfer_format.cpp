// Texts of the transfer window from the operation's figures (see the header).
#include "transfer_format.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "ftp/ops/transfer_operation.h"

namespace {

// Turns an operation's counters into the strings and percentages that the transfer window shows.
// ReadTransferFigures copies the counters into a plain struct, and FormatTransferTexts works from
// that copy alone, with FormatTransferSpan for durations and TransferPercent for shares. Printf
// writes to a fixed 256-byte buffer, so a longer text is cut at 255 characters, and its arguments
// must match the format exactly because nothing converts them.
CString Printf(const char* format, ...)
{
    char buffer[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    return CString(buffer);
}

}  // namespace

TransferFigures ReadTransferFigures(const TransferOperationBase& operation)
{
    TransferFigures figures;
    // The elapsed time is counted in days: 0.5 becomes 43200 seconds.
    figures.elapsedSeconds = double(operation.GetElapsedTime()) * 86400.0;
    figures.bytesPerSecond = operation.GetBytesPerSecond();
    figures.totalBytes = operation.GetTotalBytes64();
    figures.bytesDone = operation.GetBytesDone64();
    figures.fileSize = operation.GetFileSize64();
    figures.fileBytesDone = operation.GetFileBytesDone64();
    figures.filesDone = operation.GetFilesDone();
    figures.totalFiles = operation.GetTotalFiles();
    figures.filesSkipped = operation.GetFilesSkipped();
    figures.transferMode = operation.GetTransferMode();
    return figures;
}

CString FormatTransferSpan(double seconds)
{
    // Written as a negated test so that not-a-number, which fails every comparison, also becomes 0
    // before the cast to an unsigned type.
    if (!(seconds > 0))
        seconds = 0;
    // Rounded to the second, as the date-time span does.
    const ULONGLONG whole = ULONGLONG(std::floor(seconds + 0.5));
    // 90061 seconds give 25 hours, 1501 % 60 = 1 minute and 1 second: "25:01:01".
    return Printf("%02llu:%02llu:%02llu", whole / 3600, whole / 60 % 60, whole % 60);
}

int TransferPercent(ULONGLONG done, ULONGLONG total)
{
    if (total == 0)
        return 0;
    const double percent = double(done) / double(total) * 100.0;
    // The cast truncates, so 999 of 1000 bytes show 99 and 100 appears only when the total is
    // reached. 1500 of 1000 would be 150 and is capped.
    return percent >= 100.0 ? 100 : int(percent);
}

TransferTexts FormatTransferTexts(const TransferFigures& figures, bool detailed)
{
    TransferTexts texts;
    texts.elapsed = FormatTransferSpan(figures.elapsedSeconds);
    texts.throughput = Printf("%.2f KB/s", figures.bytesPerSecond / 1024.0);
    // Guards the divisions by the throughput, here for the remaining time and below for the
    // estimate.
    const bool flowing = figures.bytesPerSecond > 0;
    // The counts are unsigned, so the subtraction is made only when the total is the larger;
    // otherwise it would wrap to a huge span. 3000 bytes left at 1000 bytes per second give
    // "00:00:03".
    if (!flowing)
        texts.remaining = "N/A";
    else if (figures.totalBytes > figures.bytesDone)
        texts.remaining = FormatTransferSpan(double(figures.totalBytes - figures.bytesDone) / figures.bytesPerSecond);
    else
        texts.remaining = FormatTransferSpan(0);
    if (!detailed)
        return texts;

    // Only mode 3 sets filePercent and fileBytes; the other modes leave them at 0 and empty and
    // fill estimate instead.
    if (figures.transferMode == 3) {
        texts.filePercent = TransferPercent(figures.fileBytesDone, figures.fileSize);
        texts.fileBytes = Printf("%llu of %llu bytes transferred (%d%%)", figures.fileBytesDone, figures.fileSize,
                                 texts.filePercent);
    } else if (!flowing) {
        texts.estimate = Printf("Estimated finish time (%llu bytes): N/A", figures.fileSize);
    } else {
        // The point on the transfer's own clock at which the file will be done.
        const CString at =
            FormatTransferSpan(figures.elapsedSeconds + double(figures.fileSize) / figures.bytesPerSecond);
        // A variable argument list does not convert a CString for %s, hence the cast to a
        // character pointer.
        texts.estimate = Printf("Estimated finish time (%llu bytes): %s", figures.fileSize, static_cast<LPCSTR>(at));
    }
    if (figures.filesSkipped == 0)
        texts.files = Printf("%lu of %lu files", figures.filesDone, figures.totalFiles);
    else
        texts.files = Printf("%lu of %lu files (%lu skipped)", figures.filesDone, figures.totalFiles,
                             figures.filesSkipped);
    texts.totalPercent = TransferPercent(figures.bytesDone, figures.totalBytes);
    texts.totalBytes = Printf("%llu of %llu total bytes transferred (%d%%)", figures.bytesDone, figures.totalBytes,
                              texts.totalPercent);
    return texts;
}
