// NewSessionWizard: creates one saved session in four steps (server address, login, initial
// directory, name) on a SessionConfiguration whose parent folder is set. Pages write the record
// as they are left, so Back and Next keep what was typed; the caller stores the record when the
// wizard ends with Finish (ID_WIZFINISH).
#pragma once

#include "config/session_configuration.h"
#include "framework/cstring.h"
#include "framework/propsheet.h"
#include "paste_notify_edit.h"

class NewSessionWizard;

class NewSessionWizardPageIntro : public CPropertyPage
{
    DECLARE_DYNAMIC(NewSessionWizardPageIntro)
public:
    NewSessionWizardPageIntro();

protected:
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    LRESULT OnWizardNext() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    NewSessionWizard* Wizard() const;
    void UpdateButtons();
    bool RecognizeUrl();
    void Warn(LPCSTR text);

    PasteNotifyEdit m_host;
    bool m_warning = false;
};

class NewSessionWizardPageLogin : public CPropertyPage
{
    DECLARE_DYNAMIC(NewSessionWizardPageLogin)
public:
    NewSessionWizardPageLogin();

protected:
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    NewSessionWizard* Wizard() const;
    void Arrange(bool fill);

    CString m_anonymousPassword;
};

class NewSessionWizardPageDirectories : public CPropertyPage
{
    DECLARE_DYNAMIC(NewSessionWizardPageDirectories)
public:
    NewSessionWizardPageDirectories();

protected:
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    NewSessionWizard* Wizard() const;
};

class NewSessionWizardPageFinish : public CPropertyPage
{
    DECLARE_DYNAMIC(NewSessionWizardPageFinish)
public:
    NewSessionWizardPageFinish();

protected:
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnWizardFinish() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    NewSessionWizard* Wizard() const;
    void UpdateButtons();
};

class NewSessionWizard : public CPropertySheet
{
    DECLARE_DYNAMIC(NewSessionWizard)
public:
    NewSessionWizard(SessionConfiguration& configuration, CWnd* pParent = nullptr, UINT firstPage = 0);

    SessionConfiguration& Configuration() { return m_configuration; }

    enum { kBack = 1, kNext = 2, kFinish = 4 };
    // Buttons outside shown are hidden, the others shown and enabled by enabled; then no button
    // is the default push button.
    void ShowWizardButtons(DWORD shown, DWORD enabled);

    // Empty fails without a message; "/" and a name taken in the parent folder fail with one.
    bool ValidateSessionName(const CString& name);

protected:
    BOOL OnInitDialog() override;

private:
    SessionConfiguration& m_configuration;
    NewSessionWizardPageIntro m_intro;
    NewSessionWizardPageLogin m_login;
    NewSessionWizardPageDirectories m_directories;
    NewSessionWizardPageFinish m_finish;
};

inline constexpr char kWizardNameSlashMessage[] = "Invalid session name.\n\nSession names cannot contain: /";
