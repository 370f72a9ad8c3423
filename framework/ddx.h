// Dialog data exchange: moving values between members and controls (DDX_) and
// checking them (DDV_).
//
// A dialog or form view lists its bindings in DoDataExchange:
//
//     void RetryPage::DoDataExchange(CDataExchange* pDX)
//     {
//         CPropertyPage::DoDataExchange(pDX);
//         DDX_Text(pDX, IDC_RETRIES, m_retries);
//         DDV_MinMaxInt(pDX, m_retries, 0, 32000);
//         DDX_Check(pDX, IDC_KEEP_ALIVE, m_keepAlive);
//     }
//
// Loading (m_bSaveAndValidate FALSE) writes every member into its control.
// Saving reads the controls back and validates. A DDV_ function checks the
// value of the DDX_ call just before it and refers to that call's control.
// When a value cannot be read (not a number) or fails its check, the user is
// told through AfxMessageBox (so the prompt seam sees it), the focus goes to the
// control (an edit's text is selected) and the exchange stops with a
// CUserException that UpdateData catches: the members after the failing one
// keep their values, the dialog stays open.
//
// A control id that does not exist in the window is a programming fault; it
// is reported through the handler-failure reporter and the exchange stops the
// same way, rather than reading or writing a wrong window.
#pragma once

#include <windows.h>

#include <functional>

#include "cstring.h"
#include "wnd.h"

class CDataExchange
{
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate);

    BOOL m_bSaveAndValidate;  // TRUE: controls to members (and validation)
    CWnd* m_pDlgWnd;          // the dialog or form view
    HWND m_hWndLastControl = nullptr;  // the control of the last DDX_ call
    BOOL m_bEditLastControl = FALSE;   // that control is an edit field

    // The control with the id, remembered as the last control; fails (see Fail)
    // when there is none.
    HWND PrepareCtrl(int nIDC);
    // The same for an edit field, whose text is selected when validation fails.
    HWND PrepareEditCtrl(int nIDC);
    // Ends a failed exchange: focus (and selection) to the last control, then
    // throws CUserException. The caller has already told the user.
    [[noreturn]] void Fail();
};

// Runs one data exchange over the controls of pWnd through exchange; FALSE when
// saving failed validation (see above). Used by CDialog and CFormView.
BOOL AfxRunDataExchange(CWnd* pWnd, BOOL bSaveAndValidate, const std::function<void(CDataExchange*)>& exchange);

// --- Edit fields -----------------------------------------------------------------------------
// Text as is. Numbers are written in decimal and read strictly: optional blanks
// around an optional sign and digits; anything else, or a value outside the
// member's type, is refused with a message.
void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value);
void DDX_Text(CDataExchange* pDX, int nIDC, long& value);
void DDX_Text(CDataExchange* pDX, int nIDC, DWORD& value);
void DDX_Text(CDataExchange* pDX, int nIDC, short& value);
void DDX_Text(CDataExchange* pDX, int nIDC, BYTE& value);
// Real numbers: written with up to 15 (double) or 6 (float) significant digits.
void DDX_Text(CDataExchange* pDX, int nIDC, double& value);
void DDX_Text(CDataExchange* pDX, int nIDC, float& value);

// --- Buttons -----------------------------------------------------------------------------------
// A check box's state: 0 clear, 1 checked, 2 indeterminate (three-state boxes).
void DDX_Check(CDataExchange* pDX, int nIDC, int& value);
// A group of radio buttons starting at nIDC (which has WS_GROUP) up to the next
// control with WS_GROUP: the index of the checked one among the group's radio
// buttons, -1 when none. Loading checks exactly that one (none for -1).
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value);

// --- List and combo boxes --------------------------------------------------------------------
// The selected index, -1 for none.
void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index);
void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index);
// The selected item's text (saving; empty without a selection). Loading selects
// the first item that begins with the text (case-insensitive), none when no item
// does; a combo box with an edit field then shows the text itself.
void DDX_LBString(CDataExchange* pDX, int nIDC, CString& value);
void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value);
// As above, but loading selects only an item equal to the text (case-insensitive).
void DDX_LBStringExact(CDataExchange* pDX, int nIDC, CString& value);
void DDX_CBStringExact(CDataExchange* pDX, int nIDC, CString& value);

// --- Control objects ---------------------------------------------------------------------------
// Attaches the control to rControl (subclassing it) the first time; later calls do nothing.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);

// --- Validation (saving only; each refers to the DDX_ call just before it) ------------------------
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);
void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal);
void DDV_MinMaxLong(CDataExchange* pDX, long value, long minVal, long maxVal);
void DDV_MinMaxDWord(CDataExchange* pDX, DWORD value, DWORD minVal, DWORD maxVal);
void DDV_MinMaxShort(CDataExchange* pDX, short value, short minVal, short maxVal);
void DDV_MinMaxByte(CDataExchange* pDX, BYTE value, BYTE minVal, BYTE maxVal);
void DDV_MinMaxDouble(CDataExchange* pDX, const double& value, double minVal, double maxVal);
void DDV_MinMaxFloat(CDataExchange* pDX, const float& value, float minVal, float maxVal);
// At most nChars bytes. When loading, it limits the edit field to nChars instead.
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars);
