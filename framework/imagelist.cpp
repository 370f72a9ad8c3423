// CImageList: ownership of the handle and the borrowed wrappers.
#include "imagelist.h"

#include <memory>
#include <unordered_map>

#include "module_state.h"

// Manages image list handles that are either owned or borrowed, with m_bOwner deciding whether
// release destroys the list or only forgets it. New lists go through Attach, which takes ownership
// and fails on null; FromHandle fills a per-thread map with wrappers set through AttachShared. A
// pointer from FromHandle can be kept while its list exists, on the thread that asked for it.
IMPLEMENT_DYNAMIC(CImageList, CObject)

namespace {

// Borrowed wrappers handed out by FromHandle, one per handle and thread. They
// never destroy anything, so keeping one for a handle that died is harmless;
// the map is pruned of dead handles when it grows.
std::unordered_map<HIMAGELIST, std::unique_ptr<CImageList>>& borrowedLists()
{
    thread_local std::unordered_map<HIMAGELIST, std::unique_ptr<CImageList>> lists;
    return lists;
}

void PruneDeadLists()
{
    auto& lists = borrowedLists();
    // With 63 entries nothing is checked; from 64 on, each call tests every handle. Live lists
    // stay, so the map can grow past this size.
    if (lists.size() < 64)
        return;
    for (auto it = lists.begin(); it != lists.end();) {
        int cx = 0, cy = 0;
        // The size query serves as a test for life: it fails for a destroyed list. Erasing gives
        // the iterator to continue with, since the old one is no longer valid.
        if (!ImageList_GetIconSize(it->first, &cx, &cy))
            it = lists.erase(it);
        else
            ++it;
    }
}

}  // namespace

CImageList::~CImageList()
{
    DeleteImageList();
}

BOOL CImageList::Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow)
{
    return Attach(ImageList_Create(cx, cy, nFlags, nInitial, nGrow));
}

BOOL CImageList::Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask)
{
    return Create(MAKEINTRESOURCEA(nBitmapID), cx, nGrow, crMask);
}

BOOL CImageList::Create(LPCSTR lpszBitmapID, int cx, int nGrow, COLORREF crMask)
{
    // The module found here must be the one the bitmap is loaded from, as a resource id has
    // meaning only within its module.
    HINSTANCE module = AfxFindResourceHandle(lpszBitmapID, MAKEINTRESOURCEA(2) /* RT_BITMAP */);
    return Attach(ImageList_LoadImageA(module, lpszBitmapID, cx, nGrow, crMask, IMAGE_BITMAP, LR_CREATEDIBSECTION));
}

BOOL CImageList::Create(CImageList* pImageList)
{
    if (pImageList == nullptr || pImageList->m_hImageList == nullptr)
        return FALSE;
    return Attach(ImageList_Duplicate(pImageList->m_hImageList));
}

BOOL CImageList::Attach(HIMAGELIST hImageList)
{
    if (m_hImageList != nullptr || hImageList == nullptr)
        return FALSE;
    m_hImageList = hImageList;
    m_bOwner = TRUE;
    return TRUE;
}

BOOL CImageList::AttachShared(HIMAGELIST hImageList)
{
    if (m_hImageList != nullptr || hImageList == nullptr)
        return FALSE;
    m_hImageList = hImageList;
    m_bOwner = FALSE;
    return TRUE;
}

HIMAGELIST CImageList::Detach()
{
    HIMAGELIST hImageList = m_hImageList;
    m_hImageList = nullptr;
    m_bOwner = FALSE;
    return hImageList;
}

BOOL CImageList::DeleteImageList()
{
    if (m_hImageList == nullptr)
        return FALSE;
    // Read before Detach, which clears m_bOwner; otherwise an owned list would never be destroyed.
    const BOOL owner = m_bOwner;
    HIMAGELIST hImageList = Detach();
    return owner ? ImageList_Destroy(hImageList) : TRUE;
}

CImageList* PASCAL CImageList::FromHandle(HIMAGELIST hImageList)
{
    if (hImageList == nullptr)
        return nullptr;
    auto& lists = borrowedLists();
    auto it = lists.find(hImageList);
    if (it != lists.end())
        return it->second.get();
    // Pruning runs only on a miss and before the insertion, so the wrapper about to be returned is
    // not among those tested.
    PruneDeadLists();
    auto wrapper = std::make_unique<CImageList>();
    wrapper->AttachShared(hImageList);
    CImageList* result = wrapper.get();
    lists.emplace(hImageList, std::move(wrapper));
    return result;
}

CImageList* PASCAL CImageList::GetDragImage(LPPOINT lpPoint, LPPOINT lpPointHotSpot)
{
    // The drag list belongs to the system, so the caller gets a borrowed wrapper, or null when
    // there is no drag image.
    return FromHandle(ImageList_GetDragImage(lpPoint, lpPointHotSpot));
}
