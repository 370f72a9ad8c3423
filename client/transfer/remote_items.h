// Remote items pasted or dropped on the local window: a "FilePropertyList" block read, checked
// and turned into a download through the transfer window.
#pragma once

#include <windows.h>

#include "framework/cstring.h"

class FileSystemCacheNode;

// The folder a paste or drop onto target means: a plain file stands for its folder, a
// file-system folder for itself; FALSE for any other target (a drive's parent, a special
// folder). Never the file itself, so a download can never write over the file it was dropped on.
BOOL LocalDropFolder(FileSystemCacheNode* target, CString& folder);

// Reads the block and starts the download of its items into the folder target means, with the
// transfer type (1 ASCII, 2 binary, -1 by file type). Refusals are shown (another process, a
// closed source session, a damaged block, no folder) and give FALSE; so does a Cancel at the
// unresolved-link question.
BOOL AcceptRemoteItems(HGLOBAL block, FileSystemCacheNode* target, int transferType);
