// The "Properties" sheet of remote items: what is known of them, and their UNIX permission bits
// as twelve check boxes and an octal number.
//
// The sheet returns a permission value and a mask of the bits the user has settled. Bits in
// which several items differ start undetermined (three-state boxes, empty octal field); the
// caller keeps each item's own bits outside the mask. One directory gets the folder page, one
// file or several items the file page.
#pragma once

#include "framework/arrays.h"
#include "framework/propsheet.h"

class FileObject;
class ServerDialect;

// The permission bits in box order: Set-User-ID, Set-Group-ID, Sticky, then owner, group and
// other read/write/execute.
struct PermissionBox
{
    int id;
    DWORD bit;
};
extern const PermissionBox kPermissionBoxes[12];
constexpr DWORD kAllPermissionBits = 07777;

// Outcome of reading the octal field.
enum class OctalParse
{
    Ok,
    BadDigit,    // "Invalid octal digit used in permissions attribute."
    Overflow,    // "Value out of range in permissions attribute."
    TooLarge,    // "Invalid value in permissions attribute."
};
// An empty text is 0. value is set only for Ok.
OctalParse ParseOctalPermissions(LPCSTR text, DWORD& value);
// Value and mask of several items: the first item's bits, without those in which a later one
// differs.
void CombinePermissions(const CPtrArray& items, DWORD& value, DWORD& mask);

class RemotePropertiesPage : public CPropertyPage
{
public:
    RemotePropertiesPage(UINT templateId, const ServerDialect* dialect, const CPtrArray* items);
    ~RemotePropertiesPage() override;

    DWORD GetValue() const { return m_value; }
    DWORD GetMask() const { return m_mask; }
    // Where OK writes value and mask.
    void SetOutputs(DWORD* value, DWORD* mask)
    {
        m_outValue = value;
        m_outMask = mask;
    }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    // Fills the texts and the icon of the page.
    virtual void ShowDetails() = 0;
    // The item's time as local time, formatted long; empty when it cannot be converted.
    CString FormatItemTime(const FileObject& item) const;
    void ShowIcon(HICON icon);

    const ServerDialect* m_dialect;
    const CPtrArray* m_items;
    DWORD m_value = 0;
    DWORD m_mask = 0;

private:
    void ShowValue(bool rewriteOctal);
    void OnBoxClicked(UINT id);
    void OnOctalChanged();

    DWORD* m_outValue = nullptr;
    DWORD* m_outMask = nullptr;
    bool m_updating = false;  // the page writes the octal field itself
    HICON m_icon = nullptr;

    DECLARE_MESSAGE_MAP()
};

class RemoteFilePropertiesPage : public RemotePropertiesPage
{
public:
    RemoteFilePropertiesPage(const ServerDialect* dialect, const CPtrArray* items);

protected:
    void ShowDetails() override;
};

class RemoteFolderPropertiesPage : public RemotePropertiesPage
{
public:
    RemoteFolderPropertiesPage(const ServerDialect* dialect, const CPtrArray* items);

protected:
    void ShowDetails() override;
};

class RemoteFilePropertiesDialog : public CPropertySheet
{
public:
    // items: the selected FileObjects; permissionValue and knownMask are reset to 0 here and
    // written on OK.
    RemoteFilePropertiesDialog(const ServerDialect* dialect, const CPtrArray* items, DWORD* permissionValue,
                               DWORD* knownMask, LPCSTR caption, CWnd* parent = nullptr, UINT firstPage = 0);

    // IDCANCEL without showing anything when there is no item.
    INT_PTR DoModal() override;

private:
    RemoteFilePropertiesPage m_filePage;
    RemoteFolderPropertiesPage m_folderPage;
};
