// The Global Configuration sheet and the Options command (see global_config_dialog.h).
#include "global_config_dialog.h"

#include "appcontext/app_context.h"
#include "config/global_configuration.h"
#include "config/mime_type_manager.h"
#include "config/session_database.h"
#include "framework/prompt_hook.h"

// Runs the settings sheet directly on the application's live configuration and remembers the page
// on top when it closes. RunGlobalOptions copies the configuration, lets the pages write to the
// original on OK, then compares the two to decide whether to ask about the saved sessions.
UINT GlobalConfigDlg::s_lastActivePage = 0;

namespace {

CImageList* AppSmallImages()
{
    AppContext* context = GetAppContext();
    return context != nullptr ? context->GetSmallImageList() : nullptr;
}

}  // namespace

GlobalConfigDlg::GlobalConfigDlg(GlobalConfiguration* config, LPCSTR caption, CWnd* parent, UINT selectPage)
    : CPropertySheet(caption, parent, selectPage), m_generalPage(config), m_viewPage(config),
      m_fileTypesPage(AppFileTypes(), AppSmallImages()), m_firewallPage(config), m_advancedPage(config)
{
    m_psh.dwFlags |= PSH_NOAPPLYNOW;
    // The order must match the page enum in the header, since s_lastActivePage and startPage are
    // plain indices into it.
    AddPage(&m_generalPage);
    AddPage(&m_viewPage);
    AddPage(&m_fileTypesPage);
    AddPage(&m_firewallPage);
    AddPage(&m_advancedPage);
}

INT_PTR GlobalConfigDlg::DoModal()
{
    const INT_PTR result = CPropertySheet::DoModal();
    // Done after Cancel as well as after OK.
    const int last = GetActiveIndex();
    if (last >= 0 && last < GetPageCount())
        s_lastActivePage = static_cast<UINT>(last);
    return result;
}

INT_PTR RunGlobalOptions(CWnd* parent, int startPage)
{
    GlobalConfiguration* config = AppGlobalConfiguration();
    if (config == nullptr)
        return IDCANCEL;
    // Taken before the sheet runs, because OK overwrites *config and the old connection type would
    // be lost.
    const GlobalConfiguration snapshot(*config);
    const UINT page = startPage >= 0 ? static_cast<UINT>(startPage) : GlobalConfigDlg::GetLastActivePage();
    GlobalConfigDlg sheet(config, "Global Configuration", parent, page);
    const INT_PTR result = sheet.DoModal();
    if (result != IDOK)
        return result;
    if (snapshot.m_dataConnectionType != config->m_dataConnectionType
        && AfxMessageBox("Would you like to change all session profiles to use the new, global, PASV setting?",
                         MB_YESNO | MB_ICONQUESTION)
               == IDYES) {
        SessionDatabase database;
        database.SetIntValueInAllSessions("Use Data Connection Type", 0);
    }
    return result;
}
