// The synchronize window's window-free decisions (see sync_rules.h).
#include "sync_rules.h"

#include <cstdio>

namespace syncrules {

int ChooseDirections(std::vector<ActionRow>& rows, int mask, int forced)
{
    int chosen = 0;
    for (ActionRow& row : rows) {
        // Cleared on every call, so rows kept from an earlier choice do not carry an old direction
        // into the count.
        row.direction = 0;
        if (row.item == nullptr)
            continue;
        if (forced == 2) {
            // Forcing overrides the comparison: a target-newer row (16) gets 2 as well. A
            // target-only row has no source side to copy, so it stays at 0.
            if (row.code != kMaskTargetOnly)
                row.direction = 2;
        } else if (forced == 3) {
            if (row.code != kMaskSourceOnly)
                row.direction = 3;
        } else if ((row.code & mask) != 0) {
            // With mask 31, codes 2 and 8 give 2, and 4 and 16 give 3. Code 1 passes the mask but
            // matches neither test and stays at 0.
            if (row.code == kMaskSourceOnly || row.code == kMaskSourceNewer)
                row.direction = 2;
            else if (row.code == kMaskTargetOnly || row.code == kMaskTargetNewer)
                row.direction = 3;
        }
        if (row.direction != 0)
            ++chosen;
    }
    return chosen;
}

bool EveryRowHasDirection(const std::vector<ActionRow>& rows)
{
    // An empty selection counts as no, which keeps a command without rows from being enabled.
    if (rows.empty())
        return false;
    for (const ActionRow& row : rows)
        if (row.direction == 0)
            return false;
    return true;
}

bool SameOwnDirection(const std::vector<ActionRow>& rows)
{
    if (!EveryRowHasDirection(rows))
        return false;
    for (const ActionRow& row : rows)
        if (row.ownDirection != rows.front().ownDirection)
            return false;
    return true;
}

int ItemMenuUploadDirection(const std::vector<ActionRow>& rows)
{
    return rows.empty() ? 0 : rows.front().ownDirection;
}

int ItemMenuDownloadDirection(const std::vector<ActionRow>& rows)
{
    // An own direction of 2 gives 3; 3, 0 and an empty set all give 2.
    return !rows.empty() && rows.front().ownDirection == 2 ? 3 : 2;
}

void RowColours(int code, COLORREF windowText, COLORREF window, COLORREF& text, COLORREF& background)
{
    const COLORREF silver = RGB(192, 192, 192);
    switch (code) {
    case 0:
        text = RGB(255, 255, 255);
        background = RGB(192, 0, 0);
        break;
    case kMaskSourceOnly:
        text = RGB(0, 0, 128);
        background = silver;
        break;
    case kMaskTargetOnly:
        text = RGB(0, 128, 0);
        background = silver;
        break;
    case kMaskSourceNewer:
    case kMaskTargetNewer:
        text = RGB(192, 0, 0);
        background = silver;
        break;
    default:
        text = windowText;
        background = window;
        break;
    }
}

unsigned ProgressPercent(ULONGLONG done, ULONGLONG total)
{
    if (total == 0)
        return 0;
    // After this test done is below total, so the division truncates to 99 at most: 999 of 1000
    // gives 99.
    if (done >= total)
        return 100;
    // done x 100 overflows 64 bits only past 184 PB: scale both down for such sizes.
    while (done > ~0ULL / 100) {
        // Halving both keeps their ratio, and total stays above zero because it is never smaller
        // than done.
        done >>= 1;
        total >>= 1;
    }
    return static_cast<unsigned>(done * 100 / total);
}

CString ProgressText(bool started, ULONGLONG done, ULONGLONG total)
{
    if (!started || total == 0)
        return "Transferring ...";
    char text[64];
    std::snprintf(text, sizeof text, "Transferring (%u%%)", ProgressPercent(done, total));
    return text;
}

int ListRowHeight(int stored, int clientHeight)
{
    // With nothing stored and a client height of 400 the row gets 300.
    return stored > 0 ? stored : clientHeight * 3 / 4;
}

bool HeaderClick(int column, int& sortColumn, int& sortOrder)
{
    if (column == 2 || column < 0)
        return false;
    if (column == sortColumn) {
        sortOrder = sortOrder == 2 ? 1 : 2;
    } else {
        // A new column starts ascending; clicking it again switches between 1 and 2.
        sortColumn = column;
        sortOrder = 1;
    }
    return true;
}

DWORD SortWord(int sortColumn, int sortOrder)
{
    // Column 3 in descending order gives 0x80000003, in ascending order 3.
    return (static_cast<DWORD>(sortColumn) & 0x7FFFFFFF) | (sortOrder != 1 ? 0x80000000u : 0u);
}

StopTracker::Outcome StopTracker::Stop(bool closing, bool comparePending, bool queuePending)
{
    // Flags are only added here, so a close request after a plain stop still ends in kClose, and a
    // repeated stop cannot cancel an answer still awaited.
    m_closing = m_closing || closing;
    m_comparePending = m_comparePending || comparePending;
    m_queuePending = m_queuePending || queuePending;
    return Settle();
}

StopTracker::Outcome StopTracker::CompareStopped()
{
    m_comparePending = false;
    return Settle();
}

StopTracker::Outcome StopTracker::QueueStopped()
{
    m_queuePending = false;
    return Settle();
}

StopTracker::Outcome StopTracker::Settle()
{
    // If both are pending in a closing window, the first report gives kWait and the second kClose.
    if (IsPending())
        return kWait;
    return m_closing ? kClose : kDone;
}

}  // namespace syncrules
