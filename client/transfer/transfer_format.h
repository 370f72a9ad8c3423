// The texts of the transfer window, computed from the figures of a transfer operation. Window-
// free, so the tests check it as a table.
//
// Counts are 64-bit and printed whole; percentages are taken in floating point, truncated and
// capped at 100 (a server may send more than it listed). Spans print as hours, minutes and
// seconds with the hours counted whole ("25:00:00" after a day and an hour, not "01:00:00").
#pragma once

#include <windows.h>

#include "framework/cstring.h"

class TransferOperationBase;

// What the view reads from its operation on each progress call.
struct TransferFigures
{
    double elapsedSeconds = 0;
    double bytesPerSecond = 0;
    ULONGLONG totalBytes = 0, bytesDone = 0;
    ULONGLONG fileSize = 0, fileBytesDone = 0;
    DWORD filesDone = 0, totalFiles = 0, filesSkipped = 0;
    int transferMode = 3;   // 3: the bytes pass through this program (per-file figures exist)
};

struct TransferTexts
{
    CString elapsed;      // "00:01:05"
    CString throughput;   // "12.50 KB/s"
    CString remaining;    // "N/A" without a throughput
    CString fileBytes;    // "n of m bytes transferred (p%)" (mode 3 only)
    CString estimate;     // "Estimated finish time (m bytes): ..." (other modes only)
    CString files;        // "n of m files" [" (k skipped)"]
    CString totalBytes;   // "n of m total bytes transferred (p%)"
    int filePercent = 0;
    int totalPercent = 0;
};

// The statistics of the operation, 64-bit counts included.
TransferFigures ReadTransferFigures(const TransferOperationBase& operation);
// Seconds as "HH:MM:SS" (hours not wrapped at a day; negative or not-a-number as 0).
CString FormatTransferSpan(double seconds);
// Integer part of done / total x 100, capped at 100; 0 for a total of 0.
int TransferPercent(ULONGLONG done, ULONGLONG total);
// Every text of the window. Without detail only the elapsed, throughput and remaining texts are
// filled (the rest empty, percentages 0).
TransferTexts FormatTransferTexts(const TransferFigures& figures, bool detailed);
