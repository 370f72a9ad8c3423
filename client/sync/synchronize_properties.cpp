// SynchronizePropertiesDialog and its page (see synchronize_properties.h).
#include "synchronize_properties.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "client_app.h"
#include "framework/module_state.h"
#include "config/global_configuration.h"
#include "config/mime_type_manager.h"
#include "ftp/fileobject.h"
#include "ftp/ops/connection_session.h"
#include "resource.h"

namespace {

// Collects what one compared row has to show and displays it in a one-page property sheet. Fill
// needs no window: it goes through the source and then the target side, hands each item to
// FillLocal or FillRemote depending on whether the side has a session, and then looks up the file
// type by the extension found on the way. OnInitDialog runs Fill with the application's options,
// copies the texts into the controls and chooses the icon. Whether that icon must be destroyed is
// remembered for the destructor.
constexpr int kDefaultIconResource = 141;

// The text after the last dot; "" without one or with the dot last.
CString ExtensionOf(LPCSTR name)
{
    // "a.tar.gz" gives "gz"; "readme" and "name." both give "".
    const char* dot = strrchr(name, '.');
    return dot != nullptr && dot[1] != '\0' ? CString(dot + 1) : CString();
}

// A local side: the item names its file by folder and name.
void FillLocal(const FileObject& item, SynchronizeSideTexts& side, CString& name)
{
    side.host = "<local>";
    CString path = item.GetPath();
    // An empty folder gets no backslash, so the bare name is not turned into a path from the root.
    if (!path.IsEmpty() && path[path.GetLength() - 1] != '\\')
        path += "\\";
    path += item.GetName();
    side.location = path;
    WIN32_FIND_DATAA data;
    HANDLE find = ::FindFirstFileA(path, &data);
    // Without a directory entry the location stays filled, but name, size and date remain empty;
    // Fill can then take the name from the other side.
    if (find == INVALID_HANDLE_VALUE)
        return;
    ::FindClose(find);
    name = data.cFileName;
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // High 1 and low 0 give 4294967296. The 0 says there is no record size to prefer.
    side.size = SynchronizeSizeText((ULONGLONG(data.nFileSizeHigh) << 32) | data.nFileSizeLow, 0);
    FILETIME local;
    if (::FileTimeToLocalFileTime(&data.ftLastWriteTime, &local))
        FormatFileTime(side.date, local, TRUE);
}

void FillRemote(const FileObject& item, ULONGLONG recordSize, const ConnectionSession& session, BOOL displayLocalTime,
                SynchronizeSideTexts& side)
{
    side.host = session.m_configuration.m_name + " [" + session.m_configuration.m_hostAddress + "]";
    CString path;
    if (session.m_dialect.GetFullPath(item, path))
        side.location = path;
    side.size = SynchronizeSizeText(item.GetSize(), recordSize);
    // Both ways of display start from the server's time; when either conversion fails the date
    // stays empty.
    FILETIME server, local;
    if (!session.m_dialect.UtcToServerTime(item.lastWriteTime, server))
        return;
    if (!displayLocalTime) {
        FormatFileTime(side.date, server, TRUE);
    } else if (session.m_dialect.ServerTimeToLocal(server, local)) {
        FormatFileTime(side.date, local, TRUE);
    }
}

}  // namespace

CString SynchronizeSizeText(ULONGLONG itemSize, ULONGLONG recordSize)
{
    // A record size of 0 counts as not set. Item 1000 with record 1024 shows 1024; an item of 5
    // GiB shows its own size whatever the record says.
    const ULONGLONG size = recordSize != 0 && itemSize <= 0xFFFFFFFFULL ? recordSize : itemSize;
    char text[48];
    // The longest 64-bit number has 20 digits, so with " bytes" and the terminator 27 characters
    // are enough.
    std::snprintf(text, sizeof text, "%" PRIu64 " bytes", static_cast<uint64_t>(size));
    return text;
}

// Expects newly made texts: name and extension are filled when still empty, so an object used
// before would keep its old name.
void SynchronizeItemTexts::Fill(const CompareItemInfo& info, BOOL displayLocalTime, MIMETypeManager* types)
{
    struct Side
    {
        ConnectionSession* session;
        const FileObject* item;
        ULONGLONG size;
        SynchronizeSideTexts* texts;
    } sides[] = { { info.sourceSession, info.source, info.sourceSize, &source },
                  { info.targetSession, info.target, info.targetSize, &target } };
    for (const Side& side : sides) {
        // A side that lacks the item still names its host; its location, size and date stay empty.
        if (side.item == nullptr) {
            side.texts->host = side.session != nullptr ? side.session->m_configuration.m_name + " [" +
                                                             side.session->m_configuration.m_hostAddress + "]"
                                                       : CString("<local>");
            continue;
        }
        CString itemName;
        if (side.session == nullptr) {
            FillLocal(*side.item, *side.texts, itemName);
        } else {
            FillRemote(*side.item, side.size, *side.session, displayLocalTime, *side.texts);
            itemName = side.item->GetName();
        }
        // The first side that yields a name decides, so the source goes before the target.
        if (name.IsEmpty() && !itemName.IsEmpty()) {
            name = itemName;
            extension = ExtensionOf(itemName);
        }
    }
    // These stand when there is no table, no extension or no matching record; -1 also makes the
    // page fall back to the default icon.
    type = "File";
    typeIndex = -1;
    if (types != nullptr && !extension.IsEmpty()) {
        if (FileTypeRecord* record = types->FindByExtension(extension)) {
            type = record->m_name;
            typeIndex = types->IndexOf(record);
        }
    }
}

// --- The page ----------------------------------------------------------------------------------

SynchronizeFilePropertiesPage::SynchronizeFilePropertiesPage(const CompareItemInfo& info)
    : CPropertyPage(IDD_SYNCHRONIZE_PROPERTIES), m_info(info)
{
}

SynchronizeFilePropertiesPage::~SynchronizeFilePropertiesPage()
{
    // Icons from GetIcons belong to the page; one from LoadIconA is shared and must not be
    // destroyed.
    if (m_icon != nullptr && m_ownIcon)
        ::DestroyIcon(m_icon);
}

BOOL SynchronizeFilePropertiesPage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    ClientApp* app = GetClientApp();
    GlobalConfiguration* config = app != nullptr ? app->GetGlobalConfiguration() : nullptr;
    MIMETypeManager* types = app != nullptr ? app->GetMIMETypeManager() : nullptr;
    m_texts.Fill(m_info, config != nullptr && config->m_displayLocalTimeForRemoteFiles != 0, types);

    // The entries refer to the strings in m_texts, so Fill must have run before the loop below
    // copies them.
    const struct
    {
        int id;
        const CString& text;
    } fields[] = {
        { IDC_SYNCPROP_NAME, m_texts.name },
        { IDC_SYNCPROP_TYPE, m_texts.type },
        { IDC_SYNCPROP_SOURCE_HOST, m_texts.source.host },
        { IDC_SYNCPROP_SOURCE_PATH, m_texts.source.location },
        { IDC_SYNCPROP_SOURCE_SIZE, m_texts.source.size },
        { IDC_SYNCPROP_SOURCE_DATE, m_texts.source.date },
        { IDC_SYNCPROP_TARGET_HOST, m_texts.target.host },
        { IDC_SYNCPROP_TARGET_PATH, m_texts.target.location },
        { IDC_SYNCPROP_TARGET_SIZE, m_texts.target.size },
        { IDC_SYNCPROP_TARGET_DATE, m_texts.target.date },
    };
    for (const auto& field : fields)
        SetDlgItemText(field.id, field.text);

    HICON large = nullptr, small = nullptr;
    if (types != nullptr && m_texts.typeIndex >= 0 && types->GetIcons(m_texts.typeIndex, large, small, 0) &&
        large != nullptr) {
        m_icon = large;
        m_ownIcon = true;
        if (small != nullptr)
            ::DestroyIcon(small);
    } else {
        // A small icon may have been delivered although there was no usable large one.
        if (small != nullptr)
            ::DestroyIcon(small);
        m_icon = ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(kDefaultIconResource));
        m_ownIcon = false;
    }
    if (m_icon != nullptr)
        SendDlgItemMessage(IDC_SYNCPROP_ICON, STM_SETICON, reinterpret_cast<WPARAM>(m_icon));
    return TRUE;
}

// --- The sheet ---------------------------------------------------------------------------------

SynchronizePropertiesDialog::SynchronizePropertiesDialog(const CompareItemInfo& info, CWnd* parent)
    : CPropertySheet("Synchronize Item Properties", parent), m_page(info)
{
    // Nothing on the page can be edited, so there is nothing to apply.
    m_psh.dwFlags |= PSH_NOAPPLYNOW;
    AddPage(&m_page);
}
