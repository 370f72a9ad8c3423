// Quillon's entry point: initialises OLE and Windows Sockets, loads the global configuration and
// the file types, registers the main frame's window class, shows the main frame and runs the
// message loop until it closes; then saves the configuration.
#include <winsock.h>
#include <windows.h>
#include <ole2.h>

#include "client_app.h"
#include "config/session_configuration.h"
#include "config/session_dialogs/connect_dialog.h"
#include "config/session_dialogs/connection_prompt_dialogs.h"
#include "config/session_dialogs/open_url_dialog.h"
#include "config/session_dialogs/quick_connect_dialog.h"
#include "config/options_dialogs/global_config_dialog.h"
#include "config/options_dialogs/options_dialogs_ids.h"
#include "resource.h"

namespace {

const char kMainFrameClass[] = "Quillon_MainFrame";

// The application object: settings under HKEY_CURRENT_USER\Software\Ostrand Works\Quillon.
ClientApp theApp("Quillon");

LRESULT CALLBACK main_frame_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case ID_APP_EXIT:
            PostMessageA(hwnd, WM_CLOSE, 0, 0);
            return 0;
        case ID_FILE_CONNECT: {
            SessionConfiguration chosen(0);
            if (ConnectDialog(chosen).DoModal() == -1)
                MessageBoxA(hwnd, "The Connect dialog could not be opened.", "Quillon", MB_OK | MB_ICONSTOP);
            return 0;
        }
        case ID_FILE_QUICK_CONNECT: {
            // Remote windows come later: the dialog runs, its result is not used yet.
            SessionConfiguration quick;
            QuickConnectDialog(quick).DoModal();
            return 0;
        }
        case ID_FILE_OPEN_URL: {
            CString url;
            OpenURLDialog(url).DoModal();
            return 0;
        }
        case ID_OPTIONS_GLOBAL:
            RunGlobalOptions(CWnd::FromHandle(hwnd));
            return 0;
        case ID_OPTIONS_FILE_TYPES:
            RunGlobalOptions(CWnd::FromHandle(hwnd), GlobalConfigDlg::kFileTypesPage);
            return 0;
        }
        break;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

bool register_main_frame_class(HINSTANCE inst)
{
    WNDCLASSA wc = {};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = main_frame_proc;
    wc.hInstance = inst;
    wc.hIcon = LoadIconA(inst, MAKEINTRESOURCEA(IDR_MAINFRAME));
    wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
    wc.lpszClassName = kMainFrameClass;
    return RegisterClassA(&wc) != 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE inst, HINSTANCE, LPSTR, int show)
{
    if (FAILED(OleInitialize(nullptr)))
        return 1;
    WSADATA wsa;
    if (WSAStartup(MAKEWORD(1, 1), &wsa) != 0) {
        MessageBoxA(nullptr, "Windows sockets initialization failed.", "Quillon", MB_OK | MB_ICONSTOP);
        OleUninitialize();
        return 1;
    }

    theApp.SetRegistryKey("Ostrand Works");
    theApp.CreateGlobalConfiguration();
    theApp.CreateMIMETypeManager();
    // Login prompts and the session sheet the connections ask for are the real dialogs.
    static DialogConnectionPrompts s_connectionPrompts;
    SetConnectionPrompts(&s_connectionPrompts);
    theApp.RebuildImageLists();

    int rc = 1;
    if (register_main_frame_class(inst)) {
        HMENU menu = LoadMenuA(inst, MAKEINTRESOURCEA(IDR_MAINFRAME));
        HWND frame = CreateWindowExA(0, kMainFrameClass, "Quillon", WS_OVERLAPPEDWINDOW,
                                     CW_USEDEFAULT, CW_USEDEFAULT, 800, 600, nullptr, menu, inst, nullptr);
        if (frame) {
            ShowWindow(frame, show);
            UpdateWindow(frame);
            MSG msg;
            while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
            rc = int(msg.wParam);
        }
        UnregisterClassA(kMainFrameClass, inst);
    }
    theApp.ReleaseConfiguration();
    WSACleanup();
    OleUninitialize();
    return rc;
}
