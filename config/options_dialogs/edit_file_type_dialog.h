// The dialogs that edit one file type: Edit File Type with its Add Extension and Change Icon
// dialogs, and the owner-drawn row of icons of the latter.
#pragma once

#include "config/file_type_record.h"
#include "framework/controls.h"
#include "framework/dialog.h"

class MIMETypeManager;

class EditFileTypeDialog : public CDialog
{
public:
    // record: the caller's copy, written back on OK.
    EditFileTypeDialog(FileTypeRecord* record, MIMETypeManager* table, CWnd* parent = nullptr);
    ~EditFileTypeDialog() override;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    void ShowIcon();
    void EnableExtensionButtons();
    void OnAdd();
    void OnRemove();
    void OnLoadDefaults();
    void OnBrowse();
    void OnChangeIcon();

    FileTypeRecord* m_record;
    MIMETypeManager* m_table;
    CString m_iconPath;
    int m_iconIndex = 0;
    HICON m_icon = nullptr;

    DECLARE_MESSAGE_MAP()
};

class AddExtensionDialog : public CDialog
{
public:
    AddExtensionDialog(CString* text, CWnd* parent = nullptr);

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    CString* m_text;
};

// A list box that shows icons side by side, one column per icon; it owns the icons.
class IconListBox : public CListBox
{
public:
    static const int kCell = 32;

    // Columns one and a half cells wide, items as high as the box.
    void UpdateLayout();
    // Adds an icon (null: an empty cell) and returns its index.
    int AddIcon(HICON icon);

    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
    void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override;
    void DeleteItem(LPDELETEITEMSTRUCT lpDeleteItemStruct) override;
};

class ChangeIconDialog : public CDialog
{
public:
    // path and index: in and out (a negative index names an icon group by id).
    ChangeIconDialog(CString* path, int* index, CWnd* parent = nullptr);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    void Refill();
    void OnBrowse();
    void OnFileChanged();
    void OnSelectionChanged();

    CString* m_path;
    int* m_index;
    CString m_currentPath;
    int m_currentIndex;
    IconListBox m_icons;
    bool m_updating = false;

    DECLARE_MESSAGE_MAP()
};
