// SimpleString: a small owned byte string of the FTP engine and the listing code.
//
// It holds one heap NUL-terminated byte string or nothing; "nothing" (a null pointer) stands for
// the empty text, and an empty source text never allocates. Allocation failures are reported
// through the results (null pointers, -2), never thrown, so that command building can turn them
// into the engine's out-of-memory code.
#pragma once

class SimpleString {
public:
    SimpleString() = default;
    // Copies the text; a null or empty text gives the empty string.
    explicit SimpleString(const char *text);
    // Copies count bytes and adds a NUL; a null text or a count below 1 gives the empty string.
    SimpleString(const char *text, int count);
    SimpleString(const SimpleString &other);
    SimpleString &operator=(const SimpleString &other);
    SimpleString(SimpleString &&other) noexcept;
    SimpleString &operator=(SimpleString &&other) noexcept;
    ~SimpleString();

    // The text, or null for the empty string.
    const char *Text() const { return m_text; }
    // The text, or "" for the empty string (never null).
    const char *c_str() const { return m_text ? m_text : ""; }
    bool IsEmpty() const { return m_text == nullptr || m_text[0] == '\0'; }

    // Replaces the string with a copy of the text. Returns the new pointer: null for an empty
    // text, or when out of memory (the string is then empty).
    const char *Assign(const char *text);
    // Appends the text. On the empty string this is Assign. An empty text changes nothing and
    // returns the current pointer. Out of memory returns null and keeps the old string.
    const char *Append(const char *text);
    // Frees the string.
    void Clear();

    // Byte count without the NUL; -1 for the empty (null) string.
    int Length() const;
    // Removes leading and trailing white space in place. Returns the new length: -1 for the null
    // string, 0 for an all-blank text (which stays allocated as "").
    int Trim();
    // Replaces every byte `from` by `to`; returns how many were replaced, -1 for the null string.
    int ReplaceAll(char from, char to);

private:
    char *m_text = nullptr;
};
