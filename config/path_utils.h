// Local path helpers shared by the dialogs and views: checking and splitting paths, and picking
// a folder. Messages to the user go through the framework's prompt seam (AfxMessageBox).
#pragma once

#include <windows.h>

#include "framework/cstring.h"

// A bare drive: "C:" or "C:\". driveExists tells whether the drive's root exists.
bool IsDriveRootPath(LPCSTR path, bool& driveExists);
// A bare drive of an existing drive.
bool IsDriveRootPath(LPCSTR path);

// Whether the path exists (and is a directory, when wantDirectory). findData is filled for a
// found entry. A ":" anywhere but the second character means no; one trailing "\" is ignored.
bool PathExists(LPCSTR path, WIN32_FIND_DATAA* findData, bool wantDirectory);

// Checks a folder typed by the user and offers to fix it: bare drive gets its "\", a name
// without any "\" may become its full path, a missing folder may be created (one level).
// True when the folder is usable; path may be replaced.
bool ValidateDirectory(HWND owner, CString& path);

// folder = drive + directory (its trailing "\" removed unless it is the only character),
// fileName = base name + extension. Any length.
void SplitPath(LPCSTR path, CString& folder, CString& fileName);

// Splits the path of a file dialog: true when the folder is an existing directory (or the path
// names an existing file).
bool SplitFileDialogPath(LPCSTR path, CString& folder, CString& fileName);

// Lets the user pick a folder, starting at path: the shell's folder browser when the platform
// has it, else an Open dialog. True when a folder was picked (path set; emptied, with a
// message, when the pick has no file-system path).
bool BrowseForFolder(HWND owner, LPCSTR title, CString& path);
