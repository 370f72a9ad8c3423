// FTPOwner: the notifications through which the FTP engine reports outcomes to its owner.
//
// The engine answers FTP_PENDING to every command and later calls exactly one of these with the
// outcome. Reply lines and log lines handed over are valid only during the call. The engine is
// idle again (reply phase 0) before it calls, so the owner may send its next command from inside
// a notification. FTPConnection implements this interface and turns the notifications into the
// numbered connection events.
#pragma once

#include "line_splitter.h"
#include "result_codes.h"

#include <windows.h>

class FTPOwner {
public:
    virtual ~FTPOwner() = default;

    // Connecting and the greeting: 0 with the greeting's time-zone abbreviation (empty when
    // none), FTP_E_CONNECT_PENDING while the connection is under way, or the failure.
    virtual void OnConnectResult(FtpResult result, LPCSTR zone) = 0;
    virtual void OnControlClosed(FtpResult error) = 0;
    virtual void OnModeReply(FtpResult result) = 0;
    virtual void OnStructureReply(FtpResult result) = 0;
    // USER, PASS and ACCT: 0, FTP_E_NEED_PASSWORD, FTP_E_NEED_ACCOUNT or a refusal.
    virtual void OnLoginReply(FtpResult result) = 0;
    virtual void OnRenameReply(FtpResult result) = 0;
    virtual void OnMakeDirectoryReply(FtpResult result) = 0;
    virtual void OnListingStarted(FtpResult result) = 0;
    virtual void OnListingData(FtpResult result) = 0;
    virtual void OnListingComplete(FtpResult result) = 0;
    virtual void OnRemoveDirectoryReply(FtpResult result) = 0;
    virtual void OnChangeDirectoryReply(FtpResult result) = 0;
    // The path is null on failure.
    virtual void OnPrintDirectoryReply(FtpResult result, LPCSTR path) = 0;
    virtual void OnTransferStarted(FtpResult result) = 0;
    virtual void OnDataReadable(FtpResult result) = 0;
    virtual void OnDataWritable(FtpResult result) = 0;
    virtual void OnDeleteReply(FtpResult result) = 0;
    virtual void OnTransferComplete(FtpResult result) = 0;
    virtual void OnAbortComplete(FtpResult result) = 0;
    virtual void OnDeferredNotice(DWORD value) = 0;
    // A reply to a command without its own handler, with its lines.
    virtual void OnGenericReply(const LineEntry *lines, int count, FtpResult result) = 0;
    // The lines of a single-item listing.
    virtual void OnListItemComplete(const ReplyLineArray &lines, int count, FtpResult result) = 0;
    virtual void OnSiteReply(const LineEntry *lines, int count, FtpResult result) = 0;
    // SYST: the system type (see reply.h) with 0, or 0 with the failure.
    virtual void OnSystemReply(int systemType, FtpResult result) = 0;
    virtual void OnNoopReply(FtpResult result) = 0;
    virtual void OnSizeReply(FtpResult result, DWORD size) = 0;
    // A raw command's reply; the result is always 0 (the lines carry the answer).
    virtual void OnQuoteReply(const LineEntry *lines, int count, FtpResult result) = 0;
    virtual void OnServerToServerSetup(FtpResult result, const SOCKADDR_IN *address) = 0;
    // Log lines: commands sent, replies received, the engine's own messages.
    virtual void OnLogLines(const LineEntry *lines, int count) = 0;
};
