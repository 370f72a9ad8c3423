// AboutDialog: the program's version, release, support and web address lines.
#pragma once

#include "framework/dialog.h"

class AboutDialog : public CDialog
{
public:
    explicit AboutDialog(CWnd* pParent = nullptr);
    static constexpr const char* kVersion = "1.0";

protected:
    BOOL OnInitDialog() override;
};
