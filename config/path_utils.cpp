// Local path helpers: see path_utils.h.
#include "path_utils.h"

#include <shlobj.h>

#include <cstring>
#include <string>

#include "appcontext/app_context.h"
#include "framework/commdialogs.h"
#include "framework/prompt_hook.h"

namespace {

// A message box owned by owner, through the prompt seam.
int Ask(HWND owner, LPCSTR text, UINT type)
{
    PromptRequest request;
    request.text = text;
    request.type = type;
    request.owner = owner;
    // The callback captures the parameters by reference, so it is valid only while this call is
    // running.
    return RunPrompt(request, [&]() { return MessageBoxA(owner, text, "Quillon", type); });
}

// Accepts a colon only at index 1. "C:\a" gives false, while "C:\a:b" gives true because of the
// colon at index 4, as does a path that starts with a colon.
bool HasColonBeyondDrive(LPCSTR path)
{
    const char* colon = strchr(path, ':');
    while (colon != nullptr) {
        if (colon - path != 1)
            return true;
        colon = strchr(colon + 1, ':');
    }
    return false;
}

}  // namespace

// Tells the form of the path apart from the state of the drive: the result says whether the text
// is "X:" or "X:\", and driveExists whether that drive is present. "C:docs" and "C:\docs" are not
// roots. driveExists is cleared first, so it is defined on each return.
bool IsDriveRootPath(LPCSTR path, bool& driveExists)
{
    driveExists = false;
    if (path == nullptr)
        return false;
    const size_t length = strlen(path);
    if (length < 2 || path[1] != ':')
        return false;
    if (!(length == 2 || (length == 3 && path[2] == '\\')))
        return false;
    // GetDriveTypeA needs the trailing backslash, so the root is rebuilt in full even when the
    // path was just "C:".
    char root[4] = { path[0], ':', '\\', '\0' };
    driveExists = GetDriveTypeA(root) != DRIVE_NO_ROOT_DIR;
    return true;
}

bool IsDriveRootPath(LPCSTR path)
{
    bool exists = false;
    return IsDriveRootPath(path, exists) && exists;
}

bool PathExists(LPCSTR path, WIN32_FIND_DATAA* findData, bool wantDirectory)
{
    if (path == nullptr || *path == '\0' || HasColonBeyondDrive(path))
        return false;
    bool driveExists = false;
    // A drive root is answered here because FindFirstFileA can't look one up. findData is not
    // filled in this case, so callers that read it must handle roots themselves.
    if (IsDriveRootPath(path, driveExists))
        return driveExists;
    std::string name(path);
    // FindFirstFileA fails on a name that ends in a backslash, so "C:\docs\" is looked up as
    // "C:\docs".
    if (name.size() > 1 && name.back() == '\\')
        name.pop_back();
    if (name.find_first_of("*?") != std::string::npos)
        return false;  // a search pattern, not a name
    WIN32_FIND_DATAA local;
    WIN32_FIND_DATAA& fd = findData != nullptr ? *findData : local;
    HANDLE h = FindFirstFileA(name.c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    FindClose(h);
    if (wantDirectory)
        return (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return true;
}

// Returns true when the entry can be used, and may change path on the way. Problems are reported
// to the user here, so callers need no message of their own; answering No to a question also
// returns false.
bool ValidateDirectory(HWND owner, CString& path)
{
    const UINT warn = MB_OK | MB_ICONEXCLAMATION;
    const UINT ask = MB_YESNO | MB_ICONEXCLAMATION;
    if (HasColonBeyondDrive(path)) {
        Ask(owner, "Invalid directory specified.", warn);
        return false;
    }
    bool driveExists = false;
    if (IsDriveRootPath(path, driveExists)) {
        if (!driveExists) {
            Ask(owner, "Invalid drive specified.", warn);
            return false;
        }
        if (path.GetLength() == 2)
            path += '\\';
        return true;
    }
    // An entry without any backslash is resolved against the current directory: with C:\Work
    // current, "docs" becomes "C:\Work\docs". The replacement needs the user's consent.
    if (path.Find('\\') < 0) {
        char full[MAX_PATH];
        LPSTR filePart = nullptr;
        const DWORD length = GetFullPathNameA(path, MAX_PATH - 1, full, &filePart);
        // GetFullPathNameA returns 0 on failure and the needed size when the buffer is too small,
        // so a length that reaches the passed size means full holds no usable path.
        if (length == 0 || length >= MAX_PATH - 1) {
            Ask(owner, "Invalid directory specified.", warn);
            return false;
        }
        CString question;
        question.Format("The directory '%s' entered does not specify a full path.\n\nIts equivalent full path is "
                        "'%s'.\n\nWould you like to replace the entry with its full path?",
                        static_cast<LPCSTR>(path), full);
        if (Ask(owner, question, ask) != IDYES)
            return false;
        path = full;
    }
    std::string name(static_cast<LPCSTR>(path));
    if (name.size() > 1 && name.back() == '\\')
        name.pop_back();
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA(name.c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        FindClose(h);
        return true;
    }
    // Read straight after the failed search, before another system call can overwrite the error
    // code.
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) {  // a missing parent too: only one level is made
        Ask(owner, "Invalid directory specified.", warn);
        return false;
    }
    if (Ask(owner, "The directory specified does not exist.\n\nWould you like to create it?", ask) != IDYES)
        return false;
    if (!CreateDirectoryA(path, nullptr)) {
        Ask(owner, "Failed to create new directory.", warn);
        return false;
    }
    return true;
}

// Cuts at the last slash of either kind. "C:\docs\a.txt" gives "C:\docs" and "a.txt"; "C:a.txt"
// gives "C:" and "a.txt"; a bare name gives an empty folder. A null path gives two empty strings.
void SplitPath(LPCSTR path, CString& folder, CString& fileName)
{
    const std::string p(path != nullptr ? path : "");
    const size_t driveLength = p.size() >= 2 && p[1] == ':' ? 2 : 0;
    const size_t lastSep = p.find_last_of("\\/");
    std::string directory;
    size_t nameStart = driveLength;
    // A separator before the end of the drive prefix is ignored; the subtraction below would
    // otherwise wrap around.
    if (lastSep != std::string::npos && lastSep >= driveLength) {
        directory = p.substr(driveLength, lastSep + 1 - driveLength);
        nameStart = lastSep + 1;
    }
    // Drops the closing separator, but a lone one stays because it marks the root: "C:\a.txt"
    // gives the folder "C:\", not "C:".
    if (directory.size() > 1)
        directory.pop_back();
    folder = CString(p.substr(0, driveLength) + directory);
    fileName = CString(p.substr(nameStart));
}

// Sorts a path into folder and file name by what exists on disk. A root or an existing directory
// yields a folder only. A name that doesn't exist is still split, and the result then tells
// whether its folder exists, so the outputs can be filled even when this returns false.
bool SplitFileDialogPath(LPCSTR path, CString& folder, CString& fileName)
{
    folder.Empty();
    fileName.Empty();
    if (path == nullptr || *path == '\0')
        return false;
    bool driveExists = false;
    if (IsDriveRootPath(path, driveExists)) {
        folder = CString(path, 2) + "\\";
        return driveExists;
    }
    WIN32_FIND_DATAA fd;
    // Roots were handled above, so a true result here means fd has been filled.
    if (PathExists(path, &fd, false)) {
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            folder = path;
            return true;
        }
        SplitPath(path, folder, fileName);
        return true;
    }
    SplitPath(path, folder, fileName);
    if (IsDriveRootPath(folder, driveExists))
        return driveExists;
    return PathExists(folder, nullptr, true);
}

namespace {

int CALLBACK BrowseCallback(HWND hwnd, UINT msg, LPARAM, LPARAM data)
{
    // TRUE tells the shell that data is a path string and not an item list. It is the lParam set
    // in BrowseWithShell.
    if (msg == BFFM_INITIALIZED && data != 0)
        SendMessageA(hwnd, BFFM_SETSELECTIONA, TRUE, data);
    return 0;
}

bool BrowseWithShell(HWND owner, LPCSTR title, CString& path)
{
    LPITEMIDLIST root = nullptr;
    // Without this root the dialog still works, since a null pidlRoot makes it start at the
    // desktop.
    if (FAILED(SHGetSpecialFolderLocation(owner, CSIDL_DRIVES, &root)))
        root = nullptr;
    char display[MAX_PATH] = "";
    // This copy backs info.lParam and must stay alive until SHBrowseForFolderA returns.
    const CString start = path;
    BROWSEINFOA info = {};
    info.hwndOwner = owner;
    info.pidlRoot = root;
    info.pszDisplayName = display;
    info.lpszTitle = title;
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_DONTGOBELOWDOMAIN;
    info.lpfn = BrowseCallback;
    info.lParam = reinterpret_cast<LPARAM>(static_cast<LPCSTR>(start));
    LPITEMIDLIST picked = SHBrowseForFolderA(&info);
    if (root != nullptr)
        CoTaskMemFree(root);
    if (picked == nullptr)
        return false;
    char chosen[MAX_PATH] = "";
    if (SHGetPathFromIDListA(picked, chosen) && chosen[0] != '\0') {
        path = chosen;
    } else {
        // A pick without a file system path is reported and still returns true, with path emptied;
        // false is kept for a dialog that returned no item.
        Ask(owner, "Failed to retrieve a valid path.", MB_OK | MB_ICONEXCLAMATION);
        path.Empty();
    }
    CoTaskMemFree(picked);
    return true;
}

bool BrowseWithOpenDialog(HWND owner, LPCSTR title, CString& path)
{
    // The buffer has to start empty, because GetOpenFileNameA takes its content as the initial
    // file name.
    char file[MAX_PATH] = "";
    const CString start = path;
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrInitialDir = start.IsEmpty() ? nullptr : static_cast<LPCSTR>(start);
    ofn.lpstrTitle = title;
    ofn.Flags = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    if (!GetOpenFileNameA(&ofn))
        return false;
    path = file;
    return true;
}

}  // namespace

bool BrowseForFolder(HWND owner, LPCSTR title, CString& path)
{
    const AppContext* context = GetAppContext();
    // Without an application context the shell dialog is used; the open dialog serves only a
    // context that reports no shell namespace.
    const bool shell = context == nullptr || context->HasShellNamespace();
    return shell ? BrowseWithShell(owner, title, path) : BrowseWithOpenDialog(owner, title, path);
}
