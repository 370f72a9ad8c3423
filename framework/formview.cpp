// CFormView: a dialog template made into a child view.
#include "formview.h"

#include <cstring>

#include "ddx.h"
#include "dispatch_scope.h"
#include "document.h"
#include "frame.h"
#include "module_state.h"

// Turns a dialog template resource into a child view that a frame can host and scroll. Create
// takes a restyled copy of the template from ChildTemplate, has the dialog manager build the
// window and controls from it, measures the result for the scroll range and then joins the
// document. OnInitialUpdate later fills the controls through UpdateData, which runs the virtual
// DoDataExchange. Keys go to the enclosing frames before the dialog manager. A template name is
// kept as a bare pointer, so a string passed to the constructor must stay valid until Create has
// used it.
IMPLEMENT_DYNAMIC(CFormView, CScrollView)

namespace {

const LPCSTR kDialogResourceType = MAKEINTRESOURCEA(5);  // RT_DIALOG

// Offsets of the style words in the two template layouts.
constexpr size_t kStyleOffset = 0;        // DLGTEMPLATE: style, exStyle
constexpr size_t kStyleOffsetEx = 12;     // DLGTEMPLATEEX: dlgVer, signature, helpID, exStyle, style
constexpr size_t kExStyleOffsetEx = 8;

}  // namespace

CFormView::CFormView(UINT nIDTemplate) : m_lpszTemplateName(MAKEINTRESOURCEA(nIDTemplate)), m_nIDTemplate(nIDTemplate)
{
}

CFormView::CFormView(LPCSTR lpszTemplateName) : m_lpszTemplateName(lpszTemplateName)
{
    // An integer id may arrive in pointer form. A real string name has no number, so m_nIDTemplate
    // then stays 0.
    if (IS_INTRESOURCE(lpszTemplateName))
        m_nIDTemplate = static_cast<UINT>(reinterpret_cast<UINT_PTR>(lpszTemplateName));
}

std::vector<BYTE> CFormView::ChildTemplate(DWORD dwStyle) const
{
    std::vector<BYTE> bytes;
    HINSTANCE module = AfxFindResourceHandle(m_lpszTemplateName, kDialogResourceType);
    HRSRC resource = ::FindResourceA(module, m_lpszTemplateName, kDialogResourceType);
    HGLOBAL loaded = resource != nullptr ? ::LoadResource(module, resource) : nullptr;
    const BYTE* data = loaded != nullptr ? static_cast<const BYTE*>(::LockResource(loaded)) : nullptr;
    const DWORD size = resource != nullptr ? ::SizeofResource(module, resource) : 0;
    // The fixed part of a DLGTEMPLATE is 18 bytes, so the reads below stay inside the copy. A
    // missing resource also ends here, and Create takes the empty result as failure.
    if (data == nullptr || size < 18)
        return bytes;
    bytes.assign(data, data + size);
    WORD version = 0, signature = 0;
    std::memcpy(&version, bytes.data(), sizeof version);
    std::memcpy(&signature, bytes.data() + 2, sizeof signature);
    // An extended template begins with version 1 and signature 0xFFFF and has its style at offset
    // 12; a plain one begins with the style itself. The extended fixed part is 26 bytes, hence the
    // second size check.
    const bool extended = version == 1 && signature == 0xFFFF;
    if (extended && size < 26) {
        bytes.clear();
        return bytes;
    }
    const size_t styleAt = extended ? kStyleOffsetEx : kStyleOffset;
    DWORD style = 0;
    std::memcpy(&style, bytes.data() + styleAt, sizeof style);
    // WS_VISIBLE goes too, so the form stays hidden while Create sizes it and adds it to the
    // document; Create shows it last, if the caller's style asks for that.
    style &= ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME | WS_VISIBLE | WS_DISABLED);
    style |= WS_CHILD | DS_CONTROL | (dwStyle & WS_BORDER);
    std::memcpy(bytes.data() + styleAt, &style, sizeof style);
    // A form inside a frame has no edge of its own beyond the view border.
    const size_t exStyleAt = extended ? kExStyleOffsetEx : 4;
    DWORD exStyle = 0;
    std::memcpy(&exStyle, bytes.data() + exStyleAt, sizeof exStyle);
    exStyle &= ~(WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE);
    std::memcpy(bytes.data() + exStyleAt, &exStyle, sizeof exStyle);
    return bytes;
}

BOOL CFormView::Create(LPCSTR, LPCSTR, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID,
                       CCreateContext* pContext)
{
    if (m_hWnd != nullptr || pParentWnd == nullptr || pParentWnd->m_hWnd == nullptr)
        return FALSE;
    const std::vector<BYTE> tpl = ChildTemplate(dwStyle);
    if (tpl.empty())
        return FALSE;

    fw::DispatchScope scope(this);
    HWND hWnd;
    {
        // The creation call passes 0 as its parameter, so this slot is what names the view being
        // created. The earlier value is put back afterwards for a creation that may be under way
        // around this one.
        CWnd* previous = fw::SetDialogBeingCreated(this);
        hWnd = ::CreateDialogIndirectParamA(AfxGetInstanceHandle(), reinterpret_cast<LPCDLGTEMPLATEA>(tpl.data()),
                                            pParentWnd->m_hWnd, FwDialogProcedure, 0);
        fw::SetDialogBeingCreated(previous);
    }
    if (!scope.alive())
        return FALSE;
    if (hWnd == nullptr || m_hWnd != hWnd) {
        if (hWnd != nullptr)
            ::DestroyWindow(hWnd);
        return FALSE;
    }
    ::SetWindowLongPtrA(m_hWnd, GWLP_ID, static_cast<LONG_PTR>(nID));
    ::SetPropA(m_hWnd, kDialogTemplateProperty, reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(m_nIDTemplate)));

    // The form's own size is what scrolls.
    RECT form;
    ::GetWindowRect(m_hWnd, &form);
    // This must come before the resize below: a 300 by 200 form placed in a 200 by 150 pane still
    // has to scroll over 300 by 200.
    SetScrollSizes(MM_TEXT, CSize(form.right - form.left, form.bottom - form.top));
    ::SetWindowPos(m_hWnd, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);

    // The dialog manager sent WM_CREATE before the window was ours: join the
    // document as a view made the usual way would.
    if (pContext != nullptr && pContext->m_pCurrentDoc != nullptr)
        pContext->m_pCurrentDoc->AddView(this);
    if ((dwStyle & WS_VISIBLE) != 0)
        ::ShowWindow(m_hWnd, SW_SHOWNOACTIVATE);
    return TRUE;
}

void CFormView::OnInitialUpdate()
{
    UpdateData(FALSE);
    CScrollView::OnInitialUpdate();
}

void CFormView::DoDataExchange(CDataExchange*)
{
}

BOOL CFormView::UpdateData(BOOL bSaveAndValidate)
{
    return AfxRunDataExchange(this, bSaveAndValidate, [this](CDataExchange* pDX) { DoDataExchange(pDX); });
}

void CFormView::OnDraw(CDC*)
{
}

BOOL CFormView::PreTranslateMessage(MSG* pMsg)
{
    if (m_hWnd == nullptr || pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST)
        return FALSE;
    if (pMsg->hwnd != m_hWnd && !::IsChild(m_hWnd, pMsg->hwnd))
        return FALSE;
    // The dialog manager takes every key it is given: the frames' accelerators first.
    for (CFrameWnd* pFrame = GetParentFrame(); pFrame != nullptr; pFrame = pFrame->GetParentFrame()) {
        if (pFrame->PreTranslateMessage(pMsg))
            return TRUE;
    }
    return ::IsDialogMessageA(m_hWnd, pMsg);
}

LRESULT CFormView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCDESTROY)
        ::RemovePropA(m_hWnd, kDialogTemplateProperty);
    return CScrollView::WindowProc(message, wParam, lParam);
}
