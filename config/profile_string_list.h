// ProfileStringList: a list of strings stored as one profile text, the entries joined by line
// feeds ("Firewall Domain Exclusion List").
#pragma once

#include "framework/arrays.h"
#include "framework/cstring.h"

class ProfileStringList
{
public:
    CStringArray m_entries;
    CString m_key;

    ProfileStringList() = default;
    // Copies through the stored form (join, then split), as a reload would see the list.
    ProfileStringList(const ProfileStringList& other);
    ProfileStringList& operator=(const ProfileStringList& other);

    void Load(LPCSTR section, LPCSTR key, LPCSTR defaultValue);
    BOOL Save(LPCSTR section) const;

    // Every line feed ends an entry (also an empty one); a non-empty remainder is the last entry.
    // Carriage returns stay part of the entries.
    void Split(LPCSTR text);
    // The entries separated by single line feeds, no trailing one.
    CString Join() const;
};
