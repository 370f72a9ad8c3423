// Keeping an object alive while one of its own handlers runs.
//
// Window and socket objects are routinely deleted by their owners from inside
// a notification of the very object being deleted (an operation finishes in
// its sink window's handler and the owner deletes the operation with its sink;
// an engine closes a connection inside that connection's receive handler).
// The framework brackets every dispatch to such an object with a
// DispatchScope. A delete of the object while a scope for it is open does not
// destroy it at once: the object is marked dead (it receives nothing more) and
// is destroyed when the outermost scope for it closes. An object that is
// destroyed anyway while in dispatch (a member or stack object going away with
// its owner) tells the registry through NoteDestroyed, and the scope then
// leaves it alone.
//
// All of this is per thread: objects are dispatched on the thread that owns
// their window or socket, and deleted there.
#pragma once

namespace fw {

// Destroys and frees an object whose deletion was deferred.
using DeferredDestroy = void (*)(void* object);

class DispatchScope
{
public:
    explicit DispatchScope(void* object);
    ~DispatchScope();
    DispatchScope(const DispatchScope&) = delete;
    DispatchScope& operator=(const DispatchScope&) = delete;

    // False once the object was deleted (deferred) or destroyed during the
    // scope: the caller must then not call into the object again.
    bool alive() const;

private:
    void* m_object;
};

// Called from a class's destroying operator delete: true when the object is
// in dispatch on this thread, in which case destroy runs when the outermost
// scope closes and the caller must do nothing more now.
bool DeferDeleteIfDispatching(void* object, DeferredDestroy destroy);

// True while a deferred delete of the object is pending: it is to be treated
// as gone (its notifications are dropped, its window gets default handling).
bool IsDeletePending(const void* object);

// Called by destructors: open scopes for the object stop touching it.
void NoteDestroyed(const void* object);

// Reports an exception that a handler let escape (window procedure, socket
// notification) through the reporter set with SetHandlerFailureReporter (wnd.h).
void ReportHandlerFailure(const char* what);

}  // namespace fw
