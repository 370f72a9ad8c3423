// ClientApp's image lists: the standard icons of the views, then one icon per file type, in a
// small (16x16) and a large (32x32) list. The icons come from MIMETypeManager.
#include "client_app.h"

#include <commctrl.h>

#include "config/icon_utils.h"
#include "config/mime_type_manager.h"

namespace {

int ShellColourDepth()
{
    bool known = true;
    return GetShellIconBitsPerPixel(known) == ILC_COLOR16 ? 16 : 4;
}

}  // namespace

int ClientApp::GetStandardIconIndex(int kind) const
{
    if (kind < 0 || kind >= kStandardIconCount || m_smallImages.GetSafeHandle() == nullptr)
        return -1;
    return m_standardIcons[kind];
}

// Puts a type's icons into slot (or appends when slot is -1); the index or -1.
int ClientApp::AddTypeIcons(int typeIndex, int slot)
{
    if (m_mimeTypeManager == nullptr || m_smallImages.GetSafeHandle() == nullptr)
        return -1;
    HICON large = nullptr, small = nullptr;
    if (!m_mimeTypeManager->GetIcons(typeIndex, large, small, ShellColourDepth()))
        return -1;
    const int smallIndex = m_smallImages.Replace(slot, small);
    const int largeIndex = m_largeImages.Replace(slot, large);
    // The lists keep copies; the program's own icon is shared and stays.
    if (typeIndex != m_mimeTypeManager->m_executableTypeIndex) {
        DestroyIcon(large);
        if (small != large)
            DestroyIcon(small);
    }
    if (smallIndex < 0 || largeIndex != smallIndex)
        return -1;
    m_mimeTypeManager->SetImageIndex(typeIndex, smallIndex);
    return smallIndex;
}

int ClientApp::GetFileTypeIconIndex(int typeIndex)
{
    if (m_mimeTypeManager == nullptr)
        return -1;
    FileTypeRecord* record = m_mimeTypeManager->GetAt(typeIndex);
    if (record == nullptr)
        return -1;
    if (record->m_imageIndex >= 0)
        return record->m_imageIndex;
    return AddTypeIcons(typeIndex, -1);
}

int ClientApp::RefreshFileTypeIcon(int typeIndex)
{
    if (m_mimeTypeManager == nullptr)
        return -1;
    FileTypeRecord* record = m_mimeTypeManager->GetAt(typeIndex);
    if (record == nullptr)
        return -1;
    return AddTypeIcons(typeIndex, record->m_imageIndex);
}

BOOL ClientApp::RebuildImageLists()
{
    // The new lists are made before the old ones go, so a new list never gets the handle of the
    // old one: a pane still holding the old list is told apart from one given the new list.
    bool known = true;
    const UINT colour = static_cast<UINT>(GetShellIconBitsPerPixel(known)) | ILC_MASK;
    CImageList small, large;
    if (!small.Create(16, 16, colour, kStandardIconCount, 8) || !large.Create(32, 32, colour, kStandardIconCount, 8))
        return FALSE;
    m_smallImages.DeleteImageList();
    m_largeImages.DeleteImageList();
    m_smallImages.Attach(small.Detach());
    m_largeImages.Attach(large.Detach());
    if (m_mimeTypeManager == nullptr)
        return FALSE;
    // A standard icon that cannot be had keeps the index -1: its items show no picture, and the
    // program goes on.
    for (int kind = 0; kind < kStandardIconCount; ++kind) {
        m_standardIcons[kind] = -1;
        HICON large = nullptr, small = nullptr;
        if (!m_mimeTypeManager->GetStandardIcons(kind, large, small, ShellColourDepth()))
            continue;
        const int smallIndex = m_smallImages.Add(small);
        const int largeIndex = m_largeImages.Add(large);
        DestroyIcon(large);
        if (small != large)
            DestroyIcon(small);
        if (smallIndex >= 0 && smallIndex == largeIndex)
            m_standardIcons[kind] = smallIndex;
        else if (smallIndex != largeIndex) {
            // Keep the two lists in step: the one that took the picture gives it back.
            if (smallIndex >= 0)
                m_smallImages.Remove(smallIndex);
            if (largeIndex >= 0)
                m_largeImages.Remove(largeIndex);
        }
    }
    // A type without an icon keeps -1 (the views show the standard icon); it is no failure.
    for (int i = 0; i < m_mimeTypeManager->GetCount(); ++i) {
        m_mimeTypeManager->SetImageIndex(i, -1);
        AddTypeIcons(i, -1);
    }
    return TRUE;
}
