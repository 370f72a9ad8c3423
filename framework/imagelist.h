// CImageList: one image list handle (HIMAGELIST) and the calls made on it.
//
// A CImageList either owns its list (Create, Attach: the destructor and
// DeleteImageList destroy it) or borrows one that belongs to somebody else
// (AttachShared, FromHandle: the handle is only forgotten, never destroyed).
// Borrowing is how a list view shows the application's shared image lists,
// or the shell's system image list, which nobody may destroy.
//
// Drag images: BeginDrag/DragEnter/DragMove/DragLeave/EndDrag are the
// image list's process-wide drag image (one at a time); the list and tree
// controls make the image of an item with CreateDragImage.
//
// Calls on an empty wrapper fail the way the system call fails on a null
// handle (FALSE, -1 or 0); nothing is asserted.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "object.h"

class CImageList : public CObject
{
    DECLARE_DYNAMIC(CImageList)
public:
    CImageList() = default;
    ~CImageList() override;
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;

    HIMAGELIST m_hImageList = nullptr;

    HIMAGELIST GetSafeHandle() const { return m_hImageList; }
    operator HIMAGELIST() const { return m_hImageList; }
    // TRUE when the destructor will destroy the list.
    BOOL IsOwner() const { return m_bOwner; }

    // --- Creation and ownership ---------------------------------------------------------
    // An empty list of cx x cy images (ILC_ flags: colour depth, ILC_MASK).
    BOOL Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow);
    // A list made from a bitmap resource cut into images cx wide; crMask is the
    // transparent colour (CLR_NONE: none).
    BOOL Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask);
    BOOL Create(LPCSTR lpszBitmapID, int cx, int nGrow, COLORREF crMask);
    // A copy of another list's images.
    BOOL Create(CImageList* pImageList);

    // Takes ownership of a list; FALSE when this wrapper already holds one.
    BOOL Attach(HIMAGELIST hImageList);
    // Shows a list owned elsewhere without taking ownership.
    BOOL AttachShared(HIMAGELIST hImageList);
    // Lets go of the handle (owned or not) and returns it.
    HIMAGELIST Detach();
    // Destroys an owned list, forgets a borrowed one. FALSE when empty.
    BOOL DeleteImageList();

    // A borrowed wrapper for any handle, kept per thread; null for null.
    static CImageList* PASCAL FromHandle(HIMAGELIST hImageList);

    // --- Images ---------------------------------------------------------------------------
    int GetImageCount() const { return ImageList_GetImageCount(m_hImageList); }
    BOOL SetImageCount(UINT uNewCount) { return ImageList_SetImageCount(m_hImageList, uNewCount); }
    // Each returns the index of the first new image, -1 on failure.
    int Add(HBITMAP hbmImage, HBITMAP hbmMask) { return ImageList_Add(m_hImageList, hbmImage, hbmMask); }
    int Add(HBITMAP hbmImage, COLORREF crMask) { return ImageList_AddMasked(m_hImageList, hbmImage, crMask); }
    int Add(HICON hIcon) { return ImageList_ReplaceIcon(m_hImageList, -1, hIcon); }
    BOOL Replace(int nImage, HBITMAP hbmImage, HBITMAP hbmMask)
    {
        return ImageList_Replace(m_hImageList, nImage, hbmImage, hbmMask);
    }
    // The image's index (nImage), -1 on failure.
    int Replace(int nImage, HICON hIcon) { return ImageList_ReplaceIcon(m_hImageList, nImage, hIcon); }
    // -1 removes every image.
    BOOL Remove(int nImage) { return ImageList_Remove(m_hImageList, nImage); }
    HICON ExtractIcon(int nImage) { return ImageList_GetIcon(m_hImageList, nImage, ILD_NORMAL); }
    BOOL GetImageInfo(int nImage, IMAGEINFO* pImageInfo) const
    {
        return ImageList_GetImageInfo(m_hImageList, nImage, pImageInfo);
    }
    BOOL GetIconSize(int* cx, int* cy) const { return ImageList_GetIconSize(m_hImageList, cx, cy); }
    COLORREF SetBkColor(COLORREF cr) { return ImageList_SetBkColor(m_hImageList, cr); }
    COLORREF GetBkColor() const { return ImageList_GetBkColor(m_hImageList); }
    BOOL SetOverlayImage(int nImage, int nOverlay) { return ImageList_SetOverlayImage(m_hImageList, nImage, nOverlay); }
    BOOL Draw(HDC hdc, int nImage, POINT pt, UINT nStyle)
    {
        return ImageList_Draw(m_hImageList, nImage, hdc, pt.x, pt.y, nStyle);
    }

    // --- Drag images ---------------------------------------------------------------------
    // Starts dragging image nImage; ptHotSpot is the cursor's place inside it.
    BOOL BeginDrag(int nImage, POINT ptHotSpot) { return ImageList_BeginDrag(m_hImageList, nImage, ptHotSpot.x, ptHotSpot.y); }
    static void PASCAL EndDrag() { ImageList_EndDrag(); }
    // Shows the drag image over hWndLock (null: the desktop) at pt, locking its updates.
    static BOOL PASCAL DragEnter(HWND hWndLock, POINT pt) { return ImageList_DragEnter(hWndLock, pt.x, pt.y); }
    static BOOL PASCAL DragLeave(HWND hWndLock) { return ImageList_DragLeave(hWndLock); }
    static BOOL PASCAL DragMove(POINT pt) { return ImageList_DragMove(pt.x, pt.y); }
    static BOOL PASCAL DragShowNolock(BOOL bShow) { return ImageList_DragShowNolock(bShow); }
    BOOL SetDragCursorImage(int nDrag, POINT ptHotSpot)
    {
        return ImageList_SetDragCursorImage(m_hImageList, nDrag, ptHotSpot.x, ptHotSpot.y);
    }
    // The list of the current drag image (borrowed) and its positions.
    static CImageList* PASCAL GetDragImage(LPPOINT lpPoint, LPPOINT lpPointHotSpot);

private:
    BOOL m_bOwner = FALSE;
};
