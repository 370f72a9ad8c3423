// CustomToolBar: the main frame's toolbar, which the user arranges (Customize, or a double
// click), with its arrangement kept in the value "Custom ToolBar" of the "Global" section.
//
// The bar offers the 40 records of kToolbarCommands (0 = separator; bitmap indices count the
// buttons in order); the default layout is the first 24. A restored arrangement loses its
// leading separators and falls back to the default when fewer than 2 buttons are left or when
// it names a command the table does not offer. The style word's bit 0x800 makes the bar flat.
#pragma once

#include "framework/toolbar.h"

constexpr int kToolbarCommandCount = 40;
constexpr int kDefaultToolbarButtons = 24;
extern const UINT kToolbarCommands[kToolbarCommandCount];

class CustomToolBar : public CToolBar
{
    DECLARE_DYNAMIC(CustomToolBar)
public:
    static constexpr DWORD kFlatStyle = 0x800;
    static constexpr const char* kStateValue = "Custom ToolBar";

    // A visible, top-aligned bar with a bottom border and the standard toolbar id; loads the
    // bitmap and builds the buttons (Initialise).
    BOOL Create(CWnd* pParentWnd, UINT nIDBitmap, DWORD styleWord);
    void Initialise();
    // Removes every button and adds the first 24 records.
    void LoadDefaultLayout();
    // Writes the arrangement to the registry (the application's "Global" key).
    void SaveLayout();

    DWORD GetStyleWord() const { return m_styleWord; }
    // Toggles the flat look in the window style and the style word, and redraws.
    void ToggleFlat();

    // The application's "Global" key below HKEY_CURRENT_USER.
    static CString StateKeyPath();

protected:
    BOOL OnButtonInfo(NMHDR* pNMHDR, LRESULT* pResult);
    BOOL OnResetLayout(NMHDR* pNMHDR, LRESULT* pResult);
    BOOL OnEndAdjust(NMHDR* pNMHDR, LRESULT* pResult);
    BOOL OnCustomizeHelp(NMHDR* pNMHDR, LRESULT* pResult);
    BOOL OnDragAllowed(NMHDR* pNMHDR, LRESULT* pResult);
    void OnRButtonUp(UINT nFlags, CPoint point);
    void OnDestroy();

    DECLARE_MESSAGE_MAP()

private:
    // Leading separators removed; FALSE when what is left is not a usable arrangement.
    BOOL CleanRestoredLayout();

    DWORD m_styleWord = kFlatStyle;
    BOOL m_infoRequested = FALSE;
};
