// Line splitting of received bytes (see line_splitter.h).
#include "line_splitter.h"

#include <cstdlib>
#include <cstring>

void ReplyLineArray::SetAt(int index, char *text, int length)
{
    if (index < 0)
        return;
    // The slots between the old end and index are created empty, as {null, -1}. With 80 lines
    // stored and a full vector, storing at index 80 reserves 80 + 10 slots.
    if (static_cast<size_t>(index) >= m_lines.size()) {
        // The framework's rule: grow by an eighth of the size, at least 4 and at most 1024 slots.
        size_t step = m_lines.size() / 8;
        step = step < 4 ? 4 : (step > 1024 ? 1024 : step);
        if (m_lines.capacity() < static_cast<size_t>(index) + 1)
            m_lines.reserve(static_cast<size_t>(index) + step);
        m_lines.resize(static_cast<size_t>(index) + 1);
    }
    ReplyLine &slot = m_lines[static_cast<size_t>(index)];
    // A slot that was never filled or was freed holds null, which free ignores.
    std::free(slot.text);
    slot.text = text;
    slot.length = length;
}

void ReplyLineArray::FreeAt(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_lines.size())
        return;
    ReplyLine &slot = m_lines[static_cast<size_t>(index)];
    std::free(slot.text);
    slot.text = nullptr;
    slot.length = -1;
}

void ReplyLineArray::FreeAll()
{
    for (ReplyLine &line : m_lines)
        std::free(line.text);
    // Emptying the array makes a second call harmless, such as the destructor's after an explicit
    // FreeAll.
    m_lines.clear();
    m_lines.shrink_to_fit();
}

// Ends the current line: moves the partial buffer into the next slot of lines.
static void finish_line(ReplyLineArray &lines, int &lineCount, PartialLine &partial)
{
    size_t len = partial.buffer.size();
    char *text = static_cast<char *>(std::malloc(len + 1));
    if (text) {
        // An empty buffer may have a null data pointer, so an empty line skips the copy and
        // becomes just the terminator with length 0.
        if (len)
            std::memcpy(text, partial.buffer.data(), len);
        text[len] = '\0';
        lines.SetAt(lineCount, text, static_cast<int>(len));
        ++lineCount;
    }
    // Clearing keeps the buffer's capacity for the next line. The previous byte is left alone, as
    // SplitLines maintains it.
    partial.buffer.clear();
    partial.dropping = false;
}

// Adds one byte to the unfinished line, cutting the line at MaxLineLength.
static void store_byte(PartialLine &partial, char byte)
{
    if (partial.dropping)
        return;
    // A line of exactly 8192 bytes is kept whole; the 8193rd byte starts the dropping, so each
    // long line is counted once.
    if (partial.buffer.size() >= static_cast<size_t>(MaxLineLength)) {
        partial.dropping = true;
        ++partial.cutLines;
        return;
    }
    partial.buffer.push_back(byte);
}

int SplitLines(const unsigned char *bytes, int count, ReplyLineArray &lines, int &lineCount,
               PartialLine &partial)
{
    if (!bytes || count < 1)
        return -1;
    for (int i = 0; i < count; ++i) {
        unsigned char b = bytes[i];
        if (b == '\r') {
            // not stored; only remembered for a following NUL
        } else if (b == '\n') {
            finish_line(lines, lineCount, partial);
        } else if (b == 0 && partial.previous == '\r') {
            // The CR was skipped when it arrived and is stored only now: "A", CR, NUL, "B", LF
            // gives a three-byte line with CR in the middle.
            store_byte(partial, '\r');
        } else {
            store_byte(partial, static_cast<char>(b));
        }
        // Kept in the PartialLine, so a CR ending one receive still pairs with a NUL opening the
        // next.
        partial.previous = b;
    }
    return count;
}

// --- LineEntryArray --------------------------------------------------------------------------

void LineEntryArray::Reserve(std::size_t needed)
{
    if (needed <= m_entries.capacity())
        return;
    std::size_t step = m_entries.size() / 8;
    if (step < 4)
        step = 4;
    if (step > 1024)
        step = 1024;
    // At 80 full slots, adding one entry grows the capacity to 90, while SetSize(200) reserves 200
    // directly.
    const std::size_t grown = m_entries.capacity() + step;
    m_entries.reserve(grown > needed ? grown : needed);
}

void LineEntryArray::SetSize(int size)
{
    const std::size_t wanted = size > 0 ? static_cast<std::size_t>(size) : 0;
    Reserve(wanted);
    m_entries.resize(wanted, LineEntry());
}

void LineEntryArray::Add(const LineEntry &entry)
{
    Reserve(m_entries.size() + 1);
    m_entries.push_back(entry);
}

void LineEntryArray::RemoveAt(int index, int count)
{
    const int size = GetSize();
    if (index < 0 || index >= size || count < 1)
        return;
    // Comparing with the remaining slots avoids overflow in index + count. With 10 entries, index
    // 7 and count 5 remove 3.
    if (count > size - index)
        count = size - index;
    m_entries.erase(m_entries.begin() + index, m_entries.begin() + index + count);
}
