// The Open With dialog (see open_with_dialog.h).
#include "open_with_dialog.h"

#include <commctrl.h>
#include <shellapi.h>

#include <string>

#include "appcontext/app_context.h"
#include "config/global_configuration.h"
#include "config/mime_type_manager.h"
#include "framework/commdialogs.h"
#include "options_dialogs_ids.h"

namespace {

// Builds a list of programs from the open commands under HKEY_CLASSES_ROOT and hands the path of
// the chosen one to the caller. FillList turns the command lines into located files and titles;
// AddProgram stores the title as item text and a heap copy of the path as item data, which
// OnDeleteItem frees. OnOther adds a program file picked by the user to the same list. The
// caller's variables and the global settings are written only in OnOK, so Cancel leaves them as
// they were.
int SmallIconIndex(LPCSTR path)
{
    SHFILEINFOA info = {};
    if (::SHGetFileInfoA(path, 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON) == 0)
        return -1;
    return info.iIcon;
}

// The file name without folder and extension.
CString TitleOf(const CString& path)
{
    // Without a backslash ReverseFind gives -1, so Mid starts at 0 and keeps the whole text.
    // C:\Tools\edit.exe gives edit, while a name whose only dot is its first character is kept
    // whole.
    CString name = path.Mid(path.ReverseFind('\\') + 1);
    const int dot = name.ReverseFind('.');
    return dot > 0 ? name.Left(dot) : name;
}

}  // namespace

BEGIN_MESSAGE_MAP(OpenWithDialog, CDialog)
    ON_BN_CLICKED(IDC_OW_OTHER, OnOther)
    ON_NOTIFY(NM_DBLCLK, IDC_OW_LIST, OnDoubleClick)
    ON_NOTIFY(LVN_DELETEITEM, IDC_OW_LIST, OnDeleteItem)
END_MESSAGE_MAP()

OpenWithDialog::OpenWithDialog(CString* program, int* transferType, CWnd* parent)
    : CDialog(transferType != nullptr ? IDD_OPEN_WITH_TYPE : IDD_OPEN_WITH, parent), m_program(program),
      m_transferType(transferType)
{
}

void OpenWithDialog::ReadCandidateCommands(CStringArray& commands)
{
    char name[MAX_PATH + 1];
    for (DWORD i = 0;; ++i) {
        // Set again on every round, because the call replaces it with the length of the name it
        // read.
        DWORD length = sizeof name;
        const LONG rc = ::RegEnumKeyExA(HKEY_CLASSES_ROOT, i, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_MORE_DATA)
            continue;  // a name too long for any class of interest
        if (rc != ERROR_SUCCESS)
            break;
        if (length < 2 || name[0] == '*')
            continue;
        const std::string key = std::string(name) + "\\shell\\open\\command";
        // A stored text need not end in a NUL: one is put after what was read.
        char command[1025];
        // One byte is held back for the NUL: a full read of 1024 bytes puts it at index 1024, the
        // last one. Longer commands fail and are skipped, as is a text of nothing but its
        // terminator.
        LONG size = sizeof command - 1;
        if (::RegQueryValueA(HKEY_CLASSES_ROOT, key.c_str(), command, &size) != ERROR_SUCCESS || size < 2)
            continue;
        command[size] = '\0';
        commands.Add(command);
    }
}

BOOL OpenWithDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    HWND list = List();
    SHFILEINFOA info = {};
    // The call returns the system's small image list, the one SmallIconIndex takes its indices
    // from; with another list the icons would not match the programs.
    auto system = reinterpret_cast<HIMAGELIST>(
        ::SHGetFileInfoA("C:\\", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
    ListView_SetImageList(list, system, LVSIL_SMALL);  // the system's list: shared, never destroyed
    RECT client;
    ::GetClientRect(list, &client);
    LVCOLUMNA column = {};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = const_cast<LPSTR>("Program Name");
    column.cx = client.right * 7 / 8;
    ListView_InsertColumn(list, 0, &column);
    FillList();

    if (m_transferType != nullptr) {
        GlobalConfiguration* config = AppGlobalConfiguration();
        // Only a stored 2 selects Binary. Any other value, or a missing configuration, selects
        // ASCII, so one radio is always on at the start.
        const int stored = config != nullptr ? static_cast<int>(config->m_openWithTransferType) : 1;
        CheckRadioButton(IDC_OW_ASCII, IDC_OW_BINARY, stored == 2 ? IDC_OW_BINARY : IDC_OW_ASCII);
    }
    return TRUE;
}

void OpenWithDialog::FillList()
{
    CStringArray commands;
    ReadCandidateCommands(commands);
    HWND list = List();
    for (INT_PTR i = 0; i < commands.GetSize(); ++i) {
        CString program;
        if (!MIMETypeManager::ExtractProgramPath(commands.GetAt(i), program))
            continue;
        char expanded[262];
        const DWORD length = ::ExpandEnvironmentStringsA(program, expanded, sizeof expanded);
        if (length == 0 || length > 261)
            continue;
        const CString path(expanded);
        const CString title = TitleOf(path);
        LVFINDINFOA find = {};
        find.flags = LVFI_STRING;  // whole text, without regard to case
        find.psz = title;
        // The first program with a title wins, whatever the folder of later ones. Only programs
        // already in the list count, so one that could not be located does not block a later one
        // of the same title.
        if (title.IsEmpty() || ListView_FindItem(list, -1, &find) >= 0)
            continue;
        CString full = path;
        if (::GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) {
            char found[MAX_PATH];
            LPSTR part = nullptr;
            // A path that does not exist as written, such as a bare notepad.exe, is looked up
            // along the system's search path. A result as large as the buffer is the size needed,
            // not a path, so the program is skipped.
            const DWORD n = ::SearchPathA(nullptr, path, nullptr, sizeof found, found, &part);
            if (n == 0 || n >= sizeof found)
                continue;
            full = found;
        }
        AddProgram(title, full);
    }
    GlobalConfiguration* config = AppGlobalConfiguration();
    CString wanted = config != nullptr ? config->m_openWithProgramTitle.m_value : CString();
    if (wanted.IsEmpty())
        wanted = "Notepad";
    LVFINDINFOA find = {};
    find.flags = LVFI_STRING;
    find.psz = wanted;
    // Searched once the list is complete, so the index is final. Without a match the first entry
    // is selected.
    const int item = ListView_FindItem(list, -1, &find);
    if (ListView_GetItemCount(list) > 0)
        SelectAndCenter(item >= 0 ? item : 0);
}

int OpenWithDialog::AddProgram(LPCSTR title, LPCSTR path)
{
    HWND list = List();
    LVITEMA item = {};
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
    item.iItem = ListView_GetItemCount(list);
    item.pszText = const_cast<LPSTR>(title);
    item.iImage = SmallIconIndex(path);
    item.lParam = reinterpret_cast<LPARAM>(new CString(path));
    const int index = ListView_InsertItem(list, &item);
    // A failed insertion leaves no item that could send LVN_DELETEITEM, so the copy of the path is
    // freed here.
    if (index < 0)
        delete reinterpret_cast<CString*>(item.lParam);
    return index;
}

void OpenWithDialog::SelectAndCenter(int item)
{
    HWND list = List();
    ListView_SetItemState(list, item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    // Scroll so that the item stands near the middle of the view.
    const int perPage = ListView_GetCountPerPage(list);
    const int count = ListView_GetItemCount(list);
    // With 100 items and 10 rows, item 50 gives top 45, and item 97 gives 92, which is cut to 90
    // so that the last page stays full. A list shorter than the view ends at 0.
    int top = item - perPage / 2;
    if (top > count - perPage)
        top = count - perPage;
    if (top < 0)
        top = 0;
    // EnsureVisible scrolls no further than it must. Going to the last row first makes the next
    // call come up from below and stop with top as the first visible row.
    ListView_EnsureVisible(list, count - 1, FALSE);
    ListView_EnsureVisible(list, top, FALSE);
    ListView_EnsureVisible(list, item, FALSE);
}

void OpenWithDialog::OnOther()
{
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                       "Program files (*.exe)|*.exe|All files (*.*)|*.*||", this);
    dialog.SetTitle("Open With...");
    if (dialog.DoModal() != IDOK)
        return;
    const int index = AddProgram(dialog.GetFileTitle(), dialog.GetPathName());
    // The new entry is only selected; the user still confirms it with OK.
    if (index >= 0) {
        ListView_SetItemState(List(), index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        ListView_EnsureVisible(List(), index, FALSE);
    }
}

void OpenWithDialog::OnDoubleClick(NMHDR*, LRESULT* result)
{
    *result = 0;
    OnOK();
}

void OpenWithDialog::OnDeleteItem(NMHDR* header, LRESULT* result)
{
    *result = 0;
    // Also runs for the remaining items when the list is destroyed, so every item's data must be a
    // CString made by AddProgram.
    delete reinterpret_cast<CString*>(reinterpret_cast<NMLISTVIEW*>(header)->lParam);
}

void OpenWithDialog::OnOK()
{
    HWND list = List();
    const int item = ListView_GetNextItem(list, -1, LVNI_SELECTED);
    if (item < 0)
        return;  // nothing without a chosen program
    LVITEMA data = {};
    char title[MAX_PATH] = "";
    data.mask = LVIF_PARAM | LVIF_TEXT;
    data.iItem = item;
    data.pszText = title;
    data.cchTextMax = sizeof title;
    // The path is copied out while the dialog is still open, because the item's string is freed
    // with the list.
    ListView_GetItem(list, &data);
    *m_program = *reinterpret_cast<const CString*>(data.lParam);
    GlobalConfiguration* config = AppGlobalConfiguration();
    if (m_transferType != nullptr) {
        *m_transferType = IsDlgButtonChecked(IDC_OW_ASCII) == BST_CHECKED ? 1 : 2;
        if (config != nullptr)
            config->m_openWithTransferType.Set(*m_transferType);
    }
    // FillList looks for this title the next time, to preselect the same program.
    if (config != nullptr)
        config->m_openWithProgramTitle.Set(title);
    EndDialog(IDOK);
}
