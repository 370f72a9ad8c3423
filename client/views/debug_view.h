// DebugView: the command-log pane of a remote window: the lines of a LogStore in a fixed-pitch
// font, coloured by kind, with Copy and Clear and the "LogView" context menu. Lines arrive as
// update hints from the document: kLogLinesHint with a LogLinesHint, kLogLimitHint with a
// LogLimitHint ("Log Buffer Size").
#pragma once

#include "framework/cmdui.h"
#include "framework/gdi.h"
#include "framework/scrollview.h"
#include "log_store.h"

constexpr LPARAM kLogLinesHint = 10;
constexpr LPARAM kLogLimitHint = 11;

struct LogLinesHint : public CObject
{
    const LineEntry* entries = nullptr;
    int count = 0;
};

struct LogLimitHint : public CObject
{
    int maxLines = LogStore::kDefaultMaxLines;
};

class DebugView : public CScrollView
{
    DECLARE_DYNCREATE(DebugView)
public:
    DebugView() = default;

    const LogStore& GetStore() const { return m_store; }
    void SetMaxLines(int maxLines);
    void AppendLines(const LineEntry* entries, int n);
    void ClearLines();
    // The clipboard text of Copy (CF_TEXT); FALSE when nothing could be put there.
    BOOL CopyToClipboard();
    int GetLineHeight() const { return m_lineHeight; }

    // The text colour of a kind: its setting, or the window-text colour for -1 and other kinds.
    static COLORREF ColourOf(int kind);
    void OnInitialUpdate() override;

protected:
    void OnDraw(CDC* pDC) override;
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;
    int OnCreate(LPCREATESTRUCTA lpCreateStruct);
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnContextMenu(CWnd* pWnd, CPoint point);
    void OnCopy();
    void OnClear();
    void OnUpdateHasLines(CCmdUI* pCmdUI);

    DECLARE_MESSAGE_MAP()

private:
    void UpdateScrollSizes();

    LogStore m_store;
    HFONT m_font = nullptr;
    int m_charWidth = 8;
    int m_lineHeight = 16;

public:
    ~DebugView() override;
};
