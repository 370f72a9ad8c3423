// FileObject: one file system item of the client, local or remote.
//
// The same record stands for an entry of a remote listing, a local file, a drive, the computer
// root that lists the drives, and each directory component of a split path. It is a plain value
// record: eleven number words, then four owned texts (owner, group, name, path) that are copied
// deeply. A null text reads as "" through the getters. Owner and group texts of up to 15 bytes
// are kept inside the record, so they are reached only through GetOwner, GetGroup and their
// setters: a caller can never copy, swap or free a pointer into another record's buffer.
//
// The listing parsers fill it from one listing line, the server dialect builds chains of them
// from a path, and the transfer, compare and remote-file operations carry them.
#pragma once

#include <windows.h>

#include "framework/arrays.h"
#include "framework/cstring.h"

// Kind and attribute flags of FileObject::attributes. The word is handed on as the Windows file
// attributes by FileObjectToFindData, so the directory bit is FILE_ATTRIBUTE_DIRECTORY.
namespace FileKind {
const DWORD Directory = 0x10;
const DWORD Link = 0x40;             // alone: an unresolved link
const DWORD File = 0x80;             // with Link: a link whose target is a file
const DWORD Special = 0x2000;        // UNIX device, named pipe or socket
const DWORD ComputerRoot = 0x10000;  // the item whose children are the drives
const DWORD DriveMask = 0xFE0000;    // ComputerRoot << drive type
const DWORD FixedDrive = 0x10000u << DRIVE_FIXED;  // 0x80000: remote "C:" style roots
}  // namespace FileKind

// UNIX permission bits of FileObject::mode.
namespace FileMode {
const DWORD OwnerRead = 0x100, OwnerWrite = 0x80, OwnerExecute = 0x40;
const DWORD GroupRead = 0x20, GroupWrite = 0x10, GroupExecute = 0x8;
const DWORD OtherRead = 0x4, OtherWrite = 0x2, OtherExecute = 0x1;
const DWORD SetUserId = 0x800, SetGroupId = 0x400, Sticky = 0x200;
}  // namespace FileMode

class FileObject {
public:
    DWORD mode;              // UNIX permission bits; 0 when the listing gives none
    DWORD attributes;        // FileKind flags
    FILETIME creationTime;   // UTC
    FILETIME lastAccessTime; // UTC
    FILETIME lastWriteTime;  // UTC; the only time a listing sets
    DWORD sizeHigh;
    DWORD sizeLow;
    LONG version;            // VMS file version; -1 when the item has none
    char *name;              // the item's own name, no directory part
    char *path;              // the containing directory in the server's syntax; null when unknown

    FileObject();
    FileObject(const FileObject &other);
    FileObject &operator=(const FileObject &other);
    FileObject(FileObject &&other) noexcept;
    FileObject &operator=(FileObject &&other) noexcept;
    ~FileObject();

    // Number words zero, version -1, texts freed.
    void Clear();

    const char *GetOwner() const { return m_owner ? m_owner : ""; }
    const char *GetGroup() const { return m_group ? m_group : ""; }
    // False while the text is null (never set, or set empty by length).
    BOOL HasOwner() const { return m_owner != nullptr; }
    BOOL HasGroup() const { return m_group != nullptr; }
    const char *GetName() const { return name ? name : ""; }
    const char *GetPath() const { return path ? path : ""; }

    // length -1: the whole text; 0 (or a null text): the field becomes null; n > 0: at most n
    // bytes, stopping early at the text's end.
    void SetOwner(const char *text, int length = -1) { AssignText(m_owner, m_ownerText, text, length); }
    void SetGroup(const char *text, int length = -1) { AssignText(m_group, m_groupText, text, length); }
    void SetName(const char *text, int length = -1) { AssignString(name, text, length); }
    void SetPath(const char *text, int length = -1) { AssignString(path, text, length); }
    static void AssignString(char *&field, const char *text, int length);

    // 64-bit size from the two halves, and back.
    ULONGLONG GetSize() const { return (ULONGLONG(sizeHigh) << 32) | sizeLow; }
    void SetSize(ULONGLONG size)
    {
        sizeHigh = DWORD(size >> 32);
        sizeLow = DWORD(size);
    }

    // The text after the last dot of the name; "" without a dot. ".profile" gives "profile".
    const char *GetExtension() const;

    BOOL IsComputerRoot() const { return (attributes & FileKind::ComputerRoot) != 0; }
    BOOL IsDrive() const { return (attributes & FileKind::DriveMask) != 0; }
    BOOL IsDirectory() const { return (attributes & FileKind::Directory) != 0; }
    BOOL IsContainer() const { return IsComputerRoot() || IsDrive() || IsDirectory(); }
    // A directory other than "." and ".." (and not nameless).
    BOOL IsRealDirectory() const;
    BOOL IsLink() const { return (attributes & FileKind::Link) != 0; }
    BOOL IsLinkToDirectory() const
    {
        return (attributes & (FileKind::Link | FileKind::Directory)) == (FileKind::Link | FileKind::Directory);
    }
    BOOL IsResolvedFileLink() const
    {
        return (attributes & 0xFF0010) == 0 && (attributes & 0xC0) == 0xC0;
    }
    // Anything that is not a container and not an unresolved link.
    BOOL IsFile() const { return (attributes & 0xFF0010) == 0 && (attributes & 0xC0) != 0x40; }
    BOOL IsDotFile() const { return name != nullptr && name[0] == '.'; }

private:
    // Owner and group names are short and repeat on every line of a listing: they live in the
    // record itself when they fit, so that keeping a parsed entry costs one heap block (the
    // name), not three. m_owner and m_group then point into these buffers.
    char *m_owner;
    char *m_group;
    static const size_t kLocalText = 16;
    char m_ownerText[kLocalText];
    char m_groupText[kLocalText];

    static void AssignText(char *&field, char *local, const char *text, int length);
    static void TakeText(char *&field, char *local, char *&from, char *fromLocal);
    static void ReleaseText(char *&field, const char *local);
};

// Runs the destructor over count records laid out one after another; the caller frees the block.
void DestroyFileObjects(FileObject *array, int count);

// 0 when either is null; else the names without regard to case, then the smaller version first.
int CompareFileObjects(const FileObject *a, const FileObject *b);

// Fills a WIN32_FIND_DATA from the item. A name that does not fit cFileName is cut at a
// character boundary. Returns TRUE.
BOOL FileObjectToFindData(const FileObject &item, WIN32_FIND_DATAA &findData);

// Fills the attributes, times and size of a WIN32_FIND_DATA from a file's facts as
// GetFileAttributesEx gives them, and its name (cut to cFileName); the rest is left as it is.
void FindDataFromFacts(const WIN32_FILE_ATTRIBUTE_DATA &facts, LPCSTR name, WIN32_FIND_DATAA &findData);

// Formats a FILETIME as it stands (no zone shift) with the user's locale: the long date and the
// time with seconds when longFormat is set, else the short date and the time without seconds,
// joined by one blank. Empty when the time cannot be converted. Without the locale's formats,
// the local time as "m/d/yy hh:mm".
void FormatFileTime(CString &out, FILETIME time, BOOL longFormat);

// A growable array of FileObject values: new elements are constructed empty, dropped ones
// destroyed; the framework's array growth rule (an eighth of the size, 4 to 1024 elements).
typedef CArray<FileObject, const FileObject &> FileObjectArray;
