// CHeaderCtrl: the header common control of report views ("SysHeader32").
// A thin wrapper: each call sends one message and returns the control's answer.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "controls.h"
#include "imagelist.h"

// Turns typed calls into header control messages: indices and counts travel in WPARAM, pointers to
// the caller's structures in LPARAM, and the answer is cast back from LRESULT. The calls share the
// private Send, which goes straight to m_hWnd, so the window must be created before they are of
// use. The class keeps no state of its own; items, order and image list live in the control.
class CHeaderCtrl : public CWnd
{
    DECLARE_DYNAMIC(CHeaderCtrl)
public:
    using CWnd::Create;
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    int GetItemCount() const { return static_cast<int>(Send(HDM_GETITEMCOUNT)); }
    // The new item's index, -1 on failure.
    int InsertItem(int nPos, const HDITEMA* phdi)
    {
        // A position at or past the current item count appends the item.
        return static_cast<int>(Send(HDM_INSERTITEMA, static_cast<WPARAM>(nPos), reinterpret_cast<LPARAM>(phdi)));
    }
    BOOL DeleteItem(int nPos) { return static_cast<BOOL>(Send(HDM_DELETEITEM, static_cast<WPARAM>(nPos))); }
    BOOL GetItem(int nPos, HDITEMA* pHeaderItem) const
    {
        return static_cast<BOOL>(Send(HDM_GETITEMA, static_cast<WPARAM>(nPos), reinterpret_cast<LPARAM>(pHeaderItem)));
    }
    BOOL SetItem(int nPos, const HDITEMA* pHeaderItem)
    {
        return static_cast<BOOL>(Send(HDM_SETITEMA, static_cast<WPARAM>(nPos), reinterpret_cast<LPARAM>(pHeaderItem)));
    }
    BOOL GetItemRect(int nIndex, LPRECT lpRect) const
    {
        return static_cast<BOOL>(Send(HDM_GETITEMRECT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpRect)));
    }
    // The control fills in the rectangle and WINDOWPOS that the structure points to; moving the
    // window is left to the caller.
    BOOL Layout(HDLAYOUT* pHeaderLayout) { return static_cast<BOOL>(Send(HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(pHeaderLayout))); }
    // Besides the returned index (-1 when no item is hit), the control writes the hit flags into
    // the structure.
    int HitTest(HDHITTESTINFO* pHeaderHitTestInfo)
    {
        return static_cast<int>(Send(HDM_HITTEST, 0, reinterpret_cast<LPARAM>(pHeaderHitTestInfo)));
    }
    int OrderToIndex(int nOrder) const { return static_cast<int>(Send(HDM_ORDERTOINDEX, static_cast<WPARAM>(nOrder))); }
    // piArray must have room for iCount ints, as the control writes item indices there in
    // left-to-right order.
    BOOL GetOrderArray(LPINT piArray, int iCount) const
    {
        return static_cast<BOOL>(Send(HDM_GETORDERARRAY, static_cast<WPARAM>(iCount), reinterpret_cast<LPARAM>(piArray)));
    }
    BOOL SetOrderArray(int iCount, LPINT piArray)
    {
        return static_cast<BOOL>(Send(HDM_SETORDERARRAY, static_cast<WPARAM>(iCount), reinterpret_cast<LPARAM>(piArray)));
    }
    // Borrowed results.
    CImageList* GetImageList() const
    {
        return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(Send(HDM_GETIMAGELIST)));
    }
    // The result wraps the previous list, or is null when there was none; a null pImageList
    // removes the current one.
    CImageList* SetImageList(CImageList* pImageList)
    {
        return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(
            Send(HDM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(pImageList != nullptr ? pImageList->m_hImageList : nullptr))));
    }

private:
    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::SendMessageA(m_hWnd, message, wParam, lParam);
    }
};
