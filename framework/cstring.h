// CString: the framework's byte string in the ANSI code page.
//
// A value type over std::string that keeps the familiar interface the
// programs were written against. Positions and lengths are byte counts; the
// searching, trimming and case functions step over double-byte characters of
// the ANSI code page, so a trail byte is never taken for a character of its
// own. Functions given out-of-range positions clamp them instead of failing
// (Mid, Left, Right, Insert, Delete), and searches from beyond the end find
// nothing.
//
// A CString is not a plain pointer: pass (LPCSTR)s, not s, to printf-style
// functions. Format and AppendFormat are checked by the compiler like printf
// (-Wformat), which reports a CString passed for %s; use %lld/%llu, not %I64d,
// for 64-bit numbers so that the check understands them.
#pragma once

#include <windows.h>

#include <cstdio>  // __MINGW_PRINTF_FORMAT
#include <string>

class CString
{
public:
    CString() = default;
    CString(const CString& other) = default;
    CString(CString&& other) noexcept = default;
    CString(LPCSTR psz);                       // null gives the empty string
    CString(LPCSTR pch, int nLength);          // exactly nLength bytes (NULs included)
    CString(const unsigned char* psz);
    explicit CString(char ch, int nRepeat = 1);
    explicit CString(const std::string& s) : m_str(s) {}
    ~CString() = default;

    // Size.
    int GetLength() const { return static_cast<int>(m_str.size()); }
    BOOL IsEmpty() const { return m_str.empty(); }
    void Empty() { m_str.clear(); }

    // Bytes. Out-of-range indexes throw CInvalidArgException.
    char GetAt(int nIndex) const;
    char operator[](int nIndex) const { return GetAt(nIndex); }
    void SetAt(int nIndex, char ch);
    operator LPCSTR() const { return m_str.c_str(); }
    const std::string& str() const { return m_str; }

    // Assignment and concatenation.
    CString& operator=(const CString& other) = default;
    CString& operator=(CString&& other) noexcept = default;
    CString& operator=(LPCSTR psz);
    CString& operator=(char ch);
    CString& operator+=(const CString& s) { m_str += s.m_str; return *this; }
    CString& operator+=(LPCSTR psz);
    CString& operator+=(char ch) { m_str += ch; return *this; }

    friend CString operator+(const CString& a, const CString& b);
    friend CString operator+(const CString& a, LPCSTR b);
    friend CString operator+(LPCSTR a, const CString& b);
    friend CString operator+(const CString& a, char b);
    friend CString operator+(char a, const CString& b);

    // Comparison: Compare is byte order (unsigned); CompareNoCase folds case
    // in the ANSI code page (accented letters too) and compares the folded
    // bytes; Collate/CollateNoCase use the user's locale. Results are <0, 0, >0.
    int Compare(LPCSTR psz) const;
    int CompareNoCase(LPCSTR psz) const;
    int Collate(LPCSTR psz) const;
    int CollateNoCase(LPCSTR psz) const;

    // Extraction. Counts beyond the string are cut to what is there; negative
    // positions and counts count as 0.
    CString Mid(int nFirst) const;
    CString Mid(int nFirst, int nCount) const;
    CString Left(int nCount) const;
    CString Right(int nCount) const;
    CString SpanIncluding(LPCSTR pszCharSet) const;  // leading run of characters in the set
    CString SpanExcluding(LPCSTR pszCharSet) const;  // leading run of characters not in the set

    // Case and order, in place.
    void MakeUpper();
    void MakeLower();
    void MakeReverse();  // double-byte characters keep their byte order

    // Editing. Each returns the new length or the number of changes made.
    int Replace(char chOld, char chNew);
    int Replace(LPCSTR pszOld, LPCSTR pszNew);
    int Remove(char ch);
    int Insert(int nIndex, char ch);
    int Insert(int nIndex, LPCSTR psz);
    int Delete(int nIndex, int nCount = 1);

    // Formatting with the C runtime's printf conventions; any length.
    void Format(LPCSTR pszFormat, ...) __attribute__((format(__MINGW_PRINTF_FORMAT, 2, 3)));
    void Format(UINT nFormatID, ...);  // format string from the string table
    void FormatV(LPCSTR pszFormat, va_list args);
    void AppendFormat(LPCSTR pszFormat, ...) __attribute__((format(__MINGW_PRINTF_FORMAT, 2, 3)));

    // White space is blank, tab, line feed, vertical tab, form feed and carriage return.
    void TrimLeft();
    void TrimLeft(char chTarget);
    void TrimLeft(LPCSTR pszTargets);
    void TrimRight();
    void TrimRight(char chTarget);
    void TrimRight(LPCSTR pszTargets);
    void Trim() { TrimRight(); TrimLeft(); }

    // Searching: byte index of the first match at or after nStart, -1 when
    // none. An empty substring is found at nStart when nStart is within the string.
    int Find(char ch, int nStart = 0) const;
    int Find(LPCSTR pszSub, int nStart = 0) const;
    int ReverseFind(char ch) const;
    int FindOneOf(LPCSTR pszCharSet) const;

    // Loads the string resource from the resource module (AfxGetResourceHandle),
    // converted to the ANSI code page. FALSE and an empty string when the
    // resource does not exist or is empty.
    BOOL LoadString(UINT nID);

    // Direct access to the bytes. GetBuffer returns room for at least
    // nMinBufLength bytes plus a terminating NUL; ReleaseBuffer(-1) takes the
    // length up to the first NUL, ReleaseBuffer(n) exactly n bytes (cut to the
    // buffer). Other members must not be used between the two calls.
    LPSTR GetBuffer(int nMinBufLength);
    void ReleaseBuffer(int nNewLength = -1);
    LPSTR GetBufferSetLength(int nNewLength);
    void FreeExtra() { m_str.shrink_to_fit(); }
    LPSTR LockBuffer() { return m_str.data(); }
    void UnlockBuffer() {}

private:
    std::string m_str;
};

bool operator==(const CString& a, const CString& b);
bool operator==(const CString& a, LPCSTR b);
bool operator==(LPCSTR a, const CString& b);
bool operator!=(const CString& a, const CString& b);
bool operator!=(const CString& a, LPCSTR b);
bool operator!=(LPCSTR a, const CString& b);
bool operator<(const CString& a, const CString& b);
bool operator<(const CString& a, LPCSTR b);
bool operator<(LPCSTR a, const CString& b);
bool operator>(const CString& a, const CString& b);
bool operator>(const CString& a, LPCSTR b);
bool operator>(LPCSTR a, const CString& b);
bool operator<=(const CString& a, const CString& b);
bool operator<=(const CString& a, LPCSTR b);
bool operator<=(LPCSTR a, const CString& b);
bool operator>=(const CString& a, const CString& b);
bool operator>=(const CString& a, LPCSTR b);
bool operator>=(LPCSTR a, const CString& b);

// Case folding and comparison in an explicit code page (CP_ACP for the
// system's ANSI page). CString's own members use CP_ACP; the code-page form
// exists so that behaviour for a given page can be checked anywhere.
int AfxCompareNoCase(LPCSTR a, int aLength, LPCSTR b, int bLength, UINT codePage);
void AfxMakeUpper(LPSTR psz, int nLength, UINT codePage);
void AfxMakeLower(LPSTR psz, int nLength, UINT codePage);

// Loads string nIDS and replaces each "%1" with lpsz1 (and "%2" with lpsz2);
// an empty result when the string does not exist.
void AfxFormatString1(CString& rString, UINT nIDS, LPCSTR lpsz1);
void AfxFormatString2(CString& rString, UINT nIDS, LPCSTR lpsz1, LPCSTR lpsz2);
// Replaces "%1".."%9" in lpszFormat with the texts of rglpsz (nString of
// them; a missing or null text counts as empty). "%%" is not special.
void AfxFormatStrings(CString& rString, LPCSTR lpszFormat, const LPCSTR* rglpsz, int nString);

// The iSubString-th field (from 0) of lpszFullString split at chSep; FALSE
// and an empty rString when there are fewer fields.
BOOL AfxExtractSubString(CString& rString, LPCSTR lpszFullString, int iSubString, char chSep = '\n');
