// The Quick Synchronize dialog (the first task of the quick-synchronize profile: a local
// path, a saved session and its remote folder, the direction and the subfolder flag) and the
// Manual Upload dialog (a local file, the remote name and the transfer type).
#pragma once

#include "config/synchronize_profile.h"
#include "framework/dialog.h"

class QuickSynchronizeDialog : public CDialog
{
public:
    enum Direction { kUploadOnly, kDownloadOnly, kMirror };

    explicit QuickSynchronizeDialog(SynchronizeProfile& profile, CWnd* pParent = nullptr);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnBrowseLocal();
    void OnBrowseSession();

    DECLARE_MESSAGE_MAP()

private:
    // A warning and the focus back to the field; FALSE.
    BOOL Refuse(LPCSTR message, int field);

    SynchronizeProfile& m_profile;
};

class ManualUploadDialog : public CDialog
{
public:
    ManualUploadDialog(CString& remoteName, CString& localPath, int& transferType, CWnd* pParent = nullptr);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnBrowse();

    DECLARE_MESSAGE_MAP()

private:
    CString& m_remoteName;
    CString& m_localPath;
    int& m_transferType;
};
