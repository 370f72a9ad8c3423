// RecentSessionList (see recent_session_list.h).
#include "recent_session_list.h"

#include <cstdio>

#include "framework/cmdids.h"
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

void RecentSessionList::Remove(int index)
{
    if (index < 0 || index >= m_size)
        return;
    for (int i = index; i + 1 < m_size; ++i)
        m_entries[i] = m_entries[i + 1];
    m_entries[m_size - 1].Empty();
}

void RecentSessionList::UpdateMenu(HMENU popup) const
{
    int place = -1;
    for (int i = ::GetMenuItemCount(popup) - 1; i >= 0; --i) {
        const UINT id = ::GetMenuItemID(popup, i);
        if (id >= ID_FILE_MRU_FILE1 && id <= ID_FILE_MRU_FILE16) {
            ::DeleteMenu(popup, static_cast<UINT>(i), MF_BYPOSITION);
            place = i;
        }
    }
    if (place < 0)
        return;
    int shown = 0;
    for (int i = 0; i < m_size; ++i) {
        if (m_entries[i].IsEmpty())
            continue;
        // A "&" of the name is shown as itself, not taken as a mnemonic.
        CString name = GetDisplayName(i);
        CString text;
        char number[16];
        std::snprintf(number, sizeof number, "&%d ", shown + 1);
        text = number;
        for (int c = 0; c < name.GetLength(); ++c) {
            if (name[c] == '&')
                text += '&';
            text += name[c];
        }
        ::InsertMenuA(popup, static_cast<UINT>(place + shown), MF_BYPOSITION | MF_STRING,
                      ID_FILE_MRU_FILE1 + static_cast<UINT>(i), text);
        ++shown;
    }
    if (shown == 0)
        ::InsertMenuA(popup, static_cast<UINT>(place), MF_BYPOSITION | MF_STRING | MF_GRAYED, ID_FILE_MRU_FILE1,
                      "Recent Session");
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
