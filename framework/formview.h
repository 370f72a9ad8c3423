// CFormView: a view whose window is a dialog made from a template, with data
// exchange, inside a frame like any other view.
//
// The frame makes it through the creation context (CFrameWnd::CreateView); the
// template becomes a child dialog (its popup, caption and frame styles are
// dropped) that joins the context's document. OnInitialUpdate loads the controls
// (UpdateData(FALSE)); the program saves them with UpdateData(TRUE), which
// validates as in dialogs. The frame's accelerators see keys before the dialog
// manager does (tabbing between the controls, mnemonics). The view scrolls when
// it is smaller than the form.
#pragma once

#include <windows.h>

#include <vector>

#include "dialog.h"
#include "scrollview.h"

class CDataExchange;

class CFormView : public CScrollView
{
    DECLARE_DYNAMIC(CFormView)
public:
    BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                UINT nID, CCreateContext* pContext = nullptr) override;

    // Moves data between members and controls (see CDialog::UpdateData).
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
    void OnInitialUpdate() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    UINT GetTemplateId() const { return m_nIDTemplate; }

protected:
    explicit CFormView(UINT nIDTemplate);
    explicit CFormView(LPCSTR lpszTemplateName);

    virtual void DoDataExchange(CDataExchange* pDX);
    void OnDraw(CDC* pDC) override;  // the controls paint themselves

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    LPCSTR m_lpszTemplateName = nullptr;
    UINT m_nIDTemplate = 0;

private:
    // The template with the styles of a child dialog, or empty when it is missing.
    std::vector<BYTE> ChildTemplate(DWORD dwStyle) const;
};
