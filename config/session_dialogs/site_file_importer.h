// SiteFileImporter: brings other FTP clients' site lists into the session database, below a
// folder the caller gives: WS_FTP ".ini" profile files (folders are sections naming another
// file) and CuteFTP "tree.dat" / "smdata.dat" archives (read byte by byte, every read checked
// against the bytes there). Made on the caller's stack for one import.
#pragma once

#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "config/session_configuration.h"
#include "config/session_database.h"
#include "framework/cstring.h"

class SiteFileImporter
{
public:
    enum Result
    {
        kDone = 0,
        kWsFtpCreateFailed = 1,
        kCuteFtpOpenFailed = 2,   // m_errorText says which file
        kUnrecognised = 3,        // extension, file name or format
        kCuteFtpFolderFailed = 5,
        kCuteFtpSiteFailed = 6,
    };

    SiteFileImporter();

    // Chooses the reader by the extension ("ini" WS_FTP, "dat" CuteFTP, any case).
    int Import(SessionDatabase& database, DWORD parentKey, LPCSTR path);

    CString m_errorText;

private:
    int ImportWsFtp(SessionDatabase& database, DWORD folderKey, const std::string& path, int depth);
    int ImportCuteFtp(SessionDatabase& database, DWORD folderKey, const std::string& path);
    // "/" replaced by "_"; an empty name becomes "Unknown_<n>".
    CString ItemName(CString name);

    bool m_anonymousAddressFound = false;
    int m_unnamedCounter = 1;
    CString m_anonymousPassword;
    std::vector<DWORD> m_folderKeys;
    std::vector<int> m_folderParents;
    std::vector<CString> m_folderNames;
    std::set<std::string> m_visited;  // WS_FTP files being or already imported (upper-case paths)
};

// The CuteFTP byte stream's site record, as read.
struct CuteFtpSite
{
    CString name, host, user, password, remoteDirectory, localDirectory, description;
    WORD folderIndex = 0;
    WORD port = 21;
    WORD caseMode = 0;
};

// The contents of a CuteFTP file: folder records (name and parent index) and site records.
struct CuteFtpFile
{
    bool treeFormat = false;  // "tree.dat" (else "smdata.dat")
    std::vector<CString> folderNames;
    std::vector<WORD> folderParents;
    std::vector<CuteFtpSite> sites;
};

// Reads a CuteFTP file's bytes; false when a class name is wrong or a record runs past the end.
bool ParseCuteFtpFile(const std::vector<unsigned char>& bytes, bool treeFormat, CuteFtpFile& file);
