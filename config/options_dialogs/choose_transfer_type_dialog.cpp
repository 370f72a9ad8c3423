// The Choose Transfer Type prompt: radio buttons for the type, the extension check box only for
// names that have an extension, and the file-type table update on OK.
#include "choose_transfer_type_dialog.h"

#include "appcontext/app_context.h"
#include "config/mime_type_manager.h"
#include "framework/prompt_hook.h"
#include "options_dialogs_ids.h"
#include "dialog_util.h"

// Asks for the transfer type of one file and can store the answer for its extension in the
// file-type table. AskTransferType runs the dialog on local copies and hands them back only on
// IDOK. OnInitDialog sets the controls from the value passed in, and OnOK writes through the two
// pointers, so these must stay valid until DoModal returns. When the extension box is ticked, OnOK
// also calls RememberForExtension, which changes the type that owns the extension or merges in a
// new one.
BEGIN_MESSAGE_MAP(ChooseTransferTypeDialog, CDialog)
END_MESSAGE_MAP()

ChooseTransferTypeDialog::ChooseTransferTypeDialog(int* transferType, BOOL* useForAll, LPCSTR fileName, CWnd* parent)
    : CDialog(IDD_CHOOSE_TRANSFER_TYPE, parent), m_transferType(transferType), m_useForAll(useForAll),
      m_fileName(fileName), m_extension(ExtensionOf(fileName))
{
}

CString ChooseTransferTypeDialog::ExtensionOf(LPCSTR fileName)
{
    const CString name(fileName);
    const int dot = name.ReverseFind('.');
    if (dot < 0)
        return CString();
    // For "a.tar.gz" dot is 5 and the result is "gz"; for "name." Mid starts at the end and gives
    // an empty string, the same as a name without a dot.
    return name.Mid(dot + 1);
}

BOOL ChooseTransferTypeDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetCompactedPath(*this, IDC_CTT_NAME, m_fileName);
    // Any value but 1 preselects Binary, so a 0 passed in comes back as 2 when the user just
    // presses OK.
    CheckRadioButton(IDC_CTT_ASCII, IDC_CTT_BINARY, *m_transferType == 1 ? IDC_CTT_ASCII : IDC_CTT_BINARY);
    CheckDlgButton(IDC_CTT_ALWAYS_EXTENSION, BST_UNCHECKED);
    CheckDlgButton(IDC_CTT_ALL_UNKNOWN, BST_UNCHECKED);
    if (m_extension.IsEmpty())
        ::ShowWindow(::GetDlgItem(m_hWnd, IDC_CTT_ALWAYS_EXTENSION), SW_HIDE);
    return TRUE;
}

void ChooseTransferTypeDialog::OnOK()
{
    const int chosen = IsDlgButtonChecked(IDC_CTT_ASCII) == BST_CHECKED ? 1 : 2;
    *m_transferType = chosen;
    *m_useForAll = IsDlgButtonChecked(IDC_CTT_ALL_UNKNOWN) == BST_CHECKED;
    if (!m_extension.IsEmpty() && IsDlgButtonChecked(IDC_CTT_ALWAYS_EXTENSION) == BST_CHECKED)
        RememberForExtension(m_extension, chosen);
    EndDialog(IDOK);
}

void ChooseTransferTypeDialog::RememberForExtension(LPCSTR extension, int transferType, MIMETypeManager* table)
{
    if (table == nullptr) {
        table = AppFileTypes();
        if (table == nullptr)
            return;
    }
    const UINT warn = MB_OK | MB_ICONEXCLAMATION;
    // An extension that already has a type is changed in place, and no new record is added even
    // when that change fails.
    if (FileTypeRecord* owner = table->FindByExtension(extension)) {
        const int index = table->IndexOf(owner);
        if (index < 0)
            AfxMessageBox("The transfer type could not be changed due to an unknown error!", warn);
        else if (!table->SetTransferType(index, transferType))
            AfxMessageBox("Failed to change transfer type!", warn);
        return;
    }

    FileTypeRecord record;
    record.Add(extension);
    record.m_transferType.Set(transferType);
    record.m_defaultIconPath.Set("");
    record.m_defaultIconIndex.Set(0);
    record.m_application.Set("");
    record.m_remoteOpenAction.Set(1);
    CString name;
    name.Format("%s File", extension);
    // A result of 0 or more means the name is taken: with "txt File" and "txt File (2)" present,
    // the loop stops at "txt File (3)".
    for (int n = 2; table->FindByName(name, FALSE) >= 0; ++n)
        name.Format("%s File (%d)", extension, n);
    record.SetName(name);

    // Must be read before Merge, because the tests below compare with it: if there were 5 types,
    // index 5 means a new type and index 3 an existing one that took the record in.
    const int before = table->GetCount();
    const int index = table->Merge(record);
    // An extension the table cannot store (a "|", "\", "/", blank or control character) would
    // leave a new type without it: take such a type out again and report the failure.
    if (index >= before && table->FindByExtension(extension) != table->GetAt(index)) {
        table->RemoveAt(index);
        AfxMessageBox("A new file type could not be added for this extension.", warn);
        return;
    }
    if (index < 0)
        AfxMessageBox("A new file type could not be added for this extension.", warn);
    else if (index < before)
        AfxMessageBox("WARNING: the transfer type may have been changed for an existing file type.", warn);
}

INT_PTR AskTransferType(HWND parent, LPCSTR fileName, int& transferType, BOOL& useForAll)
{
    int type = transferType;
    BOOL all = useForAll;
    ChooseTransferTypeDialog dialog(&type, &all, fileName, CWnd::FromHandle(parent));
    const INT_PTR result = dialog.DoModal();
    if (result == IDOK) {
        transferType = type;
        useForAll = all;
    }
    return result;
}
