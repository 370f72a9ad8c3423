// ClientApp's document templates and the opening of Explorer windows.
#include "client_app.h"

#include "framework/doctemplate.h"
#include "framework/document.h"

void ClientApp::AddTemplates()
{
    // The Explorer documents and frames register their templates here as they are built.
}

BOOL ClientApp::OpenLocalWindow()
{
    return TRUE;
}

CDocument* ClientApp::OpenDocumentFile(LPCSTR lpszFileName)
{
    if (m_remoteTemplate == nullptr)
        return nullptr;
    CDocument* document = m_remoteTemplate->OpenDocumentFile(lpszFileName, TRUE);
    RequestTimerUpdate();
    return document;
}

CDocument* ClientApp::OpenUrlWindow(LPCSTR)
{
    return nullptr;
}

CDocument* ClientApp::OpenQuickConnectWindow(const SessionConfiguration&)
{
    return nullptr;
}

void ClientApp::NotifySettingsChanged(const GlobalConfiguration&)
{
}
