// The transfer window's texts as a table over a fake operation: byte counts past 4 GiB printed
// whole, percentages truncated and capped at 100, remaining time and the estimate line with and
// without a throughput, skipped files, and hours beyond a day.
#include <gtest/gtest.h>
#include <windows.h>

#include "stub_transfer_operation.h"
#include "transfer_format.h"

namespace {

// An operation that only answers the statistics getters.
class FakeOperation : public StubTransferOperation
{
public:
    // Each getter below hands back one field of this, so a table row becomes the state of a
    // running operation. The rows fill it by position: elapsed seconds, bytes per second, total
    // bytes, bytes done, file size, file bytes done, files done, total files, skipped files, mode.
    TransferFigures f;
    // A COleDateTimeSpan built from a double counts days, hence the division: 90061 seconds become
    // about 1.0424 days and must still print as 25:01:01.
    COleDateTimeSpan GetElapsedTime() const override { return COleDateTimeSpan(f.elapsedSeconds / 86400.0); }
    double GetBytesPerSecond() const override { return f.bytesPerSecond; }
    ULONGLONG GetTotalBytes64() const override { return f.totalBytes; }
    ULONGLONG GetBytesDone64() const override { return f.bytesDone; }
    ULONGLONG GetFileSize64() const override { return f.fileSize; }
    ULONGLONG GetFileBytesDone64() const override { return f.fileBytesDone; }
    DWORD GetFilesDone() const override { return f.filesDone; }
    DWORD GetTotalFiles() const override { return f.totalFiles; }
    DWORD GetFilesSkipped() const override { return f.filesSkipped; }
    // With detail on, the rows with mode 1 or 2 expect the estimate line and an empty file line;
    // those with mode 3 expect the reverse.
    int GetTransferMode() const override { return f.transferMode; }
};

// The ull suffix keeps products such as 5 * GiB in 64 bits; in plain int they would overflow.
const ULONGLONG GiB = 1024ull * 1024 * 1024;

TEST(TransferFormat, TableOfFigures)
{
    struct Case {
        const char* name;
        TransferFigures f;
        bool detailed;
        // An empty string means the text must be empty, not that it goes unchecked.
        const char *elapsed, *throughput, *remaining, *fileBytes, *estimate, *files, *totalBytes;
        // Both stay 0 when detailed is false, even for a row that is half done.
        int filePercent, totalPercent;
    };
    // Remaining time is the bytes left over the throughput: 1 GiB at 1048576 bytes/s gives 1024 s,
    // or 00:17:04. With 1500 of 1000 bytes done, an unsigned subtraction would wrap, so that row
    // pins 00:00:00. The estimate adds elapsed and remaining time, 60 s + 10 s = 00:01:10, and
    // names the file's size, not the total.
    const Case cases[] = {
        {"half way through one file",
         {65, 2048, 4096, 2048, 4096, 2048, 0, 1, 0, 3}, true,
         "00:01:05", "2.00 KB/s", "00:00:01", "2048 of 4096 bytes transferred (50%)", "", "0 of 1 files",
         "2048 of 4096 total bytes transferred (50%)", 50, 50},
        {"totals past 4 GiB print whole",
         {3600, 1048576, 6 * GiB, 5 * GiB, 5 * GiB + 7, 4 * GiB + 1, 1, 2, 0, 3}, true,
         "01:00:00", "1024.00 KB/s", "00:17:04", "4294967297 of 5368709127 bytes transferred (79%)", "",
         "1 of 2 files", "5368709120 of 6442450944 total bytes transferred (83%)", 79, 83},
        {"an empty file is 0 percent",
         {0, 0, 0, 0, 0, 0, 0, 1, 0, 3}, true,
         "00:00:00", "0.00 KB/s", "N/A", "0 of 0 bytes transferred (0%)", "", "0 of 1 files",
         "0 of 0 total bytes transferred (0%)", 0, 0},
        {"more bytes than listed stay at 100 and nothing remains",
         {10, 100, 1000, 1500, 1000, 1500, 1, 1, 0, 3}, true,
         "00:00:10", "0.10 KB/s", "00:00:00", "1500 of 1000 bytes transferred (100%)", "", "1 of 1 files",
         "1500 of 1000 total bytes transferred (100%)", 100, 100},
        {"a percent just under 100 is not rounded up",
         {1, 1, 10000, 9999, 10000, 9999, 0, 1, 0, 3}, true,
         "00:00:01", "0.00 KB/s", "00:00:01", "9999 of 10000 bytes transferred (99%)", "", "0 of 1 files",
         "9999 of 10000 total bytes transferred (99%)", 99, 99},
        {"skipped files are counted",
         {5, 512, 1024, 512, 10, 5, 3, 7, 2, 3}, true,
         "00:00:05", "0.50 KB/s", "00:00:01", "5 of 10 bytes transferred (50%)", "", "3 of 7 files (2 skipped)",
         "512 of 1024 total bytes transferred (50%)", 50, 50},
        {"hours run past a day",
         {90061, 1, 200000, 100000, 1, 0, 0, 1, 0, 3}, true,
         "25:01:01", "0.00 KB/s", "27:46:40", "0 of 1 bytes transferred (0%)", "", "0 of 1 files",
         "100000 of 200000 total bytes transferred (50%)", 0, 50},
        {"external transfer with a throughput: the estimate on the transfer's clock",
         {60, 1024, 10240, 0, 10240, 0, 0, 1, 0, 1}, true,
         "00:01:00", "1.00 KB/s", "00:00:10", "", "Estimated finish time (10240 bytes): 00:01:10", "0 of 1 files",
         "0 of 10240 total bytes transferred (0%)", 0, 0},
        {"external transfer without a throughput",
         {60, 0, 10240, 0, 5 * GiB, 0, 0, 1, 0, 2}, true,
         "00:01:00", "0.00 KB/s", "N/A", "", "Estimated finish time (5368709120 bytes): N/A", "0 of 1 files",
         "0 of 10240 total bytes transferred (0%)", 0, 0},
        {"without detail only the times and the throughput",
         {7, 3379, 100, 50, 100, 50, 0, 1, 0, 3}, false,
         "00:00:07", "3.30 KB/s", "00:00:00", "", "", "", "", 0, 0},
    };
    for (const Case& c : cases) {
        // Names the row in each failure, since the checks below all share the same lines.
        SCOPED_TRACE(c.name);
        FakeOperation operation;
        operation.f = c.f;
        // The figures go through the operation's getters instead of straight from the row, so a
        // getter read into the wrong field also shows up as a wrong text.
        const TransferTexts t = FormatTransferTexts(ReadTransferFigures(operation), c.detailed);
        EXPECT_STREQ(t.elapsed, c.elapsed);
        EXPECT_STREQ(t.throughput, c.throughput);
        EXPECT_STREQ(t.remaining, c.remaining);
        EXPECT_STREQ(t.fileBytes, c.fileBytes);
        EXPECT_STREQ(t.estimate, c.estimate);
        EXPECT_STREQ(t.files, c.files);
        EXPECT_STREQ(t.totalBytes, c.totalBytes);
        EXPECT_EQ(t.filePercent, c.filePercent);
        EXPECT_EQ(t.totalPercent, c.totalPercent);
    }
}

}  // namespace
