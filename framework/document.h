// CDocument: the data behind one or more views, and its part in closing windows.
//
// A document is made by its template (CDocTemplate::OpenDocumentFile), keeps
// the list of views that show it and tells them of changes with
// UpdateAllViews. It lives as long as it has views: when the last one goes
// (its frame was closed) an auto-deleting document closes itself
// (OnCloseDocument) and is deleted.
//
// The close protocol: a frame asks its document CanCloseFrame before it
// closes; for the document's last frame that asks SaveModified, which puts
// "Save changes to <title>?" (Yes, No, Cancel) to the user through the prompt
// seam when the document is modified. PreCloseFrame is the document's last
// look at a frame that is about to go. Application exit asks every document
// SaveModified (CWinApp::SaveAllModified) before any window closes, then
// closes them all.
//
// Commands reach a document after its active view (see CView::OnCmdMsg) and
// go on to its template.
#pragma once

#include <windows.h>

#include "cmdtarget.h"
#include "cstring.h"
#include "lists.h"
#include "position.h"

class CDocTemplate;
class CView;
class CFrameWnd;

class CDocument : public CCmdTarget
{
    DECLARE_DYNAMIC(CDocument)
public:
    CDocument();
    ~CDocument() override;

    // --- Title and path --------------------------------------------------------------
    const CString& GetTitle() const { return m_strTitle; }
    // Sets the title and refreshes the captions of the frames that show it.
    virtual void SetTitle(LPCSTR lpszTitle);
    const CString& GetPathName() const { return m_strPathName; }
    // Stores the full form of the path; the title becomes its file name. bAddToMRU
    // is passed on by derived documents that keep a recent list.
    virtual void SetPathName(LPCSTR lpszPathName, BOOL bAddToMRU = TRUE);
    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }

    virtual BOOL IsModified() { return m_bModified; }
    virtual void SetModifiedFlag(BOOL bModified = TRUE) { m_bModified = bModified; }

    // --- Views -------------------------------------------------------------------------
    POSITION GetFirstViewPosition() const { return m_viewList.GetHeadPosition(); }
    CView* GetNextView(POSITION& rPosition) const { return static_cast<CView*>(m_viewList.GetNext(rPosition)); }
    // Views register themselves when they are created and leave when destroyed.
    void AddView(CView* pView);
    void RemoveView(CView* pView);
    // Calls OnUpdate(pSender, lHint, pHint) of every view but pSender.
    void UpdateAllViews(CView* pSender, LPARAM lHint = 0, CObject* pHint = nullptr);

    // --- Life cycle --------------------------------------------------------------------
    // An empty document: DeleteContents, not modified. FALSE refuses.
    virtual BOOL OnNewDocument();
    // The document for a path: DeleteContents, not modified. Documents whose data
    // lives elsewhere override this; FALSE refuses (the template then removes the
    // frame and the document again).
    virtual BOOL OnOpenDocument(LPCSTR lpszPathName);
    // Writes the document; the base has nowhere to write and only clears the modified flag.
    virtual BOOL OnSaveDocument(LPCSTR lpszPathName);
    // Closes every frame that shows the document, empties it, and deletes it when auto-deleting.
    virtual void OnCloseDocument();
    // Frees the document's data (before reuse and when closing).
    virtual void DeleteContents();

    // --- Close protocol ----------------------------------------------------------------
    // TRUE when the frame may close: always when other frames show the document, else SaveModified.
    virtual BOOL CanCloseFrame(CFrameWnd* pFrame);
    // Asks to save a modified document: Yes saves (refusing the close when saving fails),
    // No discards, Cancel refuses. TRUE when the caller may go on.
    virtual BOOL SaveModified();
    // Called for a frame that is about to be destroyed while the document stays.
    virtual void PreCloseFrame(CFrameWnd* pFrame);

    // Commands: the document's own table, then its template's.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, CmdHandlerInfo* pHandlerInfo) override;

    // Deleted when its last view goes; cleared while the document closes its frames itself.
    BOOL m_bAutoDelete = TRUE;

    // ID_FILE_CLOSE: asks to save, then closes the document with all its frames.
    void OnFileClose();
    // ID_FILE_SAVE: saves to the current path.
    void OnFileSave();

protected:
    // The view list changed: closes an auto-deleting document that has no views left.
    virtual void OnChangedViewList();
    // Saves to the current path (OnSaveDocument); FALSE when that fails.
    virtual BOOL DoFileSave();
    // Tells every frame that shows the document to refresh its caption.
    void UpdateFrameCounts();

    CString m_strTitle;
    CString m_strPathName;
    CDocTemplate* m_pDocTemplate = nullptr;
    CPtrList m_viewList;
    BOOL m_bModified = FALSE;

    friend class CDocTemplate;
    friend class CMultiDocTemplate;

    DECLARE_MESSAGE_MAP()

private:
    bool m_bClosing = false;  // inside OnCloseDocument
};
