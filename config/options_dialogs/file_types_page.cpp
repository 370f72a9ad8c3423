// The File Types page (see file_types_page.h).
#include "file_types_page.h"

#include <commctrl.h>
#include <shellapi.h>

#include "appcontext/app_context.h"
#include "config/mime_type_manager.h"
#include "framework/imagelist.h"
#include "framework/prompt_hook.h"
#include "framework/wait_cursor.h"
#include "edit_file_type_dialog.h"
#include "options_dialogs_ids.h"

// Shows the file type table as a list with a details pane and applies button clicks to that table
// at once. A row carries its table index in lParam, and that index, not the row number, is what
// the handlers pass to the table. Selecting a row raises LVN_ITEMCHANGED, which leads to
// ShowDetails, so code that moves the selection gets the details for free. Removing a type or
// resetting the table makes the stored indices stale, so both end in FillList, which makes the
// rows anew.
BEGIN_MESSAGE_MAP(FileTypesPage, CPropertyPage)
    ON_BN_CLICKED(IDC_FT_NEW, OnNew)
    ON_BN_CLICKED(IDC_FT_EDIT, OnEdit)
    ON_BN_CLICKED(IDC_FT_DELETE, OnDelete)
    ON_BN_CLICKED(IDC_FT_SEARCH, OnSearch)
    ON_BN_CLICKED(IDC_FT_RESET_ALL, OnResetAll)
    ON_NOTIFY(NM_DBLCLK, IDC_FT_LIST, OnDoubleClick)
    ON_NOTIFY(LVN_ITEMCHANGED, IDC_FT_LIST, OnItemChanged)
    ON_NOTIFY(LVN_GETDISPINFOA, IDC_FT_LIST, OnGetDisplayInfo)
END_MESSAGE_MAP()

FileTypesPage::FileTypesPage(MIMETypeManager* table, CImageList* images)
    : CPropertyPage(IDD_GLOBAL_FILE_TYPES), m_table(table), m_images(images)
{
}

// The page owns the two icons last given to the static controls; SetStaticIcon has already freed
// the earlier ones.
FileTypesPage::~FileTypesPage()
{
    if (m_typeIcon != nullptr)
        ::DestroyIcon(m_typeIcon);
    if (m_programIcon != nullptr)
        ::DestroyIcon(m_programIcon);
}

BOOL FileTypesPage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    HWND list = List();
    RECT client;
    ::GetClientRect(list, &client);
    LVCOLUMNA column = {};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = const_cast<LPSTR>("Description");
    column.cx = client.right - ::GetSystemMetrics(SM_CXVSCROLL);  // no horizontal bar beside a vertical one
    ListView_InsertColumn(list, 0, &column);
    FillList();
    // OnNew and OnResetAll use m_table without a null check and rely on their buttons being
    // disabled here.
    if (m_table == nullptr)
        for (int id : { IDC_FT_NEW, IDC_FT_EDIT, IDC_FT_DELETE, IDC_FT_SEARCH, IDC_FT_RESET_ALL })
            ::EnableWindow(::GetDlgItem(m_hWnd, id), FALSE);
    return TRUE;
}

// Ends with the first row selected, so a caller that wants another one must call SelectItem
// afterwards, as OnDelete does.
void FileTypesPage::FillList()
{
    HWND list = List();
    ListView_DeleteAllItems(list);
    // The application's list (made again by Reset All) for both sizes; the list never owns it.
    if (m_images != nullptr) {
        ListView_SetImageList(list, m_images->GetSafeHandle(), LVSIL_SMALL);
        ListView_SetImageList(list, m_images->GetSafeHandle(), LVSIL_NORMAL);
    }
    const int count = m_table != nullptr ? m_table->GetCount() : 0;
    for (int i = 0; i < count; ++i) {
        LVITEMA item = {};
        item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
        item.iItem = i;
        item.pszText = const_cast<LPSTR>(static_cast<LPCSTR>(m_table->GetAt(i)->m_name));
        // No image index is stored: the control asks OnGetDisplayInfo when it needs one, so a
        // changed index needs no update of the item.
        item.iImage = I_IMAGECALLBACK;
        item.lParam = i;
        ListView_InsertItem(list, &item);
    }
    // An empty table has no row whose selection could update the details, so they are cleared
    // directly.
    if (count > 0)
        SelectItem(0);
    else
        ShowDetails(-1);
}

// Takes a list row, not a table index. The details follow through OnItemChanged, but only if the
// selection state really changes.
void FileTypesPage::SelectItem(int item)
{
    HWND list = List();
    ListView_SetItemState(list, item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_EnsureVisible(list, item, FALSE);
}

int FileTypesPage::SelectedType() const
{
    HWND list = List();
    // The search begins after the given row, so -1 makes it include row 0.
    const int item = ListView_GetNextItem(list, -1, LVNI_SELECTED);
    if (item < 0)
        return -1;
    LVITEMA data = {};
    data.mask = LVIF_PARAM;
    data.iItem = item;
    ListView_GetItem(list, &data);
    return static_cast<int>(data.lParam);
}

// Takes over ownership of icon through the member passed as owned. The control is switched before
// the former icon is destroyed, so it is not left showing a dead handle. Null clears the picture.
void FileTypesPage::SetStaticIcon(int id, HICON icon, HICON& owned)
{
    SendDlgItemMessage(id, STM_SETICON, reinterpret_cast<WPARAM>(icon));
    if (owned != nullptr)
        ::DestroyIcon(owned);
    owned = icon;
}

// Callers pass -1 for no selection and rely on GetAt giving null for it; that branch blanks the
// fields and frees both icons.
void FileTypesPage::ShowDetails(int typeIndex)
{
    FileTypeRecord* record = m_table != nullptr ? m_table->GetAt(typeIndex) : nullptr;
    if (record == nullptr) {
        for (int id : { IDC_FT_EXTENSIONS, IDC_FT_TRANSFER_TYPE, IDC_FT_OPEN_WITH })
            SetDlgItemText(id, "");
        SetStaticIcon(IDC_FT_TYPE_ICON, nullptr, m_typeIcon);
        SetStaticIcon(IDC_FT_PROGRAM_ICON, nullptr, m_programIcon);
        return;
    }
    const int type = record->m_transferType;
    SetDlgItemText(IDC_FT_TRANSFER_TYPE, type == 1 ? "ASCII" : (type == 2 ? "Binary" : "Unknown: ask user"));
    CString extensions;
    // The separator precedes each extension but the first: htm and html become "htm, html".
    for (INT_PTR i = 0; i < record->GetSize(); ++i)
        extensions += (i > 0 ? ", " : "") + record->GetAt(i);
    SetDlgItemText(IDC_FT_EXTENSIONS, extensions);
    CString program;
    // Emptying the text on failure also skips the icon extraction below.
    if (!MIMETypeManager::ExtractProgramPath(record->m_application.m_value, program))
        program.Empty();
    SetDlgItemText(IDC_FT_OPEN_WITH, program);

    HICON typeIcon = nullptr;
    AppContext* context = GetAppContext();
    const int image = context != nullptr ? context->GetFileTypeIconIndex(typeIndex) : -1;
    // ImageList_GetIcon makes a new icon that the caller must destroy, so SetStaticIcon can own it
    // without affecting the shared image list.
    if (image >= 0 && m_images != nullptr && m_images->GetSafeHandle() != nullptr)
        typeIcon = ImageList_GetIcon(m_images->GetSafeHandle(), image, ILD_NORMAL);
    SetStaticIcon(IDC_FT_TYPE_ICON, typeIcon, m_typeIcon);
    HICON programIcon = nullptr;
    if (!program.IsEmpty()) {
        // ExtractIconA returns null when the file has no icons and 1 when it is no program,
        // library or icon file. The 1 is not a handle and must not reach STM_SETICON or
        // DestroyIcon.
        programIcon = ::ExtractIconA(::GetModuleHandleA(nullptr), program, 0);
        if (programIcon == reinterpret_cast<HICON>(1))  // not a program file
            programIcon = nullptr;
    }
    SetStaticIcon(IDC_FT_PROGRAM_ICON, programIcon, m_programIcon);
}

// Called once the user has confirmed but before the table is touched, so the flag is set even if
// the table then refuses the change. The page does not clear it again.
void FileTypesPage::MarkChanged()
{
    SetModified(TRUE);
    m_iconsChanged = TRUE;
}

// Moving the selection from row 2 to row 5 notifies for both rows. The gain on 5 shows its
// details; the loss on 2 clears them only if no row is selected at that moment, so it cannot blank
// details that belong to a selected row.
void FileTypesPage::OnItemChanged(NMHDR* header, LRESULT* result)
{
    const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
    *result = 0;
    if ((change->uChanged & LVIF_STATE) == 0)
        return;
    // Focus changes arrive as state changes too; comparing the selected bit before and after
    // filters them out.
    const bool was = (change->uOldState & LVIS_SELECTED) != 0;
    const bool is = (change->uNewState & LVIS_SELECTED) != 0;
    if (is && !was)
        ShowDetails(static_cast<int>(change->lParam));
    else if (was && !is && ListView_GetSelectedCount(List()) == 0)
        ShowDetails(-1);
}

void FileTypesPage::OnGetDisplayInfo(NMHDR* header, LRESULT* result)
{
    auto* info = reinterpret_cast<NMLVDISPINFOA*>(header);
    *result = 0;
    if ((info->item.mask & LVIF_IMAGE) == 0)
        return;
    // Icons are extracted the first time a type is drawn.
    AppContext* context = GetAppContext();
    info->item.iImage = context != nullptr ? context->GetFileTypeIconIndex(static_cast<int>(info->item.lParam)) : -1;
}

void FileTypesPage::OnDoubleClick(NMHDR*, LRESULT* result)
{
    *result = 0;
    if (SelectedType() >= 0)
        OnEdit();
}

// The result of Merge separates three outcomes: negative is refused, below the former count is a
// type that was already there, anything else is new. With 12 types before, 12 means a new type and
// 4 an existing one.
void FileTypesPage::OnNew()
{
    FileTypeRecord record;
    EditFileTypeDialog dialog(&record, m_table, this);
    if (dialog.DoModal() != IDOK)
        return;
    MarkChanged();
    // Must be read before Merge, which can lengthen the table.
    const int before = m_table->GetCount();
    const int index = m_table->Merge(record);
    const UINT warn = MB_OK | MB_ICONEXCLAMATION;
    if (index < 0) {
        AfxMessageBox("The new file type could not be added.", warn);
        return;
    }
    if (index < before) {
        AfxMessageBox("The new file type already exists.", warn);
        return;
    }
    HWND list = List();
    LVITEMA item = {};
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
    // The new type is last in the table and the other indices stay as they are, so one added row
    // is enough and no refill is needed.
    item.iItem = ListView_GetItemCount(list);
    item.pszText = const_cast<LPSTR>(static_cast<LPCSTR>(m_table->GetAt(index)->m_name));
    item.iImage = I_IMAGECALLBACK;
    item.lParam = index;
    const int inserted = ListView_InsertItem(list, &item);
    if (inserted >= 0)
        SelectItem(inserted);
}

// The dialog works on a copy, so Cancel leaves the table alone. After OK the copy is compared with
// the live record, and only the differences are sent to the table.
void FileTypesPage::OnEdit()
{
    const int index = SelectedType();
    FileTypeRecord* record = m_table != nullptr ? m_table->GetAt(index) : nullptr;
    if (record == nullptr)
        return;
    FileTypeRecord copy(*record);
    EditFileTypeDialog dialog(&copy, m_table, this);
    if (dialog.DoModal() != IDOK)
        return;
    MarkChanged();
    const UINT warn = MB_OK | MB_ICONEXCLAMATION;
    // Each difference on its own, with its own warning; earlier steps stay when one is refused.
    if (copy.m_defaultIconPath.m_value.Compare(record->m_defaultIconPath.m_value) != 0
        || copy.m_defaultIconIndex != record->m_defaultIconIndex) {
        if (!m_table->SetDefaultIcon(index, copy.m_defaultIconPath.m_value, copy.m_defaultIconIndex))
            AfxMessageBox("The default icon was not changed!", warn);
    }
    // The comparison stands first, so Rename is called, and can warn, only for a changed name. The
    // later fields use the same pattern.
    if (copy.m_name.Compare(record->m_name) != 0 && !m_table->Rename(index, copy.m_name))
        AfxMessageBox("The type name was not changed!", warn);
    // Case is ignored, so turning txt into TXT counts as no change: nothing is removed or added.
    auto listed = [](const FileTypeRecord& r, const CString& extension) {
        for (INT_PTR i = 0; i < r.GetSize(); ++i)
            if (r.GetAt(i).CompareNoCase(extension) == 0)
                return true;
        return false;
    };
    // record is the table's own entry and shrinks as extensions go. Counting down keeps the
    // positions still to be visited valid: after removing item 2 of three, items 1 and 0 have not
    // moved.
    for (INT_PTR i = record->GetSize() - 1; i >= 0; --i) {
        // Held by value, because the record's own string may vanish during RemoveExtension.
        const CString former = record->GetAt(i);
        if (!listed(copy, former))
            m_table->RemoveExtension(former);
    }
    for (INT_PTR i = 0; i < copy.GetSize(); ++i) {
        const CString extension = copy.GetAt(i);
        if (listed(*record, extension))
            continue;
        if (!m_table->AddExtension(index, extension)) {
            CString message;
            message.Format("The new extension %s could not be added!", static_cast<LPCSTR>(extension));
            AfxMessageBox(message, warn);
        }
    }
    if (copy.m_transferType != record->m_transferType && !m_table->SetTransferType(index, copy.m_transferType))
        AfxMessageBox("The transfer type was not changed!", warn);
    if (copy.m_application.m_value.Compare(record->m_application.m_value) != 0
        && !m_table->SetApplication(index, copy.m_application.m_value))
        AfxMessageBox("The associated application was not changed!", warn);
    if (copy.m_remoteOpenAction != record->m_remoteOpenAction
        && !m_table->SetRemoteOpenAction(index, copy.m_remoteOpenAction))
        AfxMessageBox("The remote file open action was not changed!", warn);

    if (AppContext* context = GetAppContext())
        context->RefreshFileTypeIcon(index);
    HWND list = List();
    const int item = ListView_GetNextItem(list, -1, LVNI_SELECTED);
    if (item >= 0) {
        // The name comes from the record, not the copy, so a refused rename leaves the old name in
        // the row.
        ListView_SetItemText(list, item, 0, const_cast<LPSTR>(static_cast<LPCSTR>(record->m_name)));
        ListView_Update(list, item);
    }
    // The selection has not moved, so no notification would refresh the details.
    ShowDetails(index);
}

void FileTypesPage::OnDelete()
{
    HWND list = List();
    // Both numbers are needed: the index removes the type, the row places the selection after the
    // refill.
    const int item = ListView_GetNextItem(list, -1, LVNI_SELECTED);
    const int index = SelectedType();
    if (item < 0 || index < 0)
        return;
    if (AfxMessageBox("Are you sure you want to delete this file type definition?", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    MarkChanged();
    m_table->RemoveAt(index);
    FillList();  // the indices after the removed type moved down
    const int count = ListView_GetItemCount(list);
    // Moves to the row that took the removed one's place, or to the new last row. With rows 0 to
    // 4, removing row 4 leaves a count of 4 and selects row 3; removing row 1 selects row 1 again.
    if (count > 0)
        SelectItem(item < count ? item : count - 1);
}

void FileTypesPage::OnSearch()
{
    if (m_table == nullptr)
        return;
    CString text;
    GetDlgItemText(IDC_FT_SEARCH_TEXT, text);
    text.Trim();
    const UINT warn = MB_OK | MB_ICONEXCLAMATION;
    // The empty test must come first, or the index of the last character would be -1. A final dot
    // would leave no extension after the cut below.
    if (text.IsEmpty() || text[text.GetLength() - 1] == '.') {
        AfxMessageBox("Invalid extension: file extensions cannot be blank.", warn);
        return;
    }
    // A bare extension, one with a dot and a whole file name all work. In archive.tar.gz the last
    // dot is at 11, so Mid(12) gives gz; without a dot ReverseFind gives -1 and Mid(0) keeps the
    // whole text.
    const CString extension = text.Mid(text.ReverseFind('.') + 1);
    FileTypeRecord* record = m_table->FindByExtension(extension);
    if (record == nullptr) {
        CString message;
        message.Format("The extension '%s' could not be found.", static_cast<LPCSTR>(extension));
        AfxMessageBox(message, warn);
        return;
    }
    const int index = m_table->IndexOf(record);
    if (index < 0) {
        AfxMessageBox("An unknown error occurred finding the type definition index.", MB_OK | MB_ICONSTOP);
        return;
    }
    // Turns the table index into a row by looking for the lParam that holds it.
    LVFINDINFOA find = {};
    find.flags = LVFI_PARAM;
    find.lParam = index;
    const int item = ListView_FindItem(List(), -1, &find);
    if (item < 0) {
        AfxMessageBox("An unknown error occurred finding the extension in the list.", MB_OK | MB_ICONSTOP);
        return;
    }
    SelectItem(item);
}

void FileTypesPage::OnResetAll()
{
    if (AfxMessageBox("Are you sure you want to replace all existing file type definitions?", MB_YESNO | MB_ICONQUESTION)
        != IDYES)
        return;
    CWaitCursor wait;
    HWND button = ::GetDlgItem(m_hWnd, IDC_FT_RESET_ALL);
    ::EnableWindow(button, FALSE);
    MarkChanged();
    // The rows go first, since their indices belong to the definitions about to be replaced.
    ListView_DeleteAllItems(List());
    m_table->ResetToDefaults();
    // The image lists must be rebuilt before FillList, which hands their handle to the list
    // control.
    if (AppContext* context = GetAppContext())
        context->RebuildImageLists();
    FillList();
    ::EnableWindow(button, TRUE);
}

BOOL FileTypesPage::PreTranslateMessage(MSG* pMsg)
{
    // Enter in the search field searches instead of closing the sheet.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN
        && pMsg->hwnd == ::GetDlgItem(m_hWnd, IDC_FT_SEARCH_TEXT)) {
        // Returning TRUE uses up the key, so the sheet's default button does not see it.
        OnSearch();
        return TRUE;
    }
    return CPropertyPage::PreTranslateMessage(pMsg);
}
