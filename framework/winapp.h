// CWinApp: the one application object of a program.
//
// The program defines one object of a class derived from CWinApp; its
// constructor makes it the application (AfxGetApp). The program's WinMain
// hands control to AfxWinMain, which records the start-up parameters, runs
// InitInstance and then the message loop (Run), and returns its exit code.
//
// The application also keeps the program's settings, the "profile": after
// SetRegistryKey(company) they live under
// HKEY_CURRENT_USER\Software\<company>\<application name>\<section>, one value
// per entry; without a registry key they go to an .INI file named after the
// program. Reading a setting never creates a key.
#pragma once

#include <windows.h>

#include "cstring.h"
#include "position.h"
#include "winthread.h"

class CDocManager;
class CDocTemplate;
class CDocument;

class CWinApp : public CWinThread
{
    DECLARE_DYNAMIC(CWinApp)
public:
    // lpszAppName: the application's name, used in the registry path and as the
    // caption of message boxes; null takes the program file's name.
    explicit CWinApp(LPCSTR lpszAppName = nullptr);
    ~CWinApp() override;
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // Start-up parameters (set by AfxWinMain).
    HINSTANCE m_hInstance = nullptr;
    HINSTANCE m_hPrevInstance = nullptr;
    LPSTR m_lpCmdLine = nullptr;
    int m_nCmdShow = SW_SHOWNORMAL;

    LPCSTR m_pszAppName = nullptr;      // application name
    LPCSTR m_pszExeName = nullptr;      // program file name without folder and extension
    LPCSTR m_pszRegistryKey = nullptr;  // company key; null: settings go to the .INI file
    LPCSTR m_pszProfileName = nullptr;  // application key under the company, or the .INI file name

    virtual BOOL InitApplication();
    BOOL OnIdle(LONG lCount) override;

    // --- Profile ------------------------------------------------------------------------
    // From now on settings live under HKEY_CURRENT_USER\Software\<lpszRegistryKey>\<app name>.
    void SetRegistryKey(LPCSTR lpszRegistryKey);
    void SetRegistryKey(UINT nIDRegistryKey);  // company name from the string table

    // The application's key, opened for reading and writing and created when
    // missing; null without a registry key or on failure. The caller closes it.
    HKEY GetAppRegistryKey();
    // The same for one section below the application's key.
    HKEY GetSectionKey(LPCSTR lpszSection);

    // A REG_DWORD value; the default when the section, the entry or a value of
    // that type is missing.
    UINT GetProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nDefault);
    // Stores a REG_DWORD value, creating the keys as needed.
    BOOL WriteProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nValue);
    // A REG_SZ (or REG_EXPAND_SZ, unexpanded) value, up to its first NUL; the
    // default (null: empty) when missing or of another type.
    CString GetProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault = nullptr);
    // Stores a REG_SZ value. A null value deletes the entry; a null entry
    // deletes the whole section.
    BOOL WriteProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszValue);

    // --- Documents (app_docs.cpp) ---------------------------------------------------------
    // Templates are owned by the application from here on, in the order added.
    void AddDocTemplate(CDocTemplate* pTemplate);
    POSITION GetFirstDocTemplatePosition() const;
    CDocTemplate* GetNextDocTemplate(POSITION& rPosition) const;
    int GetOpenDocumentCount() const;
    // Opens a document of the first template (null path: a new one); null on failure.
    virtual CDocument* OpenDocumentFile(LPCSTR lpszFileName);
    // Asks every document of every template to save; FALSE as soon as one refuses.
    virtual BOOL SaveAllModified();
    // Closes every document of every template, with their frames.
    virtual void CloseAllDocuments(BOOL bEndSession);
    // ID_APP_EXIT: a close request to the main window, which asks the documents first.
    void OnAppExit();
    // ID_FILE_NEW (for programs that map it): a new document of the first template.
    void OnFileNew();

    CDocManager* m_pDocManager = nullptr;  // owned; made by the first AddDocTemplate

    // --- Help and printing (app_help.cpp) -------------------------------------------------
    // The program's help file: its path with the extension ".HLP".
    CString GetHelpFilePath() const;
    // Asks the help program for the help file (HELP_FINDER, HELP_CONTEXT, ...).
    virtual BOOL WinHelp(DWORD_PTR dwData, UINT nCmd = HELP_CONTEXT);
    // ID_HELP_FINDER, ID_HELP_INDEX, ID_HELP_USING (mapped by the application).
    void OnHelpFinder();
    void OnHelpIndex();
    void OnHelpUsing();
    // ID_FILE_PRINT_SETUP: the printer set-up dialog; the choice is kept for the run. Without a
    // printer the user is told so.
    void OnFilePrintSetup();
    HGLOBAL m_hDevMode = nullptr;
    HGLOBAL m_hDevNames = nullptr;

    DECLARE_MESSAGE_MAP()

private:
    void DeleteDocManager();  // app_docs.cpp

    // Opens an existing section (never creates it); null when it does not exist.
    HKEY OpenSection(LPCSTR lpszSection, REGSAM access) const;

    CString m_appName;
    CString m_exeName;
    CString m_registryKey;
    CString m_profileName;
};

// The application object; null before it is constructed and after it is destroyed.
CWinApp* AfxGetApp();

// The program's entry after WinMain: start-up parameters, InitApplication,
// InitInstance (on failure: the main window, if any, is destroyed and
// ExitInstance's code returned), then Run. -1 without an application object.
int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);
