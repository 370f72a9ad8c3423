// SampleDoc: a list of names with a few flags, and the commands that change them.
#pragma once

#include <vector>

#include "document.h"
#include "cmdui.h"

// What the document tells its views (UpdateAllViews hints).
enum SampleHint : LPARAM
{
    kHintMark = 1,   // the mark changed
    kHintLog = 2,    // a log line: the hint object is a SampleLogLine
};

// A line for the log pane, sent with kHintLog.
class SampleLogLine : public CObject
{
public:
    explicit SampleLogLine(LPCSTR text) : m_text(text) {}
    CString m_text;
};

class SampleDoc : public CDocument
{
    DECLARE_DYNCREATE(SampleDoc)
public:
    std::vector<CString> m_items;
    BOOL m_bMarked = FALSE;
    BOOL m_bLocked = FALSE;
    UINT m_nMode = 0;  // 0 mode A, 1 mode B
    int m_nSaves = 0;

    BOOL OnNewDocument() override;
    // "fail..." is refused; any other path gives items named after it.
    BOOL OnOpenDocument(LPCSTR lpszPathName) override;
    BOOL OnSaveDocument(LPCSTR lpszPathName) override;
    void OnCloseDocument() override;

    void AddLogLine(LPCSTR text);

protected:
    void OnMark();
    void OnUpdateMark(CCmdUI* pCmdUI);
    void OnShared();
    void OnMode(UINT nID);
    void OnUpdateMode(CCmdUI* pCmdUI);
    void OnUpdateRename(CCmdUI* pCmdUI);
    void OnLocked();
    void OnUpdateLocked(CCmdUI* pCmdUI);
    void OnModify();
    void OnUpdateIndicatorMode(CCmdUI* pCmdUI);

    DECLARE_MESSAGE_MAP()
};
