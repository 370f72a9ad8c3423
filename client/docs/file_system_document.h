// FileSystemDocument: what the local and the remote Explorer documents share: the 32-bit handle
// id that names the document in clipboard blocks, transfer requests and edited-file records
// (never a pointer), and the notification that the global settings changed.
#pragma once

#include "framework/document.h"

class GlobalConfiguration;

class FileSystemDocument : public CDocument
{
    DECLARE_DYNAMIC(FileSystemDocument)
public:
    FileSystemDocument();

    DWORD GetHandleId() const { return m_handleId; }

    // The settings changed from previous to current (Global Configuration, Hide Dot Files).
    virtual void OnSettingsChanged(const GlobalConfiguration& previous, const GlobalConfiguration& current);
    // How many times OnSettingsChanged was called (the views' refresh comes with them).
    int GetSettingsChangeCount() const { return m_settingsChanges; }

private:
    DWORD m_handleId;
    int m_settingsChanges = 0;
};

// The next document handle id: the instance handle's low 32 bits plus a process-wide counter
// that starts at 1; never 0.
DWORD NextDocumentHandleId();
