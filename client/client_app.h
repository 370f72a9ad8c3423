// ClientApp: Quillon's application object, and the services the engine and the configuration
// code reach through it.
//
// The application owns, for the whole run, the one GlobalConfiguration (made through its
// run-time class at start-up, saved once at exit), the one MIMETypeManager (loaded at start-up,
// saved at exit), and the small (16x16) and large (32x32) image lists of the views: the 14
// standard icons first, then one icon per file type as the views ask for them.
#pragma once

#include <windows.h>

#include "framework/cstring.h"
#include "framework/imagelist.h"
#include "framework/winapp.h"

class GlobalConfiguration;
class MIMETypeManager;

class ClientApp : public CWinApp
{
    DECLARE_DYNAMIC(ClientApp)
public:
    static constexpr int kStandardIconCount = 14;

    explicit ClientApp(LPCSTR appName = "Quillon");
    ~ClientApp() override;

    // --- Start-up and exit duties ---------------------------------------------------------
    // Creates GlobalConfiguration by its run-time class (which loads it) and defaults its
    // temporary folders; false when it could not be made.
    BOOL CreateGlobalConfiguration();
    // Creates and loads the file-type table.
    BOOL CreateMIMETypeManager();
    // Saves and deletes the file-type table and the global configuration, drops the image lists
    // and stops the session database's record engine.
    void ReleaseConfiguration();

    GlobalConfiguration* GetGlobalConfiguration() const { return m_globalConfiguration; }
    MIMETypeManager* GetMIMETypeManager() const { return m_mimeTypeManager; }

    // Set to 1 by the explorer views while an OLE drag runs; prompts wait while it is set.
    LONG m_dragInProgress = 0;

    // VER_PLATFORM_WIN32_NT (2) on the NT family, recorded at construction.
    DWORD GetPlatformId() const { return m_platformId; }
    // The shell namespace and folder browser: the Windows 95 family and NT 4.0 or later.
    BOOL HasShellNamespace() const;

    // The program's folder with a trailing "\".
    CString GetProgramDirectory() const;
    // Tests point the program folder somewhere else (the default session database's folder).
    void SetProgramDirectory(LPCSTR folder) { m_programDirectory = folder; }
    // Tests play an older platform (one without the shell namespace).
    void SetPlatform(DWORD platformId, DWORD majorVersion)
    {
        m_platformId = platformId;
        m_majorVersion = majorVersion;
    }

    // The global anonymous password when set, else the Windows user name and "@", else
    // "mirth@".
    CString GetAnonymousPassword() const;

    // --- Image lists ---------------------------------------------------------------------
    CImageList m_smallImages;
    CImageList m_largeImages;
    // Index of a standard icon (kinds 0-13), -1 for any other kind.
    int GetStandardIconIndex(int kind) const;
    // A file type's image index, extracting its icons on first use; -1 on failure.
    int GetFileTypeIconIndex(int typeIndex);
    // Extracts a type's icons again into its slot (or a new one); the index or -1.
    int RefreshFileTypeIcon(int typeIndex);
    // Both lists made again: the standard icons, then one icon per file type.
    BOOL RebuildImageLists();

private:
    int AddTypeIcons(int typeIndex, int slot);

    GlobalConfiguration* m_globalConfiguration = nullptr;
    MIMETypeManager* m_mimeTypeManager = nullptr;
    DWORD m_platformId = 0;
    DWORD m_majorVersion = 0;
    CString m_programDirectory;
};

// The one application object; null when the application is not a ClientApp (or not made yet).
ClientApp* GetClientApp();

// Adds a counter to an owner's count of nested work for the guard's lifetime.
class BusyCounterGuard
{
public:
    explicit BusyCounterGuard(LONG* counter) : m_counter(counter) { ++*m_counter; }
    ~BusyCounterGuard() { --*m_counter; }
    BusyCounterGuard(const BusyCounterGuard&) = delete;
    BusyCounterGuard& operator=(const BusyCounterGuard&) = delete;

private:
    LONG* m_counter;
};

// Each of  " * / : < > ? \ |  replaced with "_" (the local name of a download).
CString MakeValidFileName(LPCSTR name);

// A name from a server made safe to create in a local folder: MakeValidFileName, control
// characters replaced with "_" as well; empty (refused: skip the item) when what is left is
// empty, "." or "..", ends with a dot or a blank, or names a device (CON, PRN, AUX, NUL,
// COM1-COM9, LPT1-LPT9, with or without an extension). Used for files and folders alike, so a
// listing can never lead a download outside the folder the user chose.
CString MakeSafeLocalName(LPCSTR name);

// The machine-wide "Disable Passwords" policy (HKEY_LOCAL_MACHINE); 0 when absent.
DWORD IsPasswordSavingDisabled();

// Splits an "ftp://" URL typed by the user. 0 when the text is no URL at all (a plain host
// name); else 1 with the parts: scheme code (1 for ftp), host, port, path, user, password, and
// the transfer type of a ";type=" suffix (1 ASCII for a or t, 2 binary for b or i, -1 none or
// unknown), which is cut from the path. A path of "/" alone becomes empty; with neither user nor
// password the login is "anonymous" with GetAnonymousPassword.
int ParseFtpUrl(LPCSTR text, DWORD& scheme, CString& host, WORD& port, CString& path, CString& user,
                CString& password, int& transferType);
