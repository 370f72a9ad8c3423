// SampleApp: start-up (window class, template, main frame, first document) and
// the application's own commands.
#include "sample_app.h"

#include "child_frame.h"
#include "list_view.h"
#include "module_state.h"
#include "main_frame.h"
#include "sample_doc.h"
#include "sample_ids.h"
#include "trace.h"

// Brings the program up in a fixed order: window class, document template, main frame, then a
// first untitled document. Each step needs the one before it, and InitInstance returns FALSE if
// the class, the frame or the document cannot be made.
BEGIN_MESSAGE_MAP(SampleApp, CWinApp)
    ON_COMMAND(ID_FILE_NEW, OnNewDocument)
    ON_COMMAND(ID_SAMPLE_APPCMD, OnAppCommand)
END_MESSAGE_MAP()

SampleApp::SampleApp() : CWinApp("Framework Sample")
{
}

BOOL SampleApp::InitInstance()
{
    WNDCLASSA wc = {};
    // Registering a name twice in one module fails, so an existing class is reused when start-up
    // runs again in the same process.
    if (!::GetClassInfoA(AfxGetInstanceHandle(), SAMPLE_MAIN_CLASS, &wc)) {
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = ::DefWindowProcA;
        wc.hInstance = AfxGetInstanceHandle();
        wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
        // A system colour used as a class brush is passed as its index plus one.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
        wc.lpszClassName = SAMPLE_MAIN_CLASS;
        if (!::RegisterClassA(&wc))
            return FALSE;
    }

    m_pTemplate = new CMultiDocTemplate(IDR_SAMPLETYPE, RUNTIME_CLASS(SampleDoc), RUNTIME_CLASS(SampleChildFrame),
                                        RUNTIME_CLASS(SampleListView));
    AddDocTemplate(m_pTemplate);

    auto* pFrame = new SampleMainFrame;
    if (!pFrame->LoadFrame(IDR_MAINFRAME)) {
        delete pFrame;
        return FALSE;
    }
    m_pMainWnd = pFrame;
    pFrame->ShowWindow(m_nCmdShow);
    pFrame->UpdateWindow();
    // A null path asks for a new, empty document.
    return OpenDocumentFile(nullptr) != nullptr;
}

void SampleApp::OnNewDocument()
{
    OpenDocumentFile(nullptr);
}

void SampleApp::OnAppCommand()
{
    sample::Note("app:appcmd");
}
