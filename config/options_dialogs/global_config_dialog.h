// GlobalConfigDlg: the "Global Configuration" property sheet over the live GlobalConfiguration,
// and the application's Options command around it.
//
// Pages in tab order: General, View, File Types, Firewall, Advanced. The sheet remembers for the
// rest of the run which page was on top when it closed, and opens there next time. Nothing is
// written to the configuration before OK; nothing is saved to the registry here.
#pragma once

#include "framework/propsheet.h"
#include "file_types_page.h"
#include "global_pages.h"

class GlobalConfiguration;
class MIMETypeManager;

class GlobalConfigDlg : public CPropertySheet
{
public:
    // Page indices.
    enum { kGeneralPage, kViewPage, kFileTypesPage, kFirewallPage, kAdvancedPage };

    GlobalConfigDlg(GlobalConfiguration* config, LPCSTR caption, CWnd* parent = nullptr, UINT selectPage = 0);

    // Remembers the page on top for the next opening.
    INT_PTR DoModal() override;

    // Whether the File Types page changed the file types (their icons to be refreshed).
    BOOL FileTypeIconsChanged() const { return m_fileTypesPage.FileTypeIconsChanged(); }

    // The page on top when the sheet last closed in this run (0 at first).
    static UINT GetLastActivePage() { return s_lastActivePage; }

private:
    GeneralGlobalPage m_generalPage;
    ViewGlobalPage m_viewPage;
    FileTypesPage m_fileTypesPage;
    FirewallGlobalPage m_firewallPage;
    AdvancedGlobalPage m_advancedPage;

    static UINT s_lastActivePage;
};

// The Options command: runs the sheet over the application's configuration on the page that was
// on top last (or on startPage when given); after OK, when "Data Connection Type" changed, offers
// to make every saved session follow the global setting. IDOK or IDCANCEL.
INT_PTR RunGlobalOptions(CWnd* parent, int startPage = -1);
