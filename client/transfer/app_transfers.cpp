// ClientApp's transfers: StartTransfer opens the transfer window for a job, OnTransferFinished
// hears its end and routes it to the documents by the job's purpose.
#include <new>

#include "client_app.h"
#include "framework/document.h"
#include "file_system_document.h"
#include "framework/prompt_hook.h"
#include "ftp/ops/ftp_connection.h"
#include "local_document.h"
#include "resource.h"
#include "transfer_frame.h"

namespace {

// The remote side of a document: its endpoint, or null for the local side (no document).
// FALSE when a document is given that cannot lend a session.
BOOL LendSide(CDocument* document, DWORD& id, ConnectionSession*& session, FTPConnection*& token)
{
    id = 0;
    session = nullptr;
    token = nullptr;
    if (document == nullptr)
        return TRUE;
    auto* endpoint = dynamic_cast<TransferEndpoint*>(document);
    auto* fileDocument = dynamic_cast<FileSystemDocument*>(document);
    if (endpoint == nullptr || fileDocument == nullptr)
        return FALSE;
    session = endpoint->GetTransferSession();
    if (session == nullptr)
        return FALSE;
    token = endpoint->BeginTransferOperation();
    if (token == nullptr)
        return FALSE;
    id = fileDocument->GetHandleId();
    return TRUE;
}

void GiveBack(CDocument* document, FTPConnection* token)
{
    if (auto* endpoint = dynamic_cast<TransferEndpoint*>(document))
        endpoint->EndTransferOperation(token);
}

// A lent connection whose document closed while the transfer ran: nobody takes it back.
void DropConnection(FTPConnection* connection)
{
    if (connection == nullptr)
        return;
    connection->SetCallback(0, nullptr);
    connection->Disconnect(1);
    delete connection;
}

}  // namespace

BOOL ClientApp::StartTransfer(CDocument* source, CDocument* target, std::unique_ptr<TransferJob> job)
{
    if (!job)
        return FALSE;
    ConnectionSession* sourceSession = nullptr;
    ConnectionSession* targetSession = nullptr;
    FTPConnection* sourceToken = nullptr;
    FTPConnection* targetToken = nullptr;
    DWORD sourceId = 0, targetId = 0;
    const BOOL sourceLent = LendSide(source, sourceId, sourceSession, sourceToken);
    BOOL targetLent = sourceLent;
    if (target != nullptr && target == source) {
        // Within one server: the session's connection serves the source; the transfer makes a
        // second connection of its own for the destination.
        targetId = sourceId;
        targetSession = sourceSession;
    } else if (sourceLent) {
        targetLent = LendSide(target, targetId, targetSession, targetToken);
    }
    auto giveBack = [&] {
        if (sourceToken != nullptr)
            GiveBack(source, sourceToken);
        if (targetToken != nullptr)
            GiveBack(target, targetToken);
    };
    if (!sourceLent || !targetLent) {
        giveBack();
        AfxMessageBox(IDS_XFER_INIT_FAILED, MB_OK | MB_ICONSTOP);
        return FALSE;
    }
    job->sourceId = sourceId;
    job->targetId = targetId;
    job->sourceSession = sourceSession;
    job->targetSession = targetSession;
    job->sourceToken = sourceToken;
    job->targetToken = targetToken;

    auto* frame = new (std::nothrow) TransferFrame(job->IsServerToServer());
    if (frame == nullptr) {
        giveBack();
        AfxMessageBox(IDS_XFER_NO_MEMORY, MB_OK | MB_ICONSTOP);
        return FALSE;
    }
    if (!frame->Start(std::move(job), 0)) {
        delete frame;
        giveBack();
        AfxMessageBox(IDS_XFER_INIT_FAILED, MB_OK | MB_ICONSTOP);
        return FALSE;
    }
    if (!frame->CreateTransferWindow()) {
        // A frame whose window was never made is still the caller's; one whose window was made
        // deletes itself with it.
        if (frame->m_hWnd == nullptr)
            delete frame;
        else
            frame->DestroyWindow();
        giveBack();
        AfxMessageBox(IDS_XFER_CREATE_FAILED, MB_OK | MB_ICONSTOP);
        return FALSE;
    }
    return TRUE;
}

void ClientApp::OnTransferFinished(const TransferOperationRequest& record, const TransferJob& job, int result)
{
    // Either document may have closed meanwhile: each is found again by its handle id.
    auto* source = dynamic_cast<TransferEndpoint*>(FindRemoteDocument(job.sourceId));
    auto* target = dynamic_cast<TransferEndpoint*>(FindRemoteDocument(job.targetId));
    if (source != nullptr)
        source->EndTransferOperation(record.sourceConnection);
    else
        DropConnection(record.sourceConnection);
    // A transfer within one session made the destination's connection itself: nobody takes it.
    if (target != nullptr && job.targetId != job.sourceId)
        target->EndTransferOperation(record.destinationConnection);
    else
        DropConnection(record.destinationConnection);

    if (source != nullptr)
        source->OnTransferFinished(job, true, result);
    if (target != nullptr)
        target->OnTransferFinished(job, false, result);
    // A download into the local window shows there (not one made to be opened from the cache).
    const bool intoLocal = job.sourceSession != nullptr && job.targetSession == nullptr &&
                           job.purpose != kPurposeOpenByType && job.purpose != kPurposeOpenWith;
    if (intoLocal) {
        if (auto* local = dynamic_cast<LocalDocument*>(GetLocalDocument()))
            local->RefreshFolder();
    }
}
