// ReportPacer (see report_pacer.h).
#include "report_pacer.h"

#include <utility>

// Routine* calls only store values and raise flags, then let FlushWhenDue decide whether Flush
// runs; the OperationObserver overrides run Flush first and then forward, so a direct report
// cannot overtake a kept one. m_kept goes up with any stored value or log line and lets Flush
// return early when there is nothing to deliver. No timer runs here: what the last routine call
// left behind waits for another call or an explicit Flush.
void ReportPacer::SetTarget(OperationObserver *target)
{
    if (target == m_target)
        return;
    Flush();
    m_target = target;
}

// The texts and the type keep their old contents, which nothing reads while their flags are down.
// m_detail does need its reset, because RoutineProgress ORs into it.
void ReportPacer::Drop()
{
    m_kept = m_hasSource = m_hasDestination = m_hasType = m_hasStatus = m_hasProgress = false;
    m_detail = FALSE;
    m_lines.clear();
}

void ReportPacer::RoutineItemPaths(LPCSTR source, LPCSTR destination)
{
    // A null path leaves the one already kept: ("a", null) followed by (null, "b") within one
    // period is delivered as a single ("a", "b").
    if (source != nullptr) {
        m_source = source;
        m_hasSource = true;
    }
    if (destination != nullptr) {
        m_destination = destination;
        m_hasDestination = true;
    }
    m_kept = true;
    FlushWhenDue();
}

void ReportPacer::RoutineTransferType(int type)
{
    m_type = type;
    m_hasType = m_kept = true;
    FlushWhenDue();
}

void ReportPacer::RoutineStatus(LPCSTR text)
{
    m_status = text != nullptr ? text : "";
    m_hasStatus = m_kept = true;
    FlushWhenDue();
}

void ReportPacer::RoutineProgress(BOOL detail)
{
    // One request for detail holds until the delivery: FALSE, TRUE, FALSE goes out as TRUE.
    m_detail = m_detail || detail;
    m_hasProgress = m_kept = true;
    FlushWhenDue();
}

void ReportPacer::RoutineLogLine(const LineEntry &line, int side)
{
    // A negative length means the text ends at its terminating zero. The text is copied because
    // delivery may come after the caller's buffer is gone.
    const int length = line.length < 0 ? int(std::char_traits<char>::length(line.text)) : line.length;
    m_lines.push_back({ std::string(line.text, size_t(length)), line.kind, side });
    m_kept = true;
    FlushWhenDue();
}

void ReportPacer::FlushWhenDue()
{
    // With the last delivery at 10000, a report at 10150 stays kept and one at 10200 goes out.
    if (GetTickCount64() - m_lastDelivery >= ReportPeriodMs)
        Flush();
}

void ReportPacer::Flush()
{
    if (!m_kept)
        return;
    // Taken out first: the observer may report through the operation again while it is told
    // (a cancel from a progress report), and that comes after what was kept.
    const bool hasSource = m_hasSource, hasDestination = m_hasDestination, hasType = m_hasType;
    const bool hasStatus = m_hasStatus, hasProgress = m_hasProgress;
    const std::string source = std::move(m_source), destination = std::move(m_destination);
    const std::string status = std::move(m_status);
    const int type = m_type;
    const BOOL detail = m_detail;
    std::vector<KeptLine> lines;
    lines.swap(m_lines);
    Drop();
    m_lastDelivery = GetTickCount64();
    // Only locals are used from here on, so a SetTarget made from inside one of these calls does
    // not split the batch between two observers.
    OperationObserver *target = m_target;
    if (target == nullptr)
        return;
    if (hasType)
        target->SetTransferType(type);
    if (hasSource || hasDestination)
        target->SetItemPaths(hasSource ? source.c_str() : nullptr, hasDestination ? destination.c_str() : nullptr);
    // The lines in runs of one side each, in their order.
    std::vector<LineEntry> run;
    // Lines of sides 1, 1, 2, 1 become three calls, with two, one and one lines.
    for (size_t i = 0; i < lines.size(); ++i) {
        LineEntry entry;
        // Points into the local lines, so the entries are valid only during the LogLines call.
        entry.text = lines[i].text.c_str();
        entry.length = int(lines[i].text.size());
        entry.kind = lines[i].kind;
        run.push_back(entry);
        if (i + 1 == lines.size() || lines[i + 1].side != lines[i].side) {
            target->LogLines(run.data(), int(run.size()), lines[i].side);
            run.clear();
        }
    }
    if (hasStatus)
        target->SetStatusText(status.c_str());
    if (hasProgress)
        target->UpdateProgress(detail);
}

// --- the calls handed on at once ---

void ReportPacer::SetItemPaths(LPCSTR source, LPCSTR destination)
{
    Flush();
    // Tested after Flush, since the observer may change the target while it is being told.
    if (m_target)
        m_target->SetItemPaths(source, destination);
}

void ReportPacer::SetTransferType(int type)
{
    Flush();
    if (m_target)
        m_target->SetTransferType(type);
}

void ReportPacer::ShowFileStatistics(BOOL show)
{
    Flush();
    if (m_target)
        m_target->ShowFileStatistics(show);
}

void ReportPacer::ComparisonFinished()
{
    Flush();
    if (m_target)
        m_target->ComparisonFinished();
}

void ReportPacer::OperationFinished(const TransferOperationRequest &request, int result)
{
    Flush();
    if (m_target)
        m_target->OperationFinished(request, result);   // may delete the operation and this
}

void ReportPacer::AddCompareItem(void *item)
{
    Flush();
    if (m_target)
        m_target->AddCompareItem(item);
}

void ReportPacer::UpdateCompareItem(void *item)
{
    Flush();
    if (m_target)
        m_target->UpdateCompareItem(item);
}

void ReportPacer::StartQueue()
{
    Flush();
    if (m_target)
        m_target->StartQueue();
}

void ReportPacer::CompareStopped()
{
    Flush();
    if (m_target)
        m_target->CompareStopped();
}

void ReportPacer::SetStatusText(LPCSTR text)
{
    Flush();
    if (m_target)
        m_target->SetStatusText(text);
}

void ReportPacer::LogLines(const LineEntry *lines, int count, int side)
{
    Flush();
    if (m_target)
        m_target->LogLines(lines, count, side);
}

// A kept routine progress is delivered as its own call first, so the target may get two in a row.
void ReportPacer::UpdateProgress(BOOL detail)
{
    Flush();
    if (m_target)
        m_target->UpdateProgress(detail);
}

void ReportPacer::UpdateElapsed()
{
    Flush();
    if (m_target)
        m_target->UpdateElapsed();
}

void ReportPacer::RequestAttention(BOOL flash)
{
    Flush();
    if (m_target)
        m_target->RequestAttention(flash);
}
