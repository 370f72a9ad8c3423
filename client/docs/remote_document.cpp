// RemoteDocument (see remote_document.h).
#include "remote_document.h"

#include "client_app.h"
#include "config/global_configuration.h"

// Routes the ways of opening a remote window (session path, ready configuration, URL) to one
// process-wide RemoteSessionHandler. While none is installed, a built-in handler keeps the request
// in the document, sets the title and connects nothing. The handler is looked up at each request,
// so a replacement also affects documents that already exist.
IMPLEMENT_DYNCREATE(RemoteDocument, FileSystemDocument)

namespace {

// Keeps the request; the connection takes it from the document.
class KeepingHandler : public RemoteSessionHandler
{
public:
    BOOL OpenSession(RemoteDocument& document, LPCSTR sessionPath) override
    {
        document.m_sessionPath = sessionPath;
        const CString path(sessionPath);
        // ReverseFind gives -1 without a slash, so Mid(0) keeps the whole text; "a/b" gives
        // Mid(2), "b".
        document.SetTitle(path.Mid(path.ReverseFind('/') + 1));
        return TRUE;
    }
    BOOL LoadSession(RemoteDocument& document, const SessionConfiguration& session) override
    {
        document.m_session = session;
        document.SetTitle(session.m_hostAddress);
        return TRUE;
    }
    BOOL OpenUrl(RemoteDocument& document, LPCSTR url) override
    {
        DWORD scheme = 0;
        CString host, path, user, password;
        WORD port = 0;
        int transferType = -1;
        // Refused before the document is touched, so a bad URL leaves its old URL and title.
        if (!ParseFtpUrl(url, scheme, host, port, path, user, password, transferType) || host.IsEmpty())
            return FALSE;
        document.m_url = url;
        document.SetTitle(host);
        return TRUE;
    }
};

KeepingHandler s_keepingHandler;
RemoteSessionHandler* s_handler = nullptr;

}  // namespace

RemoteSessionHandler* RemoteDocument::SetSessionHandler(RemoteSessionHandler* handler)
{
    // The handler is not owned: it must outlive its installation, and passing null brings the
    // keeping handler back.
    RemoteSessionHandler* previous = s_handler;
    s_handler = handler;
    return previous;
}

RemoteSessionHandler& RemoteDocument::GetSessionHandler()
{
    return s_handler != nullptr ? *s_handler : s_keepingHandler;
}

BOOL RemoteDocument::OnOpenDocument(LPCSTR lpszPathName)
{
    LoadListViewState();
    return GetSessionHandler().OpenSession(*this, lpszPathName);
}

BOOL RemoteDocument::LoadSession(const SessionConfiguration& session)
{
    return GetSessionHandler().LoadSession(*this, session);
}

BOOL RemoteDocument::OpenUrl(LPCSTR url)
{
    return GetSessionHandler().OpenUrl(*this, url);
}

ProfileListViewState* RemoteDocument::GetListViewStateSetting()
{
    ClientApp* app = GetClientApp();
    GlobalConfiguration* config = app != nullptr ? app->GetGlobalConfiguration() : nullptr;
    // Points into the live configuration, not at a copy; null without an application or
    // configuration.
    return config != nullptr ? &config->m_remoteListViewState : nullptr;
}
