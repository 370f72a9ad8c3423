// Remote items pasted or dropped (see the header).
#include "pasted_remote_items.h"

#include "client_app.h"
#include "file_property_list.h"
#include "framework/document.h"
#include "framework/prompt_hook.h"
#include "resource.h"

// Turns a pasted or dropped block into a source document and a list of items to transfer. The
// first function decodes the block, shows a message for each kind of refusal and looks up the
// document by the header's handle id. The second then filters the decoded items into the caller's
// list.
CDocument* ReadPastedRemoteItems(HGLOBAL block, std::vector<FileObject>& items)
{
    ClientApp* app = GetClientApp();
    if (app == nullptr)
        return nullptr;
    FilePropertyListBlock::Header header;
    switch (ReadFilePropertyListBlock(block, header, items)) {
    case FilePropertyListBlock::kReadOk:
        break;
    case FilePropertyListBlock::kOtherProcess:
        AfxMessageBox(IDS_CLIP_OTHER_PROCESS, MB_OK | MB_ICONEXCLAMATION);
        return nullptr;
    case FilePropertyListBlock::kInvalidData:
    default:
        AfxMessageBox(IDS_CLIP_INVALID_DATA, MB_OK | MB_ICONEXCLAMATION);
        return nullptr;
    }
    // Both id words name the document; a block whose words disagree was not written by us.
    CDocument* source = header.sourceId == header.handleId ? app->FindRemoteDocument(header.handleId) : nullptr;
    // Reached with items already filled, so the caller must go by the null result and not by an
    // empty list.
    if (source == nullptr || !app->IsLiveRemoteDocument(source, header.handleId)) {
        AfxMessageBox(IDS_CLIP_SOURCE_GONE, MB_OK | MB_ICONEXCLAMATION);
        return nullptr;
    }
    return source;
}

// Appends to sources without clearing it. After a cancel, the items moved so far stay there.
BOOL TakeTransferableItems(std::vector<FileObject>& items, std::vector<FileObject>& sources)
{
    for (FileObject& item : items) {
        // A link counts as resolved once its attributes carry either the directory or the file
        // bit.
        const bool unresolved = item.IsLink() && (item.attributes & (FileKind::Directory | FileKind::File)) == 0;
        if (unresolved) {
            if (AfxMessageBox(IDS_CLIP_UNRESOLVED_LINK, MB_OKCANCEL | MB_ICONEXCLAMATION) == IDCANCEL)
                return FALSE;
            continue;
        }
        sources.push_back(std::move(item));
    }
    return sources.empty() ? FALSE : TRUE;
}
