// Device contexts: ownership of the HDC, borrowed wrappers, and the few calls with logic.
#include "dc.h"

#include <memory>
#include <unordered_map>

#include "wnd.h"

// Wraps GDI device contexts and decides who gives each one back. Attach and the Create calls make
// a CDC the owner, and its destructor then deletes the handle; FromHandle hands out borrowed
// wrappers from a map kept per thread, which DeleteTempMap empties. The scoped classes mark their
// handle as not owned and return it in their own destructors, before the base destructor runs. The
// drawing calls pass m_hDC to GDI and turn its results into the framework's types.
IMPLEMENT_DYNCREATE(CDC, CObject)
IMPLEMENT_DYNAMIC(CClientDC, CDC)
IMPLEMENT_DYNAMIC(CWindowDC, CDC)
IMPLEMENT_DYNAMIC(CPaintDC, CDC)

namespace {

// Each thread gets its own map on first use, so lookups need no lock and a borrowed wrapper
// belongs to the thread that asked for it.
std::unordered_map<HDC, std::unique_ptr<CDC>>& tempDCs()
{
    thread_local std::unordered_map<HDC, std::unique_ptr<CDC>>* map = nullptr;
    if (map == nullptr)
        map = new std::unordered_map<HDC, std::unique_ptr<CDC>>;
    return *map;
}

}  // namespace

CDC::~CDC()
{
    if (m_hDC != nullptr && m_bOwned)
        ::DeleteDC(m_hDC);
    m_hDC = nullptr;
}

// The same handle yields the same wrapper until the map is emptied, so callers may compare
// pointers but must not keep them beyond DeleteTempMap.
CDC* PASCAL CDC::FromHandle(HDC hDC)
{
    if (hDC == nullptr)
        return nullptr;
    auto& map = tempDCs();
    auto it = map.find(hDC);
    if (it != map.end()) {
        it->second->m_hDC = hDC;  // a wrapper whose handle was detached gets it back
        return it->second.get();
    }
    auto wrapper = std::make_unique<CDC>();
    wrapper->m_hDC = hDC;
    // Overrides the default of true, so destroying the wrapper leaves the caller's DC alive.
    wrapper->m_bOwned = false;
    CDC* result = wrapper.get();
    map.emplace(hDC, std::move(wrapper));
    return result;
}

void PASCAL CDC::DeleteTempMap()
{
    // The wrappers are moved out first, so the thread's map is already empty when they are
    // destroyed at the end of this function. The clear() is needed because a moved-from map has
    // unspecified contents.
    auto wrappers = std::move(tempDCs());
    tempDCs().clear();
    // With a null handle the destructor has nothing to delete, whatever the ownership flag says.
    for (auto& entry : wrappers)
        entry.second->m_hDC = nullptr;
}

// Refuses a null handle, which is how a failed GDI create call turns into FALSE in
// CreateCompatibleDC and CreateDC.
BOOL CDC::Attach(HDC hDC)
{
    if (m_hDC != nullptr || hDC == nullptr)
        return FALSE;
    m_hDC = hDC;
    m_bOwned = true;
    return TRUE;
}

// Leaves m_bOwned as it was, which DeleteDC relies on after detaching. The caller becomes
// responsible for the handle.
HDC CDC::Detach()
{
    HDC hDC = m_hDC;
    m_hDC = nullptr;
    return hDC;
}

BOOL CDC::CreateCompatibleDC(CDC* pDC)
{
    return Attach(::CreateCompatibleDC(pDC != nullptr ? pDC->m_hDC : nullptr));
}

BOOL CDC::CreateDC(LPCSTR lpszDriverName, LPCSTR lpszDeviceName, LPCSTR lpszOutput, const DEVMODEA* lpInitData)
{
    return Attach(::CreateDCA(lpszDriverName, lpszDeviceName, lpszOutput, lpInitData));
}

BOOL CDC::DeleteDC()
{
    if (m_hDC == nullptr)
        return FALSE;
    HDC hDC = Detach();
    // A borrowed wrapper merely lets go of its handle and reports success.
    return m_bOwned ? ::DeleteDC(hDC) : TRUE;
}

CFont* CDC::SelectObject(CFont* pFont)
{
    // The previous font comes back as a borrowed wrapper; keep it and select it again before
    // deleting the font selected here. The brush, pen and bitmap overloads work the same way.
    return CFont::FromHandle(static_cast<HFONT>(::SelectObject(m_hDC, pFont != nullptr ? pFont->m_hObject : nullptr)));
}

CBrush* CDC::SelectObject(CBrush* pBrush)
{
    return CBrush::FromHandle(
        static_cast<HBRUSH>(::SelectObject(m_hDC, pBrush != nullptr ? pBrush->m_hObject : nullptr)));
}

CPen* CDC::SelectObject(CPen* pPen)
{
    return CPen::FromHandle(static_cast<HPEN>(::SelectObject(m_hDC, pPen != nullptr ? pPen->m_hObject : nullptr)));
}

CBitmap* CDC::SelectObject(CBitmap* pBitmap)
{
    return CBitmap::FromHandle(
        static_cast<HBITMAP>(::SelectObject(m_hDC, pBitmap != nullptr ? pBitmap->m_hObject : nullptr)));
}

CGdiObject* CDC::SelectStockObject(int nIndex)
{
    HGDIOBJ hStock = ::GetStockObject(nIndex);
    if (hStock == nullptr)
        return nullptr;
    // The previous object may be of different kinds depending on nIndex, hence the general
    // CGdiObject wrapper.
    return CGdiObject::FromHandle(::SelectObject(m_hDC, hStock));
}

CFont* CDC::GetCurrentFont() const
{
    return CFont::FromHandle(static_cast<HFONT>(::GetCurrentObject(m_hDC, OBJ_FONT)));
}

CPoint CDC::SetViewportOrg(int x, int y)
{
    // Zeroed first, so a failed call returns (0, 0); the other origin functions and MoveTo do the
    // same.
    POINT old = {};
    ::SetViewportOrgEx(m_hDC, x, y, &old);
    return CPoint(old);
}

CPoint CDC::GetViewportOrg() const
{
    POINT org = {};
    ::GetViewportOrgEx(m_hDC, &org);
    return CPoint(org);
}

CPoint CDC::OffsetViewportOrg(int nWidth, int nHeight)
{
    POINT old = {};
    ::OffsetViewportOrgEx(m_hDC, nWidth, nHeight, &old);
    return CPoint(old);
}

CPoint CDC::SetWindowOrg(int x, int y)
{
    POINT old = {};
    ::SetWindowOrgEx(m_hDC, x, y, &old);
    return CPoint(old);
}

CPoint CDC::GetWindowOrg() const
{
    POINT org = {};
    ::GetWindowOrgEx(m_hDC, &org);
    return CPoint(org);
}

CSize CDC::TabbedTextOut(int x, int y, LPCSTR lpszString, int nCount, int nTabPositions,
                         const INT* lpnTabStopPositions, int nTabOrigin)
{
    LONG extent = ::TabbedTextOutA(m_hDC, x, y, lpszString, nCount, nTabPositions, lpnTabStopPositions, nTabOrigin);
    // GDI packs the extent into one LONG: width in the low word, height in the high word.
    return CSize(static_cast<int>(LOWORD(extent)), static_cast<int>(HIWORD(extent)));
}

CSize CDC::GetTextExtent(LPCSTR lpszString, int nCount) const
{
    SIZE size = {};
    ::GetTextExtentPoint32A(m_hDC, lpszString, nCount, &size);
    return CSize(size);
}

void CDC::FillSolidRect(LPCRECT lpRect, COLORREF clr)
{
    ::SetBkColor(m_hDC, clr);
    ::ExtTextOutA(m_hDC, 0, 0, ETO_OPAQUE, lpRect, nullptr, 0, nullptr);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF clr)
{
    CRect rect(x, y, x + cx, y + cy);
    FillSolidRect(&rect, clr);
}

void CDC::Draw3dRect(LPCRECT lpRect, COLORREF clrTopLeft, COLORREF clrBottomRight)
{
    Draw3dRect(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top, clrTopLeft,
               clrBottomRight);
}

// The bottom and right sides own the two shared corners. With cx = 10 and cy = 5, the top line
// covers x 0 to 8 and the left line y 0 to 3, while the right line takes all of column 9 and the
// bottom line all of row 4.
void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF clrTopLeft, COLORREF clrBottomRight)
{
    FillSolidRect(x, y, cx - 1, 1, clrTopLeft);
    FillSolidRect(x, y, 1, cy - 1, clrTopLeft);
    FillSolidRect(x + cx - 1, y, 1, cy, clrBottomRight);
    FillSolidRect(x, y + cy - 1, cx, 1, clrBottomRight);
}

CPoint CDC::MoveTo(int x, int y)
{
    POINT old = {};
    ::MoveToEx(m_hDC, x, y, &old);
    return CPoint(old);
}

BOOL CDC::BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop)
{
    // A null source suits raster operations that read no source, such as PATCOPY.
    return ::BitBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC != nullptr ? pSrcDC->m_hDC : nullptr, xSrc, ySrc, dwRop);
}

// --- Scoped DCs ---------------------------------------------------------------------------------

CClientDC::CClientDC(CWnd* pWnd) : m_hWnd(pWnd != nullptr ? pWnd->GetSafeHwnd() : nullptr)
{
    // A null pWnd leads to GetDC(nullptr), which gives the DC of the whole screen.
    m_hDC = ::GetDC(m_hWnd);
    m_bOwned = false;
}

CClientDC::~CClientDC()
{
    // ReleaseDC must get the same window that GetDC was given, so m_hWnd is kept. Detach empties
    // m_hDC before the base destructor looks at it.
    if (m_hDC != nullptr)
        ::ReleaseDC(m_hWnd, Detach());
}

CWindowDC::CWindowDC(CWnd* pWnd) : m_hWnd(pWnd != nullptr ? pWnd->GetSafeHwnd() : nullptr)
{
    m_hDC = ::GetWindowDC(m_hWnd);
    m_bOwned = false;
}

CWindowDC::~CWindowDC()
{
    if (m_hDC != nullptr)
        ::ReleaseDC(m_hWnd, Detach());
}

// pWnd must not be null here, unlike in the other two scoped classes. BeginPaint also validates
// the update region, so a WM_PAINT handler should create just one of these.
CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(pWnd->GetSafeHwnd())
{
    m_hDC = ::BeginPaint(m_hWnd, &m_ps);
    m_bOwned = false;
}

CPaintDC::~CPaintDC()
{
    if (m_hDC != nullptr) {
        // EndPaint takes the window and m_ps instead of the handle, so the detached value is not
        // needed.
        Detach();
        ::EndPaint(m_hWnd, &m_ps);
    }
}
