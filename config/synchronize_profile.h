// SynchronizeProfile: what a synchronize run compares. Items pair source folders with target
// folders (local, or on a saved session) and say which way differences are settled.
//
// Stored below a profile section (the quick profile under "Global"):
//
//   <profile name>                                   DWORD IgnoreCase
//   <profile name>\<item key>                        "Name", DWORD "Type"
//   ...\<item key>\Sources\Source<n>                 "SessionPath", "FileObjectPath",
//                                                    DWORD "IncludeSubdirectories"
//   ...\<item key>\Targets\Target<n>                 "SessionPath", "FileObjectPath"
//
// The item key is the item's name; a name that cannot be a key name of its own (empty, holding
// "\", over 255 characters, or equal to an earlier item's key) is saved under a generated
// "Item<n>". Load takes the name from "Name" and visits keys in registry order. Save never
// deletes keys: elements no longer in the profile stay and come back at the next Load.
#pragma once

#include "framework/arrays.h"
#include "framework/cstring.h"
#include "session_object.h"

class SynchronizeSource
{
public:
    CString m_sessionPath;     // saved session's path; empty for a local folder
    CString m_fileObjectPath;  // the folder
    int m_includeSubdirectories = 1;
    void Reset();
};

class SynchronizeTarget
{
public:
    CString m_sessionPath;
    CString m_fileObjectPath;
    void Reset();
};

class SynchronizeItem
{
public:
    CString m_name;
    int m_type = 0;  // 0 source to target, 1 target to source, 2 both ways
    CArray<SynchronizeSource> m_sources;
    CArray<SynchronizeTarget> m_targets;
    void Reset();
};

class SynchronizeProfile : public SessionObject
{
    DECLARE_SERIAL(SynchronizeProfile)
public:
    int m_ignoreCase = 1;
    CArray<SynchronizeItem> m_items;

    SynchronizeProfile() { Reset(); }
    SynchronizeProfile(const SynchronizeProfile&) = default;
    SynchronizeProfile& operator=(const SynchronizeProfile&) = default;

    void Reset();
    // Sets the profile's name and reads it from below the section; a profile that cannot be
    // opened loads reset. Never creates a key.
    void Load(LPCSTR section, LPCSTR profileName);
    // False when the section or the profile key cannot be opened or created.
    BOOL Save(LPCSTR section) const;
};
