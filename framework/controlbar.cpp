// CControlBar: registration with the frame and idle-time updates.
#include "controlbar.h"

#include "dc.h"
#include "frame.h"
#include "winthread.h"

// Keeps a bar and its frame linked through m_pFrame and the frame's bar list. TakeBarStyle filters
// the requested style before the window is created, and AttachToFrame joins the list afterwards.
// OnDestroy or the destructor, whichever runs first, ends the link.
IMPLEMENT_DYNAMIC(CControlBar, CWnd)

BEGIN_MESSAGE_MAP(CControlBar, CWnd)
    ON_WM_DESTROY()
    ON_WM_ERASEBKGND()
    ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

CControlBar::~CControlBar()
{
    // A bar destroyed while its window still exists never saw WM_DESTROY as a bar;
    // its frame (the window's parent, so still alive) must forget it now.
    if (m_pFrame != nullptr) {
        m_pFrame->RemoveControlBar(this);
        m_pFrame = nullptr;
    }
}

void CControlBar::SetBarStyle(DWORD dwStyle)
{
    m_dwStyle = dwStyle & CBRS_ALL;
    if (m_pFrame != nullptr)
        m_pFrame->RecalcLayout();
}

DWORD CControlBar::TakeBarStyle(DWORD dwStyle)
{
    m_dwStyle = dwStyle & CBRS_ALL;
    // For example, 0x50002800 stores 0x2800 (CBRS_TOP) and returns 0x50000000 (WS_CHILD |
    // WS_VISIBLE).
    return dwStyle & ~static_cast<DWORD>(CBRS_ALL);
}

void CControlBar::AttachToFrame()
{
    CWnd* pParent = GetParent();
    // The check makes the cast below valid; under another kind of parent m_pFrame stays null.
    if (pParent != nullptr && pParent->IsFrameWnd()) {
        m_pFrame = static_cast<CFrameWnd*>(pParent);
        m_pFrame->AddControlBar(this);
    }
}

CFrameWnd* CControlBar::GetCommandTarget() const
{
    return m_pFrame != nullptr ? m_pFrame : GetParentFrame();
}

CSize CControlBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz)
{
    CRect window;
    GetWindowRect(&window);
    CSize size = window.Size();
    // Only one axis is stretched; the other keeps the window's current size, as do both without a
    // frame.
    if (bStretch && m_pFrame != nullptr) {
        CRect client;
        m_pFrame->GetClientRect(&client);
        if (bHorz)
            size.cx = client.Width();
        else
            size.cy = client.Height();
    }
    return size;
}

LRESULT CControlBar::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM)
{
    if (!IsVisible())
        return 0;
    CFrameWnd* pTarget = GetCommandTarget();
    if (pTarget != nullptr)
        OnUpdateCmdUI(pTarget, static_cast<BOOL>(wParam));
    return 0;
}

void CControlBar::OnDestroy()
{
    if (m_pFrame != nullptr) {
        m_pFrame->RemoveControlBar(this);
        // Cleared so that the destructor does not remove the bar a second time.
        m_pFrame = nullptr;
    }
    CWnd::OnDestroy();
}

BOOL CControlBar::OnEraseBkgnd(CDC* pDC)
{
    CRect client;
    GetClientRect(&client);
    pDC->FillSolidRect(&client, ::GetSysColor(COLOR_BTNFACE));
    return TRUE;
}
