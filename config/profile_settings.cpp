// Typed settings over the application profile: see profile_settings.h.
#include "profile_settings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "scrambler.h"
#include "framework/winapp.h"

// --- ProfileInt ------------------------------------------------------------------------------

void ProfileInt::Load(LPCSTR section, LPCSTR key, int defaultValue)
{
    // Save receives only the section and writes under m_key, so Load has to run first; before it
    // the key name is empty.
    m_key = key;
    CWinApp* app = AfxGetApp();
    // Without an application object the default becomes the value, so Load always leaves m_value
    // defined.
    m_value = app != nullptr ? static_cast<int>(app->GetProfileInt(section, key, defaultValue)) : defaultValue;
}

void ProfileInt::Set(int value)
{
    if (m_value != value)
        m_value = value;
}

BOOL ProfileInt::Save(LPCSTR section) const
{
    CWinApp* app = AfxGetApp();
    // With no application object nothing is written and the result is FALSE.
    return app != nullptr && app->WriteProfileInt(section, m_key, m_value);
}

// --- ProfileString ---------------------------------------------------------------------------

void ProfileString::Load(LPCSTR section, LPCSTR key, LPCSTR defaultValue)
{
    m_key = key;
    CWinApp* app = AfxGetApp();
    m_value = app != nullptr ? app->GetProfileString(section, key, defaultValue) : CString(defaultValue);
}

void ProfileString::Set(LPCSTR value)
{
    // Null counts as an empty text; the comparison below needs a real string.
    if (value == nullptr)
        value = "";
    if (m_value.Compare(value) != 0)
        m_value = value;
}

BOOL ProfileString::Save(LPCSTR section) const
{
    CWinApp* app = AfxGetApp();
    return app != nullptr && app->WriteProfileString(section, m_key, m_value);
}

// --- ProfileScrambledString ------------------------------------------------------------------

void ProfileScrambledString::Load(LPCSTR section, LPCSTR key, LPCSTR defaultValue)
{
    // The base Load leaves either the stored text or the default in m_value, and the step after it
    // unscrambles whichever it was. The default must therefore be scrambled too: a plain "ab" has
    // fewer than the eight key digits and would come back empty.
    const CString scrambledDefault = ScrambleString(defaultValue);
    ProfileString::Load(section, key, scrambledDefault);
    m_value = UnscrambleString(m_value);
}

BOOL ProfileScrambledString::Save(LPCSTR section) const
{
    CWinApp* app = AfxGetApp();
    // m_value stays plain; only the written copy is scrambled. Each save draws new key bytes, so
    // the stored text can change while the value does not.
    return app != nullptr && app->WriteProfileString(section, m_key, ScrambleString(m_value));
}

// --- ProfileWindowPlacement ------------------------------------------------------------------

void ProfileWindowPlacement::Load(LPCSTR section, LPCSTR key, LPCSTR defaultText)
{
    m_text.Load(section, key, defaultText);
    Parse(m_text.m_value);
}

BOOL ProfileWindowPlacement::Save(LPCSTR section)
{
    // Rebuilds the text from m_placement, so changes made directly to that structure are saved.
    // This is why Save is not const.
    m_text.Set(Format());
    return m_text.Save(section);
}

void ProfileWindowPlacement::Parse(LPCSTR text)
{
    m_placement = WINDOWPLACEMENT{};
    // The Windows placement calls expect length to hold the structure's size.
    m_placement.length = sizeof(WINDOWPLACEMENT);
    // The maximised position is not part of the stored text, so every parse returns to this value.
    m_placement.ptMaxPosition.x = -4;
    m_placement.ptMaxPosition.y = -4;
    // Numbers the text lacks keep these zeros: "1,3" gives flags 1, show command 3 and an empty
    // rectangle. Plain ints match "%d", which the UINT and LONG fields of the structure do not.
    int flags = 0, show = 0;
    RECT& r = m_placement.rcNormalPosition;
    int left = 0, top = 0, right = 0, bottom = 0;
    sscanf(text != nullptr ? text : "", "%d,%d,%d,%d,%d,%d", &flags, &show, &left, &top, &right, &bottom);
    m_placement.flags = static_cast<UINT>(flags);
    m_placement.showCmd = static_cast<UINT>(show);
    r.left = left;
    r.top = top;
    r.right = right;
    r.bottom = bottom;
}

CString ProfileWindowPlacement::Format() const
{
    const RECT& r = m_placement.rcNormalPosition;
    CString text;
    // The order must match the one Parse reads.
    text.Format("%d,%d,%d,%d,%d,%d", static_cast<int>(m_placement.flags), static_cast<int>(m_placement.showCmd),
                static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right),
                static_cast<int>(r.bottom));
    return text;
}

// --- ProfileListViewState --------------------------------------------------------------------

void ProfileListViewState::Load(LPCSTR section, LPCSTR key, LPCSTR defaultText)
{
    m_text.Load(section, key, defaultText);
    Parse(m_text.m_value);
}

BOOL ProfileListViewState::Save(LPCSTR section)
{
    m_text.Set(Format());
    return m_text.Save(section);
}

void ProfileListViewState::SetDefault()
{
    // Parse also ends here for each text it rejects, including the empty default of Load.
    m_view1 = 1;
    m_view2 = 1;
    m_view3 = 1;
    m_view4 = 0;
    m_columnCount = 0;
    m_columns.RemoveAll();
}

namespace {

// The comma-separated tokens of text; empty tokens (adjacent commas) are not counted.
CStringArray SplitColumnTokens(const CString& text)
{
    CStringArray tokens;
    int start = 0;
    const int length = text.GetLength();
    // For "80,,120" the passes start at 0, 3 and 4: the first adds "80", the second finds a comma
    // at its own start and adds nothing, the third adds "120".
    while (start <= length) {
        int comma = text.Find(',', start);
        // The last token has no comma after it; ending it at length moves start past length and
        // stops the loop.
        if (comma < 0)
            comma = length;
        if (comma > start)
            tokens.Add(text.Mid(start, comma - start));
        start = comma + 1;
    }
    return tokens;
}

}  // namespace

void ProfileListViewState::Parse(LPCSTR text)
{
    // Five numbers and the comma that starts the column part; the column part is one token
    // without blanks of any length (it grows with the number of columns).
    int v1 = 0, v2 = 0, v4 = 0, count = 0;
    unsigned long v3 = 0;
    // "%n" is not counted in sscanf's result and is reached only after the comma behind the count
    // has matched. "1,1,1,0,0" therefore returns 5 but leaves consumed at -1, which is why both
    // are tested.
    int consumed = -1;
    if (text == nullptr
        || sscanf(text, "%d,%d,%lu,%d,%d,%n", &v1, &v2, &v3, &v4, &count, &consumed) != 5 || consumed < 0) {
        SetDefault();
        return;
    }
    const char* rest = text + consumed;
    while (*rest == ' ' || *rest == '\t' || *rest == '\r' || *rest == '\n')
        ++rest;
    // The column part ends at the first blank; whatever follows is ignored.
    size_t tokenLength = strcspn(rest, " \t\r\n\v\f");
    if (tokenLength == 0 || count < 0) {
        SetDefault();
        return;
    }
    const CStringArray tokens = SplitColumnTokens(CString(rest, static_cast<int>(tokenLength)));
    const INT_PTR tokenCount = tokens.GetSize();

    // Columns are collected locally, and the members change only once the text has been accepted.
    CArray<ListViewColumn> columns;
    // Widths only: the second value becomes 1 and the third the column's index, so count 2 with
    // "80,120" gives (80,1,0) and (120,1,1). Count 0 without tokens also passes here and gives an
    // empty list.
    if (tokenCount == count) {
        for (int i = 0; i < count; ++i) {
            ListViewColumn c;
            c.m_width = atoi(tokens[i]);
            c.m_second = 1;
            c.m_third = i;
            columns.Add(c);
        }
    } else if (static_cast<long long>(tokenCount) == 3LL * count) {
        // Three tokens per column: count 2 needs six, and column 1 takes tokens 3 to 5. The 64-bit
        // product in the condition keeps a large count from overflowing.
        for (int i = 0; i < count; ++i) {
            ListViewColumn c;
            c.m_width = atoi(tokens[3 * i]);
            c.m_second = atoi(tokens[3 * i + 1]);
            c.m_third = atoi(tokens[3 * i + 2]);
            columns.Add(c);
        }
    } else {
        SetDefault();
        return;
    }
    // From here the count and the number of entries in m_columns agree.
    m_view1 = v1;
    m_view2 = v2;
    m_view3 = v3;
    m_view4 = v4;
    m_columnCount = count;
    m_columns = columns;
}

CString ProfileListViewState::Format() const
{
    CString text;
    // The count comes from m_columnCount, the entries from m_columns, so code that changes one
    // must change the other. A count of 2 written with three columns gives nine tokens, which fit
    // neither form, and the next Parse falls back to the defaults.
    text.Format("%d,%d,%lu,%d,%d", m_view1, m_view2, m_view3, m_view4, m_columnCount);
    for (INT_PTR i = 0; i < m_columns.GetSize(); ++i) {
        const ListViewColumn& c = m_columns.ElementAt(i);
        text.AppendFormat(",%d,%d,%d", c.m_width, c.m_second, c.m_third);
    }
    return text;
}

// --- ProfileFrameState -----------------------------------------------------------------------

void ProfileFrameState::Load(LPCSTR section, LPCSTR key, LPCSTR defaultText)
{
    m_text.Load(section, key, defaultText);
    Parse(m_text.m_value);
}

BOOL ProfileFrameState::Save(LPCSTR section)
{
    m_text.Set(Format());
    return m_text.Save(section);
}

void ProfileFrameState::Parse(LPCSTR text)
{
    // Scans straight into the members: "7,8" read over 1, 2, 3 leaves 7, 8, 3.
    sscanf(text != nullptr ? text : "", "%d,%d,%d", &m_values[0], &m_values[1], &m_values[2]);
}

CString ProfileFrameState::Format() const
{
    CString text;
    text.Format("%d,%d,%d", m_values[0], m_values[1], m_values[2]);
    return text;
}
