// Line records of the control and listing connections, and the splitter that makes them.
//
// The FTP control connection is a Telnet-style line channel and listings arrive as lines too.
// SplitLines turns received bytes into complete lines, keeping an unfinished line in a
// PartialLine between receives:
//   - CR is never stored, wherever it stands; LF ends the line (LF alone gives an empty line);
//   - NUL right after CR is stored as CR (CR NUL is Telnet's bare carriage return);
//   - every other byte, 255 and control characters included, is stored as it is: no Telnet
//     command is interpreted on input.
// The peer controls how long a line gets, so a line is cut at MaxLineLength bytes; the rest up to
// its LF is dropped and the cut is counted in the PartialLine for the caller to log.
#pragma once

#include <cstddef>
#include <vector>

// One log line handed to the owner of the engine: {text, length, kind}. The text belongs to the
// sender and is valid only during the call that hands it over.
enum LineKind {
    LINE_NONE = 0,
    LINE_SENT = 2,       // command sent          "> "
    LINE_RECEIVED = 3,   // reply or listing line "< "
    LINE_INFO = 4,       // information           "i "
    LINE_WARNING = 5,    // warning               "! "
    LINE_ERROR = 6,      // error                 "X "
};

struct LineEntry {
    const char *text = nullptr;
    int length = -1;
    int kind = LINE_NONE;
};

// One received line: an owned NUL-terminated text and its byte count (NULs may occur inside).
struct ReplyLine {
    char *text = nullptr;
    int length = -1;
};

// Growable array of log lines: a batch handed to the owner of the engine, or the lines a log
// pane keeps. New slots hold {null, -1, LINE_NONE}. Whether the texts are owned is the user's
// choice: the array never frees them. The capacity grows by an eighth of the size, at least 4
// and at most 1024 slots at a time.
class LineEntryArray {
public:
    int GetSize() const { return static_cast<int>(m_entries.size()); }
    LineEntry &operator[](int index) { return m_entries[static_cast<std::size_t>(index)]; }
    const LineEntry &operator[](int index) const { return m_entries[static_cast<std::size_t>(index)]; }
    const LineEntry *GetData() const { return m_entries.data(); }
    // Grows with empty slots or cuts the end (a negative size counts as 0).
    void SetSize(int size);
    void Add(const LineEntry &entry);
    // Removes count slots from index (clamped to the array), moving the rest up.
    void RemoveAt(int index, int count = 1);

private:
    void Reserve(std::size_t needed);
    std::vector<LineEntry> m_entries;
};

// Growable array of received lines. Slots keep their position; storing into a used slot frees
// the old text. Freeing deletes every text and releases the storage.
class ReplyLineArray {
public:
    ReplyLineArray() = default;
    ReplyLineArray(const ReplyLineArray &) = delete;
    ReplyLineArray &operator=(const ReplyLineArray &) = delete;
    ~ReplyLineArray() { FreeAll(); }

    int GetSize() const { return static_cast<int>(m_lines.size()); }
    const ReplyLine &operator[](int index) const { return m_lines[static_cast<std::size_t>(index)]; }
    // Stores an owned text (from malloc) at index, growing the array as needed.
    void SetAt(int index, char *text, int length);
    // Frees the text of one slot; the slot stays, as {null, -1}.
    void FreeAt(int index);
    void FreeAll();

private:
    std::vector<ReplyLine> m_lines;
};

// Splitter state of one connection: the unfinished line and the byte before the next one.
struct PartialLine {
    PartialLine() { buffer.reserve(512); }
    void Clear() { buffer.clear(); previous = 0; dropping = false; }

    std::vector<char> buffer;   // bytes of the unfinished line
    unsigned char previous = 0; // last byte seen
    bool dropping = false;      // the current line was cut; bytes up to its LF are dropped
    int cutLines = 0;           // lines cut so far (the caller logs and resets it)
};

// The longest line kept; longer lines are cut to this many bytes.
const int MaxLineLength = 8192;

// Appends the complete lines among count bytes to lines, starting at index lineCount, which it
// advances. Returns the number of bytes consumed (always count), or -1 for a null pointer or a
// count below 1.
int SplitLines(const unsigned char *bytes, int count, ReplyLineArray &lines, int &lineCount,
               PartialLine &partial);
