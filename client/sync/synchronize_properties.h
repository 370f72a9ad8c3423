// SynchronizePropertiesDialog: the modal sheet "Synchronize Item Properties" of one compared
// row, with its one page "General" (SynchronizeFilePropertiesPage, dialog 264): the item's icon,
// name and type, and per side (source, target) the host, location, size and date. It only
// displays.
//
// The texts are made by SynchronizeItemTexts, without windows: a side without session is the
// local machine ("<local>", the file's path, its directory entry's size and last write time);
// a side with one shows "name [host]", the server path, the listed size (the size SIZE answered
// when it is set and the item is no larger than 4 GiB) and the write time, in local time when
// "Display Local Time for Remote Files" is set, else the server's. Sizes are 64-bit. The
// extension is the text after the last dot.
#pragma once

#include "ftp/ops/compare_operation.h"
#include "framework/propsheet.h"

struct SynchronizeSideTexts
{
    CString host, location, size, date;
};

struct SynchronizeItemTexts
{
    CString name, extension, type;
    int typeIndex = -1;  // in the file-type table, or -1
    SynchronizeSideTexts source, target;

    // displayLocalTime: the global option; types: the file-type table (may be null).
    void Fill(const CompareItemInfo& info, BOOL displayLocalTime, class MIMETypeManager* types);
};

// "n bytes" of a side: the record's size when non-zero and the item is no larger than 4 GiB,
// else the item's own 64-bit size.
CString SynchronizeSizeText(ULONGLONG itemSize, ULONGLONG recordSize);

class SynchronizeFilePropertiesPage : public CPropertyPage
{
public:
    explicit SynchronizeFilePropertiesPage(const CompareItemInfo& info);
    ~SynchronizeFilePropertiesPage() override;

    const SynchronizeItemTexts& GetTexts() const { return m_texts; }

protected:
    BOOL OnInitDialog() override;

private:
    CompareItemInfo m_info;
    SynchronizeItemTexts m_texts;
    HICON m_icon = nullptr;
    bool m_ownIcon = false;
};

class SynchronizePropertiesDialog : public CPropertySheet
{
public:
    SynchronizePropertiesDialog(const CompareItemInfo& info, CWnd* parent);

private:
    SynchronizeFilePropertiesPage m_page;
};
