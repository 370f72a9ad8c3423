// CToolBar: buttons, images and resources over the common tool bar control,
// idle updates, fly-by help and customisation.
#include "toolbar.h"

#include <cstring>

#include "cmdui.h"
#include "frame.h"
#include "module_state.h"

// The customisation notifications reach the parent first and are reflected back to the bar. Their
// handlers give the control its answer in *pResult; the TRUE they return only says that the
// notification has been dealt with.
IMPLEMENT_DYNAMIC(CToolBar, CControlBar)

BEGIN_MESSAGE_MAP(CToolBar, CControlBar)
    ON_WM_MOUSEMOVE()
    ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeave)
    ON_NOTIFY_REFLECT_EX(TBN_QUERYINSERT, OnQueryInsert)
    ON_NOTIFY_REFLECT_EX(TBN_QUERYDELETE, OnQueryDelete)
    ON_NOTIFY_REFLECT_EX(TBN_GETBUTTONINFOA, OnGetButtonInfoA)
    ON_NOTIFY_REFLECT_EX(TBN_GETBUTTONINFOW, OnGetButtonInfoW)
    ON_NOTIFY_REFLECT_EX(TBN_TOOLBARCHANGE, OnToolBarChange)
    ON_NOTIFY_REFLECT_EX(TBN_RESET, OnReset)
    ON_NOTIFY_REFLECT_EX(TBN_RESTORE, OnRestore)
END_MESSAGE_MAP()

namespace {

// The update of one button: enabled and checked states in the control.
class CToolCmdUI : public CCmdUI
{
public:
    void Enable(BOOL bOn) override
    {
        // Set even when the bit turns out to be unchanged, so it records that a handler chose the
        // state, not that the button was repainted.
        m_bEnableChanged = TRUE;
        UpdateState(TBSTATE_ENABLED, bOn ? TBSTATE_ENABLED : 0);
    }
    void SetCheck(int nCheck) override
    {
        // Both bits are in the mask, so going from indeterminate (2) to checked (1) also clears
        // the old bit. Values other than 1 and 2 clear both.
        UpdateState(TBSTATE_CHECKED | TBSTATE_INDETERMINATE,
                    nCheck == 1 ? TBSTATE_CHECKED : nCheck == 2 ? TBSTATE_INDETERMINATE : 0);
    }
    void SetRadio(BOOL bOn) override { SetCheck(bOn ? 1 : 0); }
    void SetText(LPCSTR) override {}  // buttons show no text

private:
    // Changes only the given bits, and only when they differ (a change repaints the button).
    void UpdateState(BYTE mask, BYTE bits)
    {
        // TBIF_STATE replaces the whole state byte, so the current one is read first and only the
        // masked bits are exchanged. Checking an enabled button turns 0x04 into 0x05 and keeps it
        // enabled. m_pOther and m_nIndex are set by CToolBar::OnUpdateCmdUI.
        HWND hWnd = m_pOther->GetSafeHwnd();
        TBBUTTONINFOA info = {};
        info.cbSize = sizeof info;
        info.dwMask = TBIF_BYINDEX | TBIF_STATE;
        // With TBIF_BYINDEX the message takes a position instead of a command id, and it returns
        // -1 when there is no such button.
        if (::SendMessageA(hWnd, TB_GETBUTTONINFOA, m_nIndex, reinterpret_cast<LPARAM>(&info)) < 0)
            return;
        const BYTE state = static_cast<BYTE>((info.fsState & ~mask) | bits);
        if (state == info.fsState)
            return;
        info.fsState = state;
        ::SendMessageA(hWnd, TB_SETBUTTONINFOA, m_nIndex, reinterpret_cast<LPARAM>(&info));
    }
};

// For a separator the control reads iBitmap as a width in pixels, not as an image index. The
// command id stays 0, which is what OnRestore looks for when it recognises a gap.
TBBUTTON SeparatorButton()
{
    TBBUTTON button = {};
    button.iBitmap = 8;  // the gap's width
    button.fsStyle = TBSTYLE_SEP;
    return button;
}

}  // namespace

// The default button is the default image plus 7 pixels each way (16 + 7 = 23, 15 + 7 = 22), the
// same margin LoadToolBar adds.
CToolBar::CToolBar() : m_sizeButton(23, 22), m_sizeImage(16, 15)
{
}

CToolBar::~CToolBar()
{
    // Members are destroyed after this body, so the borrowed handle is dropped first and the
    // wrapper's own destructor has no window to act on.
    m_toolBarCtrl.m_hWnd = nullptr;
}

CToolBarCtrl& CToolBar::GetToolBarCtrl() const
{
    // Copied on every call, because the bar's window may have been created or destroyed since the
    // last one. The member is mutable so that this const method can refresh it.
    m_toolBarCtrl.m_hWnd = m_hWnd;
    return m_toolBarCtrl;
}

BOOL CToolBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    // Goes through the virtual CreateEx, so a class that overrides CreateEx also affects bars made
    // with Create.
    return CreateEx(pParentWnd, 0, dwStyle, nID);
}

BOOL CToolBar::CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, UINT nID)
{
    if (pParentWnd == nullptr)
        return FALSE;
    // Registers the tool bar window class; without it the window creation below could fail.
    INITCOMMONCONTROLSEX icc = { sizeof icc, ICC_BAR_CLASSES };
    ::InitCommonControlsEx(&icc);

    // The frame places the bar. The control always gets its tip window (it can only
    // make one when created); CBRS_TOOLTIPS switches it on and off.
    const DWORD windowStyle = TakeBarStyle(dwStyle) | dwCtrlStyle | WS_CHILD | TBSTYLE_TOOLTIPS |
                              CCS_NOPARENTALIGN | CCS_NOMOVEY | CCS_NODIVIDER | CCS_NORESIZE;
    // The window starts with no size and waits for the frame's layout. TB_BUTTONSTRUCTSIZE follows
    // at once, because the control must know the TBBUTTON size before any bitmap or button is
    // added.
    if (!CWnd::CreateEx(0, TOOLBARCLASSNAMEA, nullptr, windowStyle, CRect(0, 0, 0, 0), pParentWnd, nID))
        return FALSE;
    ::SendMessageA(m_hWnd, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    // Needs the window to exist, since it asks the control for its tip window.
    SetBarStyle(m_dwStyle);
    AttachToFrame();
    return TRUE;
}

void CToolBar::SetBarStyle(DWORD dwStyle)
{
    HWND hTips = reinterpret_cast<HWND>(::SendMessageA(m_hWnd, TB_GETTOOLTIPS, 0, 0));
    if (hTips != nullptr)
        ::SendMessageA(hTips, TTM_ACTIVATE, (dwStyle & CBRS_TOOLTIPS) != 0, 0);
    CControlBar::SetBarStyle(dwStyle);
}

// The sizes are kept as well as sent, because LoadBitmap sends them again and uses the image width
// to count the images.
void CToolBar::SetSizes(SIZE sizeButton, SIZE sizeImage)
{
    m_sizeButton = sizeButton;
    m_sizeImage = sizeImage;
    ::SendMessageA(m_hWnd, TB_SETBITMAPSIZE, 0, MAKELPARAM(sizeImage.cx, sizeImage.cy));
    ::SendMessageA(m_hWnd, TB_SETBUTTONSIZE, 0, MAKELPARAM(sizeButton.cx, sizeButton.cy));
}

BOOL CToolBar::LoadBitmap(UINT nIDResource)
{
    LPCSTR name = MAKEINTRESOURCEA(nIDResource);
    HINSTANCE hInst = AfxFindResourceHandle(name, RT_BITMAP);
    // Loaded only to measure its width, then deleted: the control is given the resource id and not
    // this handle.
    HBITMAP hProbe = ::LoadBitmapA(hInst, name);
    if (hProbe == nullptr)
        return FALSE;
    BITMAP bm = {};
    ::GetObjectA(hProbe, sizeof bm, &bm);
    ::DeleteObject(hProbe);
    // Prevents a division by zero below and ensures that the bitmap holds at least one whole
    // image.
    if (m_sizeImage.cx <= 0 || bm.bmWidth < m_sizeImage.cx)
        return FALSE;

    ::SendMessageA(m_hWnd, TB_SETBITMAPSIZE, 0, MAKELPARAM(m_sizeImage.cx, m_sizeImage.cy));
    ::SendMessageA(m_hWnd, TB_SETBUTTONSIZE, 0, MAKELPARAM(m_sizeButton.cx, m_sizeButton.cy));
    // The control loads the bitmap itself, mapping its greys to the system's button colours.
    TBADDBITMAP add = { hInst, static_cast<UINT_PTR>(nIDResource) };
    // The image count is rounded down: with 16-pixel images a bitmap 80 or 85 pixels wide counts
    // as 5. The message returns the index of the first new image, or -1 on failure.
    return ::SendMessageA(m_hWnd, TB_ADDBITMAP, static_cast<WPARAM>(bm.bmWidth / m_sizeImage.cx),
                          reinterpret_cast<LPARAM>(&add)) >= 0;
}

BOOL fw::ParseToolBarResource(const void* pData, DWORD cbData, ToolBarTemplate& result)
{
    // Cleared first, so a caller that gets FALSE sees zero sizes and no ids.
    result = ToolBarTemplate();
    if (pData == nullptr)
        return FALSE;
    const auto* bytes = static_cast<const BYTE*>(pData);
    // Both readers take an index in units of their own field size and assemble little-endian bytes
    // one by one, so the data needs no alignment. They check no bounds; the size tests below must
    // come first.
    auto word = [bytes](size_t index) { return static_cast<UINT>(bytes[2 * index] | (bytes[2 * index + 1] << 8)); };
    auto dword = [bytes](size_t index) {
        const BYTE* p = bytes + 4 * index;
        return static_cast<UINT>(p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<UINT>(p[3]) << 24));
    };
    // Images larger than this are not tool bar images: the data is not what it seems.
    constexpr UINT kMaxImage = 256;
    auto plausible = [](UINT width, UINT height) {
        return width > 0 && height > 0 && width <= kMaxImage && height <= kMaxImage;
    };

    // The size must match the count exactly: 3 ids need (4 + 3) * 2 = 14 bytes. Data in the 32-bit
    // layout cannot pass by accident, because a plausible width there leaves its upper half,
    // word(1), at 0, which is refused as a width here.
    if (cbData >= 8 && word(0) == 1 && cbData == (4 + static_cast<DWORD>(word(3))) * 2 && plausible(word(1), word(2))) {
        result.imageWidth = static_cast<int>(word(1));
        result.imageHeight = static_cast<int>(word(2));
        for (UINT i = 0; i < word(3); ++i)
            result.ids.push_back(word(4 + i));
        return TRUE;
    }
    // Three header fields and then the ids: 32 bytes are 8 fields, so the count must be 5. The
    // test for 12 bytes comes first and keeps the unsigned subtraction from wrapping.
    if (cbData >= 12 && cbData % 4 == 0 && dword(2) == cbData / 4 - 3 && plausible(dword(0), dword(1))) {
        result.imageWidth = static_cast<int>(dword(0));
        result.imageHeight = static_cast<int>(dword(1));
        for (UINT i = 0; i < dword(2); ++i)
            result.ids.push_back(dword(3 + i));
        return TRUE;
    }
    return FALSE;
}

BOOL CToolBar::LoadToolBar(UINT nIDResource)
{
    LPCSTR name = MAKEINTRESOURCEA(nIDResource);
    HINSTANCE hInst = AfxFindResourceHandle(name, RT_TOOLBAR);
    HRSRC hResource = ::FindResourceA(hInst, name, RT_TOOLBAR);
    if (hResource == nullptr)
        return FALSE;
    // The locked data belongs to the loaded module and is not freed here. A failed load leaves a
    // null pointer, which the parser turns into FALSE.
    HGLOBAL hData = ::LoadResource(hInst, hResource);
    const void* data = hData != nullptr ? ::LockResource(hData) : nullptr;
    fw::ToolBarTemplate layout;
    if (!fw::ParseToolBarResource(data, ::SizeofResource(hInst, hResource), layout))
        return FALSE;
    // The order matters: LoadBitmap divides the bitmap by the image width set here, and SetButtons
    // then numbers those images. The extra 7 pixels leave room for the button's border around the
    // image.
    SetSizes(CSize(layout.imageWidth + 7, layout.imageHeight + 7), CSize(layout.imageWidth, layout.imageHeight));
    if (!LoadBitmap(nIDResource))
        return FALSE;
    return SetButtons(layout.ids.data(), static_cast<int>(layout.ids.size()));
}

BOOL CToolBar::SetButtons(const UINT* lpIDArray, int nIDCount)
{
    // Tested before anything is removed, so a bad argument leaves the present buttons in place. A
    // count of 0 is valid and empties the bar, even with a null array.
    if (nIDCount < 0 || (nIDCount > 0 && lpIDArray == nullptr))
        return FALSE;
    while (::SendMessageA(m_hWnd, TB_BUTTONCOUNT, 0, 0) > 0)
        ::SendMessageA(m_hWnd, TB_DELETEBUTTON, 0, 0);

    m_available.clear();
    // Advances only for real buttons, since gaps have no picture in the bitmap: ids 100,
    // ID_SEPARATOR, 101 get image 0, a gap, and image 1.
    int image = 0;
    for (int i = 0; i < nIDCount; ++i) {
        if (lpIDArray[i] == ID_SEPARATOR) {
            m_available.push_back(SeparatorButton());
            continue;
        }
        TBBUTTON button = {};
        button.iBitmap = image++;
        button.idCommand = static_cast<int>(lpIDArray[i]);
        button.fsState = TBSTATE_ENABLED;
        button.fsStyle = TBSTYLE_BUTTON;
        m_available.push_back(button);
    }
    // The control copies the entries; m_available stays behind as the source for the customise
    // dialog and for OnReset.
    if (!m_available.empty() &&
        !::SendMessageA(m_hWnd, TB_ADDBUTTONSA, m_available.size(), reinterpret_cast<LPARAM>(m_available.data())))
        return FALSE;
    if (m_pFrame != nullptr)
        m_pFrame->RecalcLayout();
    return TRUE;
}

int CToolBar::GetCount() const
{
    return static_cast<int>(::SendMessageA(m_hWnd, TB_BUTTONCOUNT, 0, 0));
}

int CToolBar::CommandToIndex(UINT nIDFind) const
{
    return static_cast<int>(::SendMessageA(m_hWnd, TB_COMMANDTOINDEX, nIDFind, 0));
}

UINT CToolBar::GetItemID(int nIndex) const
{
    TBBUTTON button = {};
    if (!::SendMessageA(m_hWnd, TB_GETBUTTON, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&button)))
        return ID_SEPARATOR;
    // The style decides, not the stored id, so a gap that carries some other id still reads as
    // ID_SEPARATOR.
    return (button.fsStyle & TBSTYLE_SEP) ? ID_SEPARATOR : static_cast<UINT>(button.idCommand);
}

// The rectangle is emptied first because a failed message does not fill it; an index out of range
// therefore gives an empty rectangle.
void CToolBar::GetItemRect(int nIndex, LPRECT lpRect) const
{
    ::SetRectEmpty(lpRect);
    ::SendMessageA(m_hWnd, TB_GETITEMRECT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpRect));
}

// An index out of range gives 0, which is also the value of TBSTYLE_BUTTON, so callers cannot tell
// the two apart by the result.
UINT CToolBar::GetButtonStyle(int nIndex) const
{
    TBBUTTON button = {};
    if (!::SendMessageA(m_hWnd, TB_GETBUTTON, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&button)))
        return 0;
    return button.fsStyle;
}

// An index out of range gives 0, which reads as a disabled button.
UINT CToolBar::GetButtonState(int nIndex) const
{
    TBBUTTON button = {};
    if (!::SendMessageA(m_hWnd, TB_GETBUTTON, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&button)))
        return 0;
    return button.fsState;
}

void CToolBar::SetButtonStyle(int nIndex, UINT nStyle)
{
    TBBUTTONINFOA info = {};
    info.cbSize = sizeof info;
    // Only the fields named in the mask are changed, so the command, image and state survive.
    // m_available is not touched, so a reset in the customise dialog brings back the loaded style.
    info.dwMask = TBIF_BYINDEX | TBIF_STYLE;
    info.fsStyle = static_cast<BYTE>(nStyle);
    ::SendMessageA(m_hWnd, TB_SETBUTTONINFOA, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&info));
}

// Unlike GetItemID, this returns the stored command id even for a gap. For a gap iImage is its
// width, 8 for those made by SeparatorButton.
void CToolBar::GetButtonInfo(int nIndex, UINT& nID, UINT& nStyle, int& iImage) const
{
    TBBUTTON button = {};
    if (!::SendMessageA(m_hWnd, TB_GETBUTTON, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&button))) {
        nID = 0;
        nStyle = 0;
        iImage = 0;
        return;
    }
    nID = static_cast<UINT>(button.idCommand);
    nStyle = button.fsStyle;
    iImage = button.iBitmap;
}

// Changes the live button only. m_available keeps the loaded description, which OnReset puts back.
void CToolBar::SetButtonInfo(int nIndex, UINT nID, UINT nStyle, int iImage)
{
    TBBUTTONINFOA info = {};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_BYINDEX | TBIF_COMMAND | TBIF_STYLE | TBIF_IMAGE;
    info.idCommand = static_cast<int>(nID);
    info.fsStyle = static_cast<BYTE>(nStyle);
    info.iImage = iImage;
    ::SendMessageA(m_hWnd, TB_SETBUTTONINFOA, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&info));
    if (m_pFrame != nullptr)
        m_pFrame->RecalcLayout();
}

// --- Layout and updates --------------------------------------------------------------------------

CSize CToolBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz)
{
    // The width comes from the base class; only the height is worked out here. The high word of
    // the button size is its height, so one row of 22-pixel buttons gives 26 and two rows give 48.
    CSize size = CControlBar::CalcFixedLayout(bStretch, bHorz);
    const DWORD buttonSize = static_cast<DWORD>(::SendMessageA(m_hWnd, TB_GETBUTTONSIZE, 0, 0));
    int rows = static_cast<int>(::SendMessageA(m_hWnd, TB_GETROWS, 0, 0));
    if (rows < 1)
        rows = 1;
    size.cy = rows * HIWORD(buttonSize) + 4;
    return size;
}

// Walks the buttons by position, and CToolCmdUI writes each handler's answer back through
// m_nIndex. The count is read once; a position that has vanished in the meantime fails
// TB_GETBUTTON and is skipped, as gaps are.
void CToolBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler)
{
    CToolCmdUI state;
    state.m_pOther = this;
    const int count = GetCount();
    state.m_nIndexMax = static_cast<UINT>(count);
    for (int i = 0; i < count; ++i) {
        TBBUTTON button = {};
        if (!::SendMessageA(m_hWnd, TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&button)) ||
            (button.fsStyle & TBSTYLE_SEP))
            continue;
        state.m_nIndex = static_cast<UINT>(i);
        state.m_nID = static_cast<UINT>(button.idCommand);
        state.DoUpdate(pTarget, bDisableIfNoHndler);
    }
}

// --- Fly-by help ---------------------------------------------------------------------------------

void CToolBar::ShowFlyBy(UINT nID)
{
    // Mouse moves come in streams, so an unchanged id must not set the frame's text again. An id
    // of 0 stands for no button and brings back the idle message.
    if (nID == m_nFlyByID || (m_dwStyle & CBRS_FLYBY) == 0)
        return;
    m_nFlyByID = nID;
    CFrameWnd* pFrame = GetCommandTarget();
    if (pFrame != nullptr)
        pFrame->SetMessageText(nID != 0 ? nID : static_cast<UINT>(AFX_IDS_IDLEMESSAGE));
}

void CToolBar::OnMouseMove(UINT nFlags, CPoint point)
{
    POINT at = point;
    // The hit test gives a negative result for a separator or a point outside the buttons, so only
    // a real button passes the test below.
    const int index = static_cast<int>(::SendMessageA(m_hWnd, TB_HITTEST, 0, reinterpret_cast<LPARAM>(&at)));
    UINT id = 0;
    if (index >= 0) {
        id = GetItemID(index);
        // A disabled button counts as no button, so it shows no prompt.
        if (!(GetButtonState(index) & TBSTATE_ENABLED))
            id = 0;
    }
    // A leave request is used up by one WM_MOUSELEAVE, so it is made when the mouse goes from no
    // button to a button. Moving from command 100 to 101 keeps the earlier request. This has to
    // run before ShowFlyBy, which changes m_nFlyByID.
    if (id != 0 && m_nFlyByID == 0) {
        TRACKMOUSEEVENT track = { sizeof track, TME_LEAVE, m_hWnd, 0 };
        ::TrackMouseEvent(&track);
    }
    ShowFlyBy(id);
    CControlBar::OnMouseMove(nFlags, point);
}

LRESULT CToolBar::OnMouseLeave(WPARAM, LPARAM)
{
    // Also sets the remembered id back to 0, so the next entry asks for a leave message again.
    ShowFlyBy(0);
    return Default();  // the control ends its hot tracking too
}

// --- Customisation -----------------------------------------------------------------------------------

void CToolBar::Customize()
{
    ::SendMessageA(m_hWnd, TB_CUSTOMIZE, 0, 0);
}

namespace {

bool RegistryValueExists(HKEY hKeyRoot, LPCSTR lpszSubKey, LPCSTR lpszValueName)
{
    HKEY hKey = nullptr;
    if (::RegOpenKeyExA(hKeyRoot, lpszSubKey, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return false;
    // With neither a type nor a buffer requested, the query only tests whether the value exists.
    const bool present = ::RegQueryValueExA(hKey, lpszValueName, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    ::RegCloseKey(hKey);
    return present;
}

}  // namespace

BOOL CToolBar::SaveState(HKEY hKeyRoot, LPCSTR lpszSubKey, LPCSTR lpszValueName)
{
    TBSAVEPARAMSA params = { hKeyRoot, lpszSubKey, lpszValueName };
    ::SendMessageA(m_hWnd, TB_SAVERESTOREA, TRUE, reinterpret_cast<LPARAM>(&params));
    return RegistryValueExists(hKeyRoot, lpszSubKey, lpszValueName);  // the message itself reports nothing
}

BOOL CToolBar::RestoreState(HKEY hKeyRoot, LPCSTR lpszSubKey, LPCSTR lpszValueName)
{
    // With nothing stored the control is not asked at all, and the present arrangement stays as it
    // is.
    if (!RegistryValueExists(hKeyRoot, lpszSubKey, lpszValueName))
        return FALSE;
    TBSAVEPARAMSA params = { hKeyRoot, lpszSubKey, lpszValueName };
    // FALSE makes the message read instead of write. While it runs, the control sends TBN_RESTORE
    // back to the bar, where OnRestore corrects the gaps.
    const BOOL restored = ::SendMessageA(m_hWnd, TB_SAVERESTOREA, FALSE, reinterpret_cast<LPARAM>(&params)) != 0;
    if (m_pFrame != nullptr)
        m_pFrame->RecalcLayout();
    return restored;
}

// Lets a button be inserted at any position; FALSE in *pResult would refuse the place.
BOOL CToolBar::OnQueryInsert(NMHDR*, LRESULT* pResult)
{
    *pResult = TRUE;
    return TRUE;
}

// Lets the user remove any button, gaps included.
BOOL CToolBar::OnQueryDelete(NMHDR*, LRESULT* pResult)
{
    *pResult = TRUE;
    return TRUE;
}

BOOL CToolBar::OnGetButtonInfoA(NMHDR* pNMHDR, LRESULT* pResult)
{
    auto* info = reinterpret_cast<NMTOOLBARA*>(pNMHDR);
    *pResult = FALSE;
    // The control asks for item 0, 1, 2 and so on until *pResult is FALSE: with 5 buttons, items 0
    // to 4 are answered and item 5 ends the list. The sign is tested before the cast, which would
    // turn -1 into a huge index.
    if (info->iItem < 0 || static_cast<size_t>(info->iItem) >= m_available.size())
        return TRUE;  // the end of the list
    info->tbButton = m_available[static_cast<size_t>(info->iItem)];
    CString tip;
    // The text buffer is optional. lstrcpynA cuts a long tip to cchText - 1 characters and always
    // ends it with a null.
    if (info->pszText != nullptr && info->cchText > 0) {
        fw::LoadCommandTip(static_cast<UINT>(info->tbButton.idCommand), tip);
        lstrcpynA(info->pszText, tip, info->cchText);
    }
    *pResult = TRUE;
    return TRUE;
}

// The wide-character twin of OnGetButtonInfoA; the control sends one or the other depending on the
// notification format agreed with its parent. Both read the same list, so a change to one belongs
// in the other too.
BOOL CToolBar::OnGetButtonInfoW(NMHDR* pNMHDR, LRESULT* pResult)
{
    auto* info = reinterpret_cast<NMTOOLBARW*>(pNMHDR);
    *pResult = FALSE;
    if (info->iItem < 0 || static_cast<size_t>(info->iItem) >= m_available.size())
        return TRUE;
    info->tbButton = m_available[static_cast<size_t>(info->iItem)];
    if (info->pszText != nullptr && info->cchText > 0) {
        CString tip;
        fw::LoadCommandTip(static_cast<UINT>(info->tbButton.idCommand), tip);
        // The conversion returns 0 when the tip does not fit, and the buffer may then be partly
        // filled. It is emptied in that case, so a long tip is dropped here where the ANSI form
        // shortens it.
        if (::MultiByteToWideChar(CP_ACP, 0, tip, -1, info->pszText, info->cchText) == 0)
            info->pszText[0] = L'\0';
        info->pszText[info->cchText - 1] = L'\0';
    }
    *pResult = TRUE;
    return TRUE;
}

BOOL CToolBar::OnToolBarChange(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    // The user may have added or removed enough buttons to change the number of rows, on which
    // CalcFixedLayout bases the height.
    if (m_pFrame != nullptr)
        m_pFrame->RecalcLayout();
    return TRUE;
}

BOOL CToolBar::OnReset(NMHDR*, LRESULT* pResult)
{
    // Back to the buttons the bar was loaded with.
    while (::SendMessageA(m_hWnd, TB_BUTTONCOUNT, 0, 0) > 0)
        ::SendMessageA(m_hWnd, TB_DELETEBUTTON, 0, 0);
    // The list itself is not altered, so the user can reset any number of times. An empty list
    // leaves the bar without buttons.
    if (!m_available.empty())
        ::SendMessageA(m_hWnd, TB_ADDBUTTONSA, m_available.size(), reinterpret_cast<LPARAM>(m_available.data()));
    *pResult = 0;
    return TRUE;
}

BOOL CToolBar::OnRestore(NMHDR* pNMHDR, LRESULT* pResult)
{
    // A saved arrangement may record a gap by its command id, 0, instead of as a gap
    // (the control then looks the "command" up and, finding the first gap already
    // placed, drops every later one). A button without a command is a gap.
    auto* info = reinterpret_cast<NMTBRESTORE*>(pNMHDR);
    // The first notification has iItem -1 and comes before any button is restored, so its tbButton
    // is not examined. The 0 in *pResult lets the restore go on.
    if (info->iItem >= 0 && info->tbButton.idCommand == 0 && !(info->tbButton.fsStyle & TBSTYLE_SEP)) {
        // Replaces the whole entry, so the gap gets the standard width of 8 whatever was saved.
        info->tbButton = SeparatorButton();
    }
    *pResult = 0;
    return TRUE;
}
