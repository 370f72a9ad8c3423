// MIMETypeManager: the client's table of file types (FileTypeRecord), with a map from extension
// to type, kept in the profile section "File Types".
//
// The first run (no such section) seeds the table from the shell's associations under
// HKEY_CLASSES_ROOT in the order exe, ico, txt, then every other extension in registry order;
// later runs load the saved types and merge exe, ico and dll from the shell again. The
// application owns the one instance, loads it at start-up and saves it at exit.
//
// Invariants: an extension belongs to at most one type; type names are unique without regard to
// case and can be registry key names (not empty, no "\"). Indices are positions in the table.
#pragma once

#include <windows.h>

#include "framework/arrays.h"
#include "framework/cstring.h"
#include "file_type_record.h"
#include "framework/maps.h"
#include "framework/object.h"

class MIMETypeManager : public CObject
{
    DECLARE_DYNAMIC(MIMETypeManager)
public:
    // Program icon resources of the executable type and of the standard item kinds.
    static const int kExecutableIconResource = 151;

    MIMETypeManager();
    ~MIMETypeManager() override;
    MIMETypeManager(const MIMETypeManager&) = delete;
    MIMETypeManager& operator=(const MIMETypeManager&) = delete;

    // Start-up load; 0 only when the saved section exists but cannot be enumerated.
    BOOL Load();
    // Exit save: the section made when missing, subkeys of no type (byte for byte) deleted, then
    // every record written. False when the section cannot be created.
    BOOL Save();
    // The table built from the shell associations; 0 when HKEY_CLASSES_ROOT cannot be opened.
    BOOL SeedFromClassesRoot();
    BOOL ResetToDefaults();
    void RemoveAll();

    int GetCount() const { return static_cast<int>(m_records.GetSize()); }
    FileTypeRecord* GetAt(int index) const;
    int IndexOf(const FileTypeRecord* record) const;
    int FindByName(LPCSTR name, BOOL exact) const;
    FileTypeRecord* FindByExtension(LPCSTR extension) const;

    // The type saved in the profile under name; its index (an existing one of that name), or -1.
    int AddByName(LPCSTR name);
    // A record from the shell associations merged in; the receiving type's index or -1.
    int Merge(const FileTypeRecord& record);
    BOOL RemoveAt(int index);
    // Refused when the extension belongs to a type already or cannot be stored ("|", "\", "/",
    // blanks, control characters, empty).
    BOOL AddExtension(int index, LPCSTR extension);
    BOOL RemoveExtension(LPCSTR extension);
    // 1 for the same name, 0 when another type has it or it cannot be a key name.
    BOOL Rename(int index, LPCSTR name);
    BOOL SetTransferType(int index, int value);
    BOOL SetDefaultIcon(int index, LPCSTR path, int iconIndex);
    BOOL SetApplication(int index, LPCSTR command);
    BOOL SetRemoteOpenAction(int index, int value);
    BOOL SetImageIndex(int index, int imageIndex);

    // A record filled from the shell associations of one extension (without its dot).
    BOOL QueryClassesRoot(LPCSTR extension, FileTypeRecord& record);
    // Description, program and icon from one class key of the shell.
    BOOL ReadClassKey(LPCSTR className, FileTypeRecord& record);

    // The type's icons; the executable type gives the program's icon 151. colourDepth below 1
    // lets the shell extract them, else ExtractIconPair with that maximum depth.
    BOOL GetIcons(int index, HICON& large, HICON& small, int colourDepth);
    // The icons of the views' fixed item kinds 0-13 (7 and 8 the shell's folder icons).
    BOOL GetStandardIcons(int kind, HICON& large, HICON& small, int colourDepth);
    static BOOL ShellFolderIcons(bool open, HICON& large, HICON& small);

    // The program file of a command line: the quoted part, or up to and including ".EXE".
    static BOOL ExtractProgramPath(LPCSTR command, CString& program);
    // Every "%name%" replaced by the environment variable; unknown names kept, values of 260
    // characters or more dropped; a lone "%" kept ("%1" stays).
    static CString ExpandPercentVariables(LPCSTR text);

    // The types merged for "exe" and "ico"; -1 when the shell has no such association.
    int m_executableTypeIndex = 0;
    int m_iconTypeIndex = 0;
    CString m_shellLibraryPath;

private:
    bool FindExtensionEntry(LPCSTR extension, CString& key, FileTypeRecord*& record) const;
    int MergeShellType(LPCSTR extension, bool setIcon, int transferType, int openAction);
    BOOL ExtractIcons(LPCSTR path, int iconIndex, HICON& large, HICON& small, int colourDepth) const;
    int Append(FileTypeRecord* record);

    CTypedPtrArray<CPtrArray, FileTypeRecord*> m_records;
    CMapStringToPtr m_extensions{ 10 };
};
