// SimpleString (see simple_string.h).
#include "simple_string.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <utility>

// Heap copy of count bytes plus a NUL; null when out of memory.
static char *copy_bytes(const char *text, size_t count)
{
    char *p = static_cast<char *>(std::malloc(count + 1));
    if (p) {
        std::memcpy(p, text, count);
        p[count] = '\0';
    }
    return p;
}

SimpleString::SimpleString(const char *text)
{
    Assign(text);
}

SimpleString::SimpleString(const char *text, int count)
{
    // On a null text, a count below 1 or a failed allocation, m_text keeps its null initializer.
    if (text && count > 0)
        m_text = copy_bytes(text, static_cast<size_t>(count));
}

SimpleString::SimpleString(const SimpleString &other)
{
    Assign(other.m_text);
}

SimpleString &SimpleString::operator=(const SimpleString &other)
{
    if (this != &other)
        Assign(other.m_text);
    return *this;
}

// The source is left null, so its destructor frees nothing and the buffer has one owner.
SimpleString::SimpleString(SimpleString &&other) noexcept : m_text(std::exchange(other.m_text, nullptr))
{
}

SimpleString &SimpleString::operator=(SimpleString &&other) noexcept
{
    // Without this test a self-move would free the text and end up empty.
    if (this != &other) {
        Clear();
        m_text = std::exchange(other.m_text, nullptr);
    }
    return *this;
}

SimpleString::~SimpleString()
{
    Clear();
}

void SimpleString::Clear()
{
    std::free(m_text);
    // The reset lets a later Clear or the destructor run again, since freeing null does nothing.
    m_text = nullptr;
}

const char *SimpleString::Assign(const char *text)
{
    // Copy before freeing: the text may point into this very string.
    char *copy = (text && *text) ? copy_bytes(text, std::strlen(text)) : nullptr;
    Clear();
    m_text = copy;
    return m_text;
}

const char *SimpleString::Append(const char *text)
{
    if (!text || !*text)
        return m_text;
    if (!m_text)
        return Assign(text);
    size_t old_len = std::strlen(m_text);
    size_t add_len = std::strlen(text);
    char *joined = static_cast<char *>(std::malloc(old_len + add_len + 1));
    if (!joined)
        return nullptr;
    std::memcpy(joined, m_text, old_len);
    // The extra byte brings the NUL along. The old buffer is freed only after both copies, so the
    // text may point into this string: "ab" appended to itself takes 5 bytes and gives "abab".
    std::memcpy(joined + old_len, text, add_len + 1);
    std::free(m_text);
    m_text = joined;
    return m_text;
}

int SimpleString::Length() const
{
    return m_text ? static_cast<int>(std::strlen(m_text)) : -1;
}

int SimpleString::Trim()
{
    if (!m_text)
        return -1;
    size_t len = std::strlen(m_text);
    size_t start = 0;
    // The cast matters because isspace is undefined for negative values, which bytes above 0x7F
    // become where char is signed.
    while (start < len && std::isspace(static_cast<unsigned char>(m_text[start])))
        ++start;
    size_t end = len;
    while (end > start && std::isspace(static_cast<unsigned char>(m_text[end - 1])))
        --end;
    // The ranges can overlap, hence memmove. For " ab " start is 1 and end is 3: two bytes move to
    // the front and the NUL goes to index 2.
    std::memmove(m_text, m_text + start, end - start);
    m_text[end - start] = '\0';
    return static_cast<int>(end - start);
}

int SimpleString::ReplaceAll(char from, char to)
{
    if (!m_text)
        return -1;
    int replaced = 0;
    for (char *p = m_text; *p; ++p) {
        // A `from` of NUL never matches, as the loop stops there.
        if (*p == from) {
            *p = to;
            ++replaced;
        }
    }
    return replaced;
}
