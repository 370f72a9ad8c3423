// RemoteFileOperation: rename, recursive delete, permission changes and link resolution on a
// remote session, one command at a time over the session's own connection.
//
// Between Begin and End the operation holds the connection's callback; it changes the remote
// working directory only when an item lies elsewhere than the directory it knows to be current,
// connects (through the session) when the connection is gone, and reports to its client
// through a callback of the connection's shape: connection progress as event 0, the
// connection's log lines as event 25, and the operation's end as its report event
// (ReportEvent below) with 0xE0000012 (FTP_E_END_OF_LISTING: the work is done) or the failure.
// The operation is idle again before that last callback, so the client may start the next one
// from inside it.
#pragma once

#include <windows.h>

#include <vector>

#include "framework/arrays.h"
#include "framework/cstring.h"
#include "ftp/connection.h"
#include "ftp/fileobject.h"

class ConnectionSession;

class RemoteFileOperation {
public:
    enum Kind { KIND_IDLE = 0, KIND_RENAME = 1, KIND_DELETE = 2, KIND_CHMOD = 3, KIND_RESOLVE_LINK = 4 };
    // Report events of the four kinds.
    enum ReportEvent { EVENT_RENAMED = 27, EVENT_DELETED = 28, EVENT_PERMISSIONS_CHANGED = 29, EVENT_LINK_RESOLVED = 30 };

    // The addresses of the client's session and connection pointers: the operation always reads
    // the current pointers (the connection may be made or replaced while it runs).
    RemoteFileOperation(ConnectionSession **session, Connection **connection);
    virtual ~RemoteFileOperation();
    RemoteFileOperation(const RemoteFileOperation &) = delete;
    RemoteFileOperation &operator=(const RemoteFileOperation &) = delete;

    // Takes the connection's callback over for the client's context and callback. 0.
    FtpResult Begin(DWORD_PTR context, ConnectionCallback callback);
    // Gives the connection's callback back to the client. 0.
    FtpResult End();

    // A non-empty text becomes the directory known to be current; null or empty forgets it.
    void SetCurrentDirectory(LPCSTR path);
    void GetCurrentDirectory(CString &out) const;

    // Each start: FTP_E_FAILED while another runs; FTP_E_INVALID_ARGUMENT for an empty selection
    // (rename: not exactly one item, or a new name with "*" or "?"); else FTP_E_STARTED, also
    // when the work already ended and was reported. Items are FileObject pointers; the caller
    // keeps them until the end.
    FtpResult DeleteItems(const CPtrArray &items);
    FtpResult RenameItem(const CPtrArray &items, LPCSTR newName);
    // Each item's permission bits become setBits where mask has a bit, its own bits elsewhere.
    FtpResult ChangePermissions(const CPtrArray &items, DWORD setBits, DWORD mask);
    // Event 30: result 0 with no data for a link to a directory, with the target's FileObject
    // for a link to a file. FTP_E_FAILED for a null item.
    FtpResult ResolveLink(const FileObject *link);

    int GetKind() const { return m_kind; }

private:
    // Sub-steps of the delete and the link resolution.
    enum SubStep {
        STEP_START = -1, STEP_DELETE_FILE = 0, STEP_REMOVE_DIRECTORY = 1, STEP_LIST_DIRECTORY = 2,
        STEP_ENTER_LINK = 3, STEP_LIST_LINK = 5,
    };
    // One level of the depth-first delete: its items, the next index, the directory it lists.
    struct Level {
        std::vector<FileObject *> items;
        size_t next = 0;
        FileObject directory;
        bool owned = false;   // level 0 borrows the caller's items
    };

    static void Dispatch(DWORD_PTR context, int event, FtpResult result, DWORD_PTR data);
    void OnEvent(int event, FtpResult result, DWORD_PTR data);

    FtpResult Start(int kind, int reportEvent);
    FtpResult Step(bool checkDirectory);
    FtpResult SendCommand();
    void AfterSend(FtpResult sent, int event);
    void Finish(FtpResult result, DWORD_PTR data = 0);

    void OnConnectResult(FtpResult result);
    void OnChangeDirectory(FtpResult result);
    void OnPrintDirectory(FtpResult result, LPCSTR path);
    void OnCommandResult(FtpResult result);
    void OnListingData();
    void OnListingDone(FtpResult result);

    void NextDelete();
    void NextPermission();
    void ClearLevels();

    ConnectionSession *Session() const { return *m_session; }
    Connection *Conn() const { return *m_connection; }

    ConnectionSession **m_session;
    Connection **m_connection;
    DWORD_PTR m_clientContext = 0;
    ConnectionCallback m_clientCallback = nullptr;
    int m_kind = KIND_IDLE;
    SubStep m_step = STEP_START;
    int m_reportEvent = -1;
    bool m_mustChangeDirectory = false;
    bool m_enteringLink = false;   // the CWD in flight is the one into the link
    CString m_knownDirectory;
    bool m_knownValid = false;
    std::vector<FileObject *> m_selection;
    size_t m_selectionIndex = 0;
    CString m_targetDirectory, m_itemText, m_newName;
    std::vector<Level> m_levels;
    DWORD m_setBits = 0, m_mask = 0;
    FileObject m_link;
};
