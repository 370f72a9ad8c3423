// CDialog: modal and modeless dialogs over a dialog template, with data exchange.
//
// A dialog's window is made by the system's dialog manager from a template
// (a resource named by id, or a DLGTEMPLATE in memory) and attached to its
// CDialog at the first call of the shared dialog procedure, before
// WM_INITDIALOG; from then on its messages run through the object's message
// map like those of any CWnd, and what the map leaves goes to the dialog
// manager (DefDlgProc). WM_INITDIALOG calls the virtual OnInitDialog, which
// by default loads the controls from the members (UpdateData(FALSE)).
//
// Modal dialogs (DoModal) run their own message loop: the owner is disabled,
// the dialog's PreTranslateMessage sees every message for it (dialog keys
// through IsDialogMessage), and EndDialog ends the loop with the result. The
// window is destroyed before DoModal returns. DoModal first offers itself to
// the prompt seam (prompt_hook.h) as a PromptKind::Dialog request whose id is
// the template id and whose subject is the dialog, so a test may answer it
// without a window.
//
// OnOK saves and validates the fields (UpdateData(TRUE)); a validation failure
// has already told the user and put the focus on the field, and the dialog
// stays open. OnCancel ends with IDCANCEL without reading anything.
//
// Every dialog window carries its template id in the window property named
// by kDialogTemplateProperty (0 for templates given in memory without an id),
// so that test drivers can find a dialog by template at the Win32 level.
#pragma once

#include <windows.h>

#include "cstring.h"
#include "wnd.h"

class CDataExchange;

// Name of the window property that holds a dialog's template id.
inline constexpr char kDialogTemplateProperty[] = "Fw.DialogTemplate";

class CDialog : public CWnd
{
    DECLARE_DYNAMIC(CDialog)
public:
    CDialog();
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    explicit CDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    // --- Modeless ------------------------------------------------------------------------
    // Creates the dialog window (visible when the template says WS_VISIBLE). FALSE
    // when the template cannot be found or the window not created.
    BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    BOOL Create(LPCSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
    // The template in memory must stay valid while the window is created.
    BOOL CreateIndirect(LPCDLGTEMPLATEA lpDialogTemplate, CWnd* pParentWnd = nullptr);

    // --- Modal -----------------------------------------------------------------------------
    // Uses a template in memory for DoModal (instead of the constructor's resource);
    // nIDTemplate is the id recorded for drivers and the prompt seam.
    BOOL InitModalIndirect(LPCDLGTEMPLATEA lpDialogTemplate, CWnd* pParentWnd = nullptr, UINT nIDTemplate = 0);
    // Runs the dialog; the value given to EndDialog, or -1 when the template is
    // missing or the window could not be created.
    virtual INT_PTR DoModal();
    // Ends a modal dialog's loop with nResult (the window goes when DoModal returns);
    // hides a modeless dialog (its owner destroys it).
    void EndDialog(int nResult);

    // --- Data exchange -----------------------------------------------------------------------
    // Moves data between the members and the controls through DoDataExchange.
    // Saving stops at the first field that fails validation: the user was told,
    // the focus is on the field, and the result is FALSE.
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

    // --- Dialog helpers ------------------------------------------------------------------------
    void NextDlgCtrl() const;
    void PrevDlgCtrl() const;
    // Moves the focus the way the dialog manager does (the default button follows).
    void GotoDlgCtrl(CWnd* pWndCtrl);
    void GotoDlgCtrl(HWND hWndCtrl);
    void SetDefID(UINT nID);
    DWORD GetDefID() const;
    void MapDialogRect(LPRECT lpRect) const;

    UINT GetDlgItemText(int nID, LPSTR lpStr, int nMaxCount) const
    {
        return ::GetDlgItemTextA(m_hWnd, nID, lpStr, nMaxCount);
    }
    // The whole text of the item, empty when there is no such item.
    void GetDlgItemText(int nID, CString& rString) const;
    void SetDlgItemText(int nID, LPCSTR lpszString) { ::SetDlgItemTextA(m_hWnd, nID, lpszString); }
    UINT GetDlgItemInt(int nID, BOOL* lpTrans = nullptr, BOOL bSigned = TRUE) const
    {
        return ::GetDlgItemInt(m_hWnd, nID, lpTrans, bSigned);
    }
    void SetDlgItemInt(int nID, UINT nValue, BOOL bSigned = TRUE) { ::SetDlgItemInt(m_hWnd, nID, nValue, bSigned); }
    UINT IsDlgButtonChecked(int nIDButton) const { return ::IsDlgButtonChecked(m_hWnd, nIDButton); }
    void CheckDlgButton(int nIDButton, UINT nCheck) { ::CheckDlgButton(m_hWnd, nIDButton, nCheck); }
    void CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton)
    {
        ::CheckRadioButton(m_hWnd, nIDFirstButton, nIDLastButton, nIDCheckButton);
    }
    // The id of the checked radio button between the two ids; 0 when none is checked.
    int GetCheckedRadioButton(int nIDFirstButton, int nIDLastButton) const;
    LRESULT SendDlgItemMessage(int nID, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::SendDlgItemMessageA(m_hWnd, nID, message, wParam, lParam);
    }

    // The template id given at construction (or to InitModalIndirect); 0 when named by string.
    UINT GetTemplateId() const { return m_nIDTemplate; }

protected:
    // Takes the template's id (and the help id from it, unless one is set and kept) or its name.
    void SetTemplateName(LPCSTR lpszTemplateName, bool keepHelpId);

public:

    // Called once the controls exist; TRUE lets the dialog manager set the focus to the
    // first control, FALSE means the handler set it.
    virtual BOOL OnInitDialog();

    // Offers keyboard messages of the dialog to the dialog manager (tabbing, default
    // and cancel buttons, mnemonics).
    BOOL PreTranslateMessage(MSG* pMsg) override;

    UINT m_nIDHelp = 0;  // help context; the template id by default

protected:
    virtual void OnOK();
    virtual void OnCancel();
    // Binds members to controls with the DDX_ and DDV_ functions (ddx.h).
    virtual void DoDataExchange(CDataExchange* pDX);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The template to create from; null (and an error) when it cannot be found.
    LPCDLGTEMPLATEA LoadTemplate() const;
    // The window that owns a modal run: the parent's top-level window, else the
    // application's main window (its last active popup), else the active window.
    // Creates the window from the template, owned by hWndOwner.
    BOOL CreateFromTemplate(LPCDLGTEMPLATEA lpTemplate, HWND hWndOwner);
    // The modal message loop; returns when EndDialog was called or WM_QUIT came.
    void RunModalLoop();

    // The prompt seam's short name of the dialog: its class name.
    virtual CString GetPromptName() const;

    LPCSTR m_lpszTemplateName = nullptr;   // resource name (or MAKEINTRESOURCE id)
    UINT m_nIDTemplate = 0;
    LPCDLGTEMPLATEA m_lpDialogTemplate = nullptr;  // InitModalIndirect
    CWnd* m_pParentWnd = nullptr;
    BOOL m_bInModalLoop = FALSE;
    BOOL m_bEndModal = FALSE;
    int m_nModalResult = -1;

    // The handler of WM_INITDIALOG: records the template id, calls OnInitDialog.
    LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);
    void HandleOK() { OnOK(); }
    void HandleCancel() { OnCancel(); }

    CString m_strTemplateName;  // keeps a string template name alive

    DECLARE_MESSAGE_MAP()
};

// The dialog procedure of every framework dialog and property page: it attaches
// the window to the object being created and otherwise leaves the messages to
// the dialog manager's defaults.
INT_PTR CALLBACK FwDialogProcedure(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

namespace fw {

// Marks the object (a dialog, a property page, a form view) whose window the dialog
// manager is about to create on this thread; the first call of FwDialogProcedure for
// a window without an object attaches it. Returns the previous mark (restore it
// afterwards).
CWnd* SetDialogBeingCreated(CWnd* pWnd);

// The page object named by a WM_INITDIALOG parameter that is a property page record
// made by CPropertySheet; null for anything else (propsheet.cpp).
CDialog* PageFromInitParam(LPARAM lParam);

// Moves the top-level window to the middle of its owner (the work area when the owner is
// missing, hidden or minimised), kept inside the owner's monitor.
void CenterOnOwner(HWND hWnd);

}  // namespace fw
