// OpenWithDialog: lets the user pick a local program for a remote file, from the programs the
// shell's associations name (one entry per program title) or any program file.
//
// The entry titled as the global "Open With Program Title" ("Notepad" when empty) is preselected
// near the middle of the list. With a transfer-type choice (the second template) the ASCII and
// Binary radios show and store the global "Open With Transfer Type".
#pragma once

#include "framework/arrays.h"
#include "framework/dialog.h"

class OpenWithDialog : public CDialog
{
public:
    // program: out, the chosen program's full path. transferType: out (1 ASCII, 2 binary), or
    // null for the dialog without the choice.
    OpenWithDialog(CString* program, int* transferType = nullptr, CWnd* parent = nullptr);

    // The candidate command lines of the shell's associations: the open command of every class
    // key of at least two characters that does not begin with "*", in registry order.
    static void ReadCandidateCommands(CStringArray& commands);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    void FillList();
    // Appends an entry; its data is an owned copy of the path. Returns its index.
    int AddProgram(LPCSTR title, LPCSTR path);
    void SelectAndCenter(int item);
    void OnOther();
    void OnDoubleClick(NMHDR* header, LRESULT* result);
    void OnDeleteItem(NMHDR* header, LRESULT* result);
    HWND List() const { return ::GetDlgItem(m_hWnd, 1298); }

    CString* m_program;
    int* m_transferType;

    DECLARE_MESSAGE_MAP()
};
