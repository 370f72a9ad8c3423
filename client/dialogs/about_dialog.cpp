// AboutDialog (see about_dialog.h).
#include "about_dialog.h"

#include "resource.h"

// Fills the about box's text lines when the dialog opens.
AboutDialog::AboutDialog(CWnd* pParent) : CDialog(IDD_ABOUTBOX, pParent)
{
}

BOOL AboutDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The CString has to come first: two plain character pointers cannot be joined with +.
    SetDlgItemText(IDC_ABOUT_VERSION, CString("Version ") + kVersion);
    SetDlgItemText(IDC_ABOUT_RELEASE, "Release 1, December 2026");
    SetDlgItemText(IDC_ABOUT_SUPPORT, "Support: support@ostrand-works.example");
    SetDlgItemText(IDC_ABOUT_WEB, "Web: http://www.ostrand-works.example/");
    return TRUE;
}
