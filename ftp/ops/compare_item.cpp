// CompareItem (see compare_item.h).
#include "compare_item.h"

#include "ops_strings.h"

#include <cstring>

namespace {

// Derives what a comparison row shows, and whether it qualifies for transfer, from a node's two
// entries, either of which may be null. Compare produces the code that GetStatusText and
// QualifiesForTransfer interpret, and GetStatusText calls it when the caller has none.
// GetDirection turns source and target into upload and download wording. Nothing is kept between
// calls: the results come from the node and the comparison it points to, and the wording from
// string resources.
CString LoadText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

ULONGLONG FindDataSize(const WIN32_FIND_DATAA &data)
{
    // The cast must come before the shift, since the high half is only 32 bits wide. High 1 and
    // low 5 give 4294967301.
    return (ULONGLONG(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// The entry the row is named after: the source entry when there is one, else the target's.
const FileObject *NamedEntry(const TransferNode *item, bool *source)
{
    *source = item->m_side1 != nullptr;
    return item->m_side1 ? item->m_side1 : item->m_side2;
}

}  // namespace

int CompareItem::Compare(const TransferNode *item, CString &text)
{
    if (!item || !item->m_item) {
        text = LoadText(IDS_CMP_UNKNOWN);
        return CompareCode::None;
    }
    if (!item->m_side1 && !item->m_side2) {
        text = LoadText(IDS_CMP_INVALID);
        return CompareCode::None;
    }
    if (!item->m_side1) {
        text = LoadText(IDS_CMP_TARGET_ONLY);
        return CompareCode::TargetOnly;
    }
    if (!item->m_side2) {
        text = LoadText(IDS_CMP_SOURCE_ONLY);
        return CompareCode::SourceOnly;
    }
    WIN32_FIND_DATAA source, target;
    if (!item->m_item->GetNodeSide1Attributes(item, source) || !item->m_item->GetNodeSide2Attributes(item, target))
        return CompareCode::None;
    // Only the source's attributes decide this: a directory gets no verdict on time or size, just
    // an empty text.
    if (source.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        text.Empty();
        return CompareCode::Same;
    }
    int code;
    // The times must match exactly, with no tolerance: a source one FILETIME unit (100 ns) later
    // already counts as newer.
    LONG order = CompareFileTime(&source.ftLastWriteTime, &target.ftLastWriteTime);
    if (order > 0) {
        text = LoadText(IDS_CMP_SOURCE_NEWER);
        code = CompareCode::SourceNewer;
    } else if (order < 0) {
        text = LoadText(IDS_CMP_TARGET_NEWER);
        code = CompareCode::TargetNewer;
    } else {
        text = LoadText(IDS_CMP_IDENTICAL_TIMES);
        code = CompareCode::Same;
    }
    // The sizes SIZE answered when they were asked, else those of the entries; they never
    // change the code.
    ULONGLONG sourceSize = item->m_side1Size ? item->m_side1Size : FindDataSize(source);
    // Zero means that no SIZE answer is held, so the entry's own size is used.
    ULONGLONG targetSize = item->m_side2Size ? item->m_side2Size : FindDataSize(target);
    // With equal times and 100 against 250 bytes, the text joins the identical-times and
    // source-smaller wordings, yet the code stays Same.
    text += ", ";
    text += LoadText(sourceSize < targetSize   ? IDS_CMP_SOURCE_SMALLER
                     : sourceSize > targetSize ? IDS_CMP_TARGET_SMALLER
                                               : IDS_CMP_IDENTICAL_SIZES);
    return code;
}

void CompareItem::GetStatusText(const TransferNode *item, CString &text, int code)
{
    text.Empty();
    if (!item)
        return;
    // A code of -1 asks for a fresh comparison, of which only the code is used.
    if (code == -1) {
        CString ignored;
        code = Compare(item, ignored);
    }
    int direction = GetDirection(item);
    switch (item->m_transferState) {
    // Direction 2 means a local source and a remote target, so an entry found only at the source
    // is ready for upload; otherwise the same entry reads as a download. Same and None leave the
    // text empty.
    case CompareState::NotTransferred:
        if (code == CompareCode::SourceOnly || code == CompareCode::SourceNewer)
            text = LoadText(direction == 2 ? IDS_CMP_READY_UPLOAD : IDS_CMP_READY_DOWNLOAD);
        else if (code == CompareCode::TargetOnly || code == CompareCode::TargetNewer)
            text = LoadText(direction == 2 ? IDS_CMP_READY_DOWNLOAD : IDS_CMP_READY_UPLOAD);
        break;
    case CompareState::QueuedUpload:
        // The queued states are relative to the sides: this one runs from source to target, which
        // is worded as a download unless the direction is 2.
        text = LoadText(direction == 2 ? IDS_CMP_QUEUED_UPLOAD : IDS_CMP_QUEUED_DOWNLOAD);
        break;
    case CompareState::QueuedDownload:
        text = LoadText(direction == 2 ? IDS_CMP_QUEUED_DOWNLOAD : IDS_CMP_QUEUED_UPLOAD);
        break;
    case CompareState::Transferred:
    case CompareState::TransferredBack:
        text = LoadText(IDS_CMP_TRANSFERRED);
        break;
    case CompareState::Cancelled:
        text = LoadText(IDS_CMP_TRANSFER_CANCELED);
        break;
    case CompareState::Failed:
        text = LoadText(IDS_CMP_TRANSFER_FAILED);
        break;
    default:
        break;
    }
}

int CompareItem::GetKind(const TransferNode *item)
{
    if (!item || !item->m_item)
        return COMPARE_KIND_NONE;
    WIN32_FIND_DATAA data;
    // The source side is preferred, as in NamedEntry; a node with neither entry counts as a failed
    // read.
    BOOL read = item->m_side1 ? item->m_item->GetNodeSide1Attributes(item, data)
                : item->m_side2 ? item->m_item->GetNodeSide2Attributes(item, data) : FALSE;
    if (!read)
        return COMPARE_KIND_NONE;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return COMPARE_KIND_DIRECTORY;
    return item->m_parent ? COMPARE_KIND_FILE : COMPARE_KIND_ROOT_FILE;
}

void CompareItem::GetTypeName(const TransferNode *item, CString &name, CString &type)
{
    bool source = false;
    const FileObject *entry = item ? NamedEntry(item, &source) : nullptr;
    type.Empty();
    if (!entry) {
        name = LoadText(IDS_CMP_UNKNOWN);
        return;
    }
    name = entry->GetName();
    // The type is what follows the last dot: "a.tar.gz" gives "gz", while "name." and names
    // without a dot leave it empty.
    const char *dot = std::strrchr(entry->GetName(), '.');
    if (dot && dot[1])
        type = dot + 1;
}

void CompareItem::GetRelativePath(const TransferNode *item, CString &path)
{
    bool source = false;
    const FileObject *entry = item ? NamedEntry(item, &source) : nullptr;
    if (!entry || !item->m_item) {
        path = LoadText(IDS_CMP_UNKNOWN);
        return;
    }
    BOOL read = source ? item->m_item->GetSide1Path(entry, path) : item->m_item->GetSide2Path(entry, path);
    if (!read) {
        path = LoadText(IDS_CMP_UNKNOWN);
        return;
    }
    // Element 1 holds the source root and element 2 the target root, so the index must follow the
    // side the path came from.
    const CString &root = item->m_item->m_texts[source ? 1 : 2];
    int length = root.GetLength();
    // A path outside the root is returned whole. The prefix test ignores case.
    if (length == 0 || path.GetLength() < length || _strnicmp(path, root, size_t(length)) != 0)
        return;
    if (path.GetLength() == length) {
        path = ".";
        return;
    }
    // Only at a component boundary: "/data2" does not lie under "/data".
    char next = path[length], last = root[length - 1];
    if (next != '/' && next != '\\' && last != '/' && last != '\\')
        return;
    // A root's trailing separator is kept in the remainder, so "/data" and "/data/" both turn
    // "/data/a" into "./a".
    CString rest = path.Mid(last == '/' || last == '\\' ? length - 1 : length);
    path = "." + rest;
}

void CompareItem::GetPaths(const TransferNode *item, CString &source, CString &target)
{
    // Both start as unknown and are replaced only after a successful read, so one side's failure
    // does not affect the other.
    source = target = LoadText(IDS_CMP_UNKNOWN);
    if (!item || !item->m_item)
        return;
    CString path;
    if (item->m_side1 && item->m_item->GetSide1Path(item->m_side1, path))
        source = path;
    if (item->m_side2 && item->m_item->GetSide2Path(item->m_side2, path))
        target = path;
}

int CompareItem::GetDirection(const TransferNode *item)
{
    if (!item || !item->m_item)
        return 0;
    // A nonzero handle marks a remote side. Two local or two remote sides have no direction and
    // give 0.
    bool sourceRemote = item->m_item->m_side1Handle != 0, targetRemote = item->m_item->m_side2Handle != 0;
    if (!sourceRemote && targetRemote)
        return 2;
    if (sourceRemote && !targetRemote)
        return 3;
    return 0;
}

BOOL CompareItem::QualifiesForTransfer(const TransferNode *item, int code)
{
    if (!item || !item->m_item)
        return TRUE;
    // Word 0 selects source to target and refuses rows where the target is newer or alone; word 1
    // is the mirror image. Same and None pass under either, so equal times qualify even when the
    // sizes differ.
    switch (item->m_item->m_compareWord) {
    case 0: return code != CompareCode::TargetOnly && code != CompareCode::TargetNewer;
    case 1: return code != CompareCode::SourceOnly && code != CompareCode::SourceNewer;
    default: return TRUE;
    }
}
