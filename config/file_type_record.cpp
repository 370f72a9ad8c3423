// FileTypeRecord: see file_type_record.h.
#include "file_type_record.h"

// Moves one file type between memory and its own profile section; the extensions are array items
// in memory and one text with "|" between them in the profile. Load splits that text and marks the
// record persistent, and Save joins it again but writes persistent records only. Assignment leaves
// the mark alone, so a copy made by the constructor saves nothing.
FileTypeRecord& FileTypeRecord::operator=(const FileTypeRecord& other)
{
    if (this == &other)
        return *this;
    m_name = other.m_name;
    m_defaultIconPath = other.m_defaultIconPath;
    m_defaultIconIndex = other.m_defaultIconIndex;
    m_application = other.m_application;
    Copy(other);
    m_transferType = other.m_transferType;
    m_remoteOpenAction = other.m_remoteOpenAction;
    m_imageIndex = other.m_imageIndex;
    return *this;
}

// Leaves m_persistent as it is. The transfer type becomes 0 here, whereas Load falls back to 2 for
// a missing value.
void FileTypeRecord::Reset()
{
    m_name.Empty();
    RemoveAll();
    m_imageIndex = -1;
    m_defaultIconPath.m_value.Empty();
    m_defaultIconIndex.m_value = 0;
    m_application.m_value.Empty();
    m_transferType.m_value = 0;
    m_remoteOpenAction.m_value = 1;
}

void FileTypeRecord::Load(LPCSTR name)
{
    m_name = name;
    const CString section = CString(kSection) + "\\" + name;
    m_defaultIconPath.Load(section, "Default Icon Path", "");
    m_defaultIconIndex.Load(section, "Default Icon Index", 0);
    m_application.Load(section, "Application", "");
    ProfileString extensions;
    extensions.Load(section, "Extensions", "");
    m_transferType.Load(section, "Transfer Type", 2);
    m_remoteOpenAction.Load(section, "Remote File Open Action", 1);
    SplitExtensions(extensions.m_value);
    m_persistent = TRUE;
}

BOOL FileTypeRecord::Save()
{
    if (!m_persistent)
        return TRUE;
    const CString section = CString(kSection) + "\\" + m_name;
    ProfileString extensions;
    // This local setting was never loaded, so its key has to be set by hand before Save(section).
    extensions.m_key = "Extensions";
    extensions.m_value = JoinExtensions();
    bool ok = m_defaultIconPath.Save(section);
    // Save stands left of && so that a failed write does not keep the later values from being
    // tried.
    ok = m_defaultIconIndex.Save(section) && ok;
    ok = m_application.Save(section) && ok;
    ok = extensions.Save(section) && ok;
    ok = m_transferType.Save(section) && ok;
    ok = m_remoteOpenAction.Save(section) && ok;
    return ok ? TRUE : FALSE;
}

void FileTypeRecord::SplitExtensions(LPCSTR text)
{
    RemoveAll();
    CString rest(text);
    rest.TrimLeft();
    // "txt | log||" yields "txt" and "log"; the last piece is empty and is dropped.
    while (!rest.IsEmpty()) {
        const int bar = rest.Find('|');
        CString piece = bar < 0 ? rest : rest.Left(bar);
        piece.TrimRight();
        if (!piece.IsEmpty())
            Add(piece);
        if (bar < 0)
            break;
        rest = rest.Mid(bar + 1);
        rest.TrimLeft();
    }
}

CString FileTypeRecord::JoinExtensions() const
{
    CString text;
    for (INT_PTR i = 0; i < GetSize(); ++i) {
        // No bar goes before the first item, so an empty array gives an empty text.
        if (i > 0)
            text += '|';
        text += GetAt(i);
    }
    return text;
}
