// Document templates: making documents and frames, and the application's template list.
#include "doctemplate.h"

#include <vector>

#include "document.h"
#include "frame.h"
#include "module_state.h"
#include "prompt_hook.h"
#include "wait_cursor.h"

// Turns run-time classes into live documents and frames, and walks the open documents when the
// application saves or closes them all. OpenDocumentFile drives the creation: CreateNewDocument
// registers the object through the virtual AddDocument, CreateNewFrame hands document and view
// class to the frame, and only a document that accepted its new or open call reaches
// InitialUpdateFrame. A document's m_pDocTemplate and its entry in the template's list belong
// together, because the document's destructor uses that pointer to take itself off the list.
// CDocManager applies the counting, saving and closing to its templates in turn.
IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CMultiDocTemplate, CDocTemplate)

// --- CDocTemplate ----------------------------------------------------------------------------

CDocTemplate::CDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                           CRuntimeClass* pViewClass)
    : m_nIDResource(nIDResource), m_pDocClass(pDocClass), m_pFrameClass(pFrameClass), m_pViewClass(pViewClass)
{
    // A virtual call from a constructor stays in this class: an override of LoadTemplate in a
    // derived template is not reached from here.
    LoadTemplate();
}

CDocTemplate::~CDocTemplate()
{
    if (m_hMenuShared != nullptr)
        ::DestroyMenu(m_hMenuShared);
    // Accelerator tables from resources are freed with the module.
}

void CDocTemplate::LoadTemplate()
{
    if (m_bLoaded)
        return;
    // Set before the id test, so a template with id 0 counts as loaded too. A second call would
    // otherwise overwrite m_hMenuShared and leak the first menu.
    m_bLoaded = true;
    if (m_nIDResource == 0)
        return;
    m_strDocStrings.LoadString(m_nIDResource);
    HINSTANCE hMenuInst = AfxFindResourceHandle(MAKEINTRESOURCEA(m_nIDResource), RT_MENU);
    m_hMenuShared = ::LoadMenuA(hMenuInst, MAKEINTRESOURCEA(m_nIDResource));
    HINSTANCE hAccelInst = AfxFindResourceHandle(MAKEINTRESOURCEA(m_nIDResource), RT_ACCELERATOR);
    m_hAccelTable = ::LoadAcceleratorsA(hAccelInst, MAKEINTRESOURCEA(m_nIDResource));
}

// Skips as many newlines as the index says, then takes the text up to the next one. With
// "Title\nDoc\nNew", docName (1) skips to position 6, finds the next newline at 9 and yields
// "Doc"; filterName (3) runs out of newlines and returns FALSE.
BOOL CDocTemplate::GetDocString(CString& rString, DocStringIndex index) const
{
    rString.Empty();
    int start = 0;
    for (int i = 0; i < static_cast<int>(index); ++i) {
        const int newline = m_strDocStrings.Find('\n', start);
        if (newline < 0)
            return FALSE;
        start = newline + 1;
    }
    const int end = m_strDocStrings.Find('\n', start);
    rString = end < 0 ? m_strDocStrings.Mid(start) : m_strDocStrings.Mid(start, end - start);
    // A part that is present but empty, as between two adjacent newlines, reports FALSE just like
    // a missing one.
    return !rString.IsEmpty();
}

void CDocTemplate::AddDocument(CDocument* pDoc)
{
    pDoc->m_pDocTemplate = this;
}

void CDocTemplate::RemoveDocument(CDocument* pDoc)
{
    pDoc->m_pDocTemplate = nullptr;
}

CDocument* CDocTemplate::CreateNewDocument()
{
    if (m_pDocClass == nullptr)
        return nullptr;
    CObject* pObject = m_pDocClass->CreateObject();
    CDocument* pDocument = dynamic_cast<CDocument*>(pObject);
    // Null either because nothing was created or because the class is not a CDocument; deleting
    // pObject covers both, as deleting null does nothing.
    if (pDocument == nullptr) {
        delete pObject;
        return nullptr;
    }
    AddDocument(pDocument);
    return pDocument;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* pDoc, CFrameWnd*)
{
    if (m_pFrameClass == nullptr)
        return nullptr;
    // Lives on the stack, so frame and views must take what they need from it before LoadFrame
    // returns.
    CCreateContext context;
    context.m_pCurrentFrame = nullptr;
    context.m_pCurrentDoc = pDoc;
    context.m_pNewViewClass = m_pViewClass;
    context.m_pNewDocTemplate = this;

    CObject* pObject = m_pFrameClass->CreateObject();
    CFrameWnd* pFrame = dynamic_cast<CFrameWnd*>(pObject);
    if (pFrame == nullptr) {
        delete pObject;
        return nullptr;
    }

    // A frame whose creation failed is still ours (see CFrameWnd::LoadFrame).
    const bool created = pFrame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context) != FALSE;
    if (!created)
        delete pFrame;
    return created ? pFrame : nullptr;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible)
{
    pFrame->InitialUpdateFrame(pDoc, bMakeVisible);
}

// Stops at the first refusal; documents already saved by then stay saved.
BOOL CDocTemplate::SaveAllModified()
{
    std::vector<CDocument*> docs;
    POSITION pos = GetFirstDocPosition();
    while (pos != nullptr)
        docs.push_back(GetNextDoc(pos));
    for (CDocument* pDoc : docs) {
        if (!pDoc->SaveModified())
            return FALSE;
    }
    return TRUE;
}

void CDocTemplate::CloseAllDocuments(BOOL)
{
    // A snapshot: closing one document may close others; each is checked before use.
    std::vector<CDocument*> docs;
    POSITION pos = GetFirstDocPosition();
    while (pos != nullptr)
        docs.push_back(GetNextDoc(pos));
    for (CDocument* pDoc : docs) {
        bool stillOpen = false;
        // Searches the current list by pointer value alone, so a document deleted meanwhile is
        // never dereferenced. If closing A also closes B, the snapshot A, B, C skips B and goes on
        // to C.
        POSITION check = GetFirstDocPosition();
        while (check != nullptr && !stillOpen)
            stillOpen = GetNextDoc(check) == pDoc;
        if (stillOpen)
            pDoc->OnCloseDocument();
    }
}

// --- CMultiDocTemplate ---------------------------------------------------------------------------

CMultiDocTemplate::CMultiDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                                     CRuntimeClass* pViewClass)
    : CDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass)
{
}

CMultiDocTemplate::~CMultiDocTemplate()
{
    // Documents still open (the program did not close them) no longer have a template.
    POSITION pos = GetFirstDocPosition();
    // Without this, a document deleted later would call RemoveDocument on a destroyed template. It
    // has to happen here, while the list and this class's overrides still exist.
    while (pos != nullptr)
        GetNextDoc(pos)->m_pDocTemplate = nullptr;
    m_docList.RemoveAll();
}

void CMultiDocTemplate::AddDocument(CDocument* pDoc)
{
    if (pDoc == nullptr || m_docList.Find(pDoc) != nullptr)
        return;
    CDocTemplate::AddDocument(pDoc);
    m_docList.AddTail(pDoc);
}

void CMultiDocTemplate::RemoveDocument(CDocument* pDoc)
{
    POSITION pos = m_docList.Find(pDoc);
    if (pos == nullptr)
        return;
    m_docList.RemoveAt(pos);
    CDocTemplate::RemoveDocument(pDoc);
}

void CMultiDocTemplate::SetDefaultTitle(CDocument* pDocument)
{
    CString name;
    if (!GetDocString(name, docName))
        name = "Untitled";
    CString title;
    // The number goes up before use and is not given back when a document closes or refuses:
    // "Sheet1", then "Sheet2".
    title.Format("%s%u", static_cast<LPCSTR>(name), ++m_nUntitledCount);
    pDocument->SetTitle(title);
}

CDocument* CMultiDocTemplate::OpenDocumentFile(LPCSTR lpszPathName, BOOL bMakeVisible)
{
    CDocument* pDocument = CreateNewDocument();
    if (pDocument == nullptr) {
        AfxMessageBox("Failed to create empty document.", MB_OK | MB_ICONSTOP);
        return nullptr;
    }

    // The document must not close itself while its first frame is still being made.
    const BOOL bAutoDelete = pDocument->m_bAutoDelete;
    // Views destroyed by a failed frame creation would empty the view list, and OnChangedViewList
    // would then delete the document still used below.
    pDocument->m_bAutoDelete = FALSE;
    CFrameWnd* pFrame = CreateNewFrame(pDocument, nullptr);
    // Restored before any later step, since the refusal path relies on the document deleting
    // itself with its last view.
    pDocument->m_bAutoDelete = bAutoDelete;
    if (pFrame == nullptr) {
        AfxMessageBox("Failed to create the document's window.", MB_OK | MB_ICONSTOP);
        RemoveDocument(pDocument);
        delete pDocument;
        return nullptr;
    }

    BOOL opened;
    if (lpszPathName == nullptr) {
        // Titled first, so OnNewDocument can still replace the title.
        SetDefaultTitle(pDocument);
        opened = pDocument->OnNewDocument();
    } else {
        CWaitCursor wait;
        opened = pDocument->OnOpenDocument(lpszPathName);
        // The path is stored only after success, so OnOpenDocument must work from its argument,
        // not from GetPathName.
        if (opened)
            pDocument->SetPathName(lpszPathName);
    }
    if (!opened) {
        // The document refused: its frame goes, and with the last view the document
        // closes itself. One that is still listed (it had no views, or does not
        // delete itself) is removed here, so nothing of the attempt remains.
        pFrame->DestroyWindow();
        // The pointer may already be dangling here; Find only compares it.
        if (m_docList.Find(pDocument) != nullptr) {
            RemoveDocument(pDocument);
            delete pDocument;
        }
        return nullptr;
    }

    InitialUpdateFrame(pFrame, pDocument, bMakeVisible);
    return pDocument;
}

// --- CDocManager -------------------------------------------------------------------------------

CDocManager::~CDocManager()
{
    POSITION pos = m_templateList.GetHeadPosition();
    while (pos != nullptr)
        delete static_cast<CDocTemplate*>(m_templateList.GetNext(pos));
    m_templateList.RemoveAll();
}

void CDocManager::AddDocTemplate(CDocTemplate* pTemplate)
{
    // The destructor deletes each entry, so a template listed twice would be deleted twice.
    if (pTemplate != nullptr && m_templateList.Find(pTemplate) == nullptr)
        m_templateList.AddTail(pTemplate);
}

int CDocManager::GetOpenDocumentCount() const
{
    int count = 0;
    POSITION pos = GetFirstDocTemplatePosition();
    while (pos != nullptr) {
        CDocTemplate* pTemplate = GetNextDocTemplate(pos);
        POSITION docPos = pTemplate->GetFirstDocPosition();
        while (docPos != nullptr) {
            // Called only to advance docPos.
            pTemplate->GetNextDoc(docPos);
            ++count;
        }
    }
    return count;
}

BOOL CDocManager::SaveAllModified()
{
    POSITION pos = GetFirstDocTemplatePosition();
    while (pos != nullptr) {
        if (!GetNextDocTemplate(pos)->SaveAllModified())
            return FALSE;
    }
    return TRUE;
}

void CDocManager::CloseAllDocuments(BOOL bEndSession)
{
    POSITION pos = GetFirstDocTemplatePosition();
    while (pos != nullptr)
        GetNextDocTemplate(pos)->CloseAllDocuments(bEndSession);
}
