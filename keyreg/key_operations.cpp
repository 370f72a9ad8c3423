// CKeyRegistryKey: the key operations of the tree (find by path or id, create, rename, delete,
// read and write values).
//
// Each public operation runs its body inside the handler frame below, so no CKRError escapes to
// the caller (key_registry.h). A body that changes the files ends by writing the changes through
// (CKeyRegistry::FlushChanges), so the files on disk are consistent between operations.
//
// Behaviour beyond the plain reading of the design, each for a reason:
// - Rename refuses the name of an existing sibling before changing anything (the member key of
//   the new name could not be added, and the key and its subtree would vanish).
// - GetPath runs in the frame and bounds its walk: a missing parent gives "" with the last error
//   set instead of an escaping exception, a parent cycle ends instead of looping.
// - DeleteKey stops at the first child it cannot delete and returns 0 instead of deleting the
//   parent and orphaning the grandchildren; its recursion is bounded; the root is never deleted.
// - CreateKey and the creating path of SetStringValue/SetIntValue check that this key still
//   exists, so a stale handle cannot create records without a parent.
// - Records are written before the index keys that point to them change, and an operation that
//   fails part way takes its steps back (UndoLog), so a failed operation leaves the tree as it was.
//   A failure of the final write-through is the exception: the change is made in the caches and
//   reaches the files with the next successful write-through or the close.
#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "key_registry.h"
#include "engine/kr_engine.h"
#include "registry_record.h"
#include "registry_state.h"

namespace {

using keyreg::kNoParent;

[[noreturn]] void ThrowEngine() { throw new CKRAbnormal(); }

// Writes the operation's changes through; a failure throws with the first error met.
void FlushOrThrow(CKeyRegistry* owner)
{
    int rc = owner->FlushChanges();
    if (rc)
        throw new CKRAbnormal(rc, kr::SystemError());
}

// The frame of operations that return 1 or 0.
template <class Body> int IntFrame(int& error, int line, Body body)
{
    try {
        return body();
    } catch (CKRAbnormal* e) {
        error = 1;
        keyreg::SetLastError(e->m_engineError);
        keyreg::SetLastSystemError(e->m_systemError);
        e->Delete();
        return 0;
    } catch (CKRError* e) {
        error = 1;
        e->Delete();
        return 0;
    } catch (...) {
        keyreg::ShowInternalError(__FILE__, line);
        throw;
    }
}

std::string TrimmedName(const unsigned char* memberKey)
{
    int n = keyreg::kMemberNameLength;
    while (n > 0 && memberKey[9 + n - 1] == ' ')
        --n;
    return std::string(reinterpret_cast<const char*>(memberKey) + 9, static_cast<size_t>(n));
}

void AddIndexKey(int file, const unsigned char* key, uint32_t position)
{
    if (kr::AddKey(file, key, position, 0))
        ThrowEngine();
}

void DeleteIndexKeyOrThrow(int file, const unsigned char* key, uint32_t position)
{
    if (kr::DeleteIndexKey(file, key, position))
        ThrowEngine();
}

// The steps an operation has taken, to be taken back (newest first) when it fails before its
// end, so that a failed operation leaves the tree as it was. Each step calls the engine only
// (nothing that throws). Commit keeps the changes.
class UndoLog
{
public:
    UndoLog() = default;
    UndoLog(const UndoLog&) = delete;
    UndoLog& operator=(const UndoLog&) = delete;
    ~UndoLog()
    {
        for (auto it = m_steps.rbegin(); it != m_steps.rend(); ++it)
            (*it)();
    }
    void Add(std::function<void()> step) { m_steps.push_back(std::move(step)); }
    void Commit() { m_steps.clear(); }

private:
    std::vector<std::function<void()>> m_steps;
};

using MemberKey = std::array<unsigned char, keyreg::kMemberKeyLength>;
using IdKey = std::array<unsigned char, keyreg::kIdKeyLength>;

// Undo steps for the common cases.
std::function<void()> UndoAddKey(int file, const unsigned char* key, size_t length, uint32_t position)
{
    std::vector<unsigned char> copy(key, key + length);
    return [=] { kr::DeleteIndexKey(file, copy.data(), position); };
}

std::function<void()> UndoDeleteKey(int file, const unsigned char* key, size_t length, uint32_t position)
{
    std::vector<unsigned char> copy(key, key + length);
    return [=] { kr::AddKey(file, copy.data(), position, 0); };
}

std::function<void()> UndoReserve(int dataFile, uint32_t position)
{
    return [=] { kr::ReleaseVariableRecord(dataFile, position); };
}

std::function<void()> UndoWrite(int dataFile, uint32_t position, const char* oldData, uint32_t oldLength)
{
    std::vector<char> copy(oldData, oldData + oldLength);
    return [=] { kr::WriteVariableRecord(dataFile, position, copy.data(), oldLength); };
}

}  // namespace

CKeyRegistryKey::CKeyRegistryKey() : m_id(0), m_parentId(kNoParent), m_owner(nullptr), m_error(1) {}

CKeyRegistryKey::CKeyRegistryKey(CKeyRegistry* owner, LPCSTR name, DWORD parentId, DWORD id)
    : m_id(id), m_parentId(parentId), m_name(name), m_owner(owner), m_error(0)
{
}

CKeyRegistryKey CKeyRegistryKey::InvalidKey(LONG error)
{
    CKeyRegistryKey key;
    keyreg::SetLastError(error);
    return key;
}

// The frame of operations that return a key.
#define KEY_FRAME(body)                                                                         \
    try {                                                                                       \
        body                                                                                    \
    } catch (CKRAbnormal * e) {                                                                 \
        LONG code = e->m_engineError;                                                           \
        keyreg::SetLastSystemError(e->m_systemError);                                           \
        e->Delete();                                                                            \
        return InvalidKey(code);                                                                \
    } catch (CKRError * e) {                                                                    \
        e->Delete();                                                                            \
        return InvalidKey(-1);                                                                  \
    } catch (...) {                                                                             \
        keyreg::ShowInternalError(__FILE__, __LINE__);                                          \
        throw;                                                                                  \
    }

namespace {

// Throws unless the handle belongs to an open registry.
void RequireOpen(CKeyRegistry* owner)
{
    if (!owner || !owner->IsOpen())
        throw new CKRAbnormal(kr::kErrNotOpen, 0);
}

}  // namespace

CKeyRegistryKey CKeyRegistryKey::FindKeyByPath(LPCSTR path)
{
    RequireOpen(m_owner);
    std::string rest = path ? path : "";
    DWORD current = m_id;
    if (!rest.empty() && rest[0] == '/') {
        current = 0;
        rest.erase(0, 1);
    }
    for (;;) {
        size_t slash = rest.find('/');
        std::string part = rest.substr(0, slash);
        if (part.empty())
            throw new ObjectNotFound(path ? path : "");   // "//", a trailing "/" or "/" alone
        RegistryRecord rec(m_owner->GetDataFile());
        rec.ReadKeyByName(m_owner->GetMemberFile(), m_owner->GetIdFile(), current, part.c_str());
        if (slash == std::string::npos)
            return CKeyRegistryKey(m_owner, rec.Name(), rec.Parent(), rec.Number());
        current = rec.Number();
        rest.erase(0, slash + 1);
    }
}

CKeyRegistryKey CKeyRegistryKey::OpenKey(LPCSTR path)
{
    KEY_FRAME(return FindKeyByPath(path);)
}

CKeyRegistryKey CKeyRegistryKey::OpenKeyById(DWORD id)
{
    KEY_FRAME({
        RequireOpen(m_owner);
        RegistryRecord rec(m_owner->GetDataFile());
        rec.ReadById(m_owner->GetIdFile(), id, false);
        return CKeyRegistryKey(m_owner, rec.Name(), rec.Parent(), id);
    })
}

CKeyRegistryKey CKeyRegistryKey::OpenSubKey(LPCSTR name)
{
    KEY_FRAME({
        RequireOpen(m_owner);
        RegistryRecord rec(m_owner->GetDataFile());
        rec.ReadKeyByName(m_owner->GetMemberFile(), m_owner->GetIdFile(), m_id, name ? name : "");
        return CKeyRegistryKey(m_owner, rec.Name(), rec.Parent(), rec.Number());
    })
}

CKeyRegistryKey CKeyRegistryKey::CreateKeyBody(LPCSTR name)
{
    RequireOpen(m_owner);
    const int dataFile = m_owner->GetDataFile();
    const int idFile = m_owner->GetIdFile();
    const int memberFile = m_owner->GetMemberFile();
    if (!name)
        name = "";

    RegistryRecord counter(dataFile);
    counter.ReadByName(memberFile, 0, 'I', keyreg::kCounterName, true);
    if (counter.Kind() != 'I')
        throw new CKRAbnormal(kr::kErrNotRecord, 0);
    DWORD newId = counter.Number();
    if (newId == 0 || newId == kNoParent)
        throw new CKRAbnormal(kr::kErrSerialWrap, 0);   // the id space is used up (or damaged)

    if (m_id != 0) {
        RegistryRecord self(dataFile);
        self.ReadById(idFile, m_id, false);   // this key must still exist
    }
    unsigned char memberKey[keyreg::kMemberKeyLength];
    keyreg::MakeMemberKey(m_id, 'K', name, memberKey);
    if (kr::FindKey(memberFile, memberKey))
        throw new ObjectExists(name);
    if (kr::EngineError())
        ThrowEngine();
    unsigned char idKey[keyreg::kIdKeyLength];
    keyreg::MakeIdKey(newId, idKey);
    if (kr::FindKey(idFile, idKey))
        throw new CKRAbnormal(kr::kErrDuplicateKey, 0);   // a damaged counter would reuse an id
    if (kr::EngineError())
        ThrowEngine();

    UndoLog undo;
    RegistryRecord rec(dataFile);
    rec.Build('K', m_id, name, newId, nullptr);
    rec.Reserve();
    undo.Add(UndoReserve(dataFile, rec.m_position));
    rec.Write();
    rec.Unlock();
    AddIndexKey(memberFile, memberKey, rec.m_position);
    undo.Add(UndoAddKey(memberFile, memberKey, sizeof memberKey, rec.m_position));

    std::vector<char> oldCounter(counter.Data(), counter.Data() + counter.m_length);
    counter.Build('I', 0, keyreg::kCounterName, newId + 1, nullptr);
    counter.Write();
    counter.Unlock();
    undo.Add(UndoWrite(dataFile, counter.m_position, oldCounter.data(), static_cast<uint32_t>(oldCounter.size())));

    if (kr::AddKey(idFile, idKey, rec.m_position, 0)) {
        LONG code = kr::EngineError();
        keyreg::SetLastSystemError(kr::SystemError());
        return InvalidKey(code);   // the undo steps run as the function returns
    }
    undo.Commit();
    // A failed write-through leaves the new key made (in the caches); it reaches the files with
    // the next successful write-through or the close.
    FlushOrThrow(m_owner);
    return CKeyRegistryKey(m_owner, name, m_id, newId);
}

CKeyRegistryKey CKeyRegistryKey::CreateKey(LPCSTR name)
{
    KEY_FRAME(return CreateKeyBody(name);)
}

CString CKeyRegistryKey::GetPath()
{
    try {
        RequireOpen(m_owner);
        if (m_id == 0)
            return CString("/");
        std::string path = m_name.str();
        DWORD parent = m_parentId;
        for (int depth = 0; parent != 0; ++depth) {
            if (depth >= keyreg::kMaxPathDepth)
                throw new CKRAbnormal(keyreg::kErrTreeWalk, 0);
            RegistryRecord rec(m_owner->GetDataFile());
            rec.ReadById(m_owner->GetIdFile(), parent, false);
            path = std::string(rec.Name()) + "/" + path;
            parent = rec.Parent();
        }
        return CString(("/" + path).c_str());
    } catch (CKRAbnormal* e) {
        m_error = 1;
        keyreg::SetLastError(e->m_engineError);
        keyreg::SetLastSystemError(e->m_systemError);
        e->Delete();
        return CString();
    } catch (CKRError* e) {
        m_error = 1;
        keyreg::SetLastError(-1);
        e->Delete();
        return CString();
    } catch (...) {
        keyreg::ShowInternalError(__FILE__, __LINE__);
        throw;
    }
}

int CKeyRegistryKey::DeleteKeyBody(DWORD id, int depth)
{
    if (depth > keyreg::kMaxDeleteDepth)
        throw new CKRAbnormal(keyreg::kErrTreeWalk, 0);
    const int dataFile = m_owner->GetDataFile();
    const int idFile = m_owner->GetIdFile();
    const int memberFile = m_owner->GetMemberFile();

    // Children first: the cursor starts before every child of id and stays on the last key seen.
    // Value records are given back after the walk, highest position first, so that each freed
    // record merges with the one freed before it (the values of a key lie side by side). Until a
    // value's record is freed its member key can be put back: a failure part way leaves the
    // values not yet freed in place, so the key is only ever partly emptied, never torn.
    unsigned char cursor[keyreg::kMemberKeyLength], found[keyreg::kMemberKeyLength];
    unsigned char idDigits[keyreg::kIdKeyLength];
    keyreg::MakeIdKey(id, idDigits);
    keyreg::MakeMemberKey(id, ' ', "", cursor);
    struct Value {
        uint32_t position;
        MemberKey key;
    };
    std::vector<Value> values;
    size_t released = 0;
    struct PutBack {
        std::vector<Value>& values;
        size_t& released;
        int memberFile;
        bool done = false;
        ~PutBack()
        {
            if (!done)
                for (size_t i = released; i < values.size(); ++i)
                    kr::AddKey(memberFile, values[i].key.data(), values[i].position, 0);
        }
    } putBack{values, released, memberFile};
    for (;;) {
        uint32_t position = kr::FindGreaterKey(memberFile, cursor, found);
        if (!position) {
            if (kr::EngineError())
                ThrowEngine();
            break;
        }
        memcpy(cursor, found, sizeof cursor);
        if (memcmp(found, idDigits, 8) != 0)
            break;
        char kind = static_cast<char>(found[8]);
        if (kind == 'K') {
            std::string name = TrimmedName(found);
            RegistryRecord child(dataFile);
            child.ReadKeyByName(memberFile, m_owner->GetIdFile(), id, name.c_str());
            DeleteKeyBody(child.Number(), depth + 1);   // a failure throws: the walk stops here
        } else {
            DeleteIndexKeyOrThrow(memberFile, found, position);
            Value v{position, {}};
            memcpy(v.key.data(), found, v.key.size());
            values.push_back(v);
        }
    }
    std::sort(values.begin(), values.end(), [](const Value& a, const Value& b) { return a.position > b.position; });
    for (; released < values.size(); ++released)
        if (kr::ReleaseVariableRecord(dataFile, values[released].position))
            ThrowEngine();
    putBack.done = true;

    UndoLog undo;
    RegistryRecord rec(dataFile);
    rec.ReadById(idFile, id, false);
    unsigned char idKey[keyreg::kIdKeyLength], memberKey[keyreg::kMemberKeyLength];
    keyreg::MakeIdKey(id, idKey);
    keyreg::MakeMemberKey(rec.Parent(), 'K', rec.Name(), memberKey);
    DeleteIndexKeyOrThrow(idFile, idKey, rec.m_position);
    undo.Add(UndoDeleteKey(idFile, idKey, sizeof idKey, rec.m_position));
    DeleteIndexKeyOrThrow(memberFile, memberKey, rec.m_position);
    undo.Add(UndoDeleteKey(memberFile, memberKey, sizeof memberKey, rec.m_position));
    rec.Release();
    undo.Commit();
    return 1;
}

int CKeyRegistryKey::DeleteKey(DWORD id)
{
    return IntFrame(m_error, __LINE__, [&] {
        RequireOpen(m_owner);
        if (id == 0) {
            keyreg::SetLastError(-1);   // the root holds the id counter: never deleted
            throw new CKRError();
        }
        int r = DeleteKeyBody(id, 0);
        FlushOrThrow(m_owner);
        return r;
    });
}

int CKeyRegistryKey::RenameBody(LPCSTR newName)
{
    RequireOpen(m_owner);
    if (!newName)
        newName = "";
    const int dataFile = m_owner->GetDataFile();
    const int idFile = m_owner->GetIdFile();
    const int memberFile = m_owner->GetMemberFile();

    RegistryRecord rec(dataFile);
    rec.ReadById(idFile, m_id, true);
    const DWORD parent = rec.Parent();
    const std::string oldName = rec.Name();
    unsigned char oldKey[keyreg::kMemberKeyLength], newKey[keyreg::kMemberKeyLength];
    keyreg::MakeMemberKey(parent, 'K', oldName.c_str(), oldKey);
    keyreg::MakeMemberKey(parent, 'K', newName, newKey);
    bool keyChanges = memcmp(oldKey, newKey, sizeof oldKey) != 0;
    if (keyChanges) {
        if (kr::FindKey(memberFile, newKey)) {
            keyreg::SetLastError(-1);
            throw new ObjectExists(newName);   // a sibling has that name: nothing is changed
        }
        if (kr::EngineError())
            ThrowEngine();
    }

    const uint32_t oldPos = rec.m_position;
    const uint32_t oldLen = rec.m_length;
    std::vector<char> oldData(rec.Data(), rec.Data() + oldLen);
    UndoLog undo;
    rec.Build('K', parent, newName, m_id, nullptr);
    bool moves = rec.m_length > oldLen;
    if (moves) {
        RegistryRecord fresh(dataFile);
        fresh.Build('K', parent, newName, m_id, nullptr);
        fresh.Reserve();
        undo.Add(UndoReserve(dataFile, fresh.m_position));
        fresh.Write();
        fresh.Unlock();
        rec.Unlock();
        rec.m_position = fresh.m_position;
    } else {
        rec.Write();
        rec.Unlock();
        undo.Add(UndoWrite(dataFile, oldPos, oldData.data(), oldLen));
    }
    if (keyChanges || moves) {
        DeleteIndexKeyOrThrow(memberFile, oldKey, oldPos);
        undo.Add(UndoDeleteKey(memberFile, oldKey, sizeof oldKey, oldPos));
        AddIndexKey(memberFile, newKey, rec.m_position);
        undo.Add(UndoAddKey(memberFile, newKey, sizeof newKey, rec.m_position));
    }
    if (moves) {
        unsigned char idKey[keyreg::kIdKeyLength];
        keyreg::MakeIdKey(m_id, idKey);
        DeleteIndexKeyOrThrow(idFile, idKey, oldPos);
        undo.Add(UndoDeleteKey(idFile, idKey, sizeof idKey, oldPos));
        AddIndexKey(idFile, idKey, rec.m_position);
        undo.Add(UndoAddKey(idFile, idKey, sizeof idKey, rec.m_position));
        if (kr::ReleaseVariableRecord(dataFile, oldPos))
            ThrowEngine();
    }
    undo.Commit();
    m_name = newName;
    FlushOrThrow(m_owner);
    return 1;
}

int CKeyRegistryKey::Rename(LPCSTR newName)
{
    return IntFrame(m_error, __LINE__, [&] {
        if (m_id == 0)
            throw new CKRError();   // the root has no name
        return RenameBody(newName);
    });
}

int CKeyRegistryKey::GetStringValue(LPCSTR name, CString& value)
{
    return IntFrame(m_error, __LINE__, [&] {
        RequireOpen(m_owner);
        RegistryRecord rec(m_owner->GetDataFile());
        rec.ReadByName(m_owner->GetMemberFile(), m_id, 'S', name ? name : "", false);
        value = rec.Text();
        return 1;
    });
}

int CKeyRegistryKey::GetIntValue(LPCSTR name, LONG& value)
{
    return IntFrame(m_error, __LINE__, [&] {
        RequireOpen(m_owner);
        RegistryRecord rec(m_owner->GetDataFile());
        rec.ReadByName(m_owner->GetMemberFile(), m_id, 'I', name ? name : "", false);
        value = static_cast<LONG>(rec.Number());
        return 1;
    });
}

int CKeyRegistryKey::SetValueBody(char kind, LPCSTR name, LPCSTR text, LONG value)
{
    RequireOpen(m_owner);
    if (!name)
        name = "";
    const int dataFile = m_owner->GetDataFile();
    const int memberFile = m_owner->GetMemberFile();
    unsigned char memberKey[keyreg::kMemberKeyLength];
    keyreg::MakeMemberKey(m_id, kind, name, memberKey);

    RegistryRecord rec(dataFile);
    bool exists = true;
    try {
        rec.ReadByName(memberFile, m_id, kind, name, true);
    } catch (ObjectNotFound* e) {
        e->Delete();
        exists = false;
    }
    UndoLog undo;
    if (!exists) {
        if (m_id != 0) {
            RegistryRecord self(dataFile);
            self.ReadById(m_owner->GetIdFile(), m_id, false);   // the key must still exist
        }
        rec.Build(kind, m_id, name, static_cast<DWORD>(value), text);
        rec.Reserve();
        undo.Add(UndoReserve(dataFile, rec.m_position));
        rec.Write();
        rec.Unlock();
        AddIndexKey(memberFile, memberKey, rec.m_position);
        undo.Commit();
        FlushOrThrow(m_owner);
        return 1;
    }

    const uint32_t oldPos = rec.m_position;
    const uint32_t oldLen = rec.m_length;
    const std::string storedName = rec.Name();
    rec.Build(kind, m_id, storedName.c_str(), static_cast<DWORD>(value), text);
    if (rec.m_length <= oldLen) {
        rec.Write();   // in place: one step, nothing to take back
        rec.Unlock();
    } else {
        RegistryRecord fresh(dataFile);
        fresh.Build(kind, m_id, storedName.c_str(), static_cast<DWORD>(value), text);
        fresh.Reserve();
        undo.Add(UndoReserve(dataFile, fresh.m_position));
        fresh.Write();
        fresh.Unlock();
        rec.Unlock();
        if (kr::DeleteIndexKey(memberFile, memberKey, oldPos) == 0)
            undo.Add(UndoDeleteKey(memberFile, memberKey, sizeof memberKey, oldPos));
        else if (kr::EngineError() != kr::kErrKeyNotFound)
            ThrowEngine();
        AddIndexKey(memberFile, memberKey, fresh.m_position);
        undo.Add(UndoAddKey(memberFile, memberKey, sizeof memberKey, fresh.m_position));
        if (kr::ReleaseVariableRecord(dataFile, oldPos))
            ThrowEngine();
    }
    undo.Commit();
    FlushOrThrow(m_owner);
    return 1;
}

int CKeyRegistryKey::SetStringValue(LPCSTR name, LPCSTR text)
{
    return IntFrame(m_error, __LINE__, [&] { return SetValueBody('S', name, text ? text : "", 0); });
}

int CKeyRegistryKey::SetIntValue(LPCSTR name, LONG value)
{
    return IntFrame(m_error, __LINE__, [&] { return SetValueBody('I', name, nullptr, value); });
}
