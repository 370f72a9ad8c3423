// CWnd: the window's font and device context as framework objects.
#include "wnd.h"

#include "dc.h"
#include "gdi.h"

CFont* CWnd::GetFont() const
{
    return CFont::FromHandle(GetFontHandle());
}

void CWnd::SetFont(CFont* pFont, BOOL bRedraw)
{
    SetFont(pFont != nullptr ? static_cast<HFONT>(pFont->m_hObject) : nullptr, bRedraw);
}

CDC* CWnd::GetDC()
{
    return CDC::FromHandle(::GetDC(m_hWnd));
}

int CWnd::ReleaseDC(CDC* pDC)
{
    if (pDC == nullptr || pDC->m_hDC == nullptr)
        return 0;
    return ::ReleaseDC(m_hWnd, pDC->m_hDC);
}
