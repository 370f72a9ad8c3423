// ServerDialect: what one open session knows about the remote system.
//
// Which operating system the server runs (from the session or the SYST reply), how its paths
// are written (settled by the PWD reply where the system alone does not tell), whether names
// compare case-sensitively, and in which time zone its listings give times. Every remote path
// that is built, split or shown goes through here, and so does every listing line.
//
// Path syntaxes are numbered like the system types whose rules they follow; a Windows NT server
// uses the UNIX rules (1) or the MSDOS rules (4), so syntax 3 never occurs.
#pragma once

#include <windows.h>

#include "framework/cstring.h"
#include "fileobject.h"
#include "result_codes.h"

namespace SystemType {
const int Unknown = 0;
const int Unix = 1;
const int Vms = 2;
const int WindowsNT = 3;
const int MsDos = 4;  // also OS/2
const int MacOS = 5;
const int Psos = 6;
const int Mvs = 7;
const int NetWare = 8;
const int Vos = 9;
const int Vm = 10;
const int Os400 = 11;
}  // namespace SystemType

class ServerDialect {
public:
    ServerDialect();
    virtual ~ServerDialect() = default;

    // System type from a SYST reply line ("215 UNIX Type: L8", or the text behind the code);
    // 0 when not recognised.
    static int DetectSystemType(LPCSTR systReply);

    // Stores the type and its case rule and settles the path syntax where the type alone does
    // (Windows NT and OS/400 wait for DetectPathSyntax). Returns TRUE.
    BOOL SetSystemType(int systemType);
    // Settles path syntax, separator and OS/400 naming from the path of a PWD reply; FALSE when
    // the type is unknown or needs a text and got none.
    BOOL DetectPathSyntax(LPCSTR pwdPath);
    BOOL IsPathSyntaxKnown() const { return m_pathSyntax != 0 && m_pathSyntax != 3 && m_separator != 0; }

    int GetSystemType() const { return m_systemType; }
    DWORD GetCaseFlags() const { return m_caseFlags; }
    int GetPathSyntax() const { return m_pathSyntax; }
    int GetOs400Naming() const { return m_os400Naming; }
    char GetSeparator() const { return m_separator; }

    // Empty name: the local zone (TRUE). A key name of the time-zone table: that zone, with its
    // daylight state as of now (TRUE). An unknown name: the local zone, and FALSE.
    BOOL SetServerTimeZone(LPCSTR zoneName);
    // Sets the zone directly: daylightMode -1 decides daylight at each conversion, 0 standard
    // time, 1 daylight time.
    void SetServerZone(const TIME_ZONE_INFORMATION &rules, int daylightMode);
    const TIME_ZONE_INFORMATION &GetServerZone() const { return m_serverZone; }
    int GetDaylightMode() const { return m_daylightMode; }

    // Paths (by system type).
    BOOL IsAbsolutePath(LPCSTR text) const;
    // Appends a component in place; returns the new length, -1 for a malformed VMS path or an
    // undetermined syntax. An empty name leaves the path as it is.
    int JoinPath(CString &path, LPCSTR name, BOOL isDirectory) const;
    // An absolute text unchanged (1); else base joined with the text (1); 0 and an empty result
    // for an empty text or an empty base.
    int ResolveRelativePath(LPCSTR text, LPCSTR base, CString &out) const;
    // Splits a typed path into its directory part and last name. FALSE (both empty) when the
    // text is not a path of this syntax.
    BOOL ParsePath(LPCSTR text, CString &directory, CString &name) const;
    // <0, 0, >0 by the server's case rule.
    int CompareNames(LPCSTR a, LPCSTR b) const;

    // Items and paths (by path syntax).
    // The item of the path's first component, and the case flags; FALSE when the path syntax
    // is undetermined or the path has no root of this syntax.
    BOOL MakeRootObject(LPCSTR path, FileObject &item, DWORD &caseFlags) const;
    // The chain of items from the root to the last component of a path.
    BOOL SplitPath(LPCSTR path, FileObjectArray &items) const;
    // The server path of an item; FALSE (empty) for an undetermined syntax.
    BOOL GetFullPath(const FileObject &item, CString &out) const;
    // The item's path and the name to send to the server (VMS names carry ".DIR;" and versions).
    void GetEntryPathAndName(const FileObject &item, CString &path, CString &name) const;
    void GetVersionedName(const FileObject &item, CString &out) const;
    void GetDisplayName(const FileObject &item, CString &out, BOOL full) const;
    // "rwxr-xr-x" style text for UNIX servers; empty for others.
    void FormatPermissions(DWORD mode, CString &out) const;

    // Times. Listings give the server's wall clock; FileObject holds UTC.
    BOOL ServerTimeToUtc(const SYSTEMTIME &serverTime, FILETIME &utc) const;
    BOOL UtcToServerTime(const FILETIME &utc, FILETIME &serverTime) const;
    // A time in the server's wall clock to the local wall clock (through UTC).
    BOOL ServerTimeToLocal(const FILETIME &serverTime, FILETIME &localTime) const;
    BOOL IsSameZoneAsLocal() const;

    // Parses one LIST line (without its line end; length -1: up to the NUL) into item.
    // Returns FTP_OK, FTP_E_LISTING_LINE when the line is not an entry, FTP_E_FAILED for an
    // undetermined system type. `pending` is the caller's word kept between the lines of one
    // listing (a VMS entry may take two lines: while it is set the item is incomplete).
    FtpResult ParseListingLine(LPCSTR line, int length, FileObject &item, int &pending) const;
    // For a LIST of one path whose reply line did not parse (UNIX only): FTP_E_REPLY_550 when the
    // line says the path does not exist, else FTP_E_LISTING_LINE; FTP_E_FAILED for other types.
    FtpResult EmptyListingResult(LPCSTR line) const;

private:
    BOOL GetZoneOffsetMinutes(long &minutes) const;
    void SplitComponents(const char *text, size_t length, char separator, FileObjectArray &items,
                         CString &parent) const;

    int m_systemType;
    DWORD m_caseFlags;
    int m_pathSyntax;
    int m_os400Naming;  // 0 none, 1 library naming (LIB/FILE.MEMBER), 2 "/"-rooted names
    char m_separator;
    TIME_ZONE_INFORMATION m_serverZone;
    int m_daylightMode;
};
