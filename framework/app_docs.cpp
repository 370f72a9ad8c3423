// CWinApp: its document templates, the documents at exit, and the application commands.
#include "winapp.h"

#include "cmdids.h"
#include "doctemplate.h"
#include "wnd.h"

// Connects the application object to its document manager and handles application-wide commands.
// The manager is created when the first template is added, and the other methods forward to it.
// Until then they give neutral answers: null, a count of 0, or success.
BEGIN_MESSAGE_MAP(CWinApp, CWinThread)
    ON_COMMAND(ID_APP_EXIT, OnAppExit)
    ON_COMMAND(ID_HELP_FINDER, OnHelpFinder)
    ON_COMMAND(ID_HELP_INDEX, OnHelpIndex)
    ON_COMMAND(ID_HELP_USING, OnHelpUsing)
    ON_COMMAND(ID_FILE_PRINT_SETUP, OnFilePrintSetup)
END_MESSAGE_MAP()

void CWinApp::DeleteDocManager()
{
    delete m_pDocManager;
    // Clearing the pointer returns the application to the state without a manager, so a later
    // AddDocTemplate creates a new one.
    m_pDocManager = nullptr;
}

void CWinApp::AddDocTemplate(CDocTemplate* pTemplate)
{
    if (pTemplate == nullptr)
        return;
    if (m_pDocManager == nullptr)
        m_pDocManager = new CDocManager;
    m_pDocManager->AddDocTemplate(pTemplate);
}

POSITION CWinApp::GetFirstDocTemplatePosition() const
{
    return m_pDocManager != nullptr ? m_pDocManager->GetFirstDocTemplatePosition() : nullptr;
}

CDocTemplate* CWinApp::GetNextDocTemplate(POSITION& rPosition) const
{
    return m_pDocManager != nullptr ? m_pDocManager->GetNextDocTemplate(rPosition) : nullptr;
}

int CWinApp::GetOpenDocumentCount() const
{
    return m_pDocManager != nullptr ? m_pDocManager->GetOpenDocumentCount() : 0;
}

CDocument* CWinApp::OpenDocumentFile(LPCSTR lpszFileName)
{
    POSITION pos = GetFirstDocTemplatePosition();
    if (pos == nullptr)
        return nullptr;
    // Only the first template is asked, whatever the file name.
    return GetNextDocTemplate(pos)->OpenDocumentFile(lpszFileName);
}

BOOL CWinApp::SaveAllModified()
{
    // With no manager there is nothing to save, so the answer is TRUE and the caller can go on.
    return m_pDocManager == nullptr || m_pDocManager->SaveAllModified();
}

void CWinApp::CloseAllDocuments(BOOL bEndSession)
{
    if (m_pDocManager != nullptr)
        m_pDocManager->CloseAllDocuments(bEndSession);
}

void CWinApp::OnAppExit()
{
    // SendMessage returns only after the window has handled WM_CLOSE.
    if (m_pMainWnd != nullptr && m_pMainWnd->GetSafeHwnd() != nullptr)
        m_pMainWnd->SendMessage(WM_CLOSE);
}

void CWinApp::OnFileNew()
{
    OpenDocumentFile(nullptr);
}
