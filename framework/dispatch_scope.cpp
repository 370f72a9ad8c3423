// Per-thread registry of objects in dispatch, with their deferred deletions.
#include "dispatch_scope.h"

#include <unordered_map>

namespace fw {

namespace {

struct DispatchRecord
{
    int depth = 0;                      // open scopes for the object
    bool destroyed = false;             // destructor ran (member or stack object)
    DeferredDestroy destroy = nullptr;  // set when a delete was deferred
};

// Made on first use and kept for the thread's life, so that objects destroyed
// late at exit can still report in.
std::unordered_map<const void*, DispatchRecord>& records()
{
    thread_local std::unordered_map<const void*, DispatchRecord>* table = nullptr;
    if (table == nullptr)
        table = new std::unordered_map<const void*, DispatchRecord>;
    return *table;
}

}  // namespace

DispatchScope::DispatchScope(void* object) : m_object(object)
{
    ++records()[object].depth;
}

DispatchScope::~DispatchScope()
{
    auto& table = records();
    auto it = table.find(m_object);
    if (it == table.end())
        return;
    if (--it->second.depth > 0)
        return;
    // Outermost scope: run a deferred delete now that nothing of the object is on the stack.
    DeferredDestroy destroy = it->second.destroyed ? nullptr : it->second.destroy;
    table.erase(it);
    if (destroy != nullptr)
        destroy(m_object);
}

bool DispatchScope::alive() const
{
    auto& table = records();
    auto it = table.find(m_object);
    return it != table.end() && !it->second.destroyed && it->second.destroy == nullptr;
}

bool DeferDeleteIfDispatching(void* object, DeferredDestroy destroy)
{
    auto& table = records();
    auto it = table.find(object);
    if (it == table.end() || it->second.depth == 0 || it->second.destroyed)
        return false;
    if (it->second.destroy == nullptr)
        it->second.destroy = destroy;
    return true;
}

bool IsDeletePending(const void* object)
{
    auto& table = records();
    auto it = table.find(object);
    return it != table.end() && it->second.destroy != nullptr;
}

void NoteDestroyed(const void* object)
{
    auto& table = records();
    auto it = table.find(object);
    if (it != table.end())
        it->second.destroyed = true;
}

}  // namespace fw
