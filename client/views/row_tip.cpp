// RowTip (see row_tip.h).
#include "row_tip.h"

// Makes one tooltip control, registered for a whole owner window, behave as if each row had its
// own tip. After Create succeeds, Relay feeds the owner's mouse messages to the control and
// restarts it when the row changes. The tool has callback text, so the control asks the owner by a
// notice, which the owner checks with IsTextRequest and answers with SetText. Destroy returns the
// object to its initial window state and may be called repeatedly.
RowTip::~RowTip()
{
    Destroy();
}

bool RowTip::Create(HWND owner)
{
    Destroy();
    m_tip = ::CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr,
                              reinterpret_cast<HINSTANCE>(::GetWindowLongPtrA(owner, GWLP_HINSTANCE)), nullptr);
    if (m_tip == nullptr)
        return false;
    m_owner = owner;
    TOOLINFOA tool = {};
    tool.cbSize = sizeof tool;
    // With this flag uId is a window handle and the tool is that entire window, so no rectangle
    // has to follow its resizing.
    tool.uFlags = TTF_IDISHWND;
    tool.hwnd = owner;
    tool.uId = reinterpret_cast<UINT_PTR>(owner);
    tool.lpszText = LPSTR_TEXTCALLBACKA;
    ::SendMessageA(m_tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
    // Details such as a listing line are wider than the default tip.
    ::SendMessageA(m_tip, TTM_SETMAXTIPWIDTH, 0, 600);
    return true;
}

void RowTip::Destroy()
{
    // The tip is owned by the owner window and dies with it, so the handle may already be stale
    // here.
    if (m_tip != nullptr && ::IsWindow(m_tip))
        ::DestroyWindow(m_tip);
    m_tip = nullptr;
    m_owner = nullptr;
    m_row = -1;
}

void RowTip::Relay(UINT message, WPARAM wParam, LPARAM lParam, int row)
{
    if (m_tip == nullptr)
        return;
    if (row != m_row) {
        // The tip control sees one tool (the whole pane): it is told the pointer left it, so
        // that the new row's tip comes after the show delay with its own text.
        m_row = row;
        ::SendMessageA(m_tip, TTM_POP, 0, 0);
        MSG away = {};
        away.hwnd = m_tip;
        away.message = WM_MOUSEMOVE;
        ::SendMessageA(m_tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&away));
    }
    MSG msg = {};
    msg.hwnd = m_owner;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = static_cast<DWORD>(::GetMessageTime());
    const DWORD pos = ::GetMessagePos();
    // The cast to short keeps the sign for monitors left of or above the primary one: 0xFFF6
    // becomes -10, not 65526.
    msg.pt.x = static_cast<short>(LOWORD(pos));
    msg.pt.y = static_cast<short>(HIWORD(pos));
    ::SendMessageA(m_tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
}

bool RowTip::IsTextRequest(const NMHDR* notice) const
{
    return m_tip != nullptr && notice != nullptr && notice->hwndFrom == m_tip &&
           (notice->code == TTN_GETDISPINFOA || notice->code == TTN_GETDISPINFOW);
}

void RowTip::SetText(NMHDR* notice, const std::string& text)
{
    m_text = text;
    if (notice->code == TTN_GETDISPINFOW) {
        // Passing -1 makes the length include the NUL, so "abc" gives 4. If the conversion fails
        // with 0, the buffer still holds one NUL and the tip gets an empty text.
        const int length = ::MultiByteToWideChar(CP_ACP, 0, m_text.c_str(), -1, nullptr, 0);
        m_wideText.assign(static_cast<size_t>(length > 0 ? length : 1), L'\0');
        ::MultiByteToWideChar(CP_ACP, 0, m_text.c_str(), -1, &m_wideText[0], length);
        auto* info = reinterpret_cast<NMTTDISPINFOW*>(notice);
        info->lpszText = &m_wideText[0];
        info->hinst = nullptr;
        return;
    }
    auto* info = reinterpret_cast<NMTTDISPINFOA*>(notice);
    // The control receives a pointer, not a copy, so the text lives in a member that outlasts this
    // call.
    info->lpszText = &m_text[0];
    info->hinst = nullptr;
}
