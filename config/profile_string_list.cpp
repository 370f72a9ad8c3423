// ProfileStringList: see profile_string_list.h.
#include "profile_string_list.h"

#include "framework/winapp.h"

// Turns a list of strings into one profile text and back. Load hands the stored text or the
// default to Split, Save writes what Join returns, and copying sends the other list through both.
// The round trip is not exact: an entry containing a line feed becomes two, and an empty last
// entry disappears, as "a" and "" join to "a" plus a line feed, which splits into "a" alone.
ProfileStringList::ProfileStringList(const ProfileStringList& other) : m_key(other.m_key)
{
    Split(other.Join());
}

ProfileStringList& ProfileStringList::operator=(const ProfileStringList& other)
{
    if (this != &other) {
        m_key = other.m_key;
        Split(other.Join());
    }
    return *this;
}

void ProfileStringList::Load(LPCSTR section, LPCSTR key, LPCSTR defaultValue)
{
    m_key = key;
    CWinApp* app = AfxGetApp();
    Split(app != nullptr ? app->GetProfileString(section, key, defaultValue) : CString(defaultValue));
}

BOOL ProfileStringList::Save(LPCSTR section) const
{
    CWinApp* app = AfxGetApp();
    return app != nullptr && app->WriteProfileString(section, m_key, Join());
}

void ProfileStringList::Split(LPCSTR text)
{
    m_entries.RemoveAll();
    CString entry;
    for (const char* p = text != nullptr ? text : ""; *p != '\0'; ++p) {
        if (*p == '\n') {
            m_entries.Add(entry);
            entry.Empty();
        } else {
            entry += *p;
        }
    }
    if (!entry.IsEmpty())
        m_entries.Add(entry);
}

CString ProfileStringList::Join() const
{
    CString text;
    for (INT_PTR i = 0; i < m_entries.GetSize(); ++i) {
        if (i > 0)
            text += '\n';
        text += m_entries[i];
    }
    return text;
}
