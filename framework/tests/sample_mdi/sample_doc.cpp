// SampleDoc: contents, saving and the document's commands.
#include "sample_doc.h"

#include "sample_ids.h"
#include "trace.h"

// Holds the names and flags the views show, and notes in the trace what happens to it. Commands
// arrive through the message map and change the state; the paired update handlers read that state
// back into menus, buttons and the status pane. Views hear of a mark or a log line through
// UpdateAllViews with a hint.
IMPLEMENT_DYNCREATE(SampleDoc, CDocument)

BEGIN_MESSAGE_MAP(SampleDoc, CDocument)
    ON_COMMAND(ID_SAMPLE_MARK, OnMark)
    ON_UPDATE_COMMAND_UI(ID_SAMPLE_MARK, OnUpdateMark)
    ON_COMMAND(ID_SAMPLE_SHARED, OnShared)
    ON_COMMAND_RANGE(ID_SAMPLE_MODE_A, ID_SAMPLE_MODE_B, OnMode)
    ON_UPDATE_COMMAND_UI_RANGE(ID_SAMPLE_MODE_A, ID_SAMPLE_MODE_B, OnUpdateMode)
    ON_UPDATE_COMMAND_UI(ID_SAMPLE_RENAME, OnUpdateRename)
    ON_COMMAND(ID_SAMPLE_LOCKED, OnLocked)
    ON_UPDATE_COMMAND_UI(ID_SAMPLE_LOCKED, OnUpdateLocked)
    ON_COMMAND(ID_SAMPLE_MODIFY, OnModify)
    ON_UPDATE_COMMAND_UI(ID_INDICATOR_MODE, OnUpdateIndicatorMode)
END_MESSAGE_MAP()

BOOL SampleDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument())
        return FALSE;
    m_items = { "alpha", "beta", "gamma", "delta", "epsilon" };
    sample::Note("doc:new");
    return TRUE;
}

BOOL SampleDoc::OnOpenDocument(LPCSTR lpszPathName)
{
    CString path(lpszPathName);
    // The comparison is case-sensitive and looks at the first four characters, so "failing path"
    // is refused while "report" opens with the items "report.1" and "report.2".
    if (path.Left(4) == "fail") {
        sample::Note("doc:open-refused");
        return FALSE;
    }
    if (!CDocument::OnOpenDocument(lpszPathName))
        return FALSE;
    m_items = { path + ".1", path + ".2" };
    sample::Note("doc:open");
    return TRUE;
}

BOOL SampleDoc::OnSaveDocument(LPCSTR lpszPathName)
{
    // Tested before the counter, so a refused save leaves m_nSaves unchanged.
    if (sample::Hooks().refuseSave) {
        sample::Note("doc:save-failed");
        return FALSE;
    }
    ++m_nSaves;
    sample::Note("doc:saved");
    return CDocument::OnSaveDocument(lpszPathName);
}

void SampleDoc::OnCloseDocument()
{
    // The title is read first, since the base class may destroy this document.
    sample::Note(std::string("doc:close:") + static_cast<LPCSTR>(GetTitle()));
    CDocument::OnCloseDocument();
}

void SampleDoc::AddLogLine(LPCSTR text)
{
    // The line lives on the stack for the length of the call, so a view must copy the text and not
    // keep the pointer.
    SampleLogLine line(text);
    UpdateAllViews(nullptr, kHintLog, &line);
}

void SampleDoc::OnMark()
{
    m_bMarked = !m_bMarked;
    sample::Note("doc:mark");
    UpdateAllViews(nullptr, kHintMark);
}

void SampleDoc::OnUpdateMark(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_bMarked ? 1 : 0);
}

void SampleDoc::OnShared()
{
    sample::Note("doc:shared");
}

void SampleDoc::OnMode(UINT nID)
{
    // Stores the offset in the range: 32779 - 32778 gives 1 for mode B.
    m_nMode = nID - ID_SAMPLE_MODE_A;
    sample::Note("doc:mode");
}

void SampleDoc::OnUpdateMode(CCmdUI* pCmdUI)
{
    pCmdUI->SetRadio(pCmdUI->m_nID - ID_SAMPLE_MODE_A == m_nMode);
}

void SampleDoc::OnUpdateRename(CCmdUI* pCmdUI)
{
    CString text;
    text.Format("&Rename %s", static_cast<LPCSTR>(GetTitle()));
    pCmdUI->SetText(text);
}

void SampleDoc::OnLocked()
{
    sample::Note("doc:locked-command");
}

void SampleDoc::OnUpdateLocked(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(!m_bLocked);
}

void SampleDoc::OnModify()
{
    SetModifiedFlag(TRUE);
}

void SampleDoc::OnUpdateIndicatorMode(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
    pCmdUI->SetText(m_nMode == 0 ? "Mode A" : "Mode B");
}
