// COleDropTarget: a window that accepts OLE drops.
//
// Register binds the object to a window (RegisterDragDrop); OLE then calls it
// while something is dragged over the window, and it turns each call into a
// virtual function with the window, the data as a COleDataObject, the key
// state (MK_ flags) and the point in the window's client coordinates:
//
//   enter / over  OnDragScroll first: an answer with DROPEFFECT_SCROLL means the
//                 window scrolled and that effect stands; else OnDragEnter /
//                 OnDragOver decides
//   leave         OnDragLeave
//   drop          OnDragOver for the final keys, then OnDropEx; when that
//                 answers -1, OnDrop with the effect
//
// Every effect reported to the source is cut to the effects the source allows
// (DROPEFFECT_SCROLL aside). The defaults pass each call on to the window when
// it implements CDropTargetWindow (views do), else refuse the drop. The default
// OnDragScroll scrolls windows with scroll bars by one line when the point is
// within m_nScrollInset pixels of an edge, at most every m_nScrollInterval ms
// after the point has been there m_nScrollDelay ms.
//
// The object must outlive its registration; the destructor revokes it.
#pragma once

#include <windows.h>
#include <ole2.h>

#include "cmdtarget.h"
#include "geometry.h"
#include "oledata.h"

class CWnd;

// A window that takes the drop calls of its COleDropTarget itself.
class CDropTargetWindow
{
public:
    virtual DROPEFFECT OnDragEnter(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
    virtual DROPEFFECT OnDragOver(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
    virtual void OnDragLeave();
    virtual BOOL OnDrop(COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point);
    // -1: not handled here, OnDrop decides.
    virtual DROPEFFECT OnDropEx(COleDataObject* pDataObject, DROPEFFECT dropDefault, DROPEFFECT dropList,
                                CPoint point);
    // DROPEFFECT_SCROLL (with the effect) when the window scrolled.
    virtual DROPEFFECT OnDragScroll(DWORD dwKeyState, CPoint point);

protected:
    ~CDropTargetWindow() = default;
};

class COleDropTarget : public CCmdTarget, public IDropTarget
{
    DECLARE_DYNAMIC(COleDropTarget)
public:
    COleDropTarget();
    ~COleDropTarget() override;
    COleDropTarget(const COleDropTarget&) = delete;
    COleDropTarget& operator=(const COleDropTarget&) = delete;

    // FALSE when the window has no handle, is registered already, or OLE refused
    // (OLE not initialised on the thread).
    BOOL Register(CWnd* pWnd);
    virtual void Revoke();
    // The window registered, or null.
    CWnd* GetWindow() const { return m_pWnd; }

    virtual DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
    virtual DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
    virtual void OnDragLeave(CWnd* pWnd);
    virtual BOOL OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point);
    virtual DROPEFFECT OnDropEx(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropDefault,
                                DROPEFFECT dropList, CPoint point);
    virtual DROPEFFECT OnDragScroll(CWnd* pWnd, DWORD dwKeyState, CPoint point);

    int m_nScrollInset = 11;       // pixels
    UINT m_nScrollDelay = 50;      // ms in the inset before the first scroll
    UINT m_nScrollInterval = 50;   // ms between scrolls

    // IUnknown (the object lives as long as its owner; counts are not ownership) and IDropTarget.
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override;
    STDMETHOD_(ULONG, AddRef)() override;
    STDMETHOD_(ULONG, Release)() override;
    STDMETHOD(DragEnter)(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) override;
    STDMETHOD(DragOver)(DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) override;
    STDMETHOD(DragLeave)() override;
    STDMETHOD(Drop)(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) override;

private:
    CPoint ClientPoint(POINTL pt) const;
    // The effect for enter or over: scrolling first, then the handler; cut to allowed.
    DROPEFFECT Evaluate(bool entering, DWORD dwKeyState, CPoint point, DROPEFFECT allowed);

    CWnd* m_pWnd = nullptr;
    HWND m_hWndRegistered = nullptr;
    COleDataObject m_dataObject;  // the data of the drag in progress
    LONG m_refs = 0;
    DWORD m_dwScrollZoneSince = 0;  // when the point entered the scroll inset (0: outside)
    DWORD m_dwLastScroll = 0;
};
