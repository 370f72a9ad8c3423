// OpenURLDialog: asks for one ftp URL or host address. OK refuses an empty text, a URL of
// another scheme and a text that is no URL but holds one of ":/; "; anything else is returned
// unchanged in the caller's text.
#pragma once

#include "framework/cstring.h"
#include "framework/dialog.h"

class OpenURLDialog : public CDialog
{
    DECLARE_DYNAMIC(OpenURLDialog)
public:
    OpenURLDialog(CString& text, CWnd* pParent = nullptr);

    // The message for a text OK refuses, or null when it is accepted.
    static LPCSTR CheckText(const CString& text);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    CString& m_text;
};

inline constexpr char kOpenUrlEmptyMessage[] = "Empty URL.\n\nPlease enter a valid URL or host address.";
// Differs from the host fields' "URL's" on purpose.
inline constexpr char kOpenUrlSchemeMessage[] = "Invalid URL scheme.\n\nURL must represent an FTP resource.";
inline constexpr char kOpenUrlInvalidMessage[] = "Invalid URL or host address.";
