// Two yes/no questions of the transfers: Confirm Upload (a locally edited copy of a remote file
// may be uploaded) and Resume Transfer (a transfer of this site was interrupted earlier).
#pragma once

#include "framework/dialog.h"

class FileObject;
class ServerDialect;

class ConfirmUploadDialog : public CDialog
{
public:
    // doNotShow: the "Do not show this dialog" box, in and out (on Yes and No).
    explicit ConfirmUploadDialog(BOOL* doNotShow, CWnd* parent = nullptr);

    // The remote item and what is used of its session: the dialect that builds its full path
    // and the host address. A null dialect means no session: name and path stay empty.
    void SetItem(const FileObject* item, const ServerDialect* dialect, LPCSTR hostAddress);

protected:
    BOOL OnInitDialog() override;

private:
    void Close(int result);
    void OnYes() { Close(IDYES); }
    void OnNo() { Close(IDNO); }

    BOOL* m_doNotShow;
    const FileObject* m_item = nullptr;
    const ServerDialect* m_dialect = nullptr;
    CString m_host;

    DECLARE_MESSAGE_MAP()
};

class ResumeTransferDialog : public CDialog
{
public:
    // answer: 0 resume now, 1 later, 2 never; showAgain: "Show this dialog in the future".
    ResumeTransferDialog(LPCSTR from, LPCSTR to, int* answer, BOOL* showAgain, CWnd* parent = nullptr);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    CString m_from;
    CString m_to;
    int* m_answer;
    BOOL* m_showAgain;
};

// Plain-data calls. ConfirmUpload: IDYES or IDNO (doNotShow updated). ResumeTransfer: IDOK
// (answer and showAgain set) or IDCANCEL.
INT_PTR AskConfirmUpload(HWND parent, const FileObject* item, const ServerDialect* dialect, LPCSTR hostAddress,
                         BOOL& doNotShow);
INT_PTR AskResumeTransfer(HWND parent, LPCSTR from, LPCSTR to, int& answer, BOOL& showAgain);
