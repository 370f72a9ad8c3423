// CString (see cstring.h) and the code-page tables behind its multibyte-aware members.
#include "cstring.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "exceptions.h"
#include "module_state.h"

namespace {

// Per code page: which bytes start a double-byte character, and the single-byte
// upper/lower case mappings. Built once per code page from the system's
// conversion tables and kept for the life of the process.
struct CodePageTables
{
    // All three tables are indexed by the byte as an unsigned value, 0 to 255, so code holding a
    // plain char must cast it first: where char is signed, bytes from 0x80 up would give a
    // negative index.
    bool lead[256];
    unsigned char upper[256];
    unsigned char lower[256];
};

// Fills t in layers: ASCII case rules first, then the lead bytes, then letters from 0x80 up. Each
// early return or skipped byte therefore leaves a usable table in which bytes without a known
// mapping map to themselves.
void build_tables(UINT codePage, CodePageTables& t)
{
    for (int b = 0; b < 256; ++b) {
        t.lead[b] = false;
        t.upper[b] = t.lower[b] = static_cast<unsigned char>(b);
        if (b >= 'a' && b <= 'z')
            t.upper[b] = static_cast<unsigned char>(b - 'a' + 'A');
        if (b >= 'A' && b <= 'Z')
            t.lower[b] = static_cast<unsigned char>(b - 'A' + 'a');
    }
    CPINFO info{};
    if (!GetCPInfo(codePage, &info))
        return;  // unknown page: ASCII rules only
    // LeadByte holds inclusive first/last pairs closed by zeros. Code page 932, for instance,
    // reports 0x81-0x9F and 0xE0-0xFC, so the loop runs twice and marks both ranges.
    for (int i = 0; i + 1 < MAX_LEADBYTES && info.LeadByte[i] != 0; i += 2) {
        for (int b = info.LeadByte[i]; b <= info.LeadByte[i + 1]; ++b)
            t.lead[b] = true;
    }
    // Pages with characters longer than two bytes (UTF-8) have no single-byte
    // letters beyond ASCII.
    if (info.MaxCharSize > 2)
        return;
    // The system's case mapping works on UTF-16, so each high byte goes to a wide character,
    // through the mapping and back. In code page 1252, 0xE9 becomes U+00E9, its upper case is
    // U+00C9, and upper[0xE9] ends up as 0xC9.
    for (int b = 0x80; b < 256; ++b) {
        if (t.lead[b])
            continue;
        char in = static_cast<char>(b);
        WCHAR w = 0;
        // MB_ERR_INVALID_CHARS makes the conversion fail for bytes the page does not assign; those
        // keep their identity mapping.
        if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, &in, 1, &w, 1) != 1)
            continue;
        for (int dir = 0; dir < 2; ++dir) {
            WCHAR mapped = w;
            if (dir == 0)
                CharUpperBuffW(&mapped, 1);
            else
                CharLowerBuffW(&mapped, 1);
            if (mapped == w)
                continue;
            char out = 0;
            BOOL usedDefault = FALSE;
            // A mapped letter that needs more than one byte, or that the page can only render as
            // its default character, is dropped. Case changes thus stay one byte for one byte and
            // do not turn a letter into a placeholder.
            if (WideCharToMultiByte(codePage, 0, &mapped, 1, &out, 1, nullptr, &usedDefault) != 1
                || usedDefault)
                continue;
            (dir == 0 ? t.upper : t.lower)[b] = static_cast<unsigned char>(out);
        }
    }
}

// Returns the tables of one real code page, building them on first request. The reference stays
// valid after the lock is released because each table has its own heap block, entries are not
// erased, and nothing writes to a table once it is built.
const CodePageTables& tables_for_page(UINT codePage)
{
    static std::mutex lock;
    static std::map<UINT, std::unique_ptr<CodePageTables>> cache;
    // Held during the build as well, so two threads asking for a new page cannot both fill the
    // slot or see it half filled.
    std::lock_guard<std::mutex> guard(lock);
    auto& slot = cache[codePage];
    if (!slot) {
        slot = std::make_unique<CodePageTables>();
        build_tables(codePage, *slot);
    }
    return *slot;
}

// The ANSI code page does not change while the process runs, so its tables
// are looked up once.
const CodePageTables& acp()
{
    static const CodePageTables& tables = tables_for_page(GetACP());
    return tables;
}

// CP_ACP is an alias, not a page number of its own, so it and the actual ANSI page number both
// lead to the same tables. That path also avoids taking the cache lock after the first call.
const CodePageTables& tables_for(UINT codePage)
{
    if (codePage == CP_ACP || codePage == GetACP())
        return acp();
    return tables_for_page(codePage);
}

// Length in bytes of the character at p[i]: 2 for a lead byte followed by a
// trail byte, else 1 (a lead byte at the very end stands alone).
inline int char_len(const CodePageTables& t, const char* p, int len, int i)
{
    return (t.lead[static_cast<unsigned char>(p[i])] && i + 1 < len) ? 2 : 1;
}

inline bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// True when the character of chLen bytes at p is one of the characters of set.
bool in_set(const CodePageTables& t, const char* p, int chLen, LPCSTR set)
{
    int setLen = static_cast<int>(std::strlen(set));
    // The set is stepped through by character too, so a single byte cannot match the trail byte of
    // a double-byte member, and a double-byte character matches only as a pair. An empty set
    // matches nothing.
    for (int i = 0; i < setLen;) {
        int n = char_len(t, set, setLen, i);
        if (n == chLen && std::memcmp(set + i, p, n) == 0)
            return true;
        i += n;
    }
    return false;
}

// Applied before the casts to size_t, where a negative int would turn into a huge position or
// count.
int clamp_nonneg(int v)
{
    return v < 0 ? 0 : v;
}

}  // namespace

// Compares character by character after folding single bytes to lower case. Folding down rather
// than up decides the order of the characters between the cases: '_' (0x5F) sorts before 'Z',
// which is compared as 'z' (0x7A). Lengths are explicit, so neither text needs a terminating NUL
// and embedded NULs are compared like other bytes.
int AfxCompareNoCase(LPCSTR a, int aLength, LPCSTR b, int bLength, UINT codePage)
{
    const CodePageTables& t = tables_for(codePage);
    int i = 0, j = 0;
    while (i < aLength && j < bLength) {
        int na = char_len(t, a, aLength, i);
        int nb = char_len(t, b, bLength, j);
        unsigned ca, cb;
        if (na == 1)
            ca = t.lower[static_cast<unsigned char>(a[i])];
        else
            ca = (static_cast<unsigned char>(a[i]) << 8) | static_cast<unsigned char>(a[i + 1]);
        if (nb == 1)
            cb = t.lower[static_cast<unsigned char>(b[j])];
        else
            cb = (static_cast<unsigned char>(b[j]) << 8) | static_cast<unsigned char>(b[j + 1]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        i += na;
        j += nb;
    }
    // All characters up to here were equal, so the text with bytes left over is the greater one:
    // "abc" against "AB" gives 1.
    if (i < aLength)
        return 1;
    if (j < bLength)
        return -1;
    return 0;
}

// Maps the buffer in place. Only single-byte characters change: in code page 932 a trail byte may
// have the value of an ASCII letter such as 0x61, and altering it would produce a different
// character. The byte length stays the same.
static void map_case(LPSTR psz, int nLength, UINT codePage, bool upper)
{
    const CodePageTables& t = tables_for(codePage);
    const unsigned char* map = upper ? t.upper : t.lower;
    for (int i = 0; i < nLength;) {
        int n = char_len(t, psz, nLength, i);
        if (n == 1)
            psz[i] = static_cast<char>(map[static_cast<unsigned char>(psz[i])]);
        i += n;
    }
}

void AfxMakeUpper(LPSTR psz, int nLength, UINT codePage)
{
    map_case(psz, nLength, codePage, true);
}

void AfxMakeLower(LPSTR psz, int nLength, UINT codePage)
{
    map_case(psz, nLength, codePage, false);
}

CString::CString(LPCSTR psz)
{
    if (psz != nullptr)
        m_str = psz;
}

// A null pointer or a length of zero or less leaves the string empty. AfxExtractSubString relies
// on this for fields without text.
CString::CString(LPCSTR pch, int nLength)
{
    if (pch != nullptr && nLength > 0)
        m_str.assign(pch, static_cast<size_t>(nLength));
}

CString::CString(const unsigned char* psz)
    : CString(reinterpret_cast<LPCSTR>(psz))
{
}

CString::CString(char ch, int nRepeat)
{
    if (nRepeat > 0)
        m_str.assign(static_cast<size_t>(nRepeat), ch);
}

// The index must be below GetLength(); unlike c_str(), this does not give access to the
// terminating NUL, so an empty string has no valid index.
char CString::GetAt(int nIndex) const
{
    if (nIndex < 0 || nIndex >= GetLength())
        AfxThrowInvalidArgException();
    return m_str[static_cast<size_t>(nIndex)];
}

void CString::SetAt(int nIndex, char ch)
{
    if (nIndex < 0 || nIndex >= GetLength())
        AfxThrowInvalidArgException();
    m_str[static_cast<size_t>(nIndex)] = ch;
}

CString& CString::operator=(LPCSTR psz)
{
    if (psz == nullptr)
        m_str.clear();
    else
        m_str = psz;  // std::string copes with psz pointing into m_str
    return *this;
}

CString& CString::operator=(char ch)
{
    m_str.assign(1, ch);
    return *this;
}

CString& CString::operator+=(LPCSTR psz)
{
    if (psz != nullptr)
        m_str += psz;
    return *this;
}

CString operator+(const CString& a, const CString& b)
{
    return CString(a.m_str + b.m_str);
}

// The mixed forms work on a copy and go through operator+=, so a null pointer operand adds
// nothing.
CString operator+(const CString& a, LPCSTR b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(LPCSTR a, const CString& b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(const CString& a, char b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(char a, const CString& b)
{
    CString r(a);
    r += b;
    return r;
}

int CString::Compare(LPCSTR psz) const
{
    // strcmp semantics: stops at the first NUL, compares as unsigned bytes.
    int r = std::strcmp(m_str.c_str(), psz != nullptr ? psz : "");
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// Both lengths are taken up to the first NUL, so, as in Compare, bytes after an embedded NUL play
// no part, although AfxCompareNoCase itself could handle them.
int CString::CompareNoCase(LPCSTR psz) const
{
    if (psz == nullptr)
        psz = "";
    return AfxCompareNoCase(m_str.c_str(), static_cast<int>(std::strlen(m_str.c_str())),
                            psz, static_cast<int>(std::strlen(psz)), CP_ACP);
}

// CompareStringA reports 1, 2 or 3 for less, equal and greater; subtracting CSTR_EQUAL (2) turns
// that into -1, 0 or 1. The length -1 makes it read up to the terminating NUL.
int CString::Collate(LPCSTR psz) const
{
    return CompareStringA(LOCALE_USER_DEFAULT, 0, m_str.c_str(), -1,
                          psz != nullptr ? psz : "", -1) - CSTR_EQUAL;
}

int CString::CollateNoCase(LPCSTR psz) const
{
    return CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, m_str.c_str(), -1,
                          psz != nullptr ? psz : "", -1) - CSTR_EQUAL;
}

CString CString::Mid(int nFirst) const
{
    return Mid(nFirst, GetLength());
}

CString CString::Mid(int nFirst, int nCount) const
{
    int len = GetLength();
    nFirst = std::min(clamp_nonneg(nFirst), len);
    // nFirst must be clamped before this line so that len - nFirst cannot be negative and substr
    // cannot throw. With 5 bytes, Mid(3, 10) gives nFirst 3 and nCount min(10, 2) = 2; Mid(9, 1)
    // gives nFirst 5 and nCount 0. Positions are bytes, so a cut can fall inside a double-byte
    // character.
    nCount = std::min(clamp_nonneg(nCount), len - nFirst);
    return CString(m_str.substr(static_cast<size_t>(nFirst), static_cast<size_t>(nCount)));
}

CString CString::Left(int nCount) const
{
    return Mid(0, nCount);
}

CString CString::Right(int nCount) const
{
    int len = GetLength();
    // The count is cut first because the start is computed from it: without that, Right(8) on 5
    // bytes would start at -3.
    nCount = std::min(clamp_nonneg(nCount), len);
    return Mid(len - nCount, nCount);
}

CString CString::SpanIncluding(LPCSTR pszCharSet) const
{
    const CodePageTables& t = acp();
    const char* p = m_str.c_str();
    int len = GetLength();
    int i = 0;
    while (i < len) {
        int n = char_len(t, p, len, i);
        if (!in_set(t, p + i, n, pszCharSet))
            break;
        i += n;
    }
    // i has advanced by whole characters only, so the cut does not split a double-byte character.
    return Left(i);
}

CString CString::SpanExcluding(LPCSTR pszCharSet) const
{
    // A null set makes FindOneOf return -1, as does a set without a match, and both give the whole
    // string.
    int i = FindOneOf(pszCharSet);
    return i < 0 ? *this : Left(i);
}

void CString::MakeUpper()
{
    AfxMakeUpper(m_str.data(), GetLength(), CP_ACP);
}

void CString::MakeLower()
{
    AfxMakeLower(m_str.data(), GetLength(), CP_ACP);
}

void CString::MakeReverse()
{
    // Reverse the bytes, then put each double-byte character back in order.
    const CodePageTables& t = acp();
    int len = GetLength();
    std::string r(m_str.rbegin(), m_str.rend());
    for (int i = 0; i < len;) {
        int n = char_len(t, m_str.data(), len, i);
        // The pair at i and i + 1 sits reversed at len - i - 2 and len - i - 1 in r. For the bytes
        // A, L, T with L a lead byte, r starts as T L A; at i = 1 the swap of r[1] and r[0] gives
        // L T A. The walk reads m_str, which is still in its original order, because lead bytes
        // cannot be recognised in r.
        if (n == 2)
            std::swap(r[static_cast<size_t>(len - i - 1)], r[static_cast<size_t>(len - i - 2)]);
        i += n;
    }
    m_str.swap(r);
}

int CString::Replace(char chOld, char chNew)
{
    int count = 0;
    // Replacing a character by itself reports 0 changes even when it occurs.
    if (chOld == chNew)
        return 0;
    const CodePageTables& t = acp();
    int len = GetLength();
    for (int i = 0; i < len;) {
        int n = char_len(t, m_str.data(), len, i);
        if (n == 1 && m_str[i] == chOld) {
            m_str[i] = chNew;
            ++count;
        }
        i += n;
    }
    return count;
}

// Builds the new text in a separate string, scanning the original from left to right. Matches are
// tried only where a character starts, and inserted text is not searched again: "aaa" with "aa"
// replaced by "b" becomes "ba" with a count of 1.
int CString::Replace(LPCSTR pszOld, LPCSTR pszNew)
{
    // An empty search text would match at every position without advancing i, so the loop would
    // not end.
    if (pszOld == nullptr || *pszOld == '\0')
        return 0;
    if (pszNew == nullptr)
        pszNew = "";
    std::string oldText(pszOld), newText(pszNew);
    std::string result;
    int count = 0;
    int len = GetLength();
    const CodePageTables& t = acp();
    for (int i = 0; i < len;) {
        if (m_str.compare(static_cast<size_t>(i), oldText.size(), oldText) == 0) {
            result += newText;
            i += static_cast<int>(oldText.size());
            ++count;
            continue;
        }
        int n = char_len(t, m_str.data(), len, i);
        result.append(m_str, static_cast<size_t>(i), static_cast<size_t>(n));
        i += n;
    }
    if (count > 0)
        m_str.swap(result);
    return count;
}

// Drops the single-byte characters equal to ch and copies the rest by whole character, so a trail
// byte with the same value survives. Returns the number removed.
int CString::Remove(char ch)
{
    const CodePageTables& t = acp();
    std::string result;
    int len = GetLength();
    int count = 0;
    for (int i = 0; i < len;) {
        int n = char_len(t, m_str.data(), len, i);
        if (n == 1 && m_str[i] == ch)
            ++count;
        else
            result.append(m_str, static_cast<size_t>(i), static_cast<size_t>(n));
        i += n;
    }
    m_str.swap(result);
    return count;
}

int CString::Insert(int nIndex, char ch)
{
    // A position past the end appends and a negative one inserts at the front.
    nIndex = std::min(clamp_nonneg(nIndex), GetLength());
    m_str.insert(static_cast<size_t>(nIndex), 1, ch);
    return GetLength();
}

int CString::Insert(int nIndex, LPCSTR psz)
{
    if (psz == nullptr)
        return GetLength();
    nIndex = std::min(clamp_nonneg(nIndex), GetLength());
    m_str.insert(static_cast<size_t>(nIndex), psz);
    return GetLength();
}

int CString::Delete(int nIndex, int nCount)
{
    int len = GetLength();
    nIndex = clamp_nonneg(nIndex);
    // erase throws for a position beyond the end, hence the test on nIndex. The count is limited
    // by subtraction because nIndex + nCount could overflow for a large nCount.
    if (nIndex < len && nCount > 0)
        m_str.erase(static_cast<size_t>(nIndex), static_cast<size_t>(std::min(nCount, len - nIndex)));
    return GetLength();
}

// Formats into a buffer apart from m_str and replaces m_str only at the end, so an argument may
// point into this very string, as in s.Format("%s!", (LPCSTR)s). The arguments may have to be read
// twice, and a va_list cannot be reused after vsnprintf has consumed it, so each pass works on its
// own copy and args stays the caller's to end.
void CString::FormatV(LPCSTR pszFormat, va_list args)
{
    if (pszFormat == nullptr) {
        m_str.clear();
        return;
    }
    char small[256];
    va_list copy;
    va_copy(copy, args);
    int needed = std::vsnprintf(small, sizeof small, pszFormat, copy);
    va_end(copy);
    if (needed < 0) {
        // The runtime rejected the format; leave the string empty rather than half-written.
        m_str.clear();
        return;
    }
    // needed does not count the terminating NUL, so 255 characters still fit in small, while 256
    // take the second pass with an exactly sized string.
    if (static_cast<size_t>(needed) < sizeof small) {
        m_str.assign(small, static_cast<size_t>(needed));
        return;
    }
    std::string out(static_cast<size_t>(needed), '\0');
    va_copy(copy, args);
    // The size passed includes the NUL, which lands on the terminator that std::string keeps
    // behind its last byte.
    std::vsnprintf(out.data(), out.size() + 1, pszFormat, copy);
    va_end(copy);
    m_str.swap(out);
}

void CString::Format(LPCSTR pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    FormatV(pszFormat, args);
    va_end(args);
}

void CString::Format(UINT nFormatID, ...)
{
    CString format;
    // When the string cannot be loaded, format stays empty and so does the result.
    format.LoadString(nFormatID);
    va_list args;
    va_start(args, nFormatID);
    FormatV(format, args);
    va_end(args);
}

void CString::AppendFormat(LPCSTR pszFormat, ...)
{
    // The new part is formatted completely before m_str is touched, so arguments may refer to the
    // current contents, and a rejected format appends nothing.
    CString more;
    va_list args;
    va_start(args, pszFormat);
    more.FormatV(pszFormat, args);
    va_end(args);
    m_str += more.m_str;
}

void CString::TrimLeft()
{
    size_t i = 0;
    // Looking at single bytes is enough from this side: a lead byte is reached before its trail
    // byte and is not a blank, so the scan stops there.
    while (i < m_str.size() && is_space(m_str[i]))
        ++i;
    m_str.erase(0, i);
}

void CString::TrimLeft(char chTarget)
{
    size_t i = 0;
    while (i < m_str.size() && m_str[i] == chTarget)
        ++i;
    m_str.erase(0, i);
}

void CString::TrimLeft(LPCSTR pszTargets)
{
    if (pszTargets == nullptr)
        return;
    const CodePageTables& t = acp();
    int len = GetLength();
    int i = 0;
    while (i < len) {
        int n = char_len(t, m_str.data(), len, i);
        if (!in_set(t, m_str.data() + i, n, pszTargets))
            break;
        i += n;
    }
    m_str.erase(0, static_cast<size_t>(i));
}

void CString::TrimRight()
{
    // Walk forwards so that a trail byte that looks like a blank is not cut.
    const CodePageTables& t = acp();
    int len = GetLength();
    // keep is the end of the last character that must stay. For "a b  " it becomes 1 at 'a' and 3
    // at 'b', and the two final blanks leave it at 3. A string of blanks only leaves it at 0 and
    // is emptied.
    int keep = 0;
    for (int i = 0; i < len;) {
        int n = char_len(t, m_str.data(), len, i);
        if (n > 1 || !is_space(m_str[i]))
            keep = i + n;
        i += n;
    }
    m_str.resize(static_cast<size_t>(keep));
}

void CString::TrimRight(char chTarget)
{
    const CodePageTables& t = acp();
    int len = GetLength();
    int keep = 0;
    for (int i = 0; i < len;) {
        int n = char_len(t, m_str.data(), len, i);
        // A double-byte character is kept whatever its trail byte. In code page 932 that byte can
        // be 0x5C, so trimming a backslash must not cut such a character in half.
        if (n > 1 || m_str[i] != chTarget)
            keep = i + n;
        i += n;
    }
    m_str.resize(static_cast<size_t>(keep));
}

void CString::TrimRight(LPCSTR pszTargets)
{
    if (pszTargets == nullptr)
        return;
    const CodePageTables& t = acp();
    int len = GetLength();
    int keep = 0;
    for (int i = 0; i < len;) {
        int n = char_len(t, m_str.data(), len, i);
        // Here double-byte characters can be trimmed as well, since in_set compares whole
        // characters.
        if (!in_set(t, m_str.data() + i, n, pszTargets))
            keep = i + n;
        i += n;
    }
    m_str.resize(static_cast<size_t>(keep));
}

int CString::Find(char ch, int nStart) const
{
    const CodePageTables& t = acp();
    int len = GetLength();
    if (nStart < 0)
        nStart = 0;
    // Step character by character from the start, so that nStart inside a
    // double-byte character does not match its trail byte.
    for (int i = 0; i < len;) {
        int n = char_len(t, m_str.data(), len, i);
        if (i >= nStart && n == 1 && m_str[i] == ch)
            return i;
        i += n;
    }
    return -1;
}

int CString::Find(LPCSTR pszSub, int nStart) const
{
    if (pszSub == nullptr)
        return -1;
    const CodePageTables& t = acp();
    int len = GetLength();
    if (nStart < 0)
        nStart = 0;
    // Must come before the test for an empty substring: on "abc", Find("", 3) gives 3 but Find("",
    // 4) gives -1.
    if (nStart > len)
        return -1;
    size_t subLen = std::strlen(pszSub);
    if (subLen == 0)
        return nStart;
    for (int i = 0; i < len;) {
        // Near the end, compare sees fewer than subLen bytes and reports a difference, so no
        // separate bounds check is needed.
        if (i >= nStart && m_str.compare(static_cast<size_t>(i), subLen, pszSub) == 0)
            return i;
        i += char_len(t, m_str.data(), len, i);
    }
    return -1;
}

// Scans forwards and remembers the last match, because going backwards it is not possible to tell
// from a byte alone whether it is a trail byte.
int CString::ReverseFind(char ch) const
{
    const CodePageTables& t = acp();
    int len = GetLength();
    int found = -1;
    for (int i = 0; i < len;) {
        int n = char_len(t, m_str.data(), len, i);
        if (n == 1 && m_str[i] == ch)
            found = i;
        i += n;
    }
    return found;
}

int CString::FindOneOf(LPCSTR pszCharSet) const
{
    if (pszCharSet == nullptr)
        return -1;
    const CodePageTables& t = acp();
    int len = GetLength();
    for (int i = 0; i < len;) {
        int n = char_len(t, m_str.data(), len, i);
        if (in_set(t, m_str.data() + i, n, pszCharSet))
            return i;
        i += n;
    }
    return -1;
}

BOOL CString::LoadString(UINT nID)
{
    // Cleared first so that each failure return below leaves an empty string rather than the
    // previous text.
    m_str.clear();
    // String resources live in blocks of 16; the block holding nID is named nID / 16 + 1.
    LPCSTR blockName = MAKEINTRESOURCEA((nID >> 4) + 1);
    HINSTANCE hModule = AfxFindResourceHandle(blockName, MAKEINTRESOURCEA(6) /* RT_STRING */);
    const WCHAR* text = nullptr;
    // With a buffer size of 0, LoadStringW copies nothing and instead stores a pointer to the
    // resource's own text in text. That text is read-only and need not end in a NUL, so the
    // returned length has to go with it from here on.
    int length = LoadStringW(hModule, nID, reinterpret_cast<LPWSTR>(&text), 0);
    if (length <= 0 || text == nullptr)
        return FALSE;
    // The first call only measures. Because the length is given explicitly, bytes does not include
    // a NUL, and m_str can be sized to exactly that.
    int bytes = WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return FALSE;
    m_str.resize(static_cast<size_t>(bytes));
    WideCharToMultiByte(CP_ACP, 0, text, length, m_str.data(), bytes, nullptr, nullptr);
    return TRUE;
}

// Growing the string pads it with NULs, and GetLength() reports the padded size until
// ReleaseBuffer is called. After GetBuffer(10) on "abc" the length is 10; if the caller writes
// "hello" with its NUL, ReleaseBuffer() sets it to 5. The pointer is valid only until the string
// is next reallocated.
LPSTR CString::GetBuffer(int nMinBufLength)
{
    if (nMinBufLength > GetLength())
        m_str.resize(static_cast<size_t>(nMinBufLength));
    return m_str.data();
}

void CString::ReleaseBuffer(int nNewLength)
{
    // The search is bounded by the string's size, so a buffer filled without any NUL keeps its
    // full length.
    if (nNewLength < 0)
        nNewLength = static_cast<int>(strnlen(m_str.data(), m_str.size()));
    // Only shortens: a length larger than the buffer is ignored.
    if (nNewLength < GetLength())
        m_str.resize(static_cast<size_t>(nNewLength));
}

// The length is final at once, without a ReleaseBuffer call. Shrinking cuts the text, growing adds
// NULs, and a negative length counts as 0.
LPSTR CString::GetBufferSetLength(int nNewLength)
{
    m_str.resize(static_cast<size_t>(clamp_nonneg(nNewLength)));
    return m_str.data();
}

// The comparison operators all rest on Compare, so they use unsigned byte order, ignore what
// follows an embedded NUL and treat a null pointer as the empty string.
bool operator==(const CString& a, const CString& b) { return a.Compare(b) == 0; }
bool operator==(const CString& a, LPCSTR b) { return a.Compare(b) == 0; }
bool operator==(LPCSTR a, const CString& b) { return b.Compare(a) == 0; }
bool operator!=(const CString& a, const CString& b) { return !(a == b); }
bool operator!=(const CString& a, LPCSTR b) { return !(a == b); }
bool operator!=(LPCSTR a, const CString& b) { return !(a == b); }
bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }
bool operator<(const CString& a, LPCSTR b) { return a.Compare(b) < 0; }
// Compare needs the CString on its left, so forms with the pointer first swap the operands and
// mirror the test: a < b becomes b.Compare(a) > 0.
bool operator<(LPCSTR a, const CString& b) { return b.Compare(a) > 0; }
bool operator>(const CString& a, const CString& b) { return a.Compare(b) > 0; }
bool operator>(const CString& a, LPCSTR b) { return a.Compare(b) > 0; }
bool operator>(LPCSTR a, const CString& b) { return b.Compare(a) < 0; }
bool operator<=(const CString& a, const CString& b) { return a.Compare(b) <= 0; }
bool operator<=(const CString& a, LPCSTR b) { return a.Compare(b) <= 0; }
bool operator<=(LPCSTR a, const CString& b) { return b.Compare(a) >= 0; }
bool operator>=(const CString& a, const CString& b) { return a.Compare(b) >= 0; }
bool operator>=(const CString& a, LPCSTR b) { return a.Compare(b) >= 0; }
bool operator>=(LPCSTR a, const CString& b) { return b.Compare(a) <= 0; }

void AfxFormatStrings(CString& rString, LPCSTR lpszFormat, const LPCSTR* rglpsz, int nString)
{
    rString.Empty();
    if (lpszFormat == nullptr)
        return;
    for (const char* p = lpszFormat; *p != '\0'; ++p) {
        // Reading p[1] is within bounds, as *p is not the NUL. Only one digit is taken, so "%10"
        // is the first text followed by '0'. In "%%1" the first '%' is copied and the "%1" after
        // it is still replaced.
        if (p[0] == '%' && p[1] >= '1' && p[1] <= '9') {
            int index = p[1] - '1';
            // "%3" gives index 2, which with two texts adds nothing, yet the placeholder is still
            // skipped and does not appear in the result. Inserted texts are not scanned for
            // placeholders themselves.
            if (index < nString && rglpsz != nullptr && rglpsz[index] != nullptr)
                rString += rglpsz[index];
            ++p;
        } else {
            rString += *p;
        }
    }
}

void AfxFormatString1(CString& rString, UINT nIDS, LPCSTR lpsz1)
{
    CString format;
    format.LoadString(nIDS);
    AfxFormatStrings(rString, format, &lpsz1, 1);
}

void AfxFormatString2(CString& rString, UINT nIDS, LPCSTR lpsz1, LPCSTR lpsz2)
{
    CString format;
    format.LoadString(nIDS);
    const LPCSTR texts[2] = { lpsz1, lpsz2 };
    AfxFormatStrings(rString, format, texts, 2);
}

BOOL AfxExtractSubString(CString& rString, LPCSTR lpszFullString, int iSubString, char chSep)
{
    rString.Empty();
    if (lpszFullString == nullptr || iSubString < 0)
        return FALSE;
    const char* p = lpszFullString;
    // Each round moves p just past the next separator. In "a\nb\n", field 2 starts at the final
    // NUL and is an empty field with TRUE; for field 3 the third search finds no separator and the
    // result is FALSE.
    while (iSubString-- > 0) {
        p = std::strchr(p, chSep);
        if (p == nullptr)
            return FALSE;
        ++p;
    }
    // The last field has no separator after it and runs to the end of the text.
    const char* end = std::strchr(p, chSep);
    rString = CString(p, end != nullptr ? static_cast<int>(end - p) : static_cast<int>(std::strlen(p)));
    return TRUE;
}
