// CString: extraction, searching, trimming, editing, formatting, buffers,
// code-page aware case handling and string-table loading.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>

#include "core.h"

namespace {

// A row for operations that yield text. The call is stored and not run until run_table reaches it,
// so a failure is reported under the row's name.
struct StringCase
{
    const char* name;
    std::function<CString()> run;
    const char* expected;
};

struct IntCase
{
    const char* name;
    std::function<int()> run;
    int expected;
};

// The type of the expected values in the braced list selects between the two overloads. A failed
// row does not stop the ones after it.
void run_table(const std::initializer_list<StringCase>& cases)
{
    // The CString returned by run() is a temporary that lives to the end of the whole expression,
    // so the pointer taken from it is still valid during the comparison.
    for (const StringCase& c : cases)
        EXPECT_STREQ(c.expected, (LPCSTR)c.run()) << c.name;
}

void run_table(const std::initializer_list<IntCase>& cases)
{
    for (const IntCase& c : cases)
        EXPECT_EQ(c.expected, c.run()) << c.name;
}

}  // namespace

TEST(CString, ExtractionClampsToTheString)
{
    const CString s("abcdef");
    const CString empty;
    // A negative start counts as 0, a start at or past the end gives an empty string, and a
    // negative count gives nothing. Counts are cut to what is left: Mid(3, INT_MAX) returns "def",
    // although 3 + INT_MAX does not fit in an int, so a bound check must not form that sum.
    run_table({
        {"Mid(2)", [&] { return s.Mid(2); }, "cdef"},
        {"Mid(6) at end", [&] { return s.Mid(6); }, ""},
        {"Mid(7) past end", [&] { return s.Mid(7); }, ""},
        {"Mid(-3) negative start", [&] { return s.Mid(-3); }, "abcdef"},
        {"Mid(2,2)", [&] { return s.Mid(2, 2); }, "cd"},
        {"Mid(4,10) count past end", [&] { return s.Mid(4, 10); }, "ef"},
        {"Mid(2,-1) negative count", [&] { return s.Mid(2, -1); }, ""},
        {"Mid(INT_MAX,5)", [&] { return s.Mid(INT_MAX, 5); }, ""},
        {"Mid(3,INT_MAX) no overflow", [&] { return s.Mid(3, INT_MAX); }, "def"},
        {"Left(3)", [&] { return s.Left(3); }, "abc"},
        {"Left(99)", [&] { return s.Left(99); }, "abcdef"},
        {"Left(-1)", [&] { return s.Left(-1); }, ""},
        {"Right(2)", [&] { return s.Right(2); }, "ef"},
        {"Right(99)", [&] { return s.Right(99); }, "abcdef"},
        {"Right(-5)", [&] { return s.Right(-5); }, ""},
        {"empty Mid(0,1)", [&] { return empty.Mid(0, 1); }, ""},
        {"empty Left(5)", [&] { return empty.Left(5); }, ""},
        {"empty Right(5)", [&] { return empty.Right(5); }, ""},
        {"SpanIncluding", [&] { return CString("112a3").SpanIncluding("0123456789"); }, "112"},
        {"SpanIncluding none", [&] { return CString("a12").SpanIncluding("0123456789"); }, ""},
        {"SpanExcluding", [&] { return CString("key=value").SpanExcluding("=;"); }, "key"},
        {"SpanExcluding all", [&] { return CString("keyvalue").SpanExcluding("=;"); }, "keyvalue"},
    });
}

TEST(CString, Searching)
{
    const CString abc("abcabc");
    const CString empty;
    // Results are zero-based positions, and -1 means not found. A negative start searches from 0.
    // An empty needle is found at 0, even in an empty string, whereas a null needle is not found.
    // FindOneOf returns the earliest position of any character in the set: in "hello world" the
    // 'o' at 4 comes before the blank at 5.
    run_table({
        {"Find substring", [&] { return abc.Find("bc"); }, 1},
        {"Find from 2", [&] { return abc.Find("bc", 2); }, 4},
        {"Find from 5", [&] { return abc.Find("bc", 5); }, -1},
        {"Find from past end", [&] { return abc.Find("bc", 99); }, -1},
        {"Find from negative", [&] { return abc.Find("bc", -4); }, 1},
        {"Find missing", [&] { return abc.Find("x"); }, -1},
        {"Find empty needle", [&] { return abc.Find(""); }, 0},
        {"Find longer than text", [&] { return CString("ab").Find("abc"); }, -1},
        {"Find in empty", [&] { return empty.Find("a"); }, -1},
        {"Find empty in empty", [&] { return empty.Find(""); }, 0},
        {"Find null", [&] { return abc.Find(static_cast<LPCSTR>(nullptr)); }, -1},
        {"Find char", [&] { return abc.Find('c'); }, 2},
        {"Find char from 3", [&] { return abc.Find('c', 3); }, 5},
        {"Find char missing", [&] { return abc.Find('z'); }, -1},
        {"Find char in empty", [&] { return empty.Find('a'); }, -1},
        {"ReverseFind", [&] { return CString("a/b/c").ReverseFind('/'); }, 3},
        {"ReverseFind missing", [&] { return abc.ReverseFind('/'); }, -1},
        {"ReverseFind in empty", [&] { return empty.ReverseFind('x'); }, -1},
        {"FindOneOf", [&] { return CString("hello world").FindOneOf(" o"); }, 4},
        {"FindOneOf empty set", [&] { return abc.FindOneOf(""); }, -1},
        {"FindOneOf in empty", [&] { return empty.FindOneOf("a"); }, -1},
    });
}

TEST(CString, TrimmingAndEditing)
{
    // Applies one edit to a fresh string and returns the string itself, so the rows check the
    // resulting text and ignore whatever the edit returns.
    auto edited = [](const char* text, std::function<void(CString&)> edit) {
        CString s(text);
        edit(s);
        return s;
    };
    // A trim set is unordered: "xyxzab" loses x, y and x and stops at z. Replace does not look
    // again at the text it has put in, so "aa" with a -> aa ends at "aaaa", and an empty search
    // text changes nothing. Insert pulls positions outside the string to the nearest end, while
    // Delete starting beyond the end does nothing.
    run_table({
        {"TrimLeft", [&] { return edited("  \t x y \r\n", [](CString& s) { s.TrimLeft(); }); }, "x y \r\n"},
        {"TrimRight", [&] { return edited("  \t x y \r\n", [](CString& s) { s.TrimRight(); }); }, "  \t x y"},
        {"Trim all blank", [&] { return edited(" \t\r\n\v\f ", [](CString& s) { s.Trim(); }); }, ""},
        {"TrimRight char", [&] { return edited("a.b...", [](CString& s) { s.TrimRight('.'); }); }, "a.b"},
        {"TrimLeft set", [&] { return edited("xyxzab", [](CString& s) { s.TrimLeft("xy"); }); }, "zab"},
        {"TrimRight set", [&] { return edited("name \t;;", [](CString& s) { s.TrimRight(" \t;"); }); }, "name"},
        {"TrimLeft keeps inner blanks", [&] { return edited(" a b", [](CString& s) { s.TrimLeft(); }); }, "a b"},
        {"Replace char", [&] { return edited("a/b/c", [](CString& s) { s.Replace('/', '\\'); }); }, "a\\b\\c"},
        {"Replace text", [&] { return edited("one two one", [](CString& s) { s.Replace("one", "1"); }); }, "1 two 1"},
        {"Replace growing", [&] { return edited("aa", [](CString& s) { s.Replace("a", "aa"); }); }, "aaaa"},
        {"Replace empty old", [&] { return edited("abc", [](CString& s) { s.Replace("", "x"); }); }, "abc"},
        {"Remove", [&] { return edited("a-b-c-", [](CString& s) { s.Remove('-'); }); }, "abc"},
        {"Insert middle", [&] { return edited("ac", [](CString& s) { s.Insert(1, 'b'); }); }, "abc"},
        {"Insert past end", [&] { return edited("ab", [](CString& s) { s.Insert(99, "cd"); }); }, "abcd"},
        {"Insert negative", [&] { return edited("cd", [](CString& s) { s.Insert(-1, "ab"); }); }, "abcd"},
        {"Delete", [&] { return edited("abcdef", [](CString& s) { s.Delete(1, 2); }); }, "adef"},
        {"Delete past end", [&] { return edited("abcdef", [](CString& s) { s.Delete(4, 99); }); }, "abcd"},
        {"Delete beyond", [&] { return edited("abc", [](CString& s) { s.Delete(5, 1); }); }, "abc"},
        {"MakeReverse", [&] { return edited("abc", [](CString& s) { s.MakeReverse(); }); }, "cba"},
        {"MakeUpper ASCII", [&] { return edited("Mixed 1x", [](CString& s) { s.MakeUpper(); }); }, "MIXED 1X"},
        {"MakeLower ASCII", [&] { return edited("Mixed 1X", [](CString& s) { s.MakeLower(); }); }, "mixed 1x"},
        {"Empty", [&] { return edited("abc", [](CString& s) { s.Empty(); }); }, ""},
    });
}

TEST(CString, ConstructionConcatenationAndComparison)
{
    CString s("ab");
    EXPECT_STREQ("xab", (LPCSTR)("x" + s));
    EXPECT_STREQ("abc", (LPCSTR)(s + 'c'));
    EXPECT_STREQ("abab", (LPCSTR)(s + s));
    s += "cd";
    s += 'e';
    EXPECT_STREQ("abcde", (LPCSTR)s);
    EXPECT_EQ(5, s.GetLength());
    s = s.Mid(1);  // assignment from a value computed from itself
    EXPECT_STREQ("bcde", (LPCSTR)s);
    // The assignment must read the source before its block is overwritten or released; "bcde" from
    // its second character on is "cde".
    s = static_cast<LPCSTR>(s) + 1;  // from a pointer into itself
    EXPECT_STREQ("cde", (LPCSTR)s);
    EXPECT_STREQ("", (LPCSTR)CString(static_cast<LPCSTR>(nullptr)));
    EXPECT_STREQ("---", (LPCSTR)CString('-', 3));
    // With an explicit length the zero byte counts as content, giving 3 where a scan for the
    // terminator would give 1.
    EXPECT_EQ(3, CString("a\0b", 3).GetLength());

    EXPECT_TRUE(CString("abc") == "abc");
    EXPECT_TRUE("abc" == CString("abc"));
    EXPECT_TRUE(CString("abc") != CString("abC"));
    EXPECT_TRUE(CString("abc") < "abd");
    EXPECT_LT(CString("abc").Compare("abd"), 0);
    EXPECT_GT(CString("a").Compare(""), 0);
    EXPECT_EQ(0, CString("").Compare(nullptr));
    // As a signed char 0xE9 would be negative and sort before 'z'.
    EXPECT_GT(CString("\xE9").Compare("z"), 0) << "bytes compare unsigned";

    EXPECT_EQ('b', CString("abc").GetAt(1));
    EXPECT_EQ('c', CString("abc")[2]);
    CString t("abc");
    t.SetAt(0, 'X');
    EXPECT_STREQ("Xbc", (LPCSTR)t);
    // Index 3 equals the length, so even the position of the terminator is refused.
    for (int bad : {-1, 3, 100}) {
        try {
            (void)t.GetAt(bad);
            ADD_FAILURE() << "GetAt(" << bad << ") did not throw";
        } catch (CException* e) {
            EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CInvalidArgException))) << bad;
            e->Delete();
        }
    }
}

TEST(CString, ExtractSubString)
{
    // index counts fields from 0. An empty field between two separators is found, and an empty
    // string still has one empty field at index 0.
    struct Case { const char* full; int index; char sep; BOOL found; const char* expected; };
    const Case cases[] = {
        {"File\nOpen\nTip", 0, '\n', TRUE, "File"},
        {"File\nOpen\nTip", 2, '\n', TRUE, "Tip"},
        {"File\nOpen\nTip", 3, '\n', FALSE, ""},
        {"a,,c", 1, ',', TRUE, ""},
        {"a,,c", 2, ',', TRUE, "c"},
        {"", 0, ',', TRUE, ""},
        {"abc", -1, ',', FALSE, ""},
    };
    for (const Case& c : cases) {
        // Starts with old text, so a failed lookup that left the output untouched would show; a
        // missing field must clear it.
        CString out("old");
        EXPECT_EQ(c.found, AfxExtractSubString(out, c.full, c.index, c.sep)) << c.full << " #" << c.index;
        EXPECT_STREQ(c.expected, (LPCSTR)out) << c.full << " #" << c.index;
    }
}

TEST(CString, FormatHasNoLengthLimit)
{
    std::string big(100000, 'x');
    CString s;
    s.Format("[%s] %d", big.c_str(), 42);
    // The five extra characters are the two brackets, the blank and "42". Checking the tail as
    // well shows that the end of the text was not lost.
    EXPECT_EQ(100000 + 5, s.GetLength());
    EXPECT_STREQ("] 42", (LPCSTR)s.Right(4));

    run_table({
        {"padding", [] { CString f; f.Format("%-5s|%5d|%05.1f", "ab", 7, 3.14159); return f; }, "ab   |    7|003.1"},
        {"64-bit", [] { CString f; f.Format("%lld %llu", -5000000000LL, 18446744073709551615ULL); return f; },
         "-5000000000 18446744073709551615"},
        {"hex", [] { CString f; f.Format("%08X", 0xE000000Fu); return f; }, "E000000F"},
        {"precision string", [] { CString f; f.Format("%.*s", 3, "abcdef"); return f; }, "abc"},
        {"percent", [] { CString f; f.Format("100%%"); return f; }, "100%"},
        {"empty", [] { CString f("old"); f.Format("%s", ""); return f; }, ""},
        {"append", [] { CString f("a"); f.AppendFormat("-%d", 1); f.AppendFormat("-%s", "b"); return f; }, "a-1-b"},
    });
}

TEST(CString, BufferAccess)
{
    CString s;
    char* p = s.GetBuffer(10);
    std::strcpy(p, "hi");
    // Without an argument the length is found by looking for the terminator that strcpy wrote.
    s.ReleaseBuffer();
    EXPECT_STREQ("hi", (LPCSTR)s);
    EXPECT_EQ(2, s.GetLength());

    // A request smaller than the string keeps the string.
    s = "abcdefgh";
    p = s.GetBuffer(3);
    EXPECT_STREQ("abcdefgh", p);
    p[0] = 'X';
    s.ReleaseBuffer();
    EXPECT_STREQ("Xbcdefgh", (LPCSTR)s);

    // An explicit length cuts; a length past the buffer is cut to the buffer.
    s.GetBuffer(0);
    s.ReleaseBuffer(3);
    EXPECT_STREQ("Xbc", (LPCSTR)s);
    s.GetBuffer(0);
    s.ReleaseBuffer(1000);
    EXPECT_EQ(3, s.GetLength());

    // A buffer filled without a terminator keeps its full length.
    p = s.GetBufferSetLength(4);
    // memcpy writes no terminator, so the length has to be passed to ReleaseBuffer; searching for
    // the end would depend on what follows the four bytes.
    std::memcpy(p, "wxyz", 4);
    s.ReleaseBuffer(4);
    EXPECT_STREQ("wxyz", (LPCSTR)s);

    // The usual Win32 pattern: room for n characters, the API writes the terminator.
    CString dir;
    // GetBuffer counts characters without the terminator and the API counts it, hence the + 1. On
    // success the API returns the length without the terminator, which is what GetLength must
    // give.
    DWORD n = GetWindowsDirectoryA(dir.GetBuffer(MAX_PATH), MAX_PATH + 1);
    dir.ReleaseBuffer();
    EXPECT_EQ(static_cast<int>(n), dir.GetLength());
}

TEST(CString, CaseInsensitiveCompareInCodePage1252)
{
    // The literals are split after a hex escape because the escape would otherwise swallow
    // following letters that are hex digits, such as the C in "COLE".
    struct Case { const char* a; const char* b; int sign; };
    const Case cases[] = {
        {"\xC9" "COLE", "\xE9" "cole", 0},                  // É / é
        {"\xC0\xD6\xD8\xDE", "\xE0\xF6\xF8\xFE", 0},        // À Ö Ø Þ / à ö ø þ
        {"\x8A\x8C\x8E", "\x9A\x9C\x9E", 0},                // Š Œ Ž / š œ ž
        {"\x9F", "\xFF", 0},                                // Ÿ / ÿ
        {"\xD7", "\xF7", -1},                               // × and ÷ are not a case pair
        {"Stra\xDF" "e", "STRASSE", 1},                     // ß has no single-byte capital
        {"readme.TXT", "README.txt", 0},
        {"a", "B", -1},
        {"_", "a", -1},                                     // folded to lower case, as the C runtime does
        {"abc", "ABCD", -1},
        {"", "", 0},
    };
    for (const Case& c : cases) {
        // Only the sign of the result is checked, and each pair is compared both ways round, so
        // swapping the arguments must flip the sign. The "_" row shows the direction of folding:
        // 0x5F is below 'a' (0x61) but above 'A' (0x41).
        int r = AfxCompareNoCase(c.a, static_cast<int>(std::strlen(c.a)), c.b,
                                 static_cast<int>(std::strlen(c.b)), 1252);
        EXPECT_EQ(c.sign, (r > 0) - (r < 0)) << c.a << " / " << c.b;
        int back = AfxCompareNoCase(c.b, static_cast<int>(std::strlen(c.b)), c.a,
                                    static_cast<int>(std::strlen(c.a)), 1252);
        EXPECT_EQ(-c.sign, (back > 0) - (back < 0)) << c.b << " / " << c.a;
    }

    // Converts in place, one byte for one byte. 0xFF becomes 0x9F, far from the usual distance of
    // 0x20, and the capital 0xC0 stays. Lowering then turns 0xC0 into 0xE0, so the round trip does
    // not restore the original text.
    char text[] = "\xE9t\xE9 \xC0 \xFF";
    AfxMakeUpper(text, static_cast<int>(std::strlen(text)), 1252);
    EXPECT_STREQ("\xC9T\xC9 \xC0 \x9F", text);
    AfxMakeLower(text, static_cast<int>(std::strlen(text)), 1252);
    EXPECT_STREQ("\xE9t\xE9 \xE0 \xFF", text);
}

TEST(CString, DoubleByteTrailBytesAreNotLetters)
{
    // Shift-JIS (932): 0x83 leads a two-byte character whose trail byte may
    // look like an ASCII letter; it must not be folded or matched alone.
    char text[] = "a\x83" "a";
    // The length is in bytes, not characters. The first 'a' stands alone and is folded; the last
    // is the second half of a character and must stay.
    AfxMakeUpper(text, 3, 932);
    EXPECT_STREQ("A\x83" "a", text);
    // Trail bytes 'a' and 'A' make two different characters. In the next check the lone x and X
    // still match, since only single-byte letters are folded.
    EXPECT_NE(0, AfxCompareNoCase("\x83" "a", 2, "\x83" "A", 2, 932));
    EXPECT_EQ(0, AfxCompareNoCase("x\x83" "a", 3, "X\x83" "a", 3, 932));
}

TEST(CString, MembersUseTheAnsiCodePage)
{
    CString a("\xC9" "cole"), b("\xE9" "COLE");
    // Compares the member with the free function under the machine's own code page, so this part
    // holds everywhere and runs before the skip below.
    int expected = AfxCompareNoCase(a, a.GetLength(), b, b.GetLength(), CP_ACP);
    EXPECT_EQ(expected, a.CompareNoCase(b));
    // The literal results that follow are true only in code page 1252. GTEST_SKIP leaves the test
    // at this point.
    if (GetACP() != 1252)
        GTEST_SKIP() << "ANSI code page is " << GetACP() << ", not 1252";
    EXPECT_EQ(0, a.CompareNoCase(b));
    a.MakeUpper();
    EXPECT_STREQ("\xC9" "COLE", (LPCSTR)a);
    a.MakeLower();
    EXPECT_STREQ("\xE9" "cole", (LPCSTR)a);
}

namespace {

// Builds a copy of this test program whose only resources are one string
// table block, and loads it as a data file.
class StringTableModule
{
public:
    // strings: (id, text); all ids must share one block of 16.
    StringTableModule(const std::initializer_list<std::pair<UINT, std::wstring>>& strings)
    {
        char self[MAX_PATH], temp[MAX_PATH];
        GetModuleFileNameA(nullptr, self, MAX_PATH);
        GetTempPathA(MAX_PATH, temp);
        // The process id keeps test programs running at the same time from overwriting each
        // other's file.
        m_path = std::string(temp) + "fwdata_strings_" + std::to_string(GetCurrentProcessId()) + ".dll";
        // Any failure in the constructor leaves m_module null. The test checks module() before
        // using it.
        if (!CopyFileA(self, m_path.c_str(), FALSE))
            return;
        std::wstring slots[16];
        UINT block = 0;
        for (const auto& [id, text] : strings) {
            // The block number is one-based and the slot is the remainder: id 96 goes to block 7,
            // slot 0, and id 100 to block 7, slot 4. The last id decides the block for all, which
            // is why they have to share one.
            block = id / 16 + 1;
            slots[id % 16] = text;
        }
        std::vector<WORD> data;
        // Each slot is written as a length followed by that many UTF-16 units, without a
        // terminator. Unused slots still write a zero length, because a string is found by
        // counting past the ones before it.
        for (const std::wstring& text : slots) {
            data.push_back(static_cast<WORD>(text.size()));
            data.insert(data.end(), text.begin(), text.end());
        }
        // TRUE drops the resources copied along with the program.
        HANDLE update = BeginUpdateResourceA(m_path.c_str(), TRUE);
        if (update == nullptr)
            return;
        UpdateResourceA(update, MAKEINTRESOURCEA(6), MAKEINTRESOURCEA(block),
                        MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), data.data(),
                        static_cast<DWORD>(data.size() * sizeof(WORD)));
        // FALSE writes the pending changes to the file; TRUE would discard them.
        if (!EndUpdateResourceA(update, FALSE))
            return;
        // Mapped as data only: its resources can be read, but none of its code is run.
        m_module = LoadLibraryExA(m_path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    }
    ~StringTableModule()
    {
        // The module has to be released first, since Windows does not delete a file that is still
        // mapped.
        if (m_module != nullptr)
            FreeLibrary(m_module);
        DeleteFileA(m_path.c_str());
    }
    // The handle belongs to this object and is no longer valid once it is destroyed.
    HMODULE module() const { return m_module; }

private:
    std::string m_path;
    HMODULE m_module = nullptr;
};

std::string to_acp(const std::wstring& text)
{
    // The first call only measures and the second fills the buffer. The explicit source length
    // keeps a terminator out of the count. Expected text is built this way so that the test does
    // not depend on the machine's ANSI code page.
    int n = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

}  // namespace

TEST(CString, LoadStringFromTheResourceModule)
{
    const std::wstring accented = L"A\u00F1adir \u00E9t\u00E9";
    const std::wstring longText(700, L'w');
    StringTableModule strings({{96, accented}, {97, longText}, {98, L"%d files in %s"},
                               {100, L"Cannot open %1: %2 (%1)"}});
    ASSERT_NE(nullptr, strings.module()) << "could not build the string table module";

    // Remembered so that later tests see the handle they had before.
    HINSTANCE previous = AfxGetResourceHandle();
    AfxSetResourceHandle(strings.module());
    CString s;
    EXPECT_TRUE(s.LoadString(96));
    EXPECT_EQ(to_acp(accented), s.str());
    EXPECT_TRUE(s.LoadString(97));
    EXPECT_EQ(700, s.GetLength()) << "long strings are not cut";
    // An unsigned first argument selects the overload that takes the format text from the string
    // table.
    s.Format(98u, 3, "C:\\");
    EXPECT_STREQ("3 files in C:\\", (LPCSTR)s);
    // The placeholders are numbered, so %1 can appear twice and both places receive "a.txt".
    AfxFormatString2(s, 100, "a.txt", "denied");
    EXPECT_STREQ("Cannot open a.txt: denied (a.txt)", (LPCSTR)s);
    AfxFormatString1(s, 100, "b");
    EXPECT_STREQ("Cannot open b:  (b)", (LPCSTR)s) << "a missing argument is empty";
    // Id 99 falls in slot 3 of the same block, which was written with length zero, and counts as
    // not found.
    EXPECT_FALSE(s.LoadString(99)) << "empty slot of an existing block";
    EXPECT_TRUE(s.IsEmpty());
    s = "old";
    // 4000 / 16 + 1 = 251, a block the module does not have. The old text must be cleared on
    // failure too.
    EXPECT_FALSE(s.LoadString(4000)) << "missing block";
    EXPECT_TRUE(s.IsEmpty());
    AfxSetResourceHandle(nullptr);
    EXPECT_EQ(AfxGetInstanceHandle(), AfxGetResourceHandle()) << "null returns to the instance";
    // With nothing set, the getter reports the instance handle, so that value is put back as null
    // to restore the unset state. It must happen before strings goes out of scope and frees the
    // module. The checks above are EXPECTs, which do not leave the test early, so this line is
    // reached after a failed one.
    AfxSetResourceHandle(previous == AfxGetInstanceHandle() ? nullptr : previous);
}
