// GlobalConfiguration: see global_configuration.h.
#include "global_configuration.h"

// Holds the program-wide settings in memory between one read of the profile section and a later
// write. The constructor runs Load, which gives each member its key and its default and then fills
// two list-view states from older keys where needed. Save passes only the section, so it relies on
// the keys the members got in Load. A new setting therefore needs a member, a line in Load and,
// unless it is to stay read-only, a line in Save.
IMPLEMENT_DYNCREATE(GlobalConfiguration, CObject)

GlobalConfiguration::GlobalConfiguration()
{
    // Creation by run-time class uses this default constructor, so such an instance is loaded
    // before anyone sees it. The copy constructor is defaulted and takes the other object's values
    // without reading the profile again.
    Load();
}

// Takes over an older saved layout once. A state that already has columns is left alone, so the
// legacy key counts only until a state with columns has been saved under the new key. The legacy
// value itself is neither changed nor removed here.
void GlobalConfiguration::ConvertLegacyListViewState(ProfileListViewState& state, LPCSTR legacyKey)
{
    if (state.m_columnCount != 0)
        return;
    ProfileListViewState legacy;
    legacy.Load(kSection, legacyKey, "");
    const CString key = state.m_text.m_key;  // stays the v2 key
    // The assignment replaces the whole state, its text setting and that setting's key included.
    // The key is therefore saved before and put back after; without that, Save would write the
    // local list's state to "Local ListView State" instead of "Local ListView State v2", and the
    // next start would find the v2 state still without columns.
    state = legacy;
    state.m_text.m_key = key;
}

// Table order is the order of loading.
void GlobalConfiguration::Load()
{
    // The key texts are the stored format: changing one makes the program miss the value a user
    // already has and start from the default given here. Save does not repeat these texts, so a
    // key is spelled in this one place.
    m_sessionDatabasePath.Load(kSection, "Session Database Path", "");
    m_transferType.Load(kSection, "Transfer Type", 0);
    m_overwriteAction.Load(kSection, "Overwrite Action", 0);
    m_anonymousPassword.Load(kSection, "Anonymous Password", "");
    // Has no line in Save, so a change made while the program runs lasts only for that run. The
    // log file's name, next to it, is saved.
    m_enableLogFile.Load(kSection, "Enable Log File", 0);
    m_logFile.Load(kSection, "Log File", "");
    m_logBufferSize.Load(kSection, "Log Buffer Size", 500);
    m_initialLocalFolder.Load(kSection, "Initial Local Folder", "");
    m_lastLocalDirectory.Load(kSection, "Last Local Directory", "");
    m_cacheDirectory.Load(kSection, "Cache Directory", "");
    m_defaultDownloadDirectory.Load(kSection, "Default Download Directory", "");
    m_downloadDirectory.Load(kSection, "Download Directory", "");
    m_receiveBufferSize.Load(kSection, "Receive Buffer Size", -1);
    m_sendBufferSize.Load(kSection, "Send Buffer Size", -1);
    m_newSessionUsesWizard.Load(kSection, "New Session Uses Wizard", 1);
    m_enableTransferLog.Load(kSection, "Enable Transfer Log", 1);
    m_moveFilesToRecycleBin.Load(kSection, "Move Files To Recycle Bin", 1);
    m_remoteEditUploadAction.Load(kSection, "Remote Edit Upload Action", 0);
    m_keepAlive.Load(kSection, "Keep Alive", 0);
    m_dataConnectionType.Load(kSection, "Data Connection Type", 2);
    m_disableServerToServerTransfers.Load(kSection, "Disable Server To Server Transfers", 0);
    m_closeOnDisconnect.Load(kSection, "Close on Disconnect", 0);
    m_promptOnClose.Load(kSection, "Prompt on Close", 1);
    m_openWithProgramTitle.Load(kSection, "Open With Program Title", "Notepad");
    m_openWithTransferType.Load(kSection, "Open With Transfer Type", 1);
    m_restoreSessionDirectory.Load(kSection, "Restore Session Directory", 0);
    m_retryAttempts.Load(kSection, "Retry Attempts", 10);
    m_retryDelay.Load(kSection, "Retry Delay", 5);
    m_hideDotFiles.Load(kSection, "Hide Dot Files", 1);
    m_displayLocalTimeForRemoteFiles.Load(kSection, "Display Local Time for Remote Files", 0);
    m_hideHiddenFiles.Load(kSection, "Hide Hidden Files", 0);
    m_displayPathInTitleBar.Load(kSection, "Display Path in Title Bar", 0);
    m_displayExplorerFilenames.Load(kSection, "Display Explorer Filenames", 0);
    m_displayAttributesColumn.Load(kSection, "Display Attributes Column", 0);
    // Read here but not written back by Save, like "Enable Log File".
    m_retainFileVersionNumber.Load(kSection, "Retain File Version Number", 0);
    m_connectDialogOnStartup.Load(kSection, "Connect Dialog on Startup", 1);
    m_showDetailOnTooltip.Load(kSection, "Show Detail on Tooltip", 1);
    m_connectDialogExpandPath.Load(kSection, "Connect Dialog Expand Path", "");
    // Window placements are loaded without a default argument, unlike the numbers and strings, so
    // what a missing value means is left to their type. The quick synchronize profile is loaded
    // the same way.
    m_connectDialogSize.Load(kSection, "Connect Dialog Size");
    m_promptToResumeOnConnect.Load(kSection, "Prompt to Resume on Connect", 1);
    m_toolbarStyle.Load(kSection, "Toolbar Style", 2048);
    m_useFirewall.Load(kSection, "Use Firewall", 0);
    m_firewallAddress.Load(kSection, "Firewall Address", "");
    m_firewallPort.Load(kSection, "Firewall Port", 0);
    m_firewallUser.Load(kSection, "Firewall User", "");
    m_firewallPassword.Load(kSection, "Firewall Password", "");
    m_firewallType.Load(kSection, "Firewall Type", 0);
    m_firewallVersion.Load(kSection, "Firewall Version", -1);
    m_firewallDomainExclusionList.Load(kSection, "Firewall Domain Exclusion List", "");
    m_quickSynchronize.Load(kSection, "Quick Synchronize");
    // The five log colours default to -1 and are not written by Save; a value put in the profile
    // by other means is picked up at the next start.
    m_logCommandTextColor.Load(kSection, "Log Command Text Color", -1);
    m_logResponseTextColor.Load(kSection, "Log Response Text Color", -1);
    m_logStatusTextColor.Load(kSection, "Log Status Text Color", -1);
    m_logWarningTextColor.Load(kSection, "Log Warning Text Color", -1);
    m_logErrorTextColor.Load(kSection, "Log Error Text Color", -1);
    m_mainFrameWindowSize.Load(kSection, "MainFrame Window Size");
    m_localFrameWindowSize.Load(kSection, "LocalFrame Window Size");
    m_remoteFrameWindowSize.Load(kSection, "RemoteFrame Window Size");
    m_transferWindowPlacement.Load(kSection, "Transfer Window Placement");
    m_localListViewState.Load(kSection, "Local ListView State v2", "");
    m_remoteListViewState.Load(kSection, "Remote ListView State v2", "");
    // The frame states take their default as text. The local and remote defaults differ only in
    // the second number, -1 against 1000.
    m_localExplorerFrameState.Load(kSection, "Local ExplorerFrame State", "1,-1,200");
    m_remoteExplorerFrameState.Load(kSection, "Remote ExplorerFrame State", "1,1000,200");
    m_synchronizeWindowPlacement.Load(kSection, "Synchronize Window Placement");
    m_synchronizeExplorerFrameState.Load(kSection, "Synchronize ExplorerFrame State", "1,0,-1");
    m_synchronizeListViewState.Load(kSection, "Synchronize ListView State", "");

    // Has to come after both v2 states are loaded, because the test looks at their column count
    // and the conversion keeps the key they were loaded with. The synchronize list is left out, as
    // its key has no v2 form.
    ConvertLegacyListViewState(m_localListViewState, "Local ListView State");
    ConvertLegacyListViewState(m_remoteListViewState, "Remote ListView State");
}

// Tries every write even after one has failed and returns FALSE if at least one did. Writes that
// succeeded are not undone, so FALSE can mean a partly updated section.
BOOL GlobalConfiguration::Save()
{
    bool ok = true;
    // The call stands left of && on purpose. With ok already false, "ok && Save" would skip the
    // write, while "Save && ok" still makes it and keeps the result false: a success after a
    // failure gives true && false, which is false.
    ok = m_sessionDatabasePath.Save(kSection) && ok;
    ok = m_transferType.Save(kSection) && ok;
    ok = m_overwriteAction.Save(kSection) && ok;
    ok = m_anonymousPassword.Save(kSection) && ok;
    // "Enable Log File" comes before this one in Load and is passed over here, since it is
    // read-only.
    ok = m_logFile.Save(kSection) && ok;
    ok = m_logBufferSize.Save(kSection) && ok;
    ok = m_initialLocalFolder.Save(kSection) && ok;
    ok = m_lastLocalDirectory.Save(kSection) && ok;
    ok = m_cacheDirectory.Save(kSection) && ok;
    ok = m_defaultDownloadDirectory.Save(kSection) && ok;
    ok = m_downloadDirectory.Save(kSection) && ok;
    ok = m_receiveBufferSize.Save(kSection) && ok;
    ok = m_sendBufferSize.Save(kSection) && ok;
    ok = m_newSessionUsesWizard.Save(kSection) && ok;
    ok = m_enableTransferLog.Save(kSection) && ok;
    ok = m_moveFilesToRecycleBin.Save(kSection) && ok;
    ok = m_remoteEditUploadAction.Save(kSection) && ok;
    ok = m_keepAlive.Save(kSection) && ok;
    ok = m_dataConnectionType.Save(kSection) && ok;
    ok = m_disableServerToServerTransfers.Save(kSection) && ok;
    ok = m_closeOnDisconnect.Save(kSection) && ok;
    ok = m_promptOnClose.Save(kSection) && ok;
    ok = m_openWithProgramTitle.Save(kSection) && ok;
    ok = m_openWithTransferType.Save(kSection) && ok;
    ok = m_restoreSessionDirectory.Save(kSection) && ok;
    ok = m_retryAttempts.Save(kSection) && ok;
    ok = m_retryDelay.Save(kSection) && ok;
    ok = m_hideDotFiles.Save(kSection) && ok;
    ok = m_displayLocalTimeForRemoteFiles.Save(kSection) && ok;
    ok = m_hideHiddenFiles.Save(kSection) && ok;
    ok = m_displayPathInTitleBar.Save(kSection) && ok;
    ok = m_displayExplorerFilenames.Save(kSection) && ok;
    ok = m_displayAttributesColumn.Save(kSection) && ok;
    // "Retain File Version Number" is passed over before this line for the same reason.
    ok = m_connectDialogOnStartup.Save(kSection) && ok;
    ok = m_showDetailOnTooltip.Save(kSection) && ok;
    ok = m_connectDialogExpandPath.Save(kSection) && ok;
    ok = m_connectDialogSize.Save(kSection) && ok;
    ok = m_promptToResumeOnConnect.Save(kSection) && ok;
    ok = m_toolbarStyle.Save(kSection) && ok;
    ok = m_useFirewall.Save(kSection) && ok;
    ok = m_firewallAddress.Save(kSection) && ok;
    ok = m_firewallPort.Save(kSection) && ok;
    ok = m_firewallUser.Save(kSection) && ok;
    ok = m_firewallPassword.Save(kSection) && ok;
    ok = m_firewallType.Save(kSection) && ok;
    ok = m_firewallVersion.Save(kSection) && ok;
    ok = m_firewallDomainExclusionList.Save(kSection) && ok;
    ok = m_quickSynchronize.Save(kSection) && ok;
    // The log text colours, loaded between the quick synchronize profile and this placement, are
    // left out as read-only.
    ok = m_mainFrameWindowSize.Save(kSection) && ok;
    ok = m_localFrameWindowSize.Save(kSection) && ok;
    ok = m_remoteFrameWindowSize.Save(kSection) && ok;
    ok = m_transferWindowPlacement.Save(kSection) && ok;
    // Goes to the v2 key even when the state came from the legacy key, because the conversion
    // restored the key. This write is what completes the move to the new key.
    ok = m_localListViewState.Save(kSection) && ok;
    ok = m_remoteListViewState.Save(kSection) && ok;
    ok = m_localExplorerFrameState.Save(kSection) && ok;
    ok = m_remoteExplorerFrameState.Save(kSection) && ok;
    ok = m_synchronizeWindowPlacement.Save(kSection) && ok;
    ok = m_synchronizeExplorerFrameState.Save(kSection) && ok;
    ok = m_synchronizeListViewState.Save(kSection) && ok;
    return ok ? TRUE : FALSE;
}
