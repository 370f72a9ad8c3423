// FileTypeRecord: one file type of the client's table: its extensions (the string array it is),
// how such a file is transferred, what opening a remote one does, which program opens it and
// which icon stands for it.
//
// Stored in the profile as the section "File Types\<name>" with the values "Default Icon Path",
// "Default Icon Index", "Application", "Extensions" (joined by "|"), "Transfer Type" and
// "Remote File Open Action". Only records loaded by name from the profile (persistent) are
// written back.
#pragma once

#include "framework/arrays.h"
#include "framework/cstring.h"
#include "profile_settings.h"

class FileTypeRecord : public CStringArray
{
public:
    static constexpr const char* kSection = "File Types";

    int m_imageIndex = -1;               // index in the views' image lists; -1 not extracted yet
    ProfileString m_defaultIconPath;     // empty or "%1": the shell library's icon
    ProfileInt m_defaultIconIndex;
    ProfileInt m_transferType;           // 0 ask, 1 ASCII, 2 Binary
    ProfileString m_application;         // command line of the program that opens it
    ProfileInt m_remoteOpenAction;       // 1 ask, 2 open, 4 save to disk
    BOOL m_persistent = FALSE;
    CString m_name;                      // unique in the table (case-insensitive); the key name

    FileTypeRecord() { Reset(); }
    FileTypeRecord(const FileTypeRecord& other) : CStringArray() { *this = other; }
    // Copies everything but the persistent flag.
    FileTypeRecord& operator=(const FileTypeRecord& other);

    void Reset();
    // Reads the record saved under name (defaults for missing values) and marks it persistent.
    void Load(LPCSTR name);
    // Writes a persistent record under its name; false when a write failed.
    BOOL Save();
    void SetName(LPCSTR name) { m_name = name; }
    // "Extensions": pieces between "|", blanks around them trimmed, empty pieces dropped.
    void SplitExtensions(LPCSTR text);
    CString JoinExtensions() const;
};
