// RecentSessionList (see recent_session_list.h).
#include "recent_session_list.h"

#include <cstdio>

#include "framework/winapp.h"

RecentSessionList::RecentSessionList(int size, LPCSTR section)
    : m_size(size < 1 ? 1 : (size > 16 ? 16 : size)), m_section(section)
{
}

void RecentSessionList::Add(LPCSTR path)
{
    const CString added(path);
    int found = m_size - 1;
    for (int i = 0; i < m_size; ++i) {
        if (m_entries[i] == added) {  // CString compares byte for byte
            found = i;
            break;
        }
    }
    for (int i = found; i > 0; --i)
        m_entries[i] = m_entries[i - 1];
    m_entries[0] = added;
}

CString RecentSessionList::ShortenForDisplay(const CString& path)
{
    if (path.GetLength() <= kDisplayLimit)
        return path;
    const int last = path.ReverseFind('/');
    if (last < 0)
        return path;
    const int previous = last > 0 ? path.Left(last).ReverseFind('/') : -1;
    if (previous < 0)
        return path;  // no second "/": shown whole
    const CString twoParts = path.Mid(previous);
    if (twoParts.GetLength() <= kDisplayLimit)
        return previous == 0 ? path : CString("...") + twoParts;
    return CString("...") + path.Mid(last);
}

CString RecentSessionList::GetDisplayName(int index) const
{
    if (index < 0 || index >= m_size)
        return CString();
    return ShortenForDisplay(m_entries[index]);
}

void RecentSessionList::ReadList()
{
    CWinApp* app = AfxGetApp();
    for (int i = 0; i < m_size; ++i) {
        char entry[32];
        std::snprintf(entry, sizeof entry, "File%d", i + 1);
        m_entries[i] = app != nullptr ? app->GetProfileString(m_section, entry) : CString();
    }
}

void RecentSessionList::WriteList() const
{
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return;
    for (int i = 0; i < m_size; ++i) {
        char entry[32];
        std::snprintf(entry, sizeof entry, "File%d", i + 1);
        app->WriteProfileString(m_section, entry, m_entries[i].IsEmpty() ? nullptr : static_cast<LPCSTR>(m_entries[i]));
    }
}
