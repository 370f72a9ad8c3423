// SessionConfigurationDlg: the "Session Configuration" sheet over one SessionConfiguration, in
// three pages: General (name, description, local folders; not for quick-connect records), Site
// (host, port, initial directory, login) and Advanced (server system, time zone, listing and data
// connection options, file creation mask). Pages check what the user typed when they are left
// and write the record at OK; the caller saves the record.
#pragma once

#include "config/session_configuration.h"
#include "framework/cstring.h"
#include "framework/propsheet.h"
#include "ftp/timezone_table.h"
#include "paste_notify_edit.h"

class GeneralPage : public CPropertyPage
{
    DECLARE_DYNAMIC(GeneralPage)
public:
    explicit GeneralPage(SessionConfiguration* record);

    // The name checks of the page: blanks cut; no "/", not empty, unique within the folder
    // (the session database is opened for the check). Null when name passes, else the message.
    static LPCSTR CheckName(const SessionConfiguration& record, CString& name);

protected:
    BOOL OnInitDialog() override;
    BOOL OnKillActive() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    SessionConfiguration* m_record;
};

class SitePage : public CPropertyPage
{
    DECLARE_DYNAMIC(SitePage)
public:
    explicit SitePage(SessionConfiguration* record);

protected:
    BOOL OnInitDialog() override;
    BOOL OnKillActive() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void SetUpControls(bool refill);
    bool RecognizeUrl();
    void UpdateOkButton();
    void Warn(LPCSTR text);

    SessionConfiguration* m_record;
    CString m_anonymousPassword;
    PasteNotifyEdit m_host;
    bool m_warning = false;
};

class AdvancedPage : public CPropertyPage
{
    DECLARE_DYNAMIC(AdvancedPage)
public:
    explicit AdvancedPage(SessionConfiguration* record);

    // The file creation mask check: null when the text is accepted, else the message.
    static LPCSTR CheckMask(const CString& mask);

protected:
    BOOL OnInitDialog() override;
    BOOL OnKillActive() override;
    void OnOK() override;

private:
    SessionConfiguration* m_record;
    TimeZoneTable m_zones;
};

class SessionConfigurationDlg : public CPropertySheet
{
    DECLARE_DYNAMIC(SessionConfigurationDlg)
public:
    SessionConfigurationDlg(SessionConfiguration& record, LPCSTR title, CWnd* pParent = nullptr, UINT startPage = 0);

    // The caption the sheet shows for a record and title.
    static CString CaptionFor(const SessionConfiguration& record, LPCSTR title);
    // The page that was active when the last sheet closed (callers pass it as start page).
    static UINT LastActivePage();

    INT_PTR DoModal() override;

protected:
    BOOL OnInitDialog() override;

private:
    SessionConfiguration& m_record;
    GeneralPage m_general;
    SitePage m_site;
    AdvancedPage m_advanced;
};

// The operating-system list of the Advanced page, in order, with the record's codes.
struct OperatingSystemEntry
{
    const char* text;
    int code;
};
extern const OperatingSystemEntry kOperatingSystems[12];

inline constexpr char kSessionNameSlashMessage[] = "Session names cannot contain: /";
inline constexpr char kSessionNameEmptyMessage[] = "Invalid session name.\n\nSession name must be non-empty.";
inline constexpr char kSessionNameUniqueMessage[] = "Invalid session name.\n\nSession name must be unique within a folder.";
