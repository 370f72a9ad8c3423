// CompareOperationBase: what a compare operation is built on: the link to the open sessions given
// at construction, the observer every status text goes to, and the owned hidden "Compare Sink"
// window whose posted messages and timers run the operation's steps:
//   WM_NEXT_FOLDER (argument: retry flag)   OnNextFolder
//   WM_FINISH (argument: report flag)       Finish
//   WM_NEXT_PAIR                            OnNextPair
//   WM_NEXT_SIZE (argument: retry flag)     OnNextSize
//   WM_LIST_FOLDER (argument: list flag)    OnListFolder
//   timers                                  OnTimer
// The derived operation (CompareOperation) fills the steps; the base only dispatches them.
#pragma once

#include <windows.h>

#include "operation_observer.h"
#include "operation_sink.h"
#include "transfer_item_tree.h"

class ConnectionSession;
class FTPConnection;

// The open-session table and the session database as the compare operation needs them (the
// client shell implements it; tests use their own).
class CompareSessions : public SessionLookup {
public:
    // The saved session at the path: a nonzero handle, its live session, and its connection when
    // the session is open and connected (lent until GiveBack, else null). FALSE when the path
    // names no saved session.
    virtual BOOL OpenSession(LPCSTR sessionPath, DWORD &handle, ConnectionSession *&session, FTPConnection *&connection) = 0;
    // Takes back the pair's connection: the one lent, or one the operation made for the session
    // (its callback already cleared).
    virtual void GiveBack(DWORD handle, FTPConnection *connection) = 0;
};

class CompareOperationBase : private OperationSinkClient {
public:
    enum {
        WM_NEXT_FOLDER = WM_USER + 1,
        WM_FINISH = WM_USER + 2,
        WM_NEXT_PAIR = WM_USER + 3,
        WM_NEXT_SIZE = WM_USER + 4,
        WM_LIST_FOLDER = WM_USER + 10,
    };

    explicit CompareOperationBase(CompareSessions *sessions) : m_sessions(sessions) {}
    // Destroys the sink window.
    virtual ~CompareOperationBase();
    CompareOperationBase(const CompareOperationBase &) = delete;
    CompareOperationBase &operator=(const CompareOperationBase &) = delete;

    // Makes the "Compare Sink" window; FALSE when it cannot be made.
    virtual BOOL Create();
    virtual void SetObserver(OperationObserver *observer) { m_observer = observer; }
    OperationObserver *GetObserver() const { return m_observer; }

    // The steps the sink runs.
    virtual void OnNextPair() = 0;
    virtual void OnNextFolder(LPARAM retry) = 0;
    virtual void OnListFolder(LPARAM list) = 0;
    virtual void OnNextSize(LPARAM retry) = 0;
    virtual void Finish(bool report) = 0;
    virtual void OnTimer(UINT_PTR id) = 0;

protected:
    // Posts a step to the sink (nothing without its window).
    void Post(UINT message, LPARAM argument = 0);
    // The status line, to the observer.
    void SetStatusText(LPCSTR text);
    BOOL SetSinkTimer(UINT_PTR id, UINT milliseconds);
    void KillSinkTimer(UINT_PTR id);

    CompareSessions *m_sessions;
    OperationObserver *m_observer = nullptr;
    OperationSink *m_sink = nullptr;

private:
    void OnSinkMessage(UINT message, LPARAM argument) override;
    void OnSinkTimer(UINT_PTR id) override { OnTimer(id); }
};
