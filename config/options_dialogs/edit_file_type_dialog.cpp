// Edit File Type, Add Extension, Change Icon and the icon row (see edit_file_type_dialog.h).
#include "edit_file_type_dialog.h"

#include <shellapi.h>

#include "config/icon_utils.h"
#include "config/mime_type_manager.h"
#include "framework/commdialogs.h"
#include "framework/ddx.h"
#include "framework/prompt_hook.h"
#include "options_dialogs_ids.h"

namespace {

// The transfer-type and remote-open combos: items and the values they stand for.
const char* const kTransferItems[] = { "ASCII", "Binary", "Prompt for type" };
// The order must match kTransferItems, because OnOK uses the combo's index here: "Binary" is index
// 1 and stores 2. The nested conditions that preselect the combo are the reverse mapping and must
// change along with it.
const int kTransferValues[] = { 1, 2, 0 };
const char* const kOpenItems[] = { "Open", "Save to disk", "Prompt for open action" };
// Indexed like kTransferValues: "Save to disk" is index 1 and stores 4. The last entry is also the
// fallback when nothing is selected.
const int kOpenValues[] = { 2, 4, 1 };

// More icons than any program file holds: an error answer of the shell.
const UINT kMaxIcons = 4096;

// A folder counts as no file, so the browse handlers refuse it.
bool FileExists(LPCSTR path)
{
    const DWORD attributes = ::GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

// --- EditFileTypeDialog ----------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(EditFileTypeDialog, CDialog)
    ON_BN_CLICKED(IDC_EFT_ADD, OnAdd)
    ON_BN_CLICKED(IDC_EFT_REMOVE, OnRemove)
    ON_BN_CLICKED(IDC_EFT_LOAD_DEFAULTS, OnLoadDefaults)
    ON_BN_CLICKED(IDC_EFT_BROWSE, OnBrowse)
    ON_BN_CLICKED(IDC_EFT_CHANGE_ICON, OnChangeIcon)
END_MESSAGE_MAP()

EditFileTypeDialog::EditFileTypeDialog(FileTypeRecord* record, MIMETypeManager* table, CWnd* parent)
    : CDialog(IDD_EDIT_FILE_TYPE, parent), m_record(record), m_table(table)
{
}

// m_icon is the large icon last shown by ShowIcon. The static control does not free an icon set
// with STM_SETICON, so the dialog has to.
EditFileTypeDialog::~EditFileTypeDialog()
{
    if (m_icon != nullptr)
        ::DestroyIcon(m_icon);
}

BOOL EditFileTypeDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_EFT_DESCRIPTION, m_record->m_name);
    SetDlgItemText(IDC_EFT_OPEN_WITH, m_record->m_application.m_value);
    // The icon path and index are edited in these members and the rest in the controls; the record
    // itself stays unchanged until OnOK, so cancelling needs no undo.
    m_iconPath = m_record->m_defaultIconPath.m_value;
    m_iconIndex = m_record->m_defaultIconIndex;
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_EFT_CHANGE_ICON), m_iconPath.Compare("%1") != 0);
    for (INT_PTR i = 0; i < m_record->GetSize(); ++i)
        SendDlgItemMessage(IDC_EFT_EXTENSIONS, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<LPCSTR>(m_record->GetAt(i))));
    SendDlgItemMessage(IDC_EFT_EXTENSIONS, LB_SETCURSEL, 0);
    EnableExtensionButtons();
    for (LPCSTR item : kTransferItems)
        SendDlgItemMessage(IDC_EFT_TRANSFER_TYPE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    const int type = m_record->m_transferType;
    // Values other than 1 and 2 select "Prompt for type", so an unexpected value is stored as 0 on
    // OK.
    SendDlgItemMessage(IDC_EFT_TRANSFER_TYPE, CB_SETCURSEL, type == 1 ? 0 : (type == 2 ? 1 : 2));
    for (LPCSTR item : kOpenItems)
        SendDlgItemMessage(IDC_EFT_REMOTE_OPEN, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    const int open = m_record->m_remoteOpenAction;
    SendDlgItemMessage(IDC_EFT_REMOTE_OPEN, CB_SETCURSEL, open == 2 ? 0 : (open == 4 ? 1 : 2));
    ShowIcon();
    return TRUE;
}

// Loads the icon for the current path and index and swaps it into the static control. When there
// is no path or the extraction yields nothing, large stays null and the control is cleared.
void EditFileTypeDialog::ShowIcon()
{
    CString path = m_iconPath;
    if ((path.IsEmpty() || path.Compare("%1") == 0) && m_table != nullptr)
        path = m_table->m_shellLibraryPath;  // the shell library's icon stands for these
    HICON large = nullptr, small = nullptr;
    // The helper hands out a pair, but only the large icon is shown, so the small one is destroyed
    // at once.
    if (!path.IsEmpty() && ExtractIconPair(path, m_iconIndex, large, small, 32) && small != nullptr)
        ::DestroyIcon(small);
    SendDlgItemMessage(IDC_EFT_ICON, STM_SETICON, reinterpret_cast<WPARAM>(large));
    // The old icon is destroyed only after the control has received the new one, so the control
    // never holds a dead handle.
    if (m_icon != nullptr)
        ::DestroyIcon(m_icon);
    m_icon = large;
}

void EditFileTypeDialog::EnableExtensionButtons()
{
    const BOOL any = SendDlgItemMessage(IDC_EFT_EXTENSIONS, LB_GETCOUNT) > 0;
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_EFT_REMOVE), any);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_EFT_LOAD_DEFAULTS), any);
}

void EditFileTypeDialog::OnAdd()
{
    CString text;
    AddExtensionDialog dialog(&text, this);
    if (dialog.DoModal() != IDOK)
        return;
    // "notes.txt" and "txt" both give "txt": without a dot ReverseFind returns -1 and Mid starts
    // at 0.
    CString extension = text.Mid(text.ReverseFind('.') + 1);  // a text ending in "." adds nothing
    extension.Trim();
    if (extension.IsEmpty())
        return;
    // The list box returns where it put the string, which in a sorted list need not be the end, so
    // that index is used for the selection.
    const LRESULT index = SendDlgItemMessage(IDC_EFT_EXTENSIONS, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<LPCSTR>(extension)));
    SendDlgItemMessage(IDC_EFT_EXTENSIONS, LB_SETCURSEL, static_cast<WPARAM>(index));
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_EFT_REMOVE), TRUE);
}

void EditFileTypeDialog::OnRemove()
{
    const int selected = static_cast<int>(SendDlgItemMessage(IDC_EFT_EXTENSIONS, LB_GETCURSEL));
    if (selected < 0)
        return;
    SendDlgItemMessage(IDC_EFT_EXTENSIONS, LB_DELETESTRING, static_cast<WPARAM>(selected));
    const int count = static_cast<int>(SendDlgItemMessage(IDC_EFT_EXTENSIONS, LB_GETCOUNT));
    // Keeps the selection at the same place, or on the new last entry: removing index 2 of 3
    // leaves count 2 and selects 1. An emptied list selects nothing, and both buttons are then
    // disabled.
    if (count > 0)
        SendDlgItemMessage(IDC_EFT_EXTENSIONS, LB_SETCURSEL, static_cast<WPARAM>(selected < count ? selected : count - 1));
    EnableExtensionButtons();
}

// Fills the controls from what the table finds for the selected extension. The extension list and
// the remote-open choice are left as they are, and nothing reaches the record before OnOK.
void EditFileTypeDialog::OnLoadDefaults()
{
    const int selected = static_cast<int>(SendDlgItemMessage(IDC_EFT_EXTENSIONS, LB_GETCURSEL));
    if (selected < 0 || m_table == nullptr)
        return;
    char extension[MAX_PATH] = "";
    // LB_GETTEXT takes no buffer size, so the length is checked first. MAX_PATH is 260: a text of
    // 259 characters still fits with its terminator, and 260 is refused.
    if (SendDlgItemMessage(IDC_EFT_EXTENSIONS, LB_GETTEXTLEN, static_cast<WPARAM>(selected)) >= MAX_PATH)
        return;
    SendDlgItemMessage(IDC_EFT_EXTENSIONS, LB_GETTEXT, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(extension));
    FileTypeRecord defaults;
    if (!m_table->QueryClassesRoot(extension, defaults))
        return;
    SetDlgItemText(IDC_EFT_DESCRIPTION, defaults.m_name);
    SetDlgItemText(IDC_EFT_OPEN_WITH, defaults.m_application.m_value);
    const int type = defaults.m_transferType;
    SendDlgItemMessage(IDC_EFT_TRANSFER_TYPE, CB_SETCURSEL, type == 1 ? 0 : (type == 2 ? 1 : 2));
    m_iconPath = defaults.m_defaultIconPath.m_value;
    m_iconIndex = defaults.m_defaultIconIndex;
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_EFT_CHANGE_ICON), m_iconPath.Compare("%1") != 0);
    ShowIcon();
}

void EditFileTypeDialog::OnBrowse()
{
    CString command, program;
    GetDlgItemText(IDC_EFT_OPEN_WITH, command);
    command.Trim();
    // An empty command line skips the question and browses without a preset file; a command whose
    // program cannot be found asks before going on.
    if (!command.IsEmpty() && !MIMETypeManager::ExtractProgramPath(command, program)) {
        if (AfxMessageBox("A program file could not be found in the command line.\n\nThe default directory will be "
                          "assumed for browsing.",
                          MB_OKCANCEL | MB_ICONEXCLAMATION)
            != IDOK)
            return;
        program.Empty();
    }
    CFileDialog dialog(TRUE, nullptr, program, OFN_HIDEREADONLY, "Exe files|*.exe||", this);
    if (dialog.DoModal() != IDOK)
        return;
    const CString chosen = dialog.GetPathName();
    if (!FileExists(chosen)) {
        AfxMessageBox("Invalid filename.", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The chosen path replaces the whole command line, including any arguments typed after the
    // program.
    SetDlgItemText(IDC_EFT_OPEN_WITH, chosen);
}

void EditFileTypeDialog::OnChangeIcon()
{
    // ChangeIconDialog writes to these copies, and the members take them over only after IDOK.
    CString path = m_iconPath;
    int index = m_iconIndex;
    ChangeIconDialog dialog(&path, &index, this);
    if (dialog.DoModal() != IDOK)
        return;
    m_iconPath = path;
    m_iconIndex = index;
    ShowIcon();
}

void EditFileTypeDialog::OnOK()
{
    // The list box holds the edited extensions, so the record's list is emptied and rebuilt from
    // it in list order.
    m_record->RemoveAll();
    const int count = static_cast<int>(SendDlgItemMessage(IDC_EFT_EXTENSIONS, LB_GETCOUNT));
    for (int i = 0; i < count; ++i) {
        const int length = static_cast<int>(SendDlgItemMessage(IDC_EFT_EXTENSIONS, LB_GETTEXTLEN, static_cast<WPARAM>(i)));
        CString extension;
        // One more than the text length leaves room for the terminator that LB_GETTEXT writes;
        // ReleaseBuffer then sets the string's length from it.
        SendDlgItemMessage(IDC_EFT_EXTENSIONS, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(extension.GetBuffer(length + 1)));
        extension.ReleaseBuffer();
        m_record->Add(extension);
    }
    const int type = static_cast<int>(SendDlgItemMessage(IDC_EFT_TRANSFER_TYPE, CB_GETCURSEL));
    // With no selection CB_GETCURSEL returns -1, which would read before the array; index 2 is
    // used instead and stores 0, "Prompt for type".
    m_record->m_transferType.Set(kTransferValues[type >= 0 && type <= 2 ? type : 2]);
    CString name, program;
    GetDlgItemText(IDC_EFT_DESCRIPTION, name);
    GetDlgItemText(IDC_EFT_OPEN_WITH, program);
    m_record->SetName(name);
    m_record->m_application.Set(program);
    const int open = static_cast<int>(SendDlgItemMessage(IDC_EFT_REMOTE_OPEN, CB_GETCURSEL));
    m_record->m_remoteOpenAction.Set(kOpenValues[open >= 0 && open <= 2 ? open : 2]);
    m_record->m_defaultIconPath.Set(m_iconPath);
    m_record->m_defaultIconIndex.Set(m_iconIndex);
    EndDialog(IDOK);
}

// --- AddExtensionDialog ------------------------------------------------------------------------------

AddExtensionDialog::AddExtensionDialog(CString* text, CWnd* parent) : CDialog(IDD_ADD_EXTENSION, parent), m_text(text)
{
}

// The exchange works directly on the caller's string, so OnAdd finds the typed text in its own
// variable after IDOK.
void AddExtensionDialog::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_ADDEXT_TEXT, *m_text);
}

// --- IconListBox -------------------------------------------------------------------------------------

void IconListBox::UpdateLayout()
{
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    SetColumnWidth(kCell * 3 / 2);
    // An item as tall as the client area leaves room for one row, so the icons run sideways. The
    // height never drops below kCell, even in a very low list.
    SetItemHeight(0, static_cast<UINT>(client.bottom > kCell ? client.bottom : kCell));
}

int IconListBox::AddIcon(HICON icon)
{
    // Owner-drawn without strings: the "string" is the item data.
    return static_cast<int>(::SendMessageA(m_hWnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(icon)));
}

// Gives the same width as UpdateLayout but only the minimum height; UpdateLayout sets the height
// that fits the control.
void IconListBox::MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct)
{
    lpMeasureItemStruct->itemWidth = kCell * 3 / 2;
    lpMeasureItemStruct->itemHeight = kCell;
}

void IconListBox::DrawItem(LPDRAWITEMSTRUCT draw)
{
    // Windows passes an item id of -1 when the list is empty and only the focus is drawn; there is
    // no item data to read then.
    if (static_cast<int>(draw->itemID) < 0)
        return;
    const bool selected = (draw->itemState & ODS_SELECTED) != 0;
    ::FillRect(draw->hDC, &draw->rcItem, ::GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    auto icon = reinterpret_cast<HICON>(draw->itemData);
    if (icon != nullptr) {
        const int width = draw->rcItem.right - draw->rcItem.left;
        const int height = draw->rcItem.bottom - draw->rcItem.top;
        // The icon shrinks to a cell smaller than kCell but is never enlarged, and it is centred.
        // A cell one and a half kCell wide leaves a quarter of kCell on either side.
        const int cx = width < kCell ? width : kCell;
        const int cy = height < kCell ? height : kCell;
        ::DrawIconEx(draw->hDC, draw->rcItem.left + (width - cx) / 2, draw->rcItem.top + (height - cy) / 2, icon, cx,
                     cy, 0, nullptr, DI_NORMAL);
    }
    // Drawn last, because the background fill would cover the focus rectangle.
    if (draw->itemState & ODS_FOCUS)
        ::DrawFocusRect(draw->hDC, &draw->rcItem);
}

// The list owns the icons given to AddIcon: they are freed here when items are deleted, which
// includes ResetContent and the end of the list box. Empty cells hold null and are skipped.
void IconListBox::DeleteItem(LPDELETEITEMSTRUCT lpDeleteItemStruct)
{
    if (lpDeleteItemStruct->itemData != 0)
        ::DestroyIcon(reinterpret_cast<HICON>(lpDeleteItemStruct->itemData));
}

// --- ChangeIconDialog --------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(ChangeIconDialog, CDialog)
    ON_BN_CLICKED(IDC_ICON_BROWSE, OnBrowse)
    ON_EN_CHANGE(IDC_ICON_FILE, OnFileChanged)
    ON_CONTROL(LBN_SELCHANGE, IDC_ICON_LIST, OnSelectionChanged)
END_MESSAGE_MAP()

ChangeIconDialog::ChangeIconDialog(CString* path, int* index, CWnd* parent)
    : CDialog(IDD_CHANGE_ICON, parent), m_path(path), m_index(index), m_currentPath(*path), m_currentIndex(*index)
{
}

BOOL ChangeIconDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The list must be attached before Refill, since adding, drawing and freeing the icons all go
    // through m_icons.
    m_icons.SubclassDlgItem(IDC_ICON_LIST, this);
    m_icons.UpdateLayout();
    // Setting the text sends EN_CHANGE at once. Without the flag OnFileChanged would run and reset
    // m_currentIndex to 0, losing the icon the caller passed in.
    m_updating = true;
    SetDlgItemText(IDC_ICON_FILE, m_currentPath);
    m_updating = false;
    Refill();
    return TRUE;
}

// Rebuilds the icon row for m_currentPath and selects the cell for m_currentIndex. It leaves both
// members unchanged, so callers set them first.
void ChangeIconDialog::Refill()
{
    m_icons.ResetContent();
    // The shell answers -1 (not 0) for some names that are no icon files, such as a folder or a
    // half-typed path: such a count means no icons.
    UINT count = m_currentPath.IsEmpty() ? 0 : ::ExtractIconExA(m_currentPath, -1, nullptr, nullptr, 0);
    // The -1 arrives in an unsigned count as 4294967295, far above the limit, and would otherwise
    // drive the loop below.
    if (count > kMaxIcons)
        count = 0;
    for (UINT i = 0; i < count; ++i) {
        HICON icon = ::ExtractIconA(::GetModuleHandleA(nullptr), m_currentPath, i);
        // ExtractIcon returns 1, not a handle, for a file that is no program, library or icon
        // file; it must not be drawn or destroyed as an icon.
        if (icon == reinterpret_cast<HICON>(1))
            icon = nullptr;
        m_icons.AddIcon(icon);  // a failed extraction keeps its place as an empty cell
    }
    int position = m_currentIndex;
    // An index of -107 looks up the group with id 107 and selects the cell at its position.
    // m_currentIndex stays -107, because SetCurSel sends no LBN_SELCHANGE, so OK without a click
    // returns the id unchanged.
    if (position < 0) {
        // A negative index is a resource id: find its group's position.
        position = FindIconGroupIndex(m_currentPath, -position);
        if (position < 0)
            position = 0;
    }
    // A position past the last icon selects the first cell; with an empty list both calls fail and
    // nothing is selected.
    if (m_icons.SetCurSel(position) == LB_ERR)
        m_icons.SetCurSel(0);
}

void ChangeIconDialog::OnFileChanged()
{
    if (m_updating)
        return;
    GetDlgItemText(IDC_ICON_FILE, m_currentPath);
    // An index belongs to one file, so each edit of the path starts again at the first icon. The
    // row is refilled on every change of the text, so half-typed paths pass through Refill too.
    m_currentIndex = 0;
    Refill();
}

void ChangeIconDialog::OnSelectionChanged()
{
    // A click turns a resource id into a plain position, because the cell number replaces whatever
    // index was there.
    const int selected = m_icons.GetCurSel();
    if (selected >= 0)
        m_currentIndex = selected;
}

void ChangeIconDialog::OnBrowse()
{
    CFileDialog dialog(TRUE, nullptr, m_currentPath, OFN_HIDEREADONLY,
                       "Exe files|*.exe|DLL files|*.dll|Icon files|*.ico||", this);
    if (dialog.DoModal() != IDOK)
        return;
    const CString chosen = dialog.GetPathName();
    if (!FileExists(chosen)) {
        AfxMessageBox("Invalid filename.", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    m_currentPath = chosen;
    m_currentIndex = 0;
    // The flag keeps this text change from running OnFileChanged, which would fill the row once
    // more before the Refill below.
    m_updating = true;
    SetDlgItemText(IDC_ICON_FILE, m_currentPath);
    m_updating = false;
    Refill();
}

// The only place that writes to the caller's path and index, so on cancel they keep their old
// values.
void ChangeIconDialog::OnOK()
{
    *m_path = m_currentPath;
    *m_index = m_currentIndex;
    EndDialog(IDOK);
}
