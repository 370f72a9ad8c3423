// SynchronizeProfile: see synchronize_profile.h.
#include "synchronize_profile.h"

#include <set>
#include <string>

#include "registry_utils.h"

// Keeps a profile as a registry tree: the section, the profile, one key per item, and under it
// "Sources" and "Targets" with one key per element. Load sets defaults and walks down that tree,
// overwriting only what it finds; Save writes the same layout, choosing a separate key name for
// each item.
IMPLEMENT_SERIAL(SynchronizeProfile, SessionObject, 0)

namespace {

const DWORD kMaxText = 1024;
const DWORD kMaxKeyName = 260;
// The registry's own limit for a key name, not counting the terminating null.
const int kMaxItemKeyName = 255;

// Subkey names in registry order.
std::vector<CString> SubkeyNames(HKEY key)
{
    std::vector<CString> names;
    char name[kMaxKeyName + 1];
    for (DWORD i = 0;; ++i) {
        // The call replaces the buffer size with the length of the name, so it must be set again
        // on each pass.
        DWORD size = sizeof name;
        const LONG rc = RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_MORE_DATA)
            continue;  // a name longer than we read: skipped
        // Running out of subkeys ends the loop here, and so does any other error; the names read
        // so far are returned.
        if (rc != ERROR_SUCCESS)
            break;
        names.push_back(CString(name));
    }
    return names;
}

// A text taken only when at least two bytes were stored (an empty text leaves the value).
void ReadTextIfPresent(HKEY key, LPCSTR name, CString& value)
{
    CString text;
    DWORD stored = 0;
    // The stored size includes the terminating null: "A" takes two bytes and is used, "" takes one
    // and is ignored.
    if (ReadRegistryText(key, name, text, kMaxText, stored) && stored >= 2)
        value = text;
}

// A key that cannot be opened resets the source, while a missing value in an open key leaves that
// field as the caller passed it.
void LoadSource(HKEY parent, LPCSTR name, SynchronizeSource& source)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(parent, name, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        source.Reset();
        return;
    }
    ReadTextIfPresent(key, "SessionPath", source.m_sessionPath);
    ReadTextIfPresent(key, "FileObjectPath", source.m_fileObjectPath);
    DWORD value = 0, bytes = 0;
    if (ReadRegistryDword(key, "IncludeSubdirectories", value, bytes) && bytes >= 2)
        source.m_includeSubdirectories = static_cast<int>(value);
    RegCloseKey(key);
}

void LoadTarget(HKEY parent, LPCSTR name, SynchronizeTarget& target)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(parent, name, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        target.Reset();
        return;
    }
    ReadTextIfPresent(key, "SessionPath", target.m_sessionPath);
    ReadTextIfPresent(key, "FileObjectPath", target.m_fileObjectPath);
    RegCloseKey(key);
}

// One walk for both lists; loadOne supplies the part that differs. If the list key is missing, the
// array is left as it was.
template <class ELEMENT>
void LoadElements(HKEY itemKey, LPCSTR listName, CArray<ELEMENT>& elements,
                  void (*loadOne)(HKEY, LPCSTR, ELEMENT&))
{
    HKEY list = nullptr;
    if (RegOpenKeyExA(itemKey, listName, 0, KEY_READ, &list) != ERROR_SUCCESS)
        return;
    // Elements are added in the order the registry lists their keys; the number in a name such as
    // "Source2" is not parsed.
    for (const CString& name : SubkeyNames(list)) {
        ELEMENT element;
        loadOne(list, name, element);
        elements.Add(element);
    }
    RegCloseKey(list);
}

void LoadItem(HKEY profile, LPCSTR name, SynchronizeItem& item)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(profile, name, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        item.Reset();
        return;
    }
    LoadElements(key, "Sources", item.m_sources, LoadSource);
    LoadElements(key, "Targets", item.m_targets, LoadTarget);
    // The name comes from this value and not from the key, which may be a generated "Item<n>".
    ReadTextIfPresent(key, "Name", item.m_name);
    DWORD type = 0, bytes = 0;
    // Only a full four-byte value is taken here, whereas the flags accept two bytes or more.
    if (ReadRegistryDword(key, "Type", type, bytes) && bytes == sizeof(DWORD))
        item.m_type = static_cast<int>(type);
    RegCloseKey(key);
}

// Opens the key if it exists, otherwise creates it. Returns null on failure; the caller closes the
// handle.
HKEY CreateSubkey(HKEY parent, LPCSTR name)
{
    HKEY key = nullptr;
    if (RegCreateKeyExA(parent, name, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key, nullptr)
        != ERROR_SUCCESS)
        return nullptr;
    return key;
}

// Registry key names ignore case, so "Docs" and "docs" mean the same key and must compare equal in
// the set of used names.
std::string Folded(LPCSTR name)
{
    CString s(name);
    s.MakeLower();
    return std::string(s);
}

// The key name an item is saved under: its name when that makes one key of its own, else the
// first free "Item<n>".
CString ItemKeyName(const SynchronizeItem& item, INT_PTR index, std::set<std::string>& used)
{
    const CString& name = item.m_name;
    // The insert comes last so that only a usable name gets reserved. With "Docs" at index 0 and
    // "DOCS" at index 1, the first keeps its name and the second is saved under "Item1".
    if (!name.IsEmpty() && name.Find('\\') < 0 && name.GetLength() <= kMaxItemKeyName
        && used.insert(Folded(name)).second)
        return name;
    // Counting starts at the item's own index and moves on past names already taken: an unnamed
    // item at index 1 becomes "Item2" if an earlier item is called "Item1".
    for (INT_PTR n = index;; ++n) {
        CString generated;
        generated.Format("Item%d", static_cast<int>(n));
        if (used.insert(Folded(generated)).second)
            return generated;
    }
}

void SaveItem(HKEY profile, LPCSTR keyName, const SynchronizeItem& item)
{
    HKEY key = CreateSubkey(profile, keyName);
    if (key == nullptr)
        return;
    if (HKEY sources = CreateSubkey(key, "Sources")) {
        for (INT_PTR i = 0; i < item.m_sources.GetSize(); ++i) {
            CString name;
            name.Format("Source%d", static_cast<int>(i));
            HKEY s = CreateSubkey(sources, name);
            // An element whose key cannot be created is skipped and the remaining ones are still
            // written.
            if (s == nullptr)
                continue;
            const SynchronizeSource& source = item.m_sources.ElementAt(i);
            WriteRegistryText(s, "SessionPath", source.m_sessionPath);
            WriteRegistryText(s, "FileObjectPath", source.m_fileObjectPath);
            WriteRegistryDword(s, "IncludeSubdirectories", static_cast<DWORD>(source.m_includeSubdirectories));
            RegCloseKey(s);
        }
        RegCloseKey(sources);
    }
    if (HKEY targets = CreateSubkey(key, "Targets")) {
        for (INT_PTR i = 0; i < item.m_targets.GetSize(); ++i) {
            CString name;
            name.Format("Target%d", static_cast<int>(i));
            HKEY t = CreateSubkey(targets, name);
            if (t == nullptr)
                continue;
            const SynchronizeTarget& target = item.m_targets.ElementAt(i);
            WriteRegistryText(t, "SessionPath", target.m_sessionPath);
            WriteRegistryText(t, "FileObjectPath", target.m_fileObjectPath);
            RegCloseKey(t);
        }
        RegCloseKey(targets);
    }
    // Written even when the key name was generated, since LoadItem restores the name from here.
    WriteRegistryText(key, "Name", item.m_name);
    WriteRegistryDword(key, "Type", static_cast<DWORD>(item.m_type));
    RegCloseKey(key);
}

}  // namespace

void SynchronizeSource::Reset()
{
    m_sessionPath.Empty();
    m_fileObjectPath.Empty();
    // Subdirectories are included after a reset.
    m_includeSubdirectories = 1;
}

void SynchronizeTarget::Reset()
{
    m_sessionPath.Empty();
    m_fileObjectPath.Empty();
}

void SynchronizeItem::Reset()
{
    m_name.Empty();
    m_type = 0;
    m_sources.RemoveAll();
    m_targets.RemoveAll();
}

// Leaves m_name alone, so Load can set the name first and then call this.
void SynchronizeProfile::Reset()
{
    m_ignoreCase = 1;
    m_items.RemoveAll();
}

// If the section or the profile cannot be opened, the object ends up with the requested name, no
// items and IgnoreCase at 1; the caller gets no error.
void SynchronizeProfile::Load(LPCSTR section, LPCSTR profileName)
{
    m_name = profileName;
    Reset();
    HKEY sectionKey = OpenProfileSection(section, KEY_READ, false);
    if (sectionKey == nullptr)
        return;
    HKEY profile = nullptr;
    const LONG rc = RegOpenKeyExA(sectionKey, profileName, 0, KEY_READ, &profile);
    // Closed before rc is looked at, so both outcomes release the handle.
    RegCloseKey(sectionKey);
    if (rc != ERROR_SUCCESS)
        return;
    for (const CString& name : SubkeyNames(profile)) {
        SynchronizeItem item;
        LoadItem(profile, name, item);
        m_items.Add(item);
    }
    DWORD ignoreCase = 0, bytes = 0;
    if (ReadRegistryDword(profile, "IgnoreCase", ignoreCase, bytes) && bytes >= 2)
        m_ignoreCase = static_cast<int>(ignoreCase);
    RegCloseKey(profile);
}

// FALSE means that the section or profile key could not be opened or created. The results of the
// writes below it do not enter the return value.
BOOL SynchronizeProfile::Save(LPCSTR section) const
{
    HKEY sectionKey = OpenProfileSection(section, KEY_READ | KEY_WRITE, true);
    if (sectionKey == nullptr)
        return FALSE;
    HKEY profile = CreateSubkey(sectionKey, m_name);
    RegCloseKey(sectionKey);
    if (profile == nullptr)
        return FALSE;
    // Shared by all items of one Save, which is what keeps two of them from landing in the same
    // key.
    std::set<std::string> used;
    for (INT_PTR i = 0; i < m_items.GetSize(); ++i)
        SaveItem(profile, ItemKeyName(m_items.ElementAt(i), i, used), m_items.ElementAt(i));
    WriteRegistryDword(profile, "IgnoreCase", static_cast<DWORD>(m_ignoreCase));
    RegCloseKey(profile);
    return TRUE;
}
