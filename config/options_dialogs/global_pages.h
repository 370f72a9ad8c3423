// The pages of the Global Configuration sheet that edit plain settings: General, View, Firewall
// and Advanced (the File Types page is in file_types_page.h).
//
// Each page copies its settings into members when it is made, shows them when first shown,
// checks them when the user leaves it (a failure keeps the page, with the focus on the field),
// and writes every field back through Set when the sheet closes with OK. Cancel writes nothing.
#pragma once

#include <vector>

#include "framework/propsheet.h"

class GlobalConfiguration;

// --- General ------------------------------------------------------------------------------------

class GeneralGlobalPage : public CPropertyPage
{
public:
    explicit GeneralGlobalPage(GlobalConfiguration* config);

protected:
    BOOL OnInitDialog() override;
    BOOL OnKillActive() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* pDX) override;

private:
    void OnBrowseDownload();

    GlobalConfiguration* m_config;
    int m_transferType;      // combo index: ASCII, Binary, Prompt
    int m_overwriteAction;   // combo index 0-3
    int m_promptResume;
    int m_promptOnClose;
    int m_closeOnDisconnect;
    int m_restoreDirectory;
    CString m_anonymousPassword;
    CString m_downloadDirectory;
    int m_retryAttempts;
    int m_retryDelay;

    DECLARE_MESSAGE_MAP()
};

// --- View ---------------------------------------------------------------------------------------

class ViewGlobalPage : public CPropertyPage
{
public:
    explicit ViewGlobalPage(GlobalConfiguration* config);

protected:
    BOOL OnInitDialog() override;
    BOOL OnKillActive() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* pDX) override;

private:
    void OnBrowseFolder();

    GlobalConfiguration* m_config;
    int m_hideDotFiles;
    int m_pathInTitle;
    int m_hideHidden;
    int m_explorerNames;
    int m_attributesColumn;
    int m_localTime;
    CString m_initialFolder;
    int m_logBufferSize;

    DECLARE_MESSAGE_MAP()
};

// --- Firewall -----------------------------------------------------------------------------------

// One kind of the firewall list and the three settings it stands for.
struct FirewallKind
{
    const char* text;
    int useFirewall;
    int type;
    int version;
    int defaultPort;     // 0: the port text is emptied on selection
    bool loginRequired;  // user and password enabled and required
};
extern const FirewallKind kFirewallKinds[9];
// The list item for stored settings (the rule of opening the page: by type, and for SOCKS by
// version).
int FirewallKindIndex(int type, int version);

class FirewallGlobalPage : public CPropertyPage
{
public:
    explicit FirewallGlobalPage(GlobalConfiguration* config);

protected:
    BOOL OnInitDialog() override;
    BOOL OnKillActive() override;
    void OnOK() override;

private:
    void OnKindChanged();
    void EnableFields();
    void OnAdd();
    void OnRemove();
    void OnEdit();
    void OnBeginLabelEdit(NMHDR* header, LRESULT* result);
    void OnEndLabelEdit(NMHDR* header, LRESULT* result);
    // Address, port, user, password and list read from the controls.
    void ReadFields();
    HWND List() const { return ::GetDlgItem(m_hWnd, 1272); }

    GlobalConfiguration* m_config;
    int m_kind;
    CString m_address;
    CString m_port;
    CString m_user;
    CString m_password;
    std::vector<CString> m_exclusions;

    DECLARE_MESSAGE_MAP()
};

// --- Advanced -----------------------------------------------------------------------------------

class AdvancedGlobalPage : public CPropertyPage
{
public:
    explicit AdvancedGlobalPage(GlobalConfiguration* config);

protected:
    BOOL OnInitDialog() override;
    BOOL OnKillActive() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* pDX) override;

private:
    void EnableFields();
    void OnBrowseCache();
    void OnBrowseLogFile();
    // A chosen size outside 1024-65536: message, whole text selected; false.
    bool CheckSize(int radio, int edit);

    GlobalConfiguration* m_config;
    int m_receiveSized;  // radio index: 0 system default, 1 size
    CString m_receiveSize;
    int m_sendSized;
    CString m_sendSize;
    CString m_cacheDirectory;
    int m_newSessionWizard;
    int m_transferLog;
    int m_recycleBin;
    int m_keepAlive;
    int m_pasv;
    int m_noServerToServer;
    int m_enableLogFile;
    CString m_logFile;

    DECLARE_MESSAGE_MAP()
};
