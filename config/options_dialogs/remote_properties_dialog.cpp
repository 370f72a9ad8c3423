// The remote properties sheet (see remote_properties_dialog.h).
#include "remote_properties_dialog.h"

#include <cerrno>
#include <cstdlib>

#include "appcontext/app_context.h"
#include "config/mime_type_manager.h"
#include "framework/cmdui.h"
#include "framework/prompt_hook.h"
#include "ftp/fileobject.h"
#include "ftp/server_dialect.h"
#include "dialog_util.h"
#include "options_dialogs_ids.h"

// Shows the permission bits of remote items as check boxes and an octal number, and keeps the two
// in step. The dialog picks one page; its ShowDetails loads m_value and m_mask, and ShowValue
// paints both views from them. A click or an octal edit changes that pair first and then repaints,
// so the controls are never the final store. OnOK copies the pair to the caller. This table links
// each box to its bit and drives both painting and reading.
const PermissionBox kPermissionBoxes[12] = {
    { IDC_PROP_SETUID, 04000 },      { IDC_PROP_SETGID, 02000 },      { IDC_PROP_STICKY, 01000 },
    { IDC_PROP_OWNER_READ, 0400 },   { IDC_PROP_OWNER_WRITE, 0200 },  { IDC_PROP_OWNER_EXECUTE, 0100 },
    { IDC_PROP_GROUP_READ, 040 },    { IDC_PROP_GROUP_WRITE, 020 },   { IDC_PROP_GROUP_EXECUTE, 010 },
    { IDC_PROP_OTHER_READ, 04 },     { IDC_PROP_OTHER_WRITE, 02 },    { IDC_PROP_OTHER_EXECUTE, 01 },
};

// Tests run from form to size, so each failure gets its own result: "789" is BadDigit, "10000"
// (4096) is TooLarge because the limit is 07777 (4095), and "40000000000" (2 to the 32nd) is
// Overflow.
OctalParse ParseOctalPermissions(LPCSTR text, DWORD& value)
{
    if (text == nullptr || *text == '\0') {
        value = 0;
        return OctalParse::Ok;
    }
    // strtoull by itself would skip leading blanks, take a sign and stop quietly at the first bad
    // character, so the whole text is checked beforehand.
    for (LPCSTR p = text; *p != '\0'; ++p)
        if (*p < '0' || *p > '7')
            return OctalParse::BadDigit;
    // strtoull sets errno only on failure; an ERANGE left from an earlier call would otherwise be
    // read as an overflow here.
    errno = 0;
    const unsigned long long parsed = strtoull(text, nullptr, 8);
    if (errno == ERANGE || parsed > 0xFFFFFFFFull)
        return OctalParse::Overflow;
    if (parsed > kAllPermissionBits)
        return OctalParse::TooLarge;
    value = static_cast<DWORD>(parsed);
    return OctalParse::Ok;
}

// For modes 0644 and 0755 the XOR is 0111, so the mask becomes 07666 while value stays 0644. Bits
// of value outside the mask are still the first item's and must be read together with the mask. An
// empty list gives value 0 with all bits known.
void CombinePermissions(const CPtrArray& items, DWORD& value, DWORD& mask)
{
    value = 0;
    mask = kAllPermissionBits;
    if (items.GetSize() == 0)
        return;
    value = static_cast<const FileObject*>(items.GetAt(0))->mode & kAllPermissionBits;
    // Comparing with the first item is enough: if two later items differ in a bit, one of them
    // also differs from the first.
    for (INT_PTR i = 1; i < items.GetSize(); ++i)
        mask &= ~(value ^ (static_cast<const FileObject*>(items.GetAt(i))->mode & kAllPermissionBits));
}

// --- RemotePropertiesPage -------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(RemotePropertiesPage, CPropertyPage)
    ON_CONTROL_RANGE(BN_CLICKED, IDC_PROP_OWNER_READ, IDC_PROP_STICKY, OnBoxClicked)
    ON_EN_CHANGE(IDC_PROP_OCTAL, OnOctalChanged)
END_MESSAGE_MAP()

RemotePropertiesPage::RemotePropertiesPage(UINT templateId, const ServerDialect* dialect, const CPtrArray* items)
    : CPropertyPage(templateId), m_dialect(dialect), m_items(items)
{
}

// The page owns the icon last given to ShowIcon.
RemotePropertiesPage::~RemotePropertiesPage()
{
    if (m_icon != nullptr)
        ::DestroyIcon(m_icon);
}

// ShowDetails must run before ShowValue, since it also loads m_value and m_mask, which ShowValue
// paints.
BOOL RemotePropertiesPage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    ShowDetails();
    ShowValue(true);
    return TRUE;
}

// Takes ownership of the handle and destroys the one shown before, so callers must pass an icon
// that nobody else uses or frees. Null hides the control.
void RemotePropertiesPage::ShowIcon(HICON icon)
{
    if (m_icon != nullptr)
        ::DestroyIcon(m_icon);
    m_icon = icon;
    SendDlgItemMessage(IDC_PROP_ICON, STM_SETICON, reinterpret_cast<WPARAM>(icon));
    ShowControl(*this, IDC_PROP_ICON, icon != nullptr);
}

CString RemotePropertiesPage::FormatItemTime(const FileObject& item) const
{
    CString text;
    FILETIME local;
    bool converted;
    // With a dialect the time goes from UTC to server time and then to local time; the second step
    // runs only if the first has filled in server. Without one, Windows converts directly.
    if (m_dialect != nullptr) {
        FILETIME server;
        converted = m_dialect->UtcToServerTime(item.lastWriteTime, server) && m_dialect->ServerTimeToLocal(server, local);
    } else {
        converted = FileTimeToLocalFileTime(&item.lastWriteTime, &local) != FALSE;
    }
    if (converted)
        FormatFileTime(text, local, TRUE);
    return text;
}

// Repaints the boxes from m_value and m_mask. Pass false while the user is typing in the octal
// field, so that the text is not replaced under the caret.
void RemotePropertiesPage::ShowValue(bool rewriteOctal)
{
    for (const PermissionBox& box : kPermissionBoxes) {
        const bool known = (m_mask & box.bit) != 0;
        // Known bits are plain two-state boxes; the others may stay undetermined.
        SendDlgItemMessage(box.id, BM_SETSTYLE, (known ? BS_AUTOCHECKBOX : BS_AUTO3STATE) | WS_TABSTOP, TRUE);
        // The style has to be set before the state, because a two-state box cannot show
        // BST_INDETERMINATE.
        CheckDlgButton(box.id, !known ? BST_INDETERMINATE : ((m_value & box.bit) ? BST_CHECKED : BST_UNCHECKED));
    }
    if (rewriteOctal) {
        CString octal;
        // One unknown bit is enough to leave the field empty, as no single number would be true of
        // all items. A fully known 0644 is shown as "644".
        if ((m_mask & kAllPermissionBits) == kAllPermissionBits)
            octal.Format("%lo", static_cast<unsigned long>(m_value));
        // Setting the text raises EN_CHANGE. Without the flag, OnOctalChanged would read an empty
        // text as 0 and settle all twelve bits as cleared.
        m_updating = true;
        SetDlgItemText(IDC_PROP_OCTAL, octal);
        m_updating = false;
    }
}

// Rebuilds value and mask from all boxes, so the id of the clicked one is not needed. A click on
// an undetermined box moves it to unchecked; its bit then counts as known, and ShowValue turns it
// into a two-state box.
void RemotePropertiesPage::OnBoxClicked(UINT)
{
    m_value = 0;
    m_mask = 0;
    for (const PermissionBox& box : kPermissionBoxes) {
        const UINT state = IsDlgButtonChecked(box.id);
        if (state == BST_INDETERMINATE)
            continue;
        m_mask |= box.bit;
        if (state == BST_CHECKED)
            m_value |= box.bit;
    }
    ShowValue(true);
}

// Runs on each edit of the field, so a partly typed number is applied at once: typing 755 settles
// the bits as 7, then 075, then 0755. Clearing the field settles them all as 0.
void RemotePropertiesPage::OnOctalChanged()
{
    if (m_updating)
        return;
    CString text;
    GetDlgItemText(IDC_PROP_OCTAL, text);
    DWORD value = 0;
    const char* warning = nullptr;
    switch (ParseOctalPermissions(text, value)) {
    case OctalParse::Ok:
        m_value = value;
        m_mask = kAllPermissionBits;
        ShowValue(false);
        return;
    case OctalParse::BadDigit:
        warning = "Invalid octal digit used in permissions attribute.";
        break;
    case OctalParse::Overflow:
        warning = "Value out of range in permissions attribute.";
        break;
    case OctalParse::TooLarge:
        warning = "Invalid value in permissions attribute.";
        break;
    }
    AfxMessageBox(warning, MB_OK | MB_ICONEXCLAMATION);
    // The rejected text never reached m_value or m_mask, so this puts back the last accepted
    // number, or an empty field if some bits are still undetermined.
    ShowValue(true);
    // The caret after the rewritten text, so that typing goes on from there.
    SendDlgItemMessage(IDC_PROP_OCTAL, EM_SETSEL, 0x7FFF, 0x7FFF);
}

// Writes the pair as last settled by a box or a valid number. Either output may be null.
void RemotePropertiesPage::OnOK()
{
    if (m_outValue != nullptr)
        *m_outValue = m_value;
    if (m_outMask != nullptr)
        *m_outMask = m_mask;
}

// --- The two pages ---------------------------------------------------------------------------------

RemoteFilePropertiesPage::RemoteFilePropertiesPage(const ServerDialect* dialect, const CPtrArray* items)
    : RemotePropertiesPage(IDD_REMOTE_FILE_PROPERTIES, dialect, items)
{
}

// Reading item 0 relies on the dialog adding this page only for a selection that is not empty. For
// several items the location shown is the first one's.
void RemoteFilePropertiesPage::ShowDetails()
{
    CombinePermissions(*m_items, m_value, m_mask);
    const FileObject& first = *static_cast<const FileObject*>(m_items->GetAt(0));
    SetDlgItemText(IDC_PROP_LOCATION, first.GetPath());
    if (m_items->GetSize() > 1) {
        const char* na = "<not available>";
        SetDlgItemText(IDC_PROP_NAME, "Multiple file selection");
        for (int id : { IDC_PROP_TYPE, IDC_PROP_SIZE, IDC_PROP_DATE, IDC_PROP_OWNER, IDC_PROP_GROUP })
            SetDlgItemText(id, na);
        ShowIcon(nullptr);
        return;
    }
    SetDlgItemText(IDC_PROP_NAME, first.GetName());
    CString type = "File";
    HICON icon = nullptr;
    if (MIMETypeManager* table = AppFileTypes()) {
        if (FileTypeRecord* record = table->FindByExtension(first.GetExtension())) {
            type = record->m_name;
            // Only the large icon is shown, so the small one is freed here; the large one passes
            // to ShowIcon.
            HICON small = nullptr;
            if (table->GetIcons(table->IndexOf(record), icon, small, 0) && small != nullptr)
                ::DestroyIcon(small);
        }
    }
    SetDlgItemText(IDC_PROP_TYPE, type);
    ShowIcon(icon);
    SetDlgItemText(IDC_PROP_SIZE, FormatByteCount(first.GetSize()));
    SetDlgItemText(IDC_PROP_DATE, FormatItemTime(first));
    SetDlgItemText(IDC_PROP_OWNER, first.GetOwner());
    SetDlgItemText(IDC_PROP_GROUP, first.GetGroup());
}

RemoteFolderPropertiesPage::RemoteFolderPropertiesPage(const ServerDialect* dialect, const CPtrArray* items)
    : RemotePropertiesPage(IDD_REMOTE_FOLDER_PROPERTIES, dialect, items)
{
}

// The folder page is added for exactly one item, so there is nothing to combine and all bits start
// as known.
void RemoteFolderPropertiesPage::ShowDetails()
{
    const FileObject& item = *static_cast<const FileObject*>(m_items->GetAt(0));
    m_value = item.mode & kAllPermissionBits;
    m_mask = kAllPermissionBits;
    SetDlgItemText(IDC_PROP_NAME, item.GetName());
    SetDlgItemText(IDC_PROP_LOCATION, item.GetPath());
    SetDlgItemText(IDC_PROP_TYPE, "Directory");
    HICON large = nullptr, small = nullptr;
    if (MIMETypeManager* table = AppFileTypes())
        if (table->GetStandardIcons(7, large, small, 0) && small != nullptr)
            ::DestroyIcon(small);
    if (large == nullptr)
        large = ::LoadIconA(nullptr, MAKEINTRESOURCEA(32516));  // IDI_INFORMATION: no table yet
    // ShowIcon destroys what it is given, while LoadIcon returns a shared handle, so the page gets
    // a copy.
    ShowIcon(large != nullptr ? ::CopyIcon(large) : nullptr);
    SetDlgItemText(IDC_PROP_CREATED, FormatItemTime(item));
    SetDlgItemText(IDC_PROP_OWNER, item.GetOwner());
    SetDlgItemText(IDC_PROP_GROUP, item.GetGroup());
}

// --- RemoteFilePropertiesDialog --------------------------------------------------------------------

RemoteFilePropertiesDialog::RemoteFilePropertiesDialog(const ServerDialect* dialect, const CPtrArray* items,
                                                       DWORD* permissionValue, DWORD* knownMask, LPCSTR caption,
                                                       CWnd* parent, UINT firstPage)
    : CPropertySheet(caption, parent, firstPage), m_filePage(dialect, items), m_folderPage(dialect, items)
{
    m_psh.dwFlags |= PSH_NOAPPLYNOW;
    *permissionValue = 0;
    *knownMask = 0;
    // Both pages may hold the same output pointers because at most one of them is added to the
    // sheet.
    m_filePage.SetOutputs(permissionValue, knownMask);
    m_folderPage.SetOutputs(permissionValue, knownMask);
    // The size test comes first so that GetAt(0) is not reached for an empty list. Two directories
    // go to the file page, since only a single item is tested for being one.
    if (items->GetSize() == 1 && static_cast<const FileObject*>(items->GetAt(0))->IsDirectory())
        AddPage(&m_folderPage);
    else if (items->GetSize() >= 1)
        AddPage(&m_filePage);
}

// With no item the constructor has added no page, and the outputs keep the zeros set there: a mask
// of 0 settles no bit.
INT_PTR RemoteFilePropertiesDialog::DoModal()
{
    if (GetPageCount() == 0)
        return IDCANCEL;
    return CPropertySheet::DoModal();
}
