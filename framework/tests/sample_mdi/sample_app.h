// SampleApp: the sample MDI program's application object.
#pragma once

#include "doctemplate.h"
#include "winapp.h"

class SampleApp : public CWinApp
{
public:
    SampleApp();

    BOOL InitInstance() override;

    CMultiDocTemplate* m_pTemplate = nullptr;  // owned by the application once added

protected:
    void OnNewDocument();
    void OnAppCommand();

    DECLARE_MESSAGE_MAP()
};
