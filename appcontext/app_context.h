// AppContext: what the configuration, its dialogs and the remote operations need of the running
// application, and the small helpers they share with it.
//
// These layers sit below the application object and never name it. The application registers
// itself here when it is made (SetAppContext), the way the engine's prompts are registered
// (ftp/ops/connection_prompts.h); tests register their own object. Without a registered context
// the helpers below answer as an application without settings would: no configuration, no file
// types, no drag, the default anonymous password, no icons.
#pragma once

#include <windows.h>

#include "framework/cstring.h"

class CImageList;
class CStringArray;
class GlobalConfiguration;
class MIMETypeManager;

// The anonymous password when neither the settings nor the Windows user name give one.
inline constexpr char kDefaultAnonymousPassword[] = "mirth@";

class AppContext
{
public:
    // The one global configuration and the file-type table (null before start-up made them).
    virtual GlobalConfiguration* GetGlobalConfiguration() const = 0;
    virtual MIMETypeManager* GetMIMETypeManager() const = 0;

    // TRUE while one of the application's views runs an OLE drag; prompts wait until it ends.
    virtual BOOL IsDragInProgress() const = 0;

    // The global anonymous password when set, else the Windows user name and "@", else
    // kDefaultAnonymousPassword.
    virtual CString GetAnonymousPassword() const = 0;
    // The program's folder with a trailing "\".
    virtual CString GetProgramDirectory() const = 0;
    // The shell namespace and folder browser: the Windows 95 family and NT 4.0 or later.
    virtual BOOL HasShellNamespace() const = 0;

    // The views' small (16x16) image list: the standard icons, then the file types' icons.
    virtual CImageList* GetSmallImageList() = 0;
    // Index of a standard icon (kinds 0-13), -1 for any other kind.
    virtual int GetStandardIconIndex(int kind) const = 0;
    // A file type's image index, extracting its icons on first use; -1 on failure.
    virtual int GetFileTypeIconIndex(int typeIndex) = 0;
    // Extracts a type's icons again into its slot (or a new one); the index or -1.
    virtual int RefreshFileTypeIcon(int typeIndex) = 0;
    // Both image lists made again: the standard icons, then one icon per file type.
    virtual BOOL RebuildImageLists() = 0;

protected:
    ~AppContext() = default;
};

// The registered context (null: none). Returns the previous one; the caller keeps ownership.
AppContext* SetAppContext(AppContext* context);
AppContext* GetAppContext();

// The registered context's configuration and file types; null without a context.
GlobalConfiguration* AppGlobalConfiguration();
MIMETypeManager* AppFileTypes();
// The registered context's drag flag; FALSE without a context.
BOOL IsAppDragInProgress();
// The registered context's anonymous password; kDefaultAnonymousPassword without a context.
CString AppAnonymousPassword();
// TRUE when the registered context has the shell namespace; FALSE without a context.
BOOL HasShellNamespace();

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

// The text of a result code: the client's own codes (bit 29) from their table, else the
// system's text, else the socket table for 10004-11004, else "Unknown system error: %08X".
// Never fails.
CString FormatResultCode(DWORD code);

// TRUE when one pattern of the list matches the name: "*" everything, "*tail" the end and
// "head*" the start of the name byte for byte, any other pattern the whole name without regard
// to case. Empty patterns are skipped; a null name matches nothing.
BOOL MatchesAnyPattern(LPCSTR name, const CStringArray& patterns);
