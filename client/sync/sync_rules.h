// The synchronize window's decisions, kept free of windows so that they are tested as tables:
// which direction each chosen row gets, which commands are enabled, the colours of a row, the
// progress text of a queued transfer, the list row's height and the sort order a header click
// gives, and when a stop (or a close) has been answered by both operations.
//
// Comparison codes and directions are the compare operation's (compare_item.h): codes 0, 1, 2
// (source only), 4 (target only), 8 (source newer), 16 (target newer); direction 2 copies the
// source side onto the target side, 3 the other way, 0 none.
#pragma once

#include <windows.h>

#include <vector>

#include "framework/cstring.h"

namespace syncrules {

// One chosen row of a command: its comparison code, its item's own direction (2, 3 or 0), and
// whether it has an item at all; `direction` is the result of ChooseDirections.
struct ActionRow
{
    int row = -1;
    void* item = nullptr;
    int code = 0;
    int ownDirection = 0;
    int direction = 0;
};

// Mask commands over all rows.
constexpr int kMaskAll = 31;
constexpr int kMaskSourceOnly = 2;
constexpr int kMaskTargetOnly = 4;
constexpr int kMaskSourceNewer = 8;
constexpr int kMaskTargetNewer = 16;
constexpr int kMaskDifferent = 24;

// Gives each row its direction and returns how many got one. With forced 2 every row but a
// target-only one gets 2; with forced 3 every row but a source-only one gets 3; otherwise a row
// whose code is in the mask gets 2 for codes 2 and 8, 3 for 4 and 16. Rows without item get none.
int ChooseDirections(std::vector<ActionRow>& rows, int mask, int forced);

// Every row of a non-empty set got a direction (Synchronize on the chosen rows, the frame's
// Upload and Download).
bool EveryRowHasDirection(const std::vector<ActionRow>& rows);

// The item menu's Upload and Download: every row got a direction and all share one own direction.
bool SameOwnDirection(const std::vector<ActionRow>& rows);

// The forced direction of the item menu's Upload (the first row's own) and Download (the other).
int ItemMenuUploadDirection(const std::vector<ActionRow>& rows);
int ItemMenuDownloadDirection(const std::vector<ActionRow>& rows);

// Text and background of a row by its code; other codes keep the given system colours.
void RowColours(int code, COLORREF windowText, COLORREF window, COLORREF& text, COLORREF& background);

// done x 100 / total in 64 bits, capped at 100; 0 for a total of 0.
unsigned ProgressPercent(ULONGLONG done, ULONGLONG total);
// "Transferring ..." before the start or without a total, else "Transferring (n%)".
CString ProgressText(bool started, ULONGLONG done, ULONGLONG total);

// The list row's height from the stored value: positive as stored, otherwise (0 or hidden)
// three quarters of the client height.
int ListRowHeight(int stored, int clientHeight);

// A header click: the column and order it leads to; FALSE when nothing changes (the Status
// column, column 2).
bool HeaderClick(int column, int& sortColumn, int& sortOrder);
// The comparator's sort word: the column, bit 31 set when the order is not ascending (1).
DWORD SortWord(int sortColumn, int sortOrder);

// What a stop request and the operations' reports lead to. Stop: both operations are asked
// (when they run) and each answer that it is still stopping is kept; the window ends its busy
// state, and a closing window closes, once neither is pending.
class StopTracker
{
public:
    enum Outcome { kWait, kDone, kClose };

    // A stop (closing: by a close request); comparePending and queuePending are the operations'
    // answers that they are still stopping.
    Outcome Stop(bool closing, bool comparePending, bool queuePending);
    // The compare operation, or the queue, reports that it stopped.
    Outcome CompareStopped();
    Outcome QueueStopped();

    bool IsClosing() const { return m_closing; }
    bool IsPending() const { return m_comparePending || m_queuePending; }

private:
    Outcome Settle();
    bool m_closing = false;
    bool m_comparePending = false;
    bool m_queuePending = false;
};

}  // namespace syncrules
