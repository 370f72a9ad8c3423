// The other window of the drag-out tests: a plain window registered as an OLE drop target of
// files (CF_HDROP), the way a file manager's folder window takes a drop. Each name dropped is
// written to the log file, one a line, followed by "end".
//
// Command line: <x> <y> <log file> (the window's top-left corner, then where the names go)
#include <windows.h>
#include <ole2.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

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

class DropTarget final : public IDropTarget {
public:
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
        *effect = m_files ? (*effect & DROPEFFECT_COPY) : DROPEFFECT_NONE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD *effect) override
    {
        *effect = m_files ? (*effect & DROPEFFECT_COPY) : DROPEFFECT_NONE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragLeave() override { return S_OK; }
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
        *effect = DROPEFFECT_COPY;
        return S_OK;
    }

private:
    ULONG m_refs = 1;
    bool m_files = false;
};

LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT rc;
        GetClientRect(hwnd, &rc);
        DrawTextA(dc, "Suelte aqu\xED", -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_DESTROY:
        RevokeDragDrop(hwnd);
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    int argc = 0;
    LPWSTR *argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 4)
        return 2;
    const int x = _wtoi(argv[1]), y = _wtoi(argv[2]);
    g_log = argv[3];
    LocalFree(argv);
    if (FAILED(OleInitialize(nullptr)))
        return 3;
    WNDCLASSA wc = {};
    wc.lpfnWndProc = window_proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = "CofferDropTarget";
    RegisterClassA(&wc);
    HWND hwnd = CreateWindowA("CofferDropTarget", "Destino de arrastre", WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, y, 260,
                              160, nullptr, nullptr, instance, nullptr);
    if (!hwnd)
        return 4;
    DropTarget *target = new DropTarget;
    if (FAILED(RegisterDragDrop(hwnd, target)))
        return 5;
    target->Release();
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    OleUninitialize();
    return 0;
}
