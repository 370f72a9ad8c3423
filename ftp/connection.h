// Connection: the interface through which the client drives one remote session.
//
// Every operation either finishes at once (0 or a failure code, see result_codes.h) or answers
// FTP_PENDING (10035), in which case exactly one event with the outcome follows through the
// client callback. FTPConnection is the implementation; multi-step operations borrow a live
// connection by taking over its callback (SetCallback) and hand it back when they end.
//
// The callback's context and data words are pointer-sized: events hand over pointers to items,
// texts and records, which must survive on 64-bit builds too.
#pragma once

#include "framework/object.h"
#include "result_codes.h"

#include <windows.h>

#include <new>

class ConnectionSession;
class FileObject;

// (context, event number, result code, data word); data that points to an item, a text or a
// record is valid only while the callback runs.
typedef void (*ConnectionCallback)(DWORD_PTR context, int event, FtpResult result, DWORD_PTR data);

class Connection : public CObject {
    DECLARE_DYNAMIC(Connection)
public:
    Connection() = default;
    ~Connection() override;

    // A connection deleted from inside one of its own notifications (its owner closes the
    // window on "connection closed") is destroyed once that notification has unwound: handlers
    // open a fw::DispatchScope on the connection, and nothing of it is touched after a delete.
    void operator delete(Connection *p, std::destroying_delete_t);

    virtual BOOL IsConnected() = 0;
    virtual BOOL Create(ConnectionSession *session) = 0;
    virtual FtpResult Connect() = 0;
    virtual FtpResult Disconnect(int atOnce) = 0;
    virtual FtpResult Reconnect() = 0;
    virtual FtpResult Rename(LPCSTR from, LPCSTR to) = 0;
    virtual FtpResult MakeDirectory(LPCSTR path) = 0;
    virtual FtpResult List(int options, LPCSTR path) = 0;
    virtual FtpResult NextEntry(FileObject *item) = 0;
    virtual FtpResult RemoveDirectory(LPCSTR path) = 0;
    virtual FtpResult ChangeDirectory(LPCSTR path) = 0;
    virtual FtpResult PrintDirectory() = 0;
    virtual FtpResult DiscardListing() = 0;
    virtual FtpResult Unsupported(DWORD_PTR first, DWORD_PTR second) = 0;
    virtual FtpResult WriteData(const void *bytes, int length, int *count) = 0;
    virtual FtpResult Delete(LPCSTR path) = 0;
    virtual FtpResult EndTransfer() = 0;
    virtual FtpResult ListItem(LPCSTR path, DWORD_PTR ignored, int options) = 0;
    virtual FtpResult Abort(int seconds) = 0;

    // Stores the client's context and callback (a null callback drops events); returns the
    // context.
    virtual DWORD_PTR SetCallback(DWORD_PTR context, ConnectionCallback callback);

protected:
    // Hands one event to the client, when there is one.
    void Notify(int event, FtpResult result, DWORD_PTR data = 0);

    DWORD_PTR m_clientContext = 0;
    ConnectionCallback m_clientCallback = nullptr;
};
