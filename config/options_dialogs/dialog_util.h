// Small helpers shared by the dialogs of this folder.
#pragma once

#include <windows.h>

#include "framework/cstring.h"

class CWnd;

// Shows a path in a static control: shortened to the control's width in its font, then every
// "&" doubled so that it shows literally.
void SetCompactedPath(CWnd& dialog, int controlId, LPCSTR path);
// Shows or hides a control of the dialog, and enables or disables it.
void ShowControl(CWnd& dialog, int controlId, bool visible);
void EnableControl(CWnd& dialog, int controlId, bool enabled);
// "%llu bytes": sizes are 64 bits wide.
CString FormatByteCount(ULONGLONG size);
