// The small dialogs of single file commands: change and create directory, delete, rename, quote
// a raw command and show its reply, manual download, and the two questions of opening a remote
// file. Each edits values owned by the caller and returns IDOK or IDCANCEL; none of them talks to
// a connection. Only Manual Download checks its input.
#pragma once

#include <windows.h>

#include <functional>

#include "framework/arrays.h"
#include "framework/dialog.h"

class FileTypeRecord;
struct LineEntry;

// Reads the find data of a local item of the local document (the shell's item later). Set by
// the shell; without one, local items are left out of the lists.
using LocalFindDataReader = std::function<bool(void* item, WIN32_FIND_DATAA& findData)>;
void SetLocalFindDataReader(LocalFindDataReader reader);

// The base of the dialogs that show the current directory in static 1028: shortened to the
// control's width and with "&" doubled.
class CurrentDirectoryDialog : public CDialog
{
public:
    CurrentDirectoryDialog(UINT templateId, LPCSTR currentDirectory, CWnd* parent);

protected:
    BOOL OnInitDialog() override;
    // The names of the items, in order (remote FileObjects or local items), into a list box;
    // items whose find data cannot be read are left out. The first entry is selected.
    void FillItemNames(int listId, const CPtrArray& items, BOOL remote);

    CString m_currentDirectory;
};

class ChangeDirectoryDialog : public CurrentDirectoryDialog
{
public:
    ChangeDirectoryDialog(LPCSTR currentDirectory, CString* directoryName, CWnd* parent = nullptr);

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    CString* m_directoryName;
};

class CreateDirectoryDialog : public CurrentDirectoryDialog
{
public:
    CreateDirectoryDialog(LPCSTR currentDirectory, CString* newName, CWnd* parent = nullptr);

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    CString* m_newName;
};

class DeleteDialog : public CurrentDirectoryDialog
{
public:
    DeleteDialog(const CPtrArray* items, LPCSTR currentDirectory, BOOL remote, CWnd* parent = nullptr);

protected:
    BOOL OnInitDialog() override;

private:
    const CPtrArray* m_items;
    BOOL m_remote;
};

class RenameDialog : public CurrentDirectoryDialog
{
public:
    RenameDialog(BOOL remote, LPCSTR currentDirectory, const CPtrArray* items, CString* newName,
                 CWnd* parent = nullptr);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

private:
    BOOL m_remote;
    const CPtrArray* m_items;
    CString* m_newName;
};

class QuoteCommandDialog : public CDialog
{
public:
    explicit QuoteCommandDialog(CString* commandLine, CWnd* parent = nullptr);

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    CString* m_commandLine;
};

// The reply of a quoted command, one line per record, in the window colours.
class QuoteCommandResponseDialog : public CDialog
{
public:
    QuoteCommandResponseDialog(const LineEntry* lines, int count, CWnd* parent = nullptr);
    ~QuoteCommandResponseDialog() override;

    // The edit's text: each record's bytes and CR LF; a record without text is an empty line.
    static CString JoinReplyLines(const LineEntry* lines, int count);

protected:
    BOOL OnInitDialog() override;
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);

private:
    const LineEntry* m_lines;
    int m_count;
    HBRUSH m_windowBrush;

    DECLARE_MESSAGE_MAP()
};

class ManualDownloadDialog : public CDialog
{
public:
    // transferType: 1 ASCII, 2 binary, -1 the file types' own (anything else opens on that).
    ManualDownloadDialog(CString* remotePath, CString* localPath, int* transferType, CWnd* parent = nullptr);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    void OnBrowse();

    CString* m_remotePath;
    CString* m_localPath;
    int* m_transferType;

    DECLARE_MESSAGE_MAP()
};

// Opening a remote file of a known type: open it with the type's program (action 2) or save it
// (action 4), and whether to keep that for the type.
class OpenRemoteFileDialog : public CDialog
{
public:
    OpenRemoteFileDialog(const FileTypeRecord* record, int* action, BOOL* remember, CWnd* parent = nullptr);

    // The program the type's "Application" names, with %variables% expanded; FALSE when none.
    static BOOL GetOpenCommand(const FileTypeRecord& record, CString& program);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    const FileTypeRecord* m_record;
    int* m_action;
    BOOL* m_remember;
};

// Opening a remote file of unknown type: Open With... (action 3) or Save As... (action 4).
class OpenUnknownRemoteFileDialog : public CDialog
{
public:
    explicit OpenUnknownRemoteFileDialog(int* action, CWnd* parent = nullptr);

protected:
    BOOL OnInitDialog() override;

private:
    void OnOpenWith();
    void OnSaveAs();

    int* m_action;

    DECLARE_MESSAGE_MAP()
};
