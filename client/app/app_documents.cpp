// ClientApp's document templates and the opening of Explorer windows.
#include "client_app.h"

#include "config/global_configuration.h"
#include "explorer_frame.h"
#include "file_system_document.h"
#include "explorer_views.h"
#include "framework/doctemplate.h"
#include "local_document.h"
#include "remote_document.h"
#include "resource.h"

// Sets up one template for the local window and one for remote windows, through which the methods
// here open and find documents. OpenDocumentFile is the common way to a remote window; the URL and
// quick connect variants first get a document without a path from it, then load it, and close it
// again if loading fails. The templates have to be added before a window can be opened, and a null
// template is treated as having no documents.
void ClientApp::AddTemplates()
{
    m_localTemplate = new CMultiDocTemplate(IDR_QUILLONTYPE, RUNTIME_CLASS(LocalDocument),
                                            RUNTIME_CLASS(ExplorerFrame), RUNTIME_CLASS(ExplorerListView));
    AddDocTemplate(m_localTemplate);
    m_remoteTemplate = new CMultiDocTemplate(IDR_QUILLONTYPE, RUNTIME_CLASS(RemoteDocument),
                                             RUNTIME_CLASS(ExplorerTriFrame), RUNTIME_CLASS(ExplorerListView));
    AddDocTemplate(m_remoteTemplate);
}

// The one local window, opened at start-up and loaded at once; FALSE ends start-up.
BOOL ClientApp::OpenLocalWindow()
{
    if (m_localTemplate == nullptr)
        return FALSE;
    auto* document = dynamic_cast<LocalDocument*>(m_localTemplate->OpenDocumentFile(nullptr, TRUE));
    return document != nullptr && document->InitialLoad();
}

// Paths given to the application are opened with the remote template, never the local one.
CDocument* ClientApp::OpenDocumentFile(LPCSTR lpszFileName)
{
    if (m_remoteTemplate == nullptr)
        return nullptr;
    CDocument* document = m_remoteTemplate->OpenDocumentFile(lpszFileName, TRUE);
    // UpdateTimer's decision depends on whether a remote document exists, so it has to be made
    // again after an opening.
    RequestTimerUpdate();
    return document;
}

CDocument* ClientApp::OpenUrlWindow(LPCSTR url)
{
    auto* document = dynamic_cast<RemoteDocument*>(OpenDocumentFile(nullptr));
    if (document == nullptr)
        return nullptr;
    if (!document->OpenUrl(url)) {
        document->OnCloseDocument();  // no empty window is left behind
        return nullptr;
    }
    return document;
}

CDocument* ClientApp::OpenQuickConnectWindow(const SessionConfiguration& session)
{
    auto* document = dynamic_cast<RemoteDocument*>(OpenDocumentFile(nullptr));
    if (document == nullptr)
        return nullptr;
    // On failure the document is closed as in OpenUrlWindow, so the caller gets either a loaded
    // session or null.
    if (!document->LoadSession(session)) {
        document->OnCloseDocument();
        return nullptr;
    }
    return document;
}

void ClientApp::NotifySettingsChanged(const GlobalConfiguration& previous)
{
    if (m_globalConfiguration == nullptr)
        return;
    for (CMultiDocTemplate* docTemplate : { m_localTemplate, m_remoteTemplate }) {
        if (docTemplate == nullptr)
            continue;
        // GetNextDoc moves pos on before the document is notified, so the loop needs no step of
        // its own.
        for (POSITION pos = docTemplate->GetFirstDocPosition(); pos != nullptr;) {
            if (auto* document = dynamic_cast<FileSystemDocument*>(docTemplate->GetNextDoc(pos)))
                document->OnSettingsChanged(previous, *m_globalConfiguration);
        }
    }
}

CDocument* ClientApp::FindRemoteDocument(DWORD handleId) const
{
    // Zero stands for no document, so it finds nothing even if a document reports 0 as its id.
    if (handleId == 0 || m_remoteTemplate == nullptr)
        return nullptr;
    for (POSITION pos = m_remoteTemplate->GetFirstDocPosition(); pos != nullptr;) {
        auto* document = dynamic_cast<FileSystemDocument*>(m_remoteTemplate->GetNextDoc(pos));
        if (document != nullptr && document->GetHandleId() == handleId)
            return document;
    }
    return nullptr;
}

BOOL ClientApp::IsLiveRemoteDocument(const CDocument* document, DWORD handleId) const
{
    // The pointer is only compared, never followed, so a caller may pass one whose document has
    // since closed. The id must match too, which tells a new document at a reused address from the
    // old one.
    return document != nullptr && FindRemoteDocument(handleId) == document;
}

CDocument* ClientApp::GetLocalDocument() const
{
    if (m_localTemplate == nullptr)
        return nullptr;
    POSITION pos = m_localTemplate->GetFirstDocPosition();
    return pos != nullptr ? m_localTemplate->GetNextDoc(pos) : nullptr;
}
