// ShortcutNameDialog: asks for the label of a desktop shortcut to a session. The label field and
// the session line open with the caller's name, the caption is the caller's; OK writes the label,
// trimmed at both ends, back to the caller's name and refuses an empty one.
#pragma once

#include "framework/cstring.h"
#include "framework/dialog.h"

class ShortcutNameDialog : public CDialog
{
    DECLARE_DYNAMIC(ShortcutNameDialog)
public:
    ShortcutNameDialog(CString& name, LPCSTR caption, CWnd* pParent = nullptr);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    CString& m_name;
    CString m_caption;
};

inline constexpr char kShortcutNameEmptyMessage[] = "Shortcut name error.\n\nShortcut name must be non-empty.";
