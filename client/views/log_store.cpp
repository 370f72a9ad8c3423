// LogStore (see log_store.h).
#include "log_store.h"

#include <cstring>

// Keeps a bounded list of log lines, each stored as a heap copy of a kind prefix joined to the
// entry's bytes, without a terminating NUL. AppendLines and SetMaxLines make room by dropping from
// the front, and DropOldest frees the text it discards. DropOldest leaves m_widest stale, so its
// callers must correct it afterwards, as CopyText and the length queries rely on the stored
// lengths alone.
const char* LogStore::PrefixOf(int kind)
{
    switch (kind) {
    case LINE_SENT: return "> ";
    case LINE_RECEIVED: return "< ";
    case LINE_INFO: return "i ";
    case LINE_WARNING: return "! ";
    case LINE_ERROR: return "X ";
    default: return "";
    }
}

void LogStore::DropOldest(int count)
{
    if (count > m_lines.GetSize())
        count = m_lines.GetSize();
    // The text buffers are freed before RemoveAt discards the pointers to them.
    for (int i = 0; i < count; ++i)
        delete[] m_lines[i].text;
    m_lines.RemoveAt(0, count);
}

void LogStore::RecomputeWidest()
{
    m_widest = 0;
    for (int i = 0; i < m_lines.GetSize(); ++i) {
        if (m_lines[i].length > m_widest)
            m_widest = m_lines[i].length;
    }
}

bool LogStore::SetMaxLines(int maxLines)
{
    if (maxLines < 0)
        maxLines = 0;
    if (maxLines == m_maxLines)
        return false;
    bool dropped = false;
    if (maxLines < GetCount()) {
        DropOldest(GetCount() - maxLines);
        // The widest line may be among those dropped, so the rest are scanned again.
        RecomputeWidest();
        dropped = true;
    }
    m_maxLines = maxLines;
    return dropped;
}

void LogStore::AppendLines(const LineEntry* entries, int n)
{
    if (n < 1 || entries == nullptr)
        return;
    int first = 0;
    if (GetCount() + n > m_maxLines) {
        if (n < m_maxLines) {
            // With 48 lines held, a limit of 50 and 5 new entries, 48 + 5 - 50 = 3 old lines go.
            DropOldest(GetCount() + n - m_maxLines);
        } else {
            DropOldest(GetCount());
            // The batch fills the limit by itself: 70 entries with a limit of 50 start at entry
            // 20. A limit of 0 gives first == n, so nothing is stored.
            first = n - m_maxLines;
        }
        RecomputeWidest();
    }
    for (int i = first; i < n; ++i) {
        const LineEntry& entry = entries[i];
        const char* prefix = PrefixOf(entry.kind);
        const int prefixLength = static_cast<int>(std::strlen(prefix));
        const int bodyLength = entry.length > 0 && entry.text != nullptr ? entry.length : 0;
        LineEntry stored;
        stored.kind = entry.kind;
        stored.length = prefixLength + bodyLength;
        if (stored.length > 0) {
            char* text = new char[static_cast<size_t>(stored.length)];
            std::memcpy(text, prefix, static_cast<size_t>(prefixLength));
            if (bodyLength > 0)
                std::memcpy(text + prefixLength, entry.text, static_cast<size_t>(bodyLength));
            stored.text = text;
        }
        m_lines.Add(stored);
        if (stored.length > m_widest)
            m_widest = stored.length;
    }
}

void LogStore::Clear()
{
    DropOldest(GetCount());
    m_widest = 0;
}

std::string LogStore::CopyText() const
{
    std::string text;
    for (int i = 0; i < GetCount(); ++i) {
        const LineEntry& line = m_lines[i];
        if (line.text != nullptr && line.length > 0)
            text.append(line.text, static_cast<size_t>(line.length));
        text += "\r\n";
    }
    // This NUL counts in size(), so an empty store yields one byte.
    text += '\0';
    return text;
}
