// MIMETypeManager: see mime_type_manager.h.
#include "mime_type_manager.h"

#include <shellapi.h>

#include <string>

#include "appcontext/app_context.h"
#include "icon_utils.h"
#include "framework/prompt_hook.h"
#include "registry_utils.h"

// Keeps a list of file types and a map from extension to type in step, fills both from the
// registry and finds icons for the types. Shell associations pass through QueryClassesRoot and
// ReadClassKey into a temporary record, which Merge folds into the table by name; saved types
// enter through AddByName. The list owns the records, while the map holds plain pointers to them,
// so a change to one must be matched in the other. Load must run before GetIcons, because it sets
// the path of the shell library and, directly or through SeedFromClassesRoot, the index of the
// executable type.
IMPLEMENT_DYNAMIC(MIMETypeManager, CObject)

namespace {

const DWORD kMaxClassText = 1024;
// Buffers add one byte for the terminating NUL. A longer name makes RegEnumKeyExA return
// ERROR_MORE_DATA, and the enumeration loops pass over that name.
const int kMaxSubkeyName = 261;
// Counts the terminating NUL, so the longest value that fits has 259 characters.
const int kEnvironmentBuffer = 260;

// Icon resources of the standard item kinds 0-13; 0 where the shell gives the icon.
const int kStandardIconResources[14] = { 140, 144, 145, 148, 146, 147, 150, 0, 0, 141, 149, 154, 155, 129 };
// These two stand in when kinds 7 and 8 get no icon from the shell.
const int kClosedFolderFallback = 143;
const int kOpenFolderFallback = 142;

// A name the table can use as a registry key name of its own.
bool IsUsableTypeName(const CString& name)
{
    return !name.IsEmpty() && name.Find('\\') < 0;
}

bool IsUsableExtension(LPCSTR extension)
{
    if (extension == nullptr || *extension == '\0')
        return false;
    // The bytes are read as unsigned so that characters from 0x80 up are accepted; as signed char
    // they would be negative and fail the test against 0x20.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(extension); *p != '\0'; ++p)
        if (*p < 0x20 || *p == 0x7F || *p == ' ' || *p == '|' || *p == '\\' || *p == '/')
            return false;
    return true;
}

// The default value of root\path, taken when at least two bytes are stored.
bool ReadDefaultText(HKEY root, LPCSTR path, CString& text)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    DWORD stored = 0;
    // An empty string is stored as its NUL alone, one byte, so two bytes are the least that can
    // carry a character.
    const bool ok = ReadRegistryText(key, nullptr, text, kMaxClassText, stored) && stored >= 2;
    RegCloseKey(key);
    return ok;
}

void Warn(LPCSTR text)
{
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

HINSTANCE ResourceModule()
{
    return GetModuleHandleA(nullptr);
}

// Loaded without LR_SHARED, so each call makes an icon of its own that the caller has to destroy.
HICON LoadProgramIcon(int id, int size)
{
    return static_cast<HICON>(LoadImageA(ResourceModule(), MAKEINTRESOURCEA(id), IMAGE_ICON, size, size, 0));
}

}  // namespace

MIMETypeManager::MIMETypeManager() = default;

MIMETypeManager::~MIMETypeManager()
{
    RemoveAll();
}

// --- The table --------------------------------------------------------------------------------

void MIMETypeManager::RemoveAll()
{
    // Only the list deletes records. The map points to the same objects and is merely emptied, so
    // both must be cleared together.
    for (INT_PTR i = 0; i < m_records.GetSize(); ++i)
        delete m_records[i];
    m_records.RemoveAll();
    m_extensions.RemoveAll();
    m_executableTypeIndex = 0;
    m_iconTypeIndex = 0;
}

// Null for an index out of range is what lets the setters below take any index and answer FALSE,
// including the -1 of a failed search.
FileTypeRecord* MIMETypeManager::GetAt(int index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return m_records.GetAt(index);
}

// Compares names, not pointers: a record outside the table gives the index of the type with the
// same name.
int MIMETypeManager::IndexOf(const FileTypeRecord* record) const
{
    return record != nullptr ? FindByName(record->m_name, FALSE) : -1;
}

// Save needs the exact comparison to notice spellings that differ only in case; the other callers
// here ignore case.
int MIMETypeManager::FindByName(LPCSTR name, BOOL exact) const
{
    for (int i = 0; i < GetCount(); ++i) {
        const CString& n = m_records.GetAt(i)->m_name;
        if (exact ? n.Compare(name) == 0 : n.CompareNoCase(name) == 0)
            return i;
    }
    return -1;
}

// Walks the whole map because a direct lookup would respect case. The key comes back in its stored
// spelling, which RemoveKey needs: a search for "TXT" may return "txt".
bool MIMETypeManager::FindExtensionEntry(LPCSTR extension, CString& key, FileTypeRecord*& record) const
{
    POSITION pos = m_extensions.GetStartPosition();
    while (pos != nullptr) {
        CString k;
        void* value = nullptr;
        m_extensions.GetNextAssoc(pos, k, value);
        if (k.CompareNoCase(extension) == 0) {
            key = k;
            record = static_cast<FileTypeRecord*>(value);
            return true;
        }
    }
    return false;
}

FileTypeRecord* MIMETypeManager::FindByExtension(LPCSTR extension) const
{
    CString key;
    FileTypeRecord* record = nullptr;
    return FindExtensionEntry(extension, key, record) ? record : nullptr;
}

// An exception from the array becomes -1, and the record then still belongs to the caller, which
// must delete it.
int MIMETypeManager::Append(FileTypeRecord* record)
{
    try {
        return static_cast<int>(m_records.Add(record));
    } catch (...) {
        return -1;
    }
}

int MIMETypeManager::AddByName(LPCSTR name)
{
    CString trimmed(name);
    trimmed.Trim();
    if (!IsUsableTypeName(trimmed))
        return -1;
    // A saved name that differs from a loaded one only in case or outer blanks yields the index of
    // the type already present.
    const int existing = FindByName(trimmed, FALSE);
    if (existing >= 0)
        return existing;
    auto* record = new (std::nothrow) FileTypeRecord;
    if (record == nullptr) {
        Warn("ERROR: Out of Memory! Failed to add new file type!");
        return -1;
    }
    record->Load(trimmed);
    const int index = Append(record);
    if (index < 0) {
        delete record;
        Warn("ERROR: Failed to add new file type!");
        return -1;
    }
    // Extensions that came with the record are checked against the map before they are entered.
    // One that already has an owner, or cannot be stored, is taken out of the record, so the type
    // loaded first keeps it. The index does not advance after a removal, because the next
    // extension has moved into its place.
    for (INT_PTR i = 0; i < record->GetSize();) {
        const CString extension = record->GetAt(i);
        if (FindByExtension(extension) != nullptr || !IsUsableExtension(extension)) {
            record->RemoveAt(i);
            continue;
        }
        m_extensions.SetAt(extension, record);
        ++i;
    }
    return index;
}

// Folds a record into the type of the same name or makes a new type. The incoming record is only
// read and stays with the caller, so a local one will do.
int MIMETypeManager::Merge(const FileTypeRecord& incoming)
{
    CString name(incoming.m_name);
    name.Trim();
    if (!IsUsableTypeName(name))
        return -1;
    int index = FindByName(name, FALSE);
    if (index >= 0) {
        // An existing type keeps its icon, application and remote open action; it only gains
        // extensions and perhaps a higher transfer type.
        FileTypeRecord* existing = m_records[index];
        for (INT_PTR i = 0; i < incoming.GetSize(); ++i)
            AddExtension(index, incoming.GetAt(i));
        // The transfer type can rise but never fall here: 2 replaces anything, 1 replaces anything
        // but 2, and 0 changes nothing. With 1 stored, an incoming 2 gives 2; with 2 stored, an
        // incoming 1 leaves 2.
        const int incomingType = incoming.m_transferType.m_value;
        if (incomingType == 2 || (incomingType == 1 && existing->m_transferType.m_value != 2))
            existing->m_transferType.Set(incomingType);
        return index;
    }
    auto* record = new (std::nothrow) FileTypeRecord;
    if (record == nullptr) {
        Warn("ERROR: Out of Memory! Failed to add new file type!");
        return -1;
    }
    record->Load(name);
    // The list starts empty so that each extension enters through AddExtension below, which
    // refuses those with an owner and updates the map too.
    record->RemoveAll();
    record->m_defaultIconPath.Set(incoming.m_defaultIconPath.m_value);
    record->m_defaultIconIndex.Set(incoming.m_defaultIconIndex.m_value);
    record->m_application.Set(incoming.m_application.m_value);
    record->m_transferType.Set(incoming.m_transferType.m_value);
    record->m_remoteOpenAction.Set(incoming.m_remoteOpenAction.m_value);
    record->m_imageIndex = incoming.m_imageIndex;
    index = Append(record);
    if (index < 0) {
        delete record;
        Warn("ERROR: Failed to add new file type!");
        return -1;
    }
    // This has to wait for Append, since AddExtension finds the record by its index.
    for (INT_PTR i = 0; i < incoming.GetSize(); ++i)
        AddExtension(index, incoming.GetAt(i));
    return index;
}

// The map entries must go before the record is deleted, or they would point to freed memory. Types
// behind this one move down by one position.
BOOL MIMETypeManager::RemoveAt(int index)
{
    FileTypeRecord* record = GetAt(index);
    if (record == nullptr)
        return FALSE;
    for (INT_PTR i = 0; i < record->GetSize(); ++i) {
        CString key;
        FileTypeRecord* owner = nullptr;
        // The owner is compared so that an extension mapped to another type keeps its entry.
        if (FindExtensionEntry(record->GetAt(i), key, owner) && owner == record)
            m_extensions.RemoveKey(key);
    }
    m_records.RemoveAt(index);
    delete record;
    return TRUE;
}

BOOL MIMETypeManager::AddExtension(int index, LPCSTR extension)
{
    FileTypeRecord* record = GetAt(index);
    if (record == nullptr || !IsUsableExtension(extension) || FindByExtension(extension) != nullptr)
        return FALSE;
    record->Add(extension);
    m_extensions.SetAt(extension, record);
    return TRUE;
}

// Takes the extension out of the map and then out of its owner's list. FALSE means that one of the
// two did not hold it.
BOOL MIMETypeManager::RemoveExtension(LPCSTR extension)
{
    CString key;
    FileTypeRecord* record = nullptr;
    if (!FindExtensionEntry(extension, key, record))
        return FALSE;
    m_extensions.RemoveKey(key);
    for (INT_PTR i = 0; i < record->GetSize(); ++i) {
        if (record->GetAt(i).CompareNoCase(extension) == 0) {
            record->RemoveAt(i);
            return TRUE;
        }
    }
    return FALSE;
}

BOOL MIMETypeManager::Rename(int index, LPCSTR name)
{
    FileTypeRecord* record = GetAt(index);
    if (record == nullptr || name == nullptr)
        return FALSE;
    // This comparison respects case, so a change of spelling alone still goes on to SetName.
    if (record->m_name.Compare(name) == 0)
        return TRUE;
    if (!IsUsableTypeName(CString(name)))
        return FALSE;
    // Finding the type itself is no conflict, so "Text File" can become "text file".
    const int other = FindByName(name, FALSE);
    if (other >= 0 && other != index)
        return FALSE;
    record->SetName(name);
    return TRUE;
}

BOOL MIMETypeManager::SetTransferType(int index, int value)
{
    FileTypeRecord* record = GetAt(index);
    if (record == nullptr)
        return FALSE;
    record->m_transferType.Set(value);
    return TRUE;
}

BOOL MIMETypeManager::SetDefaultIcon(int index, LPCSTR path, int iconIndex)
{
    FileTypeRecord* record = GetAt(index);
    if (record == nullptr)
        return FALSE;
    record->m_defaultIconPath.Set(path);
    record->m_defaultIconIndex.Set(iconIndex);
    return TRUE;
}

BOOL MIMETypeManager::SetApplication(int index, LPCSTR command)
{
    FileTypeRecord* record = GetAt(index);
    if (record == nullptr)
        return FALSE;
    record->m_application.Set(command);
    return TRUE;
}

BOOL MIMETypeManager::SetRemoteOpenAction(int index, int value)
{
    FileTypeRecord* record = GetAt(index);
    if (record == nullptr)
        return FALSE;
    record->m_remoteOpenAction.Set(value);
    return TRUE;
}

BOOL MIMETypeManager::SetImageIndex(int index, int imageIndex)
{
    FileTypeRecord* record = GetAt(index);
    if (record == nullptr)
        return FALSE;
    record->m_imageIndex = imageIndex;
    return TRUE;
}

// --- Loading, seeding and saving ------------------------------------------------------------

int MIMETypeManager::MergeShellType(LPCSTR extension, bool setIcon, int transferType, int openAction)
{
    // The overrides are put on the temporary record before the merge, so the icon and open action
    // take effect only when Merge makes a new type. A negative transferType or openAction leaves
    // what the query gave.
    FileTypeRecord record;
    if (!QueryClassesRoot(extension, record))
        return -1;
    if (setIcon)
        record.m_defaultIconPath.Set("%1");
    if (transferType >= 0)
        record.m_transferType.Set(transferType);
    if (openAction >= 0)
        record.m_remoteOpenAction.Set(openAction);
    return Merge(record);
}

BOOL MIMETypeManager::Load()
{
    char found[MAX_PATH + 2] = "";
    LPSTR filePart = nullptr;
    // SearchPathA returns the needed size when the buffer is too small, so only a length below the
    // 262 bytes of the buffer means that the path was written.
    const DWORD length = SearchPathA(nullptr, "Shell32.dll", nullptr, sizeof found, found, &filePart);
    m_shellLibraryPath = length > 0 && length < 262 ? found : "";

    HKEY section = OpenProfileSection(FileTypeRecord::kSection, KEY_READ, false);
    if (section == nullptr) {
        SeedFromClassesRoot();
        return TRUE;
    }
    // The names are gathered first and the key is closed before AddByName loads any of them.
    std::vector<CString> names;
    bool enumerated = true;
    char name[kMaxSubkeyName + 1];
    for (DWORD i = 0;; ++i) {
        DWORD size = sizeof name;
        const LONG rc = RegEnumKeyExA(section, i, name, &size, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS)
            break;
        if (rc == ERROR_MORE_DATA)
            continue;
        if (rc != ERROR_SUCCESS) {
            // An error on the very first subkey fails the load; a later one ends the loop and
            // keeps the names read so far.
            enumerated = i > 0;
            break;
        }
        names.push_back(CString(name));
    }
    RegCloseKey(section);
    if (!enumerated)
        return FALSE;
    // Saved types go in before the shell's, so they keep the extensions they claim and the merges
    // below only fill gaps.
    for (const CString& n : names)
        AddByName(n);
    // Without an "exe" (or "ico") association no type is the special one: -1, so that no
    // other type takes the program's own icon.
    m_executableTypeIndex = MergeShellType("exe", true, 2, 1);
    m_iconTypeIndex = MergeShellType("ico", false, 2, 2);
    MergeShellType("dll", false, -1, -1);
    return TRUE;
}

// Adds to whatever the table holds; ResetToDefaults empties it first. The first extension that
// leads to a type name settles the icon and application of that type, and later ones only join it.
BOOL MIMETypeManager::SeedFromClassesRoot()
{
    // Without an "exe" (or "ico") association no type is the special one: -1, so that no
    // other type takes the program's own icon.
    m_executableTypeIndex = MergeShellType("exe", true, 2, 1);
    m_iconTypeIndex = MergeShellType("ico", false, 2, 2);
    MergeShellType("txt", false, -1, -1);

    HKEY root = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, nullptr, 0, KEY_READ, &root) != ERROR_SUCCESS)
        return FALSE;
    char name[kMaxSubkeyName + 1];
    // The extensions merged above turn up again here. That does no harm: they meet a type of the
    // same name, AddExtension refuses the duplicate, and the icon "%1" of the executable type
    // stays.
    for (DWORD i = 0;; ++i) {
        DWORD size = sizeof name;
        const LONG rc = RegEnumKeyExA(root, i, name, &size, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_MORE_DATA)
            continue;
        if (rc != ERROR_SUCCESS)
            break;
        // Only keys that begin with a dot and have something after it are extensions; the others
        // under this root are class names and the like.
        if (name[0] != '.' || name[1] == '\0')
            continue;
        FileTypeRecord record;
        if (QueryClassesRoot(name + 1, record))
            Merge(record);
    }
    RegCloseKey(root);
    return TRUE;
}

BOOL MIMETypeManager::ResetToDefaults()
{
    RemoveAll();
    return SeedFromClassesRoot();
}

BOOL MIMETypeManager::Save()
{
    // The section is opened as it stands first and created only when that fails.
    HKEY section = OpenProfileSection(FileTypeRecord::kSection, KEY_ALL_ACCESS, false);
    if (section == nullptr)
        section = OpenProfileSection(FileTypeRecord::kSection, KEY_ALL_ACCESS, true);
    if (section == nullptr)
        return FALSE;
    // Subkeys of no type, byte for byte (also those differing only in case), go first.
    char name[kMaxSubkeyName + 1];
    for (DWORD i = 0;;) {
        DWORD size = sizeof name;
        const LONG rc = RegEnumKeyExA(section, i, name, &size, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_MORE_DATA) {
            ++i;
            continue;
        }
        if (rc != ERROR_SUCCESS)
            break;
        // Registry key names ignore case but keep the spelling they were created with, so a type
        // renamed only in case needs its old key removed before it is written.
        if (FindByName(name, TRUE) < 0) {
            RegDeleteTreeA(section, name);
            RegDeleteKeyA(section, name);
            HKEY left = nullptr;
            // Opening the key again shows whether it is really gone. If it still opens, the loop
            // steps past it; starting over would meet the same key for ever.
            if (RegOpenKeyExA(section, name, 0, KEY_READ, &left) != ERROR_SUCCESS) {
                i = 0;  // deleted: the indices moved
                continue;
            }
            RegCloseKey(left);
        }
        ++i;
    }
    RegCloseKey(section);
    bool ok = true;
    // Save stands before "&& ok" so that a failure does not keep the remaining records from being
    // written.
    for (int i = 0; i < GetCount(); ++i)
        ok = m_records[i]->Save() && ok;
    return ok ? TRUE : FALSE;
}

// --- The shell's associations ---------------------------------------------------------------

BOOL MIMETypeManager::QueryClassesRoot(LPCSTR extension, FileTypeRecord& record)
{
    // The extension is put into the record before the registry is read, so it is there even when
    // the result is FALSE.
    record.Reset();
    CString ext(extension);
    if (!ext.IsEmpty() && ext[0] == '.')
        ext = ext.Mid(1);
    record.Add(ext);
    const CString keyName = "." + ext;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, keyName, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return FALSE;
    CString className;
    DWORD stored = 0;
    // Without a class name the type is named after the extension: "abc" becomes "ABC File".
    if (!ReadRegistryText(key, nullptr, className, kMaxClassText, stored) || stored < 2 || className.IsEmpty()) {
        CString upper(ext);
        upper.MakeUpper();
        record.SetName(upper + " File");
    } else if (className.Left(6).CompareNoCase("CLSID\\") == 0) {
        // The value leads to a COM class and not to a document class, so the extension is left
        // out.
        RegCloseKey(key);
        return FALSE;
    } else if (!ReadClassKey(className, record)) {
        // Reached when the class key cannot be opened, and also when its icon text has an unclosed
        // quote. In the second case the class name replaces the description that ReadClassKey had
        // set, while the application it found stays.
        CString name(className);
        name.Replace('\\', '_');
        record.SetName(name);
    }
    // A command under the extension's own key counts only when the class gave none.
    if (record.m_application.m_value.IsEmpty()) {
        CString command;
        if (ReadDefaultText(key, "shell\\open\\command", command))
            record.m_application.Set(ExpandPercentVariables(command));
    }
    // No content type gives 0, "text/plain" gives 1 and "image/png" gives 2.
    CString contentType;
    if (!ReadRegistryText(key, "Content Type", contentType, kMaxClassText) || contentType.IsEmpty())
        record.m_transferType.Set(0);
    else if (contentType.Left(4).CompareNoCase("text") == 0)
        record.m_transferType.Set(1);
    else
        record.m_transferType.Set(2);
    RegCloseKey(key);
    return TRUE;
}

BOOL MIMETypeManager::ReadClassKey(LPCSTR className, FileTypeRecord& record)
{
    if (className == nullptr || *className == '\0')
        return FALSE;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, className, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return FALSE;
    // The class name stands in for a missing description.
    CString description;
    if (!ReadRegistryText(key, nullptr, description, kMaxClassText) || description.IsEmpty())
        description = className;
    description.Replace('\\', '_');  // a type name is a registry key name
    record.SetName(description);

    CString command;
    record.m_application.Set(ReadDefaultText(key, "shell\\open\\command", command) ? ExpandPercentVariables(command)
                                                                                 : CString());
    // Cleared first, so a class without a DefaultIcon ends with an empty path, for which GetIcons
    // takes the first icon of the shell library.
    record.m_defaultIconPath.Set("");
    record.m_defaultIconIndex.Set(0);
    CString icon;
    BOOL ok = TRUE;
    if (ReadDefaultText(key, "DefaultIcon", icon)) {
        CString path;
        int index = 0;
        if (icon[0] == '"') {
            // For "C:\a.exe",2 in quotes up to the comma, the closing quote is at position 9, so
            // Mid(1, 8) gives C:\a.exe and the index is 2. The comma is sought only after the
            // closing quote, so the path may contain commas.
            const int close = icon.Find('"', 1);
            if (close < 0) {
                ok = FALSE;
            } else {
                path = icon.Mid(1, close - 1);
                const int comma = icon.Find(',', close);
                if (comma >= 0)
                    index = atoi(icon.Mid(comma + 1));
            }
        } else {
            // Without quotes the first comma ends the path: shell32.dll,-4 gives shell32.dll and
            // -4. No comma means index 0.
            const int comma = icon.Find(',');
            path = comma >= 0 ? icon.Left(comma) : icon;
            if (comma >= 0)
                index = atoi(icon.Mid(comma + 1));
        }
        if (ok) {
            // Variables are expanded after the split, so a comma in a variable's value cannot be
            // taken for the separator.
            record.m_defaultIconPath.Set(ExpandPercentVariables(path));
            record.m_defaultIconIndex.Set(index);
        }
    }
    RegCloseKey(key);
    return ok;
}

// --- Icons ------------------------------------------------------------------------------------

BOOL MIMETypeManager::ExtractIcons(LPCSTR path, int iconIndex, HICON& large, HICON& small, int colourDepth) const
{
    large = nullptr;
    small = nullptr;
    const AppContext* context = GetAppContext();
    // A missing context counts as having the shell namespace.
    const bool shell = context == nullptr || context->HasShellNamespace();
    if (!shell) {
        HICON icon = ExtractIconA(GetModuleHandleA(nullptr), path, static_cast<UINT>(iconIndex));
        // ExtractIconA returns null when there is no icon and 1 when the file is of the wrong
        // kind, so neither is a handle.
        if (reinterpret_cast<UINT_PTR>(icon) <= 1)
            return FALSE;
        // Both results are the same handle here, not two icons.
        large = small = icon;
        return TRUE;
    }
    if (colourDepth < 1) {
        const UINT count = ExtractIconExA(path, iconIndex, &large, &small, 1);
        // Both sizes are wanted. With a count of 0 or 1, a handle that did arrive is destroyed so
        // that the caller never gets half a pair.
        if (count <= 1) {
            if (large != nullptr)
                DestroyIcon(large);
            if (small != nullptr)
                DestroyIcon(small);
            large = small = nullptr;
            return FALSE;
        }
        return TRUE;
    }
    return ExtractIconPair(path, iconIndex, large, small, colourDepth) ? TRUE : FALSE;
}

BOOL MIMETypeManager::GetIcons(int index, HICON& large, HICON& small, int colourDepth)
{
    large = nullptr;
    small = nullptr;
    FileTypeRecord* record = GetAt(index);
    if (record == nullptr)
        return FALSE;
    // An index of -1 for the executable type matches nothing, because GetAt has already refused
    // negative indices.
    if (index == m_executableTypeIndex) {
        // LoadIconA gives a shared icon, and both results are the same handle.
        large = small = LoadIconA(ResourceModule(), MAKEINTRESOURCEA(kExecutableIconResource));
        return large != nullptr;
    }
    CString path = record->m_defaultIconPath.m_value;
    int iconIndex = record->m_defaultIconIndex.m_value;
    // "%1" means that each file carries its own icon, so the type as a whole has none to extract.
    if (path.IsEmpty() || path == "%1") {
        path = m_shellLibraryPath;
        iconIndex = 0;
    }
    return ExtractIcons(path, iconIndex, large, small, colourDepth);
}

// The shell's own pictures of a folder, closed or open, when no "Directory" class names them. A
// fixed index into the shell library is not a folder everywhere (Wine's shell library keeps a
// document picture at index 3), so the shell is asked for what it shows for a folder.
BOOL MIMETypeManager::ShellFolderIcons(bool open, HICON& large, HICON& small)
{
    // SHGFI_USEFILEATTRIBUTES makes the shell go by the attributes alone, so no folder of this
    // name has to exist.
    const UINT flags = SHGFI_ICON | SHGFI_USEFILEATTRIBUTES | (open ? SHGFI_OPENICON : 0);
    SHFILEINFOA big = {}, little = {};
    if (!SHGetFileInfoA("folder", FILE_ATTRIBUTE_DIRECTORY, &big, sizeof(big), flags | SHGFI_LARGEICON) ||
        big.hIcon == nullptr)
        return FALSE;
    if (!SHGetFileInfoA("folder", FILE_ATTRIBUTE_DIRECTORY, &little, sizeof(little), flags | SHGFI_SMALLICON) ||
        little.hIcon == nullptr) {
        // The caller gets both icons or none, so the large one is released when the small one
        // fails.
        DestroyIcon(big.hIcon);
        return FALSE;
    }
    large = big.hIcon;
    small = little.hIcon;
    return TRUE;
}

BOOL MIMETypeManager::GetStandardIcons(int kind, HICON& large, HICON& small, int colourDepth)
{
    large = nullptr;
    small = nullptr;
    if (kind < 0 || kind > 13)
        return FALSE;
    // Folders try the "Directory" class first. The shell is asked only when that class cannot be
    // read; when its icons cannot be extracted, the program's own pictures are used.
    if (kind == 7 || kind == 8) {
        FileTypeRecord directory;
        if (ReadClassKey("Directory", directory)) {
            // The open folder is taken from the position after the closed one: index 3 for kind 7
            // becomes 4 for kind 8.
            const int iconIndex = directory.m_defaultIconIndex.m_value + (kind == 8 ? 1 : 0);
            if (ExtractIcons(directory.m_defaultIconPath.m_value, iconIndex, large, small, colourDepth))
                return large != nullptr && small != nullptr;
        } else if (ShellFolderIcons(kind == 8, large, small)) {
            return TRUE;
        }
        const int fallback = kind == 7 ? kClosedFolderFallback : kOpenFolderFallback;
        large = LoadProgramIcon(fallback, 32);
        small = LoadProgramIcon(fallback, 16);
    } else {
        large = LoadProgramIcon(kStandardIconResources[kind], 32);
        small = LoadProgramIcon(kStandardIconResources[kind], 16);
    }
    return large != nullptr && small != nullptr;
}

// --- Text functions ---------------------------------------------------------------------------

BOOL MIMETypeManager::ExtractProgramPath(LPCSTR command, CString& program)
{
    CString text(command);
    text.Trim();
    program.Empty();
    if (text.IsEmpty())
        return FALSE;
    if (text[0] == '"') {
        // A missing closing quote makes everything after the opening one the program.
        const int close = text.Find('"', 1);
        program = close < 0 ? text.Mid(1) : text.Mid(1, close - 1);
        return TRUE;
    }
    CString upper(text);
    upper.MakeUpper();
    // The search runs on an upper-case copy and the cut on the original, so the case is kept. In
    // C:\a.exe %1 the match is at 4, and Left(8) gives C:\a.exe.
    const int exe = upper.Find(".EXE");
    if (exe < 0)
        return FALSE;
    program = text.Left(exe + 4);
    return TRUE;
}

CString MIMETypeManager::ExpandPercentVariables(LPCSTR text)
{
    const std::string t(text != nullptr ? text : "");
    size_t pos = t.find('%');
    if (pos == std::string::npos)
        return CString(t);
    std::string out = t.substr(0, pos);
    for (;;) {
        // Percent signs are taken in pairs. With X set to abc, "%X%\f" has the pair at 0 and 2,
        // looks up X and yields "abc\f".
        const size_t end = t.find('%', pos + 1);
        if (end == std::string::npos) {
            out += t.substr(pos);  // a lone "%" and what follows stay
            break;
        }
        const std::string name = t.substr(pos + 1, end - pos - 1);
        char value[kEnvironmentBuffer];
        // The result is 0 for an unknown or empty variable, and the text then stays as it was;
        // "%%" is kept the same way. When the buffer is too small it is the size needed, which is
        // above 259.
        const DWORD length = name.empty() ? 0 : GetEnvironmentVariableA(name.c_str(), value, sizeof value);
        if (length == 0)
            out += "%" + name + "%";
        else if (length < static_cast<DWORD>(kEnvironmentBuffer))
            out += value;
        // a longer value is dropped
        const size_t next = t.find('%', end + 1);
        if (next == std::string::npos) {
            out += t.substr(end + 1);
            break;
        }
        out += t.substr(end + 1, next - end - 1);
        pos = next;
    }
    return CString(out);
}
