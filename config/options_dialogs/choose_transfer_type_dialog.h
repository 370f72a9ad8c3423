// ChooseTransferTypeDialog: asks which transfer type to use for one file of unknown type, and
// may remember the answer for the file's extension in the file-type table.
//
// The caller passes its own variables: the transfer type (in: the current one, out: 1 ASCII or
// 2 binary) and the flag "use this type for every unknown type of this operation". OK with
// "Always use this transfer type for this file extension." updates the type that owns the
// extension, or adds a new type named "<ext> File" (then "<ext> File (2)", ...) for it. A table
// that refuses the change shows a warning; the chosen type stands either way.
#pragma once

#include "framework/dialog.h"

class MIMETypeManager;

class ChooseTransferTypeDialog : public CDialog
{
public:
    ChooseTransferTypeDialog(int* transferType, BOOL* useForAll, LPCSTR fileName, CWnd* parent = nullptr);

    // The text after the last "." of the name; empty when there is none or it ends the name.
    static CString ExtensionOf(LPCSTR fileName);
    // Gives the extension's type the transfer type, or adds a type for it (see above); the
    // warnings go through the prompt seam. The table is the application's unless given.
    static void RememberForExtension(LPCSTR extension, int transferType, MIMETypeManager* table = nullptr);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    int* m_transferType;
    BOOL* m_useForAll;
    CString m_fileName;
    CString m_extension;

    DECLARE_MESSAGE_MAP()
};

// The prompt as one call with plain data: shows the dialog for the file and fills type and flag
// on OK. IDOK or IDCANCEL (nothing changed on cancel).
INT_PTR AskTransferType(HWND parent, LPCSTR fileName, int& transferType, BOOL& useForAll);
