// FileTypesPage: the File Types page of the Global Configuration sheet, over the live file-type
// table.
//
// The list shows every type by name with its icon (extracted into the application's image lists
// the first time it is drawn); the details show the selected type's extensions, transfer type,
// program and icons. New, Edit, Delete and Reset All change the table at once: the sheet's Cancel
// does not undo them. Each refused step of an Edit has its own warning; earlier steps stay.
#pragma once

#include "framework/propsheet.h"

class CImageList;
class MIMETypeManager;

class FileTypesPage : public CPropertyPage
{
public:
    FileTypesPage(MIMETypeManager* table, CImageList* images);
    ~FileTypesPage() override;

    // Set by New, Edit, Delete and Reset All: the views' file-type icons are to be refreshed.
    BOOL FileTypeIconsChanged() const { return m_iconsChanged; }

    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    BOOL OnInitDialog() override;

private:
    void FillList();
    void SelectItem(int item);
    // The table index of the selected type; -1 when none.
    int SelectedType() const;
    void ShowDetails(int typeIndex);
    void SetStaticIcon(int id, HICON icon, HICON& owned);
    void MarkChanged();

    void OnNew();
    void OnEdit();
    void OnDelete();
    void OnSearch();
    void OnResetAll();
    void OnDoubleClick(NMHDR* header, LRESULT* result);
    void OnItemChanged(NMHDR* header, LRESULT* result);
    void OnGetDisplayInfo(NMHDR* header, LRESULT* result);
    HWND List() const { return ::GetDlgItem(m_hWnd, 1099); }

    MIMETypeManager* m_table;
    CImageList* m_images;
    BOOL m_iconsChanged = FALSE;
    HICON m_typeIcon = nullptr;
    HICON m_programIcon = nullptr;

    DECLARE_MESSAGE_MAP()
};
