/* Files dropped on the main window by an OLE drag (a file manager's drag of CF_HDROP). The drop
 * list is copied and posted to the window as WM_DROPFILES, so an OLE drop takes the same road
 * as a drop of a source that only posts WM_DROPFILES; the window keeps both. */
#include <windows.h>
#include <ole2.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstring>

#include "archiver/core/coffer.h"

namespace {

FORMATETC hdrop_format(void)
{
    FORMATETC f = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    return f;
}

/* A copy of a drop list block with the drop point (client coordinates of the window) and the
 * non-client flag set: the block DragQueryFile and DragQueryPoint read. Null when it cannot be
 * made. */
HGLOBAL copy_drop_list(HGLOBAL source, HWND window, POINTL screen)
{
    SIZE_T size = GlobalSize(source);
    if (size < sizeof(DROPFILES))
        return nullptr;
    const void *from = GlobalLock(source);
    if (!from)
        return nullptr;
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    void *to = copy ? GlobalLock(copy) : nullptr;
    if (to) {
        memcpy(to, from, size);
        DROPFILES *header = static_cast<DROPFILES *>(to);
        POINT point = {screen.x, screen.y};
        LRESULT hit = SendMessageA(window, WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y));
        ScreenToClient(window, &point);
        header->pt = point;
        header->fNC = hit != HTCLIENT;
        GlobalUnlock(copy);
    } else if (copy) {
        GlobalFree(copy);
        copy = nullptr;
    }
    GlobalUnlock(source);
    return copy;
}

/**********************************************************************
 * WindowDropTarget
 *
 * Takes a drop when the data offers CF_HDROP and the window accepts files now (the window's
 * WS_EX_ACCEPTFILES, which the program clears while a command runs), never the program's own
 * drag of its entries. Copy is the only effect.
 */
class WindowDropTarget : public IDropTarget {
public:
    explicit WindowDropTarget(HWND window) : m_window(window) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void **out) override
    {
        if (!out)
            return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDropTarget)) {
            *out = static_cast<IDropTarget *>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&m_refs)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        LONG left = InterlockedDecrement(&m_refs);
        if (left == 0)
            delete this;
        return ULONG(left);
    }

    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject *data, DWORD, POINTL, DWORD *effect) override
    {
        FORMATETC f = hdrop_format();
        m_has_files = data && data->QueryGetData(&f) == S_OK;
        *effect = effect_now(*effect);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD *effect) override
    {
        *effect = effect_now(*effect);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragLeave() override
    {
        m_has_files = false;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject *data, DWORD, POINTL point, DWORD *effect) override
    {
        *effect = effect_now(*effect);
        m_has_files = false;
        if (*effect == DROPEFFECT_NONE || !data)
            return S_OK;
        FORMATETC f = hdrop_format();
        STGMEDIUM medium = {};
        if (FAILED(data->GetData(&f, &medium))) {
            *effect = DROPEFFECT_NONE;
            return S_OK;
        }
        HGLOBAL list = medium.tymed == TYMED_HGLOBAL ? copy_drop_list(medium.hGlobal, m_window, point) : nullptr;
        ReleaseStgMedium(&medium);
        /* posted: the drag source's loop ends before the drop's dialogs and work begin */
        if (!list || !PostMessageA(m_window, WM_DROPFILES, reinterpret_cast<WPARAM>(list), 0)) {
            if (list)
                GlobalFree(list);
            *effect = DROPEFFECT_NONE;
        }
        return S_OK;
    }

private:
    virtual ~WindowDropTarget() = default;

    DWORD effect_now(DWORD allowed) const
    {
        bool accepting = (GetWindowLongA(m_window, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0 && !g_coffer.dragging_out;
        return m_has_files && accepting && (allowed & DROPEFFECT_COPY) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    }

    LONG m_refs = 1;
    HWND m_window;
    bool m_has_files = false;
};

}  // namespace

/**********************************************************************
 * main_window_register_ole_drop
 */
bool main_window_register_ole_drop(HWND window)
{
    WindowDropTarget *target = new WindowDropTarget(window);
    HRESULT hr = RegisterDragDrop(window, target);
    target->Release();   /* the registration holds its own reference */
    return SUCCEEDED(hr);
}

/**********************************************************************
 * main_window_revoke_ole_drop
 */
void main_window_revoke_ole_drop(HWND window)
{
    RevokeDragDrop(window);
}
