// Dialog data exchange: reading, writing and checking control values.
#include "ddx.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "dispatch_scope.h"
#include "exceptions.h"
#include "prompt_hook.h"

namespace {

// What the user is told. Quillon's texts are English; the numbers are filled in.
const char kNotInteger[] = "Please enter an integer.";
const char kNotUnsigned[] = "Please enter a whole number that is not negative.";
const char kNotNumber[] = "Please enter a number.";

// Shows the text and waits for the user to close the box.
void TellUser(LPCSTR text)
{
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

// The message comes before Fail, so that Fail can put the focus on the offending control once the
// box is gone. Fail throws, so nothing after a call to this runs.
[[noreturn]] void FailWith(CDataExchange* pDX, LPCSTR text)
{
    TellUser(text);
    pDX->Fail();
}

[[noreturn]] void FailIntRange(CDataExchange* pDX, long long minVal, long long maxVal)
{
    CString text;
    text.Format("Please enter an integer between %lld and %lld.", minVal, maxVal);
    FailWith(pDX, text);
}

// Returns an empty string for an empty control and also when the text cannot be read.
CString WindowText(HWND hWnd)
{
    CString text;
    const int length = GetWindowTextLengthA(hWnd);
    if (length > 0) {
        LPSTR buffer = text.GetBuffer(length);
        // The count passed includes the terminating null, hence length + 1.
        const int copied = GetWindowTextA(hWnd, buffer, length + 1);
        // Windows may report a length larger than the real text, so the string is cut to the
        // number of characters actually copied.
        text.ReleaseBuffer(copied > 0 ? copied : 0);
    }
    return text;
}

// Compares characters directly because isspace is undefined for negative char values, which bytes
// above 127 can be.
bool IsBlank(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == '\v' || ch == '\f';
}

// Strict decimal integer: blanks, an optional sign, at least one digit, blanks.
// False for anything else or a value beyond long long.
bool ParseInteger(LPCSTR text, long long& value)
{
    const char* p = text;
    while (IsBlank(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    if (*p < '0' || *p > '9')
        return false;
    unsigned long long magnitude = 0;
    // The negative side reaches one further, so that the smallest long long can be entered.
    const unsigned long long limit = negative ? 9223372036854775808ULL : 9223372036854775807ULL;
    while (*p >= '0' && *p <= '9') {
        const unsigned digit = static_cast<unsigned>(*p++ - '0');
        // Tests before multiplying, so magnitude cannot overflow. For a positive number at
        // 922337203685477580, a next digit 7 gives a bound of 922337203685477580 and passes; 8
        // gives 922337203685477579 and is refused.
        if (magnitude > (limit - digit) / 10)
            return false;
        magnitude = magnitude * 10 + digit;
    }
    while (IsBlank(*p))
        ++p;
    if (*p != '\0')
        return false;
    // Negating in unsigned arithmetic avoids signed overflow for 9223372036854775808, which has no
    // positive long long form.
    value = negative ? static_cast<long long>(0 - magnitude) : static_cast<long long>(magnitude);
    return true;
}

// Strict real number in the C locale's form (digits, one '.', an exponent).
bool ParseReal(LPCSTR text, double& value)
{
    const char* p = text;
    while (IsBlank(*p))
        ++p;
    if (*p == '\0')
        return false;
    // Only the characters of a plain decimal number: no hexadecimal, "inf" or "nan".
    for (const char* q = p; *q != '\0'; ++q) {
        // Blanks are let through for the sake of trailing ones; a blank inside the number, as in
        // "1 2", is caught by the end check below.
        if (!((*q >= '0' && *q <= '9') || *q == '+' || *q == '-' || *q == '.' || *q == 'e' || *q == 'E' ||
              IsBlank(*q)))
            return false;
    }
    char* end = nullptr;
    errno = 0;
    const double parsed = std::strtod(p, &end);
    // Catches text with no number in it, such as "+", and values too large for a double, such as
    // "1e400".
    if (end == p || errno == ERANGE || !std::isfinite(parsed))
        return false;
    while (IsBlank(*end))
        ++end;
    // Leftover characters mean strtod stopped early: "1e" is read as 1 with "e" remaining, and is
    // refused.
    if (*end != '\0')
        return false;
    value = parsed;
    return true;
}

// Reads or writes a signed integer member through its edit field.
template <class T>
void ExchangeSigned(CDataExchange* pDX, int nIDC, T& value, long long minType, long long maxType)
{
    HWND hWnd = pDX->PrepareEditCtrl(nIDC);
    if (!pDX->m_bSaveAndValidate) {
        // Room enough for the longest long long, 20 characters with its sign, and the null.
        char text[32];
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
        SetWindowTextA(hWnd, text);
        return;
    }
    long long parsed = 0;
    // The temporary string from WindowText lives until the whole condition is evaluated, so the
    // pointer ParseInteger gets stays valid.
    if (!ParseInteger(WindowText(hWnd), parsed))
        FailWith(pDX, kNotInteger);
    // Checked before the narrowing cast: 40000 in a field bound to a short is refused with the
    // range -32768 to 32767 instead of wrapping.
    if (parsed < minType || parsed > maxType)
        FailIntRange(pDX, minType, maxType);
    // Reached only when every check has passed, so a rejected entry leaves the member's old value
    // in place.
    value = static_cast<T>(parsed);
}

// Unsigned counterpart of ExchangeSigned. It parses through long long as well, so maxType must not
// exceed the long long maximum; the callers here pass at most 32-bit limits.
template <class T>
void ExchangeUnsigned(CDataExchange* pDX, int nIDC, T& value, unsigned long long maxType)
{
    HWND hWnd = pDX->PrepareEditCtrl(nIDC);
    if (!pDX->m_bSaveAndValidate) {
        char text[32];
        std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(value));
        SetWindowTextA(hWnd, text);
        return;
    }
    long long parsed = 0;
    if (!ParseInteger(WindowText(hWnd), parsed))
        FailWith(pDX, kNotUnsigned);
    // A minus sign parses correctly, so "-5" has to be refused here; "-0" is accepted as 0.
    if (parsed < 0)
        FailWith(pDX, kNotUnsigned);
    if (static_cast<unsigned long long>(parsed) > maxType)
        FailIntRange(pDX, 0, static_cast<long long>(maxType));
    value = static_cast<T>(parsed);
}

// Exchanges a floating-point member. digits is the number of significant digits shown, and
// maxMagnitude keeps the final cast within T's range.
template <class T>
void ExchangeReal(CDataExchange* pDX, int nIDC, T& value, int digits, double maxMagnitude)
{
    HWND hWnd = pDX->PrepareEditCtrl(nIDC);
    if (!pDX->m_bSaveAndValidate) {
        char text[64];
        // Limiting the digits hides binary rounding noise: a float 0.1 is about 0.10000000149 as a
        // double, but shows as "0.1" with 6 digits.
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        SetWindowTextA(hWnd, text);
        return;
    }
    double parsed = 0;
    if (!ParseReal(WindowText(hWnd), parsed) || std::fabs(parsed) > maxMagnitude)
        FailWith(pDX, kNotNumber);
    value = static_cast<T>(parsed);
}

// Both limits are allowed values. When loading the check passes silently, so a member that starts
// out of range can still be displayed.
template <class T>
void CheckSignedRange(CDataExchange* pDX, T value, T minVal, T maxVal)
{
    if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal))
        return;
    FailIntRange(pDX, static_cast<long long>(minVal), static_cast<long long>(maxVal));
}

template <class T>
void CheckUnsignedRange(CDataExchange* pDX, T value, T minVal, T maxVal)
{
    if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal))
        return;
    // Formats its own message so that the limits print as unsigned values.
    CString text;
    text.Format("Please enter an integer between %llu and %llu.", static_cast<unsigned long long>(minVal),
                static_cast<unsigned long long>(maxVal));
    FailWith(pDX, text);
}

// NaN fails both comparisons and is therefore reported as out of range.
void CheckRealRange(CDataExchange* pDX, double value, double minVal, double maxVal, int digits)
{
    if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal))
        return;
    CString text;
    text.Format("Please enter a number between %.*g and %.*g.", digits, minVal, digits, maxVal);
    FailWith(pDX, text);
}

// Needs both tests, since the style bits mean something else for other window classes. Push
// buttons, check boxes and group boxes share the "Button" class and are told apart by the type
// bits.
bool IsRadioButton(HWND hWnd)
{
    char className[16] = {};
    GetClassNameA(hWnd, className, sizeof className);
    if (lstrcmpiA(className, "Button") != 0)
        return false;
    // The type is a number within the masked bits, not a set of flags, so it is compared for
    // equality.
    const LONG_PTR type = GetWindowLongPtrA(hWnd, GWL_STYLE) & BS_TYPEMASK;
    return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

bool ComboHasEdit(HWND hWnd)
{
    // The low two bits hold the combo box type. Only the drop-down list lacks an edit field; the
    // simple and drop-down types have one.
    return (GetWindowLongPtrA(hWnd, GWL_STYLE) & 0x3) != CBS_DROPDOWNLIST;
}

}  // namespace

// --- CDataExchange ---------------------------------------------------------------------------

CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd)
{
}

// Finds the control and remembers it as the one Fail will focus. It never returns null: a missing
// control, or a null dialog, is reported and ends in Fail's exception, whichever direction the
// exchange runs.
HWND CDataExchange::PrepareCtrl(int nIDC)
{
    HWND hWnd = m_pDlgWnd != nullptr ? ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC) : nullptr;
    if (hWnd == nullptr) {
        char text[96];
        std::snprintf(text, sizeof text, "data exchange: no control with id %d", nIDC);
        fw::ReportHandlerFailure(text);
        // Forgets the previous control, so Fail does not move the focus to a field that has
        // nothing to do with this error.
        m_hWndLastControl = nullptr;
        m_bEditLastControl = FALSE;
        Fail();
    }
    m_hWndLastControl = hWnd;
    m_bEditLastControl = FALSE;
    return hWnd;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC)
{
    HWND hWnd = PrepareCtrl(nIDC);
    // Must follow PrepareCtrl, which resets the flag.
    m_bEditLastControl = TRUE;
    return hWnd;
}

// Ends the exchange by throwing, in both directions. Only while saving does it first focus the
// last prepared control, and for an edit field select all its text so that typing replaces it.
void CDataExchange::Fail()
{
    if (m_bSaveAndValidate && m_hWndLastControl != nullptr && ::IsWindow(m_hWndLastControl)) {
        ::SetFocus(m_hWndLastControl);
        if (m_bEditLastControl)
            ::SendMessageA(m_hWndLastControl, EM_SETSEL, 0, -1);
    }
    AfxThrowUserException();
}

// Runs the exchange and turns a CUserException into FALSE; other exceptions pass through to the
// caller. There is no rollback: members saved before the failing field keep their new values.
BOOL AfxRunDataExchange(CWnd* pWnd, BOOL bSaveAndValidate, const std::function<void(CDataExchange*)>& exchange)
{
    CDataExchange dx(pWnd, bSaveAndValidate);
    try {
        exchange(&dx);
    } catch (CUserException* e) {
        // The exception is caught by pointer, so it has to be released here.
        e->Delete();
        return FALSE;
    }
    return TRUE;
}

// --- Edit fields -----------------------------------------------------------------------------

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value)
{
    // A string needs no parsing, so saving cannot be refused here; length limits are left to
    // DDV_MaxChars.
    HWND hWnd = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = WindowText(hWnd);
    else
        SetWindowTextA(hWnd, value);
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value)
{
    ExchangeSigned(pDX, nIDC, value, INT_MIN, INT_MAX);
}

void DDX_Text(CDataExchange* pDX, int nIDC, long& value)
{
    ExchangeSigned(pDX, nIDC, value, LONG_MIN, LONG_MAX);
}

void DDX_Text(CDataExchange* pDX, int nIDC, short& value)
{
    ExchangeSigned(pDX, nIDC, value, SHRT_MIN, SHRT_MAX);
}

void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value)
{
    ExchangeUnsigned(pDX, nIDC, value, UINT_MAX);
}

void DDX_Text(CDataExchange* pDX, int nIDC, DWORD& value)
{
    ExchangeUnsigned(pDX, nIDC, value, 0xFFFFFFFFULL);
}

void DDX_Text(CDataExchange* pDX, int nIDC, BYTE& value)
{
    // The byte is exchanged as a number from 0 to 255, not as a character.
    ExchangeUnsigned(pDX, nIDC, value, 0xFF);
}

void DDX_Text(CDataExchange* pDX, int nIDC, double& value)
{
    ExchangeReal(pDX, nIDC, value, DBL_DIG, DBL_MAX);
}

void DDX_Text(CDataExchange* pDX, int nIDC, float& value)
{
    ExchangeReal(pDX, nIDC, value, FLT_DIG, FLT_MAX);
}

// --- Buttons -----------------------------------------------------------------------------------

void DDX_Check(CDataExchange* pDX, int nIDC, int& value)
{
    HWND hWnd = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        value = static_cast<int>(::SendMessageA(hWnd, BM_GETCHECK, 0, 0));
        return;
    }
    // Only the three states a box knows; anything else shows clear.
    const int state = value >= BST_UNCHECKED && value <= BST_INDETERMINATE ? value : BST_UNCHECKED;
    ::SendMessageA(hWnd, BM_SETCHECK, static_cast<WPARAM>(state), 0);
}

// nIDC names the first button of the group, and value is the zero-based position among its radio
// buttons, or -1 for none. Loading sets every button, so -1 or an index past the end clears the
// whole group.
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value)
{
    HWND first = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = -1;
    int index = 0;
    for (HWND hWnd = first; hWnd != nullptr; hWnd = ::GetWindow(hWnd, GW_HWNDNEXT)) {
        // WS_GROUP marks the start of the next group. The first control normally carries it too,
        // so it is exempt.
        if (hWnd != first && (GetWindowLongPtrA(hWnd, GWL_STYLE) & WS_GROUP) != 0)
            break;
        // Other controls between the buttons are skipped without being counted: with radio, label,
        // radio, the second radio button has index 1.
        if (!IsRadioButton(hWnd))
            continue;
        if (pDX->m_bSaveAndValidate) {
            // If several buttons are checked, the first one wins.
            if (::SendMessageA(hWnd, BM_GETCHECK, 0, 0) == BST_CHECKED && value == -1)
                value = index;
        } else {
            ::SendMessageA(hWnd, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
        }
        ++index;
    }
}

// --- List and combo boxes --------------------------------------------------------------------

void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index)
{
    // No selection is -1 both ways: LB_GETCURSEL returns it, and passing it to LB_SETCURSEL clears
    // the selection. DDX_CBIndex follows the same convention.
    HWND hWnd = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        index = static_cast<int>(::SendMessageA(hWnd, LB_GETCURSEL, 0, 0));
    else
        ::SendMessageA(hWnd, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index)
{
    HWND hWnd = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        index = static_cast<int>(::SendMessageA(hWnd, CB_GETCURSEL, 0, 0));
    else
        ::SendMessageA(hWnd, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

namespace {

// Gives the selected item's text, or an empty string when nothing is selected or the item cannot
// be read.
void SaveListString(HWND hWnd, CString& value)
{
    value.Empty();
    const int selected = static_cast<int>(::SendMessageA(hWnd, LB_GETCURSEL, 0, 0));
    if (selected == LB_ERR)
        return;
    const int length = static_cast<int>(::SendMessageA(hWnd, LB_GETTEXTLEN, static_cast<WPARAM>(selected), 0));
    if (length <= 0)
        return;
    LPSTR buffer = value.GetBuffer(length);
    const int copied = static_cast<int>(
        ::SendMessageA(hWnd, LB_GETTEXT, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(buffer)));
    // Sets the length from what LB_GETTEXT copied, since LB_GETTEXTLEN may report more than the
    // real length.
    value.ReleaseBuffer(copied > 0 ? copied : 0);
}

// findMessage selects prefix or exact matching. An empty value is not searched for; it leaves
// found at LB_ERR, which clears the selection, as does a value that is not in the list.
void LoadListString(HWND hWnd, const CString& value, UINT findMessage)
{
    int found = LB_ERR;
    if (!value.IsEmpty())
        found = static_cast<int>(::SendMessageA(hWnd, findMessage, static_cast<WPARAM>(-1),
                                                reinterpret_cast<LPARAM>(static_cast<LPCSTR>(value))));
    ::SendMessageA(hWnd, LB_SETCURSEL, static_cast<WPARAM>(found), 0);
}

// Like LoadListString, but a value missing from the list can still be shown if the combo box has
// an edit field.
void LoadComboString(HWND hWnd, const CString& value, UINT findMessage)
{
    int found = CB_ERR;
    if (!value.IsEmpty())
        found = static_cast<int>(::SendMessageA(hWnd, findMessage, static_cast<WPARAM>(-1),
                                                reinterpret_cast<LPARAM>(static_cast<LPCSTR>(value))));
    ::SendMessageA(hWnd, CB_SETCURSEL, static_cast<WPARAM>(found), 0);
    // Done after CB_SETCURSEL, because setting the selection to -1 also clears the edit field.
    if (found == CB_ERR && ComboHasEdit(hWnd))
        SetWindowTextA(hWnd, value);
}

}  // namespace

// Loading selects the first item that begins with the value, ignoring case, so "Re" can select
// "Red". Saving then returns the item's full text.
void DDX_LBString(CDataExchange* pDX, int nIDC, CString& value)
{
    HWND hWnd = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        SaveListString(hWnd, value);
    else
        LoadListString(hWnd, value, LB_FINDSTRING);
}

// Differs from DDX_LBString only when loading: the whole item must match, though case is still
// ignored.
void DDX_LBStringExact(CDataExchange* pDX, int nIDC, CString& value)
{
    HWND hWnd = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        SaveListString(hWnd, value);
    else
        LoadListString(hWnd, value, LB_FINDSTRINGEXACT);
}

void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value)
{
    // Uses PrepareCtrl, so the control is not marked as an edit field: Fail focuses it without
    // selecting text, and DDV_MaxChars sends it no limit when loading.
    HWND hWnd = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = WindowText(hWnd);  // the edit field, or the selected item of a drop-down list
    else
        LoadComboString(hWnd, value, CB_FINDSTRING);
}

void DDX_CBStringExact(CDataExchange* pDX, int nIDC, CString& value)
{
    HWND hWnd = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = WindowText(hWnd);
    else
        LoadComboString(hWnd, value, CB_FINDSTRINGEXACT);
}

// --- Control objects ---------------------------------------------------------------------------

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl)
{
    // An object that already has a window is left alone, so the exchange can run repeatedly and
    // only the first pass attaches. In that case the remembered last control does not change
    // either.
    if (rControl.m_hWnd != nullptr)
        return;
    HWND hWnd = pDX->PrepareCtrl(nIDC);
    // The parentheses around the member name keep the SubclassWindow macro of windowsx.h from
    // expanding.
    if (!(rControl.SubclassWindow)(hWnd)) {
        char text[96];
        std::snprintf(text, sizeof text, "data exchange: control %d already has an object", nIDC);
        fw::ReportHandlerFailure(text);
        pDX->Fail();
    }
}

// --- Validation --------------------------------------------------------------------------------

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal)
{
    // Call each DDV_ function right after the DDX_ call for the same field, because a failure
    // focuses the control prepared last.
    CheckSignedRange(pDX, value, minVal, maxVal);
}

void DDV_MinMaxLong(CDataExchange* pDX, long value, long minVal, long maxVal)
{
    CheckSignedRange(pDX, value, minVal, maxVal);
}

void DDV_MinMaxShort(CDataExchange* pDX, short value, short minVal, short maxVal)
{
    CheckSignedRange(pDX, value, minVal, maxVal);
}

void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal)
{
    CheckUnsignedRange(pDX, value, minVal, maxVal);
}

void DDV_MinMaxDWord(CDataExchange* pDX, DWORD value, DWORD minVal, DWORD maxVal)
{
    CheckUnsignedRange(pDX, value, minVal, maxVal);
}

void DDV_MinMaxByte(CDataExchange* pDX, BYTE value, BYTE minVal, BYTE maxVal)
{
    CheckUnsignedRange(pDX, value, minVal, maxVal);
}

void DDV_MinMaxDouble(CDataExchange* pDX, const double& value, double minVal, double maxVal)
{
    // The limits in the message are printed with as many digits as DDX_Text shows for the type.
    CheckRealRange(pDX, value, minVal, maxVal, DBL_DIG);
}

void DDV_MinMaxFloat(CDataExchange* pDX, const float& value, float minVal, float maxVal)
{
    CheckRealRange(pDX, value, minVal, maxVal, FLT_DIG);
}

// Works in both directions: loading makes the edit field itself stop typing at nChars, and saving
// checks the length, which also covers text set by a program or held in a combo box.
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars)
{
    if (!pDX->m_bSaveAndValidate) {
        if (pDX->m_hWndLastControl != nullptr && pDX->m_bEditLastControl)
            ::SendMessageA(pDX->m_hWndLastControl, EM_LIMITTEXT, static_cast<WPARAM>(nChars), 0);
        return;
    }
    if (value.GetLength() <= nChars)
        return;
    CString text;
    text.Format("Please enter no more than %d characters.", nChars);
    FailWith(pDX, text);
}
