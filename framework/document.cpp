// CDocument: view list, updates, and the close protocol.
#include "document.h"

#include <vector>

#include "cmdids.h"
#include "doctemplate.h"
#include "frame.h"
#include "prompt_hook.h"
#include "view.h"

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
    ON_COMMAND(ID_FILE_CLOSE, OnFileClose)
    ON_COMMAND(ID_FILE_SAVE, OnFileSave)
END_MESSAGE_MAP()

CDocument::CDocument() = default;

CDocument::~CDocument()
{
    // Views outliving their document (a frame destroyed elsewhere later) must not
    // call back into it.
    POSITION pos = GetFirstViewPosition();
    while (pos != nullptr)
        GetNextView(pos)->m_pDocument = nullptr;
    m_viewList.RemoveAll();
    if (m_pDocTemplate != nullptr)
        m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(LPCSTR lpszTitle)
{
    m_strTitle = lpszTitle != nullptr ? lpszTitle : "";
    UpdateFrameCounts();
}

void CDocument::SetPathName(LPCSTR lpszPathName, BOOL)
{
    if (lpszPathName == nullptr || *lpszPathName == '\0') {
        m_strPathName.Empty();
        return;
    }
    char full[MAX_PATH + 1] = {};
    LPSTR filePart = nullptr;
    const DWORD length = ::GetFullPathNameA(lpszPathName, sizeof full, full, &filePart);
    // A path too long for the buffer (or one the system cannot resolve) is kept as given.
    m_strPathName = length > 0 && length < sizeof full ? full : lpszPathName;

    CString title = m_strPathName;
    const int backslash = title.ReverseFind('\\');
    const int forward = title.ReverseFind('/');
    const int slash = backslash > forward ? backslash : forward;
    if (slash >= 0)
        title = title.Mid(slash + 1);
    SetTitle(title.IsEmpty() ? m_strPathName : title);
}

void CDocument::AddView(CView* pView)
{
    if (pView == nullptr || m_viewList.Find(pView) != nullptr)
        return;
    m_viewList.AddTail(pView);
    pView->m_pDocument = this;
    OnChangedViewList();
}

void CDocument::RemoveView(CView* pView)
{
    POSITION pos = m_viewList.Find(pView);
    if (pos == nullptr)
        return;
    m_viewList.RemoveAt(pos);
    pView->m_pDocument = nullptr;
    OnChangedViewList();
}

void CDocument::UpdateAllViews(CView* pSender, LPARAM lHint, CObject* pHint)
{
    // A snapshot: a view's update may add or remove views (a frame that closes itself).
    std::vector<CView*> views;
    POSITION pos = GetFirstViewPosition();
    while (pos != nullptr)
        views.push_back(GetNextView(pos));
    for (CView* pView : views) {
        if (pView != pSender && m_viewList.Find(pView) != nullptr)
            pView->OnUpdate(pSender, lHint, pHint);
    }
}

void CDocument::OnChangedViewList()
{
    if (m_viewList.IsEmpty() && m_bAutoDelete && !m_bClosing) {
        OnCloseDocument();  // deletes this
        return;
    }
    UpdateFrameCounts();
}

void CDocument::UpdateFrameCounts()
{
    POSITION pos = GetFirstViewPosition();
    while (pos != nullptr) {
        CView* pView = GetNextView(pos);
        if (CFrameWnd* pFrame = pView->GetParentFrame())
            pFrame->DelayUpdateFrameTitle();
    }
}

BOOL CDocument::OnNewDocument()
{
    DeleteContents();
    m_strPathName.Empty();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnOpenDocument(LPCSTR)
{
    DeleteContents();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnSaveDocument(LPCSTR)
{
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::DeleteContents()
{
}

void CDocument::OnCloseDocument()
{
    if (m_bClosing)
        return;  // a frame's destruction led back here
    m_bClosing = true;
    const BOOL bAutoDelete = m_bAutoDelete;
    m_bAutoDelete = FALSE;  // the views going away must not delete us meanwhile

    // Every frame that shows the document goes. Destroying a frame destroys its views,
    // which leave the list; a view that does not (no window) is dropped by hand so the
    // loop always ends.
    while (!m_viewList.IsEmpty()) {
        CView* pView = static_cast<CView*>(m_viewList.GetHead());
        CFrameWnd* pFrame = pView->GetParentFrame();
        if (pFrame != nullptr) {
            PreCloseFrame(pFrame);
            pFrame->DestroyWindow();
        } else if (pView->GetSafeHwnd() != nullptr) {
            pView->DestroyWindow();
        }
        if (!m_viewList.IsEmpty() && m_viewList.GetHead() == pView) {
            m_viewList.RemoveHead();
            pView->m_pDocument = nullptr;
        }
    }

    m_bAutoDelete = bAutoDelete;
    m_bClosing = false;
    DeleteContents();
    if (m_bAutoDelete)
        delete this;
}

BOOL CDocument::CanCloseFrame(CFrameWnd* pFrameArg)
{
    // Another frame still shows the document: this one may go without asking.
    POSITION pos = GetFirstViewPosition();
    while (pos != nullptr) {
        CFrameWnd* pFrame = GetNextView(pos)->GetParentFrame();
        if (pFrame != nullptr && pFrame != pFrameArg)
            return TRUE;
    }
    return SaveModified();
}

BOOL CDocument::SaveModified()
{
    if (!IsModified())
        return TRUE;
    CString name = m_strTitle;
    if (name.IsEmpty())
        name = "Untitled";
    CString prompt;
    prompt.Format("Save changes to %s?", static_cast<LPCSTR>(name));
    switch (AfxMessageBox(prompt, MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDCANCEL:
        return FALSE;
    case IDYES:
        return DoFileSave();
    case IDNO:
        return TRUE;
    default:
        return FALSE;  // a box that could not be shown keeps the data
    }
}

BOOL CDocument::DoFileSave()
{
    return OnSaveDocument(m_strPathName);
}

void CDocument::PreCloseFrame(CFrameWnd*)
{
}

BOOL CDocument::OnCmdMsg(UINT nID, int nCode, void* pExtra, CmdHandlerInfo* pHandlerInfo)
{
    if (CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return m_pDocTemplate != nullptr && m_pDocTemplate->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CDocument::OnFileClose()
{
    if (!SaveModified())
        return;
    OnCloseDocument();  // deletes an auto-deleting document
}

void CDocument::OnFileSave()
{
    DoFileSave();
}
