// Document templates: which document, frame and view classes make up one kind
// of window, and the open documents of that kind.
//
// A template is built from a resource id and three run-time classes and
// handed to the application (CWinApp::AddDocTemplate), which owns it from then
// on. The resource id names the template's string (the document strings, see
// DocStringIndex), its menu, its accelerators and the frame's icon.
//
// OpenDocumentFile makes a document, then its frame; the frame makes its
// views in OnCreateClient from the creation context (see frame.h). Then the
// document is initialised: OnNewDocument without a path, OnOpenDocument with
// one. If any step fails, the frame is destroyed, the document removed and
// deleted, and null returned: nothing is left behind. Otherwise the frame gets
// its initial update (InitialUpdateFrame: views initialised, frame shown).
#pragma once

#include <windows.h>

#include "cmdtarget.h"
#include "cstring.h"
#include "lists.h"
#include "position.h"

class CDocument;
class CFrameWnd;

class CDocTemplate : public CCmdTarget
{
    DECLARE_DYNAMIC(CDocTemplate)
public:
    // The parts of the template's string, separated by "\n".
    enum DocStringIndex
    {
        windowTitle,       // default window title (single-document programs)
        docName,           // base of the default document title ("Untitled" when empty)
        fileNewName,       // name in the File New list
        filterName,        // file dialog filter text
        filterExt,         // file dialog extension
        regFileTypeId,     // registry file type id
        regFileTypeName,   // registry file type name
    };

    ~CDocTemplate() override;

    // The part of the document string; FALSE (and an empty text) when it has none.
    virtual BOOL GetDocString(CString& rString, DocStringIndex index) const;

    // --- Documents of this template ------------------------------------------------------
    virtual POSITION GetFirstDocPosition() const = 0;
    virtual CDocument* GetNextDoc(POSITION& rPos) const = 0;
    virtual void AddDocument(CDocument* pDoc);
    virtual void RemoveDocument(CDocument* pDoc);

    // --- Making windows --------------------------------------------------------------------
    // A new document object of the template's class, added to the template; null on failure.
    virtual CDocument* CreateNewDocument();
    // A new frame for the document (pOther: a frame to take the views' class from,
    // unused here), its views made through OnCreateClient; null on failure (nothing is left).
    virtual CFrameWnd* CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther);
    // Initial update of the frame's views and showing it.
    virtual void InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible = TRUE);
    // A document with its frame, or null; see the file comment.
    virtual CDocument* OpenDocumentFile(LPCSTR lpszPathName, BOOL bMakeVisible = TRUE) = 0;
    // The title of a new document: the document name and a running number.
    virtual void SetDefaultTitle(CDocument* pDocument) = 0;

    // --- Application exit ----------------------------------------------------------------------
    // SaveModified of every document; FALSE as soon as one refuses.
    virtual BOOL SaveAllModified();
    // OnCloseDocument of every document.
    virtual void CloseAllDocuments(BOOL bEndSession);

    // The template's resource id, its shared menu and accelerators (null without such resources).
    UINT m_nIDResource;
    HMENU m_hMenuShared = nullptr;
    HACCEL m_hAccelTable = nullptr;

    CRuntimeClass* m_pDocClass;
    CRuntimeClass* m_pFrameClass;
    CRuntimeClass* m_pViewClass;

protected:
    CDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                 CRuntimeClass* pViewClass);

    // Loads the document string, menu and accelerators of m_nIDResource.
    virtual void LoadTemplate();

    CString m_strDocStrings;
    bool m_bLoaded = false;

    friend class CDocManager;
};

// The template of a multiple-document program: any number of documents, each in
// its own MDI child frame.
class CMultiDocTemplate : public CDocTemplate
{
    DECLARE_DYNAMIC(CMultiDocTemplate)
public:
    CMultiDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                      CRuntimeClass* pViewClass);
    ~CMultiDocTemplate() override;

    POSITION GetFirstDocPosition() const override { return m_docList.GetHeadPosition(); }
    CDocument* GetNextDoc(POSITION& rPos) const override
    {
        return static_cast<CDocument*>(m_docList.GetNext(rPos));
    }
    void AddDocument(CDocument* pDoc) override;
    void RemoveDocument(CDocument* pDoc) override;
    CDocument* OpenDocumentFile(LPCSTR lpszPathName, BOOL bMakeVisible = TRUE) override;
    void SetDefaultTitle(CDocument* pDocument) override;

protected:
    CPtrList m_docList;
    UINT m_nUntitledCount = 0;
};

// The application's list of templates (CWinApp keeps one).
class CDocManager
{
public:
    CDocManager() = default;
    ~CDocManager();  // deletes the templates
    CDocManager(const CDocManager&) = delete;
    CDocManager& operator=(const CDocManager&) = delete;

    void AddDocTemplate(CDocTemplate* pTemplate);
    POSITION GetFirstDocTemplatePosition() const { return m_templateList.GetHeadPosition(); }
    CDocTemplate* GetNextDocTemplate(POSITION& pos) const
    {
        return static_cast<CDocTemplate*>(m_templateList.GetNext(pos));
    }
    int GetOpenDocumentCount() const;
    BOOL SaveAllModified();
    void CloseAllDocuments(BOOL bEndSession);

private:
    CPtrList m_templateList;
};
