// Command routing through the message-map tables.
#include "cmdtarget.h"

#include "wait_cursor.h"

// Finds the handler for a command, notification or window message by walking a chain of message
// maps from the most derived class towards the base. OnCmdMsg serves routed commands and update
// requests, DispatchWindowMessage serves window messages, and both start at the virtual
// GetMessageMap. A handler gets a MsgCall whose handled flag starts TRUE, so it must clear the
// flag to let the search go on. The chain ends at the empty table here, whose base is null.
IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

namespace {

const MsgMapEntry g_cmdTargetEntries[] = {
    { 0, 0, 0, 0, MsgKind::End, nullptr, nullptr },
};

const MessageMap g_cmdTargetMap = { nullptr, g_cmdTargetEntries };

bool IdInRange(const MsgMapEntry& entry, UINT nID)
{
    return nID >= entry.idFirst && nID <= entry.idLast;
}

}  // namespace

const MessageMap* CCmdTarget::GetThisMessageMap()
{
    return &g_cmdTargetMap;
}

const MessageMap* CCmdTarget::GetMessageMap() const
{
    return GetThisMessageMap();
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, CmdHandlerInfo* pHandlerInfo)
{
    // Decode the routed code: update-UI requests, WM_COMMAND codes (plain), and
    // notifications of other messages (message in the high word).
    MsgKind kind = MsgKind::Command;
    UINT message = WM_COMMAND;
    WORD code = 0;
    if (nCode == CN_UPDATE_COMMAND_UI) {
        kind = MsgKind::UpdateUI;
    } else {
        const UINT packed = static_cast<UINT>(nCode);
        // A plain command has a zero high word and keeps WM_COMMAND. NM_CLICK (-2) packed with
        // WM_NOTIFY is 0x004EFFFE, which splits into message 0x4E and code 0xFFFE.
        if (HIWORD(packed) != 0)
            message = HIWORD(packed);
        code = LOWORD(packed);
    }

    for (const MessageMap* map = GetMessageMap(); map != nullptr;
         map = map->base != nullptr ? map->base() : nullptr) {
        for (const MsgMapEntry* entry = map->entries; entry->kind != MsgKind::End; ++entry) {
            if (entry->kind != kind || entry->message != message || !IdInRange(*entry, nID))
                continue;
            if (kind == MsgKind::Command && LOWORD(entry->code) != code)
                continue;
            // A query stops at the first match, even if that handler would decline the real
            // command.
            if (pHandlerInfo != nullptr) {
                pHandlerInfo->pTarget = this;
                pHandlerInfo->pEntry = entry;
                return TRUE;
            }
            MsgCall call = { message, 0, 0, nID, nCode, pExtra, 0, TRUE };
            entry->call(this, call);
            if (call.handled)
                return TRUE;
            // Declined: later entries and base tables may still take it.
        }
    }
    return FALSE;
}

BOOL CCmdTarget::DispatchWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    for (const MessageMap* map = GetMessageMap(); map != nullptr;
         map = map->base != nullptr ? map->base() : nullptr) {
        for (const MsgMapEntry* entry = map->entries; entry->kind != MsgKind::End; ++entry) {
            // A registered message gets its number at run time, so the entry points to the
            // variable holding it. Zero means no number yet and must not match WM_NULL, which is
            // also 0.
            const bool match =
                (entry->kind == MsgKind::Window && entry->message == message) ||
                (entry->kind == MsgKind::Registered && entry->registered != nullptr &&
                 *entry->registered != 0 && *entry->registered == message);
            if (!match)
                continue;
            MsgCall call = { message, wParam, lParam, 0, 0, nullptr, 0, TRUE };
            entry->call(this, call);
            if (call.handled) {
                if (pResult != nullptr)
                    *pResult = call.result;
                return TRUE;
            }
        }
    }
    return FALSE;
}

void CCmdTarget::BeginWaitCursor()
{
    fw::WaitCursorBegin();
}

void CCmdTarget::EndWaitCursor()
{
    fw::WaitCursorEnd();
}

void CCmdTarget::RestoreWaitCursor()
{
    fw::WaitCursorRestore();
}
