// GDI object wrappers: ownership of the handle and the thread's borrowed wrappers.
#include "gdi.h"

#include <memory>
#include <unordered_map>

#include "dc.h"
#include "module_state.h"

// Wraps GDI handles one per object and keeps, for each thread, a cache of wrappers for handles the
// caller does not own. Creation calls make the system object first and pass it to Attach, which
// turns a null result into FALSE; stock objects and system colour brushes set the handle and clear
// m_bOwned themselves. The FromHandle functions use the calling thread's cache, so a repeated
// request for the same handle and kind gives the same pointer until DeleteTempMap runs on that
// thread.
IMPLEMENT_DYNAMIC(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)
IMPLEMENT_DYNAMIC(CBrush, CGdiObject)
IMPLEMENT_DYNAMIC(CPen, CGdiObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)

// The borrowed wrappers of one thread, one per handle.
class CGdiTempMap
{
public:
    static CGdiTempMap& ForThread()
    {
        // Kept for the thread's life: wrappers handed out late at exit stay valid.
        thread_local CGdiTempMap* map = nullptr;
        if (map == nullptr)
            map = new CGdiTempMap;
        return *map;
    }

    // Returns the cached wrapper when its runtime type is T or derived from T, so a lookup for
    // CGdiObject accepts a cached CFont. A null handle adds no entry.
    template <class T>
    T* Lookup(HGDIOBJ hObject)
    {
        if (hObject == nullptr)
            return nullptr;
        auto it = m_wrappers.find(hObject);
        if (it != m_wrappers.end()) {
            // The same handle value may come back as another kind once the old
            // object is gone and the value reused: replace the wrapper then.
            if (T* same = dynamic_cast<T*>(it->second.get()))
                return same;
            // The wrapper's destructor calls DeleteObject, which does nothing on a null handle.
            // Without this line, erasing the entry could delete the new object that now has this
            // handle value.
            it->second->m_hObject = nullptr;
            m_wrappers.erase(it);
        }
        auto wrapper = std::make_unique<T>();
        wrapper->m_hObject = hObject;
        wrapper->m_bOwned = false;
        T* result = wrapper.get();
        m_wrappers.emplace(hObject, std::move(wrapper));
        return result;
    }

    void Clear()
    {
        // Moving the entries to a local leaves the member map empty before a wrapper is destroyed.
        // The handles are nulled first for the same reason as in Lookup.
        auto wrappers = std::move(m_wrappers);
        m_wrappers.clear();
        for (auto& entry : wrappers)
            entry.second->m_hObject = nullptr;
    }

private:
    std::unordered_map<HGDIOBJ, std::unique_ptr<CGdiObject>> m_wrappers;
};

CGdiObject::~CGdiObject()
{
    DeleteObject();
}

BOOL CGdiObject::Attach(HGDIOBJ hObject)
{
    // Refusing a second handle keeps the held one from being overwritten and lost.
    if (m_hObject != nullptr || hObject == nullptr)
        return FALSE;
    m_hObject = hObject;
    m_bOwned = true;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach()
{
    HGDIOBJ hObject = m_hObject;
    m_hObject = nullptr;
    m_bOwned = true;
    return hObject;
}

BOOL CGdiObject::DeleteObject()
{
    if (m_hObject == nullptr)
        return FALSE;
    HGDIOBJ hObject = Detach();
    if (!m_bOwned)
        return TRUE;
    return ::DeleteObject(hObject);
}

BOOL CGdiObject::CreateStockObject(int nIndex)
{
    HGDIOBJ hObject = ::GetStockObject(nIndex);
    if (m_hObject != nullptr || hObject == nullptr)
        return FALSE;
    // Set directly, since Attach would mark the handle as owned.
    m_hObject = hObject;
    m_bOwned = false;  // stock objects belong to the system
    return TRUE;
}

CGdiObject* PASCAL CGdiObject::FromHandle(HGDIOBJ hObject)
{
    CGdiTempMap& map = CGdiTempMap::ForThread();
    // GetObjectType gives 0 for a null handle, which lands in the default case, where Lookup
    // answers null.
    switch (::GetObjectType(hObject)) {
    case OBJ_FONT:
        return map.Lookup<CFont>(hObject);
    case OBJ_BRUSH:
        return map.Lookup<CBrush>(hObject);
    case OBJ_PEN:
    case OBJ_EXTPEN:
        return map.Lookup<CPen>(hObject);
    case OBJ_BITMAP:
        return map.Lookup<CBitmap>(hObject);
    default:
        return map.Lookup<CGdiObject>(hObject);
    }
}

void PASCAL CGdiObject::DeleteTempMap()
{
    CGdiTempMap::ForThread().Clear();
}

CFont* PASCAL CFont::FromHandle(HFONT hFont)
{
    return CGdiTempMap::ForThread().Lookup<CFont>(hFont);
}

BOOL CFont::CreateFontIndirect(const LOGFONTA* lpLogFont)
{
    return lpLogFont != nullptr && Attach(::CreateFontIndirectA(lpLogFont));
}

BOOL CFont::CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight, BYTE bItalic,
                       BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet, BYTE nOutPrecision, BYTE nClipPrecision,
                       BYTE nQuality, BYTE nPitchAndFamily, LPCSTR lpszFacename)
{
    return Attach(::CreateFontA(nHeight, nWidth, nEscapement, nOrientation, nWeight, bItalic, bUnderline,
                                cStrikeOut, nCharSet, nOutPrecision, nClipPrecision, nQuality, nPitchAndFamily,
                                lpszFacename));
}

BOOL CFont::CreatePointFont(int nPointSize, LPCSTR lpszFaceName, CDC* pDC)
{
    LOGFONTA lf = {};
    lf.lfCharSet = DEFAULT_CHARSET;
    if (lpszFaceName != nullptr)
        lstrcpynA(lf.lfFaceName, lpszFaceName, LF_FACESIZE);

    // Tenths of a point to device pixels: the height is given as a negative
    // (character) height so that the font's em size matches the point size.
    HDC hDC = pDC != nullptr ? pDC->m_hDC : ::GetDC(nullptr);
    const int logPixelsY = hDC != nullptr ? ::GetDeviceCaps(hDC, LOGPIXELSY) : 96;
    // Only the screen DC obtained here is released; a DC passed in stays with the caller.
    if (pDC == nullptr && hDC != nullptr)
        ::ReleaseDC(nullptr, hDC);
    // 720 is 72 points per inch times ten tenths per point. An nPointSize of 100 at 96 pixels per
    // inch gives 100 * 96 / 720 = 13.33, rounded to 13, so lfHeight is -13.
    lf.lfHeight = -MulDiv(nPointSize, logPixelsY, 720);
    return CreateFontIndirect(&lf);
}

CBrush* PASCAL CBrush::FromHandle(HBRUSH hBrush)
{
    return CGdiTempMap::ForThread().Lookup<CBrush>(hBrush);
}

BOOL CBrush::CreateSysColorBrush(int nIndex)
{
    HBRUSH hBrush = ::GetSysColorBrush(nIndex);
    // The system keeps this brush, so nothing has to be released when the call is refused.
    if (m_hObject != nullptr || hBrush == nullptr)
        return FALSE;
    m_hObject = hBrush;
    m_bOwned = false;
    return TRUE;
}

CPen* PASCAL CPen::FromHandle(HPEN hPen)
{
    return CGdiTempMap::ForThread().Lookup<CPen>(hPen);
}

CBitmap* PASCAL CBitmap::FromHandle(HBITMAP hBitmap)
{
    return CGdiTempMap::ForThread().Lookup<CBitmap>(hBitmap);
}

BOOL CBitmap::LoadBitmap(UINT nIDResource)
{
    return LoadBitmap(MAKEINTRESOURCEA(nIDResource));
}

BOOL CBitmap::LoadBitmap(LPCSTR lpszResourceName)
{
    HINSTANCE hInst = AfxFindResourceHandle(lpszResourceName, RT_BITMAP);
    return Attach(::LoadBitmapA(hInst, lpszResourceName));
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight)
{
    // A null pDC fails here, before its m_hDC is read.
    return pDC != nullptr && Attach(::CreateCompatibleBitmap(pDC->m_hDC, nWidth, nHeight));
}
