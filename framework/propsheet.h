// CPropertySheet and CPropertyPage: tabbed property sheets and wizards over the
// common controls' property sheet.
//
// A sheet holds pointers to its pages (owned by the caller, usually members of
// the sheet class) and shows them through the system's property sheet, created
// modeless so that the framework runs the modal loop itself: pages and sheet
// pre-translate their messages like any framework window, the owner is
// disabled meanwhile, and test drivers can act from inside the loop.
//
// Each page is a CDialog attached to the page window the sheet creates (pages
// are created when first shown). The sheet's notifications become virtual
// calls on the page:
//   PSN_SETACTIVE  OnSetActive     FALSE refuses the page
//   PSN_KILLACTIVE OnKillActive    default UpdateData(TRUE): a field that fails
//                                  validation keeps the page, focus on the field
//   PSN_APPLY      OnApply         default OnOK, TRUE
//   PSN_RESET      OnReset         default OnCancel
//   PSN_QUERYCANCEL OnQueryCancel  FALSE keeps the sheet open
//   PSN_WIZBACK / PSN_WIZNEXT      OnWizardBack / OnWizardNext: 0 goes to the
//                                  neighbouring page, -1 stays, a template id jumps
//   PSN_WIZFINISH  OnWizardFinish  FALSE keeps the wizard open
//
// DoModal returns IDOK (closed with OK), ID_WIZFINISH (a wizard finished),
// IDCANCEL, the value given to EndDialog, or -1 when the sheet could not be
// made. When the window goes, the index of the page that was active is kept
// (GetActiveIndex answers it afterwards) so callers can reopen on that page.
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <vector>

#include "cstring.h"
#include "dialog.h"

// The wizard buttons' control ids (the property sheet's own) and DoModal's
// result for a finished wizard.
#ifndef ID_WIZBACK
#define ID_WIZBACK 0x3023
#endif
#ifndef ID_WIZNEXT
#define ID_WIZNEXT 0x3024
#endif
#ifndef ID_WIZFINISH
#define ID_WIZFINISH 0x3025
#endif
#ifndef ID_APPLY_NOW
#define ID_APPLY_NOW 0x3021
#endif

class CPropertySheet;

class CPropertyPage : public CDialog
{
    DECLARE_DYNAMIC(CPropertyPage)
public:
    CPropertyPage();
    explicit CPropertyPage(UINT nIDTemplate, UINT nIDCaption = 0);
    explicit CPropertyPage(LPCSTR lpszTemplateName, UINT nIDCaption = 0);
    ~CPropertyPage() override;

    void Construct(UINT nIDTemplate, UINT nIDCaption = 0);
    void Construct(LPCSTR lpszTemplateName, UINT nIDCaption = 0);
    // A page from a template in memory (valid while the sheet runs); nIDTemplate
    // is the id recorded for drivers and for wizard jumps.
    void ConstructIndirect(LPCDLGTEMPLATEA lpTemplate, UINT nIDTemplate = 0, LPCSTR lpszCaption = nullptr);

    // The page record handed to the sheet. Callers may add flags (PSP_HASHELP, ...)
    // to m_psp.dwFlags before the sheet runs; the rest is filled in by the sheet.
    PROPSHEETPAGEA m_psp;

    // The sheet the page was added to (null before).
    CPropertySheet* GetSheet() const { return m_pSheet; }
    // Marks the page changed (enables Apply) or unchanged.
    void SetModified(BOOL bChanged = TRUE);
    // OK becomes Close and Cancel is disabled.
    void CancelToClose();
    // Sends PSM_QUERYSIBLINGS: the first page answering non-zero ends the round.
    LRESULT QuerySiblings(WPARAM wParam, LPARAM lParam);

    virtual BOOL OnSetActive();
    virtual BOOL OnKillActive();
    virtual BOOL OnApply();
    virtual void OnReset();
    virtual BOOL OnQueryCancel();
    virtual LRESULT OnWizardBack();
    virtual LRESULT OnWizardNext();
    virtual BOOL OnWizardFinish();

    // Pages leave dialog keys to their sheet.
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    void OnOK() override;      // called by OnApply; pages have saved their data in OnKillActive
    void OnCancel() override;  // called by OnReset
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

    CString GetPromptName() const override;

private:
    friend class CPropertySheet;
    // Fills m_psp for the sheet (template, caption, procedure, this).
    void PreparePageRecord();
    static UINT CALLBACK PageCallback(HWND hWnd, UINT message, LPPROPSHEETPAGEA ppsp);

    CPropertySheet* m_pSheet = nullptr;
    CString m_strCaption;
    UINT m_nIDCaption = 0;
    LPCDLGTEMPLATEA m_lpIndirectTemplate = nullptr;
};

class CPropertySheet : public CWnd
{
    DECLARE_DYNAMIC(CPropertySheet)
public:
    CPropertySheet();
    explicit CPropertySheet(UINT nIDCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
    explicit CPropertySheet(LPCSTR pszCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
    ~CPropertySheet() override;

    void Construct(UINT nIDCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
    void Construct(LPCSTR pszCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);

    // The sheet record. Callers may add flags (PSH_NOAPPLYNOW, PSH_HASHELP, ...) to
    // m_psh.dwFlags before the sheet runs; the rest is filled in by the sheet.
    PROPSHEETHEADERA m_psh;

    // --- Pages ---------------------------------------------------------------------------
    // Adds the page at the end (also while the sheet is shown). The page is not owned.
    void AddPage(CPropertyPage* pPage);
    void RemovePage(CPropertyPage* pPage);
    void RemovePage(int nPage);
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    // Null for an index out of range.
    CPropertyPage* GetPage(int nPage) const;
    // -1 when the page is not in this sheet.
    int GetPageIndex(CPropertyPage* pPage) const;
    // The active page's index: while shown, the page on top; afterwards the one
    // that was on top when the sheet closed; before, the start page.
    int GetActiveIndex() const;
    CPropertyPage* GetActivePage() const { return GetPage(GetActiveIndex()); }
    // Shows the page (its kill-active check runs first), or sets the start page.
    BOOL SetActivePage(int nPage);
    BOOL SetActivePage(CPropertyPage* pPage);

    // --- Look and buttons ---------------------------------------------------------------------
    // nStyle PSH_PROPTITLE puts "Properties for" before the text.
    void SetTitle(LPCSTR lpszText, UINT nStyle = 0);
    void SetWizardMode();
    BOOL IsWizard() const { return (m_psh.dwFlags & PSH_WIZARD) != 0; }
    // PSWIZB_BACK | PSWIZB_NEXT | PSWIZB_FINISH | PSWIZB_DISABLEDFINISH.
    void SetWizardButtons(DWORD dwFlags);
    void SetFinishText(LPCSTR lpszText);
    // nButton: PSBTN_BACK, PSBTN_NEXT, PSBTN_FINISH, PSBTN_OK, PSBTN_APPLYNOW, PSBTN_CANCEL, ...
    BOOL PressButton(int nButton);
    // The tab control of a tabbed sheet (borrowed); null for wizards or before showing.
    CWnd* GetTabControl() const;

    // --- Running ---------------------------------------------------------------------------------
    virtual INT_PTR DoModal();
    // A modeless sheet; destroy it with DestroyWindow. FALSE when it cannot be made.
    BOOL Create(CWnd* pParentWnd = nullptr, DWORD dwStyle = static_cast<DWORD>(-1), DWORD dwExStyle = 0);
    // Ends a modal run with nEndID; destroys a modeless sheet.
    void EndDialog(int nEndID);

    // Called once the sheet window and its first page exist (before it is shown
    // when modal); layout changes go here. TRUE by default.
    virtual BOOL OnInitDialog();

    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    // Builds the page array and the header, creates the modeless sheet window and
    // attaches it; the window, or null.
    HWND CreateSheetWindow(HWND hWndOwner, BOOL bVisible);
    void RunModalLoop();
    void RememberActivePage();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;

    std::vector<CPropertyPage*> m_pages;
    std::vector<PROPSHEETPAGEA> m_pageRecords;  // the array m_psh points to while creating
    CString m_strCaption;
    CString m_strFinishText;
    CWnd* m_pParentWnd = nullptr;
    BOOL m_bModeless = FALSE;
    BOOL m_bInModalLoop = FALSE;
    BOOL m_bEndModal = FALSE;
    int m_nModalResult = IDCANCEL;
    int m_nPendingResult = 0;  // what the buttons pressed so far amount to
    int m_nLastActive = 0;     // the page that became active last

private:
    friend class CPropertyPage;
    static int CALLBACK SheetCallback(HWND hWnd, UINT message, LPARAM lParam);
    void CommonConstruct(CWnd* pParentWnd, UINT iSelectPage);
};
