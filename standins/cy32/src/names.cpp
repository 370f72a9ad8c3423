// Name conversions and matching (see names.h).
#include "names.h"

#include <windows.h>

#include <vector>

namespace cy32 {

namespace {

// Converts in two calls: the first only measures, the second fills a buffer of that size.
// WC_NO_BEST_FIT_CHARS stops Windows from picking look-alike letters, so a character without an
// exact ANSI form becomes '_' and sets used_default, from which `lossless` is derived.
std::string wide_to_ansi(const std::wstring &wide, bool &lossless)
{
    lossless = true;
    if (wide.empty())
        return std::string();
    BOOL used_default = FALSE;
    int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                "_", &used_default);
    if (n <= 0)
        return std::string();
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()), out.data(), n, "_",
                        &used_default);
    lossless = !used_default;
    return out;
}

// Upper-case form of every ANSI byte, made once.
struct UpperTable {
    unsigned char map[256];
    UpperTable()
    {
        for (int i = 0; i < 256; ++i)
            map[i] = static_cast<unsigned char>(i);
        char buf[256];
        for (int i = 0; i < 256; ++i)
            buf[i] = static_cast<char>(i);
        // Starts at index 1, so byte 0 keeps the identity value from the first loop.
        CharUpperBuffA(buf + 1, 255);
        for (int i = 1; i < 256; ++i)
            map[i] = static_cast<unsigned char>(buf[i]);
        // Folding '\' into '/' here is what makes wildcard_match treat both separators as equal. A
        // lookup needs an unsigned index, because a plain char of 0x80 or above may be negative.
        map['\\'] = '/';
    }
};

const UpperTable &upper()
{
    // Built on the first call and shared by later ones.
    static const UpperTable table;
    return table;
}

}  // namespace

// Goes through UTF-16, as Windows has no direct conversion. MB_ERR_INVALID_CHARS makes the
// measuring call return 0 for malformed input, which is how false comes about; empty input is a
// success.
bool utf8_to_ansi(const std::string &utf8, std::string &out, bool &lossless)
{
    out.clear();
    lossless = true;
    if (utf8.empty())
        return true;
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    if (n <= 0)
        return false;
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    out = wide_to_ansi(wide, lossless);
    return true;
}

// Text of plain ASCII bytes is returned untouched, without a conversion. If Windows cannot convert
// the rest, the original bytes come back instead of an empty name.
std::string oem_to_ansi(const std::string &oem)
{
    bool ascii = true;
    for (unsigned char c : oem)
        if (c >= 0x80)
            ascii = false;
    if (ascii || oem.empty())
        return oem;
    int n = MultiByteToWideChar(CP_OEMCP, 0, oem.data(), static_cast<int>(oem.size()), nullptr, 0);
    if (n <= 0)
        return oem;
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_OEMCP, 0, oem.data(), static_cast<int>(oem.size()), wide.data(), n);
    bool lossless = true;
    return wide_to_ansi(wide, lossless);
}

// Walks the text one sequence at a time, the lead byte giving the number of continuation bytes.
// For E2 82 AC, E2 sets `extra` to 2, both followers have the form 10xxxxxx, and `i` moves on by
// 3. Pure ASCII gives false because `high` is never set.
bool looks_like_utf8(const std::string &text)
{
    bool high = false;
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        high = true;
        size_t extra;
        if (c >= 0xC2 && c <= 0xDF)
            extra = 1;
        else if (c >= 0xE0 && c <= 0xEF)
            extra = 2;
        else if (c >= 0xF0 && c <= 0xF4)
            extra = 3;
        else
            return false;
        for (size_t k = 1; k <= extra; ++k) {
            // A sequence cut off by the end of the text counts as invalid.
            if (i + k >= text.size())
                return false;
            unsigned char d = static_cast<unsigned char>(text[i + k]);
            if ((d & 0xC0) != 0x80)
                return false;
        }
        i += extra + 1;
    }
    return high;
}

// Matches greedily and remembers the latest '*'. With "*.txt" and "a.b.txt", the '.' at index 1
// matches but 'b' does not equal 't', so the star takes in more until ".txt" lines up at index 3.
bool wildcard_match(const std::string &pattern, const std::string &name)
{
    const unsigned char *map = upper().map;
    size_t p = 0, n = 0;
    size_t star = std::string::npos, mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || map[static_cast<unsigned char>(pattern[p])] ==
                                             map[static_cast<unsigned char>(name[n])])) {
            ++p;
            ++n;
        } else if (star != std::string::npos) {
            // Let the star swallow one more character and retry what follows it. Going back to an
            // earlier star is not needed, since the latest one can absorb the same characters.
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    // The name is used up, so the remaining pattern may only be stars, which match nothing.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

std::string windows_file_chars(const std::string &name)
{
    std::string out = name;
    for (char &c : out)
        if (c == '<' || c == '>' || c == '|' || c == '"' || c == '?' || c == '*')
            c = '_';
    return out;
}

std::string backslashes(const std::string &name)
{
    std::string out = name;
    for (char &c : out)
        if (c == '/')
            c = '\\';
    return out;
}

// Without a separator the whole path is returned; a path that ends in one gives an empty string.
std::string last_component(const std::string &path)
{
    size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace cy32
