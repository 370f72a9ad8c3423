// LogStore: the lines a command-log pane keeps, window-free. At most GetMaxLines lines (50 until
// the owner sets "Log Buffer Size"); older lines are dropped first. Each stored line is the
// kind's prefix ("> ", "< ", "i ", "! ", "X ", none for other kinds) followed by a copy of the
// entry's bytes; a line of total length 0 keeps no text.
#pragma once

#include <string>

#include "ftp/line_splitter.h"

class LogStore
{
public:
    static constexpr int kDefaultMaxLines = 50;

    LogStore() = default;
    ~LogStore() { Clear(); }
    LogStore(const LogStore&) = delete;
    LogStore& operator=(const LogStore&) = delete;

    int GetMaxLines() const { return m_maxLines; }
    int GetCount() const { return m_lines.GetSize(); }
    const LineEntry& GetLine(int index) const { return m_lines[index]; }
    // The longest line's length in bytes.
    int GetWidestLength() const { return m_widest; }

    // A lower limit drops the oldest lines at once; TRUE when lines were dropped.
    bool SetMaxLines(int maxLines);
    // Appends copies of the entries with their prefixes, dropping the oldest lines (or the
    // first entries of a batch larger than the limit). Nothing for n < 1.
    void AppendLines(const LineEntry* entries, int n);
    void Clear();
    // Every line's bytes followed by CR LF, then one NUL (the bytes Copy puts on the clipboard).
    std::string CopyText() const;

    static const char* PrefixOf(int kind);

private:
    void DropOldest(int count);
    void RecomputeWidest();

    LineEntryArray m_lines;
    int m_maxLines = kDefaultMaxLines;
    int m_widest = 0;
};
