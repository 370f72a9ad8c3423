// GlobalConfiguration: every program-wide setting of the client, one typed setting per value of
// the profile section "Global".
//
// The application makes the one instance at start-up by its run-time class; construction loads
// every setting at once (there is no separate Load), and the application calls Save once at
// exit. Other code reads the public members and changes them through their Set.
//
// Read-only keys (5, 35 and 51 to 55) keep what the registry held at start-up: Save never writes
// them. The list-view states moved to keys ending in " v2"; a v2 state without columns is
// replaced by the old key's state at load, and only the v2 key is written.
#pragma once

#include "framework/object.h"
#include "profile_settings.h"
#include "profile_string_list.h"
#include "synchronize_profile.h"

class GlobalConfiguration : public CObject
{
    DECLARE_DYNCREATE(GlobalConfiguration)
public:
    static constexpr const char* kSection = "Global";

    GlobalConfiguration();
    GlobalConfiguration(const GlobalConfiguration& other) = default;
    GlobalConfiguration& operator=(const GlobalConfiguration& other) = default;
    ~GlobalConfiguration() override = default;

    // Writes every key but the read-only and legacy ones, and the quick synchronize profile.
    // False when a write failed.
    BOOL Save();

    ProfileString m_sessionDatabasePath;        // 1 "Session Database Path"
    ProfileInt m_transferType;                  // 2 "Transfer Type"
    ProfileInt m_overwriteAction;               // 3 "Overwrite Action"
    ProfileString m_anonymousPassword;          // 4 "Anonymous Password"
    ProfileInt m_enableLogFile;                 // 5 "Enable Log File"
    ProfileString m_logFile;                    // 6 "Log File"
    ProfileInt m_logBufferSize;                 // 7 "Log Buffer Size"
    ProfileString m_initialLocalFolder;         // 8 "Initial Local Folder"
    ProfileString m_lastLocalDirectory;         // 9 "Last Local Directory"
    ProfileString m_cacheDirectory;             // 10 "Cache Directory"
    ProfileString m_defaultDownloadDirectory;   // 11 "Default Download Directory"
    ProfileString m_downloadDirectory;          // 12 "Download Directory"
    ProfileInt m_receiveBufferSize;             // 13 "Receive Buffer Size"
    ProfileInt m_sendBufferSize;                // 14 "Send Buffer Size"
    ProfileInt m_newSessionUsesWizard;          // 15 "New Session Uses Wizard"
    ProfileInt m_enableTransferLog;             // 16 "Enable Transfer Log"
    ProfileInt m_moveFilesToRecycleBin;         // 17 "Move Files To Recycle Bin"
    ProfileInt m_remoteEditUploadAction;        // 18 "Remote Edit Upload Action"
    ProfileInt m_keepAlive;                     // 19 "Keep Alive"
    ProfileInt m_dataConnectionType;            // 20 "Data Connection Type"
    ProfileInt m_disableServerToServerTransfers; // 21 "Disable Server To Server Transfers"
    ProfileInt m_closeOnDisconnect;             // 22 "Close on Disconnect"
    ProfileInt m_promptOnClose;                 // 23 "Prompt on Close"
    ProfileString m_openWithProgramTitle;       // 24 "Open With Program Title"
    ProfileInt m_openWithTransferType;          // 25 "Open With Transfer Type"
    ProfileInt m_restoreSessionDirectory;       // 26 "Restore Session Directory"
    ProfileInt m_retryAttempts;                 // 27 "Retry Attempts"
    ProfileInt m_retryDelay;                    // 28 "Retry Delay"
    ProfileInt m_hideDotFiles;                  // 29 "Hide Dot Files"
    ProfileInt m_displayLocalTimeForRemoteFiles; // 30 "Display Local Time for Remote Files"
    ProfileInt m_hideHiddenFiles;               // 31 "Hide Hidden Files"
    ProfileInt m_displayPathInTitleBar;         // 32 "Display Path in Title Bar"
    ProfileInt m_displayExplorerFilenames;      // 33 "Display Explorer Filenames"
    ProfileInt m_displayAttributesColumn;       // 34 "Display Attributes Column"
    ProfileInt m_retainFileVersionNumber;       // 35 "Retain File Version Number"
    ProfileInt m_connectDialogOnStartup;        // 36 "Connect Dialog on Startup"
    ProfileInt m_showDetailOnTooltip;           // 37 "Show Detail on Tooltip"
    ProfileString m_connectDialogExpandPath;    // 38 "Connect Dialog Expand Path"
    ProfileWindowPlacement m_connectDialogSize; // 39 "Connect Dialog Size"
    ProfileInt m_promptToResumeOnConnect;       // 40 "Prompt to Resume on Connect"
    ProfileInt m_toolbarStyle;                  // 41 "Toolbar Style"
    ProfileInt m_useFirewall;                   // 42 "Use Firewall"
    ProfileString m_firewallAddress;            // 43 "Firewall Address"
    ProfileInt m_firewallPort;                  // 44 "Firewall Port"
    ProfileString m_firewallUser;               // 45 "Firewall User"
    ProfileScrambledString m_firewallPassword;  // 46 "Firewall Password"
    ProfileInt m_firewallType;                  // 47 "Firewall Type"
    ProfileInt m_firewallVersion;               // 48 "Firewall Version"
    ProfileStringList m_firewallDomainExclusionList; // 49 "Firewall Domain Exclusion List"
    SynchronizeProfile m_quickSynchronize;      // 50 "Quick Synchronize"
    ProfileInt m_logCommandTextColor;           // 51 "Log Command Text Color"
    ProfileInt m_logResponseTextColor;          // 52 "Log Response Text Color"
    ProfileInt m_logStatusTextColor;            // 53 "Log Status Text Color"
    ProfileInt m_logWarningTextColor;           // 54 "Log Warning Text Color"
    ProfileInt m_logErrorTextColor;             // 55 "Log Error Text Color"
    ProfileWindowPlacement m_mainFrameWindowSize; // 56 "MainFrame Window Size"
    ProfileWindowPlacement m_localFrameWindowSize; // 57 "LocalFrame Window Size"
    ProfileWindowPlacement m_remoteFrameWindowSize; // 58 "RemoteFrame Window Size"
    ProfileWindowPlacement m_transferWindowPlacement; // 59 "Transfer Window Placement"
    ProfileListViewState m_localListViewState;  // 60 "Local ListView State v2"
    ProfileListViewState m_remoteListViewState; // 61 "Remote ListView State v2"
    ProfileFrameState m_localExplorerFrameState; // 62 "Local ExplorerFrame State"
    ProfileFrameState m_remoteExplorerFrameState; // 63 "Remote ExplorerFrame State"
    ProfileWindowPlacement m_synchronizeWindowPlacement; // 64 "Synchronize Window Placement"
    ProfileFrameState m_synchronizeExplorerFrameState; // 65 "Synchronize ExplorerFrame State"
    ProfileListViewState m_synchronizeListViewState; // 66 "Synchronize ListView State"

private:
    void Load();
    // A v2 list-view state without columns takes the state of its legacy key.
    static void ConvertLegacyListViewState(ProfileListViewState& state, LPCSTR legacyKey);
};
