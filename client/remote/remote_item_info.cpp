// RemoteDocument: what the views show of a remote item (row texts, icons, tool-tip detail) and
// the application's image lists on the window's panes (see remote_document.h).
#include "remote_document.h"

#include <commctrl.h>

#include "client_app.h"
#include "config/file_type_record.h"
#include "config/global_configuration.h"
#include "config/mime_type_manager.h"
#include "explorer_frame.h"
#include "file_system_cache.h"
#include "ftp/fileobject.h"
#include "ftp/ops/connection_session.h"

namespace {

// Standard icon kinds of the application's icon table.
enum StandardIcon
{
    kIconComputer = 0,
    kIconRemovable = 1,
    kIconFixed = 2,
    kIconNetwork = 3,
    kIconCdRom = 4,
    kIconRam = 5,
    kIconUnknownDrive = 6,
    kIconFolder = 7,
    kIconOpenFolder = 8,
    kIconFile = 9,
    kIconLink = 10,
    kIconResolvedLink = 11,
    kIconFolderLink = 12,
};

// The drive type of a drive root (DRIVE_REMOVABLE ... DRIVE_RAMDISK), DRIVE_UNKNOWN for others.
UINT DriveTypeOf(const FileObject& item)
{
    // DRIVE_REMOVABLE is 2 and DRIVE_RAMDISK is 6, so the kind bits tested are ComputerRoot
    // shifted by 2 to 6; a fixed drive (3) carries ComputerRoot << 3. The lowest matching bit
    // wins.
    for (UINT type = DRIVE_REMOVABLE; type <= DRIVE_RAMDISK; ++type) {
        if (item.attributes & (FileKind::ComputerRoot << type))
            return type;
    }
    return DRIVE_UNKNOWN;
}

struct DriveLook
{
    // An icon kind of the table above, not an image index: it goes through StandardIcon before a
    // view can use it.
    int icon;
    // A format with one %s, filled by GetItemInfo: "Hard Drive (%s)" with the name "C:" gives
    // "Hard Drive (C:)".
    LPCSTR label;  // with the drive's name; null: the name alone
    LPCSTR type;
};

DriveLook DriveLookOf(const FileObject& item)
{
    switch (DriveTypeOf(item)) {
    case DRIVE_REMOVABLE: {
        const CString name = item.GetName();
        // The removable drives named A: and B:, in either case, are labelled as floppies; both
        // looks share icon and type text.
        const bool floppy = name.CompareNoCase("A:") == 0 || name.CompareNoCase("B:") == 0;
        return { kIconRemovable, floppy ? "Floppy (%s)" : "Removable Disk (%s)", "Removable" };
    }
    case DRIVE_FIXED:
        return { kIconFixed, "Hard Drive (%s)", "Fixed" };
    case DRIVE_REMOTE:
        return { kIconNetwork, "Network Drive (%s)", "Remote" };
    case DRIVE_CDROM:
        return { kIconCdRom, "CD-ROM Drive (%s)", "CDROM" };
    case DRIVE_RAMDISK:
        return { kIconRam, "RAM Drive (%s)", "RAM" };
    default:
        return { kIconUnknownDrive, nullptr, "Unknown" };
    }
}

int LinkIcon(const FileObject& item)
{
    // Asked first, so a link known to lead to a file gets its own icon before the directory test
    // is made.
    if (item.IsResolvedFileLink())
        return kIconResolvedLink;
    return item.IsLinkToDirectory() ? kIconFolderLink : kIconLink;
}

int StandardIcon(int kind)
{
    ClientApp* app = GetClientApp();
    // Callers get -1 when there is no application object, the same value GetItemInfo uses for "no
    // image".
    return app != nullptr ? app->GetStandardIconIndex(kind) : -1;
}

// The file type of a name's extension, with its index in the table.
FileTypeRecord* TypeOfName(const FileObject& item, int& index)
{
    // Set before the early returns, so a null result always comes with index -1 and never with an
    // old value of the caller.
    index = -1;
    ClientApp* app = GetClientApp();
    MIMETypeManager* types = app != nullptr ? app->GetMIMETypeManager() : nullptr;
    LPCSTR extension = item.GetExtension();
    if (types == nullptr || extension == nullptr || *extension == '\0')
        return nullptr;
    FileTypeRecord* record = types->FindByExtension(extension);
    if (record != nullptr)
        index = types->IndexOf(record);
    return record;
}

// A wall-clock time as the local list writes its dates.
CString FormatListDate(const FILETIME& time)
{
    SYSTEMTIME st = {};
    CString text;
    // No zone is applied here: the caller passes a time already moved to the clock it wants shown.
    // A time that can't be converted gives an empty text.
    if (::FileTimeToSystemTime(&time, &st))
        text.Format("%04u-%02u-%02u %02u:%02u", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute);
    return text;
}

}  // namespace

// Fills one row: texts 0 to 4 are name, size, type, time and permissions. The order of the kind
// tests matters, as the first match decides: the root and drives return early and leave the later
// columns as the caller passed them, and a link is named as a link even if it leads to a
// directory.
void RemoteDocument::GetItemInfo(FileSystemCacheNode* node, ItemInfo& info)
{
    const FileObject& item = node->GetItem();
    info.texts[0] = item.GetName();
    info.image = -1;
    if (item.IsComputerRoot()) {
        info.image = StandardIcon(kIconComputer);
        return;
    }
    if (item.IsDrive()) {
        const DriveLook look = DriveLookOf(item);
        // Without a label the plain name set above stays in place, which is the case for an
        // unknown drive.
        if (look.label != nullptr)
            info.texts[0].Format(look.label, item.GetName());
        info.texts[2] = look.type;
        info.image = StandardIcon(look.icon);
        return;
    }
    if (item.IsLink()) {
        info.texts[2] = "Link";
        info.image = StandardIcon(LinkIcon(item));
    } else if (item.IsDirectory()) {
        info.texts[2] = "Directory";
        info.image = StandardIcon(kIconFolder);
    } else {
        // Only the low 32 bits are printed. 4294967295 bytes is the largest size shown as a
        // number; one byte more makes sizeHigh 1 and gives the text instead.
        if (item.sizeHigh != 0)
            info.texts[1] = "Too big for ANSI";
        else
            info.texts[1].Format("%lu", static_cast<unsigned long>(item.sizeLow));
        int typeIndex = -1;
        FileTypeRecord* type = TypeOfName(item, typeIndex);
        ClientApp* app = GetClientApp();
        // typeIndex is valid only together with a record, so the icon is looked up only then. A
        // negative result falls back to the plain file icon below, while the type's name is still
        // shown.
        const int icon = type != nullptr && app != nullptr ? app->GetFileTypeIconIndex(typeIndex) : -1;
        info.texts[2] = type != nullptr ? type->m_name : CString("File");
        info.image = icon >= 0 ? icon : StandardIcon(kIconFile);
    }
    // A time with both halves zero counts as not given, and its column is left alone.
    if (item.lastWriteTime.dwLowDateTime != 0 || item.lastWriteTime.dwHighDateTime != 0) {
        // Listed times are UTC: shown as the local time with "Display Local Time for Remote
        // Files", else as the server's own clock shows them; nothing when that fails.
        GlobalConfiguration* config = AppGlobalConfiguration();
        FILETIME shown = {};
        BOOL converted = FALSE;
        // The two conversions are alternatives, not a chain: if the local one fails, the server's
        // clock is not tried.
        if (config != nullptr && config->m_displayLocalTimeForRemoteFiles.m_value != 0)
            converted = ::FileTimeToLocalFileTime(&item.lastWriteTime, &shown);
        else if (m_session != nullptr)
            converted = m_session->m_dialect.UtcToServerTime(item.lastWriteTime, shown);
        if (converted)
            info.texts[3] = FormatListDate(shown);
    }
    if (m_session != nullptr)
        m_session->m_dialect.FormatPermissions(item.mode, info.texts[4]);
}

// Follows the same order of kinds as GetItemInfo, so both agree on an item's icon, except that a
// directory gets the open folder here and the closed one in a row.
int RemoteDocument::GetItemIcon(const FileObject& item)
{
    if (item.IsComputerRoot())
        return StandardIcon(kIconComputer);
    if (item.IsDrive())
        return StandardIcon(DriveLookOf(item).icon);
    if (item.IsLink())
        return StandardIcon(LinkIcon(item));
    if (item.IsDirectory())
        return StandardIcon(kIconOpenFolder);
    int typeIndex = -1;
    ClientApp* app = GetClientApp();
    const int icon = TypeOfName(item, typeIndex) != nullptr && app != nullptr ? app->GetFileTypeIconIndex(typeIndex) : -1;
    return icon >= 0 ? icon : StandardIcon(kIconFile);
}

CString RemoteDocument::GetItemDetail(FileSystemCacheNode* node, int kind)
{
    CString detail;
    if (node == nullptr || kind != kDetailToolTip || m_session == nullptr)
        return detail;
    const FileObject& item = node->GetItem();
    // FormatPermissions fills the text first; owner and group are appended after it, each behind
    // one space.
    m_session->m_dialect.FormatPermissions(item.mode, detail);
    detail += ' ';
    detail += item.GetOwner();
    detail += ' ';
    detail += item.GetGroup();
    return detail;
}

void RemoteDocument::AttachImageLists()
{
    // Nothing is attached when the document has no frame yet or its first frame is of another
    // class.
    auto* frame = dynamic_cast<ExplorerFrame*>(GetFirstFrame());
    if (frame == nullptr)
        return;
    HIMAGELIST smallList = nullptr, largeList = nullptr;
    GetImageLists(smallList, largeList);
    const auto small = reinterpret_cast<LPARAM>(smallList);
    const auto large = reinterpret_cast<LPARAM>(largeList);
    if (CWnd* list = frame->GetListView()) {
        // The application's lists: the panes must not destroy them when they go.
        list->ModifyStyle(0, LVS_SHAREIMAGELISTS);
        ::SendMessageA(list->GetSafeHwnd(), LVM_SETIMAGELIST, LVSIL_SMALL, small);
        ::SendMessageA(list->GetSafeHwnd(), LVM_SETIMAGELIST, LVSIL_NORMAL, large);
    }
    // A tree control does not destroy its image list when it goes, so it needs no counterpart to
    // the list's sharing style. It gets the small images only.
    if (CWnd* tree = frame->GetTreeView())
        ::SendMessageA(tree->GetSafeHwnd(), TVM_SETIMAGELIST, TVSIL_NORMAL, small);
}
