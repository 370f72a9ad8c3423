// The other window of the drag-out tests: a plain window registered as an OLE drop target of
// files (CF_HDROP), the way a file manager's folder window takes a drop. Each name dropped is
// written to the log file, one a line, followed by "end". While a drag of files is over it the
// window's caption ends in kOverMark, so a test can release the button once the drag has
// arrived.
//
// Command line: <x> <y> <log file> (the window's top-left corner, then where the names go)
#include <windows.h>
#include <ole2.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

#include "test_window.h"

namespace {

std::wstring g_log;

void write_log(const std::wstring &text)
{
    HANDLE f = CreateFileW(g_log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return;
    char bytes[4 * MAX_PATH];
    int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), bytes, sizeof bytes, nullptr, nullptr);
    DWORD put;
    WriteFile(f, bytes, DWORD(n), &put, nullptr);
    CloseHandle(f);
}

const char kTitle[] = "Destino de arrastre";
const char kOverTitle[] = "Destino de arrastre - encima";

class DropTarget final : public IDropTarget {
public:
    explicit DropTarget(HWND window) : m_window(window) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void **out) override
    {
        if (riid == IID_IUnknown || riid == IID_IDropTarget) {
            *out = this;
            AddRef();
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
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject *data, DWORD, POINTL, DWORD *effect) override
    {
        FORMATETC f = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        m_files = data->QueryGetData(&f) == S_OK;
        SetWindowTextA(m_window, m_files ? kOverTitle : kTitle);
        *effect = m_files ? (*effect & DROPEFFECT_COPY) : DROPEFFECT_NONE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD *effect) override
    {
        *effect = m_files ? (*effect & DROPEFFECT_COPY) : DROPEFFECT_NONE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragLeave() override
    {
        SetWindowTextA(m_window, kTitle);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject *data, DWORD, POINTL, DWORD *effect) override
    {
        FORMATETC f = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        STGMEDIUM medium = {};
        std::wstring text;
        if (SUCCEEDED(data->GetData(&f, &medium))) {
            HDROP drop = static_cast<HDROP>(medium.hGlobal);
            UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
            for (UINT i = 0; i < count; ++i) {
                WCHAR name[MAX_PATH] = L"";
                DragQueryFileW(drop, i, name, MAX_PATH);
                text += name;
                text += L"\n";
            }
            ReleaseStgMedium(&medium);
        } else {
            text += L"no data\n";
        }
        write_log(text + L"end\n");
        SetWindowTextA(m_window, kTitle);
        *effect = DROPEFFECT_COPY;
        return S_OK;
    }

private:
    HWND m_window;
    ULONG m_refs = 1;
    bool m_files = false;
};

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    e2e::TestWindow window = {};
    window.cls = "CofferDropTarget";
    window.title = kTitle;
    window.label = "Suelte aqu\xED";
    window.arguments = [](const std::vector<std::wstring> &rest) {
        if (rest.size() != 1)
            return false;
        g_log = rest[0];
        return true;
    };
    window.created = [](HWND hwnd) {
        DropTarget *target = new DropTarget(hwnd);
        const bool registered = SUCCEEDED(RegisterDragDrop(hwnd, target));
        target->Release();
        return registered;
    };
    window.destroyed = [](HWND hwnd) { RevokeDragDrop(hwnd); };
    return e2e::run_test_window(instance, window);
}
