// RecentSessionList: the sessions opened last, most recent first, kept in the profile section
// "Recent File List" as "File1", "File2", ... Window-free; the frame shows the display names.
#pragma once

#include "framework/cstring.h"

class RecentSessionList
{
public:
    static constexpr int kDisplayLimit = 32;

    explicit RecentSessionList(int size, LPCSTR section = "Recent File List");

    int GetSize() const { return m_size; }
    const CString& operator[](int index) const { return m_entries[index]; }

    // An entry equal byte for byte moves to the top; any other path is inserted there and the
    // last entry drops out.
    void Add(LPCSTR path);
    // Drops the entry; those below move up.
    void Remove(int index);
    // Makes the popup's recent-session items (ids ID_FILE_MRU_FILE1 on, numbered "&1 " on) at
    // the place of the first of them, or one greyed "Recent Session" item when the list is empty.
    // A popup without such an item is left alone.
    void UpdateMenu(HMENU popup) const;
    // The entry as the menu shows it: whole up to kDisplayLimit characters, else "..." and the
    // last two "/" components when they fit, else "..." and the last one.
    CString GetDisplayName(int index) const;
    static CString ShortenForDisplay(const CString& path);

    void ReadList();
    void WriteList() const;

private:
    int m_size;
    CString m_section;
    CString m_entries[16];
};
