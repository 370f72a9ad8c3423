// DebugView (see debug_view.h).
#include "debug_view.h"

#include "client_app.h"
#include "config/global_configuration.h"
#include "framework/cmdui.h"
#include "framework/module_state.h"
#include "framework/oledata.h"
#include "resource.h"

// Shows the lines held in m_store as scrolling, coloured, fixed-pitch text. Update hints reach
// OnUpdate, which appends lines or changes the limit, and the scroll range and the picture follow
// from the store. OnCreate has to measure the font first, because the scroll sizes and the row
// positions in OnDraw both come from m_lineHeight. The store also works before a window exists;
// the m_hWnd checks then skip the window part.
IMPLEMENT_DYNCREATE(DebugView, CScrollView)

BEGIN_MESSAGE_MAP(DebugView, CScrollView)
    ON_WM_CREATE()
    ON_WM_ERASEBKGND()
    ON_WM_CONTEXTMENU()
    ON_COMMAND(ID_LOG_COPY, OnCopy)
    ON_COMMAND(ID_LOG_CLEAR, OnClear)
    ON_UPDATE_COMMAND_UI(ID_LOG_COPY, OnUpdateHasLines)
    ON_UPDATE_COMMAND_UI(ID_LOG_CLEAR, OnUpdateHasLines)
END_MESSAGE_MAP()

DebugView::~DebugView()
{
    // Null when no window was created or the font could not be made. The stock fallback font is
    // not kept here, so it is not deleted.
    if (m_font != nullptr)
        ::DeleteObject(m_font);
}

int DebugView::OnCreate(LPCREATESTRUCTA lpCreateStruct)
{
    if (CScrollView::OnCreate(lpCreateStruct) == -1)
        return -1;
    HDC dc = ::GetDC(m_hWnd);
    // A negative height asks GDI for the character height without internal leading, as point sizes
    // are meant. At 96 dpi this is -(960 / 72) = -13.
    const int height = -(10 * ::GetDeviceCaps(dc, LOGPIXELSY) / 72);  // 10 points
    m_font = ::CreateFontA(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_STRING_PRECIS,
                           CLIP_CHARACTER_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "Courier New");
    // Measures with the same font, or the same fallback, that OnDraw selects; otherwise rows would
    // overlap or drift apart.
    HGDIOBJ old = ::SelectObject(dc, m_font != nullptr ? m_font : ::GetStockObject(ANSI_FIXED_FONT));
    TEXTMETRICA metrics = {};
    if (::GetTextMetricsA(dc, &metrics)) {
        m_charWidth = metrics.tmAveCharWidth > 0 ? metrics.tmAveCharWidth : 8;
        m_lineHeight = metrics.tmHeight + metrics.tmExternalLeading;
        if (m_lineHeight <= 0)
            m_lineHeight = 16;
    }
    ::SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
    return 0;
}

void DebugView::OnInitialUpdate()
{
    UpdateScrollSizes();
}

void DebugView::UpdateScrollSizes()
{
    // With cells of 8 by 16 pixels, a widest length of 120 and 500 lines give 960 by 8000 pixels.
    const CSize total(m_store.GetWidestLength() * m_charWidth, m_store.GetCount() * m_lineHeight);
    SetScrollSizes(MM_TEXT, total, sizeDefault, CSize(m_charWidth, m_lineHeight));
}

void DebugView::OnUpdate(CView*, LPARAM lHint, CObject* pHint)
{
    // The hint number alone decides the cast, so a sender must pair each number with its own
    // struct.
    if (lHint == kLogLinesHint && pHint != nullptr) {
        const auto* lines = static_cast<const LogLinesHint*>(pHint);
        AppendLines(lines->entries, lines->count);
    } else if (lHint == kLogLimitHint && pHint != nullptr) {
        SetMaxLines(static_cast<const LogLimitHint*>(pHint)->maxLines);
    }
}

void DebugView::SetMaxLines(int maxLines)
{
    if (m_store.SetMaxLines(maxLines) && m_hWnd != nullptr) {
        UpdateScrollSizes();
        Invalidate();
    }
}

void DebugView::AppendLines(const LineEntry* entries, int n)
{
    if (n < 1)
        return;
    // Taken before the append for the comparison below. The repaint does not depend on it, since
    // the text can change while both sizes stay the same.
    const int oldHeight = m_store.GetCount() * m_lineHeight;
    const int oldWidest = m_store.GetWidestLength();
    m_store.AppendLines(entries, n);
    if (m_hWnd == nullptr)
        return;
    if (oldHeight != m_store.GetCount() * m_lineHeight || oldWidest != m_store.GetWidestLength())
        UpdateScrollSizes();
    Invalidate();
    // The full height lies below the last reachable position, so this asks for the end of the log,
    // at the left edge.
    ScrollToPosition(CPoint(0, m_store.GetCount() * m_lineHeight));
}

void DebugView::ClearLines()
{
    m_store.Clear();
    if (m_hWnd != nullptr) {
        UpdateScrollSizes();
        Invalidate();
    }
}

COLORREF DebugView::ColourOf(int kind)
{
    ClientApp* app = GetClientApp();
    const GlobalConfiguration* config = app != nullptr ? app->GetGlobalConfiguration() : nullptr;
    int value = -1;
    if (config != nullptr) {
        switch (kind) {
        case LINE_SENT: value = config->m_logCommandTextColor.m_value; break;
        case LINE_RECEIVED: value = config->m_logResponseTextColor.m_value; break;
        case LINE_INFO: value = config->m_logStatusTextColor.m_value; break;
        case LINE_WARNING: value = config->m_logWarningTextColor.m_value; break;
        case LINE_ERROR: value = config->m_logErrorTextColor.m_value; break;
        default: break;
        }
    }
    // Having no application object or no configuration also leaves -1 and so ends in the system
    // colour.
    return value == -1 ? ::GetSysColor(COLOR_WINDOWTEXT) : static_cast<COLORREF>(value);
}

BOOL DebugView::OnEraseBkgnd(CDC* pDC)
{
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    ::FillRect(pDC->m_hDC, &client, ::GetSysColorBrush(COLOR_WINDOW));
    // TRUE tells Windows that the background is done.
    return TRUE;
}

void DebugView::OnDraw(CDC* pDC)
{
    HDC dc = pDC->m_hDC;
    HGDIOBJ old = ::SelectObject(dc, m_font != nullptr ? m_font : ::GetStockObject(ANSI_FIXED_FONT));
    ::SetBkColor(dc, ::GetSysColor(COLOR_WINDOW));
    ::SetBkMode(dc, OPAQUE);
    // A row's place comes from its index, so a line without text is skipped but still leaves a
    // blank row. Scrolling is already in the device context's origin.
    for (int i = 0; i < m_store.GetCount(); ++i) {
        const LineEntry& line = m_store.GetLine(i);
        if (line.text == nullptr || line.length <= 0)
            continue;
        ::SetTextColor(dc, ColourOf(line.kind));
        ::TabbedTextOutA(dc, 0, m_lineHeight * i, line.text, line.length, 0, nullptr, 0);
    }
    ::SelectObject(dc, old);
}

BOOL DebugView::CopyToClipboard()
{
    const std::string text = m_store.CopyText();
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE | GMEM_ZEROINIT, text.size());
    if (block == nullptr)
        return FALSE;
    void* bytes = ::GlobalLock(block);
    // The block still belongs to this method here. Once CacheGlobalData has it, the data source
    // manages it and it must not be freed here.
    if (bytes == nullptr) {
        ::GlobalFree(block);
        return FALSE;
    }
    memcpy(bytes, text.data(), text.size());
    ::GlobalUnlock(block);
    auto* source = new COleDataSource;
    source->CacheGlobalData(CF_TEXT, block);
    return source->SetClipboard();
}

void DebugView::OnCopy()
{
    CopyToClipboard();
}

void DebugView::OnClear()
{
    ClearLines();
}

void DebugView::OnUpdateHasLines(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_store.GetCount() > 0);
}

void DebugView::OnContextMenu(CWnd*, CPoint point)
{
    HMENU menu = ::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_CONTEXT_MENUS));
    if (menu == nullptr)
        return;
    CWinApp* app = AfxGetApp();
    // Without TPM_RETURNCMD the choice is sent to the owner as WM_COMMAND, so the main window is
    // preferred: its command routing leads on to the views.
    HWND owner = app != nullptr && app->m_pMainWnd != nullptr ? app->m_pMainWnd->m_hWnd : m_hWnd;
    ::TrackPopupMenu(::GetSubMenu(menu, 3), TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, 0, owner, nullptr);
    ::DestroyMenu(menu);
}
