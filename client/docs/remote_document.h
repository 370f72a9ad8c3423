// RemoteDocument: the document of a remote Explorer window (tree, list and log panes in an
// ExplorerTriFrame). It is opened on a saved session's path, on a Quick Connect session or on
// a URL and keeps what it was given for its connection.
//
// Until the connection is made through RemoteSessionHandler, the default handler keeps the
// request: a saved session's path, a copy of the Quick Connect session, or a URL that splits as
// an FTP address (any other URL cannot be opened). Tests install a recording handler instead.
#pragma once

#include "config/session_configuration.h"
#include "file_system_document.h"

class RemoteDocument;

class RemoteSessionHandler
{
public:
    virtual ~RemoteSessionHandler() = default;
    virtual BOOL OpenSession(RemoteDocument& document, LPCSTR sessionPath) = 0;
    virtual BOOL LoadSession(RemoteDocument& document, const SessionConfiguration& session) = 0;
    virtual BOOL OpenUrl(RemoteDocument& document, LPCSTR url) = 0;
};

class RemoteDocument : public FileSystemDocument
{
    DECLARE_DYNCREATE(RemoteDocument)
public:
    RemoteDocument() = default;

    BOOL OnOpenDocument(LPCSTR lpszPathName) override;
    ProfileListViewState* GetListViewStateSetting() override;
    BOOL LoadSession(const SessionConfiguration& session);
    BOOL OpenUrl(LPCSTR url);

    // What the window was opened on.
    CString m_sessionPath;
    SessionConfiguration m_session;
    CString m_url;

    // Replaces the handler for every remote document (null: the default); returns the previous.
    static RemoteSessionHandler* SetSessionHandler(RemoteSessionHandler* handler);
    static RemoteSessionHandler& GetSessionHandler();
};
