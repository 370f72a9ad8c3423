// The other window of the drag-and-drop tests: a plain window that starts an OLE drag of the
// files named on its command line (CF_HDROP, copy only) when the left button goes down in it,
// the way a file manager does. The test drags with the real pointer from here onto coffer32.
//
// Command line: <x> <y> <file>... (the window's top-left corner, then the files)
// Environment: DRAG_SOURCE_LOG  a file the drag's end is written to ("dropped <effect>" or
//              "not dropped <hresult>")
#include <windows.h>
#include <ole2.h>
#include <shlobj.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "test_window.h"

namespace {

std::vector<std::wstring> g_files;

void write_log(const char *text)
{
    char path[MAX_PATH];
    if (!GetEnvironmentVariableA("DRAG_SOURCE_LOG", path, sizeof path))
        return;
    HANDLE f = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return;
    DWORD put;
    WriteFile(f, text, DWORD(strlen(text)), &put, nullptr);
    CloseHandle(f);
}

/* The files as a drop list: DROPFILES, then the wide names, each ended, and a final NUL. */
HGLOBAL make_drop_list()
{
    size_t chars = 1;
    for (const std::wstring &f : g_files)
        chars += f.size() + 1;
    HGLOBAL h = GlobalAlloc(GHND, sizeof(DROPFILES) + chars * sizeof(WCHAR));
    if (!h)
        return nullptr;
    auto *df = static_cast<DROPFILES *>(GlobalLock(h));
    df->pFiles = sizeof(DROPFILES);
    df->fWide = TRUE;
    WCHAR *p = reinterpret_cast<WCHAR *>(df + 1);
    for (const std::wstring &f : g_files) {
        wmemcpy(p, f.c_str(), f.size() + 1);
        p += f.size() + 1;
    }
    *p = 0;
    GlobalUnlock(h);
    return h;
}

/* IUnknown for one interface: the count, and the object deleted with its last reference. */
template <class Interface, const IID &kIid>
class Counted : public Interface {
public:
    virtual ~Counted() = default;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void **out) override
    {
        if (riid == IID_IUnknown || riid == kIid) {
            *out = this;
            this->AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        ULONG n = --m_refs;
        if (!n)
            delete this;
        return n;
    }

private:
    ULONG m_refs = 1;
};

class DataObject final : public Counted<IDataObject, IID_IDataObject> {
public:
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC *f, STGMEDIUM *m) override
    {
        if (QueryGetData(f) != S_OK)
            return DV_E_FORMATETC;
        m->tymed = TYMED_HGLOBAL;
        m->hGlobal = make_drop_list();
        m->pUnkForRelease = nullptr;
        return m->hGlobal ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC *, STGMEDIUM *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC *f) override
    {
        return f->cfFormat == CF_HDROP && (f->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC *, FORMATETC *out) override
    {
        out->ptd = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC *, STGMEDIUM *, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC **out) override
    {
        if (direction != DATADIR_GET)
            return E_NOTIMPL;
        static FORMATETC formats[] = {{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}};
        return SHCreateStdEnumFmtEtc(1, formats, out);
    }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC *, DWORD, IAdviseSink *, DWORD *) override
    {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA **) override { return OLE_E_ADVISENOTSUPPORTED; }
};

class DropSource final : public Counted<IDropSource, IID_IDropSource> {
public:
    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) override
    {
        if (escape)
            return DRAGDROP_S_CANCEL;
        return keys & MK_LBUTTON ? S_OK : DRAGDROP_S_DROP;
    }
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
};

/* the drag begins where the left button goes down */
bool start_drag(HWND, UINT msg, WPARAM, LPARAM, LRESULT *result)
{
    if (msg != WM_LBUTTONDOWN)
        return false;
    DataObject *data = new DataObject;
    DropSource *source = new DropSource;
    DWORD effect = 0;
    HRESULT hr = DoDragDrop(data, source, DROPEFFECT_COPY, &effect);
    char text[64];
    if (hr == DRAGDROP_S_DROP)
        snprintf(text, sizeof text, "dropped %lu\n", effect);
    else
        snprintf(text, sizeof text, "not dropped %08lx\n", static_cast<unsigned long>(hr));
    write_log(text);
    data->Release();
    source->Release();
    *result = 0;
    return true;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    e2e::TestWindow window = {};
    window.cls = "CofferDragSource";
    window.title = "Origen de arrastre";
    window.label = "Arrastre desde aqu\xED";
    window.arguments = [](const std::vector<std::wstring> &rest) {
        g_files = rest;
        return !g_files.empty();
    };
    window.message = start_drag;
    return e2e::run_test_window(instance, window);
}
